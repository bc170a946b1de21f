/*
 * Drives the real upload code against a simulated bureau and checks the packets sent, the handling
 * of replies and the recovery after a failure. Rows waiting with CSBJ 2 are copied to
 * bdc_sjsc_temp, sent in packets of at most 280, and then confirmed in one local transaction
 * together with the new control code. The simulator's state file survives its restarts, so a test
 * can compare what the bureau holds with what the database says. Failure cases break this path at
 * one point, check that nothing moved locally, and upload again. When TST_UPLOAD_CHILD is set, the
 * executable becomes a second uploading process that can be killed.
 */
#include <QApplication>
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>

#include "bureaulauncher.h"
#include "datamodule.h"
#include "exchangesettings.h"
#include "globals.h"
#include "inifile.h"
#include "mysqlquery.h"
#include "nettaxuser.h"
#include "registrationgroups.h"
#include "registry.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "uploadpackets.h"
#include "uploadsteps.h"
#include "uploadstaging.h"
#include "uploadwriteback.h"

// Uploads against the simulated bureau: packets, replies, and every record
// reaching the bureau once whatever fails on the way.
namespace {

// Stored as the dyqynm parameter, sent as the second header field, and used by readState to pick
// this enterprise's lines.
const QString kEnterprise = QStringLiteral("330100000001");
const QString kOldCode = QStringLiteral("OLD-CODE");

void exec(TMySQLQuery &q, const QString &sql)
{
    q.Close();
    q.SetSQL(sql);
    q.ExecSQL();
}

// What the caller of an upload does: stage the pending enterprises, send them,
// and write back with the new control code in one transaction. The hook runs
// inside that transaction before its commit.
bool uploadEnterprises(QString &result, const std::function<void()> &beforeCommit = {})
{
    // A failed upload leaves its staged rows behind; without this delete they would go out again
    // beside the newly staged ones.
    exec(DM->mysqlqryscxz, QStringLiteral("delete from bdc_sjsc_temp"));
    if (!StageTableRows(QStringLiteral("BDC_SWDJZB"), QStringLiteral("CSBJ=2"), QString(), QString(), QString()))
        return false;
    // The bureau may already have accepted packets when this fails, and no local rollback can undo
    // that. The rows therefore stay at CSBJ 2 and are sent again by the next upload.
    if (!UploadStagedRows(QStringLiteral("0"), result, DM->mysqlqryscxz, QStringLiteral("1336421")))
        return false;
    TMySQLQuery &q = DM->mysqlqryscxz;
    try {
        exec(q, QStringLiteral("begin;"));
        QString message;
        // Marks and control code belong together: if either step fails, both are rolled back, so
        // the stored code cannot run ahead of the confirmed rows.
        if (!MarkRegistrationUploaded(message, &q, 0) || !StoreUploadedCtrlCode(q, message)) {
            exec(q, QStringLiteral("rollback;"));
            result = message;
            return false;
        }
        if (beforeCommit)
            beforeCommit();
        exec(q, QStringLiteral("commit;"));
        return true;
    } catch (const std::exception &e) {
        result = QString::fromUtf8(e.what());
        // On a lost connection the rollback throws as well. That second error is dropped so that
        // result keeps the first, and the server itself rolls back what was not committed.
        try {
            exec(q, QStringLiteral("rollback;"));
        } catch (const std::exception &) {
        }
        return false;
    }
}

// Totals for one enterprise. codes holds the control codes in the order they were issued, and code
// is the last of them.
struct SimState {
    int records = 0;
    int duplicates = 0;
    QString code;
    QStringList codes;
    QString vehicle;  // a vehicle-tax batch moves only this code
};

SimState readState(const QString &file)
{
    SimState s;
    // Before the bureau has written anything there is no file, and the zero counts are returned as
    // they are.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    while (!f.atEnd()) {
        // The file holds one JSON object per line. A line that does not parse gives an empty
        // object and is passed over by the enterprise check.
        const QJsonObject e = QJsonDocument::fromJson(f.readLine()).object();
        if (e.value("enterprise").toString() != kEnterprise)
            continue;
        if (e.contains("record"))
            ++s.records;
        else if (e.contains("duplicate"))
            ++s.duplicates;
        else if (e.contains("code"))
            s.codes << (s.code = e.value("code").toString());
        else if (e.contains("vehicle"))
            s.vehicle = e.value("vehicle").toString();
    }
    return s;
}

// The header record of a logged gateway packet, and its data records.
QStringList packetHeader(const QJsonObject &request)
{
    const QString body = request.value("body").toString();
    // Skips the three characters before the header. Records are divided by ~@~ and fields by ~|~;
    // since each field is also ended by its mark, the split yields one empty string more than
    // there are fields.
    return body.mid(3).section(QStringLiteral("~@~"), 0, 0).split(QStringLiteral("~|~"));
}
QStringList packetRecords(const QJsonObject &request)
{
    QString body = request.value("body").toString();
    // Takes three characters off each end of the body. For two rows the split then gives header,
    // row, row and a remainder, so the first and the last piece are dropped.
    body = body.mid(3, body.size() - 6);
    QStringList records = body.split(QStringLiteral("~@~"));
    records.removeFirst();
    records.removeLast();
    return records;
}

}  // namespace

class TestUploadPackets : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir dir_;
    // Declared after dir_ and so destroyed before it, since the simulator's state and fixtures
    // live in that directory.
    BureauLauncher sim_;

    QString stateFile() const { return dir_.filePath("bureau-state.jsonl"); }
    QString traceDir() const { return dir_.filePath("trace"); }
    void startSim(const QStringList &switches = {})
    {
        // May be called again within a test: the new run has just the switches given now but goes
        // on with the same state file. A failed check leaves only this helper, not the test that
        // called it.
        QVERIFY2(sim_.start(QStringList{"--state", stateFile(), "--fixtures", dir_.filePath("fixtures")} + switches),
                 qPrintable(sim_.errorString()));
        // The address is known only after the start, so it is written each time. The "TC" entry
        // matches CarrierLine, and "Default" leads to the same simulator.
        TIniFile ini(dir_.filePath("perigate.ini"));
        QVERIFY(ini.WriteString("perigate", "TC", sim_.address()));
        QVERIFY(ini.WriteString("perigate", "Default", sim_.address()));
    }
    // n staged rows of 50 fields, "R<n>-<field>".
    void stage(int n)
    {
        db_->exec("delete from bdc_sjsc_temp");
        QStringList columns, rows;
        for (int c = 1; c <= 50; ++c)
            columns << QStringLiteral("zd%1").arg(c);
        for (int r = 1; r <= n; ++r) {
            // The first field is the same record type in each row; the others name their row and
            // column, such as R281-2, so a misplaced value can be recognised.
            QStringList values{"'800101'"};
            for (int c = 2; c <= 50; ++c)
                values << QStringLiteral("'R%1-%2'").arg(r).arg(c);
            rows << "(" + values.join(',') + ")";
        }
        // With no rows the table just stays empty, because an insert without values would be an
        // SQL error.
        if (n > 0)
            db_->exec("insert into bdc_sjsc_temp (" + columns.join(',') + ") values " + rows.join(','));
    }
    // 600 enterprises waiting for upload: three packets.
    void pendingEnterprises()
    {
        db_->exec("delete from bdc_swdjzb; delete from bdc_sjsc_temp; delete from bdc_djbgqkb");
        QStringList rows;
        // The number is padded to four digits, so row 1 becomes Q0001, 91110001 and B0001.
        for (int i = 1; i <= 600; ++i)
            rows << QStringLiteral("('Q%1','9111%1','B%1','企业%1',2)").arg(i, 4, 10, QLatin1Char('0'));
        db_->exec("insert into bdc_swdjzb (QYNM,NSRSBH,DYQYNM,QYMC,CSBJ) values " + rows.join(','));
        // A successful recovery stores a new control code, so the next failure case has to put the
        // old one back before it can check that the code did not move.
        db_->exec("update bm_xtqxkz set BLZ='" + kOldCode + "' where MKBM=700 and BLBM='dbz_czrq'");
        QFile::remove(stateFile());
        // Forgets the code kept in memory, which would otherwise outlast the row just reset.
        ExchangeCtrlState = TExchangeCtrlState{};
    }
    QString localCode() { return db_->value("select BLZ from bm_xtqxkz where MKBM=700 and BLBM='dbz_czrq'"); }
    int pending() { return db_->count("select count(*) from bdc_swdjzb where CSBJ=2"); }
    // Nothing moved locally: rows, control code and staged rows as before.
    void verifyUntouched()
    {
        QCOMPARE(pending(), 600);
        QCOMPARE(localCode(), kOldCode);
        // The staged rows are still there after a failure; uploadEnterprises deletes them when the
        // next upload begins.
        QCOMPARE(db_->count("select count(*) from bdc_sjsc_temp"), 600);
    }
    // The next upload from a fresh start confirms everything; the bureau holds
    // each record once and counted the resent ones as duplicates.
    void verifyRecovered(int resent)
    {
        // Acts like a program start: without a code in memory, the upload has to begin from the
        // one stored in the database.
        ExchangeCtrlState = TExchangeCtrlState{};
        startSim();
        QString result;
        QVERIFY2(uploadEnterprises(result), qPrintable(result));
        QCOMPARE(pending(), 0);
        const SimState s = readState(stateFile());
        QCOMPARE(s.records, 600);
        // resent is the number of records the bureau had accepted before the failure. With one
        // accepted packet it is 280, and with all three packets accepted it is 600.
        QCOMPARE(s.duplicates, resent);
        QCOMPARE(localCode(), s.code);
    }
    // Runs this test program as a second workstation process that uploads.
    void startChild(QProcess &child, const QString &mode, int pauseMs)
    {
        // Copies the current environment, including the settings made in initTestCase, so the
        // child finds the same simulator file; startSim must therefore have run before.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TST_UPLOAD_CHILD", mode);
        env.insert("TST_UPLOAD_DB", db_->name());
        env.insert("TAVIMO_UPLOAD_PAUSE_MS", QString::number(pauseMs));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
    }

private slots:
    void initTestCase()
    {
        qputenv("TAVIMO_PERIGATE_INI", dir_.filePath("perigate.ini").toLocal8Bit());
        qputenv("TAVIMO_UPLOAD_TRACE_DIR", traceDir().toLocal8Bit());
        // No pause between packets in this process. startChild passes its own value, which lets a
        // test hold the child between two packets.
        qputenv("TAVIMO_UPLOAD_PAUSE_MS", "0");
        QVERIFY(QDir().mkpath(dir_.filePath("fixtures")));
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        QVERIFY(SetSysParam("100", "swjbm", "33010000"));
        QVERIFY(SetSysParam("100", "bdwdsbm", "3301000001"));
        QVERIFY(SetSysParam("100", "dyqynm", kEnterprise));
        // Creates the rows that later tests read and update, among them the stored control code
        // that each packet header carries.
        db_->exec("insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ) values (700,'dbz_czrq','c','" + kOldCode +
                  "'),(700,'sb_czrq','d','DECL-1'),(700,'dbz_sbh','s','7'),(700,'sb_sbh','s','8')");
        NetTaxLoginName = "tester";
        CarrierLine = "TC";
    }
    void init()
    {
        ExchangeCtrlState = TExchangeCtrlState{};
        OneSidedRepairFlag = false;
        QFile::remove(stateFile());
        // A leftover renumbering would be given out again in the next test's replies. The stored
        // control code is not reset here; acceptedLastPacket and pendingEnterprises put it back
        // themselves.
        QFile::remove(dir_.filePath("fixtures/renumbering.txt"));
    }

    void packets_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("starts");
        QTest::addColumn<QStringList>("lastMarks");
        // 281 rows are one more than a packet holds: packet 1 starts at row 1 with mark 1 because
        // more follows, packet 2 starts at row 281 with mark 0 as the last.
        QTest::newRow("281 rows") << 281 << QStringList{"1", "281"} << QStringList{"1", "0"};
        QTest::newRow("280 rows") << 280 << QStringList{"1"} << QStringList{"0"};
        // An empty staging table is a success that sends no request at all.
        QTest::newRow("nothing staged") << 0 << QStringList{} << QStringList{};
    }
    void packets()
    {
        QFETCH(int, rows);
        QFETCH(QStringList, starts);
        QFETCH(QStringList, lastMarks);
        // Trace files are numbered from 1, so files of an earlier run could pass for those
        // expected here.
        QDir(traceDir()).removeRecursively();
        startSim();
        stage(rows);
        QString result;
        QVERIFY(UploadStagedRows("0", result, DM->mysqlqryscxz, "1336421"));
        QCOMPARE(result, QStringLiteral("0"));
        const QList<QJsonObject> requests = sim_.requests();
        QCOMPARE(requests.size(), starts.size());
        int records = 0;
        for (int i = 0; i < requests.size(); ++i) {
            const QStringList header = packetHeader(requests.at(i));
            QCOMPARE(header.size(), 52);  // 11 fields and 40 empty ones, each ended
            QCOMPARE(header.mid(0, 11), QStringList({"3301000001", kEnterprise, "", "", "", "33010000", kOldCode,
                                                     "DECL-1", lastMarks.at(i), starts.at(i), "0"}));
            const QStringList data = packetRecords(requests.at(i));
            QCOMPARE(data.first().split("~|~").size(), 51);  // 50 fields, each ended
            // records counts the rows of the packets before this one. For the second packet it is
            // 280, so its first row must be R281.
            QCOMPARE(data.first().section("~|~", 1, 1), QStringLiteral("R%1-2").arg(records + 1));
            records += data.size();
            const QString trace = QDir(traceDir()).filePath(QStringLiteral("%1-scsj.txt").arg(i + 1));
            QVERIFY(QFile::exists(trace));
            // In Qt's permission flags these bits cover group and others, so the trace file may be
            // open to its owner alone.
            QCOMPARE(QFileInfo(trace).permissions() & 0x0077, QFileDevice::Permissions());
        }
        QCOMPARE(records, rows);
        QCOMPARE(QFile::exists(QDir(traceDir()).filePath("3-scsj.txt")), false);
        if (rows > 0) {
            // the new control code is kept, not yet stored
            QCOMPARE(ExchangeCtrlState.CtrlCode, readState(stateFile()).code);
            QCOMPARE(localCode(), kOldCode);
        }
    }

    // The kept code is stored by the caller, not while a one-sided account is
    // being repaired; the vehicle-tax transaction hands back the reply fields.
    void acceptedLastPacket()
    {
        startSim();
        stage(2);
        QString text;
        QVERIFY(UploadStagedRows("0", text, DM->mysqlqryscxz, "1336501"));
        QCOMPARE(text, QStringLiteral("0,913301007000000001,20261217,演示财产保险股份有限公司,中国工商银行杭州分行,"
                                      "1202000009000000001,"));
        // This transaction leaves the control code in memory unchanged; the 1336421 upload below
        // replaces it.
        QCOMPARE(ExchangeCtrlState.CtrlCode, kOldCode);
        QVERIFY(UploadStagedRows("0", text, DM->mysqlqryscxz, "1336421"));
        const QString code = readState(stateFile()).code;
        QCOMPARE(ExchangeCtrlState.CtrlCode, code);
        QString message;
        OneSidedRepairFlag = true;
        // Storing reports success while the repair flag is set, yet the row keeps the old code.
        QVERIFY(StoreUploadedCtrlCode(DM->mysqlqryscxz, message));
        QCOMPARE(localCode(), kOldCode);
        OneSidedRepairFlag = false;
        QVERIFY(StoreUploadedCtrlCode(DM->mysqlqryscxz, message));
        QCOMPARE(localCode(), code);
        // Later tests expect the old code in the header, and init does not restore it.
        db_->exec("update bm_xtqxkz set BLZ='" + kOldCode + "' where MKBM=700 and BLBM='dbz_czrq'");
    }

    void replies_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("result");
        QTest::newRow("1") << "1" << "1 存在单边帐";
        QTest::newRow("2") << "2" << "2 企业内码出错";
        QTest::newRow("3") << "3" << "3 企业不存在";
        QTest::newRow("5") << "5" << "5 存在非企业端软件申报需要重新下载！";
        // A code that is not a number is treated as 6, and the bureau's message is not carried
        // over. Code 9 below is unknown as well but numeric, so number and message both appear.
        QTest::newRow("not a number") << "x" << "错误代码[6]，错误信息：";
        QTest::newRow("other code") << "9" << "错误代码[9]，错误信息：停机维护";
    }
    void replies()
    {
        QFETCH(QString, code);
        QFETCH(QString, result);
        startSim({"--reply-code", code, "--fault-message", "停机维护"});
        stage(3);
        QString text;
        QVERIFY(!UploadStagedRows("1", text, DM->mysqlqryscxz, "1336421"));
        QCOMPARE(text, result);
        // An error reply ends the upload after one request, and the bureau has recorded none of
        // the three rows.
        QCOMPARE(sim_.requests().size(), 1);
        QCOMPARE(readState(stateFile()).records, 0);
    }

    void unreadableReplies()
    {
        // An empty reply becomes code 6 followed by eleven empty fields, so a caller can still
        // read the later positions.
        QCOMPARE(ParseUploadReply(QString()), QStringList({"6", "", "", "", "", "", "", "", "", "", "", ""}));
        QCOMPARE(ParseUploadReply("|abc~|~1~|~|~@~"), ParseUploadReply(QString()));
        // The leading bar and the end marks are stripped, leaving the code and its one field.
        QCOMPARE(ParseUploadReply("|2~|~内码~|~|~@~"), QStringList({"2", "内码"}));
    }

    // A renumbering beside a record of an unknown type is applied, and the
    // upload fails as unreadable.
    void renumberingWithUnknownType()
    {
        db_->exec("delete from bdc_swdjzb; insert into bdc_swdjzb (QYNM,DYQYNM,QYMC,CSBJ) values ('Q1','B1','甲',0);"
                  "insert into bdc_fcbgb (CZRQ,FCNM,XH,QYNM,CSBJ) values ('20261210','F7',1,'Q1',0)");
        QFile fixture(dir_.filePath("fixtures/renumbering.txt"));
        QVERIFY(fixture.open(QIODevice::WriteOnly));
        // The quote in the new key would break an SQL statement that did not escape it. The first
        // line is applied to the enterprise and to the house change that refers to it, while the
        // unknown type 399999 makes the whole reply unreadable.
        fixture.write("300001~|~Q1~|~Q1'new~|~1~|~12~|~\n399999~|~a~|~\n300010~|~\n");
        fixture.close();
        startSim();
        stage(1);
        QString text;
        QVERIFY(!UploadStagedRows("0", text, DM->mysqlqryscxz, "1336421"));
        QCOMPARE(text, QStringLiteral("错误代码[6]，错误信息："));
        QCOMPARE(db_->value("select concat(QYNM,'/',DYQYNM,'/',MZHBJ,'/',SWBMBM) from bdc_swdjzb"),
                 QStringLiteral("Q1'new/Q1'new/1/12"));
        QCOMPARE(db_->value("select QYNM from bdc_fcbgb where FCNM='F7'"), QStringLiteral("Q1'new"));
        // No other test empties this table, so the row is removed here.
        db_->exec("delete from bdc_fcbgb");
    }

    // The bureau renumbers a construction project and an enterprise in its
    // replies: each is written back under its new key, and the next upload
    // sends neither again.
    void renumberedRowsSentOnce()
    {
        db_->exec("delete from bdc_swdjzb; delete from bdc_jzxmdjb; delete from bdc_sjsc_temp; delete from bdc_djbgqkb;"
                  "insert into bdc_swdjzb (QYNM,NSRSBH,DYQYNM,QYMC,CSBJ) values ('Q1','9111','B1','甲',2);"
                  "insert into bdc_jzxmdjb (JZXMNM,JZXMMC,QYNM_JSDW,CSBJ) values ('J1','工程','Q0',2)");
        QFile::remove(stateFile());
        ExchangeCtrlState = TExchangeCtrlState{};
        startSim();
        // Returns an empty string on success, so that a failed comparison prints the upload's own
        // message.
        const auto upload = [](std::initializer_list<int> groups) {
            RegistrationGroupFlags selected{};
            for (int g : groups)
                selected[g] = 1;
            QString message;
            const bool ok = UploadRegistrationGroups(selected, DM->mysqlqryscxz, message);
            return ok ? QString() : "failed: " + message;
        };
        const auto renumbering = [this](const QByteArray &line) {
            QFile fixture(dir_.filePath("fixtures/renumbering.txt"));
            // Truncates, so that each reply carries just the one renumbering written last.
            QVERIFY(fixture.open(QIODevice::WriteOnly | QIODevice::Truncate));
            fixture.write(line + "\n");
        };
        renumbering("300006~|~J1~|~J1N~|~");
        QCOMPARE(upload({2}), QString());
        renumbering("300001~|~Q1~|~Q1N~|~1~|~12~|~");
        QCOMPARE(upload({0}), QString());
        // The row has its new key and CSBJ 0. Had the write-back looked for Q1, it would have
        // missed the row and left it waiting.
        QCOMPARE(db_->value("select concat(QYNM,'/',CSBJ) from bdc_swdjzb"), "Q1N/0");
        QCOMPARE(db_->value("select concat(JZXMNM,'/',CSBJ) from bdc_jzxmdjb"), "J1N/0");
        QFile::remove(dir_.filePath("fixtures/renumbering.txt"));
        // Selects both groups again with nothing waiting. The bureau's count must stay at 2
        // records without duplicates.
        QCOMPARE(upload({0, 2}), QString());
        const SimState s = readState(stateFile());
        QCOMPARE(s.records, 2);
        QCOMPARE(s.duplicates, 0);
    }

    // A packet answered 4 goes once more with the header values the bureau gave.
    void headerRenewedOnce()
    {
        startSim({"--reply-code", "4", "--fault-times", "1"});
        stage(281);
        QString text;
        QVERIFY(UploadStagedRows("0", text, DM->mysqlqryscxz, "1336421"));
        QCOMPARE(text, QStringLiteral("0"));
        const QList<QJsonObject> requests = sim_.requests();
        // 281 rows make two packets, and the first is sent twice, which gives three requests. The
        // second request still starts at row 1, so it repeats packet 1.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(packetHeader(requests.at(1)).at(9), QStringLiteral("1"));
        const SimState s = readState(stateFile());
        QCOMPARE(s.records, 281);
        QCOMPARE(s.duplicates, 0);
    }
    void secondHeaderRenewalFails()
    {
        // Without a limit on the number of faults each packet is answered 4, so the single repeat
        // fails as well and the upload stops after two requests.
        startSim({"--reply-code", "4"});
        stage(2);
        QString text;
        QVERIFY(!UploadStagedRows("0", text, DM->mysqlqryscxz, "1336421"));
        QVERIFY(text.startsWith(QStringLiteral("错误代码[4]")));
        QCOMPARE(sim_.requests().size(), 2);
    }

    void relayRoad()
    {
        // Keeps the registry data inside the temporary directory, away from the settings of the
        // user who runs the test.
        qputenv("TAVIMO_REGISTRY_DIR", dir_.filePath("registry").toLocal8Bit());
        {
            TRegistry reg(RegistryHive::CurrentUser);
            QVERIFY(reg.OpenKey("\\Software\\NvdsOrlent\\Environment", true));
            startSim();
            reg.WriteString("WSNADDR", sim_.address());
        }
        stage(281);
        QString text;
        QVERIFY2(UploadStagedRowsD(text, DM->mysqlqryscxz, "6501"), qPrintable(text));
        // On this road the reply text hands back the vehicle code, and the bureau issues no
        // control code.
        QCOMPARE(text, "0," + readState(stateFile()).vehicle + ",");
        QVERIFY(readState(stateFile()).codes.isEmpty());
        QCOMPARE(sim_.requests().size(), 2);
        QCOMPARE(readState(stateFile()).records, 281);
    }

    // Faults on a 3-packet upload leave everything as it was; the next upload
    // confirms every row, and the bureau holds each record once.
    void droppedAfterFirstPacket()
    {
        pendingEnterprises();
        startSim({"--fault-drop", "--fault-after", "1", "--fault-times", "1"});
        QString result;
        QVERIFY(!uploadEnterprises(result));
        // The fixed text is 28 characters long, so a length above 30 shows that an actual error
        // text follows it.
        QVERIFY2(result.startsWith(QStringLiteral("-1 发送失败或者发送成功但执行交易出错，返回错误信息：")) &&
                     result.size() > 30,
                 qPrintable(result));
        QCOMPARE(sim_.requests().size(), 2);  // packet 2 not sent again
        verifyUntouched();
        // Packet 1 had arrived with 280 rows, and exactly these are duplicates when all 600 are
        // sent again.
        verifyRecovered(280);
    }
    void lastReplyLost()
    {
        pendingEnterprises();
        startSim({"--fault-lose-reply", "--fault-after", "2", "--fault-times", "1"});
        QString result;
        QVERIFY(!uploadEnterprises(result));
        QCOMPARE(sim_.requests().size(), 3);
        // The bureau has taken all three packets and issued its code, but the reply is lost.
        // Locally this counts as a failure, so all 600 rows are sent again.
        QCOMPARE(readState(stateFile()).codes.size(), 1);
        verifyUntouched();
        verifyRecovered(600);
    }
    void exchangeConnectionKilledBeforeCommit()
    {
        pendingEnterprises();
        startSim();
        QString result;
        QVERIFY(!uploadEnterprises(result, [this] {
            // The connection id must be asked on the exchange connection itself. The kill then
            // goes through db_, whose own connection is not affected.
            TMySQLQuery q(&DM->mysqlsrvrscxz);
            q.SetSQL("select connection_id()");
            q.Open();
            const QString id = q.Fields(0).AsString();
            q.Close();
            db_->exec("kill connection " + QString::number(id.toLongLong()));
        }));
        verifyUntouched();
        // The killed connection has to be opened again before the next upload can use it.
        QVERIFY(ConnectServer(DM->mysqlsrvrscxz));
        verifyRecovered(600);
    }
    void processKilledBetweenPackets()
    {
        pendingEnterprises();
        startSim();
        QProcess child;
        // The long pause holds the child after packet 1, so the kill falls between two packets and
        // not at a random point.
        startChild(child, "upload", 60000);
        QTRY_COMPARE_WITH_TIMEOUT(sim_.requests().size(), 1, 30000);
        child.kill();
        child.waitForFinished();
        verifyUntouched();
        verifyRecovered(280);
    }
    void processKilledBeforeCommit()
    {
        pendingEnterprises();
        startSim();
        QProcess child;
        startChild(child, "hold", 0);
        QVERIFY(child.waitForReadyRead(60000));
        // By this line the child has sent everything and written marks and code, but not
        // committed. Killing it ends its connection, and the server discards the transaction.
        QCOMPARE(child.readLine().trimmed(), QByteArray("holding"));
        child.kill();
        child.waitForFinished();
        verifyUntouched();
        verifyRecovered(600);
    }
};

// The second process: uploads the pending enterprises; "hold" stops inside the
// write-back transaction, before its commit, until it is killed.
static int childUpload(const QByteArray &mode)
{
    DbHost = TestDatabase::host();
    DbPort = TestDatabase::port();
    DbName = qEnvironmentVariable("TST_UPLOAD_DB");
    TDM dm;
    if (!ConnectAllServers())
        return 3;
    NetTaxLoginName = "tester";
    CarrierLine = "TC";
    QString result;
    const bool ok = uploadEnterprises(result, [&mode] {
        if (mode == "hold") {
            std::fputs("holding\n", stdout);
            // stdout is a pipe here and would keep the text in its buffer, while the parent waits
            // for it before killing this process.
            std::fflush(stdout);
            // Only needs to last until the parent kills the process; after it the transaction
            // would be committed.
            QThread::sleep(600);
        }
    });
    return ok ? 0 : 1;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QByteArray child = qgetenv("TST_UPLOAD_CHILD");
    // Decided before a test object exists, so the child uploads once and returns without running
    // the test cases.
    if (!child.isEmpty())
        return childUpload(child);
    TestUploadPackets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uploadpackets.moc"
