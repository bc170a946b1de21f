/*
 * Tests the conversion and the checks of single import rows without the dialog. A row starts as
 * valid cell texts, gets a few cells changed, passes through ConvertVehicleTaxCells and then
 * CheckVehicleTaxRow, which returns the error entry and may overwrite fields of the row. The code
 * tables come from lookups(), built by hand, so only lookupsFromDatabase needs a server. The
 * vehicle kinds are global and must be filled before any row is converted.
 */
#include <QtTest>

#include "mysqlquery.h"
#include "testdatabase.h"
#include "texthelpers.h"
#include "vehicletaxrows.h"
#include "vehicletaxsample.h"

using namespace Qt::StringLiterals;

namespace {

// The kind is written with the blanks a typed cell may keep.
QStringList validCells()
{
    // The unchanged row must pass with the entry "1|", which shows that the blanks around the kind
    // do not prevent its look-up.
    return ValidVehicleTaxRow(1, {{CCLXBM, u" 乘用车 "_s}});
}

// Stands in for the database tables: certificate types 1, 5 and 10, and the items with their
// rates. A type or item not listed here is unknown to the checks.
VehicleTaxLookups lookups()
{
    VehicleTaxLookups l;
    l.certificateTypes = {{1, 1}, {5, 1}, {10, 1}};
    // An item maps to a list of rates because a table could hold it more than once; the rate check
    // accepts exactly one.
    for (qint64 item : {1116101, 1116102, 1116103, 1116211, 1116212})
        l.itemRates[item] = {Rate::fromInt(360)};
    l.itemRates[1116220] = {Rate::fromInt(96)};
    return l;
}

using Cells = QList<std::pair<int, QString>>;

} // namespace

class TestVehicleTaxRows : public QObject {
    Q_OBJECT
private slots:
    // Kind names are turned into codes, for example 商用客车 into 252, so the kinds have to be there
    // before the first row.
    void initTestCase() { FillVehicleKinds(); }

    // Each case lists the cells it changes in the valid row, the expected entry and, where the
    // checks rewrite a field or its value matters, what the row must hold afterwards.
    void rowEntries_data()
    {
        QTest::addColumn<Cells>("changes");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<Cells>("stored");  // column -> value the row keeps

        QTest::newRow("valid") << Cells{} << u"1|"_s << Cells{};
        QTest::newRow("engine number empty") << Cells{{FDJHM, QString()}} << u"1|8~"_s << Cells{};
        QTest::newRow("policy number empty")
            << Cells{{BXDH, QString()}} << u"1|1~"_s << Cells{{BXDH, u"保单号必填"_s}};
        // A taxpayer number and certificate details exclude each other here: the type becomes -2
        // and the number is replaced by a text saying it should be empty.
        QTest::newRow("enterprise with certificate")
            << Cells{{NSRSBH, u"91110000X"_s}, {ZJBM, u"5"_s}, {ZJBH, u"ABC123"_s}} << u"1|3~4~"_s
            << Cells{{ZJBM, u"-2"_s}, {ZJBH, u"证件号码应为空"_s}};
        QTest::newRow("enterprise without name")
            << Cells{{NSRSBH, u"91110000X"_s}, {ZJBM, QString()}, {ZJBH, QString()}, {NSRMC, QString()}}
            << u"1|2~5~"_s << Cells{{NSRMC, u"纳税人名称不能为空"_s}};
        QTest::newRow("identity card of 17")
            << Cells{{ZJBH, u"11010119900101123"_s}} << u"1|3~4~5~"_s
            << Cells{{ZJBH, u"身份证号码格式错误"_s}};
        QTest::newRow("certificate type unknown")
            << Cells{{ZJBM, u"7"_s}} << u"1|3~4~5~"_s << Cells{{ZJBM, u"-1"_s}};
        // Checks 3, 4 and 5 are reported twice, once for the missing type and once for the missing
        // number. The entry keeps such repeats, so they belong to the expected text.
        QTest::newRow("certificate type empty, number empty")
            << Cells{{ZJBM, QString()}, {ZJBH, QString()}} << u"1|3~4~5~3~4~5~"_s
            << Cells{{ZJBM, u"0"_s}, {ZJBH, u"证件号码不能为空"_s}};
        // Rounded to two places with halves going to the even digit, 1.605 becomes 1.60 and still
        // fits the item; 1.61 does not.
        QTest::newRow("car 1.605 rounds to even") << Cells{{PL, u"1.605"_s}} << u"1|"_s << Cells{};
        QTest::newRow("car 1.61") << Cells{{PL, u"1.61"_s}} << u"1|12~13~"_s << Cells{};
        // The truck item fails twice on a car: it does not belong to the kind (12), and its rate
        // of 96 is not the row's 360 (19).
        QTest::newRow("car item of another kind") << Cells{{ZSPMBM, u"1116220"_s}} << u"1|12~19~"_s << Cells{};
        // The same 20 seats are refused for item 1116211 and accepted for 1116212 in the next
        // case.
        QTest::newRow("bus 1116211 with 20 seats")
            << Cells{{CCLXBM, u"商用客车"_s}, {ZSPMBM, u"1116211"_s}, {HDZKRS, u"20"_s}} << u"1|12~14~"_s
            << Cells{{CCLXBM, u"252"_s}};
        QTest::newRow("bus 1116212 with 20 seats")
            << Cells{{CCLXBM, u"商用客车"_s}, {ZSPMBM, u"1116212"_s}, {HDZKRS, u"20"_s}} << u"1|"_s << Cells{};
        QTest::newRow("unknown kind") << Cells{{CCLXBM, u"飞机"_s}} << u"1|11~11~12~13~14~15~"_s
                                      << Cells{{CCLXBM, u"0"_s}};
        QTest::newRow("plate of 31") << Cells{{CCH, QString(31, u'A')}} << u"1|6~"_s
                                     << Cells{{CCH, u"号牌号码超长"_s}};
        // 96 a ton times 1.5 tons is 144 for the year; the row's period takes a quarter of that,
        // 36, which is the amount in all three fields.
        QTest::newRow("truck 96 x 1.5 t")
            << Cells{{CCLXBM, u"商用货车"_s}, {ZSPMBM, u"1116220"_s}, {ZZDW, u"1.5"_s}, {DWSE, u"96"_s},
                     {YNSE, u"36.00"_s}, {DNYJ, u"36"_s}, {DSSKYZNJ, u"36"_s}}
            << u"1|"_s << Cells{};
        QTest::newRow("truck without weight")
            << Cells{{CCLXBM, u"商用货车"_s}, {ZSPMBM, u"1116220"_s}, {ZZDW, QString()}, {DWSE, u"96"_s},
                     {YNSE, u"36"_s}, {DNYJ, u"36"_s}, {DSSKYZNJ, u"36"_s}}
            << u"1|11~15~20~"_s << Cells{};
        // The expected amount is 360 / 4 = 90.00. The two later amounts are moved by the same
        // cent, so that only check 20 fails.
        QTest::newRow("annual tax off by a cent") << Cells{{YNSE, u"90.01"_s}, {DNYJ, u"90.01"_s},
                                                         {DSSKYZNJ, u"90.01"_s}}
                                                  << u"1|20~"_s << Cells{};
        // 480 / 4 = 120 keeps the amounts consistent with each other, leaving the rate itself as
        // the only failure.
        QTest::newRow("rate not the item's") << Cells{{DWSE, u"480"_s}, {YNSE, u"120"_s}, {DNYJ, u"120"_s},
                                                    {DSSKYZNJ, u"120"_s}}
                                             << u"1|19~"_s << Cells{};
        // Eight digits, but February has no 30th. The number is not replaced, unlike the text in
        // the next case, which becomes -999999.
        QTest::newRow("registration date impossible") << Cells{{BXBLRQ, u"20250230"_s}} << u"1|10~"_s << Cells{};
        QTest::newRow("registration date text")
            << Cells{{BXBLRQ, u"2024-01-15"_s}} << u"1|10~"_s << Cells{{BXBLRQ, u"-999999"_s}};
        // A start on the 2nd breaks only check 17; the tax amount still agrees.
        QTest::newRow("period from the 2nd") << Cells{{SSQSRQ, u"20250102"_s}} << u"1|17~"_s << Cells{};
        QTest::newRow("period reversed")
            << Cells{{SSQSRQ, u"20250401"_s}} << u"1|17~18~20~"_s << Cells{};
        // The empty amount is kept as -888888.00, and that marker then also upsets the sums that
        // use it, hence the repeated 27, 28 and 29.
        QTest::newRow("empty DNYJ") << Cells{{DNYJ, QString()}} << u"1|27~27~28~27~28~29~"_s
                                    << Cells{{DNYJ, u"-888888.00"_s}};
        QTest::newRow("empty ZNJ") << Cells{{ZNJ, QString()}} << u"1|"_s << Cells{{ZNJ, u"0.00"_s}};
        QTest::newRow("relief number abc")
            << Cells{{JMSPZH, u"abc"_s}} << u"1|24~"_s << Cells{{JMSPZH, u"-999999"_s}};
        // 90 less the 10 paid leaves 80, so the sums agree and only the missing payment
        // certificate is reported.
        QTest::newRow("paid without certificate")
            << Cells{{YJSE, u"10"_s}, {DNYJ, u"80"_s}, {DSSKYZNJ, u"80"_s}} << u"1|25~26~"_s << Cells{};
        QTest::newRow("paid with a long certificate")
            << Cells{{YJSE, u"10"_s}, {SPH, u"123456789012345678"_s}, {DNYJ, u"80"_s}, {DSSKYZNJ, u"80"_s}}
            << u"1|"_s << Cells{{SPH, u"123456789012345678"_s}};
        QTest::newRow("certificate without payment") << Cells{{SPH, u"12345"_s}} << u"1|26~"_s << Cells{};
        QTest::newRow("relief item unknown, no amounts")
            << Cells{{YHXMBM, u"70108"_s}} << u"1|21~22~23~"_s << Cells{};
        // An exemption of 90 cancels the 90 due, so nothing remains to be collected.
        QTest::newRow("relief item with exemption")
            << Cells{{YHXMBM, u"70101"_s}, {MZSE, u"90"_s}, {DNYJ, u"0"_s}, {DSSKYZNJ, u"0"_s}} << u"1|"_s
            << Cells{};
        // Amounts made of blanks count as missing, just like empty ones.
        QTest::newRow("relief item with blank amounts")
            << Cells{{YHXMBM, u"70101"_s}, {MZSE, u"  "_s}, {JMSE, u" "_s}} << u"1|22~23~"_s << Cells{};
        QTest::newRow("relief amount without item")
            << Cells{{JMSE, u"90"_s}, {DNYJ, u"0"_s}, {DSSKYZNJ, u"0"_s}} << u"1|23~"_s << Cells{};
        QTest::newRow("relief item negative") << Cells{{YHXMBM, u"-3"_s}} << u"1|21~21~"_s << Cells{};
        QTest::newRow("relief item no number") << Cells{{YHXMBM, u"x"_s}} << u"1|21~"_s << Cells{};
        QTest::newRow("collected differs") << Cells{{DSSKYZNJ, u"91"_s}} << u"1|27~28~29~"_s << Cells{};
        QTest::newRow("late fee negative") << Cells{{ZNJ, u"-1"_s}} << u"1|30~"_s << Cells{};
        // An offset that cannot be read fails its own check first and then the sums it takes part
        // in.
        QTest::newRow("offset no number")
            << Cells{{DBSE, u"x"_s}} << u"1|28~27~28~27~28~29~"_s << Cells{};
        // What the table cannot hold fails its column rather than being cut.
        QTest::newRow("engine number over 50") << Cells{{FDJHM, QString(51, u'E')}} << u"1|8~"_s << Cells{};
        // Amounts have two decimal places; a third is reported instead of being rounded away.
        QTest::newRow("late fee of three places") << Cells{{ZNJ, u"1.005"_s}} << u"1|30~"_s
                                                  << Cells{};
        // 20250110000 is larger than the int limit of 2147483647, so it must be refused and not
        // wrap round to another number.
        QTest::newRow("date beyond int") << Cells{{JSRQ, u"20250110000"_s}} << u"1|16~"_s << Cells{};
    }

    void rowEntries()
    {
        QFETCH(Cells, changes);
        QFETCH(QString, entry);
        QFETCH(Cells, stored);
        // Starts from a fresh valid row for each case, so changes never add up from one case to
        // the next.
        QStringList cells = validCells();
        for (const auto &[column, value] : changes)
            cells[column] = value;
        VehicleTaxRow row = ConvertVehicleTaxCells(cells);
        // The check writes its replacements into the row, so the stored values can be compared
        // only after this call.
        QCOMPARE(CheckVehicleTaxRow(row, 1, lookups()), entry);
        for (const auto &[column, value] : stored) {
            switch (column) {
            case BXDH: QCOMPARE(row.BXDH, value); break;
            case ZJBM: QCOMPARE(QString::number(row.ZJBM), value); break;
            case ZJBH: QCOMPARE(row.ZJBH, value); break;
            case NSRMC: QCOMPARE(row.NSRMC, value); break;
            case CCH: QCOMPARE(row.CCH, value); break;
            case BXBLRQ: QCOMPARE(QString::number(row.BXBLRQ), value); break;
            case CCLXBM: QCOMPARE(row.CCLXBM, value); break;
            case JMSPZH: QCOMPARE(row.JMSPZH, value); break;
            case SPH: QCOMPARE(row.SPH, value); break;
            case DNYJ: QCOMPARE(row.DNYJ.toText(), value); break;
            case ZNJ: QCOMPARE(row.ZNJ.toText(), value); break;
            // A case that expects a value in a column without a branch above fails here and does
            // not pass unnoticed.
            default: QFAIL("no comparison for this column");
            }
        }
    }

    // Number text means plain digits within a length limit: no sign, point or exponent.
    // Twenty-eight digits pass and thirty do not.
    void numberText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("short") << u"12345"_s << true;
        QTest::newRow("letters") << u"abc"_s << false;
        QTest::newRow("sign") << u"-5"_s << false;
        QTest::newRow("30 digits") << QString(30, u'9') << false;
        QTest::newRow("28 digits") << QString(28, u'9') << true;
        QTest::newRow("exponent") << u"1.23456789012346E+19"_s << false;
    }
    void numberText()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(IsNumberText(text), accepted);
    }

    // The result is 0 for a matching rate, -1 for a different one, -2 when the item does not have
    // exactly one rate, and -3 when the rates could not be loaded.
    void itemRate()
    {
        VehicleTaxLookups l = lookups();
        QCOMPARE(CheckItemRate(l, u"1116102"_s, Money::fromYuan(360)), 0);
        QCOMPARE(CheckItemRate(l, u"1116102"_s, Money::parse(u"360.01"_s)), -1);
        QCOMPARE(CheckItemRate(l, u"1116107"_s, Money::fromYuan(360)), -2);
        // The second rate equals the first, yet the answer changes from 0 to -2: a duplicate item
        // is refused even when its rates agree.
        l.itemRates[1116102].append(Rate::fromInt(360));
        QCOMPARE(CheckItemRate(l, u"1116102"_s, Money::fromYuan(360)), -2);
        l.itemRatesFailed = true;
        // A rate of 1 would not match either, but the failed load is reported ahead of any
        // comparison.
        QCOMPARE(CheckItemRate(l, u"1116102"_s, Money::fromYuan(1)), -3);
    }

    // The code tables read once give what the per-row look-ups would: only
    // enabled rows, certificate types below 80, items of the vehicle tax range.
    void lookupsFromDatabase()
    {
        TestDatabase db;
        TAVIMO_REQUIRE_DB(db);
        // Each row that must be left out breaks one condition: type 5 and item 1116103 are
        // disabled, type 90 is too high, and item 1116600 lies outside the range read.
        db.exec(u"DELETE FROM bm_zjlx; DELETE FROM bm_zspm WHERE ZSPMBM BETWEEN 1116000 AND 1117000;"
                "INSERT INTO bm_zjlx (ZJLXBM, ZJLX, QYBJ) VALUES (10, '身份证', 1), (5, '护照', 0), (90, '其他', 1);"
                "INSERT INTO bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM, QYBJ) VALUES "
                "(1116102, '乘用车', 360.5, 1, 1, 1, 1), (1116103, '乘用车', 420, 1, 1, 1, 0), "
                "(1116600, '其他', 1, 1, 1, 1, 1)"_s);
        TMySQLServer server;
        db.configure(server);
        server.Connect();
        TMySQLQuery query(&server);
        const VehicleTaxLookups l = LoadVehicleTaxLookups(query);
        QVERIFY(IsValidCertificateType(l, 10));
        QVERIFY(!IsValidCertificateType(l, 5));
        QVERIFY(!IsValidCertificateType(l, 90));
        QVERIFY(!l.itemRatesFailed);
        // The fraction of the rate has to survive the reading; 360 would not match here.
        QCOMPARE(CheckItemRate(l, u"1116102"_s, Money::parse(u"360.5"_s)), 0);
        // A disabled item looks the same as one that does not exist, even though the amount equals
        // its rate.
        QCOMPARE(CheckItemRate(l, u"1116103"_s, Money::fromYuan(420)), -2);
        QCOMPARE(CheckItemRate(l, u"1116600"_s, Money::fromYuan(1)), -2);
    }
};

QTEST_MAIN(TestVehicleTaxRows)
#include "tst_vehicletaxrows.moc"
