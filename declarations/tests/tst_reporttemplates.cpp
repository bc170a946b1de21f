/*
 * Prints reports into PDF files and compares the words read back with lines that SQL builds from
 * the same tables. The set-up runs once: it fills a temporary program folder with the templates,
 * connects the database, creates the ODBC source the reports read through and opens the main
 * window. reports() then takes its cases from a table of report, role and expected lines, while
 * the two declaration tests share printDeclaration(). The database, the main window and globals
 * such as UnitRoleKind and FrmBB are shared, so each case sets what it needs and removes its
 * viewer.
 */
#include <QtTest>

#include <QDirIterator>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "datamodule.h"
#include "declarationsforms.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "odbc.h"
#include "pdftext.h"
#include "qbprinter.h"
#include "qbreport.h"
#include "reportfixture.h"
#include "reportviewers.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmbb.h"
#include "tfrmdjbbcx.h"
#include "tfrmmain.h"

namespace {

// The target file is a global setting of the report output, so it is set just around the print and
// cleared afterwards; otherwise a later print would go to the same file. Returns the path so that
// the call can be nested.
QString printToPdf(QBPrinterControl *viewer, const QString &pdf)
{
    reportoutput::setPdfFile(pdf);
    viewer->PrintOut(false, false, false, false, true);
    reportoutput::setPdfFile(QString());
    return pdf;
}

}  // namespace

// Every report template that a menu item or a form opens, printed from a
// fixture to PDF and read back: each figure equals a sum the test takes
// from the tables itself, each label sits on its own row.
class TestReportTemplates : public QObject {
    Q_OBJECT
    QTemporaryDir programDir_;
    // Filled once and not reset between tests; the test functions only select from it.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    // Created in initTestCase() after the forms are registered and used by all menu cases;
    // cleanupTestCase() closes it.
    TfrmMain *w_ = nullptr;

    // The lines the test expects: each SQL gives one whole printed line.
    QStringList expectedLines(const QStringList &sqls)
    {
        // The lines come back in the order of the SQLs. concat gives NULL as soon as one argument
        // is NULL, so the fixture has to fill each column used in an expected line.
        QStringList out;
        for (const QString &sql : sqls)
            out << db_->value(sql);
        return out;
    }

    // Prints one declaration of unit Q0 in the viewer's print kind 4 and returns its words with
    // their positions, which the title check needs. The fields select the declaration and must be
    // set before show().
    QList<PdfWord> printDeclaration(const QString &kind, const QString &date, const QString &serial)
    {
        ui::ScriptedMessages boxes;
        frmdjbbcx = new Tfrmdjbbcx;
        // A QPointer becomes null if the form is destroyed elsewhere, so the delete further down
        // cannot free it twice.
        QPointer<Tfrmdjbbcx> form(frmdjbbcx);
        form->PrintKind = 4;
        form->DeclKind = kind;
        form->DeclDate = date;
        form->DeclUnit = QStringLiteral("Q0");
        form->DeclSerial = serial;
        form->show();
        const QString pdf = printToPdf(form->QBPrinter1, programDir_.filePath(QStringLiteral("decl%1.pdf").arg(kind)));
        delete form;
        // On failure QVERIFY2 executes a bare return, which does not compile in a function that
        // returns a value. The lambda takes that return; the failure is recorded and the words are
        // still read.
        [&] { QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n'))); }();
        return PdfWords(pdf);
    }

private slots:
    void initTestCase()
    {
        // Set first, before other program code runs, so that the registry folder lies inside the
        // temporary directory and disappears with it.
        qputenv("TAVIMO_REGISTRY_DIR", programDir_.filePath(QStringLiteral("registry")).toUtf8());
        InitProgramDir(programDir_.path());
        QDir(programDir_.path()).mkpath(QStringLiteral("qbrs"));
        // Takes the .qbr files of the top folder only, not of subfolders. ProgramDir is joined
        // without a slash and so has to end in one. QFile::copy refuses to overwrite, so an
        // existing target would fail the test here.
        QDirIterator it(qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/qbrs"), {QStringLiteral("*.qbr")});
        while (it.hasNext()) {
            it.next();
            QVERIFY(QFile::copy(it.filePath(), ProgramDir + QStringLiteral("qbrs/") + it.fileName()));
        }
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        DsnName = QStringLiteral("tavimo_templates");
        // Points at the same host, port and database as the program's own connection, so the
        // reports and the expected lines read the same rows.
        QVERIFY(CreateOdbcDataSource(DbHost, QString::number(DbPort), DbName, DsnName));
        // The data source above is created without a password; the report engine gets it from this
        // function instead.
        QBReportEngine::setPasswordSource([] { return TestDatabase::password(); });
        // Loaded before the main window opens and a report is printed; the expected values are
        // read from it later, case by case.
        db_->exec(QString::fromUtf8(kReportFixture));
        RegisterDeclarationsForms();
        w_ = new TfrmMain;
        w_->show();
    }
    void cleanupTestCase()
    {
        // Keeps the window from asking before it closes, which would leave the run waiting for an
        // answer.
        w_->AskOnClose = false;
        w_->close();
    }

    // One row per report: how it is opened ("N.." a menu item, "#n" the
    // report number, "kind n" the print viewer on a project), the lines it
    // must print (each the text of an SQL of the test's own) and texts it
    // must not print.
    void reports_data()
    {
        // The columns differ in strictness: an entry of "lines" must equal a whole printed line,
        // while one of "absent" must not occur even as part of a line. The role is stored in
        // UnitRoleKind and can change which report a menu item gives.
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("absent");
        // the lines of valid receipts: a summary payment document is none
        const QString validReceiptLines = QStringLiteral("from BDC_KP k where k.ZT = 0 and k.PZBM <> 99999");
        QTest::newRow("税票分征收品目统计 (代征)")
            << "N53" << "0"
            << QStringList{
                   // per item: the receipts, the lines' base and tax of valid receipts
                   "select concat(p.ZSPM, ' ', count(distinct k.SPH), ' ', sum(q.YSSR), ' ', sum(k.KPJE)) from BDC_KP k, "
                   "BDC_ZSQK q, BM_ZSPM p where k.ZT = 0 and k.PZBM <> 99999 and q.CZRQ = k.CZRQ and q.QYNM = k.QYNM "
                   "and q.SBH = k.SBH and q.XH = k.XH and p.ZSPMBM = q.ZSPMBM and q.ZSPMBM = 1020900",
                   "select concat('土地使用税 1 ', (select YSSR from BDC_ZSQK where SBH = 11 and XH = 2), ' ', "
                   "(select KPJE from BDC_KP where SPH = 5001 and XH = 2))",
                   // the total counts each receipt once, also one with lines of two items
                   "select concat('合计 ', count(distinct SPH), ' ', (select sum(YSSR) from BDC_ZSQK where SBH in (11, 12)), "
                   "' ', sum(KPJE)) " + validReceiptLines}
            << QStringList{"2000.00", "94.00", "合计 3", "1820.00 101.00"};
        // The same menu item N53 as above, but role 1 takes its figures from BDC_KJBGB instead of
        // BDC_KP and BDC_ZSQK.
        QTest::newRow("税票分征收品目统计 (代扣代缴)")
            << "N53" << "1"
            << QStringList{"select concat('建筑业 1 ', sum(YSSR), ' ', sum(YZSJ)) from BDC_KJBGB where SPH = 6001",
                           "select concat('合计 2 ', sum(YSSR), ' ', sum(YZSJ)) from BDC_KJBGB where ZT = 0"}
            << QStringList{"3200.00", "96.00"};
        // one line per receipt, named for whom it was issued (the walk-in
        // payer of 5002, not the counter's walk-in account)
        QTest::newRow("对帐单查询")
            << "N54" << "1"
            << QStringList{"select concat(KPRQ, ' 5001 甲公司 ', sum(KPJE)) from BDC_KP where SPH = 5001",
                           "select concat('小计 ', sum(KPJE)) from BDC_KP where SPH = 5001",
                           "select concat('合计 ', sum(KPJE)) " + validReceiptLines,
                           "select concat(KPRQ, ' 5002 王小二 ', KPJE) from BDC_KP where SPH = 5002"}
            << QStringList{"5003", "5004", "7001", "门征户"};
        // the stock in hand, each run under its series' text
        QTest::newRow("仓库结存情况表")
            << "N61" << "1"
            << QStringList{"select concat('通用完税证 演地完电 ', QSHM, ' ', ZZHM, ' ', ZZHM - QSHM + 1) from BDC_PJJC",
                           "select concat('合计 ', sum(ZZHM - QSHM + 1)) from BDC_PJJC"}
            << QStringList{};
        // A run includes both its ends, hence the + 1: numbers 101 to 200 are 200 - 101 + 1 = 100
        // pieces. The detail line is that of KPYBM 7, the total covers the whole of BDC_PJDT.
        QTest::newRow("开票员结存情况表")
            << "N64" << "1"
            << QStringList{"select concat('通用完税证 演地完电 ', DQSYHM, ' ', ZZHM, ' ', ZZHM - DQSYHM + 1) from BDC_PJDT "
                           "where KPYBM = 7",
                           "select concat('合计 ', sum(ZZHM - DQSYHM + 1)) from BDC_PJDT"}
            << QStringList{};
        // A comparison counts as 1 or 0 in the SQL, so PJSL * (CZLX = 4) adds a quantity only for
        // that kind. A row with CZLX 5 and PJSL 30 adds 0, 30 and 0 to the three sums. The last
        // figure is the stock left in BDC_PJDT, not a sum of movements.
        QTest::newRow("开票员用存报表")
            << "N65" << "1"
            << QStringList{"select concat('通用完税证 ', sum(PJSL * (CZLX = 4)), ' ', sum(PJSL * (CZLX = 5)), ' ', "
                           "sum(PJSL * (CZLX = 6)), ' ', (select ZZHM - DQSYHM + 1 from BDC_PJDT where KPYBM = 8)) "
                           "from BDC_PJZJMXB where KPYBM = 8 and CZLX in (4, 5, 6)",
                           "select concat('合计 ', sum(PJSL * (CZLX = 4)), ' ', sum(PJSL * (CZLX = 5)), ' ', "
                           "sum(PJSL * (CZLX = 6)), ' ', (select sum(ZZHM - DQSYHM + 1) from BDC_PJDT)) from BDC_PJZJMXB"}
            << QStringList{"开票员： 1", "100"};
        // The detail line is a row with CZLX 5, so its quantity belongs in the middle of the three
        // quantity columns, with 0 on either side.
        QTest::newRow("开票员结报情况表")
            << "N71" << "1"
            << QStringList{"select concat(CZSJ, ' ', PZHM, ' 通用完税证 发放退回 ', QSHM, ' ', ZZHM, ' 0 ', PJSL, ' 0') "
                           "from BDC_PJZJMXB where CZLX = 5",
                           "select concat('合计 ', sum(PJSL * (CZLX = 4)), ' ', sum(PJSL * (CZLX = 5)), ' ', "
                           "sum(PJSL * (CZLX = 6))) from BDC_PJZJMXB"}
            << QStringList{"3001", "4001"};
        // the reports without a menu item that the viewer still opens
        QTest::newRow("综合查询")
            << "#1" << "1"
            << QStringList{"select concat('不动产 正常 ', count(distinct z.FPHM), ' ', sum(m.JE)) from FP_BDC_ZB z join "
                           "FP_BDC_PMMX m using (FPHM, FPBM, ZGBM) where z.XMLB = 100 and z.ZFBJ <> 1",
                           "select concat('建筑业 作废 1 ', JE) from FP_BDC_PMMX where FPHM = 11",
                           "select concat('合计 ', (select count(*) from FP_BDC_ZB), ' ', sum(JE)) from FP_BDC_PMMX"}
            << QStringList{"建筑业 正常 3"};
        // Unlike the statistics above, this list also shows receipts marked 作废 and 缴款书, and its
        // total adds up BDC_KP without a filter.
        QTest::newRow("税票查询报表")
            << "#2" << "0"
            << QStringList{"select concat(KPRQ, ' 5003 甲公司 ', KPJE, ' 作废') from BDC_KP where SPH = 5003",
                           "select concat(KPRQ, ' 5004 甲公司 ', KPJE, ' 缴款书') from BDC_KP where SPH = 5004",
                           "select concat('合计 ', sum(KPJE)) from BDC_KP"}
            << QStringList{};
        // An invoice is identified by three columns, FPHM, FPBM and ZGBM, so the join uses all of
        // them. Only XMLB 100 belongs to this report, so a project from the construction side must
        // not appear.
        QTest::newRow("不动产发票查询")
            << "#51" << "1"
            << QStringList{"select concat(z.CZRQ, ' 101 1 ', sum(m.JE), ' 正常') from FP_BDC_ZB z join FP_BDC_PMMX m "
                           "using (FPHM, FPBM, ZGBM) where z.FPHM = 1",
                           "select concat('合计 ', sum(m.JE)) from FP_BDC_ZB z join FP_BDC_PMMX m using (FPHM, FPBM, ZGBM) "
                           "where z.XMLB = 100"}
            << QStringList{"大桥工程"};
        // The counterpart with XMLB 200: its total leaves out the real-estate invoices, and the
        // project name from that side must be absent.
        QTest::newRow("建筑业发票查询")
            << "#52" << "1"
            << QStringList{"select concat(z.CZRQ, ' 101 11 ', m.JE, ' 作废') from FP_BDC_ZB z join FP_BDC_PMMX m "
                           "using (FPHM, FPBM, ZGBM) where z.FPHM = 11",
                           "select concat('合计 ', sum(m.JE)) from FP_BDC_ZB z join FP_BDC_PMMX m using (FPHM, FPBM, ZGBM) "
                           "where z.XMLB = 200"}
            << QStringList{"滨江花园"};
        // No filter by XMLB here, so the total runs over the item lines of both kinds.
        QTest::newRow("发票开具情况")
            << "#5" << "1"
            << QStringList{"select concat(z.CZRQ, ' 101 3 7 ', m.JE, ' 正常') from FP_BDC_ZB z join FP_BDC_PMMX m "
                           "using (FPHM, FPBM, ZGBM) where z.FPHM = 3",
                           "select concat('合计 ', sum(JE)) from FP_BDC_PMMX"}
            << QStringList{};
        // the registration tables of the three project forms: each value beside its label
        QTest::newRow("不动产项目登记情况表")
            << "kind 1 P1" << "1"
            << QStringList{"select concat('总投资 ', ZTZ, ' 工程总造价 ', GCZZJ) from BDC_BDCXMDJB",
                           "select concat('建筑面积 ', JZMJ, ' 可售面积 ', KSMJ) from BDC_BDCXMDJB",
                           "select concat('开工时间 ', KZSJ, ' 预计竣工时间 ', YJJGSJ) from BDC_BDCXMDJB",
                           "select concat('联系人 ', XMLXR, ' 联系电话 ', LXRDH) from BDC_BDCXMDJB"}
            << QStringList{};
        // The SQLs name no project, so they count on the fixture holding a single row in this
        // table; a second one would leave the expected line open.
        QTest::newRow("建设项目登记情况表")
            << "kind 2 S1" << "1"
            << QStringList{"select concat('项目预算 ', ZXMYS, ' 项目决算 ', ZXMJS) from BDC_JSXMDJB",
                           "select concat('建筑面积 ', JZMJ, ' 开工时间 ', KGSJ) from BDC_JSXMDJB"}
            << QStringList{};
        // The code after the kind number is handed to the form as its ProjectCode; here it is J1.
        QTest::newRow("建筑项目登记情况表")
            << "kind 3 J1" << "1"
            << QStringList{"select concat('施工许可证号 ', SGZBH, ' 项目预算 ', XMYS) from BDC_JZXMDJB",
                           "select concat('建筑面积 ', JZMJ, ' 结算价款 ', JGGCJK) from BDC_JZXMDJB"}
            << QStringList{};
    }
    void reports()
    {
        QFETCH(QString, open);
        QFETCH(QString, role);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, absent);
        // Set before the report is opened, because the same menu item prints a different report
        // for another role.
        UnitRoleKind = role;
        ui::ScriptedMessages boxes;
        // The row's name becomes the file name, so each name has to be unique and free of
        // characters a file name can't hold.
        const QString pdf = programDir_.filePath(QString::fromUtf8(QTest::currentDataTag()) + ".pdf");
        if (open.startsWith(QLatin1String("kind"))) {
            auto *form = new Tfrmdjbbcx;
            frmdjbbcx = form;
            // Splits "kind 3 J1" at the blanks: part 1 is the print kind 3, part 2 the project
            // code J1.
            form->PrintKind = open.section(QLatin1Char(' '), 1, 1).toInt();
            form->ProjectCode = open.section(QLatin1Char(' '), 2, 2);
            form->show();
            printToPdf(form->QBPrinter1, pdf);
            delete form;
        } else {
            if (open.startsWith(QLatin1Char('#'))) {
                // The viewer gets its report by this global number, which therefore has to be set
                // before the viewer is built. "#51" becomes 51.
                ReportNo = open.mid(1).toInt();
                FrmBB = new TFrmBB;
                FrmBB->show();
            } else {
                // Leaves it to the menu command to set up the viewer, so the way from the menu
                // item to the report is tested too.
                QVERIFY(w_->RunMenuCommand(open));
            }
            QVERIFY(FrmBB);
            printToPdf(FrmBB->QBPrinter1, pdf);
            // A viewer opened from the menu can sit in an MDI subwindow, and deleting that takes
            // the viewer with it. Without an active subwindow the viewer is deleted itself.
            if (QMdiSubWindow *sub = w_->MdiArea->activeSubWindow())
                delete sub;
            else
                delete FrmBB;
            // The global must be null again, or the next case could print the viewer of this one.
            QVERIFY(FrmBB == nullptr);
        }
        // A message box on the way counts as a failure, even if a PDF was produced.
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        const QStringList printed = PdfLines(PdfWords(pdf));
        // An empty print is reported as such; the checks for absent texts would pass on it without
        // proving anything.
        QVERIFY2(!printed.isEmpty(), qPrintable(pdf));
        for (const QString &line : expectedLines(lines))
            QVERIFY2(printed.contains(line), qPrintable(line + QStringLiteral("\n--- printed:\n") + printed.join('\n')));
        // Joined into one text, so that a forbidden figure is found anywhere in the report, also
        // inside a longer line.
        const QString all = printed.join('\n');
        for (const QString &text : absent)
            QVERIFY2(!all.contains(text), qPrintable(text + QStringLiteral("\n--- printed:\n") + all));
    }

    // The printed comprehensive declaration: each title over its own
    // figures, 合计 the declared totals (the collection lines of the
    // declaration), the tax's levy lines once each.
    void declaration()
    {
        const QList<PdfWord> words = printDeclaration(QStringLiteral("1"), QStringLiteral("20261201"), QStringLiteral("3"));
        const QStringList printed = PdfLines(words);
        // The levy lines point to their declaration through the columns ending in _ZS, while
        // BDC_ZSQK is searched by its own CZRQ, QYNM and SBH.
        const QString declared = QStringLiteral("CZRQ_ZS = 20261201 and QYNM_ZS = 'Q0' and SBH_ZS = '3'");
        // The tax due is summed from BDC_ZSQK, while base and paid tax come from the levy lines.
        // The three meet in one printed total line, so a total taken from the wrong table would
        // not match.
        const QString total = db_->value("select sum(YZSJ) from BDC_ZSQK where CZRQ = 20261201 and QYNM = 'Q0' and SBH = 3");
        const QString paid = db_->value("select sum(YJS) from ZS_BDC_FXMNSMX where " + declared);
        const QString base = db_->value("select sum(YSSR) from ZS_BDC_FXMNSMX where " + declared);
        QVERIFY2(printed.contains(QStringLiteral("合计 %1 %2 %3").arg(base, total, paid)), qPrintable(printed.join('\n')));
        // Integer division by 10000 groups the items by tax: 1020900 gives 102 and is counted, a
        // code such as 1080020 gives 108 and is not.
        QVERIFY(printed.contains(db_->value("select concat('小计 ', sum(YSSR), ' ', sum(YZSJ), ' ', sum(YJS)) from "
                                            "ZS_BDC_FXMNSMX where ZSPMBM div 10000 = 102 and " + declared)));
        // One levy line in full: base 2000.00 at rate 0.03 gives 60.00 due, of which 11.00 is
        // already paid.
        QVERIFY2(printed.contains(QStringLiteral("大桥工程 建筑业 2000.00 0.030000 60.00 11.00")), qPrintable(printed.join('\n')));
        // Exactly one such line: a join that matched a levy line several times would print it more
        // than once.
        QCOMPARE(printed.filter(QStringLiteral("滨江花园 销售不动产")).size(), 1);

        // the titles: a figure stands under the nearest title
        const auto titleOver = [&words](const QString &figure) {
            // Finds the word equal to the figure, the last one if it occurs several times, and
            // returns the title whose centre is nearest. With the figure at 300 and titles at 220
            // and 310 the distances are 80 and 10, so the second wins. If the figure was not
            // printed, the result is an empty string and the comparison fails.
            const PdfWord *number = nullptr;
            for (const PdfWord &w : words)
                if (w.text == figure)
                    number = &w;
            QString nearest;
            double distance = 1e9;
            for (const PdfWord &w : words)
                if (w.text.endsWith(QStringLiteral("税额")) || w.text == QStringLiteral("计税收入"))
                    if (number && qAbs(w.centre() - number->centre()) < distance) {
                        distance = qAbs(w.centre() - number->centre());
                        nearest = w.text;
                    }
            return nearest;
        };
        // The line checks above prove the order of the figures but not the heading they stand
        // under. Totals and single lines are both tested, since swapped headings would leave those
        // earlier checks unchanged.
        QCOMPARE(titleOver(total), QStringLiteral("应缴税额"));
        QCOMPARE(titleOver(paid), QStringLiteral("已征税额"));
        QCOMPARE(titleOver(QStringLiteral("60.00")), QStringLiteral("应缴税额"));
        QCOMPARE(titleOver(QStringLiteral("11.00")), QStringLiteral("已征税额"));
        QCOMPARE(titleOver(base), QStringLiteral("计税收入"));
    }

    // A supplementary entry prints its own levy lines (the entry's date is
    // its key), both projects, with their totals.
    void supplementaryDeclaration()
    {
        const QStringList printed =
            PdfLines(printDeclaration(QStringLiteral("3"), QStringLiteral("20261210"), QStringLiteral("9")));
        // Selects by the entry's own CZRQ and the mark BLBJ = 1, not by the _ZS columns used for
        // the ordinary declaration.
        const QString entry = QStringLiteral("BLBJ = 1 and CZRQ = 20261210");
        QVERIFY2(printed.contains(db_->value("select concat('合计 ', sum(YSSR), ' ', sum(YZSJ), ' ', sum(YJS)) from "
                                             "ZS_BDC_FXMNSMX where " + entry)),
                 qPrintable(printed.join('\n')));
        // 400.00 x 0.05 = 20.00 here and 500.00 x 0.03 = 15.00 in the next check; both projects
        // have to be printed with their own rate.
        QVERIFY2(printed.contains(QStringLiteral("滨江花园 销售不动产 400.00 0.050000 20.00 3.00")), qPrintable(printed.join('\n')));
        QVERIFY(printed.contains(QStringLiteral("大桥工程 建筑业 500.00 0.030000 15.00 2.00")));
        // No line of this tax may appear: one would mean that the print picked up rows from
        // outside the entry.
        QVERIFY(printed.filter(QStringLiteral("土地使用税")).isEmpty());
    }
};

// Supplies main() with the application object that the widgets need; the moc include after it
// belongs to the class defined in this .cpp.
QTEST_MAIN(TestReportTemplates)
#include "tst_reporttemplates.moc"
