/*
 * Runs the functions that move ranges of form numbers in and out of stock against a MySQL test
 * database. A case seeds rows with plain SQL through db_, calls the function on one of the
 * program's own queries, and reads the tables back as one short string to compare. Stores live in
 * BDC_PJJC and issuers' segments in BDC_PJDT; the later tests also follow the vouchers written to
 * BDC_PJZJMXB. initTestCase has to run first, because it hands the database's address to the
 * program, connects, and sets the operator that the expected stamps refer to.
 */
#include <QtTest>

#include "datamodule.h"
#include "formstock.h"
#include "globals.h"
#include "messages.h"
#include "testdatabase.h"

namespace {

// Several SQL texts below repeat these values as literals (101, 5 and 20261217), so a change here
// has to be made there too.
constexpr int kKind = 101, kSeries = 5, kToday = 20261217;

// "1-100,201-300" as rows; a row of a store carries operator 1 and an old date.
QString seedRows(const QString &rows, bool segment)
{
    // Builds one insert per range. Empty parts are skipped, so an empty list yields empty SQL.
    QString sql;
    for (const QString &r : rows.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Both bounds belong to the range, so the count is b - a + 1: "201-300" gives 100.
        const int a = r.section(QLatin1Char('-'), 0, 0).toInt(), b = r.section(QLatin1Char('-'), 1, 1).toInt();
        // The argument order differs by table: count then start for a segment, start then count
        // for a store. A segment uses its start twice, so its current number begins equal to QSHM.
        // Issuer 3 and store 10/1 are the ones the calls in putAndTake name.
        sql += segment ? QStringLiteral("insert into BDC_PJDT (KPYBM, PJLX, PJBM, ZGBM, PJSL, QSHM, DQSYHM, ZZHM) values "
                                        "(3, 2, %1, %2, %3, %4, %4, %5);")
                             .arg(kKind).arg(kSeries).arg(b - a + 1).arg(a).arg(b)
                       : QStringLiteral("insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) "
                                        "values (10, 1, 2, %1, %2, %3, %4, %5, 1, 20200101);")
                             .arg(kKind).arg(kSeries).arg(a).arg(b - a + 1).arg(b);
    }
    return sql;
}

}  // namespace

class TestFormStock : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_, so it is destroyed before it, while the TestDatabase object is still
    // alive.
    std::unique_ptr<TDM> dm_;

    // The rows of the test store as "a-b", a row stamped by this test's
    // operator marked "@", a segment whose current number is not its start "!",
    // a count that disagrees with the bounds "#".
    QString rowsOf(bool segment)
    {
        // group_concat over no rows is null; ifnull turns that into the empty string expected
        // after a whole row is taken. Ordering by QSHM keeps the result independent of the order
        // of insertion. The "@" needs both operator 7 and the date of kToday, which seeded rows
        // lack.
        return db_->value(segment ? QStringLiteral(
                                        "select ifnull(group_concat(concat(QSHM, '-', ZZHM, if(DQSYHM <> QSHM, '!', ''), "
                                        "if(PJSL <> ZZHM - QSHM + 1, '#', '')) order by QSHM), '') from BDC_PJDT")
                                  : QStringLiteral(
                                        "select ifnull(group_concat(concat(QSHM, '-', ZZHM, if(CZYBM = 7 and CZSJ = 20261217, "
                                        "'@', ''), if(JCSJ <> ZZHM - QSHM + 1, '#', '')) order by QSHM), '') from BDC_PJJC"));
    }

private slots:
    // The address must be exported before the data module connects. Operator 7 is the one rowsOf
    // looks for in CZYBM.
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        OperatorId = QStringLiteral("7");
    }
    // Qt Test calls this before every data row, so no case sees the stock or vouchers of the one
    // before. Other tables used below, such as bdc_sjxz_temp and BDC_RZB, are emptied by the tests
    // that need it.
    void init() { db_->exec(QStringLiteral("delete from BDC_PJJC; delete from BDC_PJDT; delete from BDC_PJZJMXB;")); }

    // The cases in the loop run once for each table. Expected texts differ just where a store row
    // gets stamped, since the segment form of rowsOf has no "@" mark.
    void putAndTake_data()
    {
        QTest::addColumn<bool>("segment");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("after");
        for (bool seg : {false, true}) {
            const QByteArray s = seg ? "segment: " : "store: ";
            // 101-200 touches both neighbours, so the two rows become one with a count of 300; a
            // wrong count would show as "#". For a store the missing "@" also says that a merged
            // row keeps its seeded operator and date.
            QTest::newRow(s + "put between two rows merges") << seg << "1-100,201-300" << "put" << 101 << 200 << 0 << "1-300";
            QTest::newRow(s + "put above extends") << seg << "1-100" << "put" << 101 << 200 << 0 << "1-200";
            QTest::newRow(s + "put below moves the start") << seg << "101-200" << "put" << 1 << 100 << 0 << "1-200";
            // 101 stays uncovered, so 102-200 touches nothing and becomes a row of its own,
            // stamped in a store.
            QTest::newRow(s + "put apart adds a row") << seg << "1-100" << "put" << 102 << 200 << 0 << (seg ? "1-100,102-200" : "1-100,102-200@");
            QTest::newRow(s + "take whole row") << seg << "1-300" << "take" << 1 << 300 << 0 << "";
            QTest::newRow(s + "take the top end") << seg << "1-300" << "take" << 250 << 300 << 0 << (seg ? "1-249" : "1-249@");
            QTest::newRow(s + "take the bottom end") << seg << "1-300" << "take" << 1 << 50 << 0 << (seg ? "51-300" : "51-300@");
            // Removing 50-60 from 1-300 leaves 1-49 and 61-300, and in a store both remainders
            // carry the new stamp.
            QTest::newRow(s + "take the middle splits") << seg << "1-300" << "take" << 50 << 60 << 0
                                                       << (seg ? "1-49,61-300" : "1-49@,61-300@");
            // The numbers are all in stock, but no single row holds 50-150. The take is refused
            // and neither row changes.
            QTest::newRow(s + "take across two rows refused") << seg << "1-100,101-200" << "take" << 50 << 150 << -1
                                                              << "1-100,101-200";
            // 100 is there and 101 is not; the refusal is for the whole range, so 100 stays.
            QTest::newRow(s + "take what is not there refused") << seg << "1-100" << "take" << 100 << 101 << -1 << "1-100";
            QTest::newRow(s + "take reversed range refused") << seg << "1-100" << "take" << 60 << 50 << -1 << "1-100";
        }
        // If the current number stayed at 1 while the start moved to 2, the result would read
        // "2-10!".
        QTest::newRow("segment: one number at the start") << true << "1-10" << "take" << 1 << 1 << 0 << "2-10";
        // A segment left without numbers is deleted, not kept as an empty row.
        QTest::newRow("segment: a one-number segment goes") << true << "5-5,7-9" << "take" << 5 << 5 << 0 << "7-9";
    }
    // The data row picks one of four functions by table and op. They return 0 when the move was
    // made and -1 when it was refused, and the table is compared in both cases, so a refusal that
    // still wrote something would fail.
    void putAndTake()
    {
        QFETCH(bool, segment);
        QFETCH(QString, before);
        QFETCH(QString, op);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, result);
        QFETCH(QString, after);
        db_->exec(seedRows(before, segment));
        TMySQLQuery &q = DM->mysqlqryh1;
        int got = 0;
        if (segment)
            got = op == QLatin1String("put") ? PutRangeIntoIssuerStock(q, QStringLiteral("3"), 2, kKind, kSeries, first, last)
                                             : TakeRangeFromIssuerStock(q, QStringLiteral("3"), 2, kKind, kSeries, first, last);
        else
            got = op == QLatin1String("put") ? PutRangeIntoStore(q, kKind, kSeries, first, last, 2, kToday, 10, 1)
                                             : TakeRangeFromStore(q, kKind, kSeries, first, last, 2, kToday, 10, 1);
        QCOMPARE(got, result);
        QCOMPARE(rowsOf(segment), after);
    }

    // The form a save sends with its other statements: it takes a number at
    // a segment's start as the single-statement form does, and says so; any
    // other number is left for the general case.
    void segmentStartTakeInOneText_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("taken");
        QTest::addColumn<QString>("after");
        // 20-30 becomes 21-30, and without a "!" the current number has moved along with the
        // start.
        QTest::newRow("at the start") << "1-10,20-30" << 20 << 1 << "1-10,21-30";
        QTest::newRow("in the middle") << "1-10" << 5 << 0 << "1-10";
        // 5 is the start here, yet it is not taken: the segment would end up empty. The general
        // take in putAndTake deletes such a segment instead.
        QTest::newRow("the segment's only number") << "5-5" << 5 << 0 << "5-5";
        QTest::newRow("no segment") << "" << 1 << 0 << "";
    }
    void segmentStartTakeInOneText()
    {
        QFETCH(QString, before);
        QFETCH(int, number);
        QFETCH(int, taken);
        QFETCH(QString, after);
        // The "no segment" case seeds nothing, so there is no SQL to send.
        if (!before.isEmpty())
            db_->exec(seedRows(before, true));
        TMySQLQuery &q = DM->mysqlqryh1;
        StatementBatch b;
        AddIssuerSegmentStartTake(b, QStringLiteral("3"), 2, kKind, kSeries, number, number);
        // Stands in for a save's other statements. Two results in total mean that the take adds
        // exactly one, and being added first it is result 0.
        b.add(QStringLiteral("select 1 as NEXT"));
        b.run(q, true);
        QCOMPARE(q.ResultCount(), 2);
        q.UseResult(0);
        QCOMPARE(q.FieldByName(QStringLiteral("TAKEN")).AsInteger(), taken);
        QCOMPARE(rowsOf(true), after);
    }

    // Other stores and forms are never touched by a move of one store.
    void movesStayInTheirStore()
    {
        // The two extra rows hold 101-200, right below the 201-300 put next, but one differs in
        // store and the other in series. Merging with either would mean that a condition was lost.
        db_->exec(seedRows(QStringLiteral("1-100"), false)
                  + QStringLiteral("insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) values "
                                   "(3, 2, 2, 101, 5, 101, 100, 200, 1, 1), (10, 1, 2, 101, 6, 101, 100, 200, 1, 1);"));
        TMySQLQuery &q = DM->mysqlqryh1;
        PutRangeIntoStore(q, kKind, kSeries, 201, 300, 2, kToday, 10, 1);
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(CKBM, ':', ZGBM, ':', QSHM, '-', ZZHM) order by "
                                           "CKBM, ZGBM, QSHM) from BDC_PJJC")),
                 QStringLiteral("3:5:101-200,10:5:1-100,10:5:201-300,10:6:101-200"));
        // Store 10 holds 150-160 under series 6 only, so a take for series 5 is refused.
        QCOMPARE(TakeRangeFromStore(q, kKind, kSeries, 150, 160, 2, kToday, 10, 1), -1);
        // Over every issuer's received stock: the rest keeps the holder's store.
        QCOMPARE(TakeRangeFromStoreKind(q, kKind, kSeries, 150, 160, 2, kToday, 2), 1);
        // 101-200 splits around 150-160 and both remainders stay under CKBM 3. The call above
        // reports success as 1, unlike TakeRangeFromStore, which returns 0.
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(CKBM, ':', QSHM, '-', ZZHM) order by QSHM) from "
                                           "BDC_PJJC where CKLX = 2")),
                 QStringLiteral("3:101-149,3:161-200"));
    }

    // With its table renamed away the put must fail in the database. The caller has to receive
    // DbError, and the user one message box.
    void databaseErrorIsShownAndRaised()
    {
        ui::ScriptedMessages boxes;
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        db_->exec(QStringLiteral("rename table BDC_PJJC to BDC_PJJC_AWAY;"));
        // The outcome is kept in a flag so that the table is renamed back before the first check;
        // a failing QVERIFY returns at once and would leave later tests without the table.
        bool raised = false;
        try {
            PutRangeIntoStore(q, kKind, kSeries, 1, 10, 2, kToday, 10, 1);
        } catch (const DbError &) {
            raised = true;
        }
        db_->exec(QStringLiteral("rename table BDC_PJJC_AWAY to BDC_PJJC;"));
        QVERIFY(raised);
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("错误提示"));
    }

    // 40 is the lowest start among operator 7's segments, although 300 was inserted first. Issuer
    // 8's start of 1 is lower still and must not win. A series without segments gives 0.
    void firstReceiptNumber()
    {
        db_->exec(QStringLiteral("insert into BDC_PJDT (KPYBM, PJLX, PJBM, ZGBM, PJSL, QSHM, DQSYHM, ZZHM) values "
                                 "(7, 2, 101, 5, 10, 300, 300, 309), (7, 2, 101, 5, 10, 40, 40, 49), (8, 2, 101, 5, 1, 1, 1, 1);"));
        QCOMPARE(GetIssuerFirstReceiptNo(QString(), kKind, kSeries), 40);
        QCOMPARE(GetIssuerFirstReceiptNo(QString(), kKind, 6), 0);
    }

    // Used numbers in any order and repeated (a receipt has several lines)
    // become runs under one voucher and leave the issuers' received stock.
    void usedNumberRuns()
    {
        // Voucher 40 already exists, so the runs must go under 41. Issuer 3's numbers 9, 6, 5, 7,
        // 6 sort and collapse to 5-7 and 9-9; issuer 4 adds 22-22.
        db_->exec(QStringLiteral(
            "insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) values "
            "(3, 2, 2, 101, 5, 1, 20, 20, 1, 1), (4, 2, 2, 101, 5, 21, 10, 30, 1, 1);"
            "insert into BDC_PJZJMXB (PZHM, XH, PJLXBM, PJBM, ZGBM, PJSL, QSHM, ZZHM, CZLX, CZYBM, CZSJ) values "
            "(40, 1, 2, 101, 5, 30, 1, 30, 1, 1, 1);"
            "drop table if exists used_numbers; create table used_numbers (PZBM int, ZGBM int, CZYBM varchar(10), SPH int);"
            "insert into used_numbers values (101, 5, '3', 9), (101, 5, '3', 6), (101, 5, '3', 5), (101, 5, '3', 7), "
            "(101, 5, '3', 6), (101, 5, '4', 22);"));
        TMySQLQuery &q = DM->mysqlqryh1;
        QVERIFY(JournalUsedNumberRuns(q, QStringLiteral("select PZBM, ZGBM, CZYBM, SPH from used_numbers"), QStringLiteral("2")));
        // Lines count on across issuers under the one voucher. KPYBM is the issuer of the numbers,
        // while CZYBM is the logged-in operator 7.
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(PZHM, '/', XH, ':', QSHM, '-', ZZHM, 'x', PJSL, "
                                           "' k', KPYBM, ' op', CZYBM) order by XH) from BDC_PJZJMXB where CZLX = 6")),
                 QStringLiteral("41/1:5-7x3 k3 op7,41/2:9-9x1 k3 op7,41/3:22-22x1 k4 op7"));
        // 1-20 without 5-7 and 9 leaves 1-4, 8-8 and 10-20. 20 and 21 adjoin but belong to
        // different issuers, so they stay in separate rows.
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(CKBM, ':', QSHM, '-', ZZHM) order by QSHM) from BDC_PJJC")),
                 QStringLiteral("3:1-4,3:8-8,3:10-20,4:21-21,4:23-30"));
        // A run no received stock holds (22 again) beside one still held:
        // the first is logged and passed over, the second journalled.
        db_->exec(QStringLiteral("delete from BDC_RZB; delete from used_numbers; "
                                 "insert into used_numbers values (101, 5, '4', 22), (101, 5, '4', 25), (101, 5, '4', 26);"));
        QVERIFY(JournalUsedNumberRuns(q, QStringLiteral("select PZBM, ZGBM, CZYBM, SPH from used_numbers"), QStringLiteral("2")));
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(PZHM, '/', XH, ':', QSHM, '-', ZZHM) order by PZHM, XH) "
                                           "from BDC_PJZJMXB where CZLX = 6")),
                 QStringLiteral("41/1:5-7,41/2:9-9,41/3:22-22,42/1:25-26"));
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(CKBM, ':', QSHM, '-', ZZHM) order by QSHM) from BDC_PJJC "
                                           "where CKBM = 4")),
                 QStringLiteral("4:21-21,4:23-24,4:27-30"));
        QCOMPARE(db_->value(QStringLiteral("select group_concat(RZNR) from BDC_RZB")),
                 QStringLiteral("已用票号22至22（票据编码101，字轨编码5，开票员4）不在开票员库存中，未作核销。"));
        // A source query that fails is reported as false, whereas an empty source, tried next,
        // counts as success.
        QVERIFY(!JournalUsedNumberRuns(q, QStringLiteral("select nonsense"), QStringLiteral("2")));
        db_->exec(QStringLiteral("delete from used_numbers;"));
        QVERIFY(JournalUsedNumberRuns(q, QStringLiteral("select PZBM, ZGBM, CZYBM, SPH from used_numbers"), QStringLiteral("2")));
    }

    // The first two rows adjoin and become one stock row, 1-200, in store 10. The third has the
    // same kind and series but 200101 in zd1, and must stay out of the stock.
    void downloadedStockOnce()
    {
        db_->exec(QStringLiteral(
            "delete from bdc_sjxz_temp;"
            "insert into bdc_sjxz_temp (zd1, zd2, zd3, zd4, zd5, zd6, zd7) values "
            "('200100', '1', '201', '9', '100', '1', '100'), ('200100', '1', '201', '9', '100', '101', '200'),"
            "('200101', '1', '201', '9', '5', '500', '504');"));
        TMySQLQuery &q = DM->mysqlqryh1;
        QString message;
        QVERIFY(ApplyDownloadedFormStock(q, message));
        QCOMPARE(message, QStringLiteral("更新票据信息成功！"));
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(CKBM, '/', CKLX, ':', QSHM, '-', ZZHM) order by QSHM) "
                                           "from BDC_PJJC where PJLX = 1 and PJBM = 201 and ZGBM = 9")),
                 QStringLiteral("10/1:1-200"));
        // Repeated with one new row: only the new row counts.
        db_->exec(QStringLiteral("insert into bdc_sjxz_temp (zd1, zd2, zd3, zd4, zd5, zd6, zd7) values "
                                 "('200100', '1', '201', '9', '50', '301', '350');"));
        QVERIFY(ApplyDownloadedFormStock(q, message));
        // The second run takes a new voucher, 2, but its line number goes on from the first run at
        // 3. In usedNumberRuns lines start again at 1 with each voucher.
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(PZHM, '/', XH, ':', QSHM, '-', ZZHM) order by PZHM, XH) "
                                           "from BDC_PJZJMXB where CZLX = 1")),
                 QStringLiteral("1/1:1-100,1/2:101-200,2/3:301-350"));
        // 1-200 is not added twice, and 301 does not adjoin 200, so the new range keeps its own
        // row.
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(QSHM, '-', ZZHM) order by QSHM) from BDC_PJJC")),
                 QStringLiteral("1-200,301-350"));
    }
};

QTEST_MAIN(TestFormStock)
#include "tst_formstock.moc"
