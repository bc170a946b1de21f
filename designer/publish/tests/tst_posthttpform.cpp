/*
 * Checks the escaping, port, object name and XML helpers with tables of inputs and expected
 * results, and the HTTP exchange against a simulator started on the local machine. The exchange
 * tests post to it, then compare the returned answer, the message boxes recorded by
 * ScriptedMessages and the requests the simulator logged. initTestCase has to come first, because
 * it redirects the settings to a temporary directory and shortens the timeouts that the later
 * posts read from there.
 */
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include "cdesignerapp.h"
#include "cdesignercommandlineinfo.h"
#include "cpublishcommands.h"
#include "gbk.h"
#include "messages.h"
#include "posthttpform.h"
#include "publishxml.h"
#include "registry.h"
#include "websimlauncher.h"

namespace {

// QVERIFY returns only from this helper, so a failed write marks the test as failed but the caller
// still carries on.
void setSetting(const QString &name, const QString &value)
{
    TRegistry reg(RegistryHive::LocalMachine);
    QVERIFY(reg.OpenKey(CDesignerApp::kSettingsKey, true));
    QVERIFY(reg.WriteString(name, value));
}

QStringList captions(const ui::ScriptedMessages &m)
{
    QStringList out;
    for (const ui::Message &msg : m.shown())
        out << msg.caption;
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot named before the suffix. The temporary directory is a member so that the
// settings in it last for the whole run.
class TestPostHttpForm : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Set before the first TRegistry is opened by setSetting, so that the values written below
        // go to the temporary directory.
        qputenv("TAVIMO_REGISTRY_DIR", dir_.filePath(QStringLiteral("registry")).toUtf8());
        // A module that stalls must not hold the tests for minutes.
        setSetting(QStringLiteral("HttpTimeout"), QStringLiteral("1500"));
        // Each post reads both limits afresh, so they apply to every exchange below. The exchange
        // clock starts once connected, so a post can take about 3 s plus 1.5 s before it gives up.
        setSetting(QStringLiteral("HttpConnectTimeout"), QStringLiteral("3000"));
    }

    void valuesAreEscapedAsTheModuleDecodes_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("escaped");
        // The plus written for the space must not be escaped in its turn, while the plus of the
        // input must be.
        QTest::newRow("plus, space, per cent") << QByteArray("a+b c%") << QByteArray("a%2Bb+c%25");
        // The per cent sign that the plus step brings in stays single: the result holds %2B, not
        // %252B.
        QTest::newRow("per cent from the plus step kept") << QByteArray("%+") << QByteArray("%25%2B");
        QTest::newRow("entity between spaces") << QByteArray(" &amp; ") << QByteArray("+<amp>+");
        QTest::newRow("all five entities") << QByteArray("&quot;&#xA;&gt;&lt;&amp;")
                                           << QByteArray("<QU><BR><gt><lt><amp>");
        // This is where a value differs from a whole body, in which EscapeFormText leaves both
        // characters alone.
        QTest::newRow("bare ampersand and equals") << QByteArray("A&B=C") << QByteArray("A%26B%3DC");
        // The second byte of a GBK character is 0x40 or higher, while the characters escaped lie
        // at 0x3D or below, so only the real space changes.
        QTest::newRow("GBK bytes untouched") << gbk::encode(QStringLiteral("报表 一")).value()
                                             << gbk::encode(QStringLiteral("报表+一")).value();
    }

    void valuesAreEscapedAsTheModuleDecodes()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, escaped);
        QCOMPARE(EscapeFormValue(value), escaped);
    }

    // In a whole body "&" and "=" separate the fields and must survive; only the space and the
    // plus inside the values change.
    void wholeBodyEscapesOnlyTheEightSteps()
    {
        QString body = QStringLiteral("UserName=a b&Password=1+1");
        QCOMPARE(EscapeFormText(body.toLatin1()), QByteArray("UserName=a+b&Password=1%2B1"));
    }

    void objectNamesAndPorts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("object");
        QTest::newRow("JSP in rpt") << 1 << "rpt" << "LoginAction" << "rpt/LoginAction.jsp";
        QTest::newRow("ASP, no folder") << 0 << "" << "CreateReportFile" << "CreateReportFile.asp";
        QTest::newRow("ASP in rpt") << 0 << "rpt" << "CreateReportFile" << "rpt/CreateReportFile.asp";
        // The folder is joined with a slash whatever it ends in, so "a/" gives two slashes.
        QTest::newRow("PHP, slash kept") << 2 << "a/" << "LoginAction" << "a//LoginAction.php";
        QTest::newRow("ASPX") << 3 << "" << "CreateProjectFile" << "CreateProjectFile.aspx";
        QTest::newRow("unknown type") << 9 << "" << "LoginAction" << "LoginAction";
    }

    void objectNamesAndPorts()
    {
        QFETCH(int, type);
        QFETCH(QString, folder);
        QFETCH(QString, action);
        QFETCH(QString, object);
        QCOMPARE(CPublishCommands::ObjectName(short(type), folder, action), object);
    }

    void portTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("empty") << "" << 80;
        QTest::newRow("not a number") << "abc" << 80;
        QTest::newRow("leading digits") << "8080x" << 8080;
        // 65616 is 65536 + 80, but 80 is also the fallback for zero, so this row alone would not
        // prove the masking; 65617, which gives 81, does.
        QTest::newRow("low 16 bits") << "65616" << 80;
        QTest::newRow("low 16 bits, not zero") << "65617" << 81;
    }

    void portTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        // Follows the path of a port typed as text: CrtAtol gives the leading number, or 0 when
        // there is none, and HttpPort turns that 0 into 80.
        QCOMPARE(int(HttpPort(int(CrtAtol(text)))), port);
    }

    void reportTextsAreCutIntoParts_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("parts");
        QTest::newRow("empty") << 0 << QList<int>{0};
        QTest::newRow("one part exactly") << 51200 << QList<int>{51200};
        QTest::newRow("one byte over") << 51201 << QList<int>{51200, 1};
        // 102400 / 51200 + 1 is 3, and the third part starts exactly at the end of the text, so it
        // is empty.
        QTest::newRow("two parts exactly: an empty third") << 102400 << QList<int>{51200, 51200, 0};
        QTest::newRow("three parts") << 150000 << QList<int>{51200, 51200, 47600};
    }

    void reportTextsAreCutIntoParts()
    {
        QFETCH(int, length);
        QFETCH(QList<int>, parts);
        QByteArray text;
        // The letters repeat every 26 bytes and 51200 leaves a remainder of 6, so the second part
        // starts with "g" rather than "a". Swapped or repeated parts therefore show up when the
        // joined text is compared.
        for (int i = 0; i < length; ++i)
            text += char('a' + i % 26);
        const QList<QByteArray> cut = SplitReportText(text);
        QList<int> sizes;
        for (const QByteArray &p : cut)
            sizes << int(p.size());
        QCOMPARE(sizes, parts);
        QCOMPARE(cut.join(), text);
    }

    void reportTextsUseTheTokenFormsAndCrLf()
    {
        // Whatever entity forms and line breaks the file has, the text is
        // written with the five forms the module's tokens carry.
        const QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R A=\"x&#10;y&apos;z&#34;\">\n"
                                "  <T>a &#60; b &gt; c &amp; 'd' \"e\"</T><E></E>\r\n<!-- n -->"
                                "<![CDATA[<&>]]></R>";
        // The references for line feed, apostrophe and quote in the attribute, and for "<" in the
        // text, are resolved by the reader and then written in the fixed forms. Quotes in
        // character data stay plain, the empty element E becomes self-closing, and both kinds of
        // line break end as CR LF.
        const std::optional<QString> text = SerializeReportXml(file);
        QVERIFY(text);
        QCOMPARE(*text, QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<R A=\"x&#xA;y'z&quot;\">\r\n"
                                       "  <T>a &lt; b &gt; c &amp; 'd' \"e\"</T><E/>\r\n<!-- n -->"
                                       "<![CDATA[<&>]]></R>"));
        // A GBK file is read as GBK.
        const QByteArray gbkFile = "<?xml version=\"1.0\" encoding=\"GBK\"?><R N=\""
            + gbk::encode(QStringLiteral("报表")).value() + "\"/>";
        QCOMPARE(SerializeReportXml(gbkFile).value_or(QString()),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<R N=\"报表\"/>"));
        QVERIFY(!SerializeReportXml("<R><open></R>"));
        // Empty input is an error to the reader, since a document needs a root element, so it
        // gives no text rather than an empty one.
        QVERIFY(!SerializeReportXml(""));
    }

    void fieldsArriveWholeWithTheRequestTheModuleNeeds()
    {
        WebSimLauncher sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // Created before the post, so that a box shown by a failure is recorded and can be
        // compared.
        ui::ScriptedMessages messages;
        QString answer;
        // Mixes what the escaping must carry: two entities, spaces, a plus, a per cent sign, a
        // line break and a trailing equals sign. The project name adds a bare ampersand, which
        // would end its field early if it were sent raw.
        const QByteArray content = "<P N=\"A &amp; B\">x y+z%&#xA;</P>\r\n=";
        QVERIFY(PostHttpForm(QStringLiteral("127.0.0.1"), sim.port(), QStringLiteral("rpt/CreateProjectFile.jsp"),
                             {{"Content", content}, {"ProjectName", "A&B"}}, answer));
        QCOMPARE(answer, QStringLiteral("OK"));
        QCOMPARE(messages.texts(), QStringList());
        const QList<QJsonObject> uploads = sim.uploads();
        // QCOMPARE leaves the test on a mismatch, which keeps the index below from reaching into
        // an empty list.
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads[0].value("project").toString(), QStringLiteral("A&B"));
        QCOMPARE(uploads[0].value("text").toString(), QString::fromLatin1(content));

        // value(0) yields an empty object when nothing was logged, so the comparisons fail instead
        // of the test crashing.
        const QJsonObject request = sim.requests().value(0);
        QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(request.value("target").toString(), QStringLiteral("/rpt/CreateProjectFile.jsp"));
        QCOMPARE(request.value("version").toString(), QStringLiteral("HTTP/1.1"));
        QStringList headers;
        for (const QJsonValue &h : request.value("headers").toArray())
            headers << h.toString();
        for (const char *h : {"User-Agent: http generic", "Content-Type: application/x-www-form-urlencoded",
                              "Connection: close", "Cache-Control: no-cache"})
            QVERIFY2(headers.contains(QString::fromLatin1(h)), h);
    }

    void theLogMasksThePassword()
    {
        WebSimLauncher sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        ui::ScriptedMessages messages;
        QString answer;
        // The password holds an ampersand and a space: unless it travels as one field, the part
        // after the ampersand would escape the mask.
        QVERIFY(PostHttpForm(QStringLiteral("127.0.0.1"), sim.port(), QStringLiteral("LoginAction.asp"),
                             {{"UserName", "li"}, {"Password", "s3cr&t pw"}}, answer));
        const QString body = sim.requests().value(0).value("body").toString();
        QCOMPARE(body, QStringLiteral("UserName=li&Password=***"));
        // Password-like fields of any case, and auth ids, are kept out too.
        PostHttpForm(QStringLiteral("127.0.0.1"), sim.port(), QStringLiteral("LoginAction.asp"),
                     {{"UserName", "li"}, {"dbPASSWORD", "k3y"}, {"pwd", "p4ss"}, {"authId", "A77"}}, answer);
        QCOMPARE(sim.requests().value(1).value("body").toString(),
                 QStringLiteral("UserName=li&dbPASSWORD=***&pwd=***&authId=***"));
        // The raw log file is searched as well as the parsed requests. Only "s3cr" is looked for,
        // because the rest of that password changes when escaped and would not be found in its
        // typed form.
        QFile log(sim.logFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        for (const char *secret : {"s3cr", "k3y", "p4ss", "A77"})
            QVERIFY2(!logged.contains(secret), secret);
    }

    void aWholeBodyIsEscapedInPlace()
    {
        QTemporaryDir dir;
        QFile fixture(dir.filePath("fixture.json"));
        QVERIFY(fixture.open(QIODevice::WriteOnly));
        // The account name holds a space and the password a plus and a per cent sign, so the login
        // matches only if the simulator gets back exactly what was typed.
        fixture.write(R"({"accounts": {"王 五": "a+b%"}, "users": "1*王五", "roles": ""})");
        // Closing flushes the file before the simulator is started with it.
        fixture.close();
        WebSimLauncher sim;
        QVERIFY2(sim.start({"--fixture", fixture.fileName()}), qPrintable(sim.errorString()));
        ui::ScriptedMessages messages;
        QString body = QStringLiteral("UserName=王 五&Password=a+b%");
        QString answer;
        QVERIFY(PostHttpForm(QStringLiteral("127.0.0.1"), sim.port(), QStringLiteral("LoginAction.php"), body, answer));
        // The caller's string now holds the escaped text; posting it again would escape it a
        // second time.
        QCOMPARE(body, QStringLiteral("UserName=王+五&Password=a%2Bb%25"));
        // The fixture's roles are empty, so nothing follows the two bars.
        QCOMPARE(answer, QStringLiteral("1*王五||"));

        // Text GBK cannot hold is refused before anything is sent.
        body = QStringLiteral("UserName=\U0001F600");
        answer = QStringLiteral("unchanged");
        QVERIFY(!PostHttpForm(QStringLiteral("127.0.0.1"), sim.port(), QStringLiteral("LoginAction.php"), body, answer));
        QCOMPARE(answer, QStringLiteral("unchanged"));
        QCOMPARE(messages.texts().size(), 1);
        // Still only the request of the first post: the refused body never reached the simulator.
        QCOMPARE(sim.requests().size(), 1);
    }

    void failuresAreToldAndLeaveTheAnswer_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("captions");
        // One failure shows two boxes, in this order and both without a caption.
        const QStringList unreachable{"请检查目标通讯地址是否有效！", "通讯中的意外错误！"};
        // "closed" is no switch of the simulator; the test recognises the word and stops the
        // simulator itself.
        QTest::newRow("nobody listens") << QStringList{"closed"} << unreachable << QStringList{"", ""};
        QTest::newRow("dropped") << QStringList{"--drop"} << unreachable << QStringList{"", ""};
        // Ends through the 1500 ms exchange limit set in initTestCase, not through a closed
        // connection.
        QTest::newRow("stalled") << QStringList{"--stall"} << unreachable << QStringList{"", ""};
        // The body has the two bars of a login answer, to show that the status decides before the
        // text is looked at.
        QTest::newRow("error page holding ||")
            << QStringList{"--status", "500", "--answer", "CreateProjectFile=a||b"}
            << QStringList{"通讯中的意外错误！"} << QStringList{""};
        // Without a Content-Length the size of the answer cannot be checked, so the post is
        // refused even though the status is 200.
        QTest::newRow("chunked") << QStringList{"--chunked", "1"} << QStringList{"请检查您的网络配置是否有问题！"}
                                 << QStringList{"QBReport"};
        // The body must match the stated length exactly, so this row and the next, one too long
        // and one too short, end in the same message.
        QTest::newRow("bytes beyond the length") << QStringList{"--extra", "3"}
                                                 << QStringList{"接收的数据包大小有问题！"} << QStringList{"QBReport"};
        QTest::newRow("fewer bytes than stated") << QStringList{"--short", "3"}
                                                 << QStringList{"接收的数据包大小有问题！"} << QStringList{"QBReport"};
    }

    void failuresAreToldAndLeaveTheAnswer()
    {
        QFETCH(QStringList, switches);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, captions);
        WebSimLauncher sim;
        const bool closed = switches == QStringList{"closed"};
        QVERIFY2(sim.start(closed ? QStringList() : switches), qPrintable(sim.errorString()));
        if (closed)
            sim.stop();
        ui::ScriptedMessages messages;
        // Preset to a known text, so that a failed post that cleared or partly filled the answer
        // would be noticed.
        QString answer = QStringLiteral("unchanged");
        QVERIFY(!PostHttpForm(QStringLiteral("127.0.0.1"), sim.port(), QStringLiteral("CreateProjectFile.asp"),
                              {{"Content", "<P/>"}, {"ProjectName", "p"}}, answer));
        QCOMPARE(answer, QStringLiteral("unchanged"));
        QCOMPARE(messages.texts(), texts);
        // The global qualifier is needed because QFETCH has declared a local variable with the
        // helper's name.
        QCOMPARE(::captions(messages), captions);
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// not in a header.
QTEST_MAIN(TestPostHttpForm)
#include "tst_posthttpform.moc"
