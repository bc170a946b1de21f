/*
 * Tests the booking functions below the screens, BookStockVoucher and StorePartlyCancelledRun, on
 * a real database. Tests fill the tables with plain SQL, make a booking and compare text pictures
 * of the three tables: stock by store, the issuers' segments and the journal. An issuer's numbers
 * stand in both the stock and the segment table, and the two must agree. The tests of locking add
 * connections of their own, threads, and copies of this program started as workers, which is why
 * main is written out and looks at its arguments first.
 */
#include <QtTest>

#include <atomic>
#include <thread>

#include "datamodule.h"
#include "formstock.h"
#include "globals.h"
#include "messages.h"
#include "stockvoucher.h"
#include "testdatabase.h"

namespace {

// The date is a plain yyyymmdd number. It is fixed so that the expected journal texts do not
// depend on the day of the run.
constexpr int kKind = 101, kSeries = 5, kToday = 20261217;

// Both ends of the range belong to it: row(1, 50) has a count of 50. Store 0 means that none is
// named, which issues and returns accept and a write-off refuses.
StockVoucherRow row(int first, int last, int kind = kKind, int series = kSeries, int store = 0, int storeKind = 0)
{
    StockVoucherRow r;
    r.PJMC = QStringLiteral("税票");
    r.PJBM = kind;
    r.PJZGMC = QStringLiteral("字轨");
    r.ZGBM = series;
    r.count = QString::number(last - first + 1);
    r.first = QString::number(first);
    r.last = QString::number(last);
    r.CKBM = store;
    r.CKLX = storeKind;
    return r;
}

// Gives only the SQL text for store 10. It ends in a semicolon, so calls can be joined with
// further statements and sent together.
QString warehouse(int first, int last, int kind = kKind, int series = kSeries, int cls = 2)
{
    return QStringLiteral("insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) values "
                          "(10, 1, %1, %2, %3, %4, %5, %6, 1, 20200101);")
        .arg(cls).arg(kind).arg(series).arg(first).arg(last - first + 1).arg(last);
}

// A worker process of the race: books one issue and exits 0 when booked, 1 when
// refused.
int raceWorker(const QString &database, const QString &issuer, int first, int last)
{
    // The worker makes its own connection from the arguments, as initTestCase has not run in this
    // process.
    TMySQLServer server;
    server.Host = TestDatabase::host();
    server.Port = TestDatabase::port();
    server.UserName = QStringLiteral("root");
    server.Password = TestDatabase::password();
    server.DatabaseName = database;
    try {
        server.Connect();
    } catch (const DbError &) {
        // A code of its own, so that the parent can't mistake a failed connection for a refused
        // booking.
        return 3;
    }
    // Globals are not shared between processes, so the operator must be set here again.
    OperatorId = QStringLiteral("7");
    // Records message boxes, which would otherwise leave the worker waiting with nobody to answer.
    ui::ScriptedMessages boxes;
    TMySQLQuery query(&server);
    const StockVoucherResult r =
        BookStockVoucher(query, StockVoucherOp::Issue, 2, issuer, 0, kToday, {row(first, last)});
    return r.booked ? 0 : 1;
}

}  // namespace

class TestStockVoucher : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;

    // Gives one item per stock row as store/kind:first-last x count, for example "10/1:51-100x50".
    // The fixed order makes texts comparable, and an empty table gives an empty string instead of
    // NULL.
    QString stores()
    {
        return db_->value(QStringLiteral("select ifnull(group_concat(concat(CKBM, '/', CKLX, ':', QSHM, '-', ZZHM, 'x', JCSJ) "
                                         "order by CKLX, CKBM, QSHM separator ' '), '') from BDC_PJJC"));
    }
    // Gives one item per issuer segment, for example "3:1-50 now 1", where the number after "now"
    // is DQSYHM.
    QString segments()
    {
        return db_->value(QStringLiteral("select ifnull(group_concat(concat(KPYBM, ':', QSHM, '-', ZZHM, ' now ', DQSYHM) "
                                         "order by QSHM separator ' '), '') from BDC_PJDT"));
    }
    // One item reads voucher/line, k operation, c class, range x count, h write-off kind, i KPYBM,
    // op operator, date. The inner ifnull calls matter: concat with a NULL gives NULL, and
    // group_concat would then drop the whole line unseen.
    QString journal()
    {
        return db_->value(QStringLiteral(
            "select ifnull(group_concat(concat(PZHM, '/', XH, ' k', CZLX, ' c', PJLXBM, ' ', QSHM, '-', ZZHM, 'x', PJSL, ' h', "
            "ifnull(HXLX, '-'), ' i', ifnull(KPYBM, '-'), ' op', CZYBM, ' ', CZSJ) order by PZHM, XH separator ' | '), '') "
            "from BDC_PJZJMXB"));
    }
    // Every number the store tables hold lies in exactly one store, and the
    // issuers' segments hold exactly their received stock.
    void verifyConservation(int total)
    {
        QCOMPARE(db_->count(QStringLiteral("select ifnull(sum(JCSJ), 0) from BDC_PJJC")), total);
        // Two ranges overlap when each starts no later than the other ends: 1-50 and 30-80 do,
        // since 1 <= 80 and 30 <= 50. The comparison of store, kind and first number keeps a row
        // from being matched with itself.
        QCOMPARE(db_->count(QStringLiteral("select count(*) from BDC_PJJC a join BDC_PJJC b on a.PJLX = b.PJLX and a.PJBM = "
                                           "b.PJBM and a.ZGBM = b.ZGBM and (a.CKBM, a.CKLX, a.QSHM) <> (b.CKBM, b.CKLX, b.QSHM) "
                                           "and a.QSHM <= b.ZZHM and b.QSHM <= a.ZZHM")),
                 0);
        // Stock rows of kind 2 have the issuer's id as their store. Their ranges are compared as
        // text, so both tables must also be cut into the same pieces.
        QCOMPARE(db_->value(QStringLiteral("select ifnull(group_concat(concat(KPYBM, ':', QSHM, '-', ZZHM) order by QSHM), '') "
                                           "from BDC_PJDT")),
                 db_->value(QStringLiteral("select ifnull(group_concat(concat(CKBM, ':', QSHM, '-', ZZHM) order by QSHM), '') "
                                           "from BDC_PJJC where CKLX = 2")));
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        OperatorId = QStringLiteral("7");
    }
    void init()
    {
        // An empty journal makes the next voucher number 1. Receipts go too, because a valid one
        // left over would block a later write-off.
        db_->exec(QStringLiteral("delete from BDC_PJJC; delete from BDC_PJDT; delete from BDC_PJZJMXB; delete from BDC_KP; "
                                 "delete from FP_BDC_ZB; delete from BDC_LSFPLY; delete from BDC_RZB;"));
    }

    void issueThenReturn()
    {
        db_->exec(warehouse(1, 100));
        TMySQLQuery &q = DM->mysqlqryh1;
        StockVoucherResult r = BookStockVoucher(q, StockVoucherOp::Issue, 2, QStringLiteral("3"), 0, kToday, {row(1, 50)});
        QVERIFY2(r.booked, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("票据发放成功。"));
        // Taking 1-50 out of 1-100 shortens the warehouse row to 51-100 and gives issuer 3 a row
        // of its own.
        QCOMPARE(stores(), QStringLiteral("10/1:51-100x50 3/2:1-50x50"));
        QCOMPARE(segments(), QStringLiteral("3:1-50 now 1"));
        QCOMPARE(journal(), QStringLiteral("1/1 k4 c2 1-50x50 h0 i3 op7 20261217"));

        r = BookStockVoucher(q, StockVoucherOp::Return, 2, QStringLiteral("3"), 0, kToday, {row(1, 50)});
        QVERIFY2(r.booked, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("票据退回成功。"));
        QCOMPARE(r.voucher, 2);
        // The returned 1-50 touches 51-100, so the two become one row again and do not stay as
        // neighbours.
        QCOMPARE(stores(), QStringLiteral("10/1:1-100x100"));
        QCOMPARE(segments(), QString());
        // The return adds a line under voucher 2 and leaves the line of the issue as it was.
        QCOMPARE(journal(), QStringLiteral("1/1 k4 c2 1-50x50 h0 i3 op7 20261217 | 2/1 k5 c2 1-50x50 h0 i3 op7 20261217"));
    }

    void refusedVouchersBookNothing_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QList<StockVoucherRow>>("rows");
        QTest::addColumn<QString>("message");
        // Counts from 0, while the messages count segments from 1.
        QTest::addColumn<int>("badRow");
        const int issue = int(StockVoucherOp::Issue), ret = int(StockVoucherOp::Return), off = int(StockVoucherOp::WriteOff);
        // The second range also goes beyond the stock of 1-100. The overlap is what must be
        // reported.
        QTest::newRow("overlapping rows") << issue << QList<StockVoucherRow>{row(1, 100), row(50, 150)}
                                          << "第2段号码与前重复！请重新选择或输入。" << 1;
        QTest::newRow("end below start in row 2") << issue << QList<StockVoucherRow>{row(1, 10), row(30, 20)}
                                                  << "第2段的终止号码小于起始号码！请重新输入" << 1;
        // row() can't leave out a number, so the start is cleared afterwards.
        StockVoucherRow noStart = row(11, 20);
        noStart.first.clear();
        QTest::newRow("no start") << issue << QList<StockVoucherRow>{row(1, 10), noStart} << "请输入第2段的起始号码！" << 1;
        // Numbers 95 to 100 are in stock but 101 to 105 are not: a range has to be covered
        // completely.
        QTest::newRow("not in the warehouse") << issue << QList<StockVoucherRow>{row(1, 10), row(95, 105)}
                                              << "第2段号码不存在于票据结存表！请重新选择或输入。" << 1;
        // The numbers are in the warehouse, but a return is checked against the stock of the
        // issuer, here issuer 4.
        QTest::newRow("return of what the issuer lacks") << ret << QList<StockVoucherRow>{row(1, 10)}
                                                         << "第1段号码不存在于票据结存表！请重新选择或输入。" << 0;
        QTest::newRow("write-off of a range an issuer holds")
            << off << QList<StockVoucherRow>{row(201, 210, kKind, kSeries, 3, 2)}
            << "第1段号码存在于开票员库存中，请先退回仓库后再进行核销操作！" << 0;
        // Issuer 4 has 301-400 in stock but a segment only from 351 on. The single shared number
        // 351 is enough to refuse.
        QTest::newRow("write-off of a range reaching into an issuer's segment")
            << off << QList<StockVoucherRow>{row(341, 351, kKind, kSeries, 4, 2)}
            << "第1段号码存在于开票员库存中，请先退回仓库后再进行核销操作！" << 0;
        // Receipt 5 has ZT 0, which counts as valid. Receipt 40 has ZT 1 and would not stand in
        // the way.
        QTest::newRow("write-off with a valid receipt inside")
            << off << QList<StockVoucherRow>{row(1, 10, kKind, kSeries, 10, 1)} << "第1段号码已经正常开票，不允许缴销！" << 0;
        QTest::newRow("write-off typed by hand names no store")
            << off << QList<StockVoucherRow>{row(20, 30)} << "第1段号码未指明所在仓库！请从票据库存中选择。" << 0;
        // These numbers are in store 10, so it is the named store that makes the row fail.
        QTest::newRow("write-off from the wrong store")
            << off << QList<StockVoucherRow>{row(20, 30, kKind, kSeries, 3, 2)}
            << "第1段号码不存在于票据结存表！请重新选择或输入。" << 0;
    }
    void refusedVouchersBookNothing()
    {
        QFETCH(int, op);
        QFETCH(QList<StockVoucherRow>, rows);
        QFETCH(QString, message);
        QFETCH(int, badRow);
        // One set of data serves all the cases: the warehouse has 1-100, issuer 3 has 201-300 and
        // issuer 4 has 301-400, with the last fifty as a segment.
        db_->exec(warehouse(1, 100)
                  + QStringLiteral("insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) values "
                                   "(3, 2, 2, 101, 5, 201, 100, 300, 1, 1), (4, 2, 2, 101, 5, 301, 100, 400, 1, 1);"
                                   "insert into BDC_PJDT (KPYBM, PJLX, PJBM, ZGBM, PJSL, QSHM, DQSYHM, ZZHM) values "
                                   "(3, 2, 101, 5, 100, 201, 201, 300), (4, 2, 101, 5, 50, 351, 351, 400);"
                                   "insert into BDC_KP (SPH, PZBM, ZGBM, ZT) values (5, 101, 5, 0), (40, 101, 5, 1);"));
        // Stock and segments are noted before the booking, to show that a refused second row also
        // leaves nothing of a valid first one.
        const QString before = stores() + segments();
        const StockVoucherResult r =
            BookStockVoucher(DM->mysqlqryh1, StockVoucherOp(op), 2, QStringLiteral("4"), 1, kToday, rows);
        QVERIFY(!r.booked);
        QCOMPARE(r.message, message);
        QCOMPARE(r.row, badRow);
        QCOMPARE(stores() + segments(), before);
        QCOMPARE(journal(), QString());
    }

    void writeOff()
    {
        // Number 40 lies inside the range written off below, but its receipt is void and does not
        // block it.
        db_->exec(warehouse(1, 100) + QStringLiteral("insert into BDC_KP (SPH, PZBM, ZGBM, ZT) values (40, 101, 5, 1);"));
        const StockVoucherResult r = BookStockVoucher(DM->mysqlqryh1, StockVoucherOp::WriteOff, 2, QString(), 3, kToday,
                                                      {row(31, 60, kKind, kSeries, 10, 1)});
        QVERIFY2(r.booked, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("票据核销成功！"));
        // Taking 31-60 out of the middle splits the row in two, with 30 + 40 = 70 numbers left.
        QCOMPARE(stores(), QStringLiteral("10/1:1-30x30 10/1:61-100x40"));
        // No issuer is given for a write-off, and the journal has the store, 10, in that column.
        QCOMPARE(journal(), QStringLiteral("1/1 k2 c2 31-60x30 h3 i10 op7 20261217"));
    }

    // A write-off waits for the segment of a receipt being issued on another
    // workstation; its earlier row has read already, before that receipt is
    // committed. Once the receipt is in, the write-off sees it and is
    // refused: a valid receipt's number is never written off.
    void writeOffSeesAReceiptIssuedWhileItWaited()
    {
        db_->exec(warehouse(1, 100)
                  + QStringLiteral("insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) values "
                                   "(3, 2, 2, 101, 5, 201, 100, 300, 1, 1);"
                                   "insert into BDC_PJDT (KPYBM, PJLX, PJBM, ZGBM, PJSL, QSHM, DQSYHM, ZZHM) values "
                                   "(3, 2, 101, 5, 1, 250, 250, 250);"
                                   // a void receipt between the rows' numbers
                                   "insert into BDC_KP (SPH, PZBM, ZGBM, ZT) values (100, 101, 5, 1);"));
        // The other workstation issues receipt 250, the last number of its segment.
        TMySQLServer other;
        // Needs a connection of its own, because the open transaction must be separate from the
        // one that books.
        db_->configure(other);
        other.Connect();
        TMySQLQuery issuing(&other);
        // The transaction stays open after these statements, so the deleted segment row remains
        // locked and the booking has to wait at its second row.
        issuing.SetSQL(QStringLiteral("begin; delete from BDC_PJDT where QSHM = 250;"
                                      "insert into BDC_KP (SPH, PZBM, ZGBM, ZT) values (250, 101, 5, 0)"));
        issuing.ExecSQL();
        // The booking blocks this thread, so the commit has to come from another one. It is sent
        // only once a waiting transaction has been seen.
        std::thread commit([&] {
            db_->waitForLockWaiters(1);
            issuing.SetSQL(QStringLiteral("commit;"));
            issuing.ExecSQL();
        });
        const StockVoucherResult r = BookStockVoucher(
            DM->mysqlqryh1, StockVoucherOp::WriteOff, 2, QString(), 3, kToday,
            {row(1, 10, kKind, kSeries, 10, 1), row(241, 260, kKind, kSeries, 3, 2)});
        // Joined before the checks: a failed check returns at once, and destroying a thread that
        // is not joined would end the program.
        commit.join();
        QVERIFY(!r.booked);
        // The segment is gone by now, so the refusal names the receipt. That message can come only
        // from data read after the commit.
        QCOMPARE(r.message, QStringLiteral("第2段号码已经正常开票，不允许缴销！"));
        QCOMPARE(stores(), QStringLiteral("10/1:1-100x100 3/2:201-300x100"));
        QCOMPARE(journal(), QString());
    }

    // Two workstations issue overlapping ranges at the same moment: the
    // warehouse row is held locked until both wait on it, then released.
    void racingIssuesConserveStock()
    {
        // The journal is emptied once and not in every round, so that the check at the end of each
        // round can count one line per round.
        db_->exec(QStringLiteral("delete from BDC_PJZJMXB;"));
        TMySQLServer holder;
        db_->configure(holder);
        holder.Connect();
        TMySQLQuery lock(&holder);
        for (int round = 0; round < 50; ++round) {
            db_->exec(QStringLiteral("delete from BDC_PJJC; delete from BDC_PJDT;") + warehouse(1, 100));
            // The lock lasts until the commit below. Both workers need this row, so neither can
            // finish early.
            lock.SetSQL(QStringLiteral("begin; select QSHM from BDC_PJJC where CKBM = 10 for update"));
            lock.Open();
            QProcess a, b;
            const QString self = QCoreApplication::applicationFilePath();
            // The ranges 1-50 and 30-80 share 30 to 50, so just one of the two can be booked.
            a.start(self, {QStringLiteral("--race-worker"), db_->name(), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("50")});
            b.start(self, {QStringLiteral("--race-worker"), db_->name(), QStringLiteral("4"), QStringLiteral("30"), QStringLiteral("80")});
            QElapsedTimer waited;
            waited.start();
            // Goes on as soon as two transactions are seen waiting, or after 700 ms at the latest.
            // The checks below hold for a round in either case.
            while (waited.elapsed() < 700
                   && db_->count(QStringLiteral("select count(*) from information_schema.innodb_trx where trx_state = "
                                                "'LOCK WAIT' and trx_query like '%BDC_PJ%'")) < 2)
                QThread::msleep(5);
            lock.SetSQL(QStringLiteral("commit;"));
            lock.ExecSQL();
            QVERIFY(a.waitForFinished(30000) && b.waitForFinished(30000));
            QCOMPARE(a.exitStatus(), QProcess::NormalExit);
            const int aCode = a.exitCode(), bCode = b.exitCode();
            // Exactly one worker must have booked, and the other must have been refused. A code
            // above 1 means that a worker failed in another way.
            QVERIFY2((aCode == 0) != (bCode == 0) && aCode <= 1 && bCode <= 1,
                     qPrintable(QStringLiteral("round %1: exit codes %2 and %3").arg(round).arg(aCode).arg(bCode)));
            verifyConservation(100);
            QCOMPARE(db_->count(QStringLiteral("select count(*) from BDC_PJZJMXB")), round + 1);
        }
    }

    // The connection dies while the second row waits for a lock, after the
    // first row is booked: nothing stays, and the retry gets the same voucher.
    void killedConnectionBooksNothing()
    {
        // The journal already has voucher 8, so the next one is 9. The second row, 201-250,
        // touches the 251-300 that issuer 3 holds, so issuing it has to change that row.
        db_->exec(QStringLiteral("insert into BDC_PJZJMXB (PZHM, XH, PJLXBM, PJBM, ZGBM, PJSL, QSHM, ZZHM, CZLX, CZYBM, CZSJ) "
                                 "values (8, 1, 2, 101, 5, 1, 1, 1, 1, 1, 1);")
                  + warehouse(1, 100) + warehouse(201, 250)
                  + QStringLiteral("insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) values "
                                   "(3, 2, 2, 101, 5, 251, 50, 300, 1, 1);"
                                   "insert into BDC_PJDT (KPYBM, PJLX, PJBM, ZGBM, PJSL, QSHM, DQSYHM, ZZHM) values "
                                   "(3, 2, 101, 5, 50, 251, 251, 300);"));
        const QString before = stores() + segments() + journal();
        TMySQLServer holder;
        db_->configure(holder);
        holder.Connect();
        TMySQLQuery lock(&holder);
        // Locks only the issuer's row from 251, which leaves the first voucher row free to go
        // through before the booking gets stuck.
        lock.SetSQL(QStringLiteral("begin; select QSHM from BDC_PJJC where CKBM = 3 and QSHM = 251 for update"));
        lock.Open();
        TMySQLQuery id(&DM->mysqlsrvrSelect);
        // The kill statement needs the server's own id for the connection.
        id.SetSQL(QStringLiteral("select connection_id() as ID"));
        id.Open();
        const QString victim = id.FieldByName(QStringLiteral("ID")).AsString();
        std::atomic<bool> killed = false;
        // The booking blocks the main thread, so the kill comes from another thread with a
        // connection of its own.
        std::thread killer([&] {
            TMySQLServer killerServer;
            db_->configure(killerServer);
            killerServer.Connect();
            TMySQLQuery k(&killerServer);
            // The only statement of the booking that runs for long is the one
            // waiting for the held row.
            QElapsedTimer waited;
            waited.start();
            // The limit of 40 seconds ends the thread even if no statement ever waits, so the join
            // below can't hang.
            while (!killed && waited.elapsed() < 40000) {
                // An idle connection does not show as a query, and quick statements stay under 300
                // ms, so the kill does not hit between two steps.
                k.SetSQL(QStringLiteral("select count(*) as N from information_schema.processlist where COMMAND = 'Query' "
                                        "and TIME_MS > 300 and ID = ") + victim);
                k.Open();
                if (k.FieldByName(QStringLiteral("N")).AsInteger() > 0) {
                    k.SetSQL(QStringLiteral("kill connection ") + victim);
                    k.ExecSQL();
                    killed = true;
                }
                QThread::msleep(5);
            }
        });
        ui::ScriptedMessages boxes;
        const StockVoucherResult r = BookStockVoucher(DM->mysqlqryh1, StockVoucherOp::Issue, 2, QStringLiteral("3"), 0,
                                                      kToday, {row(1, 50), row(201, 250)});
        // The held row is released only after the killer has finished, or the booking could get
        // the lock and succeed.
        killer.join();
        lock.SetSQL(QStringLiteral("rollback;"));
        lock.ExecSQL();
        QVERIFY(killed);
        QVERIFY(!r.booked);
        QCOMPARE(r.message, QStringLiteral("无法更新数据库，操作不成功。请重试！"));
        // The first row had gone through already, so its stock, segment and journal changes must
        // all have been rolled back.
        QCOMPARE(stores() + segments() + journal(), before);

        // The old connection is dead, so a new one is needed before the retry.
        QVERIFY(ConnectAllServers());
        const StockVoucherResult retry = BookStockVoucher(DM->mysqlqryh1, StockVoucherOp::Issue, 2, QStringLiteral("3"), 0,
                                                          kToday, {row(1, 50), row(201, 250)});
        QVERIFY2(retry.booked, qPrintable(retry.message));
        // The failed attempt did not use up a number: 8 + 1 is still free.
        QCOMPARE(retry.voucher, 9);
        QCOMPARE(stores(), QStringLiteral("10/1:51-100x50 3/2:1-50x50 3/2:201-300x100"));
        // The issued 201-250 has joined 251-300 in one segment, and its current number has moved
        // back from 251 to 201.
        QCOMPARE(segments(), QStringLiteral("3:1-50 now 1 3:201-300 now 201"));
    }

    void partlyCancelledRun_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after");
        // What the stock looks like after a refusal: the warehouse row and the row of issuer 3, as
        // inserted below.
        const QString untouched = QStringLiteral("10/1:1-400x400 3/2:450-460x11");
        // The run starts right after 400 and ends right before 450. It joins the warehouse row but
        // not the issuer's row, which belongs to another store.
        QTest::newRow("merges with the warehouse") << 401 << 449 << "入库成功！" << "10/1:1-449x449 3/2:450-460x11";
        QTest::newRow("already in stock") << 300 << 350 << "该号码段已经在库存中！" << untouched;
        // The run is clear of the warehouse, but 450 to 460 lie inside it and are with an issuer.
        QTest::newRow("an issuer's stock blocks it") << 401 << 500 << "该号码段已经在库存中！" << untouched;
        // The received run ends at 1000, so 1001 to 1100 were never received, and the whole range
        // is refused.
        QTest::newRow("not received") << 900 << 1100 << "该号码段企业未领用！" << untouched;
        // One invoiced number, 650, is enough to refuse the whole run.
        QTest::newRow("a number already invoiced") << 600 << 700 << "该号码段中已有号码开具，不允许入库！" << untouched;
    }
    void partlyCancelledRun()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, message);
        QFETCH(QString, after);
        // All the stock here is of class 1, the class under which the run is stored and
        // journalled. The vouchers above use class 2.
        db_->exec(warehouse(1, 400, kKind, kSeries, 1)
                  + QStringLiteral("insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) values "
                                   "(3, 2, 1, 101, 5, 450, 11, 460, 1, 1);"
                                   "insert into BDC_LSFPLY (GUID, FPBM, ZGBM, QSHM, ZZHM) values ('g1', 101, 5, 1, 1000);"
                                   "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, ZFBJ) values (650, 101, 5, 1);"));
        const CancelledRunResult r = StorePartlyCancelledRun(DM->mysqlqryh1, kKind, kSeries, first, last, kToday);
        QCOMPARE(r.message, message);
        QCOMPARE(r.stored, message == QStringLiteral("入库成功！"));
        QCOMPARE(stores(), after);
        // The run has no write-off kind and no issuer. Both are NULL in the journal and show as
        // dashes. A refused run leaves no line.
        QCOMPARE(journal(), r.stored ? QStringLiteral("1/1 k1 c1 %1-%2x%3 h- i- op7 20261217").arg(first).arg(last).arg(last - first + 1)
                                     : QString());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Six arguments are the program, the flag, the database, the issuer and the first and last
    // number. This is checked before qExec, which would take them for test options.
    if (args.size() == 6 && args.at(1) == QLatin1String("--race-worker"))
        return raceWorker(args.at(2), args.at(3), args.at(4).toInt(), args.at(5).toInt());
    TestStockVoucher t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_stockvoucher.moc"
