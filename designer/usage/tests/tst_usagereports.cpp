/*
 * Tests how the usage reports build, encipher and send their bodies and how they show the answer,
 * without a network. prepare replaces the m_post hook of a CUsageReports with a function that
 * records the call in posts_ and answers with reply_. The tests then compare the recorded bodies,
 * deciphered by plainBody, and the boxes kept by ScriptedMessages. Dates, port and key come from a
 * temporary registry that all tests share, so values written by one test remain for those after
 * it.
 */
#include <QtTest>

#include "cdesignerapp.h"
#include "messages.h"
#include "operationlog.h"
#include "registry.h"
#include "statcipher.h"
#include "usagereports.h"

// The usage reports: their bodies, the cipher block, and what the user sees
// of the answer. The post itself is recorded in place of the network.

namespace {

// One recorded call of the hook. The body is a copy, so it keeps the bytes as they were at the
// moment of posting.
struct Post {
    QString server;
    int port;
    QString object;
    QByteArray body;
};

}  // namespace

class TestUsageReports : public QObject {
    Q_OBJECT
    QTemporaryDir registryDir_;
    QList<Post> posts_;
    // Read at the time of each post, so a test can change it between two reports without calling
    // prepare again.
    QString reply_;

    void setValue(const QString &key, const QString &name, const QString &value)
    {
        TRegistry reg(RegistryHive::LocalMachine);
        QVERIFY(reg.OpenKey(key, true));
        QVERIFY(reg.WriteString(name, value));
    }

    // Clears the earlier posts and installs the recorder, which reports each post as delivered. It
    // captures the fixture, so it shares posts_ and reply_ with the tests.
    void prepare(CUsageReports &reports)
    {
        posts_.clear();
        reports.m_post = [this](const QString &server, int port, const QString &object, QByteArray &body,
                                QString &answer) {
            posts_.append({server, port, object, body});
            answer = reply_;
            return true;
        };
    }

    // Takes the body by value, since DecipherBody works in place and the recorded post must stay
    // enciphered. It uses the default key and thus fits only reports sent while no other valid key
    // is set.
    QByteArray plainBody(QByteArray body) const
    {
        DecipherBody(body, QByteArray::fromHex(kDefaultStatKeyHex));
        return body;
    }

private slots:
    void initTestCase() { qputenv("TAVIMO_REGISTRY_DIR", registryDir_.path().toLocal8Bit()); }

    void bodies()
    {
        // The parts are joined as they are: the space and the ampersand in the last value aren't
        // escaped at this stage.
        QCOMPARE(BuildReportBody({{"MAC", "AA"}, {"OptID", "1"}, {"X", "a b&c"}}), QByteArray("MAC=AA&OptID=1&X=a b&c"));
        QCOMPARE(ReformatInstallTime("01.02.2007 10:11:12"), QString("2007-02-01 10:11:12"));
        // Day 31 can't be a month, which settles the order of the parts. The cases below give an
        // empty result for a missing time, an already converted date and an empty text.
        QCOMPARE(ReformatInstallTime("31.12.2006 08:30:00"), QString("2006-12-31 08:30:00"));
        QVERIFY(ReformatInstallTime("01.02.2007").isEmpty());
        QVERIFY(ReformatInstallTime("2007-02-01 10:11:12").isEmpty());
        QVERIFY(ReformatInstallTime("").isEmpty());
        // Four bytes are less than one cipher block, so enciphering is refused.
        QByteArray shortBody("MAC=");
        QVERIFY(!EncipherBody(shortBody, QByteArray::fromHex(kDefaultStatKeyHex)));
    }

    void updateLogReport()
    {
        CDesignerApp app;
        app.m_strMacAddress = "0A-1B-2C-3D-4E-5F";
        app.m_strStatHost = "127.0.0.1";
        CUsageReports reports(app);
        prepare(reports);
        ui::ScriptedMessages boxes;
        reply_ = "OK";
        reports.ReportUpdateLog();
        QCOMPARE(posts_.size(), 1);
        QCOMPARE(posts_[0].object, QString("stat/recieveUpdateLog.jsp"));
        // No port has been set in the temporary registry at this point, so this is the default.
        QCOMPARE(posts_[0].port, 80);
        QCOMPARE(posts_[0].server, QString("127.0.0.1"));
        const QByteArray plain = plainBody(posts_[0].body);
        QVERIFY(plain.startsWith("MAC=0A-1B-2C-3D-4E-5F&OptID="));
        QVERIFY(QRegularExpression("&OptID=\\d{14}&UpdateVersion=2007SP1$").match(QString::fromLatin1(plain)).hasMatch());
        QVERIFY(posts_[0].body.left(8) != plain.left(8));
        // Only the first block is enciphered; from byte 8 on, the body goes out readable.
        QCOMPARE(posts_[0].body.mid(8), plain.mid(8));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].caption, QString());
        QCOMPARE(boxes.shown()[0].text, ShowableBody(posts_[0].body));
        // The box shows the 8 enciphered bytes as 16 upper-case hex digits, because they needn't
        // be printable.
        QVERIFY(boxes.shown()[0].text.startsWith(QString::fromLatin1(posts_[0].body.left(8).toHex().toUpper())));

        boxes.clear();
        reply_ = "ok";
        reports.ReportErrorInfo();
        // The posts aren't cleared between the two reports, so the newest one is last.
        QVERIFY(plainBody(posts_.last().body).endsWith("&ErrorNo=8989"));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].caption, QString("Test"));
        QCOMPARE(boxes.shown()[0].text, QString("ok"));
    }

    void userInfoReport_data()
    {
        QTest::addColumn<QString>("install");
        QTest::addColumn<QString>("reinstall");
        QTest::addColumn<int>("autoUpdate");
        // Everything after the MAC field; an empty value means that no report may go out at all.
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("both") << "01.02.2007 10:11:12" << "03.04.2008 05:06:07" << 1
                              << QByteArray("&IP=10.0.0.5&installTime=2007-02-01 10:11:12&reinstallTime=2008-04-03 05:06:07&isAutoUpdate=1");
        QTest::newRow("no auto update") << "01.02.2007 10:11:12" << "03.04.2008 05:06:07" << 0
                              << QByteArray("&IP=10.0.0.5&installTime=2007-02-01 10:11:12&reinstallTime=2008-04-03 05:06:07&isAutoUpdate=0");
        // The null string means that the setting is absent, unlike the next row, where it exists
        // but has no time part.
        QTest::newRow("reinstall missing") << "01.02.2007 10:11:12" << QString() << 1 << QByteArray();
        QTest::newRow("reinstall of 10 characters") << "01.02.2007 10:11:12" << "01.02.2007" << 1 << QByteArray();
    }
    void userInfoReport()
    {
        QFETCH(QString, install);
        QFETCH(QString, reinstall);
        QFETCH(int, autoUpdate);
        QFETCH(QByteArray, expected);
        {
            // Removes what an earlier row left behind, or the row without the setting would find
            // an old value. The inner block destroys this registry object before setValue opens
            // its own.
            TRegistry reg(RegistryHive::LocalMachine);
            QVERIFY(reg.OpenKey(CDesignerApp::kSettingsKey, true));
            reg.DeleteValue("reinstallTime");
        }
        setValue(CDesignerApp::kSettingsKey, "installTime", install);
        if (!reinstall.isNull())
            setValue(CDesignerApp::kSettingsKey, "reinstallTime", reinstall);
        CDesignerApp app;
        app.m_strMacAddress = "0A-1B-2C-3D-4E-5F";
        app.m_strIpAddress = "10.0.0.5";
        app.m_options.AutoUpdate = autoUpdate;
        CUsageReports reports(app);
        prepare(reports);
        ui::ScriptedMessages boxes;
        reply_ = "OK";
        reports.ReportUserInfo();
        // An unusable date stops the whole report: nothing is posted and the user sees no box.
        if (expected.isEmpty()) {
            QVERIFY(posts_.isEmpty());
            QVERIFY(boxes.shown().isEmpty());
            return;
        }
        QCOMPARE(posts_.size(), 1);
        QCOMPARE(posts_[0].object, QString("stat/recieveUserInfo.jsp"));
        QCOMPARE(plainBody(posts_[0].body), "MAC=0A-1B-2C-3D-4E-5F" + expected);
    }

    void operationDetails()
    {
        QTemporaryDir logs;
        for (const char *id : {"20261201080000", "20261202080000", "20261203080000"})
            QVERIFY(WriteOperationLogFile(logs.path(), {"AA-BB-CC-DD-EE-FF", id, "2026-12-01 07:00:00", "2026-12-01 08:00:00"}));
        CDesignerApp app;
        app.m_strLogFolder = logs.path();
        CUsageReports reports(app);
        prepare(reports);
        ui::ScriptedMessages boxes;
        reply_ = "ok";
        reports.ReportOperationDetails();  // no log at start-up: nothing
        QVERIFY(posts_.isEmpty());
        QVERIFY(boxes.shown().isEmpty());

        // The same object and the same logs now produce posts, so the flag is read on every call.
        app.m_bOptLogExisted = true;
        reports.ReportOperationDetails();
        QCOMPARE(posts_.size(), 3);
        // These bodies start with OptID instead of MAC, so here the enciphered block is
        // "OptID=20".
        QCOMPARE(plainBody(posts_[2].body),
                 QByteArray("OptID=20261203080000&StartTime=2026-12-01 07:00:00&EndTime=2026-12-01 08:00:00"));
        QCOMPARE(posts_[0].object, QString("stat/recieveOptDetail.jsp"));
        // Three posts are answered with "ok", yet only one box appears.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].caption, QString("Test"));
    }

    void settingsShareThePortAndKey()
    {
        setValue(CDesignerApp::kSettingsKey, "StatPort", "8089");
        setValue(CDesignerApp::kSettingsKey, "StatKey", "000102030405060708090A0B0C0D0E");
        const StatSettings s = StatSettings::FromSettings();
        QCOMPARE(s.port, 8089);
        QCOMPARE(s.key, QByteArray::fromHex("000102030405060708090A0B0C0D0E"));
        // Unusable values fall back one by one to port 80 and the default key. Each FromSettings
        // call reads the registry again, so the change takes effect at once.
        setValue(CDesignerApp::kSettingsKey, "StatPort", "x");
        setValue(CDesignerApp::kSettingsKey, "StatKey", "short");
        QCOMPARE(StatSettings::FromSettings().port, 80);
        QCOMPARE(StatSettings::FromSettings().key, QByteArray::fromHex(kDefaultStatKeyHex));
    }
};

QTEST_MAIN(TestUsageReports)
#include "tst_usagereports.moc"
