/*
 * Drives the report viewers end to end: a test picks a report through a menu command, a form or
 * global variables, the viewer runs a template over ODBC, and the result is read back from the
 * call logs, the objects on the viewer's pages or the text of a printed PDF. One database, one
 * main window and one temporary program folder, set up once, serve the whole run. QtTest calls the
 * slots in the order they are declared, so rows, globals and windows left by one test are seen by
 * the next. That is why tests close their viewers and put the seeded stock row back.
 */
#include <QtTest>

#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include "datamodule.h"
#include "declarationsforms.h"
#include "formopeners.h"
#include "globals.h"
#include "gridkeys.h"
#include "menus.h"
#include "messages.h"
#include "odbc.h"
#include "pdftext.h"
#include "qbprinter.h"
#include "qbreport.h"
#include "receiptsforms.h"
#include "reportviewers.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmbdcxmdj.h"
#include "tfrmbb.h"
#include "tfrmdjbbcx.h"
#include "tfrmmain.h"
#include "tfrmpjff.h"
#include "tfrmpjxx.h"
#include "tfrmselect.h"
#include "waitformodal.h"

namespace {

// The quote and the backslash are deliberate: pasted into an SQL literal they would end it early
// or escape the next character. A name that comes back unchanged on paper has therefore travelled
// as data.
const QString kUnitName = QStringLiteral("甲'乙\\公司");

// Flattens the pages into one list, page by page and in object order within a page. Callers lean
// on that order when they expect the figures of a line to follow its label directly.
QStringList shownTexts(QBPrinterControl *viewer)
{
    QStringList out;
    for (const PageContent &page : viewer->Paper()->pages())
        for (const auto &o : page.objects)
            out << o->attribute(QStringLiteral("Text"));
    return out;
}

// The PDF target is a setting outside the viewer, so it is set just before printing and emptied
// right after; otherwise a later print would still be aimed at this file. The return value is the
// text extracted from the finished file, not what the viewer shows.
QString printToPdf(QBPrinterControl *viewer, const QString &pdf)
{
    reportoutput::setPdfFile(pdf);
    viewer->PrintOut(false, false, false, false, true);
    reportoutput::setPdfFile(QString());
    return PdfText(pdf);
}

}  // namespace

// The statistical report viewer and the registration print viewer on the
// report engine, with the templates of the program's "qbrs" folder run on the
// test database.
class TestReportViewers : public QObject {
    Q_OBJECT
    QTemporaryDir programDir_;
    // Members are destroyed in reverse order, so the data module goes before the database it works
    // on, and the temporary folder goes last.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    TfrmMain *w_ = nullptr;

    // Kind and project reach the form through the two globals, so both must be set before it is
    // created and shown. The form has no parent; callers keep it in a QPointer because it can
    // delete itself when it closes or rejects its kind.
    Tfrmdjbbcx *openPrint(int kind, const QString &project = QString())
    {
        RegistrationReportPrintKind = kind;
        RegistrationReportProjectCode = project;
        QWidget *form = FindFormOpener(QStringLiteral("Tfrmdjbbcx"))->create(nullptr);
        form->show();
        return qobject_cast<Tfrmdjbbcx *>(form);
    }

private slots:
    // The order matters: the registry folder is named in the environment first, ProgramDir is set
    // before the templates are copied into it, and the database is up before the data module
    // connects. The main window comes last, when all it may need is in place.
    void initTestCase()
    {
        qputenv("TAVIMO_REGISTRY_DIR", programDir_.filePath(QStringLiteral("registry")).toUtf8());
        InitProgramDir(programDir_.path());
        QDir(programDir_.path()).mkpath(QStringLiteral("qbrs"));
        QDirIterator it(qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/qbrs"), {QStringLiteral("*.qbr")});
        while (it.hasNext()) {
            it.next();
            // ProgramDir is joined to the folder name without a separator, so it has to end in
            // one. Working on copies lets a test move a template away without touching the source
            // folder.
            QVERIFY(QFile::copy(it.filePath(), ProgramDir + QStringLiteral("qbrs/") + it.fileName()));
        }
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The ODBC source below is built from these same three globals, so the templates read the
        // database that the tests fill.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // The name set here is the one menuReport expects at the end of the viewer's connection
        // string.
        DsnName = QStringLiteral("tavimo_bb");
        QVERIFY(CreateOdbcDataSource(DbHost, QString::number(DbPort), DbName, DsnName));
        QVERIFY(SetSysParam("100", "bdwdsbm", "440101"));
        // The unit's name is bound as a parameter because of its quote and backslash; the plain
        // values in the block below can stand in the SQL text.
        TMySQLQuery q(&db_->admin());
        q.SetSQL(QStringLiteral("insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, QYMC, MZHBJ, DJZCLXBM, CZFPBM) "
                                "values ('Q0', 'N0', 'E0', :QYMC, 5, 1, 1)"));
        q.SetParam(QStringLiteral("QYMC"), kUnitName);
        q.ExecSQL();
        // Other tests count on these rows. The stock row covers 1001 to 1100, which is 100 numbers
        // in warehouse 1, and tests that empty the table insert it again. P01, S01 and J01 are the
        // projects printKinds opens, and the row with date 20261201, unit Q0 and number 3 is the
        // one declarationPrint asks for.
        db_->exec(QStringLiteral(
            "insert into BM_CKBM (CKBM, CKMC) values (1, '一号仓库'), (2, '二号仓库');"
            "insert into BM_PJBM (PJLX, PJBM, PJMC) values (1, 101, '不动产统一发票');"
            "insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, ZZHM) values (1, 1, 1, 101, 7, 1001, 1100);"
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, QYNM_KFDW) values ('P01', '滨江花园', '江边路1号', 'Q0');"
            "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, DZ) values ('J01', '大桥工程', '河西');"
            "insert into BDC_JSXMDJB (JSXMNM, JSXMMC, SGDZ) values ('S01', '新城建设', '城东');"
            "insert into BM_ZSPM (ZSPMBM, ZSPM) values (11, '建筑业营业税');"
            "insert into BDC_ZSQK (CZRQ, QYNM, SBH, XH, ZSPMBM, YSSR, SL, YJS, YZSJ) "
            "values (20261201, 'Q0', 3, 1, 11, 1000.00, 0.03, 30.00, 30.00);"
            "insert into ZS_BDC_FXMNSMX (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, YSSR, ZZL, SL, YJS, YZSJ,"
            " CZRQ_ZS, QYNM_ZS, SBH_ZS, XH_ZS, JSBJ, BLBJ) "
            "values (20261201, 7, '1', 1, 100, 'P01', 11, 2, 1000.00, 0, 0.03, 30.00, 30.00, 20261201, 'Q0', '3', 1, 0, 0)"));
        RegisterDeclarationsForms();
        w_ = new TfrmMain;
        w_->show();
    }
    void cleanupTestCase()
    {
        // Cleared before closing so that the window does not stop the end of the run with a
        // question.
        w_->AskOnClose = false;
        w_->close();
    }

    // The role is compared as text and only "0" selects the collecting variant: an empty role, "2"
    // and even "00" get the other template. Number 46 still has a template, while 47 lies outside
    // the table and yields an empty name.
    void templateNames_data()
    {
        QTest::addColumn<int>("reportNo");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("3 collecting") << 3 << "0" << "11.税票代征分征收品目统计.qbr";
        QTest::newRow("3 withholding") << 3 << "1" << "11.税票代扣代缴分征收品目统计.qbr";
        QTest::newRow("3 unknown role") << 3 << "" << "11.税票代扣代缴分征收品目统计.qbr";
        QTest::newRow("3 role 2") << 3 << "2" << "11.税票代扣代缴分征收品目统计.qbr";
        QTest::newRow("2 collecting") << 2 << "0" << "09.税票查询报表.qbr";
        QTest::newRow("2 other") << 2 << "00" << "10.税票查询报表.qbr";
        QTest::newRow("42") << 42 << "0" << "02.仓库用存情况表.qbr";
        QTest::newRow("46") << 46 << "0" << "07.开票员进出情况表.qbr";
        QTest::newRow("outside") << 47 << "0" << "";
    }
    void templateNames()
    {
        QFETCH(int, reportNo);
        QFETCH(QString, role);
        QFETCH(QString, name);
        QCOMPARE(ReportTemplateName(reportNo, role), name);
        // An empty name stands for no template, so there is no file to look for in that case.
        if (!name.isEmpty())
            QVERIFY(QFileInfo::exists(ReportTemplatePath(name)));
    }

    // Each template runs every query on the database with sample values.
    void everyTemplateRuns_data()
    {
        QTest::addColumn<QString>("path");
        // Data functions run after initTestCase, so the folder already holds the copies, and a
        // template added to the source folder gets its own row without any change here.
        QDirIterator it(ProgramDir + QStringLiteral("qbrs"), {QStringLiteral("*.qbr")});
        while (it.hasNext()) {
            it.next();
            QTest::newRow(qPrintable(it.fileName())) << it.filePath();
        }
    }
    void everyTemplateRuns()
    {
        QFETCH(QString, path);
        ui::ScriptedMessages boxes;
        QBReportEngine engine;
        QVERIFY(engine.Open(path));
        for (const QBReportParameter &p : engine.Parameters())
            QVERIFY2(!p.label.isEmpty(), qPrintable(p.name));
        // The same names are set whichever template is open, and "1" is only a sample: the test
        // asks whether the queries run, not what they find.
        for (const char *name : {"XMNM", "SBLX", "CZRQ", "QYNM", "SBH", "KSRQ", "JSRQ"})
            engine.SetParameter(QLatin1String(name), QStringLiteral("1"));
        engine.SetParameter(QStringLiteral("DKDWMC"), kUnitName);
        engine.DataConnection().ConnectionString = QStringLiteral("Data Source=") + DsnName;
        // The connection string carries no password, so it has to come from this source, and it
        // must be installed before Report() opens the connection. It is set on the class, not on
        // this one engine.
        QBReportEngine::setPasswordSource([] { return TestDatabase::password(); });
        QVERIFY(engine.Report());
        QVERIFY2(engine.LastError().isEmpty(), qPrintable(engine.LastError()));
        QVERIFY(boxes.texts().isEmpty());
    }

    // A menu item: the viewer's calls in order, the unit's name as data and the
    // warehouse stock on paper; the next report replaces the viewer.
    void menuReport()
    {
        ui::ScriptedMessages boxes;
        QVERIFY(w_->RunMenuCommand(QStringLiteral("N61")));
        QCOMPARE(ReportNo, 41);
        // A QPointer turns null when its object is deleted, which lets the test tell a viewer that
        // was really destroyed from one that was merely hidden or replaced in FrmBB.
        QPointer<TFrmBB> form(FrmBB);
        QVERIFY(form);
        QCOMPARE(w_->MdiArea->activeSubWindow()->widget(), form.data());
        QCOMPARE(form->windowTitle(), QStringLiteral("报表查询"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));

        const QStringList engineCalls = form->Engine->Log().lines();
        QCOMPARE(engineCalls.first(), QStringLiteral("Open(%1qbrs/01.仓库结存情况表.qbr)").arg(ProgramDir));
        // The second call must hand over the unit's name exactly as stored, with quote and
        // backslash unescaped.
        QCOMPARE(engineCalls.at(1),
                 QStringLiteral("SetParameter(DKDWMC,%1,false,本单位名称,0,false,,,false,,false,,,)").arg(kUnitName));
        QCOMPARE(form->Engine->DataConnection().ConnectionString,
                 QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=tavimo_bb"));
        QStringList viewerCalls = form->QBPrinter1->Log().lines();
        // Whatever the viewer logged before it emptied its paper list is cut off, and the filter
        // keeps only the calls on paper, alignment, display and zoom, so other calls in between do
        // not disturb the comparison.
        viewerCalls = viewerCalls.mid(viewerCalls.indexOf(QStringLiteral("PaperList.RemoveAll()")));
        QCOMPARE(viewerCalls.filter(QRegularExpression("^(PaperList|AddPaper|Paper=|Align|LogDisplay|ZoomRatio)")),
                 (QStringList{"PaperList.RemoveAll()", "AddPaper(Demo,)", "Paper=Demo", "PaperList.Item(0)", "PaperList.Item(0)",
                              "Paper=Demo", "Align=alClient", "LogDisplay=true", "ZoomRatio=100"}));
        QVERIFY(shownTexts(form->QBPrinter1).contains(QStringLiteral("一号仓库")));
        const QString text = printToPdf(form->QBPrinter1, programDir_.filePath(QStringLiteral("41.pdf")));
        // 1100 is the last number of the seeded stock row, so finding it shows that the row itself
        // was printed and not just its headings.
        QVERIFY2(text.contains(kUnitName) && text.contains(QStringLiteral("一号仓库"))
                     && text.contains(QStringLiteral("不动产统一发票")) && text.contains(QStringLiteral("1100")),
                 qPrintable(text));
        // The table must still hold its single unit after the report has run with that unit's
        // awkward name as a parameter.
        QCOMPARE(db_->count(QStringLiteral("select count(*) from BDC_SWDJZB")), 1);

        QVERIFY(w_->RunMenuCommand(QStringLiteral("N71")));
        // A deferred delete waits for the event loop, which does not run between these lines.
        // Sending the posted events by hand carries it out now; without this the old viewer would
        // still be alive at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
        QVERIFY(FrmBB);
        QCOMPARE(FrmBB->Engine->TemplatePath(), ProgramDir + QStringLiteral("qbrs/07.开票员进出情况表.qbr"));

        form = FrmBB;
        // Closing from the viewer's own control must end the form as well, and its destruction
        // must reset FrmBB, since other code takes a non-null FrmBB for an open viewer.
        form->QBPrinter1->requestClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
        QVERIFY(FrmBB == nullptr);
    }

    // The stock reports read what the stock screens write: an intake of 100
    // into the warehouse and 50 issued to an issuer. The warehouse holds 50;
    // the issuer's stock is no warehouse's.
    void stockReportsMatchTheJournal_data()
    {
        // The figures follow from 100 taken in and 50 given out: the balance shows 100 - 50 = 50,
        // the use report shows 100, 50 and 50, and the in and out report shows 100 and 50.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("summary");  // the texts of the total line
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("N61 balance") << "N61" << QStringList{"合计", "50"} << QStringList{"票据仓库", "51", "100"};
        QTest::newRow("N62 use") << "N62" << QStringList{"合计", "100", "50", "50"} << QStringList{"票据仓库", "完税证"};
        QTest::newRow("N63 in and out") << "N63" << QStringList{"合计", "100", "50"}
                                        << QStringList{"票据仓库", "张三", "20261201", "20261202"};
    }
    void stockReportsMatchTheJournal()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, summary);
        QFETCH(QStringList, shown);
        // The journal has 100 pieces with CZLX 1, numbers 1 to 100, and 50 with CZLX 4, numbers 1
        // to 50. The stock is split to match: 51 to 100 under CKLX 1 and 1 to 50 under CKLX 2. A
        // report that ignored CKLX would give a balance of 100 instead of 50.
        db_->exec(QStringLiteral(
            "delete from BDC_PJJC; delete from BDC_PJZJMXB;"
            "replace into BM_PJBM (PJLX, PJBM, PJMC) values (2, 101, '完税证');"
            "replace into BM_CZY (CZYID, PWD, CZYNAME, CZYDLM, QYBJ) values ('7', '', '张三', 'zs', 1);"
            "insert into BDC_PJZJMXB (PZHM, XH, PJLXBM, PJBM, ZGBM, PJSL, QSHM, ZZHM, CZLX, HXLX, CZYBM, CZSJ, KPYBM) "
            "values (1, 1, 2, 101, 5, 100, 1, 100, 1, null, 1, 20261201, null), "
            "(2, 1, 2, 101, 5, 50, 1, 50, 4, 0, 1, 20261202, 7);"
            "insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) values "
            "(10, 1, 2, 101, 5, 51, 50, 100, 1, 20261202), (7, 2, 2, 101, 5, 1, 50, 50, 1, 20261202);"));
        ui::ScriptedMessages boxes;
        QVERIFY(w_->RunMenuCommand(item));
        QVERIFY(FrmBB);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        const QStringList texts = shownTexts(FrmBB->QBPrinter1);
        // The label may occur earlier on the pages, so the last one is taken as the total line.
        // The texts straight after it must be the expected figures, for N62 "合计", "100", "50",
        // "50".
        const int total = int(texts.lastIndexOf(QStringLiteral("合计")));
        QVERIFY(total >= 0);
        QCOMPARE(texts.mid(total, summary.size()), summary);
        const QString pdf = printToPdf(FrmBB->QBPrinter1, programDir_.filePath(item + QStringLiteral(".pdf")));
        for (const QString &s : shown)
            QVERIFY2(pdf.contains(s), qPrintable(s + QStringLiteral(" not in\n") + pdf));
        // Deleting the MDI window takes the viewer inside it along, so the next row starts without
        // one.
        delete w_->MdiArea->activeSubWindow();
        // The stock of the other tests back.
        db_->exec(QStringLiteral("delete from BDC_PJJC; delete from BDC_PJZJMXB;"
                                 "insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, ZZHM) values "
                                 "(1, 1, 1, 101, 7, 1001, 1100);"));
    }

    // The stock screens as a user works them: 100 invoices taken into the
    // warehouse, 50 of them issued to an issuer. Each warehouse report,
    // opened from its menu item and printed with its print button, shows the
    // figures the journal holds.
    void stockReportsAfterTheScreens_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("total");  // the journal sums the total line shows, in order
        QTest::newRow("N61 balance") << "N61" << QStringList{"rest"};
        QTest::newRow("N62 use") << "N62" << QStringList{"in", "out", "rest"};
        QTest::newRow("N63 in and out") << "N63" << QStringList{"in", "out"};
    }
    // Nothing is written to the stock or the journal directly here: the intake and issue screens
    // do it by clicks and keys. The expected totals are then summed from the tables, so the report
    // is compared with what the screens really booked.
    void stockReportsAfterTheScreens()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, total);
        RegisterReceiptsFormOpeners();
        // Triggering a disabled action does nothing, so the items are enabled first, whatever
        // rights the main window applied.
        for (QAction *a : AllMenuItems(w_->MainMenu1))
            a->setEnabled(true);
        // The BDC_LSFPLY row offers numbers 1 to 100 of FPBM 101 and ZGBM 7, the range the intake
        // enters below, and the BM_PZZGB row gives that pair the code D101 expected in the combo
        // box.
        db_->exec(QStringLiteral(
            "delete from BDC_PJJC; delete from BDC_PJZJMXB; delete from BDC_PJDT; delete from BDC_LSFPLY;"
            "replace into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, 101, 7, '甲', 'D101', 1);"
            "insert into BDC_LSFPLY (GUID, FPBM, ZGBM, QSHM, ZZHM) values ('G1', 101, 7, 1, 100);"
            "replace into BM_CZY (CZYID, PWD, CZYNAME, CZYDLM, QYBJ) values ('7', '', '张三', 'zs', 1);"));
        // Whatever happens, the other tests find their stock and no window left.
        auto restore = qScopeGuard([this] {
            // A failed check returns from the test at once, possibly between setting this variable
            // and clearing it further down. Clearing it here too keeps later prints from going to
            // this test's file.
            qunsetenv("TAVIMO_PRINT_PDF");
            // The list is a copy of the window pointers, so deleting windows while walking through
            // it is fine.
            for (QMdiSubWindow *f : w_->MdiArea->subWindowList())
                delete f;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            db_->exec(QStringLiteral("delete from BDC_PJJC; delete from BDC_PJZJMXB; delete from BDC_PJDT;"
                                     "delete from BDC_LSFPLY; insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, "
                                     "ZZHM) values (1, 1, 1, 101, 7, 1001, 1100);"));
        });
        ui::ScriptedMessages boxes;
        // Finds an open form by the object name of the widget inside its MDI window and gives null
        // when there is none, which the callers check before using it.
        auto frameOf = [this](const char *name) -> QWidget * {
            for (QMdiSubWindow *f : w_->MdiArea->subWindowList())
                if (f->widget() && f->widget()->objectName() == QLatin1String(name))
                    return f->widget();
            return nullptr;
        };
        // The result is null when no child has that name, and the casts on it are static, so a
        // control renamed in a form has to be renamed in this test as well.
        auto control = [](QWidget *form, const char *name) { return form->findChild<QWidget *>(QLatin1String(name)); };

        // Intake: the invoice kind from its list, its code, start 1, 100 copies.
        w_->MenuItem(QStringLiteral("N72"))->trigger();
        QWidget *intake = frameOf("frmsgpjrk");
        QVERIFY(intake);
        // This has to be arranged before the click, because the click does not return while the
        // selection dialog is modal. The first function yields null until that dialog is the
        // active one; the second then picks its first row.
        WhenModal([] { return qobject_cast<TFrmselect *>(QApplication::activeModalWidget()); }, [] {
            auto *list = qobject_cast<TFrmselect *>(QApplication::activeModalWidget());
            DoubleClickGridCell(list->Grid(), 0, 0);
        });
        QTest::mouseClick(control(intake, "btnSelect"), Qt::LeftButton);
        auto *code = static_cast<QComboBox *>(control(intake, "cmbFPDM"));
        // Choosing the kind may leave the code list without a selection; one Down key then takes
        // the first entry, as a user would.
        if (code->currentIndex() < 0) {
            code->setFocus();
            QTest::keyClick(code, Qt::Key_Down);
        }
        QCOMPARE(code->currentText(), QStringLiteral("D101"));
        QTest::keyClicks(control(intake, "edtQSHM"), QStringLiteral("1"));
        QTest::keyClicks(control(intake, "edtFS"), QStringLiteral("100"));
        QTest::mouseClick(control(intake, "btnRK"), Qt::LeftButton);
        // The whole list is compared, so a second message, such as a warning next to the success,
        // fails the test too.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("入库成功！")});
        QTest::mouseClick(control(intake, "btnClose"), Qt::LeftButton);

        // Issue: the issuer, the warehouse stock picked, 50 copies, booked.
        boxes.clear();
        w_->MenuItem(QStringLiteral("N11"))->trigger();
        QWidget *issue = frameOf("frmPJFF");
        QVERIFY(issue);
        auto *issuer = static_cast<QComboBox *>(control(issue, "cmbKPY"));
        issuer->setFocus();
        QTest::keyClick(issuer, Qt::Key_Down);
        QCOMPARE(issuer->currentText(), QStringLiteral("张三"));
        // Here the dialog is recognised by its global pointer, which is non-null once it exists.
        // As with the intake, the handler must be waiting before the stock button is pressed.
        WhenModal([] { return FrmPJXX; }, [] {
            auto *stock = FrmPJXX->findChild<QTableWidget *>(QStringLiteral("grdKC"));
            ClickGridCell(stock, 0, 0);
            QTest::mouseClick(FrmPJXX->findChild<QWidget *>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        QTest::mouseClick(control(issue, "btnKC"), Qt::LeftButton);
        auto *lines = static_cast<QTableWidget *>(control(issue, "grdPJ"));
        QCOMPARE(lines->rowCount(), 1);
        // Entering the count makes the form work out the end number: start 1 and 50 copies give 1
        // + 50 - 1 = 50, shown padded to ten digits. The check below retries because the cell may
        // be updated a little after the typing.
        QVERIFY(TypeIntoGridCell(lines, 0, 2, QStringLiteral("50")));
        QTRY_COMPARE(lines->item(0, 4)->text(), QStringLiteral("0000000050"));
        QTest::mouseClick(control(issue, "btnOK"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("票据发放成功。")});
        QTest::mouseClick(control(issue, "btnExit"), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Intake and issue are told apart by CZLX 1 and 4, and the rest counts CKLX 1 only, which
        // leaves out the 50 now held by the issuer.
        const QHash<QString, QString> sums = {
            {QStringLiteral("in"), db_->value("select sum(PJSL) from BDC_PJZJMXB where CZLX=1")},
            {QStringLiteral("out"), db_->value("select sum(PJSL) from BDC_PJZJMXB where CZLX=4")},
            {QStringLiteral("rest"), db_->value("select sum(JCSJ) from BDC_PJJC where CKLX=1")}};
        // Fixing the sums first matters: if the screens had booked nothing, a report without
        // figures could otherwise agree with empty sums.
        QCOMPARE(sums.value("in"), QStringLiteral("100"));
        QCOMPARE(sums.value("out"), QStringLiteral("50"));
        QCOMPARE(sums.value("rest"), QStringLiteral("50"));

        // The report from its menu item, printed with its print button.
        boxes.clear();
        w_->MenuItem(item)->trigger();
        QVERIFY(FrmBB);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        const QString pdf = programDir_.filePath(item + QStringLiteral("-screens.pdf"));
        // The target must be set before the button is pressed, since this print goes through the
        // viewer's own button and not through printToPdf.
        qputenv("TAVIMO_PRINT_PDF", pdf.toLocal8Bit());
        // The button is the widget its toolbar made for the action, found by the caption. It stays
        // null when no toolbar carries such an action.
        QWidget *print = nullptr;
        for (QToolBar *bar : FrmBB->findChildren<QToolBar *>())
            for (QAction *a : bar->actions())
                if (a->text() == QStringLiteral("打印"))
                    print = bar->widgetForAction(a);
        QVERIFY(print);
        QTest::mouseClick(print, Qt::LeftButton);
        qunsetenv("TAVIMO_PRINT_PDF");
        QVERIFY(PdfText(pdf).contains(QStringLiteral("票据仓库")));
        // The figures of the total line, read in the page's layout.
        QProcess reader;
        // The pdftotext program must be installed on the test machine; if it cannot start,
        // waitForFinished returns false and the test fails. The layout option keeps words printed
        // side by side on one line, and the final dash sends the text to standard output.
        reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(30000));
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        QString totalLine;
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("合计")))
                totalLine = line;
        // Only words that are whole numbers count, so a line such as "合计 100 50 50" leaves 100,
        // 50, 50. They must equal the expected sums in number and in order.
        QStringList figures;
        for (const QString &word : totalLine.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            bool number = false;
            word.toLongLong(&number);
            if (number)
                figures << word;
        }
        QStringList expected;
        for (const QString &t : total)
            expected << sums.value(t);
        QVERIFY2(figures == expected, qPrintable(figures.join(QLatin1Char(' ')) + QStringLiteral("\n") + text));
    }

    // N53 is the item whose template depends on the role, so it gets three rows, one with an empty
    // role; the others are run with "1" only.
    void menuItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("N53 collecting") << "N53" << "0" << "11.税票代征分征收品目统计.qbr";
        QTest::newRow("N53 withholding") << "N53" << "1" << "11.税票代扣代缴分征收品目统计.qbr";
        QTest::newRow("N53 no role") << "N53" << "" << "11.税票代扣代缴分征收品目统计.qbr";
        QTest::newRow("N54") << "N54" << "1" << "12.对账单查询.qbr";
        QTest::newRow("N62") << "N62" << "1" << "02.仓库用存情况表.qbr";
        QTest::newRow("N63") << "N63" << "1" << "03.仓库进出情况表.qbr";
        QTest::newRow("N64") << "N64" << "1" << "04.开票员结存情况表.qbr";
        QTest::newRow("N65") << "N65" << "1" << "05.开票员用存报表.qbr";
    }
    void menuItems()
    {
        QFETCH(QString, item);
        QFETCH(QString, role);
        QFETCH(QString, name);
        // The role has to be set before the command, because the template is chosen while the
        // viewer opens. The global keeps the last row's value afterwards.
        UnitRoleKind = role;
        ui::ScriptedMessages boxes;
        QVERIFY(w_->RunMenuCommand(item));
        QVERIFY(FrmBB);
        QCOMPARE(FrmBB->Engine->TemplatePath(), ProgramDir + QStringLiteral("qbrs/") + name);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        delete w_->MdiArea->activeSubWindow();
        // The viewer must clear its global when its window is deleted directly, not only when it
        // is closed by its own control.
        QVERIFY(FrmBB == nullptr);
    }

    // A missing template, or a number outside the table: the engine's message,
    // an empty page, no crash.
    void missingTemplate_data()
    {
        QTest::addColumn<int>("reportNo");
        QTest::addColumn<QString>("text");
        QTest::newRow("outside") << 47 << "报表文件不存在：";
        QTest::newRow("missing") << 5 << "报表文件不存在：发票开具情况.qbr";
    }
    void missingTemplate()
    {
        QFETCH(int, reportNo);
        QFETCH(QString, text);
        const QString moved = programDir_.filePath(QStringLiteral("moved.qbr"));
        // The template is moved away in both rows, though only number 5 refers to it, and it is
        // moved back at the end so that the next row finds it in place.
        QVERIFY(QFile::rename(ReportTemplatePath(QStringLiteral("发票开具情况.qbr")), moved));
        ui::ScriptedMessages boxes;
        ReportNo = reportNo;
        // The viewer is built without the menu, so ReportNo must already be set. For 47 the
        // template name is empty, and the message therefore ends right after its colon.
        FrmBB = new TFrmBB;
        FrmBB->show();
        QCOMPARE(boxes.texts(), QStringList{text});
        QCOMPARE(FrmBB->QBPrinter1->PageCount(), 1);
        delete FrmBB;
        QVERIFY(FrmBB == nullptr);
        QVERIFY(QFile::rename(moved, ReportTemplatePath(QStringLiteral("发票开具情况.qbr"))));
    }

    void printKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::newRow("real estate") << 1 << "P01" << "不动产项目登记情况表" << "滨江花园";
        QTest::newRow("investment") << 2 << "S01" << "建设项目登记情况表" << "新城建设";
        QTest::newRow("works") << 3 << "J01" << "建筑项目登记情况表" << "大桥工程";
    }
    // The form comes from the opener registry, as in the program, and the same registry must
    // report it as the open instance until it is closed.
    void printKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, project);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        ui::ScriptedMessages boxes;
        QPointer<Tfrmdjbbcx> form = openPrint(kind, project);
        QCOMPARE(form->PrintKind, kind);
        QCOMPARE(form->windowTitle(), caption);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        const QStringList calls = form->Engine->Log().lines();
        // These kinds take exactly two parameters, the project first and the unit second, directly
        // after the first logged call.
        QCOMPARE(calls.filter("SetParameter(").size(), 2);
        QCOMPARE(calls.at(1), QStringLiteral("SetParameter(XMNM,%1)").arg(project));
        QVERIFY(calls.at(2).startsWith(QStringLiteral("SetParameter(DKDWMC,")));
        // Unlike TFrmBB, this form never touches LogDisplay.
        QVERIFY(form->QBPrinter1->Log().lines().filter("LogDisplay").isEmpty());
        const QString text = printToPdf(form->QBPrinter1, programDir_.filePath(caption + ".pdf"));
        QVERIFY2(text.contains(shown) && text.contains(kUnitName) && text.contains(caption), qPrintable(text));

        QCOMPARE(FindFormOpener(QStringLiteral("Tfrmdjbbcx"))->instance(), form.data());
        form->QBPrinter1->requestClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
        QVERIFY(frmdjbbcx == nullptr);
    }

    // The real-estate project form's "打印" opens kind 1 on its project; a
    // second press while the viewer is open does nothing.
    void projectFormPrint()
    {
        ui::ScriptedMessages boxes;
        auto *project = new Tfrmbdcxmdj;
        project->CurrentKey = QStringLiteral("P01");
        project->Button1Click();
        QPointer<Tfrmdjbbcx> form(frmdjbbcx);
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->PrintKind, 1);
        QCOMPARE(form->ProjectCode, QStringLiteral("P01"));
        QVERIFY(shownTexts(form->QBPrinter1).contains(QStringLiteral("滨江花园")));
        // No project P02 is seeded. The press must leave the viewer on P01: the pointer is
        // unchanged and the log still has a single Open call.
        project->CurrentKey = QStringLiteral("P02");
        project->Button1Click();
        QCOMPARE(frmdjbbcx, form.data());
        QCOMPARE(form->Engine->Log().lines().filter("Open(").size(), 1);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        delete form;
        delete project;
    }

    // Kind 4 takes its input from the form's own fields instead of the two globals, so all of them
    // are filled before show(), which runs the report. Date, unit and number select the seeded row
    // with the amount 1000.00.
    void declarationPrint()
    {
        ui::ScriptedMessages boxes;
        frmdjbbcx = new Tfrmdjbbcx;
        QPointer<Tfrmdjbbcx> form(frmdjbbcx);
        form->PrintKind = 4;
        form->DeclKind = "1";
        form->DeclDate = "20261201";
        form->DeclUnit = "Q0";
        form->DeclSerial = "3";
        form->TaxRegNo = "440101";
        form->BusinessAddress = "江边路1号";
        form->TaxpayerFullName = kUnitName;
        form->EconomicType = "私营";
        form->BankName = "工商银行";
        form->AccountNo = "6222";
        form->show();
        QCOMPARE(form->windowTitle(), QStringLiteral("综合申报打印"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        const QStringList sets = form->Engine->Log().lines().filter("SetParameter(");
        // The first ten parameters are checked by name, value and order; the eleventh is only
        // counted.
        QCOMPARE(sets.mid(0, 10),
                 (QStringList{"SetParameter(SBLX,1)", "SetParameter(CZRQ,20261201)", "SetParameter(QYNM,Q0)",
                              "SetParameter(SBH,3)", "SetParameter(DSBM,440101)", "SetParameter(YYDZ,江边路1号)",
                              "SetParameter(NSRQC," + kUnitName + ")", "SetParameter(JJLX,私营)",
                              "SetParameter(KHYH,工商银行)", "SetParameter(ZH,6222)"}));
        QCOMPARE(sets.size(), 11);
        QVERIFY(form->QBPrinter1->Log().lines().filter("LogDisplay").isEmpty());
        const QString text = printToPdf(form->QBPrinter1, programDir_.filePath("decl.pdf"));
        QVERIFY2(text.contains(QStringLiteral("建筑业营业税")) && text.contains(QStringLiteral("1000.00"))
                     && text.contains(QStringLiteral("工商银行")),
                 qPrintable(text));
        delete form;
    }

    // Kinds 1 to 4 are in use, so 5 is refused before the engine gets any call. The form still
    // exists when show() returns, which is why its caption can be read before the deferred delete
    // is carried out.
    void invalidKind()
    {
        ui::ScriptedMessages boxes;
        QPointer<Tfrmdjbbcx> form = openPrint(5, QStringLiteral("P01"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("无效的参数！")});
        QCOMPARE(form->windowTitle(), QStringLiteral("无效的参数"));
        QVERIFY(form->Engine->Log().lines().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
        QVERIFY(frmdjbbcx == nullptr);
    }

    // Every row of a long report reaches the printer.
    void longReportPrintsEveryPage()
    {
        // Each row adds numbers 1 to 10 to warehouse 2 under its own ZGBM, from 100 to 10099. That
        // makes 10000 x 10 = 100000 there, and 100100 with the 100 seeded in warehouse 1. The rows
        // are not removed, so a test that counts stock has to be declared before this one.
        QStringList rows;
        for (int i = 0; i < 10000; ++i)
            rows << QStringLiteral("(2, 1, 1, 101, %1, 1, 10)").arg(i + 100);
        db_->exec(QStringLiteral("insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, ZZHM) values ")
                  + rows.join(','));
        ui::ScriptedMessages boxes;
        ReportNo = 41;
        FrmBB = new TFrmBB;
        FrmBB->show();
        const int pages = FrmBB->QBPrinter1->PageCount();
        QVERIFY(pages > 100);
        const QString pdf = programDir_.filePath(QStringLiteral("long.pdf"));
        const QString text = printToPdf(FrmBB->QBPrinter1, pdf);
        // The page count of the file is compared with the viewer's, so a print that stops early is
        // noticed; 10099 belongs to the last row inserted.
        QCOMPARE(PdfPageCount(pdf), pages);
        QVERIFY(text.contains(QStringLiteral("10099")));
        // the second warehouse's subtotal and the total with the first's 100
        QVERIFY(text.contains(QStringLiteral("100000")) && text.contains(QStringLiteral("100100")));
        delete FrmBB;
    }
};

// Supplies main() and runs the slots. The class is declared in a source file, so its generated moc
// code has to be included below it.
QTEST_MAIN(TestReportViewers)
#include "tst_reportviewers.moc"
