/*
 * Runs the library's exports in process against a simulator and checks both what they write into
 * the caller's buffers and what the simulator received. A typical test starts the simulator, which
 * also writes a settings file naming its address, calls an export through guarded buffers and
 * compares the copied outcome with expected values. Fixtures are laid down before the simulator
 * starts. Settings, fixtures and registry live under one temporary folder, and the paths reach the
 * library through environment variables, so the hooks around each test must reset whatever a test
 * changes there.
 */
#include <cstring>
#include <vector>

#include <QtTest>

#include "bureaulauncher.h"
#include "gbk.h"
#include "perigate.h"
#include "registry.h"

// The exports of the gateway library against the bureau simulator on loopback.
namespace {

// Each field is followed by "~|~" and the text ends in "~@~". It is pure ASCII, so its byte count
// equals its character count and can be compared with the BodyLength header.
const QByteArray kConnectionTestBody = "3301000001~|~330100000001~|~9~|~19000101~|~0~|~0~|~20240101~|~~|~~@~";
// Gives a reply area of 2 x 65535 + 2 = 131072 bytes.
constexpr int32_t kCapacity = 65535;
constexpr char kGuard = '\x5a';

// Expected texts are written as Unicode here but come back from the library as GBK bytes, so they
// are converted before comparing.
QByteArray g(const QString &text)
{
    return gbk::encodeLossy(text);
}

// What an export handed back; the sentinels show what it left untouched.
struct Outcome {
    // The tests expect -1 for success and 0 for failure, so 1 matches neither.
    int32_t result = 1;
    int32_t code = 12345;
    // A failed call is expected to leave this at -7. A successful one has to replace it, even with
    // 0 for an empty payload.
    int32_t length = -7;
    QByteArray message;
    QByteArray payload;
    bool guardIntact = true;
};

// A caller's buffers: the reply area of 2 x capacity + 2 bytes with guard bytes behind
// it, and a message buffer that starts with a known text.
struct Buffers {
    // The whole vector starts as guard bytes. For capacity 3 the area is 8 bytes and the vector
    // 72, which leaves 64 guard bytes behind the area.
    explicit Buffers(int32_t capacity) : reply(std::size_t(2 * capacity + 2 + 64), kGuard), area(2 * capacity + 2)
    {
        std::strcpy(messageText, "untouched");
    }
    // Call this after the export and before the buffers go out of scope: it copies message and
    // payload into the outcome, which outlives them.
    void finish(Outcome &o) const
    {
        o.message = QByteArray(messageText);
        // With the length still at -7 the payload stays empty instead of being built from a
        // negative size.
        if (o.length >= 0)
            o.payload = QByteArray(reply.data(), o.length);
        // Starts at the first byte past the area, so a single byte written too far clears the
        // flag.
        for (std::size_t i = std::size_t(area); i < reply.size(); ++i)
            o.guardIntact = o.guardIntact && reply[i] == kGuard;
    }
    std::vector<char> reply;
    int32_t area;
    char messageText[1024];
    // The exports that take a pointer to the message pointer need a real variable to point at. It
    // refers to this object's own array, so a copied Buffers would still point into the original.
    char *message = messageText;
};

}  // namespace

class TestPerigate : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // One launcher serves all tests: startSim() starts it afresh and cleanup() stops it.
    BureauLauncher sim_;

    QString fixtures() const { return dir_.filePath("fixtures"); }

    // Rewrites the whole file in place. QVERIFY returns from this helper only, so after a failure
    // here the calling test runs on, though it is already marked as failed.
    void writeIni(const QString &tc, const QString &cnc, const QString &fallback,
                  const QString &areaCode = QStringLiteral("330100"))
    {
        QFile file(dir_.filePath("perigate.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The four values are filled in by number, not by position: AreaCode comes first in the
        // text but is the fourth argument. The QFile destructor flushes the text, so the next
        // request finds it complete.
        file.write(g(QStringLiteral("[perigate]\r\nAreaCode=%4\r\nTC=%1\r\nCNC=%2\r\nDefault=%3\r\n")
                         .arg(tc, cnc, fallback, areaCode)));
    }
    void writeFixture(const QString &name, const QByteArray &content)
    {
        // init() removes this folder before each test, so it has to be created again here.
        QVERIFY(QDir().mkpath(fixtures()));
        QFile file(QDir(fixtures()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // Starts the simulator with the given switches and points every line at it.
    bool startSim(const QStringList &arguments = {})
    {
        if (!sim_.start(QStringList{"--fixtures", fixtures()} + arguments)) {
            qWarning() << sim_.errorString();
            return false;
        }
        // Written after the start, since the address is taken from the running simulator. Tests
        // that need a missing entry overwrite the file after this call.
        writeIni(sim_.address(), sim_.address(), sim_.address());
        return true;
    }

    // The common call with an empty second argument and user "u". Line and capacity can be varied;
    // the outcome is copied out before the buffers are destroyed.
    Outcome send(const char *transCode, const QByteArray &body, const char *line = "TC",
                 int32_t capacity = kCapacity)
    {
        Outcome o;
        Buffers b(capacity);
        o.result = SendDeptMsg(transCode, "", "u", body.constData(), line, &o.code, &b.message, b.reply.data(),
                               capacity, &o.length);
        b.finish(o);
        return o;
    }

private slots:
    void initTestCase()
    {
        // Set once for the whole run; the file behind the path is what changes from test to test.
        qputenv("TAVIMO_PERIGATE_INI", dir_.filePath("perigate.ini").toLocal8Bit());
    }
    void init()
    {
        // Leftover fixtures would change the simulator's answers, and a leftover registry would
        // hide whether a call wrote its defaults.
        QDir(fixtures()).removeRecursively();
        QDir(dir_.filePath("registry")).removeRecursively();
        // Set before each test and not once, because unwritableRegistryDoesNotStopCall() points it
        // at an unusable path.
        qputenv("TAVIMO_REGISTRY_DIR", dir_.filePath("registry").toLocal8Bit());
    }
    void cleanup()
    {
        sim_.stop();
        // The timeout row of failures() shortens the block time; left in place it would make
        // slowAnswerWithinBlockTime() fail.
        qunsetenv("TAVIMO_BLOCKTIME");
    }

    void sendDeptMsgReturnsPayload()
    {
        QVERIFY(startSim());
        const Outcome o = send("1336411", kConnectionTestBody);
        QCOMPARE(o.result, -1);
        QCOMPARE(o.code, 0);
        QCOMPARE(o.payload, QByteArray("0~|~~@~"));
        // Success does not touch the message buffer, so callers cannot look for a success text
        // there.
        QCOMPARE(o.message, QByteArray("untouched"));

        const QList<QJsonObject> log = sim_.requests();
        QCOMPARE(log.size(), 1);
        // Line "TC" reaches the service CONSOLE; sendDeptMsgEx() checks that "CNC" reaches
        // NETAGENT.
        QCOMPARE(log[0]["service"].toString(), "CONSOLE");
        QCOMPARE(log[0]["transCode"].toString(), "1336411");
        const QJsonObject header = log[0]["header"].toObject();
        QCOMPARE(header["AreaCode"].toString(), "330100");
        QCOMPARE(header["UserName"].toString(), "u");
        QCOMPARE(header["BodyLength"].toString(), QString::number(kConnectionTestBody.size()));
        QCOMPARE(header["ReturnCode"].toString(), "0000");
        QCOMPARE(log[0]["body"].toString(), QString::fromLatin1(kConnectionTestBody));
    }

    // Each row pairs a way of failing with the code and text the caller must see. Code -2 stands
    // for no address, -3 for no connection, -1 for a connection that broke or timed out during the
    // exchange, and 0 for an answer that arrived but was a refusal or too short.
    void failures_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("stopSim");
        QTest::addColumn<QByteArray>("blockTime");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // The refusal's code and text are joined as "0009:拒绝", while the code output is 0 just as
        // on success. Only the result tells the two apart.
        QTest::newRow("refusal") << QStringList{"--fault-code", "0009", "--fault-message", "拒绝"} << QByteArray("TC")
                                 << false << QByteArray() << 0 << "0009:拒绝";
        QTest::newRow("no address") << QStringList() << QByteArray("XX") << false << QByteArray() << -2
                                    << "获取TUXEDO服务器ip:port失败";
        QTest::newRow("stopped") << QStringList() << QByteArray("TC") << true << QByteArray() << -3
                                 << "连接失败（网络不通或Tuxedo系统服务问题）!";
        QTest::newRow("dropped") << QStringList{"--fault-drop"} << QByteArray("CNC") << false << QByteArray() << -1
                                 << "向TUXEDO服务器传送数据失败!12";
        // The delay far outlasts the shortened block time, so the call gives up first. The text
        // differs from the dropped connection's in its last number, 13 against 12.
        QTest::newRow("timeout") << QStringList{"--fault-delay", "3000"} << QByteArray("TC") << false
                                 << QByteArray("0.3") << -1 << "向TUXEDO服务器传送数据失败!13";
        QTest::newRow("short reply") << QStringList{"--fault-short", "100"} << QByteArray("TC") << false
                                     << QByteArray() << 0
                                     << "TUXEDO服务器返回的数据不完整：应答只有100字节，不足256字节的报文头!";
    }
    void failures()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QByteArray, line);
        QFETCH(bool, stopSim);
        QFETCH(QByteArray, blockTime);
        QFETCH(int, code);
        QFETCH(QString, message);
        QVERIFY(startSim(simArgs));
        // No entry is named XX, so the line would be served by Default. Blanking that one leaves
        // it without an address.
        if (line == "XX")
            writeIni(sim_.address(), sim_.address(), QString());
        // Stopped after the settings were written, so they still name an address where nothing
        // listens any more.
        if (stopSim)
            sim_.stop();
        if (!blockTime.isEmpty())
            qputenv("TAVIMO_BLOCKTIME", blockTime);

        const Outcome o = send("1336411", kConnectionTestBody, line.constData());
        QCOMPARE(o.result, 0);
        QCOMPARE(o.code, code);
        QCOMPARE(o.message, g(message));
        // On failure the length keeps the caller's value, so it must not be read as a size.
        QCOMPARE(o.length, -7);
    }

    // Leaves the block time at its default, which has to be long enough for a delay of 300.
    void slowAnswerWithinBlockTime()
    {
        QVERIFY(startSim({"--fault-delay", "300"}));
        const Outcome o = send("1336411", kConnectionTestBody);
        QCOMPARE(o.result, -1);
        QCOMPARE(o.payload, QByteArray("0~|~~@~"));
    }

    void faultsStartAfterK()
    {
        // With the fault starting after 1 request, the first call succeeds and the second is
        // refused. Both appear in the log, so a refusal counts as a received request.
        QVERIFY(startSim({"--fault-after", "1", "--fault-code", "0009", "--fault-message", "拒绝"}));
        QCOMPARE(send("1336411", kConnectionTestBody).result, -1);
        const Outcome o = send("1336411", kConnectionTestBody);
        QCOMPARE(o.result, 0);
        QCOMPARE(o.message, g("0009:拒绝"));
        QCOMPARE(sim_.requests().size(), 2);
    }

    // The limit is 2 x capacity + 2 bytes: capacity 3 lets 8 of the 20 letters through, capacity 9
    // gives exactly 20, and capacity 100 gives 202, so nothing is cut.
    void payloadCutToReplyBuffer_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("cut") << 3 << QByteArray("ABCDEFGH");
        QTest::newRow("exact fit") << 9 << QByteArray("ABCDEFGHIJKLMNOPQRST");
        QTest::newRow("room") << 100 << QByteArray("ABCDEFGHIJKLMNOPQRST");
    }
    void payloadCutToReplyBuffer()
    {
        QFETCH(int, capacity);
        QFETCH(QByteArray, payload);
        writeFixture("connection-test.txt", "ABCDEFGHIJKLMNOPQRST");
        QVERIFY(startSim());
        const Outcome o = send("1336411", kConnectionTestBody, "TC", capacity);
        QCOMPARE(o.result, -1);
        // The reported length is that of the cut payload, not of the full answer. Cutting is not
        // an error, as the result stays -1.
        QCOMPARE(o.length, payload.size());
        QCOMPARE(o.payload, payload);
        QVERIFY(o.guardIntact);
    }

    void unknownTransactionIsRefused()
    {
        QVERIFY(startSim());
        const Outcome o = send("7777777", "x~|~~@~");
        QCOMPARE(o.result, 0);
        QCOMPARE(o.code, 0);
        // The refusal comes from the simulator and takes the same path as any other: code 0 and
        // the text after its own number.
        QCOMPARE(o.message, g("9999:不支持的交易：7777777"));
    }

    void getUserInfo_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("message");
        // The five reply values of the account each get a "~|~" behind them, so the empty third
        // one shows as two separators in a row.
        QTest::newRow("known") << QByteArray("pw") << -1
                               << QByteArray("33010000~|~x~|~~|~3301000001~|~330100000001~|~~@~") << "untouched";
        QTest::newRow("wrong password") << QByteArray("wrong") << 0 << QByteArray() << "0001:用户名或密码错误";
    }
    void getUserInfo()
    {
        QFETCH(QByteArray, password);
        QFETCH(int, result);
        QFETCH(QByteArray, payload);
        QFETCH(QString, message);
        // The account stores the MD5 of "pw" in upper-case hex, the same form in which the library
        // sends the password.
        writeFixture("accounts.json", R"({"accounts": [{"login": "a", "passwordMd5": "8FE4C11451281C094A6578E6DDBF5EED",
                                          "reply": ["33010000", "x", "", "3301000001", "330100000001"]}]})");
        QVERIFY(startSim());
        Outcome o;
        Buffers b(kCapacity);
        o.result = SendDeptGetUserInfo("a", password.constData(), "0", "TC", &o.code, &b.message, b.reply.data(),
                                       kCapacity, &o.length);
        b.finish(o);
        QCOMPARE(o.result, result);
        QCOMPARE(o.code, 0);
        QCOMPARE(o.payload, payload);
        QCOMPARE(o.message, g(message));

        const QList<QJsonObject> log = sim_.requests();
        QCOMPARE(log.size(), 1);
        // The export picks this transaction itself; the caller passes none.
        QCOMPARE(log[0]["transCode"].toString(), "1300001");
        // The login doubles as the header's user name, unlike the other exports, where the user is
        // an argument of its own.
        QCOMPARE(log[0]["header"].toObject()["UserName"].toString(), "a");
        QCOMPARE(log[0]["header"].toObject()["AreaCode"].toString(), "330100");
        if (password == "pw")
            QCOMPARE(log[0]["body"].toString(), "a~|~8FE4C11451281C094A6578E6DDBF5EED~|~1~|~0~@~");
    }

    // The payload is what follows the first "<B>": "head<B>tail<B>x" yields the 8 bytes
    // "tail<B>x", with the second marker kept as data. Without a marker the payload is empty and
    // the call still succeeds.
    void sendDeptMsgEx_data()
    {
        QTest::addColumn<QByteArray>("fixture");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("no marker") << QByteArray("0~|~~@~") << QByteArray();
        QTest::newRow("after first marker") << QByteArray("head<B>tail<B>x") << QByteArray("tail<B>x");
        QTest::newRow("nothing after marker") << QByteArray("head<B>") << QByteArray();
    }
    void sendDeptMsgEx()
    {
        QFETCH(QByteArray, fixture);
        QFETCH(QByteArray, payload);
        writeFixture("connection-test.txt", fixture);
        QVERIFY(startSim());
        Outcome o;
        Buffers b(kCapacity);
        // The argument order differs from SendDeptMsg: reply, capacity and length come before the
        // code, and the message is a plain buffer instead of a pointer to one.
        o.result = SendDeptMsgEx("1336411", "", "u", kConnectionTestBody.constData(), "CNC", b.reply.data(), kCapacity,
                                 &o.length, &o.code, b.messageText);
        b.finish(o);
        QCOMPARE(o.result, -1);
        QCOMPARE(o.code, 0);
        // For an empty payload the length has to be set to 0, not left at -7.
        QCOMPARE(o.length, payload.size());
        QCOMPARE(o.payload, payload);
        QCOMPARE(sim_.requests().value(0)["service"].toString(), "NETAGENT");
    }

    void sendDeptMsgCus_data()
    {
        QTest::addColumn<bool>("withPort");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("code");
        QTest::newRow("host and port") << true << -1 << 0;
        QTest::newRow("host only falls back to the line") << false << 0 << -2;
    }
    void sendDeptMsgCus()
    {
        QFETCH(bool, withPort);
        QFETCH(int, result);
        QFETCH(int, code);
        QVERIFY(startSim());
        // All three entries are blank, so a successful call can only have used the host and port
        // passed in. With an empty port the line is looked up instead, which ends in -2.
        writeIni(QString(), QString(), QString());
        const QByteArray port = withPort ? QByteArray::number(sim_.port()) : QByteArray();
        Outcome o;
        Buffers b(kCapacity);
        o.result = SendDeptMsgCus("1336411", "", "u", kConnectionTestBody.constData(), "TC", "127.0.0.1",
                                  port.constData(), &o.code, &b.message, b.reply.data(), kCapacity, &o.length);
        b.finish(o);
        QCOMPARE(o.result, result);
        QCOMPARE(o.code, code);
    }

    void connectTest_data()
    {
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<bool>("stopSim");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("connected") << true << false << -1 << "连接测试成功";
        QTest::newRow("no address") << false << false << 0 << "获取TUXEDO服务器IP:PORT失败";
        QTest::newRow("stopped") << true << true << 0 << "连接失败（网络不通或Tuxedo系统服务问题）!";
    }
    void connectTest()
    {
        QFETCH(bool, withAddress);
        QFETCH(bool, stopSim);
        QFETCH(int, result);
        QFETCH(QString, message);
        QVERIFY(startSim());
        // The line name passed below is empty, so the address has to come from Default; filled TC
        // and CNC entries do not help.
        if (!withAddress)
            writeIni(sim_.address(), sim_.address(), QString());
        if (stopSim)
            sim_.stop();
        char text[1024] = "untouched";
        char *pointer = text;
        // Unlike the sending exports, this one writes its text on success too.
        QCOMPARE(ConnectTest("", &pointer), result);
        QCOMPARE(QByteArray(text), g(message));
        // The test must stop at connecting: no request may reach the simulator, even when it is
        // running.
        QVERIFY(sim_.requests().isEmpty());
    }

    // The settings are kept between requests: a file rewritten in place with a
    // value of the same length, long after the last read or at once, is still seen.
    void changedIniSeenByNextRequest()
    {
        QVERIFY(startSim());
        QCOMPARE(send("1336411", kConnectionTestBody).result, -1);
        // Lets the last read of the settings grow old before the file is rewritten.
        QTest::qWait(300);
        QCOMPARE(send("1336411", kConnectionTestBody).result, -1);
        writeIni(sim_.address(), sim_.address(), sim_.address(), "330199");
        QCOMPARE(send("1336411", kConnectionTestBody).result, -1);
        // Rewritten straight after the previous request read the file. "330188" is as long as
        // "330199", so the file size does not give the change away.
        writeIni(sim_.address(), sim_.address(), sim_.address(), "330188");
        QCOMPARE(send("1336411", kConnectionTestBody).result, -1);
        const QList<QJsonObject> log = sim_.requests();
        QCOMPARE(log.size(), 4);
        QCOMPARE(log[1]["header"].toObject()["AreaCode"].toString(), "330100");
        QCOMPARE(log[2]["header"].toObject()["AreaCode"].toString(), "330199");
        QCOMPARE(log[3]["header"].toObject()["AreaCode"].toString(), "330188");
    }

    void registryDefaultsWritten()
    {
        QVERIFY(startSim());
        // init() removed the registry folder, so the values read below must have been written by
        // this call.
        QCOMPARE(send("1336411", kConnectionTestBody).result, -1);
        TRegistry reg(RegistryHive::LocalMachine);
        QVERIFY(reg.OpenKey("\\Software\\BEA systems\\Tuxedo", false));
        QCOMPARE(reg.ReadString("VERSION"), "7.1");
        QVERIFY(reg.OpenKey("\\Software\\BEA systems\\Tuxedo\\7.1\\Environment", false));
        const QString tuxDir = reg.ReadString("TUXDIR");
        QVERIFY2(tuxDir.endsWith("/tuxedo") && !tuxDir.contains("//"), qPrintable(tuxDir));
        // Both paths are made canonical, since the same folder may be spelled differently, for
        // example through a symbolic link.
        QCOMPARE(QFileInfo(QFileInfo(tuxDir).path()).canonicalFilePath(),
                 QFileInfo(qEnvironmentVariable("TAVIMO_BIN_DIR")).canonicalFilePath());
        QCOMPARE(reg.ReadString("NLSPATH"), tuxDir + "/locale");
    }

    void usableTuxDirKept()
    {
        QVERIFY(startSim());
        {
            // The scope ends this writer before the request runs. The check afterwards uses a new
            // object, so it reads what is stored, not what this one holds.
            TRegistry reg(RegistryHive::LocalMachine);
            QVERIFY(reg.OpenKey("\\Software\\BEA systems\\Tuxedo\\7.1\\Environment", true));
            // The temporary folder exists, which makes it a usable TUXDIR. "kept" is a marker that
            // any rewriting of the defaults would replace.
            QVERIFY(reg.WriteString("TUXDIR", dir_.path()));
            QVERIFY(reg.WriteString("NLSPATH", "kept"));
        }
        QCOMPARE(send("1336411", kConnectionTestBody).result, -1);
        TRegistry reg(RegistryHive::LocalMachine);
        QVERIFY(reg.OpenKey("\\Software\\BEA systems\\Tuxedo\\7.1\\Environment", false));
        QCOMPARE(reg.ReadString("NLSPATH"), "kept");
        QCOMPARE(reg.ReadString("TUXDIR"), dir_.path());
    }

    void unwritableRegistryDoesNotStopCall()
    {
        QVERIFY(startSim());
        QFile blocker(dir_.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A regular file sits where a folder is needed, so creating the registry fails even for a
        // user whom permissions would not stop.
        qputenv("TAVIMO_REGISTRY_DIR", dir_.filePath("blocker/registry").toLocal8Bit());
        const Outcome o = send("1336411", kConnectionTestBody);
        QCOMPARE(o.result, -1);
        QCOMPARE(o.payload, QByteArray("0~|~~@~"));
        QVERIFY(!QFile::exists(TRegistry::HiveFile(RegistryHive::LocalMachine)));
    }
};

// The tests need no windows, so a core application is enough. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPerigate)
#include "tst_perigate.moc"
