/*
 * Runs InitSystem against a simulated bureau and a test database, then checks the requests sent,
 * the boxes shown and the settings and tables left behind. A case arranges local rows and download
 * files, starts the simulator with optional faults and calls runInit, often twice to see how the
 * next start recovers. Setting 800/scyx at "1" sends a case down the migration path, and 800/drbj
 * reads "2" once a full download has completed. The identity dialog is replaced by a function that
 * reads the test object's members, and init puts those members, the tables and the settings back
 * before every case. Started with TST_INIT_CHILD set, the executable performs just a first use, so
 * that a test can kill it halfway.
 */
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bureautestcase.h"
#include "datamodule.h"
#include "downloadapply.h"
#include "exchangelock.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "globals.h"
#include "inifile.h"
#include "initsystem.h"
#include "messages.h"
#include "mysqlquery.h"
#include "nettaxuser.h"
#include "passwords.h"
#include "registry.h"
#include "startup.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "testdatabase.h"
#include "tfrmsjxzmsg.h"

// The start-up initialisation against the simulated bureau: normal start,
// first use and the edition migration.
namespace {

// Separates the fields inside one record. Request bodies also use "~@~" between larger sections,
// which taskRequests cuts at first.
const QString kSep = QStringLiteral("~|~");
// The simulator's built-in account "demo" / "demo".
const QString kTaxOffice = QStringLiteral("33010000");
// codes() returns the own code, the enterprise code and the tax office in this order, and
// setUnitCodes is called with the same order.
const QString kOwn = QStringLiteral("3301000001");
const QString kEnterprise = QStringLiteral("330100000001");

// The record type becomes the first field, so a record always has one part more than the list
// passed in.
QString record(const QString &type, const QStringList &fields) { return (QStringList{type} + fields).join(kSep); }

QString enterprise(const QString &key, const QString &mark)
{
    // Four fields are given and empty ones added up to fourteen, which puts the mark in fifteenth
    // place. With the type in front the record has sixteen parts. The mark is "5" for the own unit
    // and "0" for the other units in the fixtures.
    QStringList f{"NSR-" + key, "QY-" + key, key, "企业" + key};
    while (f.size() < 14)
        f << QString();
    f << mark;
    return record("200001", f);
}

// Relays a loopback port to another on threads of its own, so one database
// server answers on a second address.
class PortRelay {
public:
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back. If
    // a step fails, port_ stays 0 and no thread starts; the test that uses the relay checks for a
    // port above 0 first.
    explicit PortRelay(int target) : target_(target)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(0);
        socklen_t n = sizeof a;
        if (::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0
            || ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &n) != 0)
            return;
        port_ = ntohs(a.sin_port);
        // While this thread runs, it alone touches relays_. The destructor joins it before walking
        // the list, which is why no mutex is needed.
        accepter_ = std::thread([this] {
            for (;;) {
                const int client = ::accept(listen_, nullptr, nullptr);
                // accept fails once the destructor has shut the listening socket down, and that is
                // how the thread learns to stop.
                if (client < 0)
                    break;
                relays_.emplace_back([this, client] { relay(client); });
            }
        });
    }
    ~PortRelay()
    {
        ::shutdown(listen_, SHUT_RDWR);
        // The order matters: the shutdown wakes accept, joining the accepter means relays_ can no
        // longer grow, and after that the relay threads are joined. The thread is not joinable
        // when the constructor returned early.
        if (accepter_.joinable())
            accepter_.join();
        // A join lasts until that connection closes or has been silent for 30 seconds, so a
        // connection still open on the relay delays the destructor.
        for (std::thread &t : relays_)
            t.join();
        ::close(listen_);
    }
    int port() const { return port_; }

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(port));
        return a;
    }
    void relay(int client)
    {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = loopback(target_);
        if (::connect(server, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0) {
            // The client is entry 0 and the server entry 1, so 1 - i below is the opposite side.
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            char buffer[16384];
            bool open = true;
            // poll returns 0 after 30 seconds without traffic and -1 on an error; either ends the
            // relay, and both sockets are closed.
            while (open && ::poll(fds, 2, 30000) > 0) {
                for (int i = 0; i < 2 && open; ++i) {
                    // Hang-up and error are let through to read, which then returns 0 or -1 and
                    // ends the loop. Skipping them would make poll return at once again and again.
                    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                    // The relay stays open only while bytes arrive and are passed on completely.
                    // One side closing therefore ends both directions.
                    open = got > 0 && ::write(fds[1 - i].fd, buffer, size_t(got)) == got;
                }
            }
        }
        ::close(server);
        ::close(client);
    }

    int target_;
    int listen_ = -1;
    int port_ = 0;
    std::thread accepter_;
    std::vector<std::thread> relays_;
};

// The first use as a program of its own (the database and program folder
// named by the parent test), for the test that ends it hard.
int childFirstUse()
{
    // The program folder, configuration section and database globals are set before the data
    // module is made and connected.
    InitProgramDir(qEnvironmentVariable("TST_INIT_PROGRAM_DIR"));
    ConfigSection = "DATEBASE_1";
    DbHost = TestDatabase::host();
    DbPort = TestDatabase::port();
    DbName = qEnvironmentVariable("TST_INIT_CHILD");
    TDM dm;
    if (!ConnectAllServers())
        return 3;
    RegisterExchangeServices();
    // Assigned after RegisterExchangeServices, so this function is the one in force whatever the
    // registration put there. The right is granted without asking anybody.
    RegisteredExchangeServices().AcquireOperatingRight = [] { return true; };
    // Answers the dialog with the simulator's built-in account, since nobody is there to type into
    // a child process.
    StartupIdentityDialog = [] {
        NetTaxLoginName = "demo";
        NetTaxPassword = "demo";
        CarrierLine = "TC";
        return true;
    };
    ui::ScriptedMessages boxes;
    // 0 and 1 tell the result of the initialisation, while 3 above means that the database
    // connection already failed.
    return InitSystem() ? 0 : 1;
}

}  // namespace

class TestInitSystem : public BureauTestCase {
    Q_OBJECT
    std::unique_ptr<ui::ScriptedMessages> boxes_;
    // Lets a case prove that a start asked for no identity, or that a migration asked twice. The
    // count is reset by init and by failedMigrationThenNextStart between its two starts.
    int identityShown_ = 0;
    bool identityOk_ = true;
    std::function<void(int)> onIdentity_;  // told each time the identity dialog shows
    QString password_ = "demo";

    QStringList codes()
    {
        // These values come back in readable form. The raw row can differ, as firstUseDownload
        // shows for bdwdsbm, so the codes are compared through this function and not through
        // setting().
        return {GetSysParam(100, "bdwdsbm"), GetSysParam(100, "dyqynm"), GetSysParam(100, "swjbm")};
    }
    QStringList transCodes()
    {
        QStringList codes;
        for (const QJsonObject &r : sim_.requests())
            codes << r.value("transCode").toString();
        return codes;
    }
    // The download tasks asked for, in order.
    QStringList taskRequests()
    {
        QStringList tasks;
        for (const QJsonObject &r : sim_.requests()) {
            // Takes the first section of the body and splits it into fields; field 2 is the task
            // number. Requests of the same transaction with a short body, or with a number below
            // 10101 or no number there, are not download tasks and are left out.
            const QStringList f = r.value("body").toString().section("~@~", 0, 0).split(kSep);
            if (r.value("transCode").toString() == "1336411" && f.size() > 7 && f.at(2).toInt() >= 10101)
                tasks << f.at(2);
        }
        return tasks;
    }
    bool runInit()
    {
        const bool result = InitSystem();
        // No event loop runs between InitSystem and the checks, so objects released with
        // deleteLater would still exist. This deletes them now; firstUseDownload relies on it when
        // it checks that Frmsjxzmsg is null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return result;
    }
    // The unit as the bureau serves it: the own unit, relief items and the
    // unit attribute in the basic task.
    void unitFixtures()
    {
        // The two units arrive through two different tasks, so a result of "E2,OWN" shows that
        // both downloads were applied.
        writeFixtureLines("download-10101.txt",
                          {enterprise("OWN", "5"), record("100061", {"01", "残疾人专用车", "1", ""}),
                           record("100061", {"02", "新能源车", "1", ""})});
        writeFixtureLines("download-10301.txt", {enterprise("E2", "0")});
    }
    // A database of the previous edition: the own unit, payer E1, project P1
    // with house H1, an unsent invoice on H1 and an unsent receipt.
    void previousEditionData()
    {
        // Project P1 carries the triple 20200101/7/11 and house H1 20200101/7/12, while E1 carries
        // the tax number NSR-ENEW. These values, not the local keys, link the old rows to the new
        // keys. CSBJ 2 on the invoice and the receipt marks them as not yet sent.
        db_->exec(
            "insert into bdc_swdjzb (QYNM,NSRSBH,QYMC,DYQYNM,MZHBJ,CSBJ) values "
            "('OWN','NSR-OWN','本单位','330100000001',5,0),('E1','NSR-ENEW','付款企业','E1',0,0);"
            "insert into bdc_bdcxmdjb (BDCXMNM,BDCXMMC,QYNM_KFDW,BDCXMBM_CZRQ_DS,BDCXMBM_CZYBM_DS,BDCXMBM_SBH_DS,CSBJ)"
            " values ('P1','项目','OWN',20200101,7,11,0);"
            "insert into bdc_fcdjb (FCNM,FCBM_CZRQ_DS,FCBM_CZYBM_DS,FCBM_SBH_DS,BDCXMNM,CSBJ)"
            " values ('H1',20200101,7,12,'P1',0);"
            "insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,ZFBJ,CZRQ,czybm,SBH,CSBJ) "
            " values ('00000001','1','1',1,1,0,20200102,7,1,2);"
            "insert into fp_bdc_pmmx (FPHM,FPBM,ZGBM,XH,xmnm,FCNM,JE) values ('00000001','1','1',1,'P1','H1',100);"
            "insert into FP_BDC_JYFXX (FPHM,FPBM,ZGBM,XH,QYNM_FKF,MC,FKFBJ) values ('00000001','1','1',1,'E1','付款企业',1);"
            "insert into BDC_KP (KPXH,SPH,PZBM,ZGBM,QYNM,KPRQ,ZT,CSBJ) values (1,2580000001,1,1,'OWN',20200103,0,2);"
            "insert into BDC_KJBGB (SPH,PZBM,ZGBM,XH,KPRQ,FBGCNM,ZBGCNM,CSBJ) "
            " values (2580000001,1,1,1,20200103,'0','0',2);");
    }
    void mappingFixture()
    {
        // A 200038 record holds the kind (100 project, 110 house), the date/operator/number
        // triple, the unit and the new key. So 20200101/7/11 leads from P1 to PNEW and
        // 20200101/7/12 from H1 to HNEW. The enterprise record has tax number NSR-ENEW, which
        // leads from E1 to ENEW.
        writeFixtureLines("download-11301.txt", {record("200038", {"100", "20200101", "7", "11", "OWN", "PNEW"}),
                                                 record("200038", {"110", "20200101", "7", "12", "OWN", "HNEW"}),
                                                 enterprise("ENEW", "0")});
    }

private slots:
    void initTestCase()
    {
        qputenv("TAVIMO_PREVIOUS_EDITION_PORT", "1");  // nobody listens: the step is passed over
        if (!openProgram())
            return;
        RegisteredExchangeServices().AcquireOperatingRight = [] { return true; };
        StartupIdentityDialog = [this] {
            ++identityShown_;
            // The callback runs before the answers are filled in, so it can change password_ or
            // identityOk_ for the same showing, or exchange the simulator while the start is
            // waiting.
            if (onIdentity_)
                onIdentity_(identityShown_);
            NetTaxLoginName = "demo";
            NetTaxPassword = password_;
            CarrierLine = "TC";
            return identityOk_;
        };
    }
    void init()
    {
        boxes_ = std::make_unique<ui::ScriptedMessages>();
        identityShown_ = 0;
        identityOk_ = true;
        // A callback left over from an earlier case would stop and restart the simulator in the
        // middle of this one.
        onIdentity_ = nullptr;
        password_ = "demo";
        OperatorId.clear();
        OperatorName = "系统";
        ExchangeCtrlState = TExchangeCtrlState{};
        UnitKind.clear();
        writeState(kEnterprise, "", "");
        clearFixtures();
        db_->exec("delete from xz_rwlb; delete from xz_sjxz_hold; delete from bdc_swdjzb; delete from bdc_bdcxmdjb;"
                  "delete from bdc_fcdjb; delete from bdc_fcbgb; delete from FP_BDC_ZB; delete from fp_bdc_pmmx;"
                  "delete from FP_BDC_JYFXX; delete from BDC_KP; delete from BDC_KJBGB; delete from bdc_kp_qy;"
                  "delete from bdc_kjbgb_qy; delete from tempkey; delete from bm_yhxm; delete from bdc_nmdyb;"
                  "delete from bdc_djbgqkb; delete from bdc_sjsc_temp;");
        for (const char *key : {"dbz_czrq", "sb_czrq", "sc_bj", "xz_zlxzrq"})
            setSetting(700, key, "0");
        // "0" is the free lock. The cases that let a start run check that it is "0" again
        // afterwards.
        setSetting(700, "sc_qxkz", "0");
        setSetting(800, "drbj", "0");
        setSetting(800, "scyx", "0");
        QVERIFY(SetSysParam("100", "dwsx", "0101"));
        QVERIFY(SetSysParam("100", "zxbfrq", "0"));
        // "0" counts as not set. Three unset codes make a first use, which is where every case
        // starts unless it sets codes itself.
        setUnitCodes("0", "0", "0");
    }
    void cleanup()
    {
        // QtTest calls cleanup after a failed case as well, so a simulator started with faults
        // does not outlive its case.
        sim_.stop();
        boxes_.reset();
    }

    // Known codes start without exchange; a partial set is refused at once.
    void normalAndPartial_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("result");
        QTest::newRow("all set") << QStringList{kOwn, kEnterprise, kTaxOffice} << true;
        // One known code out of three is neither a first use nor a normal start. InitSystem
        // returns false without a dialog, a box or a request.
        QTest::newRow("one set") << QStringList{"0", "0", kTaxOffice} << false;
    }
    void normalAndPartial()
    {
        QFETCH(QStringList, codes);
        QFETCH(bool, result);
        startSim();
        setUnitCodes(codes[0], codes[1], codes[2]);
        QCOMPARE(runInit(), result);
        QVERIFY(sim_.requests().isEmpty());
        QCOMPARE(identityShown_, 0);
        QVERIFY(boxes_->texts().isEmpty());
        QCOMPARE(setting(700, "sc_qxkz"), "0");
    }

    void firstUseCancelled()
    {
        startSim();
        identityOk_ = false;
        QVERIFY(!runInit());
        // The announcement comes before the identity dialog, so it appears even though the user
        // then cancels. Nothing has been sent or stored by that time, and the lock is free again.
        QCOMPARE(boxes_->texts(), QStringList{"系统将进行全量下载\r"});
        QVERIFY(sim_.requests().isEmpty());
        QCOMPARE(codes(), (QStringList{"0", "0", "0"}));
        QCOMPARE(setting(700, "sc_qxkz"), "0");
    }

    void firstUseDownload()
    {
        unitFixtures();
        startSim();
        QVERIFY2(runInit(), qPrintable(boxes_->texts().join('\n')));
        QCOMPARE(boxes_->texts(), QStringList{"系统将进行全量下载\r"});
        QCOMPARE(codes(), (QStringList{kOwn, kEnterprise, kTaxOffice}));
        QVERIFY(setting(100, "bdwdsbm") != kOwn);  // stored scrambled
        QCOMPARE(setting(800, "drbj"), "2");
        // init cleared OperatorId, so this value was set during the start itself.
        QCOMPARE(OperatorId, SystemOperatorCode());
        QCOMPARE(db_->value("select group_concat(concat(YHXMBM,YHXM) order by YHXMBM) from bm_yhxm"),
                 "01残疾人专用车,02新能源车");
        QCOMPARE(db_->value("select group_concat(QYNM order by QYNM) from bdc_swdjzb"), "E2,OWN");
        // The task is counted here and again at the end, where the count of 1 shows that the
        // second start downloaded nothing.
        QCOMPARE(taskRequests().count("10101"), 1);
        QVERIFY(!Frmsjxzmsg);
        QCOMPARE(setting(700, "sc_qxkz"), "0");

        // A later task without relief items leaves them; one with them replaces them.
        db_->exec("delete from bdc_sjxz_temp; insert into bm_yhxm (YHXMBM,YHXM) values ('99','旧项目')");
        // bdc_sjxz_temp is empty, so the two downloaded items and the added 99 all stay, which
        // makes three.
        QVERIFY(ApplyReliefItemsDownload(DM->mysqlqryscxz));
        QCOMPARE(db_->count("select count(*) from bm_yhxm"), 3);
        db_->exec("insert into bdc_sjxz_temp (zd1,zd2,zd3,zd4,zd5) values ('100061','03','老年代步车','0','')");
        // One relief record in the temporary table is enough to replace the whole list: the three
        // old rows go and just item 03 is left. zd1 holds the record type, and zd2 to zd4 end up
        // as code, name and QYBJ.
        QVERIFY(ApplyReliefItemsDownload(DM->mysqlqryscxz));
        QCOMPARE(db_->value("select group_concat(concat(YHXMBM,YHXM,QYBJ)) from bm_yhxm"), "03老年代步车0");
        QVERIFY(runInit());  // the codes are known now: a normal start
        QCOMPARE(taskRequests().count("10101"), 1);
    }

    // The 3rd download task refused: the codes go back to "0", nothing local
    // changes, and the next start tries again.
    void firstUseDownloadRefused()
    {
        unitFixtures();
        // This old unit would be gone if local rows were cleared before the download had fully
        // succeeded.
        db_->exec("insert into bdc_swdjzb (QYNM,NSRSBH,QYMC,MZHBJ,CSBJ) values ('OLD','N-OLD','旧',0,0)");
        // identity, connection test, permission, 10101, 10301, then the 3rd task.
        startSim({"--fault-after", "5", "--fault-times", "1", "--fault-code", "0009", "--fault-message", "拒绝"});
        QVERIFY(!runInit());
        QCOMPARE(boxes_->texts(), (QStringList{"系统将进行全量下载\r", "下载数据失败！"}));
        QCOMPARE(codes(), (QStringList{"0", "0", "0"}));
        QCOMPARE(db_->value("select group_concat(QYNM) from bdc_swdjzb"), "OLD");
        QCOMPARE(db_->count("select count(*) from bm_yhxm"), 0);
        // The value is not "2", so the download does not count as completed and the second start
        // below goes through the first use again.
        QCOMPARE(setting(800, "drbj"), "0");

        boxes_->clear();
        startSim();
        QVERIFY(runInit());
        QCOMPARE(codes(), (QStringList{kOwn, kEnterprise, kTaxOffice}));
    }

    // A full download that brings two unit control rows writes neither and
    // completes.
    void twoUnitControlRows()
    {
        unitFixtures();
        // Both control records have the same type and 29 fields, filled with X in one and Y in the
        // other, so a trace of either in bm_xtqxkz can be told apart from normal values.
        writeFixtureLines("download-10101.txt", {enterprise("OWN", "5"), record("000001", QStringList(29, "X")),
                                                 record("000001", QStringList(29, "Y")),
                                                 record("100061", {"01", "残疾人专用车", "1", ""})});
        startSim();
        QVERIFY2(runInit(), qPrintable(boxes_->texts().join('\n')));
        QCOMPARE(db_->value("select group_concat(QYNM order by QYNM) from bdc_swdjzb"), "E2,OWN");
        QCOMPARE(db_->count("select count(*) from bm_yhxm"), 1);
        QCOMPARE(db_->count("select count(*) from bm_xtqxkz where BLZ in ('X','Y')"), 0);
        QCOMPARE(setting(800, "drbj"), "2");
    }

    // A first use ended hard (SIGKILL) during its full download: the codes
    // were stored, and the next start downloads everything again.
    void firstUseKilledDuringDownload()
    {
        unitFixtures();
        // identity, connection test, permission, 10101; the 10301 answer never comes.
        startSim({"--fault-after", "4", "--fault-times", "1", "--fault-delay", "600000"});
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable puts the new process in the child role and at the same time names the
        // parent's database, so the child's changes can be inspected here after the kill.
        env.insert("TST_INIT_CHILD", db_->name());
        env.insert("TST_INIT_PROGRAM_DIR", dir_.filePath("program"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // Five requests mean that the first four were answered and the 10301 task is now waiting
        // for its delayed reply. The second condition ends the wait early if the child stops by
        // itself.
        QTRY_VERIFY_WITH_TIMEOUT(sim_.requests().size() >= 5 || child.state() == QProcess::NotRunning, 120000);
        // Confirms that the kill really hits a running download and not a process that has already
        // finished.
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(codes(), (QStringList{kOwn, kEnterprise, kTaxOffice}));
        // Task 10101 had been answered with the own unit, yet no unit is in the table: downloaded
        // rows are not applied while later tasks are outstanding.
        QCOMPARE(db_->count("select count(*) from bdc_swdjzb"), 0);

        sim_.stop();
        startSim();
        QVERIFY2(runInit(), qPrintable(boxes_->texts().join('\n')));
        // All three codes are set already, yet this must not pass as a normal start: the
        // announcement and the dialog appear once more and everything is fetched again.
        QCOMPARE(boxes_->texts(), QStringList{"系统将进行全量下载\r"});
        QCOMPARE(identityShown_, 1);
        QCOMPARE(db_->value("select group_concat(QYNM order by QYNM) from bdc_swdjzb"), "E2,OWN");
        QCOMPARE(db_->value("select group_concat(YHXMBM order by YHXMBM) from bm_yhxm"), "01,02");
        QCOMPARE(codes(), (QStringList{kOwn, kEnterprise, kTaxOffice}));
        QCOMPARE(setting(800, "drbj"), "2");
        QVERIFY(runInit());  // a normal start now
        QCOMPARE(identityShown_, 1);
    }

    void identityQueryFails()
    {
        startSim();
        password_ = "wrong";
        QVERIFY(!runInit());
        // The identity query is the single request sent. The connection test, permission and
        // download tasks do not follow after the password is refused.
        QCOMPARE(transCodes(), QStringList{"1300001"});
        QCOMPARE(codes(), (QStringList{"0", "0", "0"}));
    }

    // Another live workstation holds the exchange lock: nothing is asked.
    void lockHeldElsewhere()
    {
        startSim();
        // The stamp is built from the server's clock at this moment, so the foreign lock is fresh
        // and may not be taken over as an expired one.
        db_->exec("update bm_xtqxkz set BLZ=concat('7|10.9.9.9|'," + LockStampDateSql() + ",'|'," + LockStampTimeSql()
                  + ",'|1') where MKBM=700 and BLBM='sc_qxkz'");
        const QString holder = setting(700, "sc_qxkz");
        QVERIFY(!runInit());
        QCOMPARE(boxes_->texts().size(), 1);
        // The box quotes the stored lock value, so the user can see which operator and address
        // hold it.
        QVERIFY(boxes_->texts().first().contains(holder));
        QVERIFY(sim_.requests().isEmpty());
        QCOMPARE(identityShown_, 0);
        QCOMPARE(setting(700, "sc_qxkz"), holder);
    }

    // The keys of the unsent invoice and receipt, and their re-keying once
    // the mapping is in.
    void migrationKeys()
    {
        previousEditionData();
        // A payee of the invoice is no key of the migration.
        db_->exec("insert into FP_BDC_JYFXX (FPHM,FPBM,ZGBM,XH,QYNM_FKF,MC,FKFBJ) values "
                  "('00000001','1','1',2,'E3','收款企业',0);"
                  "insert into bdc_swdjzb (QYNM,NSRSBH,QYMC,DYQYNM,MZHBJ,CSBJ) values ('E3','NSR-E3','收款企业','E3',0,0)");
        // The keys come from what the unsent invoice refers to. In tempkey the taxpayers have dm
        // 500002 with tax number and MZHBJ, the project 500003 and the house 500006 with their
        // triples. E1 is there as payer, while E3 with FKFBJ 0 is not.
        FillMigrationKeys();
        QCOMPARE(db_->value("select group_concat(concat(dm,':',nm,':',ifnull(nm1,''),'/',ifnull(nm2,''),'/',"
                            "ifnull(nm3,'')) order by dm, nm separator ' ') from tempkey"),
                 "500002:E1:NSR-ENEW/0/ 500002:OWN:NSR-OWN/5/ 500003:P1:20200101/7/11 500006:H1:20200101/7/12");
        // This is the mapping as the download would leave it: XMLB 100 for projects, 110 for
        // houses and 900 for taxpayers, where XMNM holds the tax number and QYNM the new key.
        db_->exec("insert into bdc_nmdyb (XMNM,XMLB,CZRQ,CZYBM,SBH,QYNM) values "
                  "('PNEW',100,20200101,7,11,'OWN'),('HNEW',110,20200101,7,12,'OWN'),('NSR-ENEW',900,0,0,0,'ENEW');"
                  "insert into bdc_swdjzb (QYNM,NSRSBH,QYMC,DYQYNM,MZHBJ,CSBJ) values ('W1','NSR-W','门征户','W9',1,0),"
                  "('B1','NSR-B','临时','B1',2,0)");
        RekeyAfterMapping();
        QCOMPARE(db_->value("select concat(xmnm,'/',FCNM) from fp_bdc_pmmx"), "PNEW/HNEW");
        // The house gets its new key and its CSBJ changes from 0 to 2, so it counts as not yet
        // sent.
        QCOMPARE(db_->value("select concat(FCNM,'/',CSBJ) from bdc_fcdjb"), "HNEW/2");
        QCOMPARE(db_->value("select xnm from tempkey where nm='E1'"), "ENEW");
        // E3 was not collected as a key, so the re-keying must leave its marks alone.
        QCOMPARE(db_->value("select concat(MZHBJ,'/',CSBJ) from bdc_swdjzb where QYNM='E3'"), "0/0");
        // The own unit (no new key of its own) is neither re-marked nor re-coded.
        QCOMPARE(db_->value("select concat(MZHBJ,'/',CSBJ,'/',DYQYNM) from bdc_swdjzb where QYNM='OWN'"),
                 "5/0/330100000001");
    }

    // The whole migration: history uploaded under the new keys, the receipt
    // parked across the full download and back afterwards.
    void migration()
    {
        previousEditionData();
        mappingFixture();
        unitFixtures();
        setUnitCodes(kOwn, kEnterprise, kTaxOffice);
        // Puts this start on the migration path. With the three codes set and this flag at "0" it
        // would be a normal start.
        setSetting(800, "scyx", "1");
        setSetting(700, "xz_zlxzrq", "20200101");
        startSim();
        QVERIFY2(runInit(), qPrintable(boxes_->texts().join('\n')));
        QCOMPARE(boxes_->texts(), QStringList{"系统将进行全量下载\r"});
        // The user identifies once for the mapping and history step and once more for the full
        // download.
        QCOMPARE(identityShown_, 2);
        const QStringList trans = transCodes();
        QVERIFY2(trans.contains("1336421"), qPrintable(trans.join(' ')));
        // The last identity query belongs to the full download. That download replaces the local
        // tables, so history sent after it would have lost its rows.
        QVERIFY(trans.indexOf("1336421") < trans.lastIndexOf("1300001"));  // history before the full download
        QCOMPARE(taskRequests().first(), "11301");
        // The own unit also has a 500002 row but no new key, so the number appears once, for E1.
        QCOMPARE(db_->value("select group_concat(dm order by dm) from tempkey where xnm<>''"), "500002,500003,500006");
        // The receipt was stored under unit OWN and returns under the enterprise code. CSBJ is
        // still 2, so it remains to be sent.
        QCOMPARE(db_->value("select concat(QYNM,'/',CSBJ) from bdc_kp"), "330100000001/2");
        QCOMPARE(db_->count("select count(*) from bdc_kjbgb where SPH=2580000001"), 1);
        // The parking tables must be empty again; a row left there would be a receipt that did not
        // come back.
        QCOMPARE(db_->count("select count(*) from bdc_kp_qy") + db_->count("select count(*) from bdc_kjbgb_qy"), 0);
        QCOMPARE(setting(800, "scyx"), "0");
        QCOMPARE(setting(800, "drbj"), "2");
        QCOMPARE(setting(700, "sc_qxkz"), "0");
    }

    void migrationWithoutInvoices()
    {
        unitFixtures();
        setUnitCodes(kOwn, kEnterprise, kTaxOffice);
        setSetting(800, "scyx", "1");
        startSim();
        QVERIFY(runInit());
        // Without an unsent invoice there is no mapping to fetch and no history to send. One
        // dialog, that of the full download, is enough, and the migration flag is still cleared.
        QCOMPARE(identityShown_, 1);
        QVERIFY(!taskRequests().contains("11301"));
        QVERIFY(!transCodes().contains("1336421"));
        QCOMPARE(setting(800, "scyx"), "0");
    }

    void migrationFailures_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("boxes");
        // This own code differs from the one the bureau returns for the demo account, so the start
        // stops before any history goes out.
        QTest::newRow("another unit") << "3301000009" << "demo" << QStringList() << false
                                      << QStringList{"网税用户不是本单位！"};
        QTest::newRow("identity query fails") << kOwn << "wrong" << QStringList() << false << QStringList();
        // One request is answered, the identity query, and the second, the mapping download, is
        // refused. The start still returns true because it continues with the full download.
        QTest::newRow("mapping fails")
            << kOwn << "demo" << QStringList{"--fault-after", "1", "--fault-times", "1", "--fault-code", "0009"} << true
            << QStringList{"下载项目对应关系失败！", "系统将进行全量下载\r"};
        // The first three requests pass and the fourth gets reply code 2. Here too the start goes
        // on, and the box tells the user to issue the invoices again after the download.
        QTest::newRow("history refused") << kOwn << "demo" << QStringList{"--fault-after", "3", "--fault-times", "1", "--reply-code", "2"}
                                         << true
                                         << QStringList{"上传历史数据失败！请全量下载后重新补开！",
                                                        "系统将进行全量下载\r"};
    }
    void migrationFailures()
    {
        QFETCH(QString, own);
        QFETCH(QString, password);
        QFETCH(QStringList, faults);
        QFETCH(bool, result);
        QFETCH(QStringList, boxes);
        previousEditionData();
        mappingFixture();
        unitFixtures();
        setUnitCodes(own, kEnterprise, kTaxOffice);
        setSetting(800, "scyx", "1");
        password_ = password;
        startSim(faults);
        QVERIFY2(runInit() == result, qPrintable(boxes_->texts().join('\n')));
        QCOMPARE(boxes_->texts(), boxes);
        // A start that stopped at the identity check leaves the flag at "1" and the own code as it
        // was, so the migration is still due next time. One that went on to a completed download
        // clears the flag even though the history was not sent.
        if (!result) {
            QVERIFY(!transCodes().contains("1336421"));
            QCOMPARE(setting(800, "scyx"), "1");
            QCOMPARE(GetSysParam(100, "bdwdsbm"), own);
        } else {
            QCOMPARE(setting(800, "scyx"), "0");
        }
    }

    // A migration whose mapping download fails and whose full download then
    // fails too keeps the unit's codes: the next start checks the bureau user
    // against them and completes the migration.
    void failedMigrationThenNextStart()
    {
        previousEditionData();
        mappingFixture();
        unitFixtures();
        setUnitCodes(kOwn, kEnterprise, kTaxOffice);
        setSetting(800, "scyx", "1");
        // the mapping download refused; at the full download's identity
        // dialog the bureau comes back refusing its second task
        startSim({"--fault-after", "1", "--fault-times", "1", "--fault-code", "0009"});
        // The second showing belongs to the full download. The new simulator answers four
        // requests, identity, connection test, permission and task 10101, and refuses the fifth,
        // which is task 10301.
        onIdentity_ = [this](int shown) {
            if (shown != 2)
                return;
            sim_.stop();
            startSim({"--fault-after", "4", "--fault-times", "1", "--fault-code", "0009"});
        };
        QVERIFY(!runInit());
        QCOMPARE(boxes_->texts(),
                 (QStringList{"下载项目对应关系失败！", "系统将进行全量下载\r", "下载数据失败！"}));
        QCOMPARE(codes(), (QStringList{kOwn, kEnterprise, kTaxOffice}));
        // The flag stays up because the full download did not complete. Together with the codes
        // and the unsent invoice, the next start has what it needs to begin the migration anew.
        QCOMPARE(setting(800, "scyx"), "1");
        QCOMPARE(db_->count("select count(*) from FP_BDC_ZB where csbj=2"), 1);  // still to send

        // The counter goes back to 0 below, so a callback left in place would fire at the second
        // dialog of the next start and bring the fault back.
        onIdentity_ = nullptr;
        sim_.stop();
        boxes_->clear();
        identityShown_ = 0;
        startSim();
        QVERIFY2(runInit(), qPrintable(boxes_->texts().join('\n')));
        QCOMPARE(boxes_->texts(), QStringList{"系统将进行全量下载\r"});
        QVERIFY(transCodes().contains("1336421"));  // the history went up this time
        QCOMPARE(codes(), (QStringList{kOwn, kEnterprise, kTaxOffice}));
        QCOMPARE(setting(800, "scyx"), "0");
        QCOMPARE(setting(800, "drbj"), "2");
        QVERIFY(runInit());  // a normal start now
        // Both dialogs belong to the completed migration; the normal start after it adds none.
        QCOMPARE(identityShown_, 2);
    }

    // A unit an earlier failure left with a pending migration and no codes
    // takes the bureau user's codes and goes on.
    void migrationWithoutCodesGoesOn()
    {
        previousEditionData();
        mappingFixture();
        unitFixtures();
        // init left the three codes at "0", so the migration flag is all that tells this start
        // from a first use. The history still goes up, which a plain first use would not do.
        setSetting(800, "scyx", "1");
        startSim();
        QVERIFY2(runInit(), qPrintable(boxes_->texts().join('\n')));
        QCOMPARE(boxes_->texts(), QStringList{"系统将进行全量下载\r"});
        QVERIFY(transCodes().contains("1336421"));
        QCOMPARE(codes(), (QStringList{kOwn, kEnterprise, kTaxOffice}));
        QCOMPARE(setting(800, "scyx"), "0");
    }

    // A previous edition that would be the unit's own database is refused
    // before anything is written there: no default on a unit served on 3306,
    // the unit's own address, or another address of the same server. The
    // migration itself still completes.
    void previousEditionIsTheUnit_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("default settings, unit served on 3306") << "default";
        QTest::newRow("the unit's own address") << "own";
        QTest::newRow("the unit's server on another address") << "relay";
    }
    void previousEditionIsTheUnit()
    {
        QFETCH(QString, target);
        db_->exec("delete from bm_czy; insert into bm_czy (CZYID,PWD,CZYNAME,CZYDLM,SXBJ,QYBJ,IP) values "
                  "('" + SystemOperatorCode() + "','hash-a','管理员','admin',1,1,''),('8','hash-b','甲','jia',1,1,'')");
        // Codes and stored passwords of all operators in one string: a single changed password or
        // lost row makes the later comparisons fail.
        const QString passwords = "select group_concat(concat(CZYID,PWD) order by CZYID) from bm_czy";
        const QString before = db_->value(passwords);
        const int ownPort = DbPort;
        // Declared before the guard, so the settings are restored first and the relay goes down
        // after that.
        PortRelay relay(TestDatabase::port());
        // The guard also runs when a check returns early. Otherwise the changed port and variable
        // would carry over into later cases.
        auto restore = qScopeGuard([ownPort] {
            DbPort = ownPort;
            qputenv("TAVIMO_PREVIOUS_EDITION_PORT", "1");
        });
        if (target == "default") {
            qunsetenv("TAVIMO_PREVIOUS_EDITION_PORT");
            DbPort = 3306;
            // With the unit itself on 3306 the default must not apply. Port 0 means that there is
            // no previous edition to open.
            QCOMPARE(PreviousEditionPort(), 0);
        } else if (target == "own") {
            qputenv("TAVIMO_PREVIOUS_EDITION_PORT", QByteArray::number(DM->mysqlsrvrSelect.Port));
        } else {
            QVERIFY(relay.port() > 0);
            // The port differs from the unit's, so comparing addresses is not enough here: the
            // server behind the relay has to be recognised as the same one.
            qputenv("TAVIMO_PREVIOUS_EDITION_PORT", QByteArray::number(relay.port()));
        }
        unitFixtures();
        setUnitCodes(kOwn, kEnterprise, kTaxOffice);
        setSetting(800, "scyx", "1");
        startSim();
        QVERIFY2(runInit(), qPrintable(boxes_->texts().join('\n')));
        QCOMPARE(setting(800, "scyx"), "0");
        QCOMPARE(db_->value(passwords), before);
        // Calling the step directly shows the refusal as a return value, which the start above
        // passes over because it completes either way.
        QVERIFY(!ClosePreviousEdition());
        QCOMPARE(db_->value(passwords), before);
    }

    // The previous edition's own server: its operators are locked out and its
    // import mark set, on a connection of its own.
    void previousEditionServer()
    {
        const QString script = qEnvironmentVariable("TAVIMO_SOURCE_DIR") + "/scripts/db.sh";
        // findExecutable with a list searches just these folders and not PATH. /usr/sbin is named
        // because an ordinary user's PATH often lacks it.
        const bool serverProgram = !QStandardPaths::findExecutable("mariadbd", {"/usr/sbin", "/usr/bin"}).isEmpty()
                                   || !QStandardPaths::findExecutable("mysqld", {"/usr/sbin", "/usr/bin"}).isEmpty();
        if (!QFileInfo::exists(script) || !serverProgram)
            QSKIP("no database server program for a second server");
        const QString dir = dir_.filePath("previous");
        QProcess db;
        db.start(script, {"start", dir});
        QVERIFY(db.waitForFinished(240000));
        QVERIFY2(db.exitCode() == 0, db.readAllStandardError().constData());
        // The script may print other text first, so the port is read from the last line. Text that
        // is no number gives 0 and fails the next check.
        const int port = QString::fromUtf8(db.readAllStandardOutput()).trimmed().split('\n').last().toInt();
        QVERIFY(port > 0);
        // Registered as soon as the server is up, so it is stopped even when a later check ends
        // the case early.
        auto stopServer = qScopeGuard([&] { QProcess::execute(script, {"stop", dir}); });
        qputenv("TAVIMO_PREVIOUS_EDITION_PORT", QByteArray::number(port));
        auto restorePort = qScopeGuard([] { qputenv("TAVIMO_PREVIOUS_EDITION_PORT", "1"); });

        TMySQLServer old;
        old.Host = "127.0.0.1";
        old.Port = port;
        old.UserName = "root";
        old.Password = DbPassword();
        old.Connect();
        TMySQLQuery q(&old);
        // The database on the second server has the same name as the unit's, so it is the port
        // that tells them apart. PWD starts as varchar(50) with short unhashed values, and three
        // operators are enough to see that all of them are changed.
        q.SetSQL(QStringLiteral("CREATE DATABASE `%1` DEFAULT CHARACTER SET gbk;"
                                "CREATE TABLE `%1`.bm_czy (CZYID varchar(20) primary key, PWD varchar(50) NOT NULL);"
                                "INSERT INTO `%1`.bm_czy VALUES ('1','111'),('2','111'),('3','222');"
                                "CREATE TABLE `%1`.bm_xtqxkz (MKBM int, BLBM varchar(20), BLZ varchar(100));"
                                "INSERT INTO `%1`.bm_xtqxkz VALUES (800,'drbj','0')")
                     .arg(DbName));
        q.ExecSQL();

        const auto oldValue = [&](const QString &sql) {
            TMySQLQuery r(&old);
            r.SetSQL(sql.arg(DbName));
            r.Open();
            return r.Fields(0).AsString();
        };
        // Every operator of the old edition opens it with the migration
        // password, stored hashed (the narrow column widened for the hash):
        // the administrator's default unless the setting names another.
        const auto opensWith = [&](const QString &password) {
            // Counts the operators whose stored value is a hash and accepts the given password. A
            // result of 3 therefore means everybody and 0 nobody.
            TMySQLQuery r(&old);
            r.SetSQL(QStringLiteral("select PWD from `%1`.bm_czy").arg(DbName));
            r.Open();
            int opened = 0;
            for (r.First(); !r.Eof(); r.Next()) {
                const QString stored = r.Fields(0).AsString();
                opened += IsPasswordHash(stored) && CheckPassword(password, stored) ? 1 : 0;
            }
            return opened;
        };
        QVERIFY(ClosePreviousEdition());
        QCOMPARE(oldValue("select BLZ from `%1`.bm_xtqxkz where MKBM=800 and BLBM='drbj'"), "2");
        QCOMPARE(opensWith(AdminDefaultPassword()), 3);
        // From here on the setting names the password. The guard removes it again, so later calls
        // fall back to the administrator's default.
        QVERIFY(TIniFile(ProgramDir + "config.ini").WriteString("Settings", "MigrationPassword", "support#7"));
        auto dropSetting = qScopeGuard([] { TIniFile(ProgramDir + "config.ini").DeleteKey("Settings", "MigrationPassword"); });
        QCOMPARE(MigrationPassword(), QStringLiteral("support#7"));
        QVERIFY(ClosePreviousEdition());
        QCOMPARE(opensWith(QStringLiteral("support#7")), 3);
        // The second run replaced the passwords of the first, so the default no longer opens any
        // account.
        QCOMPARE(opensWith(AdminDefaultPassword()), 0);
        QCOMPARE(oldValue("select count(distinct PWD) from `%1`.bm_czy"), "3");  // each with a salt of its own
        // The program's own connections still reach the unit's server.
        TMySQLQuery unit(&DM->mysqlsrvrSelect);
        // Working on the second server must not redirect the shared connections; this one still
        // has to be in the unit's database.
        unit.SetSQL("select database()");
        unit.Open();
        QCOMPARE(unit.Fields(0).AsString(), db_->name());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The check comes before QTest so that the killed process is a bare first use, with no test
    // cases of its own.
    if (qEnvironmentVariableIsSet("TST_INIT_CHILD"))
        return childFirstUse();
    TestInitSystem test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_initsystem.moc"
