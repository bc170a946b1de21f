/*
 * Sends each usage report over real HTTP to a local web-sim and compares what its pages decoded
 * with what was meant to be sent. A test starts web-sim, which puts its port into the shared
 * settings, then builds a CDesignerApp pointing at the loopback host and lets CUsageReports post.
 * The uploads recorded by web-sim give the decoded fields, its requests give the raw bodies, and
 * ScriptedMessages holds the boxes the user would see. Settings that web-sim itself reads, such as
 * the key, must be written before it starts.
 */
#include <QtTest>

#include <QApplication>
#include <QJsonArray>

#include "cdesignerapp.h"
#include "cerrorfeedbackdlg.h"
#include "messages.h"
#include "operationlog.h"
#include "registry.h"
#include "statbody.h"
#include "ui_cerrorfeedbackdlg.h"
#include "usagereports.h"
#include "websimlauncher.h"

// The usage reports over the network, against the simulated statistics
// pages: what the pages read out of the posted bodies, and what the user
// sees of their answers.

namespace {

using Fields = QList<std::pair<QString, QString>>;

// Turns the entry's array of name and value pairs into a list and not a map, so that the order of
// the fields and any duplicates stay visible to the tests. An entry without fields gives an empty
// list.
Fields fieldsOf(const QJsonObject &entry)
{
    Fields fields;
    for (const QJsonValue &pair : entry.value("fields").toArray())
        fields.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
    return fields;
}

// Gives the first field of that name. The marker keeps a field that never arrived apart from one
// that arrived empty.
QString value(const Fields &fields, const QString &name)
{
    for (const auto &[n, v] : fields)
        if (n == name)
            return v;
    return QStringLiteral("<missing>");
}

// Names in the order they arrived; comparing this list therefore also catches extra, missing and
// swapped fields.
QStringList names(const Fields &fields)
{
    QStringList list;
    for (const auto &f : fields)
        list << f.first;
    return list;
}

// An operation number is 14 digits, such as 20261201080000.
const QRegularExpression kOptId(QStringLiteral("^\\d{14}$"));

}  // namespace

class TestStatisticsPosts : public QObject {
    Q_OBJECT
    QTemporaryDir registryDir_;

    // A failed check in here ends only this helper, not the test that called it; the failure is
    // still recorded.
    void setSetting(const QString &name, const QString &value)
    {
        TRegistry reg(RegistryHive::LocalMachine);
        QVERIFY(reg.OpenKey(CDesignerApp::kSettingsKey, true));
        QVERIFY(reg.WriteString(name, value));
    }

    // web-sim started, and the designer's port setting pointing at it.
    void startSim(WebSimLauncher &sim, const QStringList &arguments = {})
    {
        // The port is known only once web-sim is running, so its setting is written after the
        // start and must be in place before a report is posted.
        QVERIFY2(sim.start(arguments), qPrintable(sim.errorString()));
        setSetting("StatPort", QString::number(sim.port()));
    }

    // Filters on the common beginning of the report actions. The prefix stops before the next
    // letter because recievTemplateUpdateLog has no "e" there, while recieveUserInfo and the
    // others do.
    static QList<QJsonObject> receivedReports(const WebSimLauncher &sim)
    {
        QList<QJsonObject> list;
        for (const QJsonObject &entry : sim.uploads())
            if (entry.value("action").toString().startsWith("reciev"))
                list << entry;
        return list;
    }

    // Gives the app fixed addresses, so that the bodies can be predicted, and the loopback host,
    // where web-sim listens. The port isn't set here, as it comes from the settings.
    static void newApp(CDesignerApp &app, const QString &mac)
    {
        app.m_strMacAddress = mac;
        app.m_strIpAddress = "10.1.2.3";
        app.m_strStatHost = "127.0.0.1";
    }

private slots:
    void initTestCase()
    {
        // web-sim is started from here and reads the same settings.
        qputenv("TAVIMO_REGISTRY_DIR", registryDir_.path().toLocal8Bit());
        // Written after the environment variable, so that the values land in the temporary
        // registry. The dates put the day first, which the user info report has to turn around.
        setSetting("installTime", "01.02.2007 10:11:12");
        setSetting("reinstallTime", "03.04.2008 05:06:07");
    }

    // Runs before every test and every table row, so a key changed by keyIsASharedSetting can't
    // carry over into the next one.
    void init() { setSetting("StatKey", kDefaultStatKeyHex); }

    void everyReportReachesItsPage_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("fields");
        // Checking the last value shows that the body arrived up to its end; in the client message
        // row it also shows that Chinese text survives the encoding.
        QTest::addColumn<QString>("last");  // the last field's value
        QTest::newRow("4.1.1") << "user info" << "recieveUserInfo"
                               << QStringList{"MAC", "IP", "installTime", "reinstallTime", "isAutoUpdate"} << "1";
        QTest::newRow("4.3") << "error" << "recieveErrorReport" << QStringList{"MAC", "OptID", "ErrorNo"} << "8989";
        QTest::newRow("4.5") << "client message" << "recieveClientMsg" << QStringList{"MAC", "OptID", "Message"}
                             << "Gladsheet有可用更新";
        QTest::newRow("4.6") << "update log" << "recieveUpdateLog" << QStringList{"MAC", "OptID", "UpdateVersion"}
                             << "2007SP1";
        QTest::newRow("4.7") << "template update log" << "recievTemplateUpdateLog"
                             << QStringList{"MAC", "OptID", "TempateID"} << "222";
    }
    void everyReportReachesItsPage()
    {
        QFETCH(QString, report);
        QFETCH(QString, page);
        QFETCH(QStringList, fields);
        QFETCH(QString, last);
        WebSimLauncher sim;
        // Each row gets its own web-sim, so the count of one report below concerns this row alone.
        startSim(sim);
        CDesignerApp app;
        newApp(app, "0A-1B-2C-3D-4E-5F");
        CUsageReports reports(app);
        ui::ScriptedMessages boxes;
        // Maps the row's report name to the method to call. A name without an entry would yield a
        // null member pointer, so a new table row needs an entry here as well.
        const QHash<QString, void (CUsageReports::*)()> run = {
            {"user info", &CUsageReports::ReportUserInfo},
            {"error", &CUsageReports::ReportErrorInfo},
            {"client message", &CUsageReports::ReportClientMessage},
            {"update log", &CUsageReports::ReportUpdateLog},
            {"template update log", &CUsageReports::ReportTemplateUpdateLog}};
        (reports.*run.value(report))();

        const QList<QJsonObject> got = receivedReports(sim);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].value("target").toString(), "/stat/" + page + ".jsp");
        const Fields f = fieldsOf(got[0]);
        QCOMPARE(names(f), fields);
        QCOMPARE(value(f, "MAC"), QStringLiteral("0A-1B-2C-3D-4E-5F"));
        QCOMPARE(f.last().second, last);
        // The user info report carries no operation number, so the check applies just to the
        // reports that list one.
        if (fields.contains("OptID"))
            QVERIFY(kOptId.match(value(f, "OptID")).hasMatch());
        // The stored 01.02.2007 is the first of February: day and month change places, and the
        // time stays as it is.
        if (report == "user info")
            QCOMPARE(value(f, "installTime"), QStringLiteral("2007-02-01 10:11:12"));
        // The "OK" box: an empty caption and the body as it went out.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].caption, QString());
        // Latin-1 maps each character to one byte, which restores the posted bytes exactly. With
        // no request recorded, value(0) is an empty object and the comparison fails instead of
        // reading past the end.
        QCOMPARE(boxes.shown()[0].text, ShowableBody(sim.requests().value(0).value("body").toString().toLatin1()));
    }

    void updateLogAsTheServerSeesIt()
    {
        WebSimLauncher sim;
        // Makes this page answer in lower case, to show that the designer's comparison with "OK"
        // respects case.
        startSim(sim, {"--answer", "recieveUpdateLog=ok"});
        CDesignerApp app;
        newApp(app, "0A-1B-2C-3D-4E-5F");
        CUsageReports reports(app);
        ui::ScriptedMessages boxes;
        reports.ReportUpdateLog();
        // The server answered "ok", not "OK": the "Test" box shows it.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].caption, QStringLiteral("Test"));
        QCOMPARE(boxes.shown()[0].text, QStringLiteral("ok"));

        // What arrived: the first 8 bytes decipher to "MAC=0A-1", the rest is plain.
        const QList<QJsonObject> requests = sim.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].value("target").toString(), QStringLiteral("/stat/recieveUpdateLog.jsp"));
        QByteArray body = requests[0].value("body").toString().toLatin1();
        // Plus signs have to become spaces before the percent codes are decoded; the other way
        // round, a genuine plus sent as %2B would turn into a space as well.
        body.replace('+', ' ');
        body = QByteArray::fromPercentEncoding(body);
        // Looks at the body before it is deciphered: "MAC=0A-1" fills the 8-byte block, so the
        // readable part begins with "B-2C".
        QVERIFY(QRegularExpression("^B-2C-3D-4E-5F&OptID=\\d{14}&UpdateVersion=2007SP1$")
                    .match(QString::fromLatin1(body.mid(8))).hasMatch());
        // Deciphers in place, so from here on the first 8 bytes of body are plain text.
        QVERIFY(DecipherBody(body, QByteArray::fromHex(kDefaultStatKeyHex)));
        QCOMPARE(body.left(8), QByteArray("MAC=0A-1"));
    }

    void zeroByteInTheBlockArrivesWhole()
    {
        // A MAC whose enciphered first block holds a zero byte.
        QString mac;
        const QByteArray key = QByteArray::fromHex(kDefaultStatKeyHex);
        // Tries addresses until one fits. For i = 0x123 the candidate is 12-03-00-11-22-33 and its
        // first block is "MAC=12-0", exactly 8 bytes.
        for (int i = 0; i < 0x1000 && mac.isEmpty(); ++i) {
            const QString candidate = QStringLiteral("%1-%2-00-11-22-33")
                                          .arg(i >> 4, 2, 16, QChar('0'))
                                          .arg(i & 0xF, 2, 16, QChar('0'))
                                          .toUpper();
            QByteArray block = "MAC=" + candidate.left(4).toLatin1();
            EncipherBody(block, key);
            if (block.contains('\0'))
                mac = candidate;
        }
        // Without a match the rest would prove nothing about zero bytes, so the test stops here.
        QVERIFY(!mac.isEmpty());
        WebSimLauncher sim;
        startSim(sim);
        CDesignerApp app;
        newApp(app, mac);
        CUsageReports reports(app);
        ui::ScriptedMessages boxes;
        reports.ReportErrorInfo();
        const QList<QJsonObject> got = receivedReports(sim);
        QCOMPARE(got.size(), 1);
        // The pattern steps through the hex text in pairs, so 00 counts only as a whole byte; the
        // two middle zeros of 1002 don't match.
        QVERIFY(got[0].value("block").toString().contains(QRegularExpression("^(..)*00")));
        const Fields f = fieldsOf(got[0]);
        QCOMPARE(value(f, "MAC"), mac);
        QCOMPARE(value(f, "ErrorNo"), QStringLiteral("8989"));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].caption, QString());
        // The end of the body in the box shows that the text wasn't cut off at the zero byte.
        QVERIFY(boxes.shown()[0].text.endsWith("&ErrorNo=8989"));
    }

    void keyIsASharedSetting()
    {
        // web-sim takes the key from the settings it starts with ...
        setSetting("StatKey", "00112233445566778899AABBCCDDEE");
        // Started after the key was written, so web-sim and the designer agree for the first
        // report.
        WebSimLauncher sim;
        startSim(sim);
        CDesignerApp app;
        newApp(app, "0A-1B-2C-3D-4E-5F");
        CUsageReports reports(app);
        ui::ScriptedMessages boxes;
        reports.ReportUpdateLog();
        QCOMPARE(receivedReports(sim).size(), 1);
        QCOMPARE(boxes.shown().value(0).caption, QString());

        // ... and a designer with another key is not understood.
        setSetting("StatKey", kDefaultStatKeyHex);
        // The key has just changed in the settings while web-sim still holds the one from its
        // start. The same CUsageReports object picks up the new key, which shows that it isn't
        // kept from the first report.
        boxes.clear();
        reports.ReportUpdateLog();
        // The count stays at one: the second post was answered with ERR and not recorded as a
        // report.
        QCOMPARE(receivedReports(sim).size(), 1);
        QCOMPARE(boxes.shown().value(0).caption, QStringLiteral("Test"));
        QCOMPARE(boxes.shown().value(0).text, QStringLiteral("ERR"));
    }

    void operationDetailsOnePostPerRun()
    {
        QTemporaryDir logs;
        // Three runs with rising operation numbers, one log file each, and the same times in all
        // of them.
        for (const char *id : {"20261201080000", "20261202080000", "20261203080000"})
            QVERIFY(WriteOperationLogFile(logs.path(), {"AA-BB-CC-DD-EE-FF", id, "2026-12-01 07:00:00", "2026-12-01 08:00:00"}));
        WebSimLauncher sim;
        startSim(sim);
        CDesignerApp app;
        newApp(app, "AA-BB-CC-DD-EE-FF");
        app.m_strLogFolder = logs.path();
        // The report does nothing without this flag, even when the folder holds logs.
        app.m_bOptLogExisted = true;
        CUsageReports reports(app);
        ui::ScriptedMessages boxes;
        reports.ReportOperationDetails();
        const QList<QJsonObject> got = receivedReports(sim);
        QCOMPARE(got.size(), 3);
        // The middle post belongs to the middle log, so the runs go out in the order of their
        // numbers.
        QCOMPARE(value(fieldsOf(got[1]), "OptID"), QStringLiteral("20261202080000"));
        QCOMPARE(value(fieldsOf(got[2]), "EndTime"), QStringLiteral("2026-12-01 08:00:00"));
        // Three posts, but a single box: the user isn't told about each run separately.
        QCOMPARE(boxes.shown().size(), 1);
    }

    void feedbackSendsTheSevenTexts()
    {
        WebSimLauncher sim;
        startSim(sim);
        CDesignerApp app;
        newApp(app, "0A-1B-2C-3D-4E-5F");
        CUsageReports reports(app);
        ui::ScriptedMessages boxes;
        // The user fills the dialog (contact texts included) and sends.
        QTimer::singleShot(0, [] {
            // SendFeedback blocks while its modal dialog is open. The timer was set before that
            // call, so this code runs inside the dialog's own event loop and finds it as the
            // active modal widget.
            auto *dlg = qobject_cast<CErrorFeedbackDlg *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            // Closes the dialog if a check fails or OnSend leaves it open; otherwise SendFeedback
            // would never return and the test would hang.
            const auto close = qScopeGuard([&] { if (dlg->isVisible()) dlg->reject(); });
            // The combo boxes are set by index, and the texts are checked on arrival: index 5 is
            // Unix here, and index 1 of the development tools is VB.
            dlg->ui->IDC_1103->setCurrentIndex(5);
            dlg->ui->IDC_1046->setEditText("MariaDB 10");
            dlg->ui->IDC_1116->setCurrentIndex(0);
            dlg->ui->IDC_1106->setCurrentIndex(1);
            // Holds the characters with a meaning in a form body (&, =, % and +) and HTML
            // entities, all of which must arrive literally.
            dlg->ui->IDC_1107->setPlainText("打印机 A&B=1 50%+ &lt;x&gt;");
            dlg->ui->IDC_1108->setPlainText("预览时出错\n第二行");
            dlg->ui->IDC_1102->setChecked(true);
            dlg->ui->IDC_1031->setText("王五");
            dlg->ui->IDC_1110->setText("wang@example.org");
            dlg->OnSend();
        });
        reports.SendFeedback();
        const QList<QJsonObject> got = receivedReports(sim);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].value("target").toString(), QStringLiteral("/stat/recieveFeedbackInfo.jsp"));
        const Fields f = fieldsOf(got[0]);
        // The operation number and MAC come first, then the seven texts. The contact name and
        // address aren't among them.
        QCOMPARE(names(f), (QStringList{"MAC", "OptID", "OS", "DB", "ApplyType", "DevTool", "DevOther", "ErrorMsg",
                                        "NeedReply"}));
        QCOMPARE(value(f, "OS"), QStringLiteral("Unix"));
        QCOMPARE(value(f, "DB"), QStringLiteral("MariaDB 10"));
        QCOMPARE(value(f, "ApplyType"), QStringLiteral("报表制作"));
        QCOMPARE(value(f, "DevTool"), QStringLiteral("VB"));
        QCOMPARE(value(f, "DevOther"), QStringLiteral("打印机 A&B=1 50%+ &lt;x&gt;"));
        QCOMPARE(value(f, "ErrorMsg"), QStringLiteral("预览时出错\n第二行"));
        QCOMPARE(value(f, "NeedReply"), QStringLiteral("1"));
        const QString raw = sim.requests().value(0).value("body").toString();
        // The raw body is searched as well, so contact data can't slip through under a field name
        // the page ignores.
        QVERIFY(!raw.contains("wang"));
        QCOMPARE(boxes.shown().size(), 1);

        // Cancelled: nothing is posted.
        QTimer::singleShot(0, [] {
            // Does nothing if no dialog is open; the unchanged counts below then show that
            // cancelling neither posts nor opens a box.
            if (auto *dlg = qobject_cast<CErrorFeedbackDlg *>(QApplication::activeModalWidget()))
                dlg->reject();
        });
        reports.SendFeedback();
        QCOMPARE(receivedReports(sim).size(), 1);
        QCOMPARE(boxes.shown().size(), 1);
    }
};

QTEST_MAIN(TestStatisticsPosts)
#include "tst_statisticsposts.moc"
