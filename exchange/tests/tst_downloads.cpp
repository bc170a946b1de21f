/*
 * Runs the program's requests, paged downloads and edition query against a simulated bureau
 * process and checks both ends of the exchange. A test writes reply fixtures, starts the simulator
 * with any faults it wants, calls the program, then looks at the returned text, the staging table
 * and the requests the simulator recorded. Fixtures come before the start, and a restart with
 * other options changes the faults within one test. Fields on the wire are closed by "~|~" and
 * records by "~@~", which the helpers build and take apart. The simulator's state file carries its
 * memory over restarts and is removed between tests.
 */
#include <QApplication>
#include <QtTest>

#include <QJsonObject>

#include "bureautestcase.h"
#include "datamodule.h"
#include "downloads.h"
#include "editionquery.h"
#include "exchangesettings.h"
#include "globals.h"
#include "inifile.h"
#include "mysqlquery.h"
#include "nettaxuser.h"
#include "registry.h"
#include "servertime.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "uploadpackets.h"

// Server requests, paged downloads and the edition query against the
// simulated bureau.
namespace {

// These codes are visible in the recorded requests: kOwnCode and kEnterprise are the first two
// fields of a download request, and kTaxOffice is the whole body of the edition query.
const QString kEnterprise = QStringLiteral("330100000001");
const QString kOwnCode = QStringLiteral("3301000001");
const QString kTaxOffice = QStringLiteral("33010000");

// Record i of a task: type 500001, then "R<i>-<field>".
QString record(int i, int fields = 5)
{
    // The type counts as a field: record(1) gives 500001, R1-1, R1-2, R1-3, R1-4. There is no
    // separator after the last field, so a caller that builds a whole page adds the closing
    // "~|~~@~" itself.
    QStringList f{QStringLiteral("500001")};
    for (int c = 1; c < fields; ++c)
        f << QStringLiteral("R%1-%2").arg(i).arg(c);
    return f.join(QStringLiteral("~|~"));
}

}  // namespace

class TestDownloads : public BureauTestCase {
    Q_OBJECT

    QString traceDir() const { return dir_.filePath("trace"); }
    // wideAt names one record, counted from 1, that gets 71 fields; the default 0 matches no
    // record.
    void writeRecords(int task, int count, int wideAt = 0)
    {
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines << record(i, i == wideAt ? 71 : 5);
        writeFixtureLines(QStringLiteral("download-%1.txt").arg(task), lines);
    }
    QStringList bodyFields(const QJsonObject &request)
    {
        // Takes the first record and splits it. As each field is closed by a separator, the list
        // ends with one empty element more than there are fields.
        return request.value("body").toString().section("~@~", 0, 0).split("~|~");
    }
    QString traceText(int task)
    {
        QFile f(QDir(traceDir()).filePath(QStringLiteral("%1.txt").arg(task)));
        // A missing trace gives an empty string, so the comparisons on its content fail instead of
        // crashing.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    int stagedRows() { return db_->count("select count(*) from bdc_sjxz_temp"); }
    TXZRWRecord task(int code)
    {
        TXZRWRecord t;
        t.CZDM = code;
        return t;
    }

private slots:
    void initTestCase()
    {
        // The program and the environment are set up before any simulator starts, and the database
        // globals before TDM connects. The office number given here is the AreaCode that the
        // edition test expects in the header.
        pointProgramHere();
        qputenv("TAVIMO_EDITION_QUERY_OFFICE", "330100");
        QVERIFY(QDir().mkpath(dir_.filePath("fixtures")));
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        setUnitCodes(kOwnCode, kEnterprise, kTaxOffice);
        insertExchangeSettings(false);
        NetTaxLoginName = "tester";
        CarrierLine = "TC";
    }
    void init()
    {
        // Control codes, the repair flag, the simulator's memory, fixtures and traces would
        // otherwise pass from one data row to the next and change the answers. The settings in the
        // database are not reset here, so a test that alters them puts them back.
        ExchangeCtrlState = TExchangeCtrlState{};
        OneSidedRepairFlag = false;
        QFile::remove(stateFile());
        clearFixtures();
        QDir(traceDir()).removeRecursively();
        db_->exec("delete from bdc_sjxz_temp");
    }

    void permission_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        // The reply's first field decides. 0, 1, 3, 5 and 6 come back as they are, 2 and 4 both
        // become 3 with a general message, and what cannot be read gives 100.
        QTest::newRow("may exchange") << "0~|~~@~" << 0 << "";
        // The three codes are returned as name and value pairs in one comma-separated text;
        // permissionFromBureauState picks them out by position.
        QTest::newRow("one-sided") << "1~|~A~|~B~|~C~|~~@~" << 1 << "DBZ_CZRQ,A,ZB_CZRQ,B,DBZ_CZRQ_OLD,C";
        QTest::newRow("bars around") << "|0~|~~@~|" << 0 << "";
        QTest::newRow("no enterprise") << "3~|~~@~" << 3 << "企业不存在";
        QTest::newRow("download first") << "5~|~~@~" << 5 << "存在非企业端软件申报需要重新下载！";
        QTest::newRow("server date") << "6~|~~@~" << 6 << "服务器日期与实际不符合！";
        QTest::newRow("code 2") << "2~|~~@~" << 3 << "业务数据出错！";
        QTest::newRow("code 4") << "4~|~~@~" << 3 << "业务数据出错！";
        QTest::newRow("not a number") << "x~|~~@~" << 100 << "不可识别的返回值";
        QTest::newRow("x") << "x" << 100 << "不可识别的返回值";
        // Code 0 alone is not enough: without the closing "~@~" the reply counts as unreadable, so
        // a cut-off answer cannot pass as permission.
        QTest::newRow("no record end") << "0~|~" << 100 << "不可识别的返回值";
        QTest::newRow("one-sided lacking codes") << "1~|~A~|~~@~" << 100 << "不可识别的返回值";
    }
    void permission()
    {
        QFETCH(QString, reply);
        QFETCH(int, result);
        QFETCH(QString, text);
        writeFixture("permission.txt", reply);
        startSim();
        // The filled text shows that the call overwrites it, also where the expected text is
        // empty.
        QString out = "stale";
        QCOMPARE(RequestServer(out, kServerRequestPermission, "1336411"), result);
        QCOMPARE(out, text);
    }
    void refusedRequest()
    {
        startSim({"--fault-code", "0009", "--fault-message", "系统维护"});
        QString out;
        // A refusal gives -1, apart from the codes a readable reply can give, with the fault code
        // at the front of the text.
        QCOMPARE(RequestServer(out, kServerRequestPermission, "1336411"), -1);
        QVERIFY2(out.startsWith("0009:"), qPrintable(out));
        QCOMPARE(RequestServer(out, kServerRequestConnection, "1336411"), -1);
        QCOMPARE(sim_.requests().size(), 2);  // a refusal is not sent again
    }
    void connectionTestAppliesRenumbering()
    {
        db_->exec("delete from bdc_swdjzb");
        db_->exec("insert into bdc_swdjzb (QYNM,NSRSBH,DYQYNM,QYMC,CSBJ) values ('Q-OLD','91','B1','企业',0)");
        // After the status record comes one of type 300001 with an old and a new number. The
        // connection test must apply it to the stored enterprise besides returning 0.
        writeFixture("connection-test.txt", "0~|~~@~300001~|~Q-OLD~|~Q-NEW~|~1~|~33~|~~@~");
        startSim();
        QString out;
        QCOMPARE(RequestServer(out, kServerRequestConnection, "1336411"), 0);
        QCOMPARE(db_->value("select QYNM from bdc_swdjzb"), "Q-NEW");
        QCOMPARE(bodyFields(sim_.requests().at(0)).at(2), "9");
    }

    // The bureau's own state: in step after an upload, one-sided after an
    // upload whose reply was lost.
    void permissionFromBureauState()
    {
        // Stages one row under a fresh GUID and uploads it with the control code currently stored
        // as dbz_czrq, so each call starts from the state the local side believes in.
        auto upload = [this](bool expected) {
            db_->exec("delete from bdc_sjsc_temp");
            db_->exec("insert into bdc_sjsc_temp (zd1,zd2) values ('800101','" + QUuid::createUuid().toString() + "')");
            ExchangeCtrlState = TExchangeCtrlState{kEnterprise, GetSysParamPlain(700, "dbz_czrq"), "7", "DECL-1"};
            QString result;
            QCOMPARE(UploadStagedRows("0", result, DM->mysqlqryscxz, "1336421"), expected);
        };
        startSim();
        upload(true);
        const QString first = ExchangeCtrlState.CtrlCode;
        QVERIFY(!first.isEmpty());
        // The upload leaves the new control code in ExchangeCtrlState. Storing it as dbz_czrq
        // brings both sides into step, so the permission request answers 0 without text.
        db_->exec("update bm_xtqxkz set BLZ='" + first + "' where MKBM=700 and BLBM='dbz_czrq'");
        QString out;
        QCOMPARE(RequestServer(out, kServerRequestPermission, "1336411"), 0);
        QCOMPARE(out, QString());

        // The bureau takes the upload but its reply is lost, so it moves on to a new code while
        // the local side keeps the old one.
        startSim({"--fault-lose-reply", "--fault-times", "1"});
        upload(false);
        // Restarted without the fault. The state file is kept, so the bureau still knows the
        // upload.
        startSim();
        QCOMPARE(RequestServer(out, kServerRequestPermission, "1336411"), 1);
        // Three pairs make six parts: index 1 is the bureau's DBZ_CZRQ and index 5 the
        // DBZ_CZRQ_OLD. They must differ, and the first must be the code in the state file.
        const QStringList parts = out.split(',');
        QCOMPARE(parts.size(), 6);
        QCOMPARE(parts.at(5), first);  // the local dbz_czrq
        QVERIFY(parts.at(1) != first && !parts.at(1).isEmpty());
        QFile state(stateFile());
        QVERIFY(state.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(state.readAll()).contains("\"code\":\"" + parts.at(1) + "\""));
        // requestBody expects CODE-1 in the fifth field, so the setting is put back.
        db_->exec("update bm_xtqxkz set BLZ='CODE-1' where MKBM=700 and BLBM='dbz_czrq'");
    }

    void requestBody()
    {
        startSim();
        TXZRWRecord t = task(10101);
        t.data1 = "XM-1";
        QString message;
        QVERIFY2(DownloadTask(message, 10101, t), qPrintable(message));
        // The second request differs by a start date and the full download flag: the fourth field
        // changes from 19000101 to 20260101, and the two control codes after it are sent as 0.
        t.StartDate = 20260101;
        t.FullDownload = true;
        QVERIFY2(DownloadTask(message, 10101, t), qPrintable(message));
        const QList<QJsonObject> requests = sim_.requests();
        QCOMPARE(requests.size(), 2);
        const QString date = GetServerDate();
        const QStringList plain = bodyFields(requests.at(0));
        QCOMPARE(plain.size(), 50);  // 49 fields, each closed by "~|~"
        QCOMPARE(plain.mid(0, 8), (QStringList{kOwnCode, kEnterprise, "10101", "19000101", "CODE-1", "DECL-1", date,
                                               "XM-1"}));
        // After the eight filled fields 42 empty ones follow, 41 unused fields and the element
        // behind the last separator. An empty field must still be sent, or the count would shift.
        QCOMPARE(plain.mid(8), QStringList(42, QString()));
        QVERIFY(requests.at(0).value("body").toString().endsWith("~|~~@~"));
        QCOMPARE(bodyFields(requests.at(1)).mid(3, 3), (QStringList{"20260101", "0", "0"}));
    }

    void pagedDownload()
    {
        writeRecords(10201, 2500);
        // 2500 records in pages of 1000 make three requests, the last bringing 500.
        startSim({"--page-size", "1000"});
        QString message;
        QVERIFY2(DownloadTask(message, 10201, task(10201)), qPrintable(message));
        QCOMPARE(stagedRows(), 2500);
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL("select zd1,zd2,zd5,zd6 from bdc_sjxz_temp order by id");
        q.Open();
        // Ordered by id, the rows must follow the order of the records across the page borders. A
        // record has five fields, so zd6 stays NULL.
        for (int i = 1; i <= 2500; ++i, q.Next()) {
            QCOMPARE(q.Fields(0).AsString(), "500001");
            QCOMPARE(q.Fields(1).AsString(), QStringLiteral("R%1-1").arg(i));
            QCOMPARE(q.Fields(2).AsString(), QStringLiteral("R%1-4").arg(i));
            QVERIFY(q.Fields(3).IsNull());
        }
        const QList<QJsonObject> requests = sim_.requests();
        QCOMPARE(requests.size(), 3);
        // A request for a next page has its own form: code 11, the task, then the number of
        // records already received, 1000 here and 2000 in the third request.
        QCOMPARE(requests.at(1).value("body").toString(),
                 kOwnCode + "~|~" + kEnterprise + "~|~11~|~10201~|~1000~|~1000~|~~|~19000101~|~P~|~~@~");
        QCOMPARE(bodyFields(requests.at(2)).at(4), "2000");
        // The trace: first request, CR, first reply, then each next page's
        // request and reply.
        const QString trace = traceText(10201);
        // A first field of 4 says that more follows and names the count reached, 1000 and then
        // 2000; 0 marks the last page, which begins with record 2001.
        QVERIFY(trace.startsWith(requests.at(0).value("body").toString() + "\r4~|~10201~|~1000~|~"));
        QVERIFY(trace.contains("\n" + requests.at(1).value("body").toString() + "\n4~|~10201~|~2000~|~"));
        QVERIFY(trace.contains("\n" + requests.at(2).value("body").toString() + "\n0~|~~@~500001~|~R2001-1~|~"));
        QVERIFY(trace.endsWith("R2500-4~|~~@~"));
    }

    void downloadEnds_data()
    {
        QTest::addColumn<QString>("raw");        // first reply as it stands (empty: the task's records)
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");     // a prefix
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("traced");
        QTest::newRow("code 0 without data") << "" << 0 << QStringList{} << true << "" << 0 << 1 << true;
        // The reply has a closed record but no code in it. This is a failure, unlike code 0
        // without records, which is a download that found nothing.
        QTest::newRow("empty first record") << "~@~" << 0 << QStringList{} << false << "返回结果集为空！" << 0 << 1
                                            << false;
        QTest::newRow("first reply refused")
            << "" << 10 << QStringList{"--fault-code", "0009", "--fault-message", "忙"} << false << "0009:" << 0 << 1
            << false;
        // An error code from the bureau is still a readable reply and leaves a trace; a refused
        // request and an empty first record leave none.
        QTest::newRow("first reply error code") << "9~|~任务不存在~|~~@~" << 0 << QStringList{} << false
                                                << "错误代码[9]，错误信息：任务不存在" << 0 << 1 << true;
        // The fault starts after one good reply. Page 1 stays staged, and since the bureau did
        // answer, the second request is not repeated.
        QTest::newRow("page 2 answered 7")
            << "" << 2500 << QStringList{"--reply-code", "7", "--fault-message", "查询超时", "--fault-after", "1"}
            << false << "错误代码[7]，错误信息：查询超时" << 1000 << 2 << true;
    }
    void downloadEnds()
    {
        QFETCH(QString, raw);
        QFETCH(int, records);
        QFETCH(QStringList, faults);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(int, rows);
        QFETCH(int, requests);
        QFETCH(bool, traced);
        // A fixture ending in .reply is the answer as it stands, while the .txt one holds records
        // for the simulator to page.
        if (!raw.isEmpty())
            writeFixture("download-10301.reply", raw);
        writeRecords(10301, records);
        startSim(faults + QStringList{"--page-size", "1000"});
        QString out;
        QCOMPARE(DownloadTask(out, 10301, task(10301)), ok);
        QVERIFY2(out.startsWith(message), qPrintable(out));
        if (message.isEmpty())
            QCOMPARE(out, QString());
        QCOMPARE(stagedRows(), rows);
        QCOMPARE(sim_.requests().size(), requests);
        QCOMPARE(QFile::exists(QDir(traceDir()).filePath("10301.txt")), traced);
    }

    // A next page is a read: sent three times while it fails, then the task
    // fails with the library's message and keeps page 1.
    void nextPageDropped()
    {
        writeRecords(10401, 2500);
        startSim({"--page-size", "1000", "--fault-drop", "--fault-after", "1"});
        QString message;
        QVERIFY(!DownloadTask(message, 10401, task(10401)));
        QVERIFY(!message.isEmpty());
        const QList<QJsonObject> requests = sim_.requests();
        // One request for the first page and three tries for the second. Equal bodies show that a
        // retry asks for the same position and skips nothing.
        QCOMPARE(requests.size(), 4);
        QCOMPARE(bodyFields(requests.at(1)).at(2), "11");
        QCOMPARE(requests.at(2).value("body"), requests.at(1).value("body"));
        QCOMPARE(requests.at(3).value("body"), requests.at(1).value("body"));
        QCOMPARE(stagedRows(), 1000);
    }

    // A record of 71 fields in page 2: page 1 stays, nothing of page 2.
    void oversizedRecord()
    {
        writeRecords(10501, 2500, 1500);
        startSim({"--page-size", "1000"});
        QString message;
        QVERIFY(!DownloadTask(message, 10501, task(10501)));
        // Page 2 starts at record 1001, so record 1500 is its 500th; the message counts within the
        // page and gives the number of fields found.
        QVERIFY2(message.contains("第500条") && message.contains("71"), qPrintable(message));
        QCOMPARE(stagedRows(), 1000);
        // Record 1001 comes before the faulty one and would be there if rows were kept up to the
        // error.
        QCOMPARE(db_->count("select count(*) from bdc_sjxz_temp where zd2='R1001-1'"), 0);
    }

    // A page whose last rows fail leaves none of its rows, the ones already
    // inserted included.
    void pageStoredWholeOrNothing()
    {
        QString page = "0~|~~@~";
        // 249 good records, then one with a character outside the basic plane that the insert must
        // fail on. Its place at the end lets earlier rows be inserted first, so the count of 0
        // shows they are taken back.
        for (int i = 1; i < 250; ++i)
            page += record(i) + "~|~~@~";
        page += QStringLiteral("500001~|~\U0001F600~|~~@~");
        QString message;
        QVERIFY(!StoreDownloadPage(message, page));
        QVERIFY(!message.isEmpty());
        QCOMPARE(stagedRows(), 0);
        // Bars before the page, between its records and before a record end must not shift the
        // fields: zd5 still holds the fifth one, R1-4.
        QVERIFY2(StoreDownloadPage(message, "|0~|~~@~|" + record(1) + "~|~|~@~"), qPrintable(message));
        QCOMPARE(db_->value("select concat(zd1,'/',zd5) from bdc_sjxz_temp"), "500001/R1-4");
    }

    void addDownloadTask()
    {
        TXZRWRecord t;
        t.GUID = "G-1";
        t.CZYID = "17";
        t.CZRQ = 20261217;
        t.CZDM = 10101;
        t.RWMS = "下载'基础\"信息";
        t.XZSX = 3;
        t.StartDate = 20260101;
        t.data1 = "a";
        t.data2 = "b'";
        t.data3 = "c";
        QVERIFY(AddDownloadTask(t));
        // concat_ws leaves out NULL values, so a column that was not written would shorten the
        // text and fail the comparison. The quotes in two of the values must arrive unchanged.
        QCOMPARE(db_->value("select concat_ws('|',GUID,CZYID,CZRQ,CZDM,RWMS,XZSX,data1,data2,data3) from XZ_RWLB"),
                 "G-1|17|20261217|10101|下载'基础\"信息|3|a|b'|c");
    }

    void logSink()
    {
        // Without a sink the message goes nowhere, but the call still reports success, so
        // downloads do not depend on a listener.
        QVERIFY(LogDownloadMessage("nobody listens"));
        QStringList lines;
        SetDownloadLogSink([&lines](const QString &t) { lines << t; });
        QVERIFY(LogDownloadMessage("下载基础信息"));
        // The sink refers to the local list and is removed before the list goes.
        SetDownloadLogSink({});
        QCOMPARE(lines, QStringList{"下载基础信息"});
    }

    void edition_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("status");
        // A leading bar is dropped from the status. An empty reply is a failure and leaves the
        // status empty.
        QTest::newRow("|1") << "|1" << true << "1";
        QTest::newRow("0") << "0" << true << "0";
        QTest::newRow("empty") << "" << false << "";
    }
    void edition()
    {
        QFETCH(QString, reply);
        QFETCH(bool, ok);
        QFETCH(QString, status);
        writeFixture("edition.txt", reply);
        startSim();
        QString message, out;
        QCOMPARE(QueryEditionOnline(QString(), kTaxOffice, kOwnCode, message, out), ok);
        QCOMPARE(out, status);
        const QList<QJsonObject> requests = sim_.requests();
        QCOMPARE(requests.size(), 1);
        const QJsonObject header = requests.at(0).value("header").toObject();
        // The query names its sender in the header, not in the body, which is the bare tax office
        // code without separators.
        QCOMPARE(header.value("TransCode").toString(), "1922");
        QCOMPARE(header.value("AreaCode").toString(), "330100");
        QCOMPARE(header.value("RelayEnterprise").toString(), kOwnCode);
        QCOMPARE(requests.at(0).value("body").toString(), kTaxOffice);
    }
    void editionWithoutBureau()
    {
        startSim();
        // Started first and then stopped, so the program has an address to call but nobody
        // answers. The failure must give a message and no status.
        sim_.stop();
        QString message, status;
        QVERIFY(!QueryEditionOnline(QString(), kTaxOffice, kOwnCode, message, status));
        QVERIFY(!message.isEmpty());
        QCOMPARE(status, QString());
    }
};

// Written out by hand where the other test uses QTEST_MAIN. The application object is made before
// the test object and outlives it, as locals are destroyed in reverse order.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestDownloads t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_downloads.moc"
