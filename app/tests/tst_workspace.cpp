#include <QtTest>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include "datamodule.h"
#include "dbstructure.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "globals.h"
#include "gridkeys.h"
#include "menus.h"
#include "messages.h"
#include "programforms.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmbdcfppy.h"
#include "tfrmmain.h"
#include "waitformodal.h"

// Every business form of the main menu, opened by its real menu item in a
// main window of 1280 x 800: it opens maximised when it should, no part of it
// lies beyond the work space out of the user's reach, and its own exit button
// leaves no empty frame behind.
class TestWorkSpace : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    TfrmMain *window_ = nullptr;

    QMdiSubWindow *onlyFrame() const
    {
        const QList<QMdiSubWindow *> frames = window_->MdiArea->subWindowList();
        return frames.size() == 1 ? frames.first() : nullptr;
    }

    // Lets the event loop run the deferred work of opening and closing.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Brings the area of w into the work space's view the way a user does,
    // paging with the work space's scroll bars, and tells whether the pointer
    // put there lands on w (nothing covers it, no frame edge cuts it off).
    bool reach(QWidget *w, QRect area = QRect())
    {
        if (area.isNull())
            area = w->rect();
        QMdiArea *space = window_->MdiArea;
        QWidget *view = space->viewport();
        auto placed = [&] { return QRect(w->mapTo(view, area.topLeft()), area.size()); };
        for (int step = 0; step < 50 && !view->rect().contains(placed()); ++step) {
            const QRect at = placed();
            QScrollBar *h = space->horizontalScrollBar();
            QScrollBar *v = space->verticalScrollBar();
            if (at.right() > view->width() && h->value() < h->maximum())
                h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            else if (at.left() < 0 && h->value() > h->minimum())
                h->triggerAction(QAbstractSlider::SliderSingleStepSub);
            else if (at.bottom() > view->height() && v->value() < v->maximum())
                v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            else if (at.top() < 0 && v->value() > v->minimum())
                v->triggerAction(QAbstractSlider::SliderSingleStepSub);
            else
                break;
            settle();
        }
        if (!view->rect().contains(placed()))
            return false;
        QWidget *hit = window_->childAt(w->mapTo(window_, area.center()));
        return hit && (hit == w || w->isAncestorOf(hit));
    }
    // w reached and pressed with the pointer.
    bool press(QWidget *w)
    {
        if (!w || !w->isVisible() || !w->isEnabled() || !reach(w))
            return false;
        QTest::mouseClick(w, Qt::LeftButton);
        settle();
        return true;
    }

    void saveScreenshot(const QString &name)
    {
        // Screenshots for a person to look at, never compared: build/screenshots.
        const QString folder = qEnvironmentVariable("TAVIMO_BIN_DIR") + QStringLiteral("/../screenshots");
        if (qEnvironmentVariableIsEmpty("TAVIMO_BIN_DIR") || !QDir().mkpath(folder))
            return;
        window_->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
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
        QVERIFY(CheckDatabaseStructure());
        QVERIFY(SetSysParam("100", "bdwdsbm", "44010001"));
        QVERIFY(SetSysParam("100", "dwsx", "01000"));
        db_->exec("set names gbk;"
                  "insert into BDC_SWDJZB(QYNM,NSRSBH,QYID,QYMC,MZHBJ) values ('Q1','N1','ID1','测试开发公司',5);"
                  "insert into BM_CZY(CZYID,PWD,CZYNAME,CZYDLM,QYBJ) values ('101','x','张三','op1',1);");
        OperatorLogin = QStringLiteral("op1");
        OperatorId = QStringLiteral("101");
        OperatorName = QStringLiteral("张三");

        RegisterProgramForms();
        // The exchange lock is another test's subject: here it is always granted.
        RegisteredExchangeServices().AcquireOperatingRight = [] { return true; };

        window_ = new TfrmMain;
        window_->AskOnClose = false;
        window_->show();
        window_->setWindowState(Qt::WindowNoState);
        window_->setGeometry(0, 0, 1280, 800);
        // The rights of an operator are not the subject: every command is open.
        for (QAction *item : AllMenuItems(window_->MainMenu1))
            item->setEnabled(true);
        settle();
        QCOMPARE(window_->size(), QSize(1280, 800));
        QVERIFY(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
    }

    void cleanupTestCase()
    {
        if (window_)
            window_->close();
        settle();
        dm_.reset();
    }

    void formsFitAndCloseWithTheirFrame_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<QString>("exitButton");  // empty: the form has none
        QTest::addColumn<bool>("asksFirst");      // the exit button asks Yes/No first
        QTest::addColumn<bool>("bare");           // its frame has no border icons

        const struct {
            const char *item, *form;
            bool maximised;
            const char *exit;
            bool asks;
            bool bare;
        } rows[] = {
            {"N27", "TFrmXTWH_SJZD_XMZT", true, "btn1", false},
            {"N3", "TFrmqydj", true, "btnquit", false},
            {"N9", "Tfrmzrrdj", true, "btnquit", false},
            {"N13", "Tfrmbdcxmdj", true, "btnquit", false},
            {"N14", "Tfrmjsxmdj", true, "btnquit", false},
            {"N17", "Tfrmjzxmdj", true, "btnquit", false},
            {"N77", "Tfrmfccb", true, "btnquit", false},
            {"N21", "Tfrmbdcxmtz", true, "btnquit", false},
            {"N24", "Tfrmjzxmtz", true, "btnquit", false},
            {"N56", "TFrmfpblxg", true, "btn2", false},
            {"N25", "TfrmSPKJ_SPKJke", true, "Button1", false},
            {"N31", "TfrmSPKJ_HZJKS", true, "", false},
            {"H1", "TfrmSPKJ_ZFHZJKS", true, "btnExit", false},
            {"N68", "TFrmjgcxx", true, "btncancle", false},
            {"N97", "TFrmsbjkxx", true, "btncancle", false},
            {"N72", "Tfrmsgpjrk", true, "btnClose", false},
            {"N22", "TfrmPJHX 21", true, "btnExit", true},
            {"N28", "TfrmPJFF 1", true, "btnExit", false},
            {"N35", "TfrmPJFF 2", true, "btnExit", false},
            {"N6", "TfrmPJHX 22", true, "btnExit", true},
            {"N11", "TfrmPJFF 11", true, "btnExit", false},
            {"N16", "TfrmPJFF 12", true, "btnExit", false},
            {"N103", "TFrmCCDKDJ", true, "btnExit", false},
            {"N105", "TFrmCCDKDJ_SC", true, "btnExit", false},
            {"N51", "TFormFYQKCX", true, "btnQuit", false, true},
            {"N52", "Tfrmsbcx", true, "Button3", false},
            {"N55", "Tfrmfpkjqkcx", true, "Button3", false},
            {"N58", "TFormDKDJ", true, "Button2", false},
            {"N61", "TFrmBB 41", true, "", false},
            {"N15", "TFrmXTWH_SJZD_HY", true, "btn1", false},
            {"N18", "TFrmXTWH_SJZD_SZ", true, "btn1", false},
            {"N44", "TFrmXTWH_SJZD_XMZT 1", true, "btn1", false},
            {"N23", "TFrmXTWH_JSGLMK", true, "btn1", false},
            {"N29", "TFrmXTWH_CZYGL", true, "btn1", false},
            {"N41", "TFrmkjfp_BDC void", true, "btncancle", false},
            {"N42", "TFrmkjfp_JZY void", true, "btnclose", false},
            {"N30", "Tfrmsjsc", false, "btn4", false},
        };
        for (const auto &r : rows)
            QTest::newRow((std::string(r.item) + " " + r.form).c_str()) << QString::fromLatin1(r.item) << r.maximised << QString::fromLatin1(r.exit)
                                     << r.asks << r.bare;
    }

    void formsFitAndCloseWithTheirFrame()
    {
        QFETCH(QString, item);
        QFETCH(bool, maximised);
        QFETCH(QString, exitButton);
        QFETCH(bool, asksFirst);
        QFETCH(bool, bare);
        QVERIFY(window_->MdiArea->subWindowList().isEmpty());

        ui::ScriptedMessages boxes;
        QAction *action = window_->MenuItem(item);
        QVERIFY(action);
        action->trigger();
        settle();
        QMdiSubWindow *frame = onlyFrame();
        QVERIFY2(frame, qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QWidget *form = frame->widget();
        QVERIFY(form && form->isVisible());
        QCOMPARE(frame->isMaximized(), maximised);
        if (bare)
            QVERIFY(!(frame->windowFlags()
                      & (Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)));

        // Nothing of the form lies beyond the work space.
        const QRect space = window_->MdiArea->viewport()->rect();
        const QRect shown = frame->geometry();
        QVERIFY2(space.contains(shown),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 in a work space of %5x%6")
                                .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                                .arg(space.width()).arg(space.height())));
        // and the form has the room its layout asks for
        QVERIFY2(form->width() >= form->minimumSizeHint().width() && form->height() >= form->minimumSizeHint().height(),
                 qPrintable(QStringLiteral("form %1x%2, needs %3x%4")
                                .arg(form->width()).arg(form->height())
                                .arg(form->minimumSizeHint().width()).arg(form->minimumSizeHint().height())));
        saveScreenshot(item);

        if (exitButton.isEmpty()) {
            QVERIFY(window_->CloseActiveChild());
        } else {
            auto *button = form->findChild<QAbstractButton *>(exitButton);
            QVERIFY2(button && button->isVisible() && button->isEnabled(), qPrintable(exitButton));
            // the button is inside the work space, where the pointer can reach it
            const QRect at(button->mapTo(window_->MdiArea->viewport(), QPoint(0, 0)), button->size());
            QVERIFY(space.contains(at));
            if (asksFirst)
                boxes.answer(ui::Answer::Yes);
            QTest::mouseClick(button, Qt::LeftButton);
            if (asksFirst)
                QCOMPARE(boxes.texts().last(), QStringLiteral("是否退出？"));
        }
        settle();
        QVERIFY2(window_->MdiArea->subWindowList().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    }

    // The real-estate project ledger in the work space of a 1280 x 800 window:
    // the project list, the sales plan's inputs and every button of its bar
    // are reached and pressed with the pointer.
    void realEstateLedgerReachedByThePointer()
    {
        QVERIFY(SetSysParam("700", "blzq", "30"));
        db_->exec("set names gbk;"
                  "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, CSBJ, XMZTBM, QYNM_KFDW, CZRQ, XMLBBM) "
                  "values ('PW', '走查项目', 0, 1, 'Q1', date_format(now(), '%Y%m%d'), 100);");
        ui::ScriptedMessages boxes;
        window_->MenuItem(QStringLiteral("N21"))->trigger();
        settle();
        QMdiSubWindow *frame = onlyFrame();
        QVERIFY(frame && frame->isMaximized());
        QWidget *form = frame->widget();
        auto control = [form](const char *name) { return form->findChild<QWidget *>(QLatin1String(name)); };

        auto *list = qobject_cast<QTableView *>(control("dbgrdhbdcxm"));
        QVERIFY(list && list->model()->rowCount() == 1);
        QVERIFY(reach(list->viewport(), list->visualRect(list->model()->index(0, 0))));
        ClickGridCell(list, 0, 0);
        settle();
        QCOMPARE(static_cast<QLineEdit *>(control("edtxmmc"))->text(), QStringLiteral("走查项目"));

        // The sales plan: its tab, the amount typed, the date, 新增, 保存, 取消.
        QTabBar *tabs = static_cast<QTabWidget *>(control("pgc1"))->tabBar();
        const int planTab = 4;
        QCOMPARE(tabs->tabText(planTab), QStringLiteral("项目销售计划"));
        QVERIFY(reach(tabs, tabs->tabRect(planTab)));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(planTab).center());
        settle();
        QCOMPARE(tabs->currentIndex(), planTab);
        auto *amount = static_cast<QLineEdit *>(control("edtxsje"));
        QVERIFY(press(amount));
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("1200"));
        QVERIFY(press(control("dtp1")));
        QVERIFY(press(control("btn12")));
        QVERIFY(press(control("btn15")));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存成功！")});
        QCOMPARE(db_->value("select je+0 from BDC_XMSKJHQKB where xmnm='PW'"), QStringLiteral("1200"));
        QVERIFY(press(control("btn13")));

        // The button bar: 发票补录 opens the paper invoice, 新增 starts a levy
        // line, 保存 and 取消 answer, 退出 closes the ledger with its frame.
        bool invoiceShown = false;
        WhenModal([] { return frmbdcfppy; }, [&invoiceShown] {
            invoiceShown = true;
            frmbdcfppy->close();
        });
        QVERIFY(press(control("btnfpbl")));
        QVERIFY2(invoiceShown, qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QVERIFY(reach(tabs, tabs->tabRect(3)));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
        settle();
        boxes.clear();
        QVERIFY(press(control("btnadd")));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        boxes.answer(ui::Answer::Yes);
        QVERIFY(press(control("btnsave")));
        QVERIFY(!boxes.texts().isEmpty());
        boxes.answer(ui::Answer::Yes);  // give up the started line
        QVERIFY(press(control("btncan")));
        boxes.answer(ui::Answer::Yes);
        QVERIFY(press(control("btnquit")));
        QVERIFY2(window_->MdiArea->subWindowList().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    }

    // A form larger than the work space is reached by scrolling.
    void largeFormsScroll()
    {
        QCOMPARE(window_->MdiArea->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(window_->MdiArea->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        auto *big = new QWidget;
        big->setAttribute(Qt::WA_DeleteOnClose);
        big->setMinimumSize(2000, 1500);
        QMdiSubWindow *frame = ShowInWorkSpace(window_->MdiArea, big, true);
        settle();
        QVERIFY(window_->MdiArea->horizontalScrollBar()->isVisible());
        QVERIFY(window_->MdiArea->verticalScrollBar()->isVisible());
        QVERIFY(window_->MdiArea->verticalScrollBar()->maximum() > 0);
        // minimised, the frame keeps its form; the form closing itself takes
        // its frame along
        frame->showMinimized();
        settle();
        QCOMPARE(window_->MdiArea->subWindowList().size(), 1);
        frame->showNormal();
        settle();
        big->close();
        settle();
        QVERIFY(window_->MdiArea->subWindowList().isEmpty());
    }
};

QTEST_MAIN(TestWorkSpace)
#include "tst_workspace.moc"
