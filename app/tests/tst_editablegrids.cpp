#include <QtTest>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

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
#include "tfrmmain.h"

// The row keys of the program's grids whose rows belong to their form,
// pressed on the real grid of each form as its menu item opens it: Insert on
// an empty grid starts the first row; Down on the last row and Insert add a
// row, or are refused while the current row is not finished; Ctrl+Delete
// asks first and the row goes only on OK; Esc takes no row away.
class TestEditableGrids : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    TfrmMain *window_ = nullptr;

    // The first column a person can click.
    static int shownColumn(QAbstractItemView *grid)
    {
        auto *table = qobject_cast<QTableView *>(grid);
        for (int c = 0; table && c < grid->model()->columnCount(); ++c)
            if (!table->isColumnHidden(c))
                return c;
        return 0;
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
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
        // Issuing is open, whatever the day.
        for (const char *kind : {"bdcyxzk", "bdcyxdk", "jzyyxzk", "jzyyxdk"})
            for (const char *bound : {"qssj", "zzsj"})
                QVERIFY(SetSysParam("400", QString::fromLatin1(kind) + QLatin1String(bound), "99991231"));
        db_->exec("set names gbk;"
                  "insert into BDC_SWDJZB(QYNM,NSRSBH,QYID,QYMC,MZHBJ) values ('Q1','N1','ID1','测试开发公司',5);"
                  "insert into BM_CZY(CZYID,PWD,CZYNAME,CZYDLM,QYBJ) values ('101','x','张三','op1',1);");
        OperatorLogin = QStringLiteral("op1");
        OperatorId = QStringLiteral("101");
        OperatorName = QStringLiteral("张三");

        RegisterProgramForms();
        RegisteredExchangeServices().AcquireOperatingRight = [] { return true; };
        window_ = new TfrmMain;
        window_->AskOnClose = false;
        window_->show();
        window_->setGeometry(0, 0, 1280, 800);
        for (QAction *item : AllMenuItems(window_->MainMenu1))
            item->setEnabled(true);
        settle();
    }

    void cleanupTestCase()
    {
        if (window_)
            window_->close();
        settle();
        dm_.reset();
    }

    void rowKeys_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("grid");
        // The message of a row refused as unfinished; empty: an empty row may
        // be followed by another.
        QTest::addColumn<QString>("unfinished");
        QTest::addColumn<QString>("exit");

        const QString unfinished = QStringLiteral("当前行输入不完整或非法！");
        QTest::newRow("N26 real-estate invoice") << "N26" << "dbgrdhWare_BDC" << unfinished << "btncancle";
        QTest::newRow("N34 real-estate invoice, agent") << "N34" << "dbgrdhWare_BDC" << unfinished << "btncancle";
        QTest::newRow("N40 construction invoice") << "N40" << "dgeWare_BDC" << unfinished << "btnclose";
        QTest::newRow("N46 construction invoice, agent") << "N46" << "dgeWare_BDC" << unfinished << "btnclose";
        QTest::newRow("N68 client-supplied materials") << "N68" << "dbgrdhWare_BDC" << QString() << "btncancle";
        QTest::newRow("N97 declaration payments") << "N97" << "dbgrdhWare_BDC" << QString() << "btncancle";
    }

    void rowKeys()
    {
        QFETCH(QString, item);
        QFETCH(QString, grid);
        QFETCH(QString, unfinished);
        QFETCH(QString, exit);
        QVERIFY(window_->MdiArea->subWindowList().isEmpty());

        ui::ScriptedMessages boxes;
        QAction *action = window_->MenuItem(item);
        QVERIFY(action);
        action->trigger();
        settle();
        const QList<QMdiSubWindow *> frames = window_->MdiArea->subWindowList();
        QVERIFY2(frames.size() == 1, qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QWidget *form = frames.first()->widget();
        auto *g = form->findChild<QAbstractItemView *>(grid);
        QVERIFY2(g && g->isVisible() && g->isEnabled(), qPrintable(grid));
        boxes.clear();
        g->setFocus();

        // The first row.
        const int before = g->model()->rowCount();
        if (before == 0) {
            PressOnGrid(g, Qt::Key_Insert);
            QCOMPARE(g->model()->rowCount(), 1);
        } else {
            ClickGridCell(g, before - 1, shownColumn(g));
        }
        const int rows = g->model()->rowCount();
        QCOMPARE(g->currentIndex().row(), rows - 1);

        // Down on the last row and Insert: a row more, or none after an
        // unfinished one, with the reason.
        PressOnGrid(g, Qt::Key_Down);
        PressOnGrid(g, Qt::Key_Insert);
        if (unfinished.isEmpty()) {
            QCOMPARE(g->model()->rowCount(), rows + 2);
            QCOMPARE(g->currentIndex().row(), rows + 1);
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        } else {
            QCOMPARE(g->model()->rowCount(), rows);
            QCOMPARE(boxes.texts(), QStringList(2, unfinished));
        }
        // Down on a row above the last moves, adds nothing.
        const int count = g->model()->rowCount();
        if (count > 1) {
            ClickGridCell(g, 0, shownColumn(g));
            PressOnGrid(g, Qt::Key_Down);
            QCOMPARE(g->model()->rowCount(), count);
            QCOMPARE(g->currentIndex().row(), 1);
        }

        // Esc takes no row away.
        boxes.clear();
        PressOnGrid(g, Qt::Key_Escape);
        QCOMPARE(g->model()->rowCount(), count);

        // Ctrl+Delete: the grid's question; Cancel keeps the row, OK takes it.
        boxes.answer(ui::Answer::Cancel);
        PressOnGrid(g, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(g->model()->rowCount(), count);
        boxes.answer(ui::Answer::Ok);
        PressOnGrid(g, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(g->model()->rowCount(), count - 1);
        QCOMPARE(boxes.texts(), QStringList(2, QStringLiteral("是否删除当前记录?")));

        // Closed by its own button; what it asks is answered No (nothing kept).
        boxes.answer(ui::Answer::No);
        QTest::mouseClick(form->findChild<QAbstractButton *>(exit), Qt::LeftButton);
        settle();
        QVERIFY2(window_->MdiArea->subWindowList().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestEditableGrids)
#include "tst_editablegrids.moc"
