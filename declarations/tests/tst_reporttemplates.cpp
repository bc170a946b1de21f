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
#include "qbprinter.h"
#include "qbreport.h"
#include "reportviewers.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmbb.h"
#include "tfrmdjbbcx.h"
#include "tfrmmain.h"

namespace {

// Every column that a report shows holds a value of its own, so that a
// figure added twice, or a label put on the wrong row, reads differently on
// paper: receipts of two lines, a void receipt and a payment voucher between
// valid ones; withheld lines with YZSJ unlike KJS; invoices of both kinds,
// normal, void and pre-sale; an issuer's stock with issues, returns and
// write-offs beside a warehouse write-off; a declaration over two projects with
// YJS unlike YZSJ and its collection lines, and a supplementary entry.
const char *const kFixture =
    "insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, QYMC, DZ, MZHBJ, DJZCLXBM, CZFPBM) values "
    "('Q0', 'N0', 'E0', '本单位', '一街', 5, 1, 1), ('E1', 'N1', 'E1', '甲公司', '二街', 0, 1, 1);"
    "insert into BM_ZSPM (ZSPMBM, ZSPM) values (1020000, '营业税'), (1020900, '销售不动产'), (1020401, '建筑业'),"
    " (1150000, '城镇土地使用税'), (1150001, '土地使用税');"
    "insert into BM_CZY (CZYID, CZYNAME) values (7, '张开票'), (8, '李开票');"
    "insert into BM_PJBM (PJLX, PJBM, PJMC) values (2, 201, '通用完税证'), (1, 101, '不动产统一发票');"
    // receipts: 5001 of two lines, 5002, 5003 void, 5004 a payment voucher
    "insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, QYNM, SBH, XH, ZT) values "
    "(1, 5001, 201, 1, 0, 0, 20261205, 1, 30.00, 20261201, 'E1', 11, 1, 0),"
    "(2, 5001, 201, 1, 0, 0, 20261205, 1, 17.00, 20261201, 'E1', 11, 2, 0),"
    "(1, 5002, 201, 1, 0, 0, 20261206, 1, 41.00, 20261202, 'E1', 12, 1, 0),"
    "(1, 5003, 201, 1, 0, 0, 20261207, 1, 53.00, 20261203, 'E1', 13, 1, 1),"
    "(1, 5004, 201, 1, 0, 0, 20261208, 1, 67.00, 20261204, 'E1', 14, 1, 2);"
    "insert into BDC_ZSQK (CZRQ, QYNM, SBH, XH, CZYBM, DJZCLXBM, CZFPBM, SSQSRQ, SSZZRQ, ZSPMBM, YSJCBM, YSSR, SL,"
    " YJS, YZSJ, KPJE, KPRQ) values "
    "(20261201, 'E1', 11, 1, 7, 1, 1, 20261101, 20261130, 1020900, 31, 1000.00, 0.03, 0, 30.00, 47.00, 20261205),"
    "(20261201, 'E1', 11, 2, 7, 1, 1, 20261101, 20261130, 1150001, 31, 300.00, 0.056667, 0, 17.00, 47.00, 20261205),"
    "(20261202, 'E1', 12, 1, 7, 1, 1, 20261101, 20261130, 1020900, 31, 820.00, 0.05, 0, 41.00, 41.00, 20261206),"
    "(20261203, 'E1', 13, 1, 7, 1, 1, 20261101, 20261130, 1020900, 31, 1060.00, 0.05, 0, 53.00, 53.00, 20261207),"
    "(20261204, 'E1', 14, 1, 7, 1, 1, 20261101, 20261130, 1150001, 31, 670.00, 0.1, 0, 67.00, 67.00, 20261208);"
    // withheld lines: 6001 of two lines, 6002, 6003 void
    "insert into BDC_KJBGB (SPH, PZBM, ZGBM, XH, ZSPMBM, SSQSRQ, SSZZRQ, KPRQ, CZYBM, NSRSBH, NSRMC, YSJCBM, YSSR,"
    " SL, YZSJ, KJS, FBGCNM, ZBGCNM, ZT) values "
    "(6001, 201, 1, 1, 1020401, 20261101, 20261130, 20261209, 7, 'N1', '甲公司', 31, 500.00, 0.03, 15.00, 4.00, 'a', 'b', 0),"
    "(6001, 201, 1, 2, 1020401, 20261101, 20261130, 20261209, 7, 'N1', '甲公司', 31, 700.00, 0.03, 21.00, 6.00, 'a', 'b', 0),"
    "(6002, 201, 1, 1, 1150001, 20261101, 20261130, 20261210, 7, 'N1', '甲公司', 31, 900.00, 0.03, 27.00, 8.00, 'a', 'b', 0),"
    "(6003, 201, 1, 1, 1150001, 20261101, 20261130, 20261211, 7, 'N1', '甲公司', 31, 1100.00, 0.03, 33.00, 9.00, 'a', 'b', 1);"
    // invoices: real estate 1 (two lines), 2 void, 3 pre-sale; construction 10, 11 void
    "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, ZFBJ, BLBJ, CZRQ, czybm) values "
    "(1, 101, 7, 100, 0, 0, 20261210, '7'), (2, 101, 7, 100, 1, 0, 20261210, '7'), (3, 101, 7, 100, 2, 0, 20261210, '7'),"
    "(10, 101, 7, 200, 0, 0, 20261211, '7'), (11, 101, 7, 200, 1, 0, 20261211, '7');"
    "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, xmnm, JE) values "
    "(1, 101, 7, 1, 'P1', 100.00), (1, 101, 7, 2, 'P1', 23.00), (2, 101, 7, 1, 'P1', 45.00), (3, 101, 7, 1, 'P1', 67.00),"
    "(10, 101, 7, 1, 'J1', 89.00), (11, 101, 7, 1, 'J1', 12.00);"
    // issuers' stock and the journal: issues (4), a return (5), write-offs of
    // used numbers (6), a warehouse write-off (2, KPYBM its store) and an intake (1)
    "insert into BDC_PJDT (KPYBM, PJLX, PJBM, ZGBM, QSHM, DQSYHM, ZZHM) values "
    "(7, 2, 201, 1, 1001, 1006, 1050), (8, 2, 201, 1, 2001, 2003, 2019);"
    "insert into BDC_PJZJMXB (PZHM, XH, PJLXBM, PJBM, ZGBM, PJSL, QSHM, ZZHM, CZLX, CZYBM, CZSJ, KPYBM) values "
    "(1, 1, 2, 201, 1, 50, 1001, 1050, 4, 1, 20261201, 7), (2, 1, 2, 201, 1, 20, 2001, 2020, 4, 1, 20261202, 8),"
    "(3, 1, 2, 201, 1, 1, 2020, 2020, 5, 1, 20261203, 8), (4, 1, 2, 201, 1, 5, 1001, 1005, 6, 1, 20261204, 7),"
    "(5, 1, 2, 201, 1, 2, 2001, 2002, 6, 1, 20261204, 8), (6, 1, 2, 201, 1, 30, 3001, 3030, 2, 1, 20261205, 1),"
    "(7, 1, 2, 201, 1, 100, 4001, 4100, 1, 1, 20261206, null);"
    // projects with every registered column filled
    "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, QYNM_KFDW, XMLXR, LXRDH, GHXKZHM, SSXKZBH, ZTZ, GCZZJ, JZMJ,"
    " KSMJ, KZSJ, YJJGSJ) values ('P1', '滨江花园', '江边路1号', 'Q0', '王五', '5551', 'GH-11', 'XS-22', 9100000.00,"
    " 8200000.00, 7300.5000, 6400.2500, 20250101, 20271231);"
    "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, DZ, JSDW, SGDW, NSRSBH_SGDW, SGZBH, XMYS, JZMJ, JGGCJK, KGSJ, JGSJ) values "
    "('J1', '大桥工程', '河西', '建设甲', '施工乙', 'N77', 'SG-33', 5400000.00, 3100.7500, 4300000.00, 20250301, 20270630);"
    "insert into BDC_JSXMDJB (JSXMNM, JSXMMC, SGDZ, JSDW, JSDWLXR, JSDWLXDH, PZWH, PZRQ, ZXMYS, ZXMJS, JZMJ, KGSJ, JHJGSJ)"
    " values ('S1', '新城建设', '城东', '建设丙', '赵六', '5552', 'PZ-44', 20240808, 6600000.00, 6500000.00, 2900.1250,"
    " 20240901, 20281130);"
    // the declaration of 2026-12-01 (serial 3) over P1 and J1, its collection
    // lines per tax, and the supplementary entry of 2026-12-10
    "insert into ZS_BDC_FXMNSMX (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, YSSR, ZZL, SL, YJS, YZSJ, CZRQ_ZS,"
    " QYNM_ZS, SBH_ZS, XH_ZS, JSBJ, BLBJ) values "
    "(20261201, 7, '1', 1, 100, 'P1', 1020900, 2, 1000.00, 0, 0.05, 7.00, 50.00, 20261201, 'Q0', '3', 1, 0, 0),"
    "(20261201, 7, '1', 2, 200, 'J1', 1020401, 2, 2000.00, 0, 0.03, 11.00, 60.00, 20261201, 'Q0', '3', 1, 0, 0),"
    "(20261201, 7, '1', 3, 100, 'P1', 1150001, 2, 300.00, 0, 3, 13.00, 900.00, 20261201, 'Q0', '3', 2, 0, 0),"
    "(20261210, 7, '2', 1, 100, 'P1', 1020900, 2, 400.00, 0, 0.05, 3.00, 20.00, 20261210, 'Q0', '9', 1, 0, 1),"
    "(20261210, 7, '2', 2, 200, 'J1', 1020401, 2, 500.00, 0, 0.03, 2.00, 15.00, 20261210, 'Q0', '9', 1, 0, 1);"
    "insert into BDC_ZSQK (CZRQ, QYNM, SBH, XH, CZYBM, DJZCLXBM, CZFPBM, SSQSRQ, SSZZRQ, ZSPMBM, YSJCBM, YSSR, SL,"
    " YJS, YZSJ, KPS, KPRQ) values "
    "(20261201, 'Q0', 3, 1, 7, 1, 1, 20261101, 20261130, 1020000, 31, 3000.00, 0, 18.00, 110.00, 110.00, 20261201),"
    "(20261201, 'Q0', 3, 2, 7, 1, 1, 20261101, 20261130, 1150000, 31, 300.00, 0, 13.00, 900.00, 900.00, 20261201)";

struct PdfWord {
    QString text;
    int page = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double centre() const { return (x0 + x1) / 2; }
};

// The words of a PDF with their boxes, as pdftotext reads them.
QList<PdfWord> pdfWords(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                          QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<PdfWord> words;
    int page = 0;
    static const QRegularExpression item(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
        text.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.append({text, page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble()});
    }
    return words;
}

// The printed lines: the words of one page at one height, left to right.
QStringList pdfLines(QList<PdfWord> words)
{
    std::sort(words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) {
        if (a.page != b.page)
            return a.page < b.page;
        if (qAbs(a.y0 - b.y0) > 2)
            return a.y0 < b.y0;
        return a.x0 < b.x0;
    });
    QStringList lines;
    const PdfWord *first = nullptr;
    for (const PdfWord &w : words) {
        if (first && first->page == w.page && qAbs(first->y0 - w.y0) <= 2) {
            lines.last() += QLatin1Char(' ') + w.text;
        } else {
            lines << w.text;
            first = &w;
        }
    }
    return lines;
}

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
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    TfrmMain *w_ = nullptr;

    // The lines the test expects: each SQL gives one whole printed line.
    QStringList expectedLines(const QStringList &sqls)
    {
        QStringList out;
        for (const QString &sql : sqls)
            out << db_->value(sql);
        return out;
    }

    QList<PdfWord> printDeclaration(const QString &kind, const QString &date, const QString &serial)
    {
        ui::ScriptedMessages boxes;
        frmdjbbcx = new Tfrmdjbbcx;
        QPointer<Tfrmdjbbcx> form(frmdjbbcx);
        form->PrintKind = 4;
        form->DeclKind = kind;
        form->DeclDate = date;
        form->DeclUnit = QStringLiteral("Q0");
        form->DeclSerial = serial;
        form->show();
        const QString pdf = printToPdf(form->QBPrinter1, programDir_.filePath(QStringLiteral("decl%1.pdf").arg(kind)));
        delete form;
        [&] { QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n'))); }();
        return pdfWords(pdf);
    }

private slots:
    void initTestCase()
    {
        qputenv("TAVIMO_REGISTRY_DIR", programDir_.filePath(QStringLiteral("registry")).toUtf8());
        InitProgramDir(programDir_.path());
        QDir(programDir_.path()).mkpath(QStringLiteral("qbrs"));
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
        QVERIFY(CreateOdbcDataSource(DbHost, QString::number(DbPort), DbName, DsnName));
        QBReportEngine::setPasswordSource([] { return TestDatabase::password(); });
        db_->exec(QString::fromUtf8(kFixture));
        RegisterDeclarationsForms();
        w_ = new TfrmMain;
        w_->show();
    }
    void cleanupTestCase()
    {
        w_->AskOnClose = false;
        w_->close();
    }

    // One row per report: how it is opened ("N.." a menu item, "#n" the
    // report number, "kind n" the print viewer on a project), the lines it
    // must print (each the text of an SQL of the test's own) and texts it
    // must not print.
    void reports_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("absent");
        const QString validReceiptLines = QStringLiteral("from BDC_KP k where k.ZT = 0");
        QTest::newRow("税票分征收品目统计 (代征)")
            << "N53" << "0"
            << QStringList{
                   // per item: the receipts, the lines' base and tax of valid receipts
                   "select concat(p.ZSPM, ' ', count(distinct k.SPH), ' ', sum(q.YSSR), ' ', sum(k.KPJE)) from BDC_KP k, "
                   "BDC_ZSQK q, BM_ZSPM p where k.ZT = 0 and q.CZRQ = k.CZRQ and q.QYNM = k.QYNM and q.SBH = k.SBH "
                   "and q.XH = k.XH and p.ZSPMBM = q.ZSPMBM and q.ZSPMBM = 1020900",
                   "select concat('土地使用税 1 ', (select YSSR from BDC_ZSQK where SBH = 11 and XH = 2), ' ', "
                   "(select KPJE from BDC_KP where SPH = 5001 and XH = 2))",
                   // the total counts each receipt once, also one with lines of two items
                   "select concat('合计 ', count(distinct SPH), ' ', (select sum(YSSR) from BDC_ZSQK where SBH in (11, 12)), "
                   "' ', sum(KPJE)) " + validReceiptLines}
            << QStringList{"2000.00", "94.00", "合计 3"};
        QTest::newRow("税票分征收品目统计 (代扣代缴)")
            << "N53" << "1"
            << QStringList{"select concat('建筑业 1 ', sum(YSSR), ' ', sum(YZSJ)) from BDC_KJBGB where SPH = 6001",
                           "select concat('合计 2 ', sum(YSSR), ' ', sum(YZSJ)) from BDC_KJBGB where ZT = 0"}
            << QStringList{"3200.00", "96.00"};
        QTest::newRow("对帐单查询")
            << "N54" << "1"
            << QStringList{"select concat('小计 ', sum(KPJE)) from BDC_KP where SPH = 5001",
                           "select concat('合计 ', sum(KPJE)) " + validReceiptLines,
                           "select concat(KPRQ, ' 5002 甲公司 ', KPJE) from BDC_KP where SPH = 5002"}
            << QStringList{"5003", "5004"};
        QTest::newRow("开票员结存情况表")
            << "N64" << "1"
            << QStringList{"select concat('通用完税证 1 ', DQSYHM, ' ', ZZHM, ' ', ZZHM - DQSYHM + 1) from BDC_PJDT "
                           "where KPYBM = 7",
                           "select concat('合计 ', sum(ZZHM - DQSYHM + 1)) from BDC_PJDT"}
            << QStringList{};
        QTest::newRow("开票员用存报表")
            << "N65" << "1"
            << QStringList{"select concat('通用完税证 ', sum(PJSL * (CZLX = 4)), ' ', sum(PJSL * (CZLX = 5)), ' ', "
                           "sum(PJSL * (CZLX = 6)), ' ', (select ZZHM - DQSYHM + 1 from BDC_PJDT where KPYBM = 8)) "
                           "from BDC_PJZJMXB where KPYBM = 8 and CZLX in (4, 5, 6)",
                           "select concat('合计 ', sum(PJSL * (CZLX = 4)), ' ', sum(PJSL * (CZLX = 5)), ' ', "
                           "sum(PJSL * (CZLX = 6)), ' ', (select sum(ZZHM - DQSYHM + 1) from BDC_PJDT)) from BDC_PJZJMXB"}
            << QStringList{"开票员： 1", "100"};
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
        QTest::newRow("税票查询报表")
            << "#2" << "0"
            << QStringList{"select concat(KPRQ, ' 5003 甲公司 ', KPJE, ' 作废') from BDC_KP where SPH = 5003",
                           "select concat(KPRQ, ' 5004 甲公司 ', KPJE, ' 缴款书') from BDC_KP where SPH = 5004",
                           "select concat('合计 ', sum(KPJE)) from BDC_KP"}
            << QStringList{};
        QTest::newRow("不动产发票查询")
            << "#51" << "1"
            << QStringList{"select concat(z.CZRQ, ' 101 1 ', sum(m.JE), ' 正常') from FP_BDC_ZB z join FP_BDC_PMMX m "
                           "using (FPHM, FPBM, ZGBM) where z.FPHM = 1",
                           "select concat('合计 ', sum(m.JE)) from FP_BDC_ZB z join FP_BDC_PMMX m using (FPHM, FPBM, ZGBM) "
                           "where z.XMLB = 100"}
            << QStringList{"大桥工程"};
        QTest::newRow("建筑业发票查询")
            << "#52" << "1"
            << QStringList{"select concat(z.CZRQ, ' 101 11 ', m.JE, ' 作废') from FP_BDC_ZB z join FP_BDC_PMMX m "
                           "using (FPHM, FPBM, ZGBM) where z.FPHM = 11",
                           "select concat('合计 ', sum(m.JE)) from FP_BDC_ZB z join FP_BDC_PMMX m using (FPHM, FPBM, ZGBM) "
                           "where z.XMLB = 200"}
            << QStringList{"滨江花园"};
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
        QTest::newRow("建设项目登记情况表")
            << "kind 2 S1" << "1"
            << QStringList{"select concat('项目预算 ', ZXMYS, ' 项目决算 ', ZXMJS) from BDC_JSXMDJB",
                           "select concat('建筑面积 ', JZMJ, ' 开工时间 ', KGSJ) from BDC_JSXMDJB"}
            << QStringList{};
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
        UnitRoleKind = role;
        ui::ScriptedMessages boxes;
        const QString pdf = programDir_.filePath(QString::fromUtf8(QTest::currentDataTag()) + ".pdf");
        if (open.startsWith(QLatin1String("kind"))) {
            auto *form = new Tfrmdjbbcx;
            frmdjbbcx = form;
            form->PrintKind = open.section(QLatin1Char(' '), 1, 1).toInt();
            form->ProjectCode = open.section(QLatin1Char(' '), 2, 2);
            form->show();
            printToPdf(form->QBPrinter1, pdf);
            delete form;
        } else {
            if (open.startsWith(QLatin1Char('#'))) {
                ReportNo = open.mid(1).toInt();
                FrmBB = new TFrmBB;
                FrmBB->show();
            } else {
                QVERIFY(w_->RunMenuCommand(open));
            }
            QVERIFY(FrmBB);
            printToPdf(FrmBB->QBPrinter1, pdf);
            if (QMdiSubWindow *sub = w_->MdiArea->activeSubWindow())
                delete sub;
            else
                delete FrmBB;
            QVERIFY(FrmBB == nullptr);
        }
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        const QStringList printed = pdfLines(pdfWords(pdf));
        QVERIFY2(!printed.isEmpty(), qPrintable(pdf));
        for (const QString &line : expectedLines(lines))
            QVERIFY2(printed.contains(line), qPrintable(line + QStringLiteral("\n--- printed:\n") + printed.join('\n')));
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
        const QStringList printed = pdfLines(words);
        const QString declared = QStringLiteral("CZRQ_ZS = 20261201 and QYNM_ZS = 'Q0' and SBH_ZS = '3'");
        const QString total = db_->value("select sum(YZSJ) from BDC_ZSQK where CZRQ = 20261201 and QYNM = 'Q0' and SBH = 3");
        const QString paid = db_->value("select sum(YJS) from ZS_BDC_FXMNSMX where " + declared);
        const QString base = db_->value("select sum(YSSR) from ZS_BDC_FXMNSMX where " + declared);
        QVERIFY2(printed.contains(QStringLiteral("合计 %1 %2 %3").arg(base, total, paid)), qPrintable(printed.join('\n')));
        QVERIFY(printed.contains(db_->value("select concat('小计 ', sum(YSSR), ' ', sum(YZSJ), ' ', sum(YJS)) from "
                                            "ZS_BDC_FXMNSMX where ZSPMBM div 10000 = 102 and " + declared)));
        QVERIFY2(printed.contains(QStringLiteral("大桥工程 建筑业 2000.00 0.030000 60.00 11.00")), qPrintable(printed.join('\n')));
        QCOMPARE(printed.filter(QStringLiteral("滨江花园 销售不动产")).size(), 1);

        // the titles: a figure stands under the nearest title
        const auto titleOver = [&words](const QString &figure) {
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
            pdfLines(printDeclaration(QStringLiteral("3"), QStringLiteral("20261210"), QStringLiteral("9")));
        const QString entry = QStringLiteral("BLBJ = 1 and CZRQ = 20261210");
        QVERIFY2(printed.contains(db_->value("select concat('合计 ', sum(YSSR), ' ', sum(YZSJ), ' ', sum(YJS)) from "
                                             "ZS_BDC_FXMNSMX where " + entry)),
                 qPrintable(printed.join('\n')));
        QVERIFY2(printed.contains(QStringLiteral("滨江花园 销售不动产 400.00 0.050000 20.00 3.00")), qPrintable(printed.join('\n')));
        QVERIFY(printed.contains(QStringLiteral("大桥工程 建筑业 500.00 0.030000 15.00 2.00")));
        QVERIFY(printed.filter(QStringLiteral("土地使用税")).isEmpty());
    }
};

QTEST_MAIN(TestReportTemplates)
#include "tst_reporttemplates.moc"
