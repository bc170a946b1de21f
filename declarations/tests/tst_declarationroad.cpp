/*
 * Runs a monthly tax declaration end to end against a test database and a simulated bureau. The
 * set-up loads one unit with a real-estate project, a construction project, an invoice and
 * materials, all dated from the database's own clock. The first test opens the upload window,
 * which prepares the declaration as it is shown, presses upload, and reads the results back from
 * the database. It then adds new data and opens the window again to see that sent data is not
 * taken twice. The last test builds on the state the first one leaves, so their order matters.
 */
#include <memory>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "bureautestcase.h"
#include "datamodule.h"
#include "declarationsforms.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "globals.h"
#include "inifile.h"
#include "mainsheetmodel.h"
#include "messages.h"
#include "nettaxuser.h"
#include "registry.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmmainshen.h"
#include "tfrmscmessage.h"
#include "tfrmsjsc.h"
#include "uploadsteps.h"

// The operator's monthly road: the declaration page in the upload window,
// prepared from last month's invoices and the entered client-supplied
// materials, sent to the simulated bureau and written back as levy rows.
namespace {

// Used both for the unit codes and for the written state, so the two name the same enterprise.
const QString kEnterprise = QStringLiteral("330100000001");

// The own unit Q, registered and sent. A monthly period code (deadline the
// 15th). Template 1: business tax 5 % with its 7 % surcharge; template 4 the
// construction business tax at 3 %. Real-estate project R1 with houses H1 and
// H2, construction project C1 with two entered materials. %1 is last month's
// last day, when invoice 500 sold both houses.
const char *const kFixture =
    "insert into bdc_swdjzb (QYNM, NSRSBH, QYMC, DYQYNM, DJZCLXBM, DZ, MZHBJ, CSBJ) values "
    "('Q', '9100', '本单位', 'DYQ-9', 160, '一街', 5, 0);"
    "insert into bdc_nsqxb (NSQXBM, NSQX, NSBJ, NSQXR, QXXZ, QYBJ, NSQXRXXBJ) values "
    "(1, '月', '111111111111', 15, 1, 1, 0);"
    "insert into bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (1020000, '营业税', 0, 1, 31, 1020000),"
    "(1020001, '销售不动产', 0.05, 1, 31, 1020000), (1020401, '建筑业', 0.03, 1, 31, 1020000),"
    "(1040000, '城市维护建设税', 0, 1, 31, 1040000), (1040001, '市区', 0.07, 1, 31, 1040000);"
    "insert into bm_hymb (MBBM, XH, ZSPMBM, YSJCBM, DKDJBJ, SL, JSGSBM, DFJSBJ, ZSXH, FSXH, NSQXBM, BL, QYBJ) values "
    "(1, '1', 1020001, 31, 0, 0.05, 0, 1, '1', '0', 1, 1, 1), (1, '2', 1040001, 31, 0, 0.07, 1, 0, '1', '1', 1, 1, 1),"
    "(4, '1', 1020401, 31, 0, 0.03, 0, 1, '1', '0', 1, 1, 1);"
    "insert into bdc_bdcxmdjb (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, CZRQ, CZYBM,"
    " XMMBBM, DTYZBJ, BDCXMBM_CZRQ_DS, BDCXMBM_CZYBM_DS, BDCXMBM_SBH_DS, CSBJ) values "
    "('R1', '一期', 'a', 1, 1, 'Q', 1, 1, 1, 100, 20240101, 1, 1, 0, 20240102, 88, '777', 0);"
    "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCSX, CSBJ) values "
    "('H1', 1, 1, '101', 90, 1, 20240101, 'R1', 1, 0), ('H2', 1, 1, '102', 80, 1, 20240101, 'R1', 1, 0);"
    "insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, zfrq, BLBJ, CZRQ, czybm, SBH, JBLSH, CSBJ) values "
    "(500, 1, 1, 100, 3, 0, 99991231, 0, %1, '7', 1, 0, 0);"
    "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, xmnm, FCNM, KXXZBM, MJ, JE, FCSX) values "
    "(500, 1, 1, 1, 'R1', 'H1', 30, 90, 300000, 1), (500, 1, 1, 2, 'R1', 'H2', 30, 80, 250000, 1);"
    "insert into bdc_jzxmdjb (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, CBFSBM, JZXMNM_ZBGC, JZXMNM_SJ,"
    " JSFSBM, CZRQ, CZYBM, QYNM_SGDW, XMMBBM, JZXMBM_CZRQ_DS, JZXMBM_CZYBM_DS, JZXMBM_SBH_DS, CSBJ) values "
    "('C1', '主楼', 1, 1, 'a', 1, 1, 1, 1, '', '', 1, 20240101, 1, 'Q', 4, 20240103, 89, '778', 0);"
    "insert into zs_bdc_jgcmxb_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, XH_ZS, CLMC, JE) values "
    "(20240101, 1, 1, 1, 'C1', NULL, '钢材', 200), (20240101, 1, 1, 2, 'C1', NULL, '水泥', 300)";

// Gives eight digits without separators, such as 20240229, which can stand unquoted in the SQL.
QString ymd(const QDate &d) { return d.toString(QStringLiteral("yyyyMMdd")); }

}  // namespace

// Qt Test runs the private slots in declaration order, and they share one database. nothingDue
// deletes the third material and invoice 501 that monthlyDeclaration inserted, and expects the
// earlier data to be already sent. Keep that order when adding tests.
class TestDeclarationRoad : public BureauTestCase {
    Q_OBJECT
    QDate lastMonthEnd_;

    // Many checks fold a whole result set into this one string with group_concat; the order by
    // inside it keeps the comparison stable.
    QString value(const QString &sql) { return db_->value(sql); }
    QStringList messages() const
    {
        // Gives an empty list while the message form does not exist; blank lines are dropped.
        return frmscmessage ? frmscmessage->Memo1->toPlainText().split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    // "综合申报": the upload window of kind 3, shown with its page.
    Tfrmsjsc *openWindow()
    {
        // The kind is a global and is set before the window is created. The cast has no runtime
        // check, so the opener under this name must really create a Tfrmsjsc.
        UploadKind = 3;
        auto *form = static_cast<Tfrmsjsc *>(FindFormOpener(QStringLiteral("Tfrmsjsc"))->create(nullptr));
        form->VerifyIdentity = [] { return true; };
        form->show();
        return form;
    }
    void closeWindow(Tfrmsjsc *form)
    {
        form->btn4->click();
        // Deferred deletes are delivered here at once instead of waiting for an event loop, so a
        // window closed that way is gone before the next one opens. Treat the form pointer as dead
        // afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase()
    {
        qputenv("TAVIMO_EDITION_QUERY_OFFICE", "330100");
        if (!openProgram())
            return;
        RegisterDeclarationsForms();
        // QFAIL returns only from the lambda: the test is marked as failed, but the code that
        // called the handler goes on.
        SetTerminateHandler([] { QFAIL("the upload window ended the program"); });
        setUnitCodes("3301000001", kEnterprise, "33010000");
        insertExchangeSettings(true);
        // The database's date is used, not the local clock. From the first of the month, one day
        // back gives the last day of the previous month: 10 March 2024 gives 29 February, and any
        // day in January gives 31 December of the year before.
        const QDate today = QDate::fromString(value("select date_format(now(), '%Y%m%d')"), QStringLiteral("yyyyMMdd"));
        lastMonthEnd_ = QDate(today.year(), today.month(), 1).addDays(-1);
        db_->exec(QString::fromUtf8(kFixture).arg(ymd(lastMonthEnd_)));
        NetTaxLoginName = "tester";
        CarrierLine = "TC";
        OperatorId = "101";
        OperatorName = "测试员";

        // The check after the upload compares the stored dbz_czrq with this CODE-1, so both
        // literals must stay the same.
        writeState(kEnterprise, "CODE-1", "DECL-1");
        writeFixture("edition.txt", "1");
    }
    void cleanupTestCase() { sim_.stop(); }

    // Prepared on show, sent, written back; shown again the page takes only
    // what was entered or issued since.
    void monthlyDeclaration()
    {
        startSim();

        ui::ScriptedMessages boxes;
        QString holder;
        // Obtained before the window opens; the second opening below makes no new request.
        QVERIFY(GetUploadRight(holder, 1));
        Tfrmsjsc *form = openWindow();
        QVERIFY(Frmmainshen && form->ts4->isAncestorOf(Frmmainshen));
        // The preparation ran on show: both houses' sale and the materials.
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        // The two materials appear as one sum, 200 + 300 = 500, under type 8, while each house
        // keeps its own row under type 1.
        QCOMPARE(value("select group_concat(concat(XMNM, ':', XMSRLXBM, ':', cast(JE as decimal(18, 2)))"
                       " order by XMNM, FCNM, XMSRLXBM separator ' ') from bdc_fpdyb_tmp where JE <> 0"),
                 QStringLiteral("C1:8:500.00 R1:1:300000.00 R1:1:250000.00"));
        QCOMPARE(Frmmainshen->Model->rowCount(), 3);

        // The messages are read straight after the click, so the upload must be finished when
        // click() returns.
        form->btn2->click();
        const QStringList shown = messages();
        // contains() comes first, so last() is not called on an empty list.
        QVERIFY2(shown.contains(QStringLiteral("综合申报信息数据开始上传..."))
                     && shown.last() == QStringLiteral("数据上传完成！"),
                 qPrintable(shown.join('\n')));
        QVERIFY(!DeclarationEditable);
        QVERIFY(value("select BLZ from bm_xtqxkz where MKBM=700 and BLBM='dbz_czrq'") != QStringLiteral("CODE-1"));

        // The levy rows: one per main line, the project lines under them, the
        // invoice lines and the materials, all as sent.
        QCOMPARE(value("select group_concat(concat_ws('|', ZSPMBM, YSSR, YZSJ, LSBBJ, CSBJ) order by ZSPMBM, SL) "
                       "from bdc_zsqk"),
                 QStringLiteral("1020001|550000.00|27500.00|0|0,1020401|500.00|15.00|0|0,1040001|27500.00|1925.00|0|0"));
        // concat_ws leaves out NULLs, so a column left NULL would shorten the text and fail the
        // comparison.
        QCOMPARE(value("select group_concat(concat_ws('|', XMNM, ZSPMBM, YSSR, YZSJ, CSBJ) order by XMNM, ZSPMBM) "
                       "from zs_bdc_fxmnsmx"),
                 QStringLiteral("C1|1020401|500.00|15.00|0,R1|1020001|550000.00|27500.00|0,R1|1040001|27500.00|1925.00|0"));
        // The materials' line belongs to no invoice or house and carries 0 in those columns.
        QCOMPARE(value("select group_concat(concat_ws('|', FPHM, XH_FP, FCNM, XMSRLXBM, JE) order by FPHM, XH_FP) "
                       "from zs_bdc_yys_fb where JE <> 0"),
                 QStringLiteral("0|0|0|8|500.00,500|1|H1|1|300000.00,500|2|H2|1|250000.00"));
        QCOMPARE(value("select group_concat(concat_ws('|', JZXMNM, XH, CLMC, JE) order by XH) from zs_bdc_jgcmxb"),
                 QStringLiteral("C1|1|钢材|200.00,C1|2|水泥|300.00"));
        // XH_ZS was NULL in the fixture. Once filled, it keeps a material out of the next
        // preparation.
        QCOMPARE(value("select group_concat(concat(XH, '=', XH_ZS) order by XH) from zs_bdc_jgcmxb_tmp"),
                 QStringLiteral("1=1,2=2"));
        closeWindow(form);
        sim_.stop();

        // Since then: a third material and another invoice of last month.
        db_->exec(QStringLiteral("insert into zs_bdc_jgcmxb_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, XH_ZS, CLMC, JE) values "
                                 "(20240101, 1, 1, 3, 'C1', NULL, '砂', 40);"
                                 "insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, zfrq, BLBJ, CZRQ, czybm, SBH, "
                                 "JBLSH, CSBJ) values (501, 1, 1, 100, 3, 0, 99991231, 0, %1, '7', 1, 0, 0);"
                                 "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, xmnm, FCNM, KXXZBM, MJ, JE, FCSX) values "
                                 "(501, 1, 1, 1, 'R1', 'H1', 30, 90, 1000, 1)")
                      .arg(ymd(lastMonthEnd_)));
        // From here the declaration is prepared but not sent, so the stopped simulator is not
        // needed.
        form = openWindow();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        // The material amount is 40, not 540. House H1 appears again although invoice 500 already
        // covered it, because invoice 501 is new.
        QCOMPARE(value("select group_concat(concat(XMNM, ':', FPHM, ':', XMSRLXBM, ':', cast(JE as decimal(18, 2)))"
                       " order by XMNM, FCNM, FPHM separator ' ') from bdc_fpdyb_tmp where JE <> 0"),
                 QStringLiteral("C1:0:8:40.00 R1:501:1:1000.00"));
        // C13 is project C1 followed by material number 3.
        QCOMPARE(value("select group_concat(concat(JZXMNM, XH) order by XH) from jzy_jgc_tmp"), QStringLiteral("C13"));
        // Preparation alone puts 99991231 into the new row; the sent rows keep their numbers.
        QCOMPARE(value("select group_concat(concat(XH, '=', XH_ZS) order by XH) from zs_bdc_jgcmxb_tmp"),
                 QStringLiteral("1=1,2=2,3=99991231"));
        closeWindow(form);
    }
    // The unit's projects gone and nothing issued or entered since the last
    // upload: the declaration has no line, 上传 sends nothing and says so,
    // never that an upload was done.
    void nothingDue()
    {
        // The previous test closed its window without sending these two entries, so they would
        // still be due.
        db_->exec(QStringLiteral("delete from zs_bdc_jgcmxb_tmp where XH = 3; delete from fp_bdc_pmmx where FPHM = 501;"
                                 "delete from fp_bdc_zb where FPHM = 501;"
                                 "delete from bdc_bdcxmdjb; delete from bdc_jzxmdjb;"));
        // With the bureau running, a missing upload cannot be put down to a failed connection.
        startSim();
        ui::ScriptedMessages boxes;
        QString holder;
        QVERIFY(GetUploadRight(holder, 1));
        // Both values are taken before the window opens; if they are unchanged at the end, nothing
        // was written back.
        const QString code = value("select BLZ from bm_xtqxkz where MKBM=700 and BLBM='dbz_czrq'");
        const QString levies = value("select count(*) from bdc_zsqk");
        Tfrmsjsc *form = openWindow();
        // A disabled button ignores mouse events, so the click below proves something only if this
        // holds.
        QVERIFY(form->btn2->isEnabled());
        QCOMPARE(Frmmainshen->Model->rowCount(), 0);
        QTest::mouseClick(form->btn2, Qt::LeftButton);
        // The notice may appear in the message form or in a box, so both are searched.
        const QStringList shown = messages() + boxes.texts();
        QVERIFY2(!shown.contains(QStringLiteral("数据上传完成！")), qPrintable(shown.join('\n')));
        QVERIFY2(shown.contains(QStringLiteral("没有需要上传数据！")), qPrintable(shown.join('\n')));
        QCOMPARE(value("select BLZ from bm_xtqxkz where MKBM=700 and BLBM='dbz_czrq'"), code);
        QCOMPARE(value("select count(*) from bdc_zsqk"), levies);
        closeWindow(form);
        sim_.stop();
    }
};

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestDeclarationRoad)
#include "tst_declarationroad.moc"
