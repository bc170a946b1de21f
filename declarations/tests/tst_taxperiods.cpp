/*
 * Checks, row by row, which tax period is declared on a given day for a period code, and by which
 * date the declaration is due. Each data row is inserted into bdc_nsqxb under a fresh code.
 * GetTaxPeriod is then asked for the period and GetDeclarationDeadline for the due date, with the
 * end found by the first call feeding the second. A refusal is compared as the text "false" and
 * must name the code in its reason. The database connection is made once, before the first row.
 */
#include <memory>

#include <QtTest>

#include "datamodule.h"
#include "globals.h"
#include "taxperiods.h"
#include "testdatabase.h"

// Periods and deadlines of period codes read from BDC_NSQXB: each row of the
// table is one code, stored under its own number.
class TestTaxPeriods : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    int nextCode_ = 100;

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The host, port and name of the test database must be in place before ConnectAllServers
        // connects.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
    }

    void periodAndDeadline_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("dateSource");  // NSQXRXXBJ
        QTest::addColumn<int>("enabled");     // QYBJ
        QTest::addColumn<int>("day");         // declaration day, also "today"
        QTest::addColumn<QString>("period");  // "start-end" or "false"
        QTest::addColumn<QString>("deadline");  // yyyymmdd or "false"
        const QString all = QStringLiteral("111111111111");
        const QString quarters = QStringLiteral("100100100100");
        const QString janJul = QStringLiteral("100000100000");
        QTest::newRow("quarter, 15 days") << 6 << all << 15 << 0 << 1 << 20261118 << "20261001-20261231" << "20270115";
        QTest::newRow("kind 1, N 0: end + 1") << 1 << all << 0 << 0 << 1 << 20261118 << "20261001-20261031" << "20261101";
        // Day 31 counted from 1 June is 1 July, as June has 30 days: the deadline rolls over
        // instead of stopping at the month's end.
        QTest::newRow("kind 5, N 31 runs into July") << 5 << all << 31 << 0 << 1 << 20260615 << "20260601-20260630"
                                                   << "20260701";
        // The flags stand for January to December by position, here months 1, 4, 7 and 10. For a
        // day in May the last flagged month is April, so the period is the quarter before it,
        // January to March, and day 10 falls in April.
        QTest::newRow("quarterly flags, a day in May") << 2 << quarters << 10 << 0 << 1 << 20260520 << "20260101-20260331"
                                                       << "20260410";
        QTest::newRow("all flags: previous month, over the year") << 1 << all << 15 << 0 << 1 << 20260110
                                                                  << "20251201-20251231" << "20260115";
        // This row and the next share one period, so their different deadlines show that today
        // picks the flagged month: July for a day in August, January for a day in January.
        QTest::newRow("kind 9, today in August") << 9 << janJul << 15 << 0 << 1 << 20260820 << "20260101-20261231"
                                                 << "20260715";
        QTest::newRow("kind 9, today in January") << 9 << janJul << 15 << 0 << 1 << 20260110 << "20260101-20261231"
                                                  << "20260115";
        QTest::newRow("kind 7, July flagged") << 7 << QStringLiteral("000000100000") << 15 << 0 << 1 << 20260920
                                              << "20260701-20261231" << "20260715";
        QTest::newRow("kind 8 without a flagged month") << 8 << QStringLiteral("000000000000") << 15 << 0 << 1 << 20260920
                                                        << "20260101-20261231" << "false";
        QTest::newRow("kind 0: today whatever N") << 0 << all << 20 << 0 << 1 << 20261117 << "20261101-20261130"
                                                  << "20261117";
        QTest::newRow("disabled code") << 1 << all << 15 << 0 << 0 << 20261117 << "false" << "false";
        QTest::newRow("deadline from a date the row lacks") << 1 << all << 15 << 1 << 1 << 20261117 << "20261001-20261031"
                                                            << "false";
        QTest::newRow("unknown kind") << 12 << all << 15 << 0 << 1 << 20261117 << "false" << "false";
    }
    void periodAndDeadline()
    {
        QFETCH(int, kind);
        QFETCH(QString, flags);
        QFETCH(int, days);
        QFETCH(int, dateSource);
        QFETCH(int, enabled);
        QFETCH(int, day);
        QFETCH(QString, period);
        QFETCH(QString, deadline);
        // Incremented before use, so the first row gets 101 and no row meets the code of an
        // earlier one, which stays in the table.
        const int code = ++nextCode_;
        db_->exec(QStringLiteral("insert into bdc_nsqxb (NSQXBM, NSQX, NSBJ, NSQXR, QXXZ, QYBJ, NSQXRXXBJ) "
                                 "values (%1, 'x', '%2', %3, %4, %5, %6)")
                      .arg(code)
                      .arg(flags)
                      .arg(days)
                      .arg(kind)
                      .arg(enabled)
                      .arg(dateSource));
        int start = 0, end = 0;
        QString reason;
        const bool gotPeriod = GetTaxPeriod(day, code, start, end, &reason);
        QCOMPARE(gotPeriod ? QStringLiteral("%1-%2").arg(start).arg(end) : QStringLiteral("false"), period);
        if (!gotPeriod)
            QVERIFY2(reason.contains(QString::number(code)), qPrintable(reason));

        const QDate today = QDate::fromString(QString::number(day), QStringLiteral("yyyyMMdd"));
        QDate due;
        // Cleared so that a reason left by GetTaxPeriod cannot pass for the deadline's own.
        reason.clear();
        // When no period was found the day itself stands in for its end, so the deadline's refusal
        // is checked for such codes too.
        const bool gotDeadline = GetDeclarationDeadline(gotPeriod ? end : day, code, today, due, &reason);
        QCOMPARE(gotDeadline ? due.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("false"), deadline);
        if (!gotDeadline)
            QVERIFY2(reason.contains(QString::number(code)), qPrintable(reason));
    }
};

QTEST_GUILESS_MAIN(TestTaxPeriods)
#include "tst_taxperiods.moc"
