/*
 * Checks, row by row, the way from typed texts to a line's amounts: LevyIncomeFromText and
 * LevyRateFromText must both accept their text, then LevyTaxDue works out the tax from the two
 * results. lineAmounts_data supplies the rows and lineAmounts runs once for each of them. Nothing
 * here needs a window or a database.
 */
#include <QtTest>

#include "levylines.h"

// The arithmetic of a levy line: the income rounded once to cents, the rate
// kept exact, the tax due rounded once.
class TestLevyLines : public QObject {
    Q_OBJECT
private slots:
    void lineAmounts_data()
    {
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("storedIncome");
        QTest::addColumn<QString>("taxDue");
        QTest::newRow("plain") << "1000" << "0.03" << true << "1000.00" << "30.00";
        QTest::newRow("picked rate of three places") << "333.33" << "0.035" << true << "333.33" << "11.67";
        QTest::newRow("tax due rounds up") << "1234.56" << "0.03" << true << "1234.56" << "37.04";
        QTest::newRow("half cent up") << "0.125" << "1" << true << "0.13" << "0.13";
        QTest::newRow("half cent odd") << "0.375" << "0" << true << "0.38" << "0.00";
        QTest::newRow("negative half away from zero") << "-0.125" << "1" << true << "-0.13" << "-0.13";
        // The third decimal alone decides the rounding: 0.12499 counts as 0.124 and gives 0.12.
        QTest::newRow("places past the third ignored") << "0.12499" << "1" << true << "0.12" << "0.12";
        QTest::newRow("rate of six places") << "1000000" << "0.000001" << true << "1000000.00" << "1.00";
        QTest::newRow("empty texts are 0") << "" << "" << true << "0.00" << "0.00";
        QTest::newRow("bare point") << "." << "0.03" << false << "" << "";
        QTest::newRow("income no number") << "12a" << "0.03" << false << "" << "";
        QTest::newRow("rate of seven places") << "100" << "0.0000001" << false << "" << "";
        QTest::newRow("rate no number") << "100" << "3%" << false << "" << "";
    }
    void lineAmounts()
    {
        QFETCH(QString, income);
        QFETCH(QString, rate);
        QFETCH(bool, valid);
        // Both start with odd non-zero values, so the row of empty texts passes only if the
        // parsers really write 0 and do not just leave their output alone.
        Money m = Money::fromCents(777);
        Rate r = Rate::fromMillionths(7);
        const bool ok = LevyIncomeFromText(income, m) && LevyRateFromText(rate, r);
        QCOMPARE(ok, valid);
        if (!valid)
            return;
        QTEST(m.toText(), "storedIncome");
        QTEST(LevyTaxDue(m, r).toText(), "taxDue");
    }
};

QTEST_APPLESS_MAIN(TestLevyLines)
#include "tst_levylines.moc"
