/*
 * Drives the download window through whole runs against a simulated bureau and then checks the
 * local MySQL tables, the window's log lines and the message boxes. A test usually writes the
 * simulator's answers, starts it, opens the window, ticks a kind of download and presses the
 * button, then compares the requests the simulator recorded with the rows left in the database.
 * The tests share one database and the program's globals, so the per-test setup puts the tables,
 * settings and operator back to a known state. Fixtures have to be written and the simulator
 * started before the download button is pressed.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "bureautestcase.h"
#include "datamodule.h"
#include "downloadrunner.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "mysqlquery.h"
#include "nettaxuser.h"
#include "registry.h"
#include "servertime.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "testdatabase.h"
#include "tfrmsjxzmsg.h"
#include "uploadheartbeat.h"

// The download window and its task runner against the simulated bureau.
namespace {

const QString kEnterprise = QStringLiteral("330100000001");
const QString kSep = QStringLiteral("~|~");

// A record of type `type` with fields 2.. as given.
QString record(const QString &type, const QStringList &fields) { return (QStringList{type} + fields).join(kSep); }

// The own unit (MZHBJ 5) or another enterprise, as a 200001 record.
QString enterprise(const QString &key, const QString &name, const QString &mark)
{
    // The key also yields the tax number and the QYID: key A gives NSR-A and QY-A, which the
    // queries in mapping() look up.
    QStringList f{"NSR-" + key, "QY-" + key, key, name};
    // Pads to 14 entries so that the mark lands at index 14 here, and at index 15 of the finished
    // record once the type is put in front. Too few blanks would move the mark into another field.
    while (f.size() < 14)
        f << QString();
    f << mark;
    return record("200001", f);
}

// The developer is the last of eight entries and holds an enterprise key. It decides whose project
// this is: OWN matches the own unit of unitFixtures(), OTHER does not.
QString project(const QString &key, const QString &name, const QString &developer)
{
    return record("200002", {key, name, "地址", "", "", "", "", developer});
}

}  // namespace

// Each test slot starts from init() and ends in cleanup(), while the helpers above the slots carry
// the steps the tests have in common. boxes_ answers message boxes from a script and records their
// texts, so no test waits for a user, and a test can also prove that no box came up.
class TestDownloadWindow : public BureauTestCase {
    Q_OBJECT
    std::unique_ptr<ui::ScriptedMessages> boxes_;

    // The download tasks asked for, as "kind" or "kind:data1", in order.
    QStringList taskRequests()
    {
        QStringList tasks;
        for (const QJsonObject &r : sim_.requests()) {
            // Only the part before the first ~@~ is split: index 2 holds the task code, index 3
            // the start date and index 7 data1.
            const QStringList f = r.value("body").toString().section("~@~", 0, 0).split(kSep);
            // toInt() gives 0 for text that is no number, so such requests drop out together with
            // the codes below 10101, and just the download tasks remain.
            if (f.size() > 7 && f.at(2).toInt() >= 10101)
                tasks << (f.at(7).isEmpty() ? f.at(2) : f.at(2) + ':' + f.at(7));
        }
        return tasks;
    }
    // Returns the date of the first download task on record, or an empty string if no task was
    // asked for.
    QString firstTaskStartDate()
    {
        for (const QJsonObject &r : sim_.requests()) {
            const QStringList f = r.value("body").toString().section("~@~", 0, 0).split(kSep);
            if (f.size() > 3 && f.at(2).toInt() >= 10101)
                return f.at(3);
        }
        return QString();
    }
    QStringList lines(TFrmsjxzmsg *form) { return form->Memo1->toPlainText().split('\n', Qt::SkipEmptyParts); }
    TFrmsjxzmsg *open()
    {
        auto *form = static_cast<TFrmsjxzmsg *>(FindFormOpener("TFrmsjxzmsg")->create(nullptr));
        // Stands in for the identity dialog, which would otherwise wait for input, and reports
        // success.
        form->IdentityDialog = [] { return true; };
        form->show();
        return form;
    }
    void closeWindow(TFrmsjxzmsg *form)
    {
        form->close();
        // A deferred delete is normally carried out by the event loop, which a test function does
        // not return to here. Flushing it lets a test check right after closing that Frmsjxzmsg is
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void download(TFrmsjxzmsg *form, QCheckBox *box)
    {
        // The box may already be ticked, as chkzlxz is when the window opens, and a click would
        // then untick it. Clearing it first makes the click end in the ticked state and still run
        // the click handling, which setChecked(true) alone would not trigger.
        box->setChecked(false);
        box->click();
        // The tests read the result straight after this call, so they rely on the button's handler
        // returning only when the run is over.
        form->btnxz->click();
    }
    // The unit's data as the simulator serves it: the own unit in the basic
    // task, two of its projects and one of another developer in 10401.
    void unitFixtures()
    {
        // The mark 5 makes OWN the own unit. P1 and P2 name OWN as their developer and so get
        // tasks of their own, while P3 names OTHER and is only stored.
        writeFixtureLines("download-10101.txt", {enterprise("OWN", "本单位", "5")});
        writeFixtureLines("download-10301.txt", {enterprise("E2", "乙公司", "0")});
        writeFixtureLines("download-10401.txt", {project("P1", "项目一", "OWN"), project("P2", "项目二", "OWN"),
                                                 project("P3", "他人项目", "OTHER")});
    }
    QString tableChecksums()
    {
        // Builds the table list from the schema, so a newly added table is covered without a
        // change here. Tables that a run may alter even when it fails must be named in the
        // exclusion: xz_rwlb, for one, keeps the task rows of a failed run.
        const QString tables = db_->value(
            "select group_concat(table_name order by table_name) from information_schema.tables "
            "where table_schema=database() and table_type='BASE TABLE' and table_name not in "
            "('xz_rwlb','xz_sjxz_hold','bdc_sjxz_temp','bm_xtqxkz','xz_temp_key','bdc_rzb')");
        // CHECKSUM TABLE returns a row per table; joining them as name=checksum lines lets two
        // states be compared as one string, and a mismatch shows which table changed.
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL("CHECKSUM TABLE " + tables);
        q.Open();
        QStringList sums;
        for (q.First(); !q.Eof(); q.Next())
            sums << q.FieldByName("Table").AsString() + '=' + q.FieldByName("Checksum").AsString();
        return sums.join('\n');
    }

private slots:
    void initTestCase()
    {
        if (!openProgram())
            return;
        // unitAttributesFromTheBasicTask() puts these same three codes into the bureau's unit
        // record, so change them in both places.
        setUnitCodes("3301000001", kEnterprise, "33010000");
        NetTaxLoginName = "tester";
        CarrierLine = "TC";
        OperatorName = "测试员";
    }
    void init()
    {
        boxes_ = std::make_unique<ui::ScriptedMessages>();
        OperatorId = "101";
        ExchangeCtrlState = TExchangeCtrlState{};
        UnitKind.clear();
        // The same two codes go into dbz_czrq and sb_czrq below, so both sides agree and a run
        // needs no repair unless a test supplies its own permission reply.
        writeState(kEnterprise, "CODE-1", "DECL-1");
        clearFixtures();
        db_->exec("delete from xz_rwlb; delete from xz_sjxz_hold; delete from bdc_swdjzb; delete from bdc_bdcxmdjb;"
                  "delete from bdc_jzxmdjb;"
                  "delete from bdc_djbgqkb; delete from bdc_nmdyb; delete from bdc_sjsc_temp;"
                  "delete from bm_xtqxkz where MKBM=700 and BLBM in "
                  "('dbz_czrq','sb_czrq','sc_bj','sc_qxkz','xz_zlxzrq');");
        setSetting(700, "dbz_czrq", "CODE-1");
        setSetting(700, "sb_czrq", "DECL-1");
        setSetting(700, "sc_bj", "1");
        setSetting(700, "sc_qxkz", "0");
        // With 0 here an incremental download starts from 19000101, as incrementalDownload()
        // checks. Tests that need an earlier download on record set a date instead.
        setSetting(700, "xz_zlxzrq", "0");
        setSetting(800, "drbj", "0");
        // Tests that need another kind overwrite dwsx: 0001 leads to kind 3, and 0 stands for
        // attributes that have not arrived yet.
        QVERIFY(SetSysParam("100", "dwsx", "0101"));  // unit kind 1
        QString holder;
        QVERIFY(GetUploadRight(holder, 1));
    }
    void cleanup()
    {
        // A failed check leaves the test function at once, so a window can still be open here. It
        // refuses to close while DownloadIdle is false, hence the flag is forced first.
        if (Frmsjxzmsg) {
            Frmsjxzmsg->DownloadIdle = true;
            closeWindow(Frmsjxzmsg);
        }
        // Comes after the window is closed, so that a box raised while closing still meets the
        // script.
        boxes_.reset();
    }

    void taskLists_data()
    {
        QTest::addColumn<QString>("unitKind");
        QTest::addColumn<QString>("tasks");  // code:order after the basic task
        // The order numbers have no gaps within a kind: leaving out 10501 moves 10601 from place 4
        // in kind 1 to place 3 in kind 2 if it were the only change before it, and the rows state
        // the resulting places in full.
        QTest::newRow("1") << "1"
                           << "10301:1 10401:2 10501:3 10601:4 10701:5 10801:6 10901:7 11001:8 11101:9 11201:10";
        QTest::newRow("2") << "2" << "10301:1 10401:2 10601:4 10901:5 11001:6 11101:7 11201:8";
        QTest::newRow("3") << "3" << "10301:1 10601:2 10701:3 10801:4 11001:5 11101:6 11201:7";
        QTest::newRow("4") << "4" << "10201:1 10701:2";
        QTest::newRow("5") << "5" << "";
    }
    // Checks the list builder directly, without window or simulator. The basic task always comes
    // first with order 1, and the kind's own list counts from 1 again.
    void taskLists()
    {
        QFETCH(QString, unitKind);
        QFETCH(QString, tasks);
        QString batch, message;
        QVERIFY(AddBasicTask(batch, message));
        QVERIFY(batch.startsWith('{') && batch.endsWith('}'));
        QVERIFY(BuildTaskList(2, unitKind, batch));
        QVERIFY(BuildTaskList(1, unitKind, batch));  // a basic download adds no list
        // Sorting by id compares the order in which the rows were inserted, and the XZSX in each
        // pair shows the order number given to them.
        const QString got = db_->value("select group_concat(concat(CZDM,':',XZSX) order by id separator ' ') "
                                       "from xz_rwlb where GUID='" + batch + "'");
        // Kind 5 has no further tasks, so the expected text would end in a blank without
        // trimmed().
        QCOMPARE(got, QString("10101:1 " + tasks).trimmed());
        QCOMPARE(db_->value("select RWMS from xz_rwlb where CZDM=10101"), "下载基础信息");
    }

    void showAndBoxes()
    {
        TFrmsjxzmsg *form = open();
        QVERIFY(form->chkzlxz->isChecked());
        // The full download is open to the system operator only: it is disabled for operator 101
        // here and enabled in the second half, after OperatorId has changed.
        QVERIFY(!form->chkqbxz->isEnabled());
        // The boxes exclude each other, yet a second click may clear the last one, which makes
        // DownloadKind() return -1 and the button answer with a message instead of a run.
        form->chkjcxz->click();
        QVERIFY(form->chkjcxz->isChecked() && !form->chkzlxz->isChecked());
        form->chkjcxz->click();  // unticked: nothing ticked
        QCOMPARE(form->DownloadKind(), -1);
        form->btnxz->click();
        QCOMPARE(boxes_->texts(), QStringList{"请先选择下载类型！"});
        QVERIFY(form->grp2->isEnabled() && form->btnxz->isEnabled());
        QVERIFY(form->Thread && form->Thread->isRunning());
        closeWindow(form);
        QVERIFY(!Frmsjxzmsg);
        // Closing the window must leave sc_qxkz at 0.
        QCOMPARE(setting(700, "sc_qxkz"), "0");

        OperatorId = SystemOperatorCode();
        form = open();
        QVERIFY(form->chkqbxz->isEnabled());
    }

    // Backup and confirmation of a full download, before anything is sent.
    void fullDownloadGuards()
    {
        startSim();
        OperatorId = SystemOperatorCode();
        // Puts an earlier download on record. The full download in permission() keeps 0 here and
        // expects no box at all.
        setSetting(700, "xz_zlxzrq", "20200101");
        // A backup date other than today's stops the run with the first message. Once it is
        // today's date, the confirmation follows, and answering No must also leave the bureau
        // unasked.
        QVERIFY(SetSysParam("100", "zxbfrq", "20200101"));
        TFrmsjxzmsg *form = open();
        download(form, form->chkqbxz);
        QCOMPARE(boxes_->texts(), QStringList{"当前未备份，请先备份再做下载操作！"});
        QVERIFY(sim_.requests().isEmpty());
        QVERIFY(form->btnxz->isEnabled() && form->DownloadIdle);

        boxes_->clear();
        QVERIFY(SetSysParam("100", "zxbfrq", GetServerDate()));
        boxes_->answer(ui::Answer::No);
        // The box is still ticked from the first attempt, so the button alone is pressed.
        form->btnxz->click();
        QCOMPARE(boxes_->texts(), QStringList{"全部下载将删除本地数据，是否确认下载！"});
        QVERIFY(sim_.requests().isEmpty());
    }

    // An incremental download: per-project tasks right after 10401, the
    // start date, the task rows and the settings of a success.
    void incrementalDownload()
    {
        unitFixtures();
        startSim();
        TFrmsjxzmsg *form = open();
        download(form, form->chkzlxz);
        QVERIFY2(form->DownloadSucceeded, qPrintable(lines(form).join('\n')));
        QCOMPARE(firstTaskStartDate(), "19000101");
        // P1 and P2 each get a 10501 task once 10401 has delivered the projects, ahead of the
        // general 10501. P3 gets none, although the count below shows that all three projects are
        // stored.
        QCOMPARE(taskRequests(), (QStringList{"10101", "10301", "10401", "10501:P1", "10501:P2", "10501", "10601",
                                              "10701", "10801", "10901", "11001", "11101", "11201"}));
        // Only the per-project rows carry data1, and sorting by id as well keeps their order fixed
        // when XZSX is equal.
        QCOMPARE(db_->value("select group_concat(RWMS order by XZSX, id) from xz_rwlb where data1<>''"),
                 "下载项目:项目一 的房产信息！,下载项目:项目二 的房产信息！");
        QCOMPARE(db_->count("select count(*) from xz_rwlb where XZZT<>1 or XZJG<>'下载成功' or XRJG<>'成功' "
                            "or XRJG is null"), 0);
        QCOMPARE(db_->count("select count(*) from bdc_bdcxmdjb"), 3);
        QCOMPARE(setting(700, "sc_bj"), "0");
        QCOMPARE(setting(800, "drbj"), "2");
        QCOMPARE(setting(700, "xz_zlxzrq"), GetServerDate());
        QCOMPARE(TIniFile(ProgramDir + "config.ini").ReadString(ConfigSection, "NewFlag", ""), "1");
        QVERIFY(form->btnxz->isEnabled() && form->grp2->isEnabled() && form->DownloadIdle);
        QVERIFY(lines(form).last().startsWith("操作员：测试员 完成时间："));
    }

    // With only another developer's project delivered, no per-project row is added and the general
    // 10501 row is the single one left.
    void noProjectOfOwnUnit()
    {
        writeFixtureLines("download-10401.txt", {project("P3", "他人项目", "OTHER")});
        startSim();
        TFrmsjxzmsg *form = open();
        download(form, form->chkzlxz);
        QVERIFY(form->DownloadSucceeded);
        QCOMPARE(db_->count("select count(*) from xz_rwlb where CZDM=10501"), 1);
    }

    // Unit kind 3 with one walk-in account: the pending builders become
    // temporary enterprises without a dialog.
    void walkInEnterprises()
    {
        QVERIFY(SetSysParam("100", "dwsx", "0001"));
        // CSBJ is 0 in both rows, so nothing counts as waiting for upload and the incremental run
        // is not stopped as in pendingRegistration(). J1 names its builder only by name and tax
        // number, and that builder must turn up as an enterprise with MZHBJ 2.
        db_->exec("insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, DYQYNM, QYMC, DJZCLXBM, DZ, DEQYBJ, CZFPBM, MZHBJ,"
                  " SWBMBM, CSBJ) values ('W001', 'N-W1', 'D-W1', 'W001', '门征户', 170, '二路', 1, 2, 1, 8, 0);"
                  "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, CBFSBM,"
                  " JZXMNM_ZBGC, JZXMNM_SJ, JSFSBM, CZRQ, CZYBM, JSDW, NSRSBH_JSDW, SGDW, NSRSBH_SGDW, CSBJ)"
                  " values ('J1', '工程', 1, 1, '路', 1, 1, 1, 1, '0', '0', 1, 20240101, 1, '甲建设', 'N-A', '', '', 0)");
        startSim();
        TFrmsjxzmsg *form = open();
        download(form, form->chkzlxz);
        QVERIFY2(form->DownloadSucceeded, qPrintable(lines(form).join('\n')));
        // init() cleared UnitKind, so the value can only have been set during this test, from dwsx
        // 0001.
        QCOMPARE(UnitKind, "3");
        QVERIFY(boxes_->texts().isEmpty());
        QCOMPARE(db_->value("select QYMC from BDC_SWDJZB where MZHBJ=2"), "甲建设");
    }

    // A unit whose attributes have not come down yet (the first download):
    // the basic task brings them and the download goes through, and the log
    // tells of no failure to read them.
    void unitAttributesFromTheBasicTask()
    {
        QVERIFY(SetSysParam("100", "dwsx", "0"));
        // the bureau's unit record of a demonstration account, with this
        // unit's codes and role
        QFile demo(qEnvironmentVariable("TAVIMO_SOURCE_DIR") + "/tools/bureau/fixtures/demo-realestate/download-10101.txt");
        QVERIFY(demo.open(QIODevice::ReadOnly));
        QStringList unit = QString::fromUtf8(demo.readLine()).trimmed().split(kSep);
        QCOMPARE(unit.value(0), "000001");
        // Index 1 is the role that yields kind 1; indexes 2, 3 and 5 take the codes handed to
        // setUnitCodes().
        unit[1] = "0101";
        unit[2] = kEnterprise;
        unit[3] = "33010000";
        unit[5] = "3301000001";
        unitFixtures();
        // Has to follow unitFixtures(), which writes the same fixture name without a unit record.
        writeFixtureLines("download-10101.txt", {unit.join(kSep), enterprise("OWN", "本单位", "5")});
        startSim();
        TFrmsjxzmsg *form = open();
        download(form, form->chkzlxz);
        QVERIFY2(form->DownloadSucceeded, qPrintable(lines(form).join('\n')));
        QCOMPARE(UnitKind, "1");
        QVERIFY2(!lines(form).join('\n').contains("未能获取单位属性"), qPrintable(lines(form).join('\n')));
        // The projects come with 10401, so this shows that the run went on past the basic task
        // with the kind it had just learned.
        QCOMPARE(db_->count("select count(*) from bdc_bdcxmdjb"), 3);
    }

    // The start-up initialisation's first-use full download.
    void firstUseFullDownload()
    {
        unitFixtures();
        startSim();
        QVERIFY(RunFirstUseFullDownload());
        // RunFirstUseFullDownload() handles the window itself, so only its pending deletion is
        // left to flush before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Frmsjxzmsg);
        QVERIFY(boxes_->texts().isEmpty());
        QCOMPARE(db_->value("select group_concat(QYNM order by QYNM) from bdc_swdjzb"), "E2,OWN");
        QCOMPARE(setting(700, "xz_zlxzrq"), GetServerDate());
        QCOMPARE(setting(700, "sc_qxkz"), "0");
    }

    // A row with CSBJ 2 is a registration not yet uploaded. It stops an incremental download
    // before any task is sent, but the basic download afterwards goes through with the same row
    // still in place.
    void pendingRegistration()
    {
        db_->exec("insert into bdc_swdjzb (QYNM,NSRSBH,QYMC,CSBJ) values ('Q1','91330100','甲公司',2)");
        startSim();
        TFrmsjxzmsg *form = open();
        download(form, form->chkzlxz);
        QCOMPARE(boxes_->texts(), QStringList{"检测到有未上传的登记信息，请先进行【登记信息申报】。"});
        QVERIFY(taskRequests().isEmpty());
        QVERIFY(!form->DownloadSucceeded && form->DownloadIdle);

        closeWindow(form);
        writeFixtureLines("download-10101.txt", {record("000001", {"0101"})});
        form = open();
        download(form, form->chkjcxz);
        QVERIFY(form->DownloadSucceeded);
        QCOMPARE(taskRequests(), QStringList{"10101"});
        QCOMPARE(setting(700, "xz_zlxzrq"), "0");  // a basic download is no incremental one
    }

    void permission_data()
    {
        QTest::addColumn<QString>("reply");  // permission.txt; empty: the bureau's state
        QTest::addColumn<QStringList>("faults");
        // 0 is a full download and 2 an incremental one.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QStringList>("expected");  // log lines that must be there
        QTest::addColumn<QStringList>("boxes");
        // Serves for two checks: whether any task was sent and whether the run succeeded.
        QTest::addColumn<bool>("tasks");
        QTest::addColumn<QString>("code");  // dbz_czrq afterwards
        // The fourth field of the reply is compared with the local dbz_czrq. CODE-1 equals it, so
        // the second and third fields are taken over: dbz_czrq becomes NEW-A and sb_czrq NEW-B. In
        // the next row OLD-9 does not match, so the codes stay and the run ends.
        QTest::newRow("repaired") << "1~|~NEW-A~|~NEW-B~|~CODE-1~|~~@~" << QStringList() << 2 << false
                                  << QStringList{"服务器与本地数据库存在单边帐。开始进行单边帐处理...", "单边帐处理成功！"}
                                  << QStringList() << true << "NEW-A";
        QTest::newRow("not repairable")
            << "1~|~NEW-A~|~NEW-B~|~OLD-9~|~~@~" << QStringList() << 2 << false
            << QStringList{"本地数据库存在的单边帐无法修复。请确认后全量下载！"}
            << QStringList{"本地数据库存在的单边帐无法修复。请确认后全量下载！"} << false << "CODE-1";
        QTest::newRow("full, no repair") << "1~|~NEW-A~|~NEW-B~|~CODE-1~|~~@~" << QStringList() << 0 << false
                                         << QStringList{"取服务器下载权限成功！"} << QStringList() << true << "CODE-1";
        // The pending row would stop an incremental run under the bureau's usual state; with reply
        // 5 the tasks are sent and no box appears.
        QTest::newRow("5 skips the pending check") << "5~|~~@~" << QStringList() << 2 << true << QStringList()
                                                   << QStringList() << true << "CODE-1";
        QTest::newRow("6") << "6~|~~@~" << QStringList() << 2 << false << QStringList{"服务器日期与实际不符合！"}
                           << QStringList() << false << "CODE-1";
        QTest::newRow("refused connection")
            << "" << QStringList{"--fault-code", "0009", "--fault-message", "系统维护"} << 2 << false
            << QStringList{"服务器连接失败！"} << QStringList() << false << "CODE-1";
    }
    void permission()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, faults);
        QFETCH(int, kind);
        QFETCH(bool, pending);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, boxes);
        QFETCH(bool, tasks);
        QFETCH(QString, code);
        if (!reply.isEmpty())
            writeFixtureLines("permission.txt", {reply});
        if (pending)
            db_->exec("insert into bdc_swdjzb (QYNM,NSRSBH,QYMC,CSBJ) values ('Q1','91330100','甲公司',2)");
        startSim(faults);
        // The full download's box is enabled for this operator only, and the row with kind 0 needs
        // it.
        OperatorId = SystemOperatorCode();
        TFrmsjxzmsg *form = open();
        download(form, kind == 0 ? form->chkqbxz : form->chkzlxz);
        const QStringList got = lines(form);
        for (const QString &line : expected)
            QVERIFY2(got.contains(line), qPrintable(got.join('\n')));
        if (!faults.isEmpty())
            QVERIFY2(got.last().startsWith("原因："), qPrintable(got.join('\n')));
        // A full download must not even mention the mismatch, although its reply carries the same
        // codes as the repaired row.
        if (kind == 0)
            QVERIFY(!got.join('\n').contains("单边帐"));
        QCOMPARE(boxes_->texts(), boxes);
        QCOMPARE(!taskRequests().isEmpty(), tasks);
        QCOMPARE(form->DownloadSucceeded, tasks);
        QCOMPARE(setting(700, "dbz_czrq"), code);
        if (code == "NEW-A")
            QCOMPARE(setting(700, "sb_czrq"), "NEW-B");
        QVERIFY(form->DownloadIdle);
    }

    // The bureau refuses the third task: the two before it stay applied.
    void refusedTask()
    {
        unitFixtures();
        // A reason longer than 20 characters is kept whole on the task's row.
        const QString busy = "服务器正忙，本次下载任务已被拒绝，请在十分钟以后重新下载全部数据";
        // Letting four requests pass first places the refusal on the third task, 10401.
        startSim({"--reply-code", "7", "--fault-message", busy, "--fault-after", "4"});
        TFrmsjxzmsg *form = open();
        download(form, form->chkzlxz);
        QVERIFY(!form->DownloadSucceeded);
        QCOMPARE(taskRequests(), (QStringList{"10101", "10301", "10401"}));
        QVERIFY(lines(form).contains("下载任务失败：下载不动产项目信息"));
        // XZZT is 2 for a failed task and 1 for a successful one, and XZJG keeps the bureau's
        // reason.
        QCOMPARE(db_->value("select concat(XZZT,'|',XZJG) from xz_rwlb where CZDM=10401").section('|', 0, 0), "2");
        QVERIFY(db_->value("select XZJG from xz_rwlb where CZDM=10401").contains(busy));
        QCOMPARE(db_->value("select group_concat(QYNM order by QYNM) from bdc_swdjzb"), "E2,OWN");
        QCOMPARE(db_->count("select count(*) from bdc_bdcxmdjb"), 0);
        QCOMPARE(db_->count("select count(*) from xz_rwlb where XRJG='成功'"), 2);
        // The date of the last incremental download moves only on success, so the next run starts
        // from the same point and fetches the missing data again.
        QCOMPARE(setting(700, "xz_zlxzrq"), "0");
        QVERIFY(form->DownloadIdle);
        closeWindow(form);
        QVERIFY(!Frmsjxzmsg);
        QCOMPARE(setting(700, "sc_qxkz"), "0");
    }

    // A full download that fails while fetching or while replacing leaves
    // every local table as it was; the next one succeeds.
    void fullDownloadKeepsDataOnFailure_data()
    {
        QTest::addColumn<bool>("killDuringReplace");
        QTest::newRow("connection dropped in the third fetch") << false;
        QTest::newRow("exchange connection killed in the replace") << true;
    }
    void fullDownloadKeepsDataOnFailure()
    {
        QFETCH(bool, killDuringReplace);
        unitFixtures();
        // Rows the bureau does not know: they must survive the failed run and be gone after the
        // successful one.
        db_->exec("insert into bdc_swdjzb (QYNM,NSRSBH,QYMC,MZHBJ,CSBJ) values ('OLD','N-OLD','旧企业',0,0);"
                  "insert into bdc_bdcxmdjb (BDCXMNM,BDCXMMC,QYNM_KFDW,CZRQ,CSBJ) values ('PX','旧项目','OLD',20200101,0)");
        setSetting(700, "xz_zlxzrq", "20200101");
        QVERIFY(SetSysParam("100", "zxbfrq", GetServerDate()));
        OperatorId = SystemOperatorCode();
        // Taken after the last preparation of the local data, since a later insert or parameter
        // change would look like damage done by the run.
        const QString before = tableChecksums();
        startSim(killDuringReplace ? QStringList() : QStringList{"--fault-drop", "--fault-after", "4"});
        TFrmsjxzmsg *form = open();
        int kills = 0;
        if (killDuringReplace) {
            // The id must be read over the exchange connection itself, because connection_id()
            // names the connection that asks. The KILL is then sent over db_, a different one.
            TMySQLQuery id(&DM->mysqlsrvrscxz);
            id.SetSQL("select connection_id()");
            id.Open();
            const QString connection = id.Fields(0).AsString();
            // The second "开始写入数据..." comes from the replace's second task.
            connect(form->Memo1, &QPlainTextEdit::textChanged, form, [&, connection] {
                // By the second such line the first task's data has been written, so the kill
                // proves that work already done in the replace is undone. The text can change
                // again while the count is still 2, hence the check on kills.
                if (kills == 0 && form->Memo1->toPlainText().count("开始写入数据...") == 2) {
                    ++kills;
                    db_->exec("KILL " + connection);
                }
            });
        }
        boxes_->answer(ui::Answer::Yes);
        download(form, form->chkqbxz);
        QVERIFY(!form->DownloadSucceeded);
        QCOMPARE(kills, killDuringReplace ? 1 : 0);
        QCOMPARE(tableChecksums(), before);
        QCOMPARE(setting(700, "xz_zlxzrq"), "20200101");
        for (const QJsonObject &r : sim_.requests())
            QVERIFY(!r.value("body").toString().contains("RESET MASTER"));

        // The kill hook is tied to this form and goes away with it, so the second run is left
        // alone.
        closeWindow(form);
        startSim();
        form = open();
        boxes_->answer(ui::Answer::Yes);
        download(form, form->chkqbxz);
        QVERIFY2(form->DownloadSucceeded, qPrintable(lines(form).join('\n')));
        QCOMPARE(db_->value("select group_concat(QYNM order by QYNM) from bdc_swdjzb"), "E2,OWN");
        QCOMPARE(db_->value("select group_concat(BDCXMNM order by BDCXMNM) from bdc_bdcxmdjb"), "P1,P2,P3");
        QCOMPARE(taskRequests().mid(0, 5), (QStringList{"10101", "10301", "10401", "10501:P1", "10501:P2"}));
        // The failed run's rows may still be in xz_rwlb, so success is counted within the current
        // batch only.
        QCOMPARE(db_->count("select count(*) from xz_rwlb where XRJG='成功' and GUID='" + form->DownloadBatch + "'"),
                 db_->count("select count(*) from xz_rwlb where GUID='" + form->DownloadBatch + "'"));
        QCOMPARE(db_->count("select count(*) from xz_sjxz_hold"), 0);
    }

    void closeRefusedWhileDownloading()
    {
        TFrmsjxzmsg *form = open();
        // Sets the flag by hand to imitate a running download, and gives it back before the last
        // close, which would be refused otherwise.
        form->DownloadIdle = false;
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        form->DownloadIdle = true;
        QVERIFY(form->close());
    }

    void mapping()
    {
        // L1 has the tax number of own unit A but MZHBJ 0, so it must not be taken for it: A is
        // added as a new row and L1 stays as it is. L2 has MZHBJ 5 and the tax number of B, so it
        // is updated in place, keeps its key L2 and gets CSBJ 0.
        db_->exec("insert into bdc_swdjzb (QYNM,NSRSBH,QYMC,MZHBJ,CSBJ) values ('L1','NSR-A','本地名',0,2);"
                  "insert into bdc_swdjzb (QYNM,NSRSBH,QYMC,MZHBJ,CSBJ) values ('L2','NSR-B','旧名',5,2);"
                  "insert into bdc_nmdyb (XMNM,XMLB,CZRQ,CZYBM,SBH,QYNM) values ('OLD',1,0,0,'0','X')");
        writeFixtureLines("download-11301.txt",
                          {enterprise("A", "甲", "5"), enterprise("B", "新名", "5"),
                           record("200038", {"1", "20260101", "7", "S1", "B", "XM1"})});
        startSim();
        // Assigned to the global pointer so that cleanup() finds and closes the window.
        Frmsjxzmsg = new TFrmsjxzmsg();
        TFrmsjxzmsg *form = Frmsjxzmsg;
        QVERIFY2(form->DownloadMapping(), qPrintable(lines(form).join('\n')));
        QCOMPARE(lines(form).last(), "下载项目对应关系成功！");
        QVERIFY(!form->btnxz->isEnabled() && !form->grp2->isEnabled());
        QCOMPARE(taskRequests(), QStringList{"11301"});
        QCOMPARE(db_->value("select concat(QYNM,'|',QYMC,'|',MZHBJ) from bdc_swdjzb where NSRSBH='NSR-A' and MZHBJ=5"),
                 "A|甲|5");
        QCOMPARE(db_->value("select concat(QYMC,'|',CSBJ) from bdc_swdjzb where QYNM='L1'"), "本地名|2");
        QCOMPARE(db_->value("select concat(QYMC,'|',CSBJ,'|',QYID) from bdc_swdjzb where QYNM='L2'"), "新名|0|QY-B");
        // The old mapping row is gone. Each own unit is entered under its tax number with XMLB
        // 900, and the 200038 record adds XM1 with XMLB 1 and enterprise B.
        QCOMPARE(db_->value("select group_concat(concat(XMNM,':',XMLB,':',QYNM) order by XMNM) from bdc_nmdyb"),
                 "NSR-A:900:A,NSR-B:900:B,XM1:1:B");
    }
};

// The test class with Q_OBJECT is defined in this .cpp, so its moc output has to be included
// below, after the class.
QTEST_MAIN(TestDownloadWindow)
#include "tst_downloadwindow.moc"
