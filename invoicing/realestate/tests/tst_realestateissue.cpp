#include <QtTest>

#include <atomic>
#include <iostream>
#include <thread>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include "datamodule.h"
#include "formopeners.h"
#include "gridkeys.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "pdftext.h"
#include "printitems.h"
#include "qbrender.h"
#include "realestatechecks.h"
#include "realestateissue.h"
#include "servertime.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmcxgpopup.h"
#include "tfrmkjfp_bdc.h"
#include "tfrmpopup.h"
#include "upublic.h"
#include "pickwhenwaiting.h"

using namespace realestate;

namespace {

QString object(const QString &name, int top)
{
    return QStringLiteral("<O Name=\"%1\" Text=\"\" Left=\"500\" Top=\"%2\" Width=\"9000\" Height=\"250\"/>")
        .arg(name)
        .arg(top);
}

// A style with the header objects, two lines and the agent items.
QString invoiceStyle()
{
    QString objects;
    int top = 300;
    for (const char *name : {"HM", "FKFMC", "XXJE", "SE", "SPHM", "BZ", "JE_01", "JE_02", "MJ_01", "LPH_01"}) {
        objects += object(QString::fromLatin1(name), top);
        top += 300;
    }
    return QStringLiteral("<Papers><Paper id=\"1\" title=\"invoice\"><QBPaper Width=\"21\" Height=\"29.7\"/>") + objects
           + QStringLiteral("</Paper></Papers>");
}

Tjyfinfo person(const QString &name, const QString &no, const QString &share)
{
    Tjyfinfo p;
    p.XM = name;
    p.ZJLXBM = QStringLiteral("1");
    p.ZJH = no;
    p.BL = share;
    return p;
}

Tjyfinfo enterprise(const QString &qynm, const QString &name, const QString &no)
{
    Tjyfinfo p;
    p.QYNM = qynm;
    p.QYMC = name;
    p.NSRSBH = no;
    p.ZJLXBM = QStringLiteral("0");
    p.BL = QStringLiteral("1");
    return p;
}

// A line of house fcnm: nature, amount, area, open pre-sale amount.
QMap<QString, QString> line(const QString &fcnm, const QString &nature, const QString &je, const QString &mj,
                            const QString &wdysk = QStringLiteral("0.00"))
{
    return {{"bdcxmmc", "项目一"}, {"bdcxmnm", "P1"},     {"fcnm", fcnm},
            {"BDCLPH", "一路  " + fcnm}, {"MJLXSX", "2"},   {"MJ", mj},
            {"DJ", "1000"},          {"JE", je},           {"kxxz", nature.toInt() >= 30 ? "售房款" : "预售定金"},
            {"KXXZBM", nature},      {"wdysk", wdysk},     {"ybyt", je},
            {"xmlb", "100"},         {"htlbbm", ""},       {"htbh", ""}};
}

// A second workstation of the race test: saves the number the parent names
// on each "go N" line and answers "ok" or "fail".
int raceChild()
{
    InitProgramDir(qEnvironmentVariable("TAVIMO_RE_RACE_DIR"));
    DbHost = TestDatabase::host();
    DbPort = TestDatabase::port();
    DbName = qEnvironmentVariable("TAVIMO_RE_RACE_DB");
    ui::ScriptedMessages boxes;
    TDM dm;
    if (!ConnectAllServers())
        return 2;
    OperatorId = QStringLiteral("7");
    TRealEstateInvoice inv;
    inv.mode = 0;
    inv.fpbm = QStringLiteral("80001");
    inv.zgbm = QStringLiteral("1");
    inv.payers = {person(QStringLiteral("张三"), QStringLiteral("110"), QStringLiteral("1"))};
    inv.payees = {enterprise(QStringLiteral("1"), QStringLiteral("本单位"), QStringLiteral("OWN1"))};
    inv.payerNames = QStringLiteral("张三");
    inv.payeeNames = QStringLiteral("本单位");
    TInvoiceLine l;
    l.xmnm = QStringLiteral("P1");
    l.fcnm = QStringLiteral("H1");
    l.kxxzbm = QStringLiteral("10");
    l.mjlxsx = QStringLiteral("1");
    l.mj = l.dj = QStringLiteral("0");
    l.je = QStringLiteral("1.00");
    l.xmlb = QStringLiteral("100");
    inv.lines = {l};
    inv.total = Money::parse(l.je);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("go ", 0) != 0)
            break;
        inv.fphm = QString::fromStdString(line.substr(3));
        std::cout << (SaveInvoice(DM->mysqlsrvrSelect, inv) ? "ok" : "fail") << std::endl;
    }
    return 0;
}

}  // namespace

// Issuing, voiding and printing real-estate invoices through the form's OK
// button, on the fixture's database with the dialogs scripted.
class TestRealEstateIssue : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir dir_;
    QString today_;

    QString pdf(const QString &name) const { return dir_.filePath(name + QStringLiteral(".pdf")); }
    QString value(const QString &sql) { return db_->value(sql); }
    int count(const QString &sql) { return db_->count(sql); }

    // One line typed through the grid: project, house, nature, area type and
    // amount.
    static void typeLine(QTableWidget *grid, int row, const QString &room, const QString &amount)
    {
        pickWhenWaiting<TfrmPopup>(&frmPopup, QStringLiteral("BDCXMMC"), QString());  // the payee's one project
        if (row == 0 && grid->rowCount() == 0)
            DoubleClickFirstRow(grid, 0);
        else
            DoubleClickGridCell(grid, row, 0);
        pickWhenWaiting<TfrmcxgPopup>(&frmcxgPopup, QStringLiteral("fh"), room);
        DoubleClickGridCell(grid, row, 2);
        pickWhenWaiting<TfrmPopup>(&frmPopup, QStringLiteral("kxxzbm"), QStringLiteral("30"));
        DoubleClickGridCell(grid, row, 7);
        DoubleClickGridCell(grid, row, 3);  // the area type, picked by its name
        auto *areaKind = grid->viewport()->findChild<QComboBox *>();
        QVERIFY(areaKind);
        QTest::keyClick(areaKind, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(TypeIntoGridCell(grid, row, 6, amount));
    }


    TFrmkjfp_BDC *open(int mode)
    {
        InvoiceFormMode = mode;
        auto *form = static_cast<TFrmkjfp_BDC *>(FindFormOpener(QStringLiteral("TFrmkjfp_BDC"))->create(nullptr));
        form->show();
        return form;
    }
    static void close(TFrmkjfp_BDC *form)
    {
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QLineEdit *edit(TFrmkjfp_BDC *form, const char *name)
    {
        return form->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    static void radio(TFrmkjfp_BDC *form, const char *name)
    {
        form->findChild<QRadioButton *>(QString::fromLatin1(name))->setChecked(true);
    }

    // The entry of an invoice: payers, the lines (the form's totals follow).
    static void fill(TFrmkjfp_BDC *form, const Tjyfinfoarr &payers, const QList<QMap<QString, QString>> &lines)
    {
        InvoicePayers = payers;
        QStringList names, ids;
        for (const Tjyfinfo &p : payers) {
            names << (p.isPerson() ? p.XM : p.QYMC);
            ids << (p.isPerson() ? p.ZJH : p.NSRSBH);
        }
        edit(form, "edtFKFMC_BDC")->setText(names.join(','));
        edit(form, "edt_NSRSBH_FKF_BDC")->setText(ids.join(','));
        TClientDataSet &d = form->Lines.Data;
        QStringList amounts;
        for (const auto &l : lines) {
            d.Append();
            for (auto it = l.begin(); it != l.end(); ++it)
                d.SetFieldValue(it.key(), it.value());
            d.Post();
            amounts << l.value("JE");
        }
        form->Lines.RebuildAmountList();
        form->RefreshGrid();
        edit(form, "edtKPJE_BDC")->setText(SumAmountList(amounts).toText());
    }
    // Mode 1 against receipts: the seller E1 as payee, receipts picked.
    static void agent(TFrmkjfp_BDC *form, const QStringList &receipts)
    {
        InvoicePayees = {enterprise("E1", "卖方公司", "N1")};
        edit(form, "edtSKFMC_BDC")->setText("卖方公司");
        edit(form, "edt_NSRSBH_SKF_BDC")->setText("N1");
        ChosenProjectKey = "P1";
        QList<std::array<QString, 6>> rows;
        for (const QString &r : receipts)
            rows.append({r, "税票", "甲", "0", "20001", "1"});
        form->ReceiptsPicked(rows);
    }

    // Picks the voidable invoice of that number from the pick list.
    static void pick(TFrmkjfp_BDC *form, const QString &number)
    {
        QTimer::singleShot(0, [number] {
            TfrmPopup *l = frmPopup;
            if (!l || !l->Waiting())
                return;
            const TPopupListModel &m = *l->Model();
            for (int r = 0; r < m.rowCount(); ++r)
                if (m.Value(r, QStringLiteral("fphm")) == number) {
                    l->SetCurrentRow(r);
                    l->Pick();
                    return;
                }
            l->Cancel();
        });
        form->btn3Click();
    }

    void reset()
    {
        db_->exec(QStringLiteral(
            "delete from FP_BDC_ZB; delete from FP_BDC_PMMX; delete from FP_BDC_JYFXX; delete from BDC_FCBGB;"
            "delete from BDC_DJBGQKB; delete from BDC_YSKZXSDYB; delete from ZS_BDC_FXMNSMX; delete from BDC_PJDT;"
            "delete from JC_WTLRD_BD; delete from BDC_FCDJB; delete from BM_CZYDYGSDYB;"
            "insert into BDC_PJDT (PJLX, PJBM, ZGBM, QSHM, KPYBM, DQSYHM, PJSL, ZZHM, ZZSYBJ) values "
            "(1, 80001, 1, 100, 7, 100, 100, 199, 1), (1, 80001, 1, 200, 7, 200, 100, 299, 1);"
            "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, CZYBM, CZRQ, BDCXMNM, FCSX, CSBJ) values "
            "('H1', 1, 1, '101', 120.5, 99991231, 1, 1, 'P1', 1, 0), ('H2', 1, 1, '102', 90, 99991231, 1, 1, 'P1', 1, 0);"
            "insert into BM_CZYDYGSDYB (CZYBM, PJLXBM, PJBM, PJZGBM, DYSYBM, QYBJ) values (7, 1, 80001, 1, 9100, 1);"));
    }
    // An earlier pre-sale invoice of the house, not yet offset.
    void preSale(int number, const QString &fcnm, const QString &je)
    {
        db_->exec(QStringLiteral("insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) "
                                 "values (%1, 80001, 1, 100, 3, 0, 0, 20200101, %1, 0, 1);"
                                 "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, XMNM, FCNM, KXXZBM, MJ, JE, FCSX) "
                                 "values (%1, 80001, 1, 1, 'P1', '%2', 10, 0, %3, 1)")
                      .arg(number)
                      .arg(fcnm, je));
    }
    void auditBalance(const QString &amount)
    {
        db_->exec(QStringLiteral("insert into JC_WTLRD_BD (XLH_FZBH, XH, XMLBBM, XLH_BDBH, XMYE, XMJE, ZFRQ, CZYBM_ZFR, "
                                 "CSBJ) values ('F1', 1, 100, 'P1', %1, 10000, 99991231, 0, 0)")
                      .arg(amount));
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(dir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        RegisterRealEstateInvoiceForms();
        OperatorId = QStringLiteral("7");
        OperatorName = QStringLiteral("开票员甲");
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("bdwdsbm"), QStringLiteral("123")));
        QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("bdczkje"), QStringLiteral("100000000")));
        today_ = GetServerDate();
        db_->exec(QStringLiteral(
            "delete from BDC_SWDJZB; delete from BM_PJBM; delete from BM_PZZGB; delete from BDC_BDCXMDJB;"
            "delete from BM_DZ; delete from BDC_ZRRXXB; delete from BM_KXXZ; delete from BM_HYMB; delete from BDC_KP;"
            "delete from BDC_ZSQK; delete from BM_DYSY where DYSYBM=9100;"
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYMC, MZHBJ) values ('1', 'OWN1', '本单位', 5), "
            "('E1', 'N1', '卖方公司', 0), ('E2', 'N2', '他人公司', 0);"
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (1, 80001, '不动产发票', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, 80001, 1, '甲', 'D81', 1);"
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, "
            "CZRQ, CZYBM, XMLBBM, XMMBBM) values ('P1', '项目一', '一路', 1, 1, '1', 1, 1, 1000, 1000, 1, 1, 100, 1);"
            "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ, QYBJ) values (1, '一路', 1, 0, 1, 1, 1);"
            "insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ) values ('张三', 1, '110', 1, 1, 1, 1), "
            "('李四', 1, '120', 1, 1, 1, 1), ('王五', 1, '130', 1, 1, 1, 1);"
            "insert into BM_KXXZ (KXXZBM, KXXZDM, KXXZ, QYBJ) values (10, '1', '预售定金', 1), (30, '3', '售房款', 1), "
            "(93, '93', '稽查补开售房款', 1);"
            // Template 1: business tax 5% on T, with a 7% surcharge on that tax.
            "insert into BM_HYMB (MBBM, XH, ZSPMBM, YSJCBM, DKDJBJ, SL, JSGSBM, DFJSBJ, ZSXH, FSXH, NSQXBM) values "
            "(1, '1', 1020101, 1, 0, 0.05, 0, 0, '1', '', 1), (1, '2', 1010101, 1, 0, 0.07, 1, 0, '1', '', 1);"
            // Receipts of the seller E1 (5001: 100.00 and 8.40; 5002: 50.00) and of E2 (5003).
            "insert into BDC_KP (SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, QYNM, SBH, XH, ZT) values "
            "(5001, 20001, 1, 0, 0, 20240101, 1, 108.40, 20240101, 'E1', 1, 1, 0),"
            "(5001, 20001, 1, 0, 0, 20240101, 1, 108.40, 20240101, 'E1', 1, 2, 0),"
            "(5002, 20001, 1, 0, 0, 20240101, 1, 50, 20240101, 'E1', 2, 1, 0),"
            "(5003, 20001, 1, 0, 0, 20240101, 1, 500, 20240101, 'E2', 3, 1, 0);"
            "insert into BDC_ZSQK (CZRQ, QYNM, SBH, XH, CZYBM, DJZCLXBM, CZFPBM, SSQSRQ, SSZZRQ, ZSPMBM, YSJCBM, "
            "DKDJBM, YZSJ, KPRQ) values (20240101, 'E1', 1, 1, 7, 1, 1, 1, 1, 1020101, 1, 2, 100, 1),"
            "(20240101, 'E1', 1, 2, 7, 1, 1, 1, 1, 1010101, 1, 2, 8.40, 1),"
            "(20240101, 'E1', 2, 1, 7, 1, 1, 1, 1, 1020101, 1, 2, 50, 1),"
            "(20240101, 'E2', 3, 1, 7, 1, 1, 1, 1, 1020101, 1, 2, 500, 1), "
            "(20240101, 'E2', 3, 2, 7, 1, 1, 1, 1, 1010101, 1, 2, 35, 1);"));
        TMySQLQuery style(&db_->admin());
        style.SetSQL(QStringLiteral("insert into BM_DYSY (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) values "
                                    "(9100, '不动产发票', '', :NR, 1)"));
        style.SetParam(QStringLiteral("NR"), invoiceStyle());
        style.ExecSQL();
    }

    void init()
    {
        reset();
        ClearInvoiceParties();
        ClearSelectedReceipts();
        reportoutput::setPdfFile(pdf(QString::fromLatin1(QTest::currentTestFunction())));
    }
    void cleanup() { reportoutput::setPdfFile(QString()); }

    // Two houses sold at once: every record of the sale, the print, the next number.
    void issueSelfSaleOfTwoHouses()
    {
        preSale(900, "H2", "5000");
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(0);
        QCOMPARE(edit(form, "edtFPHM")->text(), QStringLiteral("100"));
        fill(form, {person("张三", "110", "0.5"), person("李四", "120", "0.5")},
             {line("H1", "30", "120500.00", "120.5"), line("H2", "30", "90000.00", "90", "5000.00")});
        form->btnOKClick();
        QCOMPARE(sink.texts().value(1), QStringLiteral("销售不动产统一发票开票成功！"));
        QCOMPARE(sink.texts().size(), 2);
        QVERIFY(sink.texts().first().startsWith(QStringLiteral("是否确认打印该发票：\r发票号码: 100\r")));

        const QString key = QStringLiteral(" where FPHM=100 and FPBM=80001 and ZGBM=1");
        QCOMPARE(value("select concat(KPBJ, '/', CSBJ, '/', ZFBJ, '/', XMLB, '/', CZRQ) from FP_BDC_ZB" + key),
                 QStringLiteral("3/2/0/100/") + today_);
        QCOMPARE(value("select group_concat(concat(XH, ':', FCNM, ':', JE, ':', FCSX) order by XH) from FP_BDC_PMMX" + key),
                 QStringLiteral("1:H1:120500.00:1,2:H2:90000.00:1"));
        QCOMPARE(value("select group_concat(concat(XH, ':', BGBM, ':', NM) order by XH) from BDC_DJBGQKB"),
                 QStringLiteral("1:bdc_fcdjb:H1,2:bdc_fcdjb:H2"));
        QCOMPARE(value("select group_concat(concat(FCNM, ':', FCSX, ':', JZMJ, ':', CZRQ_FCBGB) order by FCNM) from BDC_FCDJB"),
                 QStringLiteral("H1:2:120.5000:%1,H2:2:90.0000:%1").arg(today_));
        // Seller first (transferor), then the buyers with their halves.
        QCOMPARE(value("select group_concat(concat(XH, ':', ifnull(QYNM, ZJH), ':', ZRFBJ, ':', FCBL, ':', ZRJG) "
                       "order by XH) from BDC_FCBGB where FCNM='H1'"),
                 QStringLiteral("1:1:1:1.000000:120500.00,2:110:2:0.500000:60250.00,3:120:2:0.500000:60250.00"));
        QCOMPARE(count("select count(*) from BDC_FCBGB where FCNM='H2'"), 3);
        QCOMPARE(value("select concat(XH_XS, ':', FPHM_YS, ':', JE) from BDC_YSKZXSDYB where FPHM_XS=100"),
                 QStringLiteral("2:900:5000.00"));
        QCOMPARE(value("select ZFBJ from FP_BDC_ZB where FPHM=900"), QStringLiteral("2"));
        QCOMPARE(value("select group_concat(concat(XH, ':', FKFBJ, ':', MC, ':', BL) order by XH) from FP_BDC_JYFXX" + key),
                 QStringLiteral("1:1:张三,李四:0.500000,2:1:张三,李四:0.500000,3:0:本单位:1.000000"));
        QCOMPARE(count("select count(*) from BDC_PJDT where KPYBM=7 and 100 between QSHM and ZZHM"), 0);
        QCOMPARE(count("select count(*) from ZS_BDC_FXMNSMX"), 0);

        const QString text = PdfText(pdf("issueSelfSaleOfTwoHouses"));
        for (const QString &s : {QStringLiteral("100"), QStringLiteral("张三,李四"), QStringLiteral("210,500.00"),
                                 QStringLiteral("120500.00"), QStringLiteral("90000.00"), QStringLiteral("套内面积 120.5")})
            QVERIFY2(text.contains(s), qPrintable(s + " missing in:\n" + text));
        QVERIFY(!text.contains(QStringLiteral("120,500.00")));
        // A fresh entry with the next number of the segment.
        QCOMPARE(edit(form, "edtFPHM")->text(), QStringLiteral("101"));
        QCOMPARE(form->OkCaption(), QStringLiteral("打印"));
        QCOMPARE(form->Lines.Data.RecordCount(), 0);
        close(form);
    }

    // The issue chain refuses in its order, with its messages.
    void checks_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("natures differ") << "natures" << "款项性质必须保持一致！";
        QTest::newRow("audit balance short")
            << "audit" << "当前稽查补开的金额是 1200\r允许稽查补开的余额是 1000 ，稽查补开余额不足！";
        QTest::newRow("exact cents pass") << "cents" << "是否确认打印该发票：";
        QTest::newRow("number of another segment") << "segment" << "该发票号码不存在，请重新选择！";
        QTest::newRow("number issued") << "issued" << "当前发票号码已经开具，请重新选择发票号码！";
        QTest::newRow("receipt of another payer") << "payer" << "完税凭证号与收款方名称不对应，请重试！";
        QTest::newRow("receipts short") << "short" << "营业税及其附加税大于税票营业税及其附加税";
        QTest::newRow("item missing") << "item" << "税票品目不全！";
        QTest::newRow("line without area") << "area" << "请输入面积！";
    }
    void checks()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        ui::ScriptedMessages sink;
        const bool agentMode = setup == "payer" || setup == "short" || setup == "item";
        TFrmkjfp_BDC *form = open(agentMode ? 1 : 0);
        const Tjyfinfoarr buyer = {person("张三", "110", "1")};
        if (setup == "natures") {
            fill(form, buyer, {line("H1", "10", "100.00", "0"), line("H2", "30", "100.00", "90")});
        } else if (setup == "audit") {
            auditBalance("1000");
            radio(form, "rb3");
            fill(form, buyer, {line("H1", "30", "1200.00", "100")});
        } else if (setup == "cents") {
            auditBalance("0.30");
            radio(form, "rb3");
            fill(form, buyer, {line("H1", "30", "0.10", "1"), line("H2", "30", "0.20", "1")});
            sink.answer(ui::Answer::No);
        } else if (setup == "segment") {
            fill(form, buyer, {line("H1", "30", "100.00", "100")});
            edit(form, "edtFPHM")->setText("250");
        } else if (setup == "area") {
            fill(form, buyer, {line("H1", "30", "100.00", "")});
        } else if (setup == "issued") {
            preSale(100, "H2", "1");
            fill(form, buyer, {line("H1", "30", "100.00", "100")});
        } else {
            agent(form, setup == "payer" ? QStringList{"5001", "5003"}
                        : setup == "item" ? QStringList{"5002"}
                                          : QStringList{"5001", "5002"});
            fill(form, buyer, {line("H1", "10", setup == "short" ? "4000.00" : "800.00", "0")});
        }
        const int headers = count("select count(*) from FP_BDC_ZB");
        form->btnOKClick();
        QVERIFY2(!sink.texts().isEmpty() && sink.texts().last().startsWith(message), qPrintable(sink.texts().join('|')));
        QCOMPARE(count("select count(*) from FP_BDC_ZB"), headers);
        close(form);
    }

    // A house on two lines of one invoice: each sale line replaces the house's
    // owners, so only the last line's rows stay, numbered on after today's
    // earlier row and the first line's rows; each line logs the house.
    void houseOnTwoLinesKeepsTheLastOwners()
    {
        ui::ScriptedMessages sink;
        db_->exec(QStringLiteral("insert into BDC_FCBGB (CZRQ, FCNM, XH, QYNM, HDCZFSBM, ZRFBJ, FCBL, ZRJG) values "
                                 "(%1, 'H1', 1, 'E2', 100, 2, 1, 10)")
                      .arg(today_));
        TRealEstateInvoice inv;
        inv.fphm = QStringLiteral("100");
        inv.fpbm = QStringLiteral("80001");
        inv.zgbm = QStringLiteral("1");
        inv.payers = {person("张三", "110", "1")};
        inv.payees = {enterprise("1", "本单位", "OWN1")};
        inv.payerNames = QStringLiteral("张三");
        inv.payeeNames = QStringLiteral("本单位");
        for (const char *je : {"100.00", "50.00"}) {
            TInvoiceLine l;
            l.xmnm = QStringLiteral("P1");
            l.fcnm = QStringLiteral("H1");
            l.kxxzbm = QStringLiteral("30");
            l.mjlxsx = QStringLiteral("1");
            l.mj = QStringLiteral("120.5");
            l.dj = QStringLiteral("1");
            l.je = QString::fromLatin1(je);
            l.xmlb = QStringLiteral("100");
            inv.lines << l;
        }
        inv.total = Money::parse(QStringLiteral("150.00"));
        QVERIFY2(SaveInvoice(DM->mysqlsrvrSelect, inv), qPrintable(sink.texts().join('|')));
        QCOMPARE(value("select group_concat(concat(XH, ':', ifnull(QYNM, ZJH), ':', ZRFBJ, ':', ZRJG) order by XH) "
                       "from BDC_FCBGB"),
                 QStringLiteral("4:1:1:50.00,5:110:2:50.00"));
        QCOMPARE(value("select group_concat(concat(XH, ':', NM) order by XH) from BDC_DJBGQKB"), QStringLiteral("1:H1,2:H1"));
        QCOMPARE(value("select group_concat(concat(XH, ':', JE) order by XH) from FP_BDC_PMMX where FPHM=100"),
                 QStringLiteral("1:100.00,2:50.00"));
    }

    // An agent invoice against two receipts: its tax lines drawn on them in order.
    void agentIssueSpreadsTaxOverReceipts()
    {
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(1);
        agent(form, {"5001", "5002"});
        fill(form, {person("张三", "110", "1")}, {line("H1", "10", "2400.00", "0")});
        edit(form, "edt_SL_BDC")->setText("128.40");
        form->btnOKClick();
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        QCOMPARE(value("select KPBJ from FP_BDC_ZB where FPHM=100"), QStringLiteral("2"));
        // 120.00 of business tax: 100.00 left on 5001, the rest on 5002; the
        // bases add up to the template's 2400.00.
        QCOMPARE(value("select group_concat(concat(XH, ':', ZSPMBM, ':', YSSR, ':', YZSJ, ':', SBH_ZS, '/', XH_ZS) "
                       "order by XH) from ZS_BDC_FXMNSMX"),
                 QStringLiteral("1:1020101:2000.00:100.00:1/1,2:1020101:400.00:20.00:2/1,3:1010101:120.00:8.40:1/2"));
        QVERIFY(InvoicePayees.isEmpty());
        const QString text = PdfText(pdf("agentIssueSpreadsTaxOverReceipts"));
        QVERIFY2(text.contains(QStringLiteral("5001,5002")) && text.contains(QStringLiteral("128.40")), qPrintable(text));
        // The receipts' tax is taken: the same total cannot be issued again.
        agent(form, {"5001", "5002"});
        fill(form, {person("张三", "110", "1")}, {line("H1", "10", "2400.00", "0")});
        form->btnOKClick();
        QCOMPARE(sink.texts().last(), QStringLiteral("营业税及其附加税大于税票营业税及其附加税"));
        close(form);
    }

    // Another workstation draws on the same receipts between the checks and
    // the save: the save reads them under lock, is refused with the message
    // and writes nothing.
    void receiptDrawnMeanwhileRefusesTheSave()
    {
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        sink.onShow([this](const ui::Message &m) {
            if (!m.text.startsWith(QStringLiteral("是否确认打印该发票")))
                return;
            db_->exec(QStringLiteral(
                "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, CZYBM, SBH, JBLSH, CSBJ) values "
                "(990, 80001, 1, 100, 2, 0, 0, 20200101, 8, 99, 0, 2);"
                "insert into ZS_BDC_FXMNSMX (CZRQ, CZYBM, SBH, XH, ZSPMBM, YSSR, SL, YZSJ, CZRQ_ZS, QYNM_ZS, SBH_ZS, XH_ZS) "
                "select 20200101, 8, 99, B.XH, B.ZSPMBM, 0, 0, B.YZSJ, B.CZRQ, B.QYNM, B.SBH, B.XH from BDC_ZSQK B, BDC_KP A "
                "where A.SPH=5001 and A.CZRQ=B.CZRQ and A.QYNM=B.QYNM and A.SBH=B.SBH and A.XH=B.XH;"));
        });
        TFrmkjfp_BDC *form = open(1);
        agent(form, {"5001", "5002"});
        fill(form, {person("张三", "110", "1")}, {line("H1", "10", "2400.00", "0")});
        form->btnOKClick();
        QVERIFY2(sink.texts().contains(QStringLiteral("营业税及其附加税大于税票营业税及其附加税")),
                 qPrintable(sink.texts().join('|')));
        QCOMPARE(count("select count(*) from FP_BDC_ZB where FPHM<>990"), 0);
        QCOMPARE(count("select count(*) from FP_BDC_PMMX"), 0);
        QCOMPARE(count("select count(*) from ZS_BDC_FXMNSMX where SBH<>99"), 0);
        QCOMPARE(count("select count(*) from BDC_FCDJB where FCSX=2"), 0);
        close(form);
    }

    // A two-house sale entered through the grid's keys alone: the first line
    // on the empty grid, Down for the second, then "打印": two lines, two
    // houses sold, one number used.
    void twoHousesThroughTheKeys()
    {
        const QString csbj = value("select ifnull(CSBJ, 'null') from BDC_BDCXMDJB where BDCXMNM='P1'");
        db_->exec(QStringLiteral("update BDC_BDCXMDJB set CSBJ=0 where BDCXMNM='P1'"));  // confirmed: offered
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(0);
        auto *grid = form->findChild<QTableWidget *>(QStringLiteral("dbgrdhWare_BDC"));
        typeLine(grid, 0, QStringLiteral("101"), QStringLiteral("120500"));
        ClickGridCell(grid, 0, 6);
        PressOnGrid(grid, Qt::Key_Down);
        QCOMPARE(grid->rowCount(), 2);
        typeLine(grid, 1, QStringLiteral("102"), QStringLiteral("90000"));
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('|')));
        QCOMPARE(edit(form, "edtKPJE_BDC")->text(), QStringLiteral("210,500.00"));
        InvoicePayers = {person("张三", "110", "1")};
        edit(form, "edtFKFMC_BDC")->setText(QStringLiteral("张三"));
        edit(form, "edt_NSRSBH_FKF_BDC")->setText(QStringLiteral("110"));
        QTest::mouseClick(form->Control("btnOK"), Qt::LeftButton);
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        const QString key = QStringLiteral(" where FPHM=100 and FPBM=80001 and ZGBM=1");
        QCOMPARE(value("select group_concat(concat(XH, ':', FCNM, ':', MJLXSX, ':', JE) order by XH) from FP_BDC_PMMX"
                       + key),
                 QStringLiteral("1:H1:1:120500.00,2:H2:1:90000.00"));
        QCOMPARE(value("select group_concat(concat(FCNM, ':', FCSX) order by FCNM) from BDC_FCDJB"),
                 QStringLiteral("H1:2,H2:2"));
        QCOMPARE(count("select count(*) from FP_BDC_ZB"), 1);
        QCOMPARE(count("select count(*) from BDC_PJDT where KPYBM=7 and 100 between QSHM and ZZHM"), 0);
        close(form);
        db_->exec(QStringLiteral("update BDC_BDCXMDJB set CSBJ=%1 where BDCXMNM='P1'").arg(csbj));
    }

    // An agent sale that offsets a pre-sale: the tax box, the printed tax and
    // the tax lines written are one figure, on the invoice's amount.
    void agentTaxOnePrintedAndSaved()
    {
        preSale(901, "H1", "1000.00");
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(1);
        agent(form, {"5001", "5002"});
        TRealEstateLines &lines = form->Lines;
        lines.Data.Append();
        // As the picks and the typed cells write them, through the change handler
        // (the project list offers the payee's projects, not this unit's).
        lines.ApplyProjectChoice(QStringLiteral("项目一"), QStringLiteral("P1"), QStringLiteral("100"));
        lines.ApplyNatureChoice(QStringLiteral("30"), QStringLiteral("售房款"));
        lines.ApplyHouseChoice(QStringLiteral("H1"), QStringLiteral("一路"), QStringLiteral("101"));
        lines.SetField(QStringLiteral("MJLXSX"), QStringLiteral("1"));
        lines.AmountEntered(QStringLiteral("2400.00"));
        lines.AreaEntered(QStringLiteral("120.5"));
        lines.Data.Post();
        form->RefreshGrid();
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('|')));
        QVERIFY(lines.Field(QStringLiteral("ybyt")) != lines.Field(QStringLiteral("JE")));  // the offset is there
        const QString box = edit(form, "edt_SL_BDC")->text();
        QCOMPARE(box, QStringLiteral("128.40"));
        InvoicePayers = {person("张三", "110", "1")};
        edit(form, "edtFKFMC_BDC")->setText(QStringLiteral("张三"));
        edit(form, "edt_NSRSBH_FKF_BDC")->setText(QStringLiteral("110"));
        form->btnOKClick();
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        QCOMPARE(value("select cast(sum(YZSJ) as decimal(20,2)) from ZS_BDC_FXMNSMX"), box);
        QVERIFY(PdfText(pdf("agentTaxOnePrintedAndSaved")).contains(box));
        close(form);
    }

    // Voiding gives back what the issue took: houses, owners, offsets, balance.
    void voidUndoesTheSale()
    {
        preSale(901, "H1", "1000");
        preSale(902, "H1", "1000");
        auditBalance("8000");
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(0);
        radio(form, "rb3");
        fill(form, {person("张三", "110", "1")}, {line("H1", "30", "5000.00", "100", "2000.00")});
        form->btnOKClick();
        QCOMPARE(value("select XMYE from JC_WTLRD_BD"), QStringLiteral("3000.00"));
        QCOMPARE(value("select group_concat(ZFBJ) from FP_BDC_ZB where FPHM in (901, 902)"), QStringLiteral("2,2"));
        sink.answer(ui::Answer::Yes);
        fill(form, {person("李四", "120", "1")}, {line("H2", "30", "900.00", "90")});
        form->btnOKClick();
        QCOMPARE(count("select count(*) from FP_BDC_ZB where FPHM in (100, 101) and ZFBJ=0"), 2);
        close(form);

        form = open(2);
        pick(form, "100");
        QCOMPARE(edit(form, "edtFKFMC_BDC")->text(), QStringLiteral("张三"));
        QCOMPARE(edit(form, "edtSKFMC_BDC")->text(), QStringLiteral("本单位"));
        QCOMPARE(form->Lines.Data.RecordCount(), 1);
        QVERIFY(form->findChild<QRadioButton *>("rb3")->isChecked());
        QVERIFY(!edit(form, "edtdate")->text().isEmpty());
        sink.clear();
        sink.answer(ui::Answer::Yes);
        form->btnOKClick();
        QCOMPARE(sink.texts(), (QStringList{"是否确认作废！", "销售不动产统一发票作废成功！"}));
        QCOMPARE(value("select concat(ZFBJ, '/', ZFR, '/', ZFRQ) from FP_BDC_ZB where FPHM=100"),
                 QStringLiteral("1/7/") + today_);
        QCOMPARE(value("select group_concat(ZFBJ) from FP_BDC_ZB where FPHM in (901, 902)"), QStringLiteral("0,0"));
        QCOMPARE(value("select XMYE from JC_WTLRD_BD"), QStringLiteral("8000.00"));
        QCOMPARE(value("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("1"));
        // The same day's buyers are gone: the seller alone owns the house now.
        QCOMPARE(value("select group_concat(concat(ifnull(QYNM, ZJH), ':', ZRFBJ, ':', FCBL)) from BDC_FCBGB "
                       "where FCNM='H1' and CZRQ=" + today_),
                 QStringLiteral("1:2:1.000000"));
        QCOMPARE(form->Lines.Data.RecordCount(), 0);

        // Staged by an upload between the pick and OK.
        pick(form, "101");
        db_->exec("update FP_BDC_ZB set CSBJ=3 where FPHM=101");
        form->btnOKClick();
        QCOMPARE(sink.texts().last(), QStringLiteral("发票在传送状态，不允许作废！"));
        TRealEstateInvoice staged = InvoiceFromForm(*form);
        staged.mode = 2;
        QVERIFY(!SaveInvoice(DM->mysqlsrvrSelect, staged));
        QCOMPARE(sink.texts().last(), QStringLiteral("发票在传送状态，不允许作废！"));
        QCOMPARE(value("select ZFBJ from FP_BDC_ZB where FPHM=101"), QStringLiteral("0"));
        QCOMPARE(value("select FCSX from BDC_FCDJB where FCNM='H2'"), QStringLiteral("2"));

        // A house now smaller than the invoice says.
        db_->exec("update FP_BDC_ZB set CSBJ=2 where FPHM=101; update BDC_FCDJB set JZMJ=80 where FCNM='H2'");
        form->btnOKClick();
        QCOMPARE(sink.texts().last(), QStringLiteral("条件不满足不允许作废销售不动产统一发票！"));
        QCOMPARE(value("select ZFBJ from FP_BDC_ZB where FPHM=101"), QStringLiteral("0"));
        close(form);
    }

    // Two workstations save the same number at once, round after round: one
    // invoice per number, and every number either issued or still in stock.
    void twoWorkstationsOneNumber()
    {
        QList<QProcess *> children;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TAVIMO_RE_RACE_DIR", ProgramDir);
            env.insert("TAVIMO_RE_RACE_DB", DbName);
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(), {});
            children << p;
        }
        const auto readLine = [](QProcess *p) {
            while (!p->canReadLine())
                if (!p->waitForReadyRead(60000))
                    return QByteArray("timeout");
            return p->readLine().trimmed();
        };
        for (QProcess *p : children) {
            QVERIFY(p->waitForStarted());
            QCOMPARE(readLine(p), QByteArray("ready"));
        }
        for (int round = 0; round < 30; ++round) {
            const QByteArray go = "go " + QByteArray::number(100 + round) + "\n";
            for (QProcess *p : children)
                p->write(go);
            int won = 0;
            for (QProcess *p : children) {
                const QByteArray answer = readLine(p);
                QVERIFY2(answer == "ok" || answer == "fail", answer.constData());
                won += answer == "ok";
            }
            QCOMPARE(won, 1);
        }
        for (QProcess *p : children) {
            p->closeWriteChannel();
            QVERIFY(p->waitForFinished(30000));
        }
        qDeleteAll(children);
        QCOMPARE(count("select count(*) from FP_BDC_ZB where FPHM between 100 and 129"), 30);
        QCOMPARE(count("select count(*) from FP_BDC_PMMX"), 30);
        QCOMPARE(count("select sum(ZZHM - QSHM + 1) from BDC_PJDT where KPYBM=7"), 170);
        QCOMPARE(count("select count(*) from BDC_PJDT where KPYBM=7 and QSHM <= 129 and ZZHM >= 100"), 0);
    }

    // A second-hand sale without tax, then a red-letter line on the house.
    void secondHandAndRedLetterSaves()
    {
        ui::ScriptedMessages sink;
        TRealEstateInvoice inv;
        inv.mode = 3;
        inv.taxFree = true;
        inv.templateCode = "0";
        inv.fphm = "100";
        inv.fpbm = "80001";
        inv.zgbm = "1";
        inv.payers = {person("李四", "120", "1")};
        inv.payees = {person("张三", "110", "1")};
        inv.payerNames = "李四";
        inv.payeeNames = "张三";
        TInvoiceLine l;
        l.xmnm = "P1";
        l.fcnm = "H1";
        l.kxxzbm = "30";
        l.mjlxsx = "1";
        l.mj = "100";
        l.dj = "5";
        l.je = "500.00";
        l.xmlb = "100";
        inv.lines = {l};
        inv.total = inv.taxableBalance = Money::parse("500.00");
        QVERIFY(SaveInvoice(DM->mysqlsrvrSelect, inv));
        QCOMPARE(value("select concat(z.KPBJ, '/', m.FCSX) from FP_BDC_ZB z join FP_BDC_PMMX m using (FPHM, FPBM, ZGBM) "
                       "where z.FPHM=100"),
                 QStringLiteral("2/2"));
        QCOMPARE(count("select count(*) from ZS_BDC_FXMNSMX"), 0);
        QCOMPARE(value("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("2"));

        inv.mode = 0;
        inv.fphm = "101";
        inv.lines[0].je = "-500.00";
        inv.total = Money::parse("-500.00");
        QVERIFY(SaveInvoice(DM->mysqlsrvrSelect, inv));
        // The reversal: the house is unsold again, the seller owns it again.
        QCOMPARE(value("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("1"));
        QCOMPARE(value("select group_concat(concat(ZJH, ':', ZRFBJ, ':', ZRJG) order by XH) from BDC_FCBGB "
                       "where FCNM='H1'"),
                 QStringLiteral("110:2:-500.00,120:1:-500.00"));
        QVERIFY(sink.texts().isEmpty());
    }

    void shares_data()
    {
        QTest::addColumn<QStringList>("shares");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("payees 0.3/0.7") << QStringList{"0.3", "0.7"} << "100000.00"
                                        << QStringList{"30000.00", "70000.00"} << QStringList{"0.300000", "0.700000"};
        QTest::newRow("payers thirds") << QStringList{"0.3333", "0.3333", "0.3333"} << "100000.01"
                                       << QStringList{"33330.00", "33330.00", "33340.01"}
                                       << QStringList{"0.333300", "0.333300", "0.333400"};
        QTest::newRow("red letter") << QStringList{"0.5", "0.5"} << "-0.05" << QStringList{"-0.03", "-0.02"}
                                    << QStringList{"0.500000", "0.500000"};
    }
    void shares()
    {
        QFETCH(QStringList, shares);
        QFETCH(QString, amount);
        QFETCH(QStringList, amounts);
        QFETCH(QStringList, written);
        Tjyfinfoarr parties;
        for (const QString &s : shares)
            parties << person("某", "1", s);
        QStringList gotAmounts, gotShares;
        for (const TPartyPart &p : SplitOverParties(parties, Money::parse(amount))) {
            gotAmounts << p.amount.toText();
            gotShares << p.share.toText(6);
        }
        QCOMPARE(gotAmounts, amounts);
        QCOMPARE(gotShares, written);
    }

    void taxSpread()
    {
        const TTemplateTax row{"1020101", Money::parse("2400.00"), Rate::parse("0.05"), Money::parse("120.00")};
        const QList<TTaxPart> parts =
            SpreadTaxOverReceipts(row, {Money::parse("100.00"), Money(), Money::parse("50.00")}, {true, false, true});
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].tax.toText() + "/" + parts[0].base.toText() + "/" + QString::number(parts[0].receiptIndex),
                 QStringLiteral("100.00/2000.00/0"));
        QCOMPARE(parts[1].tax.toText() + "/" + parts[1].base.toText() + "/" + QString::number(parts[1].receiptIndex),
                 QStringLiteral("20.00/400.00/2"));
    }

    // The saving connection dies while it waits for a house another
    // workstation holds: nothing of the invoice remains, and a retry works.
    void lostConnectionRollsBack()
    {
        ui::ScriptedMessages sink;
        TFrmkjfp_BDC *form = open(0);
        fill(form, {person("张三", "110", "1")}, {line("H1", "30", "100.00", "100")});
        TMySQLQuery id(&DM->mysqlsrvrSelect);
        id.SetSQL("select connection_id() as ID");
        id.Open();
        const QString saver = id.FieldByName("ID").AsString();
        TMySQLServer locker;
        db_->configure(locker);
        locker.Connect();
        TMySQLQuery lock(&locker);
        lock.SetSQL("begin; select * from BDC_FCDJB where FCNM='H1' for update");
        lock.Open();
        std::atomic<bool> killed{false};
        std::thread killer([this, saver, &killed] {
            TMySQLServer k;
            db_->configure(k);
            k.Connect();
            TMySQLQuery q(&k);
            for (int i = 0; i < 600 && !killed; ++i) {
                q.SetSQL("select count(*) as N from information_schema.processlist where ID=" + saver
                         + " and INFO like 'update bdc_fcdjb%'");
                q.Open();
                if (q.FieldByName("N").AsInteger() > 0) {
                    q.SetSQL("KILL " + saver);
                    q.ExecSQL();
                    killed = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        sink.answer(ui::Answer::Yes);
        form->btnOKClick();
        killer.join();
        lock.SetSQL("rollback");
        lock.ExecSQL();
        QVERIFY(killed);
        QCOMPARE(sink.texts().last(), QStringLiteral("销售不动产统一发票开票失败！"));
        for (const char *table : {"FP_BDC_ZB", "FP_BDC_PMMX", "BDC_YSKZXSDYB", "BDC_FCBGB", "BDC_DJBGQKB", "FP_BDC_JYFXX"})
            QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 0);
        QCOMPARE(value("select group_concat(concat(QSHM, '-', ZZHM) order by QSHM) from BDC_PJDT"),
                 QStringLiteral("100-199,200-299"));
        QCOMPARE(value("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("1"));
        QCOMPARE(edit(form, "edtFPHM")->text(), QStringLiteral("100"));
        // The entry stays; the retry goes through on a new connection.
        sink.clear();
        sink.answer(ui::Answer::Yes);
        form->btnOKClick();
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        QCOMPARE(count("select count(*) from FP_BDC_ZB where FPHM=100"), 1);
        close(form);
    }

    // No style and No, then a printer that fails: the invoice stays saved,
    // the entry locked for the reprint, which loads the next number.
    void failedPrintOffersReprint()
    {
        db_->exec("delete from BM_CZYDYGSDYB");
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);  // confirmation
        sink.answer(ui::Answer::Ok);   // issued
        sink.answer(ui::Answer::No);   // no style: assign one now?
        TFrmkjfp_BDC *form = open(0);
        fill(form, {person("张三", "110", "1")}, {line("H1", "30", "100.00", "100")});
        form->btnOKClick();
        QCOMPARE(sink.texts().last(), QStringLiteral("打印失败！"));
        QCOMPARE(count("select count(*) from FP_BDC_ZB where FPHM=100"), 1);
        QCOMPARE(form->OkCaption(), QStringLiteral("重复打印"));
        QVERIFY(!form->Control("dbgrdhWare_BDC")->isEnabled());

        db_->exec("insert into BM_CZYDYGSDYB (CZYBM, PJLXBM, PJBM, PJZGBM, DYSYBM, QYBJ) values (7, 1, 80001, 1, 9100, 1)");
        reportoutput::setPdfFile(dir_.filePath("missing/folder/print.pdf"));
        form->btnOKClick();
        QCOMPARE(sink.texts().last(), QStringLiteral("打印失败！"));
        QCOMPARE(form->OkCaption(), QStringLiteral("重复打印"));

        reportoutput::setPdfFile(pdf("reprint"));
        form->btnOKClick();
        QCOMPARE(form->OkCaption(), QStringLiteral("打印"));
        QVERIFY(form->Control("dbgrdhWare_BDC")->isEnabled());
        QCOMPARE(edit(form, "edtFPHM")->text(), QStringLiteral("101"));
        QVERIFY(PdfText(pdf("reprint")).contains(QStringLiteral("张三")));
        QCOMPARE(count("select count(*) from FP_BDC_ZB"), 1);
        close(form);
    }

    // Ten houses sold on one invoice, every line entered through the grid's
    // keys: the tenth line prints into the style's objects of line ten
    // (names ending in _010), the ninth into those of line nine, and no
    // other line lands there.
    void tenLinesThroughTheKeys()
    {
        const QString csbj = value("select ifnull(CSBJ, 'null') from BDC_BDCXMDJB where BDCXMNM='P1'");
        db_->exec(QStringLiteral("update BDC_BDCXMDJB set CSBJ=0 where BDCXMNM='P1';"
                                 "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, CZYBM, CZRQ, BDCXMNM, FCSX, CSBJ) "
                                 "values ('H3', 1, 1, '103', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H4', 1, 1, '104', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H5', 1, 1, '105', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H6', 1, 1, '106', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H7', 1, 1, '107', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H8', 1, 1, '108', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H9', 1, 1, '109', 50, 99991231, 1, 1, 'P1', 1, 0),"
                                 "('H10', 1, 1, '110', 50, 99991231, 1, 1, 'P1', 1, 0);"
                                 "update BM_CZYDYGSDYB set DYSYBM=9101 where CZYBM=7;"));
        QString objects;
        int top = 300;
        for (const char *name : {"XXJE", "DXJE"})
            objects += object(QString::fromLatin1(name), top += 300);
        for (int n : {9, 10})
            for (const char *prefix : {"LPH", "JE", "KXXZ"})
                objects += object(LineItemKey(QString::fromLatin1(prefix), n), top += 300);
        TMySQLQuery style(&db_->admin());
        style.SetSQL(QStringLiteral("replace into BM_DYSY (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) values "
                                    "(9101, '十行', '', :NR, 1)"));
        style.SetParam(QStringLiteral("NR"), QStringLiteral("<Papers><Paper id=\"1\" title=\"ten\"><QBPaper Width=\"21\" "
                                                            "Height=\"29.7\"/>") + objects + QStringLiteral("</Paper></Papers>"));
        style.ExecSQL();

        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(0);
        auto *grid = form->findChild<QTableWidget *>(QStringLiteral("dbgrdhWare_BDC"));
        for (int row = 0; row < 10; ++row) {
            if (row > 0) {
                ClickGridCell(grid, row - 1, 6);
                PressOnGrid(grid, Qt::Key_Down);
                QCOMPARE(grid->rowCount(), row + 1);
            }
            typeLine(grid, row, QString::number(101 + row), QString::number(1000 * (row + 1)) + QStringLiteral(".25"));
        }
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('|')));
        QCOMPARE(edit(form, "edtKPJE_BDC")->text(), QStringLiteral("55,002.50"));
        InvoicePayers = {person("张三", "110", "1")};
        edit(form, "edtFKFMC_BDC")->setText(QStringLiteral("张三"));
        edit(form, "edt_NSRSBH_FKF_BDC")->setText(QStringLiteral("110"));
        QTest::mouseClick(form->Control("btnOK"), Qt::LeftButton);
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        QCOMPARE(count("select count(*) from FP_BDC_PMMX where FPHM=100"), 10);
        QCOMPARE(value("select concat(FCNM, ':', JE) from FP_BDC_PMMX where FPHM=100 and XH=10"), QStringLiteral("H10:10000.25"));

        const QString text = PdfText(pdf("tenLinesThroughTheKeys"));
        for (const QString &s : {QStringLiteral("一路 110"), QStringLiteral("10000.25"), QStringLiteral("一路 109"),
                                 QStringLiteral("9000.25"), QStringLiteral("售房款"), QStringLiteral("55,002.50")})
            QVERIFY2(text.contains(s), qPrintable(s + " missing in:\n" + text));
        for (const QString &s : {QStringLiteral("一路 101"), QStringLiteral("1000.25"), QStringLiteral("一路 108")})
            QVERIFY2(!text.contains(s), qPrintable(s + " printed in:\n" + text));
        close(form);
        db_->exec(QStringLiteral("update BDC_BDCXMDJB set CSBJ=%1 where BDCXMNM='P1'").arg(csbj));
    }

    // The amount in words, on the form and on the printed invoice: nothing
    // is "零", a hundred thousand and ten jiao takes the 圆 form.
    void capitalWords_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("words");
        QTest::newRow("nothing") << "0.00" << QStringLiteral("零");
        QTest::newRow("yuan and jiao") << "100000.10" << QStringLiteral("壹拾万圆壹角");
    }
    void capitalWords()
    {
        QFETCH(QString, amount);
        QFETCH(QString, words);
        db_->exec(QStringLiteral("update BM_DYSY set DYSYNR=replace(DYSYNR, '</Paper>', "
                                 "'<O Name=\"DXJE\" Text=\"\" Left=\"500\" Top=\"6000\" Width=\"9000\" Height=\"250\"/></Paper>') "
                                 "where DYSYBM=9100 and DYSYNR not like '%DXJE%'"));
        ui::ScriptedMessages sink;
        sink.answer(ui::Answer::Yes);
        TFrmkjfp_BDC *form = open(0);
        fill(form, {person("张三", "110", "1")}, {line("H1", "30", amount, "120.5")});
        QCOMPARE(edit(form, "edtHJDX_BDC")->text(), words);
        QTest::mouseClick(form->Control("btnOK"), Qt::LeftButton);
        QVERIFY2(sink.texts().contains(QStringLiteral("销售不动产统一发票开票成功！")), qPrintable(sink.texts().join('|')));
        const QString text = PdfText(pdf(QStringLiteral("capitalWords")));
        QVERIFY2(text.contains(words), qPrintable(words + " missing in:\n" + text));
        close(form);
    }

    void printItems()
    {
        TRealEstatePrint p;
        p.mode = 0;
        p.remark = "备注";
        p.payers = {person("张三", "110", "0.5"), person("李四", "120", "0.5")};
        TInvoiceLine presale;
        presale.mj = "0";
        presale.dj = "0";
        presale.je = "1234.5";
        TInvoiceLine sale;
        sale.mj = "120.5000";
        sale.mjlxsx = "2";
        sale.je = "0";
        p.lines = {presale, sale};
        QStringList items = BuildRealEstatePrintItems(p);
        QVERIFY(!items.filter(QRegularExpression("^(SE|SPHM)=")).size());
        for (const QString &i : {QStringLiteral("MJ_01="), QStringLiteral("DJ_01="), QStringLiteral("JE_01=1234.50"),
                                 QStringLiteral("MJ_02=套内面积 120.5"), QStringLiteral("JE_02="),
                                 QStringLiteral("BZ=备注  张三,110,李四,120")})
            QVERIFY2(items.contains(i), qPrintable(i));
        p.mode = 1;
        p.receipts = {TSpinfo{"5001", "", "", "", "", ""}, TSpinfo{"5002", "", "", "", "", ""}};
        p.payers.removeLast();
        items = BuildRealEstatePrintItems(p);
        QVERIFY(items.contains(QStringLiteral("SPHM=5001,5002")));
        QVERIFY(items.contains(QStringLiteral("BZ=备注  ")));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("TAVIMO_RE_RACE_DB"))
        return raceChild();
    TestRealEstateIssue test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_realestateissue.moc"
