/*
 * Drives the main window's menu commands by item name and checks what each one changes: the mode
 * globals, the forms created, the child windows closed, the messages shown and the addresses
 * opened. Real business forms are replaced by fakes registered under the same class names, the
 * desktop opener by a recorder, and the operating right by a counter with a switchable answer. The
 * main window and the database connection are shared by all tests, so init() clears the forms,
 * records and counters before each one. The mode globals are not reset there; tests that need a
 * known start value set it themselves.
 */
#include <QtTest>

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>

#include "datamodule.h"
#include "dbstructure.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "shellopen.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmmain.h"

namespace {

// A business form of a later library, as its opener makes it.
class FakeForm : public QWidget {
public:
    // With false the close event is ignored, which makes the form stand for one that refuses to be
    // closed by a command.
    bool mayClose = true;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (mayClose)
            e->accept();
        else
            e->ignore();
    }
};

// A modal form that closes as soon as it is shown.
class FakeDialog : public QDialog {
protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        // The zero timer fires once an event loop runs, so a modal exec() returns by itself;
        // without it the test would wait for a user.
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

// The pointers turn null when a form is deleted, so the finder registered below reports a closed
// form as not open.
QHash<QString, QPointer<QWidget>> instances;
// An entry appears only when a form is made. An empty hash therefore means that nothing was
// created, and a count of 1 after two commands means that the second one reused the form.
QHash<QString, int> created;
QList<QUrl> opened;

// Registers two functions for a class name: the first finds the open instance, the second makes a
// new one and records it. The maker ignores the parent it is given.
void registerFake(const QString &formClass, bool dialog = false)
{
    RegisterFormOpener(formClass, {[formClass]() -> QWidget * { return instances.value(formClass); },
                                   [formClass, dialog](QWidget *) -> QWidget * {
                                       QWidget *form = dialog ? static_cast<QWidget *>(new FakeDialog) : new FakeForm;
                                       form->setAttribute(Qt::WA_DeleteOnClose);
                                       form->setObjectName(formClass);
                                       // The upload commands choose a page of this form, so the
                                       // fake needs a tab widget of the expected name with enough
                                       // pages; the tests look for index 5.
                                       if (formClass == "Tfrmsjsc") {
                                           auto *pages = new QTabWidget(form);
                                           pages->setObjectName("pgc1");
                                           for (int i = 0; i < 9; ++i)
                                               pages->addTab(new QWidget, QString::number(i));
                                       }
                                       instances[formClass] = form;
                                       ++created[formClass];
                                       return form;
                                   }});
}

// Stands in for the desktop: it notes the address and reports success, so no browser starts during
// the tests.
bool recordOpen(const QUrl &url)
{
    opened << url;
    return true;
}

}  // namespace

// The main menu's commands: ways of opening, mode globals, gates, the
// exchange wiring and the documents and addresses they open.
class TestCommands : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    TfrmMain *w_ = nullptr;
    // Counts the requests for the operating right; grant_ is the answer they get.
    int acquired_ = 0;
    bool grant_ = true;

    // A failed check leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    void run(const char *item) { QVERIFY2(w_->RunMenuCommand(QString::fromLatin1(item)), item); }
    // An unrelated business form, active in the work space.
    FakeForm *activeChild(bool mayClose = true)
    {
        auto *form = new FakeForm;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->mayClose = mayClose;
        // Closing the sub-window asks the form inside it first, so a form with mayClose false
        // keeps its sub-window open too. Both delete themselves on close, which the tests observe
        // through a QPointer.
        QMdiSubWindow *sub = w_->MdiArea->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        w_->MdiArea->setActiveSubWindow(sub);
        return form;
    }
    void setWindow(const QString &key, const QString &value) { QVERIFY(SetSysParam("400", key, value)); }
    QString today() { return db_->value("select date_format(now(),'%Y%m%d')"); }
    QString dayFromToday(int days)
    {
        // The day comes from the database server's clock, not from the test machine's. An argument
        // of 1 gives tomorrow and -1 yesterday, as eight digits.
        return db_->value(QString("select date_format(now() + interval %1 day,'%Y%m%d')").arg(days));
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
        ui::ScriptedMessages boxes;
        // The structure check needs the open connection, and the commands tested later need the
        // tables, so it stands between the two.
        QVERIFY(CheckDatabaseStructure());
        QVERIFY(SetSysParam("100", "dwsx", "01010"));
        OperatorLogin = "admin";
        SetDesktopOpener(recordOpen);
        w_ = new TfrmMain;
        w_->show();
        // The lambda reads grant_ at each call, so a test can change the answer between two
        // commands.
        RegisteredExchangeServices().AcquireOperatingRight = [this] {
            ++acquired_;
            return grant_;
        };
    }
    void cleanupTestCase()
    {
        // Without this the closing window could ask for confirmation and wait for an answer.
        w_->AskOnClose = false;
        w_->close();
        SetDesktopOpener(nullptr);
    }
    void init()
    {
        // Deleting sends no close event, so a form that refuses to close goes as well. Entries
        // whose form is already gone are null, and deleting null does nothing.
        for (const QPointer<QWidget> &form : std::as_const(instances))
            delete form;
        // The forms are gone by now; this removes the sub-windows that are left, including those
        // of activeChild().
        for (QMdiSubWindow *sub : w_->MdiArea->subWindowList())
            delete sub;
        instances.clear();
        created.clear();
        opened.clear();
        acquired_ = 0;
        grant_ = true;
    }

    void onceAndReuse()
    {
        registerFake("TfrmSPKJ_SPKJke");
        registerFake("TfrmPJFF");
        ui::ScriptedMessages boxes;
        run("C1");
        QCOMPARE(ReceiptFormMode, 2);
        QVERIFY(instances.value("TfrmSPKJ_SPKJke"));
        // another child is active: it is closed, the receipt form stays in its
        // void mode and only the global changes
        FakeForm *other = activeChild();
        // The guard shows whether the form was deleted without touching memory that may be freed.
        QPointer<FakeForm> guard(other);
        run("N25");
        // The closed child is deleted through a posted event, which has to be delivered before the
        // guard can turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
        QCOMPARE(ReceiptFormMode, 1);
        QCOMPARE(created.value("TfrmSPKJ_SPKJke"), 1);

        // Reuse shows the open instance again
        run("N28");
        QCOMPARE(FormStockOpKind, 1);
        QWidget *stock = instances.value("TfrmPJFF");
        activeChild();
        run("N35");
        QCOMPARE(FormStockOpKind, 2);
        QCOMPARE(created.value("TfrmPJFF"), 1);
        // Two things are needed for reuse: the count stays at 1, and the old form becomes the
        // active child again in place of the one opened in between.
        QCOMPARE(w_->MdiArea->activeSubWindow()->widget(), stock);
        QVERIFY(boxes.texts().isEmpty());
    }

    void refusingChildBlocksEveryCommand_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("receipt") << "N25";
        QTest::newRow("invoice") << "N26";
        QTest::newRow("void invoice") << "N41";
        QTest::newRow("stock") << "N28";
        QTest::newRow("report") << "N61";
        QTest::newRow("upload") << "N32";
        QTest::newRow("download") << "N66";
    }
    void refusingChildBlocksEveryCommand()
    {
        QFETCH(QString, item);
        for (const char *c : {"TfrmSPKJ_SPKJke", "TFrmkjfp_BDC", "TfrmPJFF", "TFrmBB", "Tfrmsjsc", "TFrmsjxzmsg"})
            registerFake(c);
        // The commands set no such value, so a -7 found afterwards proves that the global was not
        // written.
        ReceiptFormMode = InvoiceFormMode = FormStockOpKind = ReportNo = UploadKind = -7;
        FakeForm *child = activeChild(false);
        ui::ScriptedMessages boxes;
        // The command counts as handled even though the refusing child stops it, hence the true
        // result. The checks below show that it stops before the mode is set, the right is
        // requested or a form is made.
        QVERIFY(w_->RunMenuCommand(item));
        QCOMPARE(ReceiptFormMode, -7);
        QCOMPARE(InvoiceFormMode, -7);
        QCOMPARE(FormStockOpKind, -7);
        QCOMPARE(ReportNo, -7);
        QCOMPARE(UploadKind, -7);
        QVERIFY(created.isEmpty());
        QCOMPARE(acquired_, 0);
        QVERIFY(boxes.texts().isEmpty());
        child->mayClose = true;
    }

    void missingFormIsNamed()
    {
        // An opener with empty functions counts as no form at all, and the message names both the
        // menu item and the class.
        RegisterFormOpener("TFrmqydj", {});
        FakeForm *child = activeChild();
        QPointer<FakeForm> guard(child);
        ui::ScriptedMessages boxes;
        run("N3");
        QCOMPARE(boxes.texts(), QStringList{"“企业管理”的窗口（TFrmqydj）在本版本中尚未提供。"});
        QVERIFY(!guard.isNull());  // nothing was closed for it
        // an upload without the exchange takes no lock
        RegisteredExchangeServices().AcquireOperatingRight = nullptr;
        registerFake("Tfrmsjsc");
        boxes.clear();
        run("N33");
        QCOMPARE(boxes.texts(), QStringList{"“综合申报”的窗口（Tfrmsjsc）在本版本中尚未提供。"});
        // The upload form was registered this time, so it is the absent exchange service that kept
        // it from being made.
        QVERIFY(created.isEmpty());
        // The service is shared by the whole class; later tests count its calls and need it back.
        RegisteredExchangeServices().AcquireOperatingRight = [this] {
            ++acquired_;
            return grant_;
        };
    }

    void invoiceGates_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("setup");  // fwqsj / late invoice / window start,end
        QTest::addColumn<QString>("warning");  // "" when the form opens
        // Start and end are both today and the form still opens, so the two bounds belong to the
        // window.
        QTest::newRow("inside the window") << "N26" << "w:0,0" << "";
        // Even as a start date "none" lets the form open, although it is stored as a day far in
        // the future; that date means no bound on either side.
        QTest::newRow("no bounds") << "N34" << "w:none,none" << "";
        QTest::newRow("server date before the lowest date") << "N26" << "fwqsj" << "服务器日期被修改或者日期非法！";
        QTest::newRow("invoice after today") << "N101" << "late" << "当前日期以后存在开票数据，不允许开票。";
        QTest::newRow("window not started") << "N40" << "w:1,none" << "服务器日期被修改或者日期非法！";
        QTest::newRow("window ended") << "N46" << "w:none,-1"
                                      << "在税务机关规定期限内未进行数据通讯、连续未申报或零申报、或自开票资格被终止或被取消！";
        QTest::newRow("window missing") << "N26" << "missing" << "日期校验出现异常！";
        // The same forbidden server date as in the third row, but voiding an invoice is let
        // through.
        QTest::newRow("void skips the gates") << "N42" << "fwqsj" << "";
    }
    void invoiceGates()
    {
        QFETCH(QString, item);
        QFETCH(QString, setup);
        QFETCH(QString, warning);
        registerFake("TFrmkjfp_BDC");
        registerFake("TFrmkjfp_JZY");
        // Clears what an earlier row of the table left behind, so that each row fails or passes
        // for its own reason alone.
        db_->exec("delete from FP_BDC_ZB; delete from bm_xtqxkz where MKBM=400 or (MKBM=100 and BLBM='fwqsj')");
        // Turns a bound into a stored date: "none" becomes 99991231, "-1" yesterday and "0" today.
        const auto bound = [this](const QString &b) { return b == "none" ? QString("99991231") : dayFromToday(b.toInt()); };
        // Rows that do not describe a window get one from yesterday to tomorrow, which is open, so
        // only the gate under test can refuse.
        QString start = "-1", end = "1";
        // For "w:none,-1" the text after the prefix is "none,-1"; it splits into start "none" and
        // end "-1", a window that ended yesterday.
        if (setup.startsWith("w:")) {
            start = setup.mid(2).section(',', 0, 0);
            end = setup.mid(2).section(',', 1, 1);
        }
        if (setup != "missing")
            for (const char *kind : {"bdcyxzk", "bdcyxdk", "jzyyxzk", "jzyyxdk"}) {
                // Each of the four kinds gets a start and an end, eight entries in all, so the row
                // holds whichever kind the menu item looks up.
                setWindow(QString(kind) + "qssj", bound(start));
                setWindow(QString(kind) + "zzsj", bound(end));
            }
        // The lowest allowed date is set to tomorrow, which makes the server's today too early.
        if (setup == "fwqsj")
            QVERIFY(SetSysParam("100", "fwqsj", dayFromToday(1)));
        if (setup == "late")
            db_->exec("insert into FP_BDC_ZB(FPHM,FPBM,ZGBM,XMLB,CZRQ,ZFBJ) values (1,1,1,100," + dayFromToday(1) + ",0)");
        InvoiceFormMode = -7;
        ui::ScriptedMessages boxes;
        run(item.toLatin1());
        // The mode is written before the gates are asked, so it changes even when the form is
        // refused.
        QVERIFY(InvoiceFormMode != -7);
        if (warning.isEmpty()) {
            QVERIFY(boxes.texts().isEmpty());
            // Two invoice forms are registered; one entry means that the command opened just one
            // of them.
            QCOMPARE(created.size(), 1);
        } else {
            QCOMPARE(boxes.texts(), QStringList{warning});
            QCOMPARE(boxes.shown().first().icon, ui::Icon::Warning);
            QVERIFY(created.isEmpty());
        }
    }

    void uploadAndDownloadTakeTheRightFirst()
    {
        registerFake("Tfrmsjsc");
        registerFake("TFrmsjxzmsg", true);
        ui::ScriptedMessages boxes;
        grant_ = false;
        run("N33");
        QCOMPARE(acquired_, 1);
        // The kind is already set when the right is refused; only the form is held back.
        QCOMPARE(UploadKind, 3);
        QVERIFY(created.isEmpty());

        grant_ = true;
        run("N36");
        QCOMPARE(acquired_, 2);
        QCOMPARE(UploadKind, 4);
        // Pages count from 0, so N36 leads to the sixth tab.
        QCOMPARE(instances.value("Tfrmsjsc")->findChild<QTabWidget *>("pgc1")->currentIndex(), 5);

        // the upload form open, another child active: that child is closed
        // and nothing more happens, except that "登记信息申报" sets its kind
        QPointer<FakeForm> other = activeChild();
        run("N79");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(other.isNull());
        QCOMPARE(UploadKind, 4);
        QCOMPARE(acquired_, 2);
        QCOMPARE(instances.value("Tfrmsjsc")->findChild<QTabWidget *>("pgc1")->currentIndex(), 5);
        run("N30");
        // N30 writes the kind although the form is not made again and no further right is taken:
        // the counts stay at 1 and 2.
        QCOMPARE(UploadKind, 1);
        QCOMPARE(acquired_, 2);
        QCOMPARE(created.value("Tfrmsjsc"), 1);

        // the download is modal and takes the right as well
        run("N66");
        QCOMPARE(acquired_, 3);
        QCOMPARE(created.value("TFrmsjxzmsg"), 1);
        QVERIFY(boxes.texts().isEmpty());
    }

    void commandsThatLeaveTheChildOpen()
    {
        registerFake("Tfrmnewdr", true);
        registerFake("TFrmXTWH_TXCS", true);
        registerFake("TfrmXXJH", true);
        QFile help(ProgramDir + "常见问题解答.html");
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        // This child refuses to close. A command that tried to close it first would be stopped, so
        // the results below show that none of the five tries.
        QPointer<FakeForm> child = activeChild(false);
        ui::ScriptedMessages boxes;
        for (const char *item : {"N70", "N39", "N80", "N57", "N95"})
            run(item);
        QVERIFY(!child.isNull());
        // Three of the five items open dialogs; the other two account for the opened document and
        // the reconnection message.
        QCOMPARE(created.size(), 3);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(ProgramDir + "常见问题解答.html")});
        QCOMPARE(boxes.texts(), QStringList{"重新连接数据库成功！"});
        child->mayClose = true;
    }

    // The four help items open their documents, which the build puts beside
    // the program from the source's help folder.
    void helpItemsOpenTheirDocuments()
    {
        const QString installed = qEnvironmentVariable("TAVIMO_BIN_DIR");
        QVERIFY(!installed.isEmpty());
        const QString previous = ProgramDir;
        InitProgramDir(installed);
        // The guard puts the folder back even when a check in the loop ends the test early.
        auto back = qScopeGuard([&] { InitProgramDir(previous); });
        ui::ScriptedMessages boxes;
        const QList<std::pair<const char *, QString>> items{{"N57", "常见问题解答"},
                                                            {"N59", "车船税操作说明"},
                                                            {"N67", "流程图1-建筑业自开票"},
                                                            {"N69", "流程图2-不动产自开票"}};
        for (const auto &[item, name] : items) {
            opened.clear();
            // Triggering the action itself, not RunMenuCommand, also covers the link from the menu
            // item to its command.
            auto *action = w_->findChild<QAction *>(QString::fromLatin1(item));
            QVERIFY2(action, item);
            // A disabled action ignores trigger(), so the item is enabled whatever state the menu
            // is in.
            action->setEnabled(true);
            action->trigger();
            const QString file = ProgramDir + name + ".html";
            QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(file)});
            QFile shipped(qEnvironmentVariable("TAVIMO_SOURCE_DIR") + "/help/" + name + ".html");
            QFile beside(file);
            QVERIFY(shipped.open(QIODevice::ReadOnly) && beside.open(QIODevice::ReadOnly));
            const QByteArray text = beside.readAll();
            // Comparing the bytes catches a copy beside the program that is older than its source.
            QCOMPARE(text, shipped.readAll());
            QVERIFY(text.contains("<h1>"));
        }
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    }

    void helpComesFromTheProgramFolderOnly()
    {
        QTemporaryDir elsewhere;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        // The relative name puts this file into the current folder, where a search outside the
        // program folder would find it.
        QFile decoy("车船税操作说明.html");
        QVERIFY(decoy.open(QIODevice::WriteOnly));
        decoy.close();
        ui::ScriptedMessages boxes;
        run("N59");
        // The folder is restored before the results are checked, so a failure there does not leave
        // later tests in a deleted folder.
        QDir::setCurrent(previous);
        QVERIFY(opened.isEmpty());
        QCOMPARE(boxes.texts(), QStringList{"找不到文件“车船税操作说明.html”。"});
    }

    void serviceAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https, yes") << "https://etax.example.cn/login" << true << true;
        QTest::newRow("http, yes") << "http://etax.example.cn/" << true << true;
        QTest::newRow("https, no") << "https://etax.example.cn/" << false << false;
        // The last two rows answer yes and still open nothing: only http and https addresses are
        // passed to the desktop.
        QTest::newRow("a program") << "file:///usr/bin/xterm" << true << false;
        QTest::newRow("a command") << "calc.exe" << true << false;
    }
    void serviceAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, answerYes);
        QFETCH(bool, opens);
        qputenv("TAVIMO_TAX_SERVICE_ADDRESS", address.toUtf8());
        ui::ScriptedMessages boxes;
        // The answer is queued before the command runs, because the question is asked and answered
        // inside it.
        boxes.answer(answerYes ? ui::Answer::Yes : ui::Answer::No);
        run("N98");
        qunsetenv("TAVIMO_TAX_SERVICE_ADDRESS");
        // Only the first box is compared, since an address that is refused may bring up another
        // one after the question.
        QCOMPARE(boxes.shown().first().caption, QString("消息确认"));
        QCOMPARE(boxes.shown().first().text, QString("非常感谢访问地税网站，立即打开吗?"));
        QCOMPARE(boxes.shown().first().icon, ui::Icon::Question);
        QCOMPARE(opened, opens ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
    }

    void sporadicWorksModeOnlyOnCreation()
    {
        registerFake("Tfrmjzxmdj");
        run("N78");
        // N78 makes the form and sets the mode to 1; N17 then finds it open and must not change
        // that value.
        QCOMPARE(SporadicWorksMode, 1);
        run("N17");  // the open form keeps its mode
        QCOMPARE(SporadicWorksMode, 1);
        QCOMPARE(created.value("Tfrmjzxmdj"), 1);
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
