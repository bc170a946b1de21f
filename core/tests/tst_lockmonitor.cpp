/*
 * Runs the lock monitor behind a real main window against a test database, with the tests playing
 * the other workstations by writing the lock rows of module 700. A test typically sets a lock,
 * opens a window and polls until the lock row, the operator's mark, the menus or the banner shows
 * the monitor's reaction. initTestCase must connect, seed the rows and set the monitor's intervals
 * and start hook before a window opens. init then resets operator, lock and mark for each test,
 * and cleanup closes a window still open.
 */
#include <QtTest>

#include <QAction>
#include <QLabel>

#include "datamodule.h"
#include "dbstructure.h"
#include "globals.h"
#include "menus.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "testdatabase.h"
#include "tfrmmain.h"
#include "txtczqx.h"

// The lock monitor of a running main window against the shared lock rows:
// locking and unlocking, the banners, the logged-in mark, stale and illegal
// locks, and the way out.
class TestLockMonitor : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_, so it is destroyed first, while the test database object still exists.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    QStringList banners_;  // every distinct banner text seen while a test runs
    QTimer bannerWatch_;
    // Null whenever no window is open; cleanup and the banner watch both rely on that.
    TfrmMain *window_ = nullptr;

    // One update writes both rows: sc_qxkz gets value, the other row of module 700 gets busy.
    // Called with one argument it therefore also resets the other row to 0. It only updates, so
    // the rows must already be there.
    void setLock(const QString &value, const QString &busy = "0")
    {
        TMySQLQuery q(&db_->admin());
        q.SetSQL("update bm_xtqxkz set BLZ=if(BLBM='sc_qxkz',:LOCK,:BUSY) where MKBM=700");
        q.SetParam("LOCK", value);
        q.SetParam("BUSY", busy);
        q.ExecSQL();
    }
    QString lock() { return db_->value("select BLZ from bm_xtqxkz where MKBM=700 and BLBM='sc_qxkz'"); }
    QString mark() { return db_->value("select concat(ifnull(IP,''),'/',HDZT) from bm_czy where CZYID='" + OperatorId + "'"); }
    // A lock of another operator stamped minutes ago on the server's clock, the
    // time in the claim's form or in the database's numeric form.
    QString foreignLock(int minutesAgo, bool numericTime = false)
    {
        // A negative age puts the stamp in the future: -10 gives now() - interval -10 minute, ten
        // minutes ahead.
        const QString t = QString("now() - interval %1 minute").arg(minutesAgo);
        // At 09:05:07 the claim's form is 090507123, with three more digits after the seconds,
        // while the numeric form is 90507, because the cast drops the leading zero.
        const QString time = numericTime ? QString("cast(date_format(%1,'%H%i%s') as unsigned)").arg(t)
                                         : QString("concat(date_format(%1,'%H%i%s'),'123')").arg(t);
        return db_->value(QString("select concat('202|10.0.0.9|',date_format(%1,'%Y%m%d'),'|',%2,'|1')").arg(t, time));
    }
    TfrmMain *open()
    {
        ui::ScriptedMessages boxes;
        banners_.clear();
        window_ = new TfrmMain;
        window_->show();
        bannerWatch_.start();
        return window_;
    }
    // After this returns, tests compare the mark with "/0" without polling, so the monitor must
    // have freed it by then.
    void close()
    {
        bannerWatch_.stop();
        QPointer<TfrmMain> guard(window_);
        window_->AskOnClose = false;
        QVERIFY(window_->close());
        // A deferred delete normally waits for control to return to the event loop. Sending it by
        // hand destroys the window here, which the guard then confirms.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
        window_ = nullptr;
    }
    // Hidden items don't count, and a menu without items counts as locked. The first test
    // therefore checks beforehand that some item was enabled.
    bool menusLocked()
    {
        for (QAction *top : TopMenuItems(window_->MainMenu1))
            if (top->isVisible() && top->isEnabled())
                return false;
        return true;
    }
    // An empty ip leaves two spaces between the brackets, as the illegal upload banner expects.
    static QString banner(const QString &ip, const QString &text) { return "IP [ " + ip + " ] " + text; }

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        ConfigSection = QStringLiteral("DATEBASE_1");
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        for (const char *key : {"bdkzkqx", "jzyzkqx", "dzqx", "bdcjzyzkqx"})
            QVERIFY(SetSysParam("100", key, "0"));
        ui::ScriptedMessages boxes;
        QVERIFY(CheckDatabaseStructure());
        QVERIFY(SetSysParam("100", "dwsx", "01000"));
        // Operator 101 starts with a free mark and gets menu codes 2000 and 2100 through role 10.
        // The two rows of module 700 are the ones setLock updates.
        db_->exec("set names gbk;"
                  "insert into BM_CZY(CZYID,PWD,CZYNAME,CZYDLM,QYBJ,IP,HDZT) values ('101','x','张三','op1',1,'',0);"
                  "insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ) values (700,'sc_qxkz','lock','0'),(700,'sc_bj','busy','0');"
                  "insert into BM_CZYQX(CZYID,XH,JSBM) values ('101',1,10);"
                  "insert into BM_JSQX(JSBM,XH,JSMC,CDBM,QYBJ) values (10,1,'登记',2000,1),(10,2,'登记',2100,1);");
        OperatorLogin = "op1";
        OperatorId = "101";
        // The fixed waits of 800, 1000 and 2500 ms in the tests count on these short values. With
        // longer ones, a check that nothing changed could pass before the monitor had run.
        TXTCZQX::Intervals = {300, 200, 1500};
        TfrmMain::StartMonitor = StartLockMonitor;
        bannerWatch_.setInterval(5);
        // Keeps banners in order of first appearance, without repeats, and only while the panel is
        // visible. It samples every 5 ms as the event loop runs, so a banner replaced between two
        // ticks is missed.
        connect(&bannerWatch_, &QTimer::timeout, this, [this] {
            if (window_ && window_->pnl1->isVisible() && !banners_.contains(window_->pnl1->text()))
                banners_ << window_->pnl1->text();
        });
    }
    void init()
    {
        OperatorId = "101";
        setLock("0");
        db_->exec("update bm_czy set IP='', HDZT=0");
    }
    // Runs after a failed test too, so a window left by an early return doesn't reach the next
    // test.
    void cleanup()
    {
        if (window_)
            close();
    }

    void foreignLockLocksAndReleaseUnlocks()
    {
        open();
        QTRY_COMPARE(mark(), GetLocalIP() + "/1");
        QList<bool> topsBefore;
        for (QAction *top : TopMenuItems(window_->MainMenu1))
            topsBefore << top->isEnabled();
        QVERIFY(topsBefore.contains(true));
        const QString held = foreignLock(0);
        setLock(held);
        QTRY_VERIFY(window_->UiLocked);
        QVERIFY(menusLocked());
        QTRY_COMPARE(window_->pnl1->text(), banner("10.0.0.9", "正在进行上下传操作,界面被锁定。请稍候..."));
        QVERIFY(window_->pnl1->isVisible());
        QTRY_COMPARE(mark(), GetLocalIP() + "/2");
        QTest::qWait(1000);  // several cycles: a live lock is left alone
        QCOMPARE(lock(), held);

        setLock("0");
        QTRY_VERIFY(!window_->UiLocked);
        QTRY_VERIFY(!window_->pnl1->isVisible());
        QList<bool> topsAfter;
        for (QAction *top : TopMenuItems(window_->MainMenu1))
            topsAfter << top->isEnabled();
        // Comparing the whole list shows that unlocking restores each item's earlier state, rather
        // than simply enabling everything.
        QCOMPARE(topsAfter, topsBefore);
        QTRY_COMPARE(mark(), GetLocalIP() + "/1");
        close();
        // on its way out the monitor frees the mark for another workstation
        QCOMPARE(mark(), QString("/0"));
    }

    void liveLocksAreNeverTakenForStale_data()
    {
        QTest::addColumn<bool>("numericTime");
        QTest::newRow("claim form") << false;
        QTest::newRow("numeric time of a heartbeat") << true;
    }
    void liveLocksAreNeverTakenForStale()
    {
        QFETCH(bool, numericTime);
        const QString held = foreignLock(0, numericTime);
        // Set before the window opens, so the check that frees stale locks at start meets this
        // lock.
        setLock(held);
        open();
        QTRY_VERIFY(window_->UiLocked);
        QTest::qWait(800);
        QCOMPARE(lock(), held);
        QVERIFY(window_->UiLocked);
    }

    void staleLockIsFreedAtStart_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("two minutes old") << "{2}";
        QTest::newRow("numeric time, two minutes old") << "{2n}";
        QTest::newRow("fewer than four fields") << "202|10.0.0.9|20261217";
    }
    void staleLockIsFreedAtStart()
    {
        QFETCH(QString, held);
        // The placeholders become locks only now, so the age is counted from the moment of use.
        // The row with three fields goes in as it stands: it has no time field, yet must be freed
        // as well.
        if (held == "{2}")
            held = foreignLock(2);
        else if (held == "{2n}")
            held = foreignLock(2, true);
        setLock(held);
        open();
        QTRY_COMPARE(lock(), QString("0"));
        QTRY_VERIFY(!window_->UiLocked);
        QTRY_VERIFY(!window_->pnl1->isVisible());
        // the locking banner may give way to the next within the same instant
        banners_.removeAll(banner("10.0.0.9", "正在进行上下传操作,界面被锁定。请稍候..."));
        QCOMPARE(banners_, (QStringList{banner("10.0.0.9", "超过一分种没有响应！清除锁定状态。等待激活..."),
                                        banner("10.0.0.9", "没有响应！自动清除锁定状态。正在进入程序...")}));
    }

    void lockClaimedAgainDuringThePauseStays()
    {
        setLock(foreignLock(2));
        open();
        QTRY_COMPARE(lock(), QString("0"));
        const QString again = foreignLock(0);
        setLock(again);  // another workstation claims while this one waits
        // Outlasts the longest interval, 1500, so the monitor has finished its pause and seen the
        // new claim before the checks.
        QTest::qWait(2500);
        QCOMPARE(lock(), again);
        QVERIFY(window_->UiLocked);
        QVERIFY(!banners_.contains(banner("10.0.0.9", "没有响应！自动清除锁定状态。正在进入程序...")));
    }

    void futureStampOffersForcedUnlock()
    {
        setLock(foreignLock(-10));
        ui::ScriptedMessages boxes;
        bool onGuiThread = false;
        boxes.onShow([&](const ui::Message &) { onGuiThread = QThread::currentThread() == qApp->thread(); });
        // Queued before the window opens, since the monitor may ask as soon as it starts.
        boxes.answer(ui::Answer::Yes);
        open();
        QTRY_COMPARE(boxes.texts(), QStringList{"锁定状态已经长时间没有响应！是否强制解锁！"});
        QVERIFY(onGuiThread);
        QTRY_COMPARE(lock(), QString("0"));
        QTRY_VERIFY(!window_->UiLocked);
        QTRY_VERIFY(!window_->pnl1->isVisible());
    }

    void ownLockNeverLocks_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("locks");
        QTest::newRow("this operator here") << "101|{ip}" << false;
        QTest::newRow("this operator elsewhere") << "101|10.0.0.9" << true;
        QTest::newRow("another operator here") << "202|{ip}" << true;
    }
    void ownLockNeverLocks()
    {
        QFETCH(QString, holder);
        QFETCH(bool, locks);
        holder.replace("{ip}", GetLocalIP());
        // section from index 2 keeps date, time and the last field, so the rows differ only in
        // holder. Operator and address must both match for a lock to count as one's own.
        setLock(holder + "|" + foreignLock(0).section('|', 2));
        open();
        if (locks) {
            QTRY_VERIFY(window_->UiLocked);
        } else {
            // Nothing signals that a lock was ignored, so the test gives the monitor time to react
            // and then checks that it did not.
            QTest::qWait(800);
            QVERIFY(!window_->UiLocked);
            QCOMPARE(mark(), GetLocalIP() + "/1");
        }
    }

    void illegalUploadLocksOperators()
    {
        setLock("0", "1");
        open();
        QTRY_VERIFY(window_->UiLocked);
        QTRY_COMPARE(window_->pnl1->text(),
                     banner("", "检测到有非法上传操作！系统已经被锁定。请用ADMIN用户登录服务器后，进行增量下载。"));
        setLock("0", "0");
        QTRY_VERIFY(!window_->UiLocked);
        QTRY_VERIFY(!window_->pnl1->isVisible());
    }

    void illegalUploadTellsTheSystemOperator()
    {
        // Must precede open, as the monitor works for the current operator; init sets 101 again
        // for the next test.
        OperatorId = SystemOperatorCode();
        db_->exec("insert into BM_CZY(CZYID,PWD,CZYNAME,CZYDLM,QYBJ) values ('" + OperatorId + "','x','管理员','admin',1)");
        setLock("0", "1");
        ui::ScriptedMessages boxes;
        bool onGuiThread = false;
        boxes.onShow([&](const ui::Message &) { onGuiThread = QThread::currentThread() == qApp->thread(); });
        open();
        QTRY_VERIFY(!boxes.texts().isEmpty());
        QCOMPARE(boxes.texts().first(), QString("检测到有非法上传操作！系统已经被锁定。请进行增量下载。"));
        QVERIFY(onGuiThread);
        QVERIFY(!window_->UiLocked);
        // Closed here rather than in cleanup, so the monitor is done with this operator's row
        // before it is deleted.
        close();
        db_->exec("delete from BM_CZY where CZYID='" + OperatorId + "'");
    }

    void markIsKeptEachCycle()
    {
        open();
        QTRY_COMPARE(mark(), GetLocalIP() + "/1");
        // another workstation's operating-right dialog clears every other mark
        db_->exec("update bm_czy set IP='', HDZT=0");
        QTRY_COMPARE(mark(), GetLocalIP() + "/1");
        // a mark of 2 on this machine is not rewritten
        db_->exec("update bm_czy set HDZT=2");
        QTest::qWait(800);
        QCOMPARE(mark(), GetLocalIP() + "/2");
    }

    void closedGatePausesTheMonitor()
    {
        open();
        QTRY_COMPARE(mark(), GetLocalIP() + "/1");
        // Read before the gate closes, so a higher count later proves that a wait has timed out at
        // the closed gate.
        const int waits = window_->MonitorGateEvent.TimedOutWaits();
        window_->MonitorGateEvent.ResetEvent();  // the restore has stopped the database service
        // the lock is set only once the monitor stands at the closed gate, not while
        // it may still be in the cycle it began before
        QTRY_VERIFY(window_->MonitorGateEvent.TimedOutWaits() > waits);
        setLock(foreignLock(0));
        QTest::qWait(800);
        QVERIFY(!window_->UiLocked);
        window_->MonitorGateEvent.SetEvent();
        // The same lock now takes effect, which shows that the gate alone had held it back.
        QTRY_VERIFY(window_->UiLocked);
    }

    void databaseErrorEndsTheMonitor()
    {
        ui::ScriptedMessages boxes;
        bool onGuiThread = false;
        boxes.onShow([&](const ui::Message &) { onGuiThread = QThread::currentThread() == qApp->thread(); });
        db_->exec("rename table bm_czy to bm_czy_away");
        open();
        QTRY_COMPARE(boxes.texts().size(), 1);
        // Renamed back before the text checks, so a failing one still leaves the table in place
        // for closing the window and for later tests.
        db_->exec("rename table bm_czy_away to bm_czy");
        QVERIFY(boxes.texts().first().startsWith("刷新登陆用户信息失败！\r"));
        QVERIFY(boxes.texts().first().contains("bm_czy"));
        QVERIFY(onGuiThread);
        QTRY_VERIFY(window_->monitor->isFinished());
        setLock(foreignLock(0));
        QTest::qWait(800);
        QVERIFY(!window_->UiLocked);  // the window stays as it was for the rest of the run
    }

    // Only the close is timed. The mark must end as "/0" here too, although the interface is still
    // locked when the window goes.
    void closingWhileLockedDoesNotHang()
    {
        setLock(foreignLock(0));
        open();
        QTRY_VERIFY(window_->UiLocked);
        QElapsedTimer t;
        t.start();
        close();
        QVERIFY(t.elapsed() < 5000);
        QCOMPARE(mark(), QString("/0"));
    }
};

QTEST_MAIN(TestLockMonitor)
#include "tst_lockmonitor.moc"
