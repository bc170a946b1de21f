/*
 * Runs Qt tests that turn settlement lines into staged records in bdc_sjsc_temp and then move
 * those records into bdc_zsqk, zs_bdc_fxmnsmx and zs_bdc_fxmnsmx_fb. Most tests fill the global
 * settlement page, stage it with StageSettlementUpload and read the zd columns back; the later
 * ones confirm the staged records in a transaction or drive the upload window. The program is
 * opened and the fixture loaded once, while init empties the staging and result tables before a
 * test, so the tests share the project and unit rows but not their results.
 */
#include <memory>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "bureautestcase.h"
#include "datamodule.h"
#include "declarationapply.h"
#include "declarationsforms.h"
#include "declarationservices.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "mysqlquery.h"
#include "nettaxuser.h"
#include "registry.h"
#include "settlement.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmbdcjzyjs.h"
#include "tfrmbdctdzzjs_.h"
#include "tfrmscmessage.h"
#include "tfrmsjsc.h"
#include "uploadsteps.h"

// The settlement's upload records, their confirmation into the levy tables
// and the upload window's settlement road against the simulated bureau.
namespace {

// Goes to setUnitCodes and to writeState, so the program's unit and the state written for the
// window test name the same enterprise.
const QString kEnterprise = QStringLiteral("330100000001");

// The own unit Q with its registration, project P1 with its bureau key, and
// the deduction rows of P1 (three) and of another project (one).
const char *const kFixture =
    "insert into bdc_swdjzb (QYNM, NSRSBH, QYMC, DYQYNM, DJZCLXBM, MZHBJ, CSBJ) values "
    "('Q', '9100', '本单位', 'DYQ-9', 160, 5, 0);"
    "insert into bdc_bdcxmdjb (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, CZRQ, CZYBM,"
    " XMLBBM, XMMBBM, BDCXMBM_CZRQ_DS, BDCXMBM_CZYBM_DS, BDCXMBM_SBH_DS, CSBJ) values "
    "('P1', '一期', 'a', 1, 1, 'Q', 1, 3, 12000, 10000, 20240101, 1, 100, 7, 20240102, 88, '777', 0);"
    "insert into temp_tdfxmnsmx_fb (XH, XMNM, FCLXBM, KCXMBM, MJ, JE) values "
    "(2, 'P1', 1, 11010200, 0, 500000.00), (1, 'P1', 0, 11010101, 0, 800000.00), (3, 'P1', 1, 11010811, 2500.5, 0),"
    "(1, 'P2', 0, 11010101, 0, 9.00)";

// Builds a line from decimal text, so amounts and rates are parsed as written instead of passing
// through a double. A negative balance stands for a refund.
SettlementLine line(int zspmbm, const char *rate, const char *paid, const char *balance)
{
    SettlementLine l;
    l.ZSPMBM = zspmbm;
    l.SL = Rate::parse(QLatin1String(rate));
    l.YINSE = Money::parse(QLatin1String(paid));
    l.YBTSE = Money::parse(QLatin1String(balance));
    // A fixed income that differs from the computed bases in the expected texts: 700051 repeats
    // 2000.00 as it is, while 700050 shows a figure worked out from balance and rate.
    l.YSSR = Money::fromYuan(2000);
    l.YYKKRQ = QStringLiteral("20261231");
    l.YSJCBM = 1;
    return l;
}

}  // namespace

// The page is reached through the global Frmbdcjzyjs, which outlives a single test; setUp
// overwrites its project, period and lines each time, so nothing chosen by an earlier test leaks
// into the next.
class TestSettlementUpload : public BureauTestCase {
    Q_OBJECT

    // A page with project P1 chosen and the lines given.
    TFrmbdcjzyjs *page(const QList<SettlementLine> &lines)
    {
        if (!Frmbdcjzyjs)
            Frmbdcjzyjs = new TFrmbdcjzyjs;
        setUp(Frmbdcjzyjs, lines);
        return Frmbdcjzyjs;
    }
    // Kept apart from page() because uploadWindow has to fill a page that the upload form created
    // itself.
    static void setUp(TFrmbdcjzyjs *p, const QList<SettlementLine> &lines)
    {
        // P1 and Q must match the fixture rows, since the expected unit and project fields are
        // read from there.
        p->ProjectCode = QStringLiteral("P1");
        p->ProjectKind = QStringLiteral("100");
        p->OwnEnterpriseCode = QStringLiteral("Q");
        p->ProjectCzfpbm = QStringLiteral("3");
        p->PeriodStart = QStringLiteral("20260101");
        p->PeriodEnd = QStringLiteral("20261130");
        p->Model()->SetLines(lines);
    }
    // zd columns of the staged records of a type, in staging order, "|" between
    // columns and " " between records.
    QString staged(const char *type, const QString &columns)
    {
        // concat_ws leaves out NULL columns together with their separator, so a column that may be
        // NULL has to be passed wrapped in ifnull, or the later values shift to the left.
        return db_->value(QStringLiteral("select group_concat(concat_ws('|',%1) order by id separator ' ') "
                                         "from bdc_sjsc_temp where zd1='%2'")
                              .arg(columns, QLatin1String(type)));
    }
    // Plays the caller's part in a confirmation: it opens the transaction, hands the same query to
    // the apply steps so that they write inside it, and commits or rolls back by their result.
    bool confirm(bool withDeclarationFirst = false)
    {
        TMySQLQuery q(&DM->mysqlsrvrscxz);
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        QString message;
        // Short-circuiting keeps the settlement step from running after a failed declaration step;
        // the transaction then ends in a rollback.
        bool ok = !withDeclarationFirst || ApplyDeclarationUpload(q, message);
        ok = ok && GetDeclarationUploadServices().ApplyConfirmedSettlement(q, message);
        q.Close();
        q.SetSQL(ok ? QStringLiteral("commit;") : QStringLiteral("rollback;"));
        q.ExecSQL();
        return ok;
    }

    // The upload window's messages.
    QStringList messages() const
    {
        // Empty parts are skipped so that last() gives a real message. Without a window, or with a
        // cleared memo, the list is empty and callers must test for that before using last().
        return frmscmessage ? frmscmessage->Memo1->toPlainText().split('\n', Qt::SkipEmptyParts) : QStringList();
    }

private slots:
    void initTestCase()
    {
        // Set before openProgram, so that the value is already in the environment while the
        // program starts.
        qputenv("TAVIMO_EDITION_QUERY_OFFICE", "330100");
        if (!openProgram())
            return;
        RegisterDeclarationsForms();
        // A failing check of the window would end the program.
        SetTerminateHandler([] { QFAIL("the upload window ended the program"); });
        setUnitCodes("3301000001", kEnterprise, "33010000");
        insertExchangeSettings(true);
        // Loaded once for the whole run; init leaves these tables alone, so a test must not change
        // them.
        db_->exec(QString::fromUtf8(kFixture));
        NetTaxLoginName = "tester";
        CarrierLine = "TC";
        // Comes back as the operator part of the record keys and as CZYBM in bdc_zsqk.
        OperatorId = "101";
        OperatorName = "测试员";
    }
    void init()
    {
        // uploadWindow leaves its trigger in place when it ends, so it is dropped here; otherwise
        // the next staging of a deduction row would be refused.
        db_->exec("delete from bdc_sjsc_temp; delete from bdc_zsqk; delete from zs_bdc_fxmnsmx;"
                  "delete from zs_bdc_fxmnsmx_fb; drop trigger if exists refuse_deduction");
    }

    // The open tax sheet refuses the staging; a settlement without lines is
    // staged as nothing.
    void refusals()
    {
        TFrmbdcjzyjs *p = page({line(1010001, "0.05", "0", "10")});
        ui::ScriptedMessages boxes;
        // Created through the global pointer and shown, because the staging is expected to notice
        // the open sheet. It is deleted and the pointer reset before the second attempt, which
        // must succeed.
        Frmbdctdzzjs_ = new TFrmbdctdzzjs_;
        Frmbdctdzzjs_->show();
        QVERIFY(!p->StageSettlementUpload());
        delete Frmbdctdzzjs_;
        Frmbdctdzzjs_ = nullptr;
        QCOMPARE(boxes.texts(), QStringList{"请先退出土地增殖税界面！"});
        p->Model()->SetLines({});
        QVERIFY(p->StageSettlementUpload());
        QCOMPARE(db_->count("select count(*) from bdc_sjsc_temp"), 0);
        // Still the one box from the first attempt: staging an empty settlement succeeds without a
        // message.
        QVERIFY(boxes.texts().size() == 1);
    }

    // One line's records: a refund is no collection; an item without a rate
    // stages no base.
    void records_data()
    {
        // The expected base is the balance divided by the rate, rounded to cents: 50 / 0.05 =
        // 1000.00 and 10 / 0.03 = 333.33. A new row needs its values in the column order that
        // records() reads back.
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("collection");  // 700050 YSSR|SBJSJ|YJS|YZSJ|KPS|LSBBJ
        QTest::addColumn<QString>("levy");        // 700051 YSSR|YJS|YZSJ
        // For a refund even the paid 120 is staged as 0.00 in 700050, while 700051 keeps both the
        // 120.00 and the signed -120.00. With a balance of exactly 0, as in the next row, the paid
        // 30.00 stays in 700050.
        QTest::newRow("refund") << "0.05" << "120" << "-120" << "0.00|0.00|0.00|0.00|0.00|1" << "2000.00|120.00|-120.00";
        QTest::newRow("nothing to pay") << "0.05" << "30" << "0" << "0.00|0.00|30.00|0.00|0.00|1" << "2000.00|30.00|0.00";
        QTest::newRow("to pay") << "0.05" << "30" << "50" << "1000.00|1000.00|30.00|50.00|50.00|0"
                                << "2000.00|30.00|50.00";
        QTest::newRow("base rounded to cents") << "0.03" << "0" << "10" << "333.33|333.33|0.00|10.00|10.00|0"
                                               << "2000.00|0.00|10.00";
        // There is no base to compute by division here, so both base columns are 0.00 while the
        // 40.00 to collect is still staged.
        QTest::newRow("rate 0") << "0" << "0" << "40" << "0.00|0.00|0.00|40.00|40.00|0" << "2000.00|0.00|40.00";
    }
    void records()
    {
        QFETCH(QString, rate);
        QFETCH(QString, paid);
        QFETCH(QString, balance);
        QFETCH(QString, collection);
        QFETCH(QString, levy);
        // One line on an emptied staging table gives one record per type, so staged() returns a
        // single record without a space.
        QVERIFY(page({line(1010001, qPrintable(rate), qPrintable(paid), qPrintable(balance))})->StageSettlementUpload());
        QCOMPARE(staged("700050", "zd18,zd19,zd24,zd25,zd26,zd29"), collection);
        QCOMPARE(staged("700051", "zd18,zd23,zd24"), levy);
        // The unit's, project's and period's fields.
        QCOMPARE(staged("700050", "zd3,zd4,zd8,zd9,zd10,zd11,zd13,zd14,zd16,zd21,zd30,ifnull(zd31,'null')"),
                 "Q|DYQ-9|160|3|20260101|20261130|20261231|1010001|10|" + Rate::parse(rate).toText() + "|99991231|null");
        // The project key is taken from the _DS columns: 20240102 and 88, not the row's own CZRQ
        // 20240101 and CZYBM 1.
        QCOMPARE(staged("700051", "zd6,zd7,zd8,zd9,zd10,zd11,zd28,zd29,zd32"), "100|P1|20240102|88|777|1010001|Q|DYQ-9|1");
        // P1 does have deduction rows in the fixture, but an item other than 1080020 brings none
        // of them along.
        QCOMPARE(db_->count("select count(*) from bdc_sjsc_temp where zd1='700052'"), 0);
    }

    // Lines share the date, operator and stamp and are numbered by position;
    // the settlement item brings the project's deduction rows keyed to it.
    void keysAndDeductions()
    {
        SettlementLine lat = line(1080020, "0.3", "100", "900");
        lat.kcs = Money::fromYuan(1300000);
        lat.zzl = Rate::parse(QStringLiteral("0.4"));
        lat.sskcxs = Rate::parse(QStringLiteral("5"));
        SettlementLine pre = line(1080001, "0.01", "50", "-50");
        pre.zzl = Rate::parse(QStringLiteral("0.7"));
        QVERIFY(page({pre, lat})->StageSettlementUpload());
        const QString key = staged("700051", "zd2,zd3,zd4");
        QVERIFY(key.split(' ').size() == 2 && key.split(' ').at(0) == key.split(' ').at(1));
        QCOMPARE(key.split(' ').at(0).split('|').at(1), "101");
        // Both types hold the same four key parts in different columns: the operator is zd7 in
        // 700050 but zd3 in 700051, followed there by stamp and position.
        QCOMPARE(staged("700050", "zd2,zd7,zd5,zd6"), staged("700051", "zd2,zd3,zd4,zd5"));
        QCOMPARE(staged("700051", "zd5,zd19,zd21,zd22"), "1|0|0|0.00 2|0.40|5.00|1300000.00");
        // The 1080020 line is second on the page, so its deductions carry position 2 as their
        // parent.
        const QString parent = key.split(' ').at(1) + "|2";
        // The fixture inserts the rows as 2, 1, 3, so the order 1, 2, 3 shows sorting by XH. The
        // 9.00 row of P2 must not appear.
        QCOMPARE(staged("700052", "zd2,zd3,zd4,zd5,zd6,zd7,zd8,zd9,zd10"),
                 QStringList({parent + "|1|0|11010101|0.0000|800000.00", parent + "|2|1|11010200|0.0000|500000.00",
                              parent + "|3|1|11010811|2500.5000|0.00"})
                     .join(' '));
        // Records in order: each line's 700050, 700051, then its deductions.
        QCOMPARE(db_->value("select group_concat(zd1 order by id) from bdc_sjsc_temp"),
                 "700050,700051,700050,700051,700052,700052,700052");
    }

    // The confirmation inside the caller's transaction.
    void confirmation()
    {
        QVERIFY(page({line(1010001, "0.05", "30", "50"), line(1080020, "0.3", "0", "900")})->StageSettlementUpload());
        QVERIFY(confirm());
        // The second line's base is 900 / 0.3 = 3000.00.
        QCOMPARE(db_->value("select group_concat(concat_ws('|',XH,QYNM,CZYBM,YSSR,YZSJ,LSBBJ,CSBJ,JYM,"
                            "ifnull(SBZFRBM,'null')) order by XH) from bdc_zsqk"),
                 "1|Q|101|1000.00|50.00|0|0||null,2|Q|101|3000.00|900.00|0|0||null");
        // SBH_ZS and XH_ZS point from the levy line to its collection row. The stamp differs from
        // run to run, so the expected value is taken from the staged records, which are still
        // there after the confirmation.
        QCOMPARE(db_->value("select group_concat(concat_ws('|',XH,XMNM,ZSPMBM,YZSJ,JSBJ,CSBJ,SBH_ZS,XH_ZS) order by XH) "
                            "from zs_bdc_fxmnsmx"),
                 QStringLiteral("1|P1|1010001|50.00|1|0|%1|1,2|P1|1080020|900.00|1|0|%1|2")
                     .arg(db_->value("select max(zd4) from bdc_sjsc_temp where zd1='700051'")));
        // The join uses the four parent key parts; a deduction row with a wrong parent would drop
        // out of the text.
        QCOMPARE(db_->value("select group_concat(concat_ws('|',f.XH,f.KCXMBM,f.JE) order by f.XH) from zs_bdc_fxmnsmx_fb f "
                            "join zs_bdc_fxmnsmx m on m.CZRQ=f.CZRQ_MX and m.CZYBM=f.CZYBM_MX and m.SBH=f.SBH_MX "
                            "and m.XH=f.XH_MX"),
                 "1|11010101|800000.00,2|11010200|500000.00,3|11010811|0.00");

        // A levy line already stored under the key: the rows written before
        // the failure go with the rollback.
        db_->exec("delete from bdc_zsqk; delete from zs_bdc_fxmnsmx_fb; delete from zs_bdc_fxmnsmx where XH=1");
        QVERIFY(!confirm());
        QCOMPARE(db_->count("select count(*) from bdc_zsqk"), 0);
        QCOMPARE(db_->count("select count(*) from zs_bdc_fxmnsmx"), 1);
        QCOMPARE(db_->count("select count(*) from zs_bdc_fxmnsmx_fb"), 0);
    }

    // The one-sided repair applies the declaration's records first, then the
    // settlement's, on whatever is staged: each deduction row is stored once.
    void repairOrder_data()
    {
        QTest::addColumn<bool>("settlement");
        QTest::newRow("a settlement staged") << true;
        QTest::newRow("a declaration staged") << false;
    }
    void repairOrder()
    {
        QFETCH(bool, settlement);
        if (settlement) {
            QVERIFY(page({line(1080020, "0.3", "0", "900")})->StageSettlementUpload());
        } else {
            // A declaration's deduction rows hang under its 700002 line.
            db_->exec("insert into bdc_sjsc_temp (zd1,zd2,zd3,zd4,zd5,zd6,zd7,zd8,zd9,zd10) values "
                      "('700052','20261217','101','123456789','4','1','0','11010101','0','800000.00'),"
                      "('700052','20261217','101','123456789','4','2','1','11010200','0','500000.00')");
        }
        // The settlement case expects three deduction rows, the declaration case two and no levy
        // line. If both steps took the same 700052 records, the counts would double or the
        // confirmation would fail.
        QVERIFY(confirm(true));
        QCOMPARE(db_->count("select count(*) from zs_bdc_fxmnsmx_fb"), settlement ? 3 : 2);
        QCOMPARE(db_->count("select count(*) from zs_bdc_fxmnsmx"), settlement ? 1 : 0);
    }

    // The upload window's kind 4 with the settlement page the declarations
    // registered: accepted, refused, and a staging that fails.
    void uploadWindow_data()
    {
        // The switches go to the simulator, refuseStaging installs a trigger, and last is the
        // final message expected in the window.
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<bool>("refuseStaging");
        QTest::addColumn<int>("levyRows");
        QTest::addColumn<QString>("last");
        QTest::newRow("accepted") << QStringList() << false << 2 << "数据上传完成！";
        QTest::newRow("refused") << QStringList{"--reply-code", "2", "--fault-after", "3"} << false << 0
                                 << "上传数据失败！原因是：2 企业内码出错";
        QTest::newRow("staging fails") << QStringList() << true << 0 << "税费结算数据准备失败！";
    }
    void uploadWindow()
    {
        QFETCH(QStringList, switches);
        QFETCH(bool, refuseStaging);
        QFETCH(int, levyRows);
        QFETCH(QString, last);
        // CODE-1 and DECL-1 must equal the two BLZ values set in bm_xtqxkz below, so that both
        // sides hold the same states.
        writeState(kEnterprise, "CODE-1", "DECL-1");
        writeFixture("edition.txt", "1");
        db_->exec("update bm_xtqxkz set BLZ='CODE-1' where MKBM=700 and BLBM='dbz_czrq';"
                  "update bm_xtqxkz set BLZ='DECL-1' where MKBM=700 and BLBM='sb_czrq';"
                  "update bm_xtqxkz set BLZ='0' where MKBM=700 and BLBM in ('sc_bj','sc_qxkz')");
        if (refuseStaging)
            db_->exec("create trigger refuse_deduction before insert on bdc_sjsc_temp for each row "
                      "if new.zd1='700052' then signal sqlstate '45000' set message_text='refused'; end if");
        // The message window is global and keeps its text between data rows; an old message could
        // otherwise satisfy the checks.
        if (frmscmessage)
            frmscmessage->Memo1->clear();
        QString holder;
        QVERIFY(GetUploadRight(holder, 1));
        startSim(switches);

        // Removing the page and clearing the pointer proves that the form makes its own: the check
        // after create would otherwise pass with a leftover. UploadKind has to be set before
        // create for the same reason.
        delete Frmbdcjzyjs;
        Frmbdcjzyjs = nullptr;
        UploadKind = 4;
        auto *form = static_cast<Tfrmsjsc *>(FindFormOpener("Tfrmsjsc")->create(nullptr));
        // Replaces the identity check, so the run does not depend on an answer from outside.
        form->VerifyIdentity = [] { return true; };
        QVERIFY(Frmbdcjzyjs && form->ts3->isAncestorOf(Frmbdcjzyjs));
        setUp(Frmbdcjzyjs, {line(1010001, "0.05", "30", "50"), line(1080020, "0.3", "0", "900")});
        form->btn2Click();
        // Copied before the form is closed down. Closing, deferred deletion and stopping the
        // simulator all come before the checks, because a failing check returns at once and would
        // skip them.
        const QStringList shown = messages();
        form->btn4->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sim_.stop();

        QVERIFY2(!shown.isEmpty() && shown.last() == last, qPrintable(shown.join('\n')));
        QCOMPARE(db_->count("select count(*) from zs_bdc_fxmnsmx where CSBJ=0 and JSBJ=1"), levyRows);
        QCOMPARE(db_->count("select count(*) from bdc_zsqk where CSBJ=0"), levyRows);
        QCOMPARE(db_->count("select count(*) from zs_bdc_fxmnsmx_fb"), levyRows ? 3 : 0);
        // The trigger fires at the first 700052 record, after both lines' 700050 and 700051
        // records, so an empty table shows that those were taken back too.
        if (refuseStaging)
            QCOMPARE(db_->count("select count(*) from bdc_sjsc_temp"), 0);
        else
            QVERIFY(shown.contains("税费结算数据开始上传..."));
    }
};

// The moc include has to follow, because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSettlementUpload)
#include "tst_settlementupload.moc"
