/*
 * Checks the exchange lock, which is one row of bm_xtqxkz, together with the control codes, the
 * unit kind, the counted SQL helpers and the progress window, against a real database. The
 * executable has two roles: normally main runs the Qt test cases, but with the child variable in
 * its environment it becomes a workstation that claims the lock on command over stdin and stdout.
 * initTestCase has to succeed first, because it connects the program's servers and inserts the
 * four setting rows the later cases read and count. The cases share that database, so those that
 * claim or refresh the lock first write the value they start from.
 */
#include <iostream>
#include <string>

#include <QtTest>

#include "datamodule.h"
#include "exchangelock.h"
#include "exchangesettings.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "sysparams.h"
#include "testdatabase.h"

namespace {

// The variable does two jobs: being set selects the child role in main, and its value becomes the
// child's OperatorId, which later shows up as the first part of the lock it wins.
const char *kChildOperator = "TAVIMO_CLAIM_CHILD_OPERATOR";

// One workstation of the race: connects, says "ready", and claims the lock
// for each "go" on its input, answering "1" when it won and "0" when not.
int claimChild()
{
    // The server comes from TestDatabase, but the database name comes from the parent, so both
    // children and the parent work on the same lock row.
    DbHost = TestDatabase::host();
    DbPort = TestDatabase::port();
    DbName = qEnvironmentVariable("TAVIMO_CLAIM_CHILD_DB");
    OperatorId = qEnvironmentVariable(kChildOperator);
    ui::ScriptedMessages boxes;
    TDM dm;
    // Leaving before "ready" closes stdout, so the parent's read gives up and its comparison with
    // "ready" fails.
    if (!ConnectAllServers())
        return 2;
    // std::endl flushes. Output to a pipe is buffered, so a plain newline could leave the parent
    // waiting until its timeout.
    std::cout << "ready" << std::endl;
    std::string line;
    // The loop ends at end of input, which the parent causes with closeWriteChannel, or at a line
    // other than "go". Both lead to exit code 0, which the parent checks.
    while (std::getline(std::cin, line) && line == "go") {
        QString holder;
        std::cout << (GetUploadRight(holder, 1) ? "1" : "0") << std::endl;
    }
    return 0;
}

// The exchange's progress window as its library will provide it.
struct FakeMessageWindow : ExchangeMessageWindow {
    // The records are static because the window deletes itself on closing while the test still
    // reads them. They also add up over successive windows.
    static inline int made = 0;
    static inline QStringList lines;
    static inline int shownOnTop = 0;
    void ShowOnTop() override { ++shownOnTop; }
    void AddLine(const QString &text) override { lines << text; }
    void ClearLines() override { lines.clear(); }
    void CloseWindow() override
    {
        // The notice goes out while the object still exists. After CloseWindow the pointer is
        // dead, so the window must come from new and must not be used again.
        ExchangeMessageWindowClosed(this);
        delete this;
    }
};

}  // namespace

// The exchange lock and the values every exchange step shares.
class TestExchangeLock : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Members are destroyed in reverse order, so the data module goes before the test database it
    // was connected to.
    std::unique_ptr<TDM> dm_;

    QString lock() { return db_->value("select BLZ from bm_xtqxkz where MKBM=700 and BLBM='sc_qxkz'"); }
    void setLock(const QString &value)
    {
        // The write goes through the test's admin connection, so the lock changes from outside the
        // connections the tested code uses.
        TMySQLQuery q(&db_->admin());
        q.SetSQL("update bm_xtqxkz set BLZ=:V where MKBM=700 and BLBM='sc_qxkz'");
        q.SetParam("V", value);
        q.ExecSQL();
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The connection globals are filled before TDM is made and connected, the same order as in
        // claimChild.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // C0 and D0 are the values a rolled-back transaction has to return to, and
        // countedStatements expects exactly these four rows under MKBM 700.
        db_->exec("insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ) values (700,'sc_qxkz','lock','0'),(700,'sc_bj','busy','0'),"
                  "(700,'dbz_czrq','ctrl','C0'),(700,'sb_czrq','declare','D0')");
        // The rows in claim_data that describe an own lock name this operator.
        OperatorId = QStringLiteral("101");
    }

    void stampForms_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("stamp");  // "" when unreadable
        // The claim form has nine time digits. The expected value has no milliseconds, so the
        // trailing 123 must not reach the result.
        QTest::newRow("claim form") << "20261217" << "093502123" << "2026-12-17 09:35:02";
        // As a number the time loses its leading zero, so 93502 has to be read as 093502. In the
        // same way a plain 0 stands for 000000, midnight.
        QTest::newRow("numeric time, morning") << "20261217" << "93502" << "2026-12-17 09:35:02";
        QTest::newRow("numeric time, fraction") << "20261217" << "135020.000000" << "2026-12-17 13:50:20";
        QTest::newRow("numeric time, midnight") << "20261217" << "0" << "2026-12-17 00:00:00";
        // Hour 25 and minute 60 are out of range, so six digits alone do not make a valid time.
        QTest::newRow("impossible time") << "20261217" << "256000" << "";
        QTest::newRow("short date") << "2026121" << "093502123" << "";
        QTest::newRow("letters") << "20261217" << "09h502123" << "";
        QTest::newRow("impossible date") << "20261332" << "093502123" << "";
    }
    void stampForms()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, stamp);
        QDateTime read;
        // The return value is checked for every row, the parsed time just for readable stamps.
        // What the out parameter holds after a failure is left open.
        QCOMPARE(ReadLockStamp(date, time, read), !stamp.isEmpty());
        if (!stamp.isEmpty())
            QCOMPARE(read, QDateTime::fromString(stamp, "yyyy-MM-dd HH:mm:ss"));
    }

    void claim_data()
    {
        // the stored value, built on the server's clock: {ago} minutes back in
        // the claim form, {short} the same in the database's numeric form
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("claimed");
        const QString own = GetLocalIP();
        QTest::newRow("free") << "0" << true;
        QTest::newRow("empty") << "" << true;
        // The operator's own lock from the same address can be claimed again whatever its age. The
        // next row shows that the operator code alone is not enough: the address has to match too.
        QTest::newRow("own, an hour old") << "101|" + own + "|{ago:60}|1" << true;
        QTest::newRow("own operator, other machine") << "101|10.0.0.9|{ago:0}|1" << false;
        // A foreign lock still blocks at 4 minutes and no longer at 6, so the expiry lies between
        // the two, for both time forms.
        QTest::newRow("other, 4 minutes") << "202|10.0.0.9|{ago:4}|1" << false;
        QTest::newRow("other, 6 minutes") << "202|10.0.0.9|{ago:6}|1" << true;
        QTest::newRow("heartbeat, 4 minutes") << "202|10.0.0.9|{short:4}|1" << false;
        QTest::newRow("heartbeat, 6 minutes") << "202|10.0.0.9|{short:6}|1" << true;
        // The minus sign turns the subtraction round: now() - interval -10 minute lies ten minutes
        // ahead. Such a stamp counts as live, not as expired.
        QTest::newRow("stamp in the future") << "202|10.0.0.9|{ago:-10}|1" << false;
        // A foreign lock whose age cannot be determined does not block a claim.
        QTest::newRow("no readable stamp") << "202|10.0.0.9|x" << true;
    }
    void claim()
    {
        QFETCH(QString, stored);
        QFETCH(bool, claimed);
        static const QRegularExpression ago("\\{(ago|short):(-?\\d+)\\}");
        const QRegularExpressionMatch m = ago.match(stored);
        if (m.hasMatch()) {
            // At 09:35:02, {ago:4} becomes 093102123 and {short:4} becomes 93102, because the cast
            // to unsigned drops the leading zero. The date is taken from the same shifted moment,
            // so a stamp that reaches back over midnight carries the day before.
            const QString t = QString("now() - interval %1 minute").arg(m.captured(2));
            const QString time = m.captured(1) == "ago" ? QString("concat(date_format(%1,'%H%i%s'),'123')").arg(t)
                                                        : QString("cast(date_format(%1,'%H%i%s') as unsigned)").arg(t);
            stored.replace(m.capturedStart(), m.capturedLength(),
                           db_->value(QString("select concat(date_format(%1,'%Y%m%d'),'|',%2)").arg(t, time)));
        }
        setLock(stored);
        // The preset value shows that the claim writes the holder on success and on refusal alike.
        QString holder = "untouched";
        QCOMPARE(GetUploadRight(holder, 1), claimed);
        if (claimed) {
            QCOMPARE(holder, lock());
            const QStringList parts = lock().split('|');
            QCOMPARE(parts.size(), 5);
            QCOMPARE(parts.at(0), QString("101"));
            QCOMPARE(parts.at(1), GetLocalIP());
            QCOMPARE(parts.at(2), db_->value("select date_format(now(),'%Y%m%d')"));
            // Nine characters means the leading zero of a morning hour is kept in the stored
            // stamp.
            QCOMPARE(parts.at(3).size(), 9);
            QCOMPARE(parts.at(4), QString("1"));
        } else {
            // A refused claim hands back the value that blocked it and leaves the row as it was.
            QCOMPARE(holder, stored);
            QCOMPARE(lock(), stored);
        }
    }

    // With no row to update, the claim has to fail and report "0" as the holder. The row is
    // inserted again at the end because later cases update and count it.
    void claimWithoutLockRow()
    {
        db_->exec("delete from bm_xtqxkz where MKBM=700 and BLBM='sc_qxkz'");
        QString holder;
        QVERIFY(!GetUploadRight(holder, 1));
        QCOMPARE(holder, QString("0"));
        db_->exec("insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ) values (700,'sc_qxkz','lock','0')");
    }

    void heartbeat()
    {
        TMySQLQuery q(&DM->mysqlsrvrxc);
        setLock("0");
        QVERIFY(RefreshUploadRight(q));  // a freed lock is taken again
        QStringList parts = lock().split('|');
        QCOMPARE(parts.size(), 5);
        QCOMPARE(parts.at(3).size(), 9);  // the claim's time form
        QDateTime stamp;
        QVERIFY(ReadLockStamp(parts, stamp));
        // The stamp is compared with the database server's clock, so a workstation clock that is
        // off does not matter. Five seconds allow for the time between the two statements.
        QVERIFY(qAbs(stamp.secsTo(GetServerNowOnAdmin())) < 5);

        // another workstation's lock is neither renewed nor freed
        setLock("202|10.0.0.9|20261217|093502123|1");
        QVERIFY(!RefreshUploadRight(q));
        ReleaseUploadRight(q);
        QCOMPARE(lock(), QString("202|10.0.0.9|20261217|093502123|1"));

        setLock("0");
        QVERIFY(RefreshUploadRight(q));
        ReleaseUploadRight(q);
        QCOMPARE(lock(), QString("0"));
    }

    void twoWorkstationsClaimAtOnce()
    {
        QList<QProcess *> children;
        for (const char *op : {"301", "302"}) {
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(kChildOperator, op);
            env.insert("TAVIMO_CLAIM_CHILD_DB", DbName);
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Starts this same executable without arguments; the environment alone puts it in the
            // child role.
            p->start(QCoreApplication::applicationFilePath(), {});
            children << p;
        }
        // Waits until a complete line is there, since a single read may bring part of one. After
        // 30 seconds without data, or when the child has ended, it returns a text that matches no
        // expected answer, so the test fails instead of hanging.
        const auto readLine = [](QProcess *p) {
            while (!p->canReadLine())
                if (!p->waitForReadyRead(30000))
                    return QByteArray("<timeout>");
            return p->readLine().trimmed();
        };
        for (QProcess *p : children)
            QCOMPARE(readLine(p), QByteArray("ready"));
        // Counts the sessions on this database whose current statement is the lock update.
        // QString::arg leaves the double percent sign as it is, and in LIKE two wildcards match
        // the same as one.
        const QString waiting = QString("select count(*) from information_schema.processlist where db='%1' "
                                        "and info like 'update bm_xtqxkz set BLZ=%%'")
                                    .arg(db_->name());
        QMap<QByteArray, int> wins;
        for (int round = 0; round < 100; ++round) {
            setLock("0");
            // Both have judged the lock free and wait on the row before
            // either write lands: the real race, every round.
            db_->exec("begin; select BLZ from bm_xtqxkz where MKBM=700 and BLBM='sc_qxkz' for update;");
            for (QProcess *p : children) {
                p->write("go\n");
                p->waitForBytesWritten(5000);
            }
            QElapsedTimer t;
            t.start();
            // The parent's transaction holds the row until both updates show up as waiting, and
            // the commit then lets them go one after the other. The time limit keeps a dead child
            // from blocking the loop for good.
            while (db_->count(waiting) < 2 && t.elapsed() < 30000)
                QThread::msleep(2);
            db_->exec("commit");
            int winners = 0;
            for (QProcess *p : children)
                winners += readLine(p) == "1";
            // The update that comes second must notice that the row changed since it was read and
            // answer "0". Two winners would mean a blind overwrite, none a lost claim.
            QCOMPARE(winners, 1);
            // The win is credited from the lock row itself, not from the answer of the child.
            ++wins[lock().section('|', 0, 0).toLatin1()];
        }
        for (QProcess *p : children) {
            // Closing the channel is the end of input for the child's getline, so it leaves its
            // loop by itself.
            p->closeWriteChannel();
            QVERIFY(p->waitForFinished(30000));
            QCOMPARE(p->exitCode(), 0);
        }
        // The processes also have this object as their QObject parent, which covers a failed check
        // that returns before this line.
        qDeleteAll(children);
        QCOMPARE(wins.value("301") + wins.value("302"), 100);
        setLock("0");
    }

    void controlCodesJoinTheCallersTransaction()
    {
        // The codes are written through the caller's query, on the connection that issued begin.
        // On a connection of their own, C1 and D1 would survive the rollback below.
        TMySQLQuery q(&DM->mysqlsrvrscxz);
        q.SetSQL("begin;");
        q.ExecSQL();
        QVERIFY(SetExchangeCtrlCode("C1", q));
        QVERIFY(SetDeclareCtrlCode("D1", q));
        q.SetSQL("rollback;");
        q.ExecSQL();
        QCOMPARE(GetSysParamPlain(700, "dbz_czrq"), QString("C0"));
        QCOMPARE(GetSysParamPlain(700, "sb_czrq"), QString("D0"));

        q.SetSQL("begin;");
        q.ExecSQL();
        QVERIFY(SetExchangeCtrlCode("C2", q));
        q.SetSQL("commit;");
        q.ExecSQL();
        QCOMPARE(GetSysParamPlain(700, "dbz_czrq"), QString("C2"));

        QVERIFY(SetUploadBusyFlag(1));
        QCOMPARE(GetSysParamPlain(700, "sc_bj"), QString("1"));
        QVERIFY(SetUploadBusyFlag(0));
        QCOMPARE(GetSysParamPlain(700, "sc_bj"), QString("0"));
    }

    void unitKind_data()
    {
        QTest::addColumn<QString>("dwsx");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("kind");
        // The kind depends on the positions of the ones and on the length: seven zeros give no
        // kind while eight give 4. A 1 in first place gives 4 even when the second and fourth are
        // set too, as in 1101000.
        QTest::newRow("seven, second 1") << "0100000" << true << "2";
        QTest::newRow("second and fourth") << "0101000" << true << "1";
        QTest::newRow("fourth wins over second alone") << "0001000" << true << "3";
        QTest::newRow("first 1") << "1101000" << true << "4";
        QTest::newRow("seven zeros") << "0000000" << true << "";
        QTest::newRow("eight zeros") << "00000000" << true << "4";
        QTest::newRow("seventh 1 of eight") << "01000010" << true << "5";
        QTest::newRow("two characters") << "01" << true << "2";
        QTest::newRow("one character") << "1" << false << "";
    }
    void unitKind()
    {
        QFETCH(QString, dwsx);
        QFETCH(bool, ok);
        QFETCH(QString, kind);
        QVERIFY(SetSysParam("100", "dwsx", dwsx));
        // Both presets must be overwritten. For the one-character value the call returns false,
        // yet the kind and the error text both come back empty.
        UnitKind = "x";
        QString error = "x";
        QCOMPARE(LoadUnitKind(error), ok);
        QCOMPARE(UnitKind, kind);
        QVERIFY(error.isEmpty());
    }

    void countedStatements()
    {
        QString error;
        DM->mysqlsrvrUpdate.Disconnect();
        // its own query over a closed connection: opening rows does not connect
        QCOMPARE(OpenSqlCount("select * from bm_xtqxkz where MKBM=700", error), -1);
        QVERIFY(!error.isEmpty());
        // executing does
        QCOMPARE(ExecSqlAffected("update bm_xtqxkz set BLZ='x' where MKBM=700 and BLBM in ('sc_bj','sb_czrq')", error), 2);
        QVERIFY(error.isEmpty());
        QVERIFY(DM->mysqlsrvrUpdate.Connected());
        // The same select that gave -1 above now returns its rows, because the executed update
        // left the connection open.
        QCOMPARE(OpenSqlCount("select * from bm_xtqxkz where MKBM=700", error), 4);
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        QCOMPARE(ExecSqlAffected("update bm_xtqxkz set BLZ='0' where MKBM=700 and BLBM='sc_bj'", error, &q), 1);
        // Failure is reported as -1, which keeps it apart from a statement that ran and touched no
        // rows.
        QCOMPARE(ExecSqlAffected("update no_such_table set a=1", error, &q), -1);
        QVERIFY(error.contains("no_such_table"));
        QCOMPARE(OpenSqlCount("select * from no_such_table", error, &q), -1);
        QVERIFY(error.contains("no_such_table"));
    }

    void progressWindow()
    {
        // without the window's library the calls do nothing
        QVERIFY(ShowExchangeMsg("a"));
        QVERIFY(CloseExchangeMsgs());
        SetExchangeMessageWindowFactory([]() -> ExchangeMessageWindow * {
            ++FakeMessageWindow::made;
            return new FakeMessageWindow;
        });
        QVERIFY(ShowExchangeMsg("开始上传"));
        QVERIFY(ShowExchangeMsg("上传成功"));
        // The first message makes the window and the second reuses it.
        QCOMPARE(FakeMessageWindow::made, 1);
        QCOMPARE(FakeMessageWindow::lines, (QStringList{"开始上传", "上传成功"}));
        QVERIFY(ClearExchangeMsgs());
        QVERIFY(FakeMessageWindow::lines.isEmpty());
        QVERIFY(CloseExchangeMsgs());
        QVERIFY(CloseExchangeMsgs());  // already closed: nothing
        QVERIFY(ShowExchangeMsg("again"));
        // Closing made the program forget the first window, so the next message has to ask the
        // factory again.
        QCOMPARE(FakeMessageWindow::made, 2);
        // The total runs over both windows; three messages and one clear have gone out by now.
        QCOMPARE(FakeMessageWindow::shownOnTop, 4);
        QVERIFY(CloseExchangeMsgs());
        SetExchangeMessageWindowFactory(nullptr);
    }

private:
    QDateTime GetServerNowOnAdmin()
    {
        return QDateTime::fromString(db_->value("select date_format(now(),'%Y-%m-%d %H:%i:%s')"), "yyyy-MM-dd HH:mm:ss");
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // This check comes before QTest gets control, so the child's stdout carries nothing but the
    // lines the parent waits for.
    if (qEnvironmentVariableIsSet(kChildOperator))
        return claimChild();
    TestExchangeLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exchangelock.moc"
