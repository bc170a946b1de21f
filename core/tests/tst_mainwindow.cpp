/*
 * Tests the program's main window against a real test database: which menu items a unit and an
 * operator get, the status bar, the lock handshake with a monitor thread, closing child windows
 * and leaving the program. Each test gets its window from open(), which sets the unit's role and
 * the operator first because the window reads them while it is built. A window frees itself after
 * close(), but through a deferred delete event, so the tests send those events by hand before they
 * check that it is gone. Lock messages are handled in the window's event loop, so the waiting side
 * must be another thread.
 */
#include <QtTest>

#include <atomic>

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>

#include "datamodule.h"
#include "dbstructure.h"
#include "globals.h"
#include "inifile.h"
#include "menus.h"
#include "messages.h"
#include "postedmessage.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmmain.h"
#include "tfrmxtwh_qyxx.h"

namespace {

// A business form whose close query may refuse.
class ChildForm : public QWidget {
public:
    // Set by a test to make the form refuse closing. closeQueries counts each close event, whether
    // accepted or refused, so a test can tell that a form was not even asked.
    bool mayClose = true;
    int closeQueries = 0;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        ++closeQueries;
        if (mayClose)
            e->accept();
        else
            e->ignore();
    }
};

// The monitor's side of the lock handshake.
void handshake(TfrmMain *window, ManualResetEvent &request, int message)
{
    request.SetEvent();
    // The reset has to come before the message is posted. The other way round, the window could
    // answer first, the reset would wipe the answer and the wait below would not end. Call this
    // from a thread other than the window's, which has to stay free to handle the message.
    window->UiDoneEvent.ResetEvent();
    PostMessageTo(window, message);
    window->UiDoneEvent.WaitFor(-1);
}

// A monitor that, once told to end, locks the window one last time before it
// ends: the window must keep answering while it waits for the thread.
class LockOnExitMonitor : public QThread {
public:
    explicit LockOnExitMonitor(TfrmMain *window) : window_(window) {}
    // Static, because the test reads it after the window has let go of the thread object, and
    // atomic, because the monitor thread writes it.
    static inline std::atomic<bool> locked{false};

protected:
    void run() override
    {
        // Looks at the interruption flag every 20 milliseconds, or sooner when the window sets the
        // wake event.
        while (!isInterruptionRequested())
            window_->MonitorWakeEvent.WaitFor(20);
        // Runs after the window has asked the thread to end. A window that simply blocked until
        // the thread finished would hang here, each side waiting for the other.
        handshake(window_, window_->LockRequestEvent, WM_LOCK_UI);
        locked = true;
    }

private:
    TfrmMain *window_;
};

}  // namespace

// The main window: its creation gates, status bar, lock messages, one child at
// a time, and the way out.
class TestMainWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;

    // The file that a confirmed exit removes; exitQuestion() creates it by hand and watches it.
    QString marker() const { return ProgramDir + QStringLiteral("tavimo.log"); }

    // A window of a unit with that role, opened by that operator.
    TfrmMain *open(const QString &dwsx, const QString &login)
    {
        // Written before the window is built, since the constructor picks the edition and the menu
        // items by it. If the setting cannot be stored, the caller gets a null pointer.
        if (!SetSysParam("100", "dwsx", dwsx))
            return nullptr;
        OperatorLogin = login;
        // Takes the boxes raised during creation; a test that checks boxes creates its own object
        // after open() returns.
        ui::ScriptedMessages boxes;
        auto *w = new TfrmMain;
        w->show();
        return w;
    }

    // Closes and frees a window without the exit question.
    void dispose(TfrmMain *w)
    {
        // close() just schedules the deletion. Sending the deferred delete events carries it out
        // now, and the guard then turns null by itself, which proves that the window was really
        // freed.
        QPointer<TfrmMain> guard(w);
        w->AskOnClose = false;
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
        QVERIFY(frmMain == nullptr);
    }

    QMdiSubWindow *addChild(TfrmMain *w, ChildForm *form)
    {
        QMdiSubWindow *sub = w->MdiArea->addSubWindow(form);
        // A closed subwindow thus frees itself and its form, again by a deferred delete event.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        w->MdiArea->setActiveSubWindow(sub);
        return sub;
    }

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
        QVERIFY(SetSysParam("100", "bdwdsbm", "44010001"));
        // The rights form a chain: operator 101 gets JSBM 10 in BM_CZYQX, and BM_JSQX lists five
        // CDBM codes for it. op1 therefore has some menu items and lacks others, which the enabled
        // and disabled checks below depend on.
        db_->exec("set names gbk;"
                  "insert into BDC_SWDJZB(QYNM,NSRSBH,QYID,QYMC,MZHBJ) values ('Q1','N1','ID1','测试开发公司',5);"
                  "insert into BM_CZY(CZYID,PWD,CZYNAME,CZYDLM,QYBJ) values ('101','x','张三','op1',1);"
                  "insert into BM_CZYQX(CZYID,XH,JSBM) values ('101',1,10);"
                  "insert into BM_JSQX(JSBM,XH,JSMC,CDBM,QYBJ) values (10,1,'登记',2000,1),(10,2,'登记',2100,1),"
                  " (10,3,'登记',8000,1),(10,4,'登记',8100,1),(10,5,'登记',8110,1);");
        OperatorName = QStringLiteral("张三");
    }

    void creationAndShow()
    {
        // NoticeText outlives a window, and a notice left in it would take the place of the clock
        // in the status bar.
        NoticeText.clear();
        TfrmMain *w = open("01000", "op1");
        QVERIFY(w);
        QCOMPARE(frmMain, w);
        QCOMPARE(UnitRoleKind, QString("0"));
        QCOMPARE(w->windowTitle(),
                 ProductTitle() + "(" + EditionTitle(Edition::RealEstate) + ") - 测试开发公司");
        QCOMPARE(w->StatusPanelText(1), QString("  当前操作员：张三"));
        QCOMPARE(w->StatusPanelText(2), "  " + ProductTitle() + "(" + EditionTitle(Edition::RealEstate) + ")-1.0.1");
        // The window stores the unit's name in config.ini, with the current ConfigSection as the
        // key.
        QCOMPARE(TIniFile(ProgramDir + "config.ini").ReadString("DATABASE_DWMC", "DATEBASE_1", ""),
                 QString("测试开发公司"));
        // the unit's role and the operator's rights are both in force
        QVERIFY(!w->MenuItem("muItemFPDK")->isVisible());
        // Two separate effects: the unit's role hides items, while missing operator rights leave
        // them visible but disabled.
        QVERIFY(!w->MenuItem("N102")->isVisible());
        QVERIFY(w->MenuItem("muItemDJGL")->isEnabled());
        QVERIFY(w->MenuItem("N3")->isEnabled());
        QVERIFY(!w->MenuItem("N9")->isEnabled());
        // the help document is not there: its item and F1 are gone
        QVERIFY(!w->MenuItem("mmHelp")->isVisible());
        QVERIFY(!w->MenuItem("mmHelp")->isEnabled());
        // no notice: the clock
        w->Timer1Timer();
        QCOMPARE(w->StatusPanelText(0), QDateTime::currentDateTime().toString("yyyy年MM月dd日 hh时mm分"));
        QVERIFY(!w->pnl1->isVisible());
        dispose(w);
    }

    void notice()
    {
        NoticeText.clear();
        db_->exec("insert into BDC_TZYDF(NM,FLBJ,SWBMBM,YXQSRQ,YXZZRQ,SFYD) values ('T1',1,1,20240101,20991231,0)");
        TfrmMain *w = open("01000", "op1");
        db_->exec("update BDC_TZYDF set SFYD=1");  // read meanwhile: the notice stays for the run
        w->Timer1Timer();
        // The row was marked as read before this tick, so the text must come from what the window
        // picked up when it was created.
        QCOMPARE(w->StatusPanelText(0), QString("有新的通知和答复,请及时查看！"));
        dispose(w);
        db_->exec("delete from BDC_TZYDF");
        NoticeText.clear();
    }

    // In these role strings a 1 in the first place means withholding, in the second real estate
    // and in the fourth construction: 01010 is both real estate and construction. The gate applies
    // where the construction digit is set and qx_zbdz is not 1; a missing row counts as not
    // allowed. With 11000 the value 0 has no effect.
    void generalContractItems_data()
    {
        QTest::addColumn<QString>("dwsx");
        QTest::addColumn<QString>("allowed");  // 800/qx_zbdz; "-" for no row
        QTest::addColumn<bool>("gated");
        QTest::newRow("construction, not allowed") << "0001000" << "0" << true;
        QTest::newRow("construction, no setting") << "0001000" << "-" << true;
        QTest::newRow("construction, allowed") << "0001000" << "1" << false;
        QTest::newRow("both roles, not allowed") << "01010" << "0" << true;
        QTest::newRow("real estate and withholding") << "11000" << "0" << false;
    }
    void generalContractItems()
    {
        QFETCH(QString, dwsx);
        QFETCH(QString, allowed);
        QFETCH(bool, gated);
        db_->exec("delete from bm_xtqxkz where MKBM=800 and BLBM='qx_zbdz'");
        if (allowed != "-")
            db_->exec(QString("insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ) values (800,'qx_zbdz','x','%1')").arg(allowed));
        // the administrator can use every item of the unit's list
        TfrmMain *w = open(dwsx, "admin");
        for (const char *name : {"N10", "C1", "N79", "N28", "N22", "N35"}) {
            QAction *item = w->MenuItem(name);
            if (!item->isVisible())
                continue;  // not an item of this unit
            QVERIFY2(item->isEnabled() == !gated, name);
        }
        dispose(w);
    }

    void lockAndUnlock()
    {
        TfrmMain *w = open("01000", "op1");
        auto *form = new ChildForm;
        QMdiSubWindow *sub = addChild(w, form);
        QVERIFY(w->MenuItem("N3")->isEnabled());
        QVERIFY(!w->MenuItem("N9")->isEnabled());
        // Records the state before the lock. Some items are disabled by missing rights, so
        // unlocking must bring back this exact state and not just enable everything.
        QList<bool> topsBefore;
        for (QAction *top : TopMenuItems(w->MainMenu1))
            topsBefore << top->isEnabled();
        // Without one enabled item, the check that the lock disables the menu bar would prove
        // nothing.
        QVERIFY(topsBefore.contains(true));
        QVERIFY(!w->MenuItem("Q1")->isEnabled());  // no right to the queries

        std::atomic<bool> done{false};
        QThread *monitor = QThread::create([w, &done] {
            handshake(w, w->LockRequestEvent, WM_LOCK_UI);
            done = true;
        });
        monitor->start();
        // Polling keeps the event loop running, so the posted lock message gets handled. Calling
        // wait() straight away would block this thread and the handshake could not finish.
        QTRY_VERIFY(done.load());
        monitor->wait();
        delete monitor;
        QVERIFY(w->UiLocked);
        QVERIFY(!sub->isEnabled());
        for (QAction *top : TopMenuItems(w->MainMenu1))
            QVERIFY2(!top->isEnabled(), qPrintable(top->objectName()));

        // Cleared before the second thread starts; the old value would let the poll below pass at
        // once.
        done = false;
        monitor = QThread::create([w, &done] {
            handshake(w, w->UnlockRequestEvent, WM_UNLOCK_UI);
            done = true;
        });
        monitor->start();
        QTRY_VERIFY(done.load());
        monitor->wait();
        delete monitor;
        QVERIFY(!w->UiLocked);
        QVERIFY(sub->isEnabled());
        // the rights are as they were, on the menu bar and inside the menus
        QList<bool> topsAfter;
        for (QAction *top : TopMenuItems(w->MainMenu1))
            topsAfter << top->isEnabled();
        QCOMPARE(topsAfter, topsBefore);
        QVERIFY(w->MenuItem("N3")->isEnabled());
        QVERIFY(!w->MenuItem("N9")->isEnabled());
        dispose(w);
    }

    void closeActiveChild()
    {
        TfrmMain *w = open("01000", "op1");
        // True means that nothing stands in the way, which includes having no child at all.
        QVERIFY(w->CloseActiveChild());  // nothing open

        auto *first = new ChildForm;
        auto *second = new ChildForm;
        QPointer<QMdiSubWindow> firstSub = addChild(w, first);
        QPointer<QMdiSubWindow> secondSub = addChild(w, second);
        QCOMPARE(w->MdiArea->currentSubWindow(), secondSub.data());

        second->mayClose = false;
        // A refusing child makes the call return false and stays open. The caller can tell from
        // this that it must not go on.
        QVERIFY(!w->CloseActiveChild());
        QCOMPARE(second->closeQueries, 1);
        QCOMPARE(w->MdiArea->subWindowList().size(), 2);

        second->mayClose = true;
        QVERIFY(w->CloseActiveChild());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(secondSub.isNull());
        QVERIFY(!firstSub.isNull());
        // Just the active child is asked; the other one must not even get a close event.
        QCOMPARE(first->closeQueries, 0);

        // "企业基本信息" leaves the active child open and reuses its window
        w->MdiArea->setActiveSubWindow(firstSub);
        ui::ScriptedMessages boxes;
        w->MenuItem("N4")->trigger();
        QVERIFY(FrmXTWH_QYXX);
        TFrmXTWH_QYXX *info = FrmXTWH_QYXX;
        // The second trigger must find the existing form: the same pointer is expected, not a
        // second window.
        w->MenuItem("N4")->trigger();
        QCOMPARE(FrmXTWH_QYXX, info);
        QVERIFY(!firstSub.isNull());
        QCOMPARE(info->EditText("edt_dwmc"), QString("测试开发公司"));
        info->btn1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(FrmXTWH_QYXX == nullptr);
        dispose(w);
    }

    void exitQuestion()
    {
        // The test starts no full program, so it creates the file itself to see when the window
        // removes it.
        QFile f(marker());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        TfrmMain *w = open("01000", "op1");
        QPointer<TfrmMain> guard(w);

        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::No);
        QVERIFY(!w->close());
        QCOMPARE(boxes.texts(), QStringList{"是否确认退出 不动产建筑业 开票程序？"});
        QCOMPARE(boxes.shown().first().buttons, ui::Buttons::YesNo);
        // After "No" no deletion may be pending. Sending the events here would free the window if
        // one had been scheduled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard.isNull());
        QVERIFY(w->isVisible());
        QVERIFY(QFile::exists(marker()));

        // Empties the record, so that the next comparison sees the second question alone.
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        QVERIFY(w->close());
        QCOMPARE(boxes.texts(), QStringList{"是否确认退出 不动产建筑业 开票程序？"});
        // Still allowed after close(), because the window is not freed until the deferred delete
        // events are sent below.
        QCOMPARE(w->pnl1->text(), QString("正在退出系统...请稍候！"));
        QVERIFY(!QFile::exists(marker()));
        // Set on the way out so that a waiting monitor wakes up at once instead of sitting out its
        // interval.
        QVERIFY(w->MonitorWakeEvent.IsSet());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
        QVERIFY(frmMain == nullptr);
    }

    void closeWhileMonitorLocks()
    {
        // the marker may be gone already: closing does not mind
        QFile::remove(marker());
        // A static hook through which the window gets its monitor thread. It is set for this one
        // window and cleared right after open(), so that later windows do not start this thread.
        TfrmMain::StartMonitor = [](TfrmMain *window) -> QThread * {
            auto *t = new LockOnExitMonitor(window);
            t->start();
            return t;
        };
        LockOnExitMonitor::locked = false;
        TfrmMain *w = open("01000", "op1");
        TfrmMain::StartMonitor = nullptr;
        QVERIFY(w->monitor);
        QVERIFY(w->monitor->isRunning());
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        // close() must handle the monitor's last lock message while it waits for the thread. When
        // it returns, the handshake is complete and the monitor pointer is already cleared.
        QVERIFY(w->close());
        QVERIFY(LockOnExitMonitor::locked.load());
        QVERIFY(w->monitor == nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(frmMain == nullptr);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
