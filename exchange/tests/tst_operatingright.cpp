/*
 * Tests how a workstation takes the operating right, a lock held in one row of bm_xtqxkz, while
 * other workstations are free, active or already locked. The executable has two roles: main runs
 * the Qt tests, or, when a particular environment variable is set, acts as a second workstation
 * that takes orders over its standard input. Most cases call AcquireOperatingRight and act on its
 * dialog from a timer, playing the other workstations by writing their marks into bm_czy. The last
 * case uses a real main window, its monitor and a real second process. The init step frees the
 * lock and clears the marks before each case.
 */
#include <iostream>
#include <string>

#include <QtTest>

#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QTreeWidget>

#include "datamodule.h"
#include "dbstructure.h"
#include "exchangesettings.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmhqqx.h"
#include "tfrmmain.h"
#include "txtczqx.h"

namespace {

// Serves as switch and value at once: its presence puts main into the child role, and its text
// becomes the child's OperatorId.
const char *kHolderOperator = "TAVIMO_RIGHT_CHILD_OPERATOR";

// Workstation A: takes the operating right as its upload command would, says
// "held", and on "release" frees the lock as its exchange window's end does.
int holderChild()
{
    // A new process shares no globals with the test that started it, so the connection settings
    // must be filled in before ConnectAllServers uses them.
    DbHost = TestDatabase::host();
    DbPort = TestDatabase::port();
    DbName = qEnvironmentVariable("TAVIMO_RIGHT_CHILD_DB");
    InitProgramDir(qEnvironmentVariable("TAVIMO_RIGHT_CHILD_DIR"));
    OperatorId = qEnvironmentVariable(kHolderOperator);
    ui::ScriptedMessages boxes;
    TDM dm;
    if (!ConnectAllServers())
        return 2;
    // endl flushes, which matters because stdout is a pipe here and the parent waits for a
    // complete line before it goes on.
    std::cout << "ready" << std::endl;
    std::string line;
    // The content of the line is not looked at; its arrival alone lets the child go on, so the
    // parent decides when the two workstations meet.
    std::getline(std::cin, line);
    if (!AcquireOperatingRight())
        return 3;
    std::cout << "held" << std::endl;
    std::getline(std::cin, line);
    TMySQLQuery q(&DM->mysqlsrvrxc);
    ReleaseUploadRight(q);
    return 0;
}

}  // namespace

// The operating-right dialog, and two workstations meeting over the lock.
class TestOperatingRight : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and therefore destroyed before it, so the program's connections go before
    // the database object they use.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;

    QString lock() { return db_->value("select BLZ from bm_xtqxkz where MKBM=700 and BLBM='sc_qxkz'"); }
    QString mark(const QString &id)
    {
        return db_->value("select concat(ifnull(IP,''),'/',HDZT) from bm_czy where CZYID='" + id + "'");
    }
    // Runs the dialog as the upload command does; step acts on it meanwhile.
    bool acquire(const std::function<void(TFrmhqqx *)> &step = {})
    {
        // AcquireOperatingRight returns only when the dialog is done, so step has to run from a
        // timer inside the dialog's event loop. It is called about every 5 ms and must bear
        // repetition; Frmhqqx is checked because the timer can also fire when no dialog exists.
        QTimer poke;
        if (step) {
            poke.setInterval(5);
            connect(&poke, &QTimer::timeout, this, [&] {
                if (Frmhqqx)
                    step(Frmhqqx);
            });
            poke.start();
        }
        return AcquireOperatingRight();
    }
    static QStringList messages(TFrmhqqx *dialog)
    {
        QStringList lines;
        for (int i = 0; i < dialog->lstmsg->count(); ++i)
            lines << dialog->lstmsg->item(i)->text();
        return lines;
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        ConfigSection = QStringLiteral("DATEBASE_1");
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // Has to come before ConnectAllServers, which connects with the host, port and name set
        // here.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        db_->exec("set names gbk;"
                  "insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ) values (700,'sc_qxkz','lock','0'),(700,'sc_bj','busy','0');"
                  "insert into BM_CZY(CZYID,PWD,CZYNAME,CZYDLM,QYBJ,IP,HDZT) values "
                  "('101','x','张三','op1',1,'',0),('201','x','李四','op2',1,'',0),('202','x','王五','op3',1,'',0);");
        OperatorId = "101";
        // Shortens the dialog's waits in this process. The child process does not pass through
        // here and keeps the default intervals.
        TFrmhqqx::Intervals = {10, 10, 10, 0};
    }
    void init()
    {
        db_->exec("update bm_xtqxkz set BLZ='0' where MKBM=700; update bm_czy set IP='', HDZT=0");
    }

    void nobodyElseActive()
    {
        ui::ScriptedMessages boxes;
        QStringList lines;
        // lines is overwritten at each tick, so the comparison below sees the last list read
        // before the dialog went away.
        QVERIFY(acquire([&](TFrmhqqx *d) { lines = messages(d); }));
        QVERIFY(Frmhqqx == nullptr);
        QVERIFY(lock().startsWith("101|" + GetLocalIP() + "|"));
        QCOMPARE(lines, (QStringList{"开始获取操作权限...", "获取成功！准备锁定其他客户端...", "检测当前活动的客户端..."}));
        QVERIFY(boxes.texts().isEmpty());
    }

    void heldElsewhereFails()
    {
        // Date and time come from the database clock, so the foreign lock looks freshly taken.
        const QString held = db_->value("select concat('201|10.0.0.2|',date_format(now(),'%Y%m%d'),'|',"
                                        "date_format(now(),'%H%i%s'),'123|1')");
        db_->exec("update bm_xtqxkz set BLZ='" + held + "' where MKBM=700 and BLBM='sc_qxkz'");
        ui::ScriptedMessages boxes;
        QStringList lines;
        // the dialog stays open after the failure; only its close box ends it
        QVERIFY(!acquire([&](TFrmhqqx *d) {
            lines = messages(d);
            if (lines.contains("获取失败！"))
                d->close();
        }));
        QCOMPARE(lines, (QStringList{"开始获取操作权限...", "获取失败！"}));
        // A failed attempt must leave the holder's value exactly as it was.
        QCOMPARE(lock(), held);
        QVERIFY(boxes.texts().isEmpty());
    }

    void waitsUntilTheOthersHaveLocked()
    {
        // Operator 101 is this process itself. Its row carries a mark too, yet the dialog must
        // count 2 active clients, not 3.
        db_->exec("update bm_czy set IP='10.0.0.2', HDZT=1 where CZYID='201';"
                  "update bm_czy set IP='10.0.0.3', HDZT=1 where CZYID='202';"
                  "update bm_czy set IP='10.0.0.4', HDZT=2 where CZYID='101'");
        ui::ScriptedMessages boxes;
        QStringList lines;
        QStringList states;
        bool seenCleared = false;
        QVERIFY(acquire([&](TFrmhqqx *d) {
            lines = messages(d);
            if (!lines.contains("等待客户端锁定..."))
                return;
            // The marks are set to 2 once, and not before both were seen as "/0"; written earlier,
            // they could be wiped by the dialog's own clearing.
            if (!seenCleared) {
                // the marks of both were cleared; their monitors mark them
                // again and, finding the lock, lock and mark 2
                seenCleared = mark("201") == "/0" && mark("202") == "/0";
                if (seenCleared)
                    db_->exec("update bm_czy set IP='10.0.0.2', HDZT=2 where CZYID='201';"
                              "update bm_czy set IP='10.0.0.3', HDZT=2 where CZYID='202'");
            }
            states.clear();
            for (int i = 0; i < d->lvyhlb->topLevelItemCount(); ++i)
                states << d->lvyhlb->topLevelItem(i)->text(1) + ":" + d->lvyhlb->topLevelItem(i)->text(3);
        }));
        QVERIFY(seenCleared);
        // Skips the three opening lines, which nobodyElseActive already compares.
        QCOMPARE(lines.mid(3), (QStringList{"当前活动客户端 2个", "等待客户端锁定..."}));
        states.sort();
        QCOMPARE(states, (QStringList{"李四:已锁定", "王五:已锁定"}));
        QCOMPARE(mark("101"), QString("10.0.0.4/2"));  // the own mark is not touched
        QVERIFY(boxes.texts().isEmpty());
    }

    void longWaitAsks_data()
    {
        QTest::addColumn<bool>("keepWaiting");
        QTest::newRow("no: go ahead") << false;
        QTest::newRow("yes, then closed") << true;
    }
    void longWaitAsks()
    {
        QFETCH(bool, keepWaiting);
        db_->exec("update bm_czy set IP='10.0.0.2', HDZT=1 where CZYID='201'");
        ui::ScriptedMessages boxes;
        // Answers are queued before the dialog runs. "No" gives one question and the right is
        // taken; "Yes" leads to a second question, after which the close ends the attempt without
        // the right.
        boxes.answer(keepWaiting ? ui::Answer::Yes : ui::Answer::No);
        if (keepWaiting)
            boxes.answer(ui::Answer::Yes);  // asked again at the next tick, then the window is closed
        // the other workstation never locks: its mark comes back active
        const bool held = acquire([&](TFrmhqqx *d) {
            // Puts the active mark back each time the dialog has cleared it, so this client stays
            // at 1 and the question is bound to come.
            if (mark("201") == "/0")
                db_->exec("update bm_czy set IP='10.0.0.2', HDZT=1 where CZYID='201'");
            if (keepWaiting && boxes.shown().size() == 2)
                d->close();
        });
        QCOMPARE(held, !keepWaiting);
        QCOMPARE(boxes.texts().first(), QString("还有1个客户端未锁定！是否继续等待"));
        if (keepWaiting)
            QCOMPARE(boxes.texts().size(), 2);  // asked again at the next tick
        else
            QCOMPARE(boxes.texts().size(), 1);
    }

    void twoWorkstations()
    {
        // This process is workstation B with its main window and monitor, at
        // the real intervals; a second process is workstation A.
        ui::ScriptedMessages boxes;
        OperatorId = "202";
        OperatorLogin = "admin";
        QVERIFY(SetSysParam("100", "dwsx", "01000"));
        TXTCZQX::Intervals = {};
        // The hook is static and outlives the window, so the end of the test sets it back to null.
        TfrmMain::StartMonitor = StartLockMonitor;
        auto *b = new TfrmMain;
        b->show();
        // B must be marked active before A starts; otherwise A would find nobody to wait for and
        // the meeting would not be tested.
        QTRY_COMPARE(mark("202"), GetLocalIP() + "/1");

        QProcess a;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kHolderOperator, "201");
        env.insert("TAVIMO_RIGHT_CHILD_DB", DbName);
        env.insert("TAVIMO_RIGHT_CHILD_DIR", ProgramDir);
        a.setProcessEnvironment(env);
        // Forwards the child's error output to the test log while its stdout stays a pipe for the
        // "ready" and "held" lines.
        a.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        a.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(a.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(a.canReadLine(), 30000);
        QCOMPARE(a.readLine().trimmed(), QByteArray("ready"));
        a.write("go\n");
        QVERIFY(a.waitForBytesWritten(5000));

        // The lock carries A's id before A reports "held": A writes the lock first, then waits
        // until B has locked its window and marked itself 2.
        QTRY_VERIFY_WITH_TIMEOUT(lock().startsWith("201|"), 10000);
        QElapsedTimer sinceLocked;
        sinceLocked.start();
        QTRY_VERIFY_WITH_TIMEOUT(b->UiLocked, 25000);
        QVERIFY(sinceLocked.elapsed() < 25000);
        // The second field of the lock value is the holder's IP, so the panel must name A's
        // address.
        QTRY_COMPARE_WITH_TIMEOUT(b->pnl1->text(),
                                  "IP [ " + lock().section('|', 1, 1) + " ] 正在进行上下传操作,界面被锁定。请稍候...", 5000);
        QTRY_COMPARE_WITH_TIMEOUT(mark("202"), GetLocalIP() + "/2", 5000);
        for (QAction *top : b->MainMenu1->actions())
            QVERIFY(!top->isEnabled());
        // A has seen B lock and holds the right
        QTRY_VERIFY_WITH_TIMEOUT(a.canReadLine(), 30000);
        QCOMPARE(a.readLine().trimmed(), QByteArray("held"));

        a.write("release\n");
        QVERIFY(a.waitForBytesWritten(5000));
        QVERIFY(a.waitForFinished(30000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(lock(), QString("0"));
        sinceLocked.restart();
        QTRY_VERIFY_WITH_TIMEOUT(!b->UiLocked, 25000);
        QVERIFY(sinceLocked.elapsed() < 25000);
        QTRY_VERIFY(!b->pnl1->isVisible());
        QTRY_COMPARE(mark("202"), GetLocalIP() + "/1");

        // a normal exit frees B's mark, so the operator can log in elsewhere at once
        boxes.answer(ui::Answer::Yes);
        QVERIFY(b->close());
        QCOMPARE(boxes.texts().last(), QString("是否确认退出 不动产建筑业 开票程序？"));
        QCOMPARE(mark("202"), QString("/0"));
        TfrmMain::StartMonitor = nullptr;
    }
};

int main(int argc, char *argv[])
{
    // Created before the role is chosen, because the child opens the operating-right dialog and
    // needs a widget application as well.
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kHolderOperator))
        return holderChild();
    TestOperatingRight test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_operatingright.moc"
