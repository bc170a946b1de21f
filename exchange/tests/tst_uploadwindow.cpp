/*
 * Drives the upload window Tfrmsjsc against a simulated bureau and a test database, from the
 * button through to the rows, control codes and lock left behind. init() puts both sides at the
 * same codes and claims the upload lock; a test then usually adds pending rows or hooks, starts
 * the simulator with the fault it needs, opens the window for a kind and presses btn2. Results are
 * read from the message log, the simulator's requests and state file, and the settings of module
 * 700. Closing the window frees the lock, so a test that opens a second one claims it again.
 */
#include <future>
#include <thread>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "bureautestcase.h"
#include "datamodule.h"
#include "declarationservices.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "mysqlquery.h"
#include "nettaxuser.h"
#include "registry.h"
#include "summarydocuments.h"
#include "summaryuploadservices.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmdjxxsc.h"
#include "tfrmmain.h"
#include "tfrmscmessage.h"
#include "tfrmsjsc.h"
#include "uploadsteps.h"
#include "uploadheartbeat.h"

// The upload window against the simulated bureau: preparation, permission,
// the one-sided repair, the upload kinds and the lock's heartbeat.
namespace {

const QString kEnterprise = QStringLiteral("330100000001");

// Set by the terminate handler that initTestCase installs, which only notes the request, so a test
// can check that the program wanted to end.
bool terminated = false;
void noteTermination() { terminated = true; }

// The bureau's state file: every record taken, duplicates, the last code.
struct BureauState {
    int records = 0;
    int duplicates = 0;
    QString code, declare;
};

}  // namespace

class TestUploadWindow : public BureauTestCase {
    Q_OBJECT

    int uploadRequests()
    {
        int n = 0;
        for (const QJsonObject &r : sim_.requests())
            n += r.value("transCode").toString() == "1336421";
        return n;
    }
    BureauState bureauState()
    {
        BureauState s;
        QFile f(stateFile());
        if (!f.open(QIODevice::ReadOnly))
            return s;
        for (const QByteArray &line : f.readAll().split('\n')) {
            // Each line is its own JSON object. An empty line parses to an empty object and adds
            // nothing, and later codes overwrite earlier ones, so the last one stays.
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            s.records += o.contains("record");
            s.duplicates += o.contains("duplicate");
            if (o.contains("code")) {
                s.code = o.value("code").toString();
                s.declare = o.value("declare").toString();
            }
        }
        return s;
    }
    QStringList lines() const
    {
        // The log form may not exist yet, for which an empty list stands in; check the size or use
        // value() before taking a last line.
        return frmscmessage ? frmscmessage->Memo1->toPlainText().split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    void claimLock()
    {
        // The window expects the upload right to be held already, as the menu asks for it before
        // opening. Needed again after a closeWindow(), which sets sc_qxkz back to 0.
        QString holder;
        QVERIFY(GetUploadRight(holder, 1));
    }
    Tfrmsjsc *open(int kind)
    {
        // UploadKind has to be set before the form is created, because the visible tabs and the
        // current one follow it.
        UploadKind = kind;
        auto *form = static_cast<Tfrmsjsc *>(FindFormOpener("Tfrmsjsc")->create(nullptr));
        // Answers the identity check in place of the operator; earlyEnds replaces this to test a
        // cancelled check.
        form->VerifyIdentity = [] { return true; };
        return form;
    }
    void closeWindow(Tfrmsjsc *form)
    {
        // The window is deleted through a deferred event, which does not run by itself inside a
        // test function. Sending it here makes the destructor run now, so that frmsjsc is null and
        // the lock is free on return.
        form->btn4->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Groups 0 and 4 pending; the enterprise also has a change-log row.
    void pendingRegistrations()
    {
        db_->exec("insert into bdc_swdjzb (QYNM,NSRSBH,QYMC,CSBJ) values ('Q1','91330100','甲公司',2);"
                  "insert into bdc_fcdjb (FCNM,FH,CSBJ) values ('F1','101',2);"
                  "insert into bdc_djbgqkb (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ) values "
                  "(20261201,1,1,1,'BDC_SWDJZB','Q1',2)");
    }
    void verifyRegistrationsSent()
    {
        // A sent registration row returns to state 0, while its change-log row goes to 1.
        QCOMPARE(db_->count("select count(*) from bdc_swdjzb where CSBJ<>0"), 0);
        QCOMPARE(db_->count("select count(*) from bdc_fcdjb where CSBJ<>0"), 0);
        QCOMPARE(db_->value("select group_concat(CSBJ) from bdc_djbgqkb"), "1");
    }

    // Kind 2 and 5 pages of the test: staging one record, writing the
    // summary's state into hook_rows on the window's transaction.
    QString stagedState_;
    bool failWriteBack_ = false;
    void installSummaryHooks()
    {
        SummaryUploadPage page;
        page.IsReadyForUpload = [] { return true; };
        page.StageUploadRows = [this] {
            // The new UUID gives each staged record its own content, so that no two of them look
            // alike to the bureau.
            db_->exec("insert into bdc_sjsc_temp (zd1,zd2) values ('600001','" + QUuid::createUuid().toString() + "')");
            return true;
        };
        page.WriteBackUploadState = [this](const QString &state, TMySQLQuery &q) {
            q.Close();
            // Runs on the caller's transaction, so when failWriteBack_ makes the hook return false
            // the window has to roll the state back to 0.
            q.SetSQL("update hook_rows set state=:S");
            q.SetParam("S", state);
            q.ExecSQL();
            return !failWriteBack_;
        };
        SummaryUploadServices services;
        services.AgentSummary = page;
        services.Withholding = page;
        SetSummaryUploadServices(services);
    }

private slots:
    void initTestCase()
    {
        qputenv("TAVIMO_EDITION_QUERY_OFFICE", "330100");
        if (!openProgram())
            return;
        SetTerminateHandler(noteTermination);
        setUnitCodes("3301000001", kEnterprise, "33010000");
        insertExchangeSettings(true);
        db_->exec("create table hook_rows (id int primary key, state varchar(2));");
        NetTaxLoginName = "tester";
        CarrierLine = "TC";
        // The lock stamp starts with this id, which is why the tests look for "101|" in sc_qxkz.
        OperatorId = "101";
        OperatorName = "测试员";
    }
    void init()
    {
        ExchangeCtrlState = TExchangeCtrlState{};
        terminated = false;
        failWriteBack_ = false;
        SetSummaryUploadServices({});
        // The bureau holds the enterprise at the local control code.
        writeState(kEnterprise, "CODE-1", "DECL-1");
        clearFixtures();
        writeFixture("edition.txt", "1");
        // Equal codes on both sides mean that there is no one-sided account to repair, and the "0"
        // in sc_qxkz frees the lock. claimLock() below depends on that, so it must stay after
        // this.
        db_->exec("delete from bdc_sjsc_temp; delete from bdc_djbgqkb; delete from bdc_swdjzb; delete from bdc_fcdjb;"
                  "delete from hook_rows; insert into hook_rows values (1,'0');"
                  "update bm_xtqxkz set BLZ='CODE-1' where MKBM=700 and BLBM='dbz_czrq';"
                  "update bm_xtqxkz set BLZ='DECL-1' where MKBM=700 and BLBM='sb_czrq';"
                  "update bm_xtqxkz set BLZ='0' where MKBM=700 and BLBM in ('sc_bj','sc_qxkz')");
        if (frmscmessage)
            frmscmessage->Memo1->clear();
        claimLock();
    }
    void cleanup()
    {
        // Runs after a failed check too, so a window and its heartbeat thread do not live on into
        // the next test.
        if (frmsjsc)
            closeWindow(frmsjsc);
    }

    // Every page is made whatever the kind; the tabs and the current one
    // follow the kind; the placeholders stand for the libraries above.
    void pagesAndTabs_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("visible");  // tabs in pgc1 order
        QTest::addColumn<QString>("current");
        QTest::newRow("1") << 1 << "100000000" << "ts1";
        // The position in the string is the tab index: "101100000" shows tabs 0, 2 and 3 and hides
        // the rest. Kind 7 is outside 1 to 5 and shows all nine.
        QTest::newRow("2") << 2 << "101100000" << "ts2";
        QTest::newRow("3") << 3 << "100010000" << "ts4";
        QTest::newRow("4") << 4 << "100001000" << "ts3";
        QTest::newRow("5") << 5 << "100000001" << "ts9";
        QTest::newRow("outside") << 7 << "111111111" << "ts1";
    }
    void pagesAndTabs()
    {
        QFETCH(int, kind);
        QFETCH(QString, visible);
        QFETCH(QString, current);
        Tfrmsjsc *form = open(kind);
        QCOMPARE(FindFormOpener("Tfrmsjsc")->instance(), static_cast<QWidget *>(form));
        QString tabs;
        for (int i = 0; i < form->pgc1->count(); ++i)
            tabs += form->pgc1->isTabVisible(i) ? '1' : '0';
        QCOMPARE(tabs, visible);
        QCOMPARE(form->pgc1->currentWidget()->objectName(), current);
        QVERIFY(frmdjxxsc && form->ts1->isAncestorOf(frmdjxxsc));
        QCOMPARE(form->DeclarationPage->objectName(), "TFrmmainshenPlaceholder");
        QVERIFY(form->ts9->isAncestorOf(form->WithholdingPage));
        QVERIFY(form->Thread && form->Thread->isRunning());
        QVERIFY(form->btnscsj->isHidden());
        // the operator's choice of groups survives a return to its tab
        form->show();
        frmdjxxsc->GroupSelected = {0, 0, 0, 0, 1, 0, 0};
        form->pgc1->setCurrentWidget(form->ts1);
        // Going to another tab and back makes ts1 the newly entered tab again, which must not
        // reset the flags.
        form->pgc1->setCurrentWidget(form->ts8);
        form->pgc1->setCurrentWidget(form->ts1);
        QCOMPARE(frmdjxxsc->GroupSelected, (RegistrationGroupFlags{0, 0, 0, 0, 1, 0, 0}));
        closeWindow(form);
        QVERIFY(!frmsjsc && !frmdjxxsc);
    }

    // Kind 1 with groups 0 and 4 pending, through the buttons.
    void kindOneUploadsGroups()
    {
        pendingRegistrations();
        startSim();
        Tfrmsjsc *form = open(1);
        form->btn2->click();
        // The list is compared whole, so it also proves that the groups with nothing pending print
        // no heading.
        QCOMPARE(lines(), (QStringList{"测试与服务器连接...", "服务器连接成功！", "取服务器上传权限...",
                                       "取服务器上传权限成功！", "数据开始上传...",
                                       "---------企业和自然人信息数据---------", "数据上传成功！",
                                       "-------房产信息数据-------", "数据上传成功！",
                                       "---------登记信息上传完成---------"}));
        verifyRegistrationsSent();
        const BureauState state = bureauState();
        QVERIFY(!state.code.isEmpty());
        QCOMPARE(setting(700, "dbz_czrq"), state.code);
        QCOMPARE(setting(700, "sc_bj"), "0");
        QVERIFY(!form->btn2->isEnabled());
        // The upload is finished but the lock stays with the window; only closing it writes 0.
        QVERIFY(setting(700, "sc_qxkz").startsWith("101|"));
        closeWindow(form);
        QCOMPARE(setting(700, "sc_qxkz"), "0");
    }

    // Issued invoices 98 to 101 go up with the registration groups: once the
    // bureau accepts, their headers are confirmed, the run is cut out of the
    // issuer's stock and journalled as used, and the control code moves on.
    // The staged numbers are text, so "100" sorts before "98" there.
    void invoiceRunLeavesStock()
    {
        // In text order the staged numbers read 100, 101, 98, 99. Taken as they come they would
        // make two runs; the single journal row 98-101 expected below shows that they have to be
        // put in number order first.
        db_->exec("delete from fp_bdc_zb; delete from BDC_PJJC; delete from BDC_PJZJMXB;"
                  "insert into fp_bdc_zb (FPHM,FPBM,ZGBM,XMLB,KPBJ,BLBJ,ZFBJ,CZRQ,CZYBM,SBH,JBLSH,CSBJ) values "
                  "(98,101,7,1,3,0,0,20261210,3,1,0,2),(99,101,7,1,3,0,0,20261210,3,2,0,2),"
                  "(100,101,7,1,3,0,0,20261210,3,3,0,2),(101,101,7,1,3,0,0,20261210,3,4,0,2);"
                  "insert into BDC_PJJC (CKBM,CKLX,PJLX,PJBM,ZGBM,QSHM,JCSJ,ZZHM,CZYBM,CZSJ) values "
                  "(3,2,1,101,7,90,21,110,1,20261201)");
        startSim();
        Tfrmsjsc *form = open(1);
        form->show();
        QTest::mouseClick(form->btn2, Qt::LeftButton);
        QVERIFY2(lines().contains("---------登记信息上传完成---------"), qPrintable(lines().join('|')));
        QCOMPARE(db_->value("select group_concat(concat(FPHM,'=',CSBJ) order by FPHM) from fp_bdc_zb"),
                 "98=0,99=0,100=0,101=0");
        // The stock row 90-110 holds 21 numbers. Taking out the 4 from 98 to 101 leaves 8 in 90-97
        // and 9 in 102-110, which are stored as two rows. The journal row reads type 1, numbers
        // 98-101, count 4, issuer 3.
        QCOMPARE(db_->value("select group_concat(concat(QSHM,'-',ZZHM) order by QSHM) from BDC_PJJC where CKLX=2"),
                 "90-97,102-110");
        QCOMPARE(db_->value("select group_concat(concat(PJLXBM,':',QSHM,'-',ZZHM,':',PJSL,':',KPYBM)) from BDC_PJZJMXB "
                            "where CZLX=6"),
                 "1:98-101:4:3");
        const BureauState state = bureauState();
        QCOMPARE(state.records, 4);
        QVERIFY(!state.code.isEmpty() && state.code != "CODE-1");
        QCOMPARE(setting(700, "dbz_czrq"), state.code);
        QCOMPARE(setting(700, "sc_bj"), "0");
        closeWindow(form);
    }

    // Early ends: nothing is sent and the button stays enabled.
    void earlyEnds_data()
    {
        // An empty lastLine means that the log stays empty, and an empty box that no message box
        // appears.
        QTest::addColumn<QString>("permission");  // fixture; empty: the bureau's state
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<bool>("identity");
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("box");
        QTest::newRow("identity cancelled") << "" << QStringList() << false << "1" << "" << "";
        // --fault-after gives the number of requests that are answered normally first. After 1,
        // the edition query, the connection test fails; after 2 the permission request fails;
        // after 3, as other tests use it, the first upload is hit.
        QTest::newRow("connection refused")
            << "" << QStringList{"--fault-code", "0009", "--fault-after", "1"} << true << "1" << "服务器连接失败！" << "";
        QTest::newRow("permission refused")
            << "" << QStringList{"--fault-code", "0009", "--fault-after", "2"} << true << "1"
            << "取服务器上传权限失败！" << "";
        // The character before the first "~|" of the permission reply chooses the message; a reply
        // that lacks this form is reported as unusable.
        QTest::newRow("3") << "3~|~~@~" << QStringList() << true << "1" << "取服务器上传权限失败。本地企业非法！" << "";
        QTest::newRow("5") << "5~|~~@~" << QStringList() << true << "1" << "存在非企业端软件申报需要重新下载！" << "";
        QTest::newRow("6") << "6~|~~@~" << QStringList() << true << "1" << "服务器日期与实际不符合！" << "";
        QTest::newRow("unreadable") << "x" << QStringList() << true << "1" << "服务器返回值不可用！" << "";
        QTest::newRow("edition 0") << "" << QStringList() << true << "0" << ""
                                   << "数据库版本标记不正确，程序自动修改，请重新运行程序！";
    }
    void earlyEnds()
    {
        QFETCH(QString, permission);
        QFETCH(QStringList, faults);
        QFETCH(bool, identity);
        QFETCH(QString, edition);
        QFETCH(QString, lastLine);
        QFETCH(QString, box);
        pendingRegistrations();
        if (!permission.isEmpty())
            writeFixture("permission.txt", permission);
        writeFixture("edition.txt", edition);
        startSim(faults);
        ui::ScriptedMessages boxes;
        Tfrmsjsc *form = open(1);
        form->VerifyIdentity = [identity] { return identity; };
        form->btn2Click();
        // value() gives an empty string for index -1, which is the case when the run ended before
        // its first log line.
        QCOMPARE(lines().value(lines().size() - 1), lastLine);
        QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(uploadRequests(), 0);
        QVERIFY(form->btn2->isEnabled());
        // Edition 0 is also written to config.ini, since the box asks the operator to start the
        // program again.
        if (edition == "0")
            QCOMPARE(TIniFile(ProgramDir + "config.ini").ReadString("DATEBASE_1", "NewFlag", ""), "0");
        QVERIFY(!terminated);
    }

    // The edition query fails: the program ends, the window is closed first
    // and the lock is free.
    void editionQueryFails()
    {
        // Starting the simulator and stopping it at once makes the first request of the run fail,
        // and that is the edition query.
        startSim();
        sim_.stop();
        ui::ScriptedMessages boxes;
        Tfrmsjsc *form = open(1);
        form->btn2Click();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().at(0).startsWith("验证Drava是否上线状态失败，请重试！错误信息：\n"));
        QVERIFY(boxes.texts().at(0).size() > QString("验证Drava是否上线状态失败，请重试！错误信息：\n").size());
        QVERIFY(terminated);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmsjsc);
        QCOMPARE(setting(700, "sc_qxkz"), "0");
    }

    // The last reply was lost after the bureau took the groups; the next
    // preparation finds the local code to be the bureau's old one and redoes
    // the write-back from the staged rows, sending nothing.
    void oneSidedRepair()
    {
        db_->exec("insert into bdc_swdjzb (QYNM,NSRSBH,QYMC,CSBJ) values ('Q1','91330100','甲公司',2)");
        // Edition, connection and permission pass; the fourth request, the upload, is recorded by
        // the bureau but its reply is dropped, once.
        startSim({"--fault-lose-reply", "--fault-times", "1", "--fault-after", "3"});
        Tfrmsjsc *form = open(1);
        form->btn2Click();
        QVERIFY(lines().last().startsWith("数据上传失败："));
        // Without a reply the local side must not move: old code, row still in state 2. The
        // difference from the bureau's new code is what the next run recognises.
        QCOMPARE(setting(700, "dbz_czrq"), "CODE-1");
        QCOMPARE(db_->count("select count(*) from bdc_swdjzb where CSBJ=2"), 1);
        closeWindow(form);
        claimLock();

        // The simulator goes on from the same state file but counts requests anew, which makes the
        // zero uploads further down refer to the second run alone.
        startSim();
        ui::ScriptedMessages boxes;
        form = open(1);
        form->btn2Click();
        const BureauState state = bureauState();
        QCOMPARE(lines().mid(lines().size() - 2),
                 (QStringList{"服务器与本地数据库存在单边帐。开始进行单边帐处理...", "单边帐处理成功！"}));
        QCOMPARE(boxes.texts(), QStringList{"单边帐处理成功！请重新开始上传！"});
        QCOMPARE(db_->count("select count(*) from bdc_swdjzb where CSBJ=0"), 1);
        QCOMPARE(setting(700, "dbz_czrq"), state.code);
        QCOMPARE(setting(700, "sb_czrq"), state.declare);
        QCOMPARE(uploadRequests(), 0);
        // After a repair the button stays off, so the upload the box asks for has to start from a
        // newly opened window.
        QVERIFY(!form->btn2->isEnabled());
    }

    // The reply of a withholding upload (kind 5) is lost after the bureau
    // took it; the next preparation repairs the one-sided account with the
    // withholding page's write-back too, so the record is not sent again.
    void withholdingReplyLost()
    {
        SummaryUploadPage page;
        page.IsReadyForUpload = [] { return true; };
        page.StageUploadRows = [this] {  // the receipt while it waits for upload
            // Stages the record only while hook_rows is not at 1. The third run therefore sends
            // nothing if the repair wrote 1, and would send W-1 again if it had not.
            db_->exec("insert into bdc_sjsc_temp (zd1,zd2) select '600009','W-1' from hook_rows where state<>'1'");
            return true;
        };
        page.WriteBackUploadState = [](const QString &state, TMySQLQuery &q) {
            q.Close();
            q.SetSQL("update hook_rows set state=:S");
            q.SetParam("S", state);
            q.ExecSQL();
            return true;
        };
        SummaryUploadServices services;
        services.Withholding = page;
        SetSummaryUploadServices(services);

        startSim({"--fault-lose-reply", "--fault-times", "1", "--fault-after", "3"});
        Tfrmsjsc *form = open(5);
        form->btn2Click();
        // With the reply lost the window writes back state 2, although the bureau has already
        // taken the record.
        QCOMPARE(db_->value("select state from hook_rows"), "2");
        QCOMPARE(bureauState().records, 1);
        closeWindow(form);
        claimLock();

        startSim();
        ui::ScriptedMessages boxes;
        form = open(5);
        form->btn2Click();
        QCOMPARE(boxes.texts(), QStringList{"单边帐处理成功！请重新开始上传！"});
        QCOMPARE(db_->value("select state from hook_rows"), "1");
        closeWindow(form);
        claimLock();

        form = open(5);
        form->btn2Click();
        const BureauState state = bureauState();
        QCOMPARE(state.records, 1);
        QCOMPARE(state.duplicates, 0);
    }

    // Local code not the bureau's old one: the groups go with the new code
    // in memory only, the kind's own data does not.
    void oneSidedNotRepairable()
    {
        pendingRegistrations();
        installSummaryHooks();
        // The reply gives NEW and DNEW as the bureau's present codes and OLD as the one before.
        // The local CODE-1 equals neither NEW nor OLD, so the two sides differ but the repair by
        // write-back does not apply.
        writeFixture("permission.txt", "1~|~NEW~|~DNEW~|~OLD~|~~@~");
        startSim();
        Tfrmsjsc *form = open(2);
        form->btn2Click();
        QCOMPARE(lines().last(),
                 "因为当前存在未能正常修复的单边帐，所以只允许上传单位登记的基础信息！请全量下载后重新申报！");
        QVERIFY(lines().contains("---------登记信息上传完成---------"));
        verifyRegistrationsSent();
        QCOMPARE(setting(700, "dbz_czrq"), "CODE-1");
        // One request for each of the two pending groups; the hooks' record would have been a
        // third.
        QCOMPARE(uploadRequests(), 2);
        QCOMPARE(db_->value("select state from hook_rows"), "0");
    }

    // The exchange connection is killed while the write-back of an accepted
    // group waits on the control-code row another connection holds: nothing of the
    // write-back stays; the next preparation repairs, sending nothing twice.
    void exchangeConnectionKilledInWriteBack()
    {
        db_->exec("insert into bdc_swdjzb (QYNM,NSRSBH,QYMC,CSBJ) values ('Q1','91330100','甲公司',2)");
        startSim();
        TMySQLQuery idQuery(&DM->mysqlsrvrscxz);
        idQuery.SetSQL("select connection_id()");
        idQuery.Open();
        // The server's id of the exchange connection is read here, before the window uses that
        // connection, since the killer thread needs it to watch and end exactly this one.
        const QString exchangeId = idQuery.Fields(0).AsString();
        idQuery.Close();

        // Tells the main thread that the row lock is held. Without the wait, the upload could
        // finish its write-back before there is anything to block it.
        std::promise<void> holding;
        std::thread killer([this, exchangeId, &holding] {
            // The thread opens two connections of its own: holder keeps a transaction open while
            // admin watches and kills.
            TMySQLServer holder, admin;
            db_->configure(holder);
            db_->configure(admin);
            holder.Connect();
            admin.Connect();
            TMySQLQuery hold(&holder);
            // The for update lock lasts until the rollback at the end of the thread, so the
            // write-back has to wait when it reaches dbz_czrq.
            hold.SetSQL("begin; select BLZ from bm_xtqxkz where MKBM=700 and BLBM='dbz_czrq' for update");
            hold.Open();
            holding.set_value();
            // Waits about 3000 * 10 ms = 30 s at most for the exchange connection to show up as
            // waiting on a lock, then kills it in either case so that the loop cannot run on for
            // ever.
            for (int i = 0; i < 3000; ++i) {
                TMySQLQuery q(&admin);
                q.SetSQL("select count(*) from information_schema.innodb_trx where trx_state='LOCK WAIT' "
                         "and trx_mysql_thread_id=" + QString::number(exchangeId.toLongLong()));
                q.Open();
                if (q.Fields(0).AsInteger() > 0)
                    break;
                QThread::msleep(10);
            }
            TMySQLQuery kill(&admin);
            // The server rolls back the open transaction of a killed connection, so the row
            // changes made before the blocked code update are undone as well.
            kill.SetSQL("kill connection " + QString::number(exchangeId.toLongLong()));
            kill.ExecSQL();
            hold.Close();
            hold.SetSQL("rollback");
            hold.ExecSQL();
        });
        holding.get_future().wait();
        Tfrmsjsc *form = open(1);
        form->btn2Click();
        // No check may come between the start of the thread and this join: a failed one returns
        // from the function, and destroying a thread that is still joinable ends the process.
        killer.join();
        QVERIFY(lines().last().startsWith("数据上传失败："));
        QCOMPARE(db_->count("select count(*) from bdc_swdjzb where CSBJ=2"), 1);
        QCOMPARE(setting(700, "dbz_czrq"), "CODE-1");
        QCOMPARE(setting(700, "sc_bj"), "0");
        closeWindow(form);
        claimLock();

        form = open(1);
        ui::ScriptedMessages boxes;
        form->btn2Click();
        QCOMPARE(boxes.texts(), QStringList{"单边帐处理成功！请重新开始上传！"});
        QCOMPARE(db_->count("select count(*) from bdc_swdjzb where CSBJ=0"), 1);
        const BureauState state = bureauState();
        QCOMPARE(state.records, 1);
        QCOMPARE(state.duplicates, 0);
        QCOMPARE(setting(700, "dbz_czrq"), state.code);
    }

    // The kind's own data after the (empty) registration groups.
    void kindData_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<bool>("failWriteBack");
        QTest::addColumn<QString>("state");  // what the page's write-back left
        QTest::addColumn<QStringList>("tail");
        QTest::addColumn<bool>("newCode");
        // A refused or lost upload is written back as 2 and keeps the old code. A failing
        // write-back leaves 0, because the hook's update is rolled back together with the new
        // code.
        QTest::newRow("2 accepted") << 2 << QStringList() << false << "1"
                                    << QStringList{"代征税票信息开始上传...", "数据上传完成！"} << true;
        QTest::newRow("5 accepted") << 5 << QStringList() << false << "1"
                                    << QStringList{"代征税票信息开始上传...", "数据上传完成！"} << true;
        // With no registration rows pending, the fourth request is the upload of the kind's own
        // data, so --fault-after 3 hits that one.
        QTest::newRow("2 refused")
            << 2 << QStringList{"--reply-code", "2", "--fault-after", "3"} << false << "2"
            << QStringList{"代征税票信息开始上传...", "上传数据失败！原因是：2 企业内码出错"} << false;
        QTest::newRow("2 reply lost") << 2 << QStringList{"--fault-lose-reply", "--fault-after", "3"} << false << "2"
                                      << QStringList{"代征税票信息开始上传..."} << false;
        QTest::newRow("2 write-back fails")
            << 2 << QStringList() << true << "0"
            << QStringList{"代征税票信息开始上传...", "数据上传完成,写入数据库失败！"} << false;
        QTest::newRow("5 write-back fails")
            << 5 << QStringList() << true << "0"
            << QStringList{"代征税票信息开始上传...", "数据上传完成,写入数据库失败！", "错误详细信息是："} << false;
    }
    void kindData()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, faults);
        QFETCH(bool, failWriteBack);
        QFETCH(QString, state);
        QFETCH(QStringList, tail);
        QFETCH(bool, newCode);
        installSummaryHooks();
        failWriteBack_ = failWriteBack;
        startSim(faults);
        Tfrmsjsc *form = open(kind);
        form->btn2Click();
        const QStringList shown = lines();
        const int sending = shown.indexOf("代征税票信息开始上传...");
        QVERIFY2(sending > 0, qPrintable(shown.join('|')));
        QCOMPARE(shown.mid(sending, tail.size()), tail);
        if (tail.size() == 1)
            QVERIFY(shown.last().startsWith("上传数据失败！原因是："));
        QCOMPARE(shown.mid(sending - 3, 3),
                 (QStringList{"---------登记信息上传完成---------", "代征税票信息准备数据...", "代征税票信息准备完成！"}));
        QCOMPARE(db_->value("select state from hook_rows"), state);
        QCOMPARE(setting(700, "dbz_czrq") != "CODE-1", newCode);
        QCOMPARE(setting(700, "sc_bj"), "0");
        // Once data has been sent the button stays off whatever the outcome, in contrast to the
        // early ends.
        QVERIFY(!form->btn2->isEnabled());
    }

    // The summary forms' own hooks: a document built over two receipts of
    // today is staged, sent and written back as accepted. The number of the
    // second lies in no issuer's stock (written off before): it is logged and
    // passed over, and the rest of the write-back commits.
    void agentSummaryUpload()
    {
        RegisterExchangeServices();
        const QString today = QDate::currentDate().toString("yyyyMMdd");
        // Both receipts carry today's date, which the choice below selects by. The stock holds 1
        // to 10, so number 5 can be taken out of it and number 50 cannot.
        db_->exec("delete from BDC_KP; delete from BDC_ZSQK; delete from BDC_PJJC;"
                  "replace into BM_ZSPM (ZSPMBM,ZSPM,SL,NSQXBM,XNJBL,YSJCBM,SZBM,QYBJ) values "
                  "(1010000,'营业税',0,0,0,1,1010000,1),(1010001,'建筑业',0.03,0,0,1,1010000,1);"
                  "insert into BDC_KP (KPXH,SPH,PZBM,ZGBM,YHBM,YHZH,KPRQ,KPSJ,KPJE,CZRQ,QYNM,SBH,XH,ZT,HZBJ,CSBJ,"
                  "CZYBM_KPY) values (1,5,101,5,0,0," + today + ",1,30,"  + today + ",'Q1',1,1,0,0,2,3),"
                  "(1,50,101,5,0,0," + today + ",1,20," + today + ",'Q1',2,1,0,0,2,3);"
                  "insert into BDC_ZSQK (CZRQ,QYNM,SBH,XH,CZYBM,DJZCLXBM,CZFPBM,SSQSRQ,SSZZRQ,ZSPMBM,YSJCBM,DKDJBM,"
                  "YZSJ,KPS,KPRQ) values (" + today + ",'Q1',1,1,3,0,0,20261101,20261130,1010001,1,2,30,30," + today + "),"
                  "(" + today + ",'Q1',2,1,3,0,0,20261101,20261130,1010001,1,2,20,20," + today + ");"
                  "delete from BDC_RZB;"
                  "insert into BDC_PJJC (CKBM,CKLX,PJLX,PJBM,ZGBM,QSHM,JCSJ,ZZHM,CZYBM,CZSJ) values "
                  "(3,2,2,101,5,1,10,10,1,20200101)");
        SummaryChoice choice;
        choice.IssueFrom = choice.IssueTo = QDate::currentDate();
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        int count = 0;
        SummaryListCondition = BuildListCondition(choice);
        SetSummaryConditions(choice, FindSummaryReceipts(q, SummaryListCondition, count), QDate::currentDate());
        SummaryReceiptCount = QString::number(count);
        SummaryChosen = true;
        // WriteSummaryRows works inside a transaction that its caller opens and commits; the
        // commit also makes the document visible to the program's other connections.
        q.SetSQL("begin;");
        q.ExecSQL();
        const QList<qint64> made = WriteSummaryRows(q, LoadSummaryGroups(q, SummaryListCondition), QDate::currentDate());
        q.SetSQL("commit;");
        q.ExecSQL();
        QCOMPARE(made.size(), 1);
        startSim();
        Tfrmsjsc *form = open(2);
        form->btn2Click();
        QVERIFY2(lines().contains("数据上传完成！"), qPrintable(lines().join('|')));
        // Each entry is SPH, then ZT and CSBJ run together: 01 means ZT 0 and CSBJ 1. The new
        // document comes last in the order by PZBM and SPH.
        QCOMPARE(db_->value("select group_concat(concat(SPH,':',ZT,CSBJ) order by PZBM, SPH) from BDC_KP"),
                 "5:01,50:01," + QString::number(made.first()) + ":01");
        // Stock 1-10 loses number 5 and is split into 1-4 and 6-10.
        QCOMPARE(db_->value("select group_concat(concat(QSHM,'-',ZZHM) order by QSHM) from BDC_PJJC"), "1-4,6-10");
        QCOMPARE(db_->value("select group_concat(RZNR) from BDC_RZB where RZNR like '已用票号%'"),
                 QStringLiteral("已用票号50至50（票据编码101，字轨编码5，开票员3）不在开票员库存中，未作核销。"));
        // A global, put back so that later tests do not start with a summary already chosen.
        SummaryChosen = false;
    }

    // The clean-up before the declaration summary: empty income lines go
    // unless a construction project has work-table rows; empty item lines go
    // when nothing else of their project is left, except items 102 and 108.
    void declarationCleanup()
    {
        db_->exec("delete from bdc_fpdyb_tmp; delete from bm_hymb_tmp; delete from jzy_jgc_tmp; delete from jzy_sbkx_tmp;"
                  "insert into bdc_fpdyb_tmp (XMNM,XMLBBM,FCNM,XMSRLXBM,FPHM,FPBM,ZGBM,XH,JE) values "
                  "('P1',100,'',8,1,1,1,1,0),('P2',200,'',8,1,1,1,2,NULL),('P3',200,'',9,1,1,1,3,0),"
                  "('P4',100,'',8,1,1,1,4,'5.00'),('P5',200,'',9,1,1,1,5,NULL);"
                  "insert into jzy_jgc_tmp (XH,JZXMNM) values (1,'P2');"
                  "insert into jzy_sbkx_tmp (XH,JZXMNM) values (1,'P6');"
                  "insert into bm_hymb_tmp (XMLBBM,XMNM,ZSPMBM,XH,ZSXH,SR) values "
                  "(100,'P1',1010001,1,1,0),(100,'P1',1020001,2,2,0),(100,'P4',1010001,3,3,NULL),"
                  "(200,'P6',1010001,4,4,0),(100,'P4',1010001,5,6,0),(100,'P7',1010001,7,7,'1.00')");
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(DeclarationCleanupSql());
        q.ExecSQL();
        QCOMPARE(db_->value("select group_concat(XMNM order by XMNM) from bdc_fpdyb_tmp"), "P2,P4");
        QCOMPARE(db_->value("select group_concat(XH order by XH) from bm_hymb_tmp"), "2,3,4,7");
    }

    // Kind 4 through the declarations' table: the page it made is the one
    // staged; an acceptance is applied in the window's transaction with the
    // new code, a refusal is saved by the page.
    void settlementKind_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("refusalSaved");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("stages");
        QTest::newRow("accepted") << QStringList() << "1" << false << "数据上传完成！" << true;
        // A refusal leaves hook_rows at 0 here, since it is handed to SaveSettlementUploadFailure
        // and not written back as state 2 as for kind 2.
        QTest::newRow("refused") << QStringList{"--reply-code", "2", "--fault-after", "3"} << "0" << true
                                 << "上传数据失败！原因是：2 企业内码出错" << true;
        // nothing staged: nothing sent, nothing written back, and it says so
        QTest::newRow("nothing to send") << QStringList() << "0" << false << "没有需要上传数据！" << false;
    }
    void settlementKind()
    {
        QFETCH(QStringList, faults);
        QFETCH(QString, state);
        QFETCH(bool, refusalSaved);
        QFETCH(QString, last);
        QFETCH(bool, stages);
        QWidget *made = nullptr;
        QWidget *staged = nullptr;
        bool saved = false;
        DeclarationUploadServices services;
        services.CreateSettlementPage = [&made](QWidget *parent) { return made = new QWidget(parent); };
        services.StageSettlementUpload = [this, &staged, stages](QWidget *page) {
            staged = page;
            if (stages)
                db_->exec("insert into bdc_sjsc_temp (zd1,zd2) values ('700050','" + QUuid::createUuid().toString() + "')");
            return true;
        };
        services.ApplyConfirmedSettlement = [](TMySQLQuery &q, QString &) {
            q.Close();
            q.SetSQL("update hook_rows set state='1'");
            q.ExecSQL();
            return true;
        };
        services.SaveSettlementUploadFailure = [&saved] { return saved = true; };
        SetDeclarationUploadServices(services);
        startSim(faults);
        Tfrmsjsc *form = open(4);
        form->btn2Click();
        // Removed before the first check: a failed check returns at once and would leave hooks
        // installed that refer to dead locals.
        SetDeclarationUploadServices({});
        QVERIFY(made && form->ts3->isAncestorOf(made));
        QCOMPARE(staged, made);
        QCOMPARE(lines().last(), last);
        QCOMPARE(lines().contains("税费结算数据开始上传..."), stages);
        QCOMPARE(db_->value("select state from hook_rows"), state);
        QCOMPARE(saved, refusalSaved);
        QCOMPARE(setting(700, "dbz_czrq") != "CODE-1", stages && !refusalSaved);
        if (!stages) {
            QVERIFY(!lines().contains("数据上传完成！"));
            QCOMPARE(uploadRequests(), 0);
        }
    }

    // Kinds 3 and 4 without the declarations' library.
    void declarationKindsUnavailable()
    {
        // Neither kind gets as far as sending data. Kind 3 reports this through a message box,
        // kind 4 through a log line.
        startSim();
        ui::ScriptedMessages boxes;
        Tfrmsjsc *form = open(3);
        form->btn2Click();
        QCOMPARE(boxes.texts(), QStringList{"综合申报初始化准备数据失败！"});
        QVERIFY(form->btn2->isEnabled());
        closeWindow(form);
        claimLock();
        form = open(4);
        form->btn2Click();
        QCOMPARE(lines().last(), "税费结算数据准备失败！");
        QCOMPARE(uploadRequests(), 0);
    }

    // The declaration page's posted messages switch "上传准备数据".
    void prepButtonMessages()
    {
        Tfrmsjsc *form = open(2);
        // Posted events wait for an event loop, which is not running here, so they are delivered
        // by hand before the button is looked at.
        QCoreApplication::postEvent(form, new QEvent(DisableUploadPrepEvent));
        QCoreApplication::sendPostedEvents(form);
        QVERIFY(!form->btn2->isEnabled());
        QCoreApplication::postEvent(form, new QEvent(EnableUploadPrepEvent));
        QCoreApplication::sendPostedEvents(form);
        QVERIFY(form->btn2->isEnabled());
    }

    // The menu's items open the window once, as a work-space child on the
    // kind's tab with its heartbeat; another choice while it is open does
    // nothing, not even ask for the lock.
    void menuItems()
    {
        int asked = 0;
        // Counts how often the menu asks for the lock and grants it without touching the database,
        // as init() has already claimed it.
        RegisteredExchangeServices().AcquireOperatingRight = [&asked] {
            ++asked;
            return true;
        };
        TfrmMain::StartMonitor = nullptr;
        auto *main = new TfrmMain;
        QVERIFY(main->RunMenuCommand("N32"));
        QVERIFY(frmsjsc);
        QCOMPARE(UploadKind, 2);
        QCOMPARE(frmsjsc->pgc1->currentWidget(), frmsjsc->ts2);
        QVERIFY(qobject_cast<QMdiSubWindow *>(frmsjsc->parentWidget()));
        QVERIFY(!frmsjsc->isModal() && frmsjsc->Thread && frmsjsc->Thread->isRunning());
        Tfrmsjsc *first = frmsjsc;
        // Another child is made active so that the second menu choice meets an upload window in
        // the background. UploadKind must stay 2, as the open window was built for it.
        QMdiSubWindow *other = main->MdiArea->addSubWindow(new QWidget);
        other->show();
        main->MdiArea->setActiveSubWindow(other);
        QVERIFY(main->RunMenuCommand("N33"));
        QCOMPARE(frmsjsc, first);
        QCOMPARE(UploadKind, 2);
        QCOMPARE(asked, 1);
        closeWindow(frmsjsc);
        QCOMPARE(setting(700, "sc_qxkz"), "0");
        // The registry is shared by the whole run, so the real function is put back, all the more
        // as the counting one refers to a local.
        RegisteredExchangeServices().AcquireOperatingRight = AcquireOperatingRight;
        main->AskOnClose = false;
        delete main;
    }

    // The heartbeat renews this workstation's stamp, frees it on stop, and
    // never touches another workstation's lock.
    void heartbeat()
    {
        const QString first = setting(700, "sc_qxkz");
        ManualResetEvent stop;
        TGXSCZT beat(stop);
        beat.IntervalMs = 100;
        beat.start();
        QTRY_VERIFY(beat.Refreshes() >= 3);
        const QString renewed = setting(700, "sc_qxkz");
        QVERIFY(renewed.startsWith("101|") && renewed != first);
        beat.StopAndWait();
        QCOMPARE(setting(700, "sc_qxkz"), "0");
        QCOMPARE(beat.ReleaseAttempts(), 1);

        // A stamp with another operator and address. The 350 ms wait covers about three intervals,
        // and neither a refresh nor the release at the stop may change it.
        const QString other = "202|10.9.9.9|20261217|101010123|1";
        db_->exec("update bm_xtqxkz set BLZ='" + other + "' where MKBM=700 and BLBM='sc_qxkz'");
        ManualResetEvent stop2;
        TGXSCZT foreign(stop2);
        foreign.IntervalMs = 100;
        foreign.start();
        QTest::qWait(350);
        foreign.StopAndWait();
        QCOMPARE(setting(700, "sc_qxkz"), other);
    }
    void heartbeatWithoutDatabase()
    {
        TMySQLServer nowhere;
        nowhere.Host = "127.0.0.1";
        nowhere.Port = 1;  // nobody listens
        ManualResetEvent stop;
        // Releasing fails each time here, so the thread has to give up after kReleaseAttempts
        // tries; without that limit StopAndWait() would never return.
        TGXSCZT beat(stop, &nowhere);
        beat.start();
        beat.StopAndWait();
        QCOMPARE(beat.ReleaseAttempts(), TGXSCZT::kReleaseAttempts);
        QCOMPARE(beat.Refreshes(), 0);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestUploadWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_uploadwindow.moc"
