/*
 * Tests the land appreciation tax computation by building LatProject values by hand and comparing
 * the results as text, so that each figure is checked to the last printed digit. Parcels go
 * through ComputeLatLand(), whose two sums are copied into the items. ComputeLatProject() then
 * derives the remaining items, the shares of each area and the tax. One group calls
 * AllocateLatProject() alone, on a deduction total that is already known. An expectation is a
 * "key=value" string, which valueOf() resolves against the items or the result.
 */
#include <QtTest>

#include "latcompute.h"

namespace {

Money m(const char *text)
{
    return Money::parse(QLatin1String(text));
}

// A row in p.items stands for a code in the code table, so tests leave codes out to model a
// smaller table. valueOf() relies on every code having eight digits and beginning with 1101.
const int kAllCodes[] = {11010100, 11010102, 11010200, 11010201, 11010202, 11010203, 11010204, 11010300, 11010301,
                         11010302, 11010400, 11010800, 11010810, 11010811, 11010812, 11010813, 11010820, 11010821,
                         11010822, 11013000};

// One parcel, whole share, CRJ 1,000,000; construction budget 2,000,000; no
// materials; 12,000 m2 of floor, 10,000 saleable, 4,000 sold; income
// 6,000,000, 100,000 pre-levied.
LatProject workedProject(bool withParts)
{
    LatProject p;
    for (int code : kAllCodes)
        if (withParts || (code != 11010821 && code != 11010822))
            p.items[code] = {};
    // The parcel's whole share gives 1,000,000 x 1.03 = 1,030,000 as land price, of which 30,000
    // is the other part. 11010102 is thus already inside 11010100 and must not be added to the
    // deductions again.
    const LatLand land = ComputeLatLand({{QStringLiteral("T"), m("1000"), m("1000"), m("1000000")}});
    p.items[11010100].amount = land.landPrice;
    p.items[11010102].amount = land.other;
    p.constructionBudgets = m("2000000");
    p.suppliedMaterials = m("0");
    p.result.floorArea = m("12000");
    p.result.saleableArea = m("10000");
    p.result.soldArea = m("4000");
    p.result.income = m("6000000");
    p.result.prelevied = m("100000");
    return p;
}

// "11010811" is the amount of an item, "11010812.MJ" its area, any other key a
// result field.
QString valueOf(const LatProject &p, const QString &key)
{
    const LatResult &r = p.result;
    if (key.startsWith(QLatin1String("1101"))) {
        // The first eight characters are the code. at() needs the row to exist, so expectations
        // may name only codes that the project has.
        const LatItem &item = p.items.at(key.left(8).toInt());
        return key.endsWith(QLatin1String(".MJ")) ? item.area.toText() : item.amount.toText();
    }
    const QHash<QString, QString> fields{
        {"KCXMHJ", r.deductionTotal.toText()}, {"KCE", r.deduction.toText()},   {"ZZE", r.addedValue.toText()},
        {"ZZL", r.addedRate.toText()},         {"SYSL", r.taxRate.toText()},    {"SSKCXS", r.quickDeduction.toText(0)},
        {"YNSE", r.taxDue.toText()},           {"YBTSE", r.balance.toText()},
    };
    // An unknown key yields "?", so a mistyped expectation fails its comparison instead of passing
    // unnoticed.
    return fields.value(key, QStringLiteral("?"));
}

// Key and value are compared as one string so that a failure message names the figure. By default
// a failing QCOMPARE returns from this helper only, and the calling test carries on with its next
// check.
void compareAll(const LatProject &p, const QStringList &expected)
{
    for (const QString &pair : expected) {
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        QCOMPARE(key + QLatin1Char('=') + valueOf(p, key), pair);
    }
}

}  // namespace

// The land appreciation tax of one project, amounts exact to the cent.
class TestLatCompute : public QObject {
    Q_OBJECT

private slots:
    void project_data()
    {
        QTest::addColumn<QString>("ownUse");
        QTest::addColumn<QString>("parts");       // area of 11010821 and of 11010822
        QTest::addColumn<bool>("partRows");       // the code table has 11010821/22
        QTest::addColumn<QString>("entered");     // typed 203, 204, 301 ("" none)
        QTest::addColumn<bool>("noSettings");
        QTest::addColumn<QStringList>("expected");

        // 11010203 is 3 % of land price plus budget, 0.03 x 3,030,000 = 90,900, and 11010204 is 2
        // % of the same base. With the budget they make 11010200 = 2,151,500. On 1,030,000 +
        // 2,151,500 = 3,181,500, 11010301 and 11010302 take 5 % each and 11010400 takes 20 %.
        // KCXMHJ adds 11010100, 11010200, 11010300 and 11010400.
        const QStringList worked{
            "11010100=1030000.00", "11010102=30000.00",  "11010203=90900.00",    "11010204=60600.00",
            "11010200=2151500.00", "11010301=159075.00", "11010302=159075.00",   "11010300=318150.00",
            "11010400=636300.00",  "KCXMHJ=4135950.00",  "11010811=1654380.00",  "11010812=2481570.00",
            "11010812.MJ=6000.00", "11010820.MJ=2000.00", "11010800.MJ=12000.00", "11010810.MJ=10000.00",
            "11010811.MJ=4000.00", "11013000=342000.00", "KCE=1996380.00",       "ZZE=4003620.00",
            "ZZL=2.01",            "SYSL=0.60",          "SSKCXS=35",            "YNSE=1703439.00",
            "YBTSE=1603439.00"};
        // The sold share is 4,135,950 x 4,000 / 10,000 = 1,654,380. With 11013000, 5.7 % of
        // income, KCE is 1,996,380 and ZZE 4,003,620. The rate 2.0054 is shown as 2.01 and selects
        // 60 % with a quick deduction of 35 %: 0.6 x 4,003,620 - 0.35 x 1,996,380 = 1,703,439,
        // less 100,000 pre-levied.
        QTest::newRow("worked project") << "0" << "0" << true << "" << false << worked;
        QTest::newRow("code table without 821/822") << "0" << "0" << false << "" << false << worked;
        // The two parts enlarge the divisor to 10,000 + 500 + 500 = 11,000, so the sold share
        // falls to 4,135,950 x 4,000 / 11,000 = 1,503,981.82. Own use comes out of the saleable
        // area instead: 10,000 - 4,000 - 1,000 leaves 5,000 for 11010812.
        QTest::newRow("own use and parts not saleable")
            << "1000" << "500" << true << "" << false
            << QStringList{"11010813.MJ=1000.00", "11010812.MJ=5000.00", "11010811=1503981.82", "11010813=375995.45",
                           "11010821=187997.73",  "11010822=187997.73",  "11010812=1879977.27", "YNSE=1846317.27"};
        // The typed amounts feed the later steps: 11010200 is 2,000,000 + 100,000 + 50,000, and
        // 11010302 is still computed, 5 % of 3,180,000 = 159,000, which makes 11010300 = 120,000 +
        // 159,000.
        QTest::newRow("entered amounts kept")
            << "0" << "0" << true << "100000;50000;120000" << false
            << QStringList{"11010203=100000.00", "11010204=50000.00", "11010200=2150000.00", "11010301=120000.00",
                           "11010300=279000.00", "KCXMHJ=4095000.00"};
        // Without ratios the three items that depend on them are zero, but 11010302 and 11010400
        // keep their fixed 5 % and 20 %: 3,030,000 + 151,500 + 606,000 = 3,787,500.
        QTest::newRow("settings missing")
            << "0" << "0" << true << "" << true
            << QStringList{"11010203=0.00", "11010204=0.00", "11010301=0.00", "11010200=2000000.00", "KCXMHJ=3787500.00"};
    }
    // QtTest runs this once per row of project_data(); the name and type in each QFETCH must match
    // the column added there.
    void project()
    {
        QFETCH(QString, ownUse);
        QFETCH(QString, parts);
        QFETCH(bool, partRows);
        QFETCH(QString, entered);
        QFETCH(bool, noSettings);
        QFETCH(QStringList, expected);

        LatProject p = workedProject(partRows);
        p.ownUseArea = Money::parse(ownUse);
        // Writing through [] would create the two rows and so undo the case in which the code
        // table lacks them.
        if (partRows) {
            p.items[11010821].area = Money::parse(parts);
            p.items[11010822].area = Money::parse(parts);
        }
        const bool keep = !entered.isEmpty();
        if (keep) {
            // what the sheet keeps must survive a stale total of the items
            p.items[11010203].amount = Money::parse(entered.section(';', 0, 0));
            p.items[11010204].amount = Money::parse(entered.section(';', 1, 1));
            p.items[11010301].amount = Money::parse(entered.section(';', 2, 2));
            // If this total were kept instead of rebuilt from its items, 11010200 would read 1.00
            // and not 2,150,000.00.
            p.items[11010200].amount = m("1");
        }
        const LatRatios ratios = noSettings ? LatRatios{}
                                            : LatRatios{Rate::parse("0.03"), Rate::parse("0.02"), Rate::parse("0.05")};
        ComputeLatProject(p, ratios, keep, false);
        compareAll(p, expected);

        // the shares always add up to the total
        Money shared;
        // Each share is rounded to the cent, so the sum shows whether a cent was lost or gained
        // between them. Rows absent from the code table are skipped, since at() needs them to
        // exist.
        for (int code : {11010811, 11010812, 11010813, 11010821, 11010822})
            if (p.items.count(code))
                shared += p.items.at(code).amount;
        QCOMPARE(shared, p.result.deductionTotal);
    }

    // Whole projects from their inputs, ratios 0.03, 0.02 and 0.05 and no
    // supplied materials; the figures of an independent exact computation.
    void workedProjects_data()
    {
        QTest::addColumn<QStringList>("parcels");  // "link/parcel/CRJ"
        QTest::addColumn<QString>("budgets");      // "" no linked construction project
        QTest::addColumn<QString>("areas");        // "saleable/sold/own use"
        QTest::addColumn<QString>("income");
        QTest::addColumn<QList<int>>("missing");   // codes the code table lacks or keeps inactive
        QTest::addColumn<QStringList>("expected");

        // The land price is the unrounded 40.845 x 1.03 = 42.07035, not
        // 40.85 x 1.03 = 42.08.
        QTest::newRow("smallest land price") << QStringList{"1/2/81.69"} << "" << "1/1/0" << "0" << QList<int>{}
                                             << QStringList{"11010100=42.07", "11010102=1.23", "11010400=8.83",
                                                            "KCXMHJ=57.42"};
        // A third of 1,418,784.53 is 472,928.1766...: 487,116.02 with the 3 %
        // (not 487,116.03 from 472,928.18), and the rate of added value
        // 2.005 rounds up.
        QTest::newRow("at the bracket bound")
            << QStringList{"1/3/1418784.53"} << "2984834.33" << "1000/1000/0" << "17184837.68" << QList<int>{}
            << QStringList{"11010100=487116.02", "KCXMHJ=4739212.22", "KCE=5718747.97", "ZZL=2.01", "SYSL=0.60",
                           "SSKCXS=35", "YNSE=4878092.04"};
        // Without a sold row the own use and the parts not saleable still
        // take their shares; the sold area gets nothing.
        QTest::newRow("sold row missing") << QStringList{} << "1000" << "10/4/1" << "0" << QList<int>{11010811}
                                          << QStringList{"KCXMHJ=1365.00", "11010813=136.50", "11010812=1228.50",
                                                         "11010821=0.00", "KCE=0.00"};
        // With the part rows gone as well, own use gets no share either and 11010812 takes the
        // whole total.
        QTest::newRow("sold and part rows missing")
            << QStringList{} << "1000" << "10/4/1" << "0" << QList<int>{11010811, 11010821, 11010822}
            << QStringList{"11010813=0.00", "11010812=1365.00"};
    }
    void workedProjects()
    {
        QFETCH(QStringList, parcels);
        QFETCH(QString, budgets);
        QFETCH(QString, areas);
        QFETCH(QString, income);
        QFETCH(QList<int>, missing);
        QFETCH(QStringList, expected);

        LatProject p;
        for (int code : kAllCodes)
            if (!missing.contains(code))
                p.items[code] = {};
        QList<LatParcel> list;
        for (const QString &t : parcels)
            list.append({QStringLiteral("T"), Money::parse(t.section('/', 0, 0)), Money::parse(t.section('/', 1, 1)),
                         Money::parse(t.section('/', 2, 2))});
        const LatLand land = ComputeLatLand(list);
        p.items[11010100].amount = land.landPrice;
        p.items[11010102].amount = land.other;
        // Without a linked construction project both fields stay as default constructed, rather
        // than being set to a parsed amount.
        if (!budgets.isEmpty()) {
            p.constructionBudgets = Money::parse(budgets);
            p.suppliedMaterials = Money();
        }
        p.result.saleableArea = Money::parse(areas.section('/', 0, 0));
        // Equal floor and saleable areas leave no floor outside the saleable area, unlike the
        // 2,000 m2 in workedProject().
        p.result.floorArea = p.result.saleableArea;
        p.result.soldArea = Money::parse(areas.section('/', 1, 1));
        p.ownUseArea = Money::parse(areas.section('/', 2, 2));
        p.result.income = Money::parse(income);
        ComputeLatProject(p, {Rate::parse("0.03"), Rate::parse("0.02"), Rate::parse("0.05")}, false, true);
        compareAll(p, expected);
        // The computation must not add a row for a code that the table lacks.
        for (int code : missing)
            QVERIFY(!p.items.count(code));
    }

    // Allocation alone: the whole total goes to the sold area.
    void brackets_data()
    {
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("sold");  // the deductions allocated to the sold area
        QTest::addColumn<QString>("prelevied");
        QTest::addColumn<bool>("settlement");
        QTest::addColumn<QStringList>("expected");
        // The allocated deductions are chosen so that 5.7 % of income rounds them up to 2,000,000:
        // here 1,829,000 + 171,000. ZZE is then 1,000,000 and the rate exactly 0.5, which still
        // belongs to the lower bracket.
        QTest::newRow("0.5 is the lowest") << "3000000" << "1829000" << "0" << false
                                           << QStringList{"ZZL=0.50", "SYSL=0.30", "SSKCXS=0", "YNSE=300000.00"};
        QTest::newRow("1 is the second") << "4000000" << "1772000" << "0" << false
                                         << QStringList{"ZZL=1.00", "SYSL=0.40", "SSKCXS=5", "YNSE=700000.00"};
        QTest::newRow("2 is the third") << "6000000" << "1658000" << "0" << false
                                        << QStringList{"ZZL=2.00", "SYSL=0.50", "SSKCXS=15", "YNSE=1700000.00"};
        // The bracket follows the rounded rate. 4,003,000 / 1,997,000 = 2.0045 becomes 2.00 and
        // stays at 50 %; the unrounded rate would have reached 60 %.
        QTest::newRow("2.0045 rounds to 2") << "6000000" << "1655000" << "0" << false
                                            << QStringList{"ZZL=2.00", "SYSL=0.50", "SSKCXS=15", "YNSE=1701950.00"};
        // A zero deduction gives a rate of 0.00 instead of a division by zero.
        QTest::newRow("no deduction") << "0" << "0" << "0" << false
                                      << QStringList{"KCE=0.00", "ZZL=0.00", "SYSL=0.30", "SSKCXS=0", "YNSE=0.00"};
        QTest::newRow("settlement refunds") << "0" << "0" << "5000" << true << QStringList{"YNSE=0.00", "YBTSE=-5000.00"};
        // Outside a settlement the tax due is raised to the amount pre-levied, so the balance
        // stops at zero; the row above lets it go negative.
        QTest::newRow("pre-levy never refunds") << "0" << "0" << "5000" << false << QStringList{"YNSE=5000.00", "YBTSE=0.00"};
        QTest::newRow("loss owes nothing") << "1000000" << "2000000" << "0" << false
                                           << QStringList{"ZZE=-1057000.00", "YNSE=0.00", "YBTSE=0.00"};
    }
    void brackets()
    {
        QFETCH(QString, income);
        QFETCH(QString, sold);
        QFETCH(QString, prelevied);
        QFETCH(bool, settlement);
        QFETCH(QStringList, expected);
        LatProject p;
        // A sold area equal to the saleable area of 1 sends the whole deductionTotal to 11010811.
        // 11013000 is filled in here because ComputeLatProject() is not run.
        p.items[11010811] = {m("1"), Money()};
        p.items[11013000] = {Money(), Money::parse(income).times(Rate::parse("0.057"))};
        p.result.income = Money::parse(income);
        p.result.saleableArea = m("1");
        p.result.deductionTotal = Money::parse(sold);
        p.result.prelevied = Money::parse(prelevied);
        AllocateLatProject(p, settlement);
        compareAll(p, expected);
    }

    void land_data()
    {
        QTest::addColumn<QStringList>("parcels");  // "link/parcel/CRJ"
        QTest::addColumn<QStringList>("rows");     // "share text=amount"
        QTest::addColumn<QString>("landPrice");
        QTest::addColumn<QString>("other");
        QTest::newRow("half a parcel") << QStringList{"500/1000/1000000"} << QStringList{"50.00%=500000.00"} << "515000.00"
                                       << "15000.00";
        QTest::newRow("a third") << QStringList{"1/3/1000000"} << QStringList{"33.33%=333333.33"} << "343333.33" << "10000.00";
        // The 3 % is taken on both parcels together: 666,666.68 x 1.03 = 686,666.68.
        QTest::newRow("two parcels") << QStringList{"2/3/1000000", "1/1/0.01"}
                                     << QStringList{"66.67%=666666.67", "100.00%=0.01"} << "686666.68" << "20000.00";
        // A parcel area of zero counts as no share, so its CRJ of 1,000 adds nothing to the land
        // price.
        QTest::newRow("parcel of no area") << QStringList{"5/0/1000"} << QStringList{"0.00%=0.00"} << "0.00" << "0.00";
        QTest::newRow("no parcel") << QStringList{} << QStringList{} << "0.00" << "0.00";
    }
    void land()
    {
        QFETCH(QStringList, parcels);
        QFETCH(QStringList, rows);
        QFETCH(QString, landPrice);
        QFETCH(QString, other);
        QList<LatParcel> list;
        for (const QString &p : parcels)
            list.append({QStringLiteral("T"), Money::parse(p.section('/', 0, 0)), Money::parse(p.section('/', 1, 1)),
                         Money::parse(p.section('/', 2, 2))});
        const LatLand land = ComputeLatLand(list);
        QStringList got;
        for (const LatParcelRow &r : land.parcels)
            got << r.shareText + QLatin1Char('=') + r.amount.toText();
        // Comparing the whole list also checks the number and order of the parcel rows.
        QCOMPARE(got, rows);
        QCOMPARE(land.landPrice.toText(), landPrice);
        QCOMPARE(land.other.toText(), other);
    }
};

// The tests need no GUI application. The .moc include below is required because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLatCompute)
#include "tst_latcompute.moc"
