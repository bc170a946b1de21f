/*
 * Checks the fixed-point amounts and rates: an amount is a 64-bit count of ten-thousandths and a
 * rate a count of millionths. Most cases are table rows that go in as text and are compared as
 * text, so the expected figures can be checked by hand. Products, quotients and shares are rounded
 * once, to cents, while results beyond 64 bits and zero divisors must throw. The tests share no
 * state and need neither a database nor a window.
 */
#include <stdexcept>

#include <QtTest>

#include "money.h"
#include "texthelpers.h"

// Amounts and rates as texts in and out, and the one rounding to cents.
class TestMoney : public QObject {
    Q_OBJECT

private slots:
    // units counts ten-thousandths, so 1234.56 is 12345600. back is the text written again: at
    // least two decimals, with further zeros dropped. For rows that must fail, both columns are
    // unused.
    void parseAndFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("back");
        QTest::newRow("cents") << "1234.56" << true << qint64(12345600) << "1234.56";
        QTest::newRow("four places") << "0.0025" << true << qint64(25) << "0.0025";
        QTest::newRow("whole") << "12" << true << qint64(120000) << "12.00";
        QTest::newRow("trailing point") << "12." << true << qint64(120000) << "12.00";
        QTest::newRow("leading point") << ".5" << true << qint64(5000) << "0.50";
        QTest::newRow("negative") << " -0.5 " << true << qint64(-5000) << "-0.50";
        QTest::newRow("column zeros") << "7.000000" << true << qint64(70000) << "7.00";
        // The count is an integer, so the sign of a negative zero is lost.
        QTest::newRow("zero") << "-0" << true << qint64(0) << "0.00";
        // A fifth decimal is refused rather than rounded away, though zeros in that place are
        // accepted, as in "7.000000" above.
        QTest::newRow("fifth place") << "0.00001" << false << qint64(0) << "";
        QTest::newRow("empty") << "" << false << qint64(0) << "";
        QTest::newRow("sign only") << "-" << false << qint64(0) << "";
        QTest::newRow("two points") << "1.2.3" << false << qint64(0) << "";
        QTest::newRow("letters") << "1e3" << false << qint64(0) << "";
        // Times 10000 this is 9223372036854780000, just above the 64-bit limit of
        // 9223372036854775807. The next row is that limit itself.
        QTest::newRow("beyond 64 bits") << "922337203685478" << false << qint64(0) << "";
        QTest::newRow("largest") << "922337203685477.5807" << true << qint64(9223372036854775807) << "922337203685477.5807";
    }
    void parseAndFormat()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, units);
        QFETCH(QString, back);
        // A value that no row produces, so the check below can tell that a failed tryParse()
        // leaves its target untouched.
        Money m = Money::fromUnits(-1);
        QCOMPARE(Money::tryParse(text, m), ok);
        if (!ok) {
            QCOMPARE(m.units(), qint64(-1));
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Money::parse(text));
            return;
        }
        QCOMPARE(m.units(), units);
        QCOMPARE(m.toText(), back);
        QCOMPARE(Money::parse(m.toText()), m);
    }

    // The same count as the amount texts of the invoice forms.
    void sameCountAsMoneyStrToCurr()
    {
        for (const char *t : {"0.01", "1234.56", "99999999.99"})
            QCOMPARE(Money::parse(t).units(), MoneyStrToCurr(t));
    }

    // arg depends on op: a rate for "times" and "div", numerator/denominator for "scaled", a
    // second amount for "ratio", and nothing for "round".
    void arithmetic_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("expected");
        // halves go away from zero, as the server's CAST to DECIMAL(16,2)
        QTest::newRow("round half up") << "0.005" << "round" << "" << "0.01";
        QTest::newRow("round half negative") << "-0.005" << "round" << "" << "-0.01";
        QTest::newRow("round below half") << "2.0049" << "round" << "" << "2.00";
        QTest::newRow("round even cent half") << "0.025" << "round" << "" << "0.03";
        QTest::newRow("times rate") << "3030000" << "times" << "0.03" << "90900.00";
        QTest::newRow("times six places") << "0.01" << "times" << "0.500001" << "0.01";
        QTest::newRow("times half cent") << "0.05" << "times" << "0.1" << "0.01";
        QTest::newRow("times negative") << "-0.05" << "times" << "0.1" << "-0.01";
        // The exact product is 343333.3299, rounded one time at the end.
        QTest::newRow("times once not twice") << "333333.33" << "times" << "1.03" << "343333.33";
        QTest::newRow("divided by") << "100" << "div" << "3" << "33.33";
        QTest::newRow("divided by half") << "0.01" << "div" << "2" << "0.01";
        QTest::newRow("divided by fraction") << "1" << "div" << "0.03" << "33.33";
        // The multiplication has to come before the division. With 4/11 first cut to the rate
        // 0.363636 the result would be 1503980.31.
        QTest::newRow("scaled") << "4135950" << "scaled" << "4000/11000" << "1503981.82";
        QTest::newRow("scaled one third") << "1000000" << "scaled" << "1/3" << "333333.33";
        QTest::newRow("scaled two thirds") << "1000000" << "scaled" << "2/3" << "666666.67";
        // 9000000000000000000 units times 7 no longer fits 64 bits, although the result does, so
        // the intermediate product has to be wider.
        QTest::newRow("scaled large") << "900000000000000" << "scaled" << "7/9" << "700000000000000.00";
        // The quotient is about 2.0054 and goes up to 2.01 at two places. In the next row it is
        // about 2.0045 and goes down to 2.00.
        QTest::newRow("ratio two places") << "4003620" << "ratio" << "1996380" << "2.010000";
        QTest::newRow("ratio rounds down") << "4003000" << "ratio" << "1997000" << "2.000000";
        QTest::newRow("ratio negative") << "-1057000" << "ratio" << "2057000" << "-0.510000";
    }
    void arithmetic()
    {
        QFETCH(QString, amount);
        QFETCH(QString, op);
        QFETCH(QString, arg);
        QFETCH(QString, expected);
        const Money a = Money::parse(amount);
        if (op == "round")
            QCOMPARE(a.roundedToCents().toText(), expected);
        else if (op == "times")
            QCOMPARE(a.times(Rate::parse(arg)).toText(), expected);
        else if (op == "div")
            QCOMPARE(a.dividedBy(Rate::parse(arg)).toText(), expected);
        else if (op == "scaled")
            QCOMPARE(a.scaled(arg.section('/', 0, 0).toLongLong(), arg.section('/', 1).toLongLong()).toText(), expected);
        else if (op == "ratio")
            QCOMPARE(Money::ratio(a, Money::parse(arg), 2).toText(6), expected);
    }

    // One rounding for a whole expression: 4,154,018.18 x 0.6 - 1,845,981.82 x 0.35.
    void sumOfProductsRoundsOnce()
    {
        const Money zze = Money::parse("4154018.18"), kce = Money::parse("1845981.82");
        // 2492410.908 less 646093.637 is 1846317.271. A term is subtracted by negating its amount,
        // as -kce does.
        QCOMPARE(Money::sumOfProducts({{zze, Rate::parse("0.6")}, {-kce, Rate::parse("0.35")}}).toText(), "1846317.27");
        // 0.005 + 0.005 is a whole cent; rounding each term would give 0.02
        QCOMPARE(Money::sumOfProducts({{Money::parse("0.01"), Rate::parse("0.5")}, {Money::parse("0.01"), Rate::parse("0.5")}}).toText(),
                 "0.01");
    }

    void ratesAndErrors()
    {
        QCOMPARE(Rate::parse("0.057").millionths(), qint64(57000));
        // A rate is written like an amount, with at least two decimals: 35 gives "35.00", while
        // 0.057 keeps its third.
        QCOMPARE(Rate::parse("35").toText(), "35.00");
        QCOMPARE(Rate::parse("0.057").toText(), "0.057");
        Rate r;
        // The seventh decimal is below one millionth, the smallest step of a rate, and is refused.
        QVERIFY(!Rate::tryParse("0.0000001", r));
        QVERIFY(!Rate::tryParse("abc", r));

        const Money top = Money::fromUnits(std::numeric_limits<qint64>::max());
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, top + Money::fromUnits(1));
        // Taking 1 from -top would still give the smallest 64-bit number; 2 is the first step
        // beyond it.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, -top - Money::fromUnits(2));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, top.times(Rate::parse("2")));
        // The argument itself fits; the overflow comes from multiplying by 10000 to get units.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::fromYuan(std::numeric_limits<qint64>::max() / 1000));
        // A default Rate is zero, and so is the default Money used as divisor below.
        QVERIFY_THROWS_EXCEPTION(std::domain_error, top.dividedBy(Rate()));
        QVERIFY_THROWS_EXCEPTION(std::domain_error, top.scaled(1, 0));
        QVERIFY_THROWS_EXCEPTION(std::domain_error, Money::ratio(top, Money()));
        // the largest product fits the wide intermediate and comes back exactly
        QCOMPARE(top.scaled(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()), top.roundedToCents());
    }
};

// No widget is used, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
