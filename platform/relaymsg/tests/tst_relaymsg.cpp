/*
 * Runs SendDeptMsgD against a simulator process and compares both its results and what the
 * simulator logged. Each data row says how the simulator is started, whether its address is put in
 * the registry, and which result, return code and message must come back. The registry folder is
 * emptied before each row and the simulator stopped after it, so rows do not affect each other.
 */
#include <cstring>

#include <QtTest>

#include "bureaulauncher.h"
#include "gbk.h"
#include "registry.h"
#include "relaymsg.h"

// The relay library's request against the bureau simulator, addressed through the
// workstation's chosen gateway in the user's registry.
class TestRelayMsg : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    BureauLauncher sim_;

    void setWsnAddr(const QString &address)
    {
        // Stores the address in the place where relayAddress() looks for it, creating the key on
        // first use.
        TRegistry reg(RegistryHive::CurrentUser);
        QVERIFY(reg.OpenKey("\\Software\\NvdsOrlent\\Environment", true));
        QVERIFY(reg.WriteString("WSNADDR", address));
    }

private slots:
    void init()
    {
        // Removes an address left by an earlier row; the "no address" row depends on this.
        QDir(dir_.filePath("registry")).removeRecursively();
        qputenv("TAVIMO_REGISTRY_DIR", dir_.filePath("registry").toLocal8Bit());
    }
    // QtTest runs this after each row, also when a check in the row has failed.
    void cleanup() { sim_.stop(); }

    void sendDeptMsgD_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << QStringList() << true << -1 << 0 << "";
        // A refusal still returns code 0; only the false result and the "code:text" message tell
        // it from success.
        QTest::newRow("refused") << QStringList{"--fault-code", "0009", "--fault-message", "拒绝"} << true << 0 << 0
                                 << "0009:拒绝";
        // The simulator runs here as well, but its address is not stored, so the call must fail
        // with -2 before reaching it.
        QTest::newRow("no address") << QStringList() << false << 0 << -2 << "获取TUXEDO服务器ip:port失败";
    }
    void sendDeptMsgD()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(bool, withAddress);
        QFETCH(int, result);
        QFETCH(int, code);
        QFETCH(QString, message);
        // Started before setWsnAddr, which needs the address of the running simulator.
        QVERIFY2(sim_.start(simArgs), qPrintable(sim_.errorString()));
        if (withAddress)
            setWsnAddr(sim_.address());

        // Neither start value is an expected result, so a missing write to returnCode or an
        // unwanted one to length shows up.
        int32_t returnCode = 1, length = -7;
        char text[1024] = "untouched";
        char reply[256] = {};
        const char *body = "3301000001~|~330100000001~|~9~|~~@~";
        // Capacity 127 matches the reply buffer: 2 x 127 + 2 = 256 bytes.
        QCOMPARE(SendDeptMsgD("1336411", "330100", "330100000001", "", body, "FORMAL", &returnCode, text, reply, 127,
                              &length),
                 result);
        QCOMPARE(returnCode, code);
        // On success this also proves that "untouched" was overwritten with an empty text.
        QCOMPARE(QByteArray(text), gbk::encodeLossy(message));
        if (result == 0) {
            QCOMPARE(length, -7);
            return;
        }
        // Built from the reported length, so a wrong length fails the check even if the bytes are
        // right.
        QCOMPARE(QByteArray(reply, length), QByteArray("0~|~~@~"));
        const QList<QJsonObject> log = sim_.requests();
        QCOMPARE(log.size(), 1);
        const QJsonObject header = log[0]["header"].toObject();
        QCOMPARE(header["AreaCode"].toString(), "330100");
        QCOMPARE(header["UserName"].toString(), "");
        QCOMPARE(header["RelayMode"].toString(), "FORMAL");
        QCOMPARE(header["RelayEnterprise"].toString(), "330100000001");
        QCOMPARE(log[0]["body"].toString(), QString::fromLatin1(body));
        // The relay library leaves the gateway library's client settings alone.
        QVERIFY(!QFile::exists(TRegistry::HiveFile(RegistryHive::LocalMachine)));
    }
};

QTEST_GUILESS_MAIN(TestRelayMsg)
#include "tst_relaymsg.moc"
