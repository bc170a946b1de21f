/*
 * Drives CReportServerSession through login, volume listing and file transfer against a simulated
 * server that each test starts for itself. The simulator logs the requests it gets, and tests read
 * the last body back to see what was really sent. Message boxes are caught by
 * ui::ScriptedMessages, so failures can be checked by their text as well as by the return value.
 * The simulator is started before a session is configured, because its port and address are read
 * at that moment.
 */
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "creportserversession.h"
#include "messages.h"
#include "reportserverlauncher.h"

namespace {

const QString kConnectFailed = QStringLiteral("服务器连接失败！\n请检查服务器配置和网络连接是否正确!");
const QString kLoginFailed = QStringLiteral("登录失败！请输入正确的应用、用户名称和密码。");

// The default password is the one the simulator accepts. All connection fields are overwritten, so
// one session can be pointed at a second server midway.
void configure(CReportServerSession &s, const ReportServerLauncher &sim, const QString &password = "secret")
{
    s.m_strServer = QStringLiteral("127.0.0.1");
    s.m_strPort = QString::number(sim.port());
    s.m_strUrl = QString::fromLatin1(sim.url());
    s.m_strVolume = QStringLiteral("应用");
    s.m_strUser = QStringLiteral("designer");
    s.m_strPassword = password;
}

// The body of the last request the simulator logged.
QString lastBody(const ReportServerLauncher &sim)
{
    const QList<QJsonObject> requests = sim.requests();
    return requests.isEmpty() ? QString() : requests.last().value(QStringLiteral("body")).toString();
}

// Takes the first match only. The absent marker cannot be mistaken for content, since the captured
// text never holds an opening angle bracket. An empty element gives an empty string instead, and
// one with child elements counts as absent.
QString element(const QString &body, const QString &name)
{
    // The optional group must start with white space, so user matches an element user with
    // attributes but not one called userName. The name goes in unescaped and has to be free of
    // pattern characters.
    const QRegularExpression re(QStringLiteral("<%1(?:\\s[^>]*)?>([^<]*)</%1>").arg(name));
    const QRegularExpressionMatch m = re.match(body);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<absent>");
}

}  // namespace

class TestReportSession : public QObject {
    Q_OBJECT

private slots:
    // The stages build on one another: the session carries its auth id and folder from one login
    // to the next, so their order matters.
    void loginAndItsFailures()
    {
        ReportServerLauncher sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        ui::ScriptedMessages messages;
        CReportServerSession s;
        QCOMPARE(s.m_strFolderId, QString("0"));
        QVERIFY(!s.IsLoggedIn());
        // Starts non-empty so that the comparison shows a failed GetAuthId clearing its argument
        // rather than leaving it.
        QString auth = "x";
        QVERIFY(!s.GetAuthId(auth));
        QCOMPARE(auth, QString());

        configure(s, sim, "wrong");
        QVERIFY(!s.Login());
        QCOMPARE(messages.texts(), QStringList{kLoginFailed});
        QCOMPARE(s.m_strFolderId, QString("0"));
        const QString body = lastBody(sim);
        QCOMPARE(element(body, "user"), QString("designer"));
        QCOMPARE(element(body, "clientName"), QString("RiraduRevidore"));
        QCOMPARE(element(body, "targetVolume"), QString("应用"));
        QCOMPARE(element(body, "authId"), QString("<absent>"));

        messages.clear();
        s.m_strPassword = "secret";
        QVERIFY(s.Login());
        QVERIFY(messages.texts().isEmpty());
        QVERIFY(s.GetAuthId(auth));
        QVERIFY(!auth.isEmpty());
        QCOMPARE(s.m_strFolderId, QString("F100"));

        // A second login to the same server shows it the auth id it issued.
        QVERIFY(s.Login());
        // The log shows ids in the form loggedAuthId produces, so the raw id must be converted
        // before comparing.
        QCOMPARE(element(lastBody(sim), "authId"), ReportServerLauncher::loggedAuthId(auth.toUtf8()));

        // A failed login to another server logs out and shows it nothing of the first.
        ReportServerLauncher other;
        QVERIFY(other.start());
        // Taken again because the second login may have been given a new id; the check below needs
        // the latest one.
        s.GetAuthId(auth);
        configure(s, other, "wrong");
        QVERIFY(!s.Login());
        QVERIFY(!s.IsLoggedIn());
        QCOMPARE(element(lastBody(other), "authId"), QString("<absent>"));
        QVERIFY(!lastBody(other).contains(auth));

        // Nobody listening.
        other.stop();
        messages.clear();
        s.m_strPassword = "secret";
        QVERIFY(!s.Login());
        QCOMPARE(messages.texts(), QStringList{kConnectFailed});
        QCOMPARE(messages.shown().first().caption, QString("Ordenna"));
        QCOMPARE(messages.shown().first().icon, ui::Icon::Warning);
    }

    void serverErrorIsShownWithItsLogFile()
    {
        QTemporaryDir dir;
        QFile reply(dir.filePath("reply.xml"));
        QVERIFY(reply.open(QIODevice::WriteOnly));
        // The reply carries both an error and an authId, to show that the error wins: the login
        // fails and A-9 does not make a session.
        reply.write("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:qb=\"urn:tavimo:qbservice\">"
                    "<SOAP-ENV:Body><qb:loginResponse><loginReturn xsi:type=\"qb:LoginResponse\">"
                    "<error><errorInfo>磁盘已满</errorInfo><errorType>3</errorType>"
                    "<errorFile>/var/log/qb/err.log</errorFile><errorId>7</errorId></error>"
                    "<authId>A-9</authId></loginReturn></qb:loginResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
        reply.close();
        ReportServerLauncher sim;
        QVERIFY(sim.start({"--reply-file", reply.fileName()}));
        ui::ScriptedMessages messages;
        CReportServerSession s;
        configure(s, sim);
        QVERIFY(!s.Login());
        QVERIFY(!s.IsLoggedIn());
        // Id, text and log file follow in that order, one per line; errorType 3 does not appear.
        QCOMPARE(messages.texts(), QStringList{"错误代码:7\r\n磁盘已满\r\n错误日志文件:/var/log/qb/err.log"});
        QCOMPARE(messages.shown().first().icon, ui::Icon::Error);
    }

    // One clock covers both calls, so the 40000 ms at the end is a total. The bounds are far above
    // the 300 ms receive timeout: they catch a hang, not a slow reply.
    void stalledServerEndsWithinTheBound()
    {
        ReportServerLauncher sim;
        QVERIFY(sim.start({"--stall"}));
        ui::ScriptedMessages messages;
        CReportServerSession s;
        ReportServiceLimits limits;
        limits.receiveTimeoutMs = 300;
        s.SetLimits(limits);
        configure(s, sim);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!s.Login());
        QVERIFY(clock.elapsed() < 20000);
        QCOMPARE(messages.texts(), QStringList{kConnectFailed});
        QVERIFY(!s.GetVolumeNames(QString::fromLatin1(sim.url())));
        QVERIFY(clock.elapsed() < 40000);
    }

    void volumeNames()
    {
        ReportServerLauncher sim;
        QVERIFY(sim.start());
        ui::ScriptedMessages messages;
        CReportServerSession s;
        QVERIFY(s.GetVolumeNames(QString::fromLatin1(sim.url())));
        QCOMPARE(s.m_volumeNames, (QStringList{"应用", "报表", "归档"}));
        QVERIFY(!s.IsLoggedIn());
        sim.stop();
        QVERIFY(!s.GetVolumeNames(QString::fromLatin1(sim.url())));
        // The three names of the earlier success must not survive a failed call.
        QVERIFY(s.m_volumeNames.isEmpty());
        QCOMPARE(messages.texts(), QStringList{kConnectFailed});
    }

    void uploadDownloadUpdate()
    {
        ReportServerLauncher sim;
        QVERIFY(sim.start());
        ui::ScriptedMessages messages;
        CReportServerSession s;
        configure(s, sim);
        QVERIFY(s.Login());
        QString id;
        const QString design = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><QBReport Title=\"月报\"/>");
        QVERIFY(s.UploadFile("a.qbr", "", "F100", false, true, design, id));
        QVERIFY(!id.isEmpty());
        const QString body = lastBody(sim);
        QCOMPARE(element(body, "name"), QString("a.qbr"));
        QCOMPARE(element(body, "replaceExisting"), QString("false"));
        QCOMPARE(element(body, "accessType"), QString("Shared"));
        // Empty, not the absent marker: the element is sent even without a description.
        QCOMPARE(element(body, "description"), QString(""));

        s.m_strFileId = id;
        QString content;
        QVERIFY(s.DownloadFile(content));
        QCOMPARE(content, design);  // sent and kept as GBK, read back the same
        QVERIFY(s.IsLoggedIn());

        // The update names the file by its id: a new version of it.
        s.m_strFileName = "a";
        QVERIFY(s.UpdateFile(design + "<!-- 2 -->"));
        QVERIFY(s.DownloadFile(content));
        QVERIFY(content.endsWith("<!-- 2 -->"));

        // A character GBK cannot hold refuses the upload before anything is sent.
        const qsizetype before = sim.requests().size();
        messages.clear();
        QVERIFY(!s.UploadFile("b.qbr", "", "F100", false, false, QStringLiteral("<QBReport Title=\"😀\"/>"), id));
        QCOMPARE(sim.requests().size(), before);
        QCOMPARE(messages.texts().size(), 1);

        // A server error with an empty log file shows only the code and the text.
        messages.clear();
        // Folder F999 makes the simulator answer with error 404; comparing the whole text also
        // proves that no log file line follows.
        QVERIFY(!s.UploadFile("c.qbr", "", "F999", false, false, "", id));
        QCOMPARE(messages.texts(), QStringList{"错误代码:404\r\n目录不存在"});
    }
};

QTEST_MAIN(TestReportSession)
#include "tst_reportsession.moc"
