/*
 * Copies the shared library into a fresh folder, puts settings beside it and calls its export
 * through dlopen, to show that settings and registry defaults follow the folder the library was
 * loaded from. The settings override has to be unset first, or the copy would not look beside
 * itself. The simulator's log and the registry are then compared with that folder.
 */
#include <cstdint>
#include <dlfcn.h>

#include <QtTest>

#include "bureaulauncher.h"
#include "registry.h"

// The library as a program loads it: from its own folder, configured by the
// "perigate.ini" beside it, with no test override.
class TestPerigateCopy : public QObject {
    Q_OBJECT
    using SendDeptMsgFn = int32_t (*)(const char *, const char *, const char *, const char *, const char *,
                                      int32_t *, char **, void *, int32_t, int32_t *);

private slots:
    void configurationBesideTheLibrary()
    {
        QTemporaryDir dir;
        qunsetenv("TAVIMO_PERIGATE_INI");
        qputenv("TAVIMO_REGISTRY_DIR", dir.filePath("registry").toLocal8Bit());
        BureauLauncher sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));

        const QString folder = dir.filePath("program");
        QVERIFY(QDir().mkpath(folder));
        const QString library = folder + "/libperigate.so";
        QVERIFY(QFile::copy(PERIGATE_LIBRARY, library));
        QFile ini(folder + "/perigate.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Has no TC or CNC entry: the call below passes a null line and must end up at Default.
        ini.write(QStringLiteral("[perigate]\r\nAreaCode=123456\r\nDefault=%1\r\n").arg(sim.address()).toLatin1());
        ini.close();

        void *handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(handle, dlerror());
        auto send = reinterpret_cast<SendDeptMsgFn>(dlsym(handle, "SendDeptMsg"));
        QVERIFY(send);
        int32_t code = 1, length = 0;
        char text[1024] = "";
        char *message = text;
        char reply[64] = {};
        // Capacity 31 needs 2 x 31 + 2 = 64 bytes, exactly the size of reply. The null user is
        // sent as "perigate".
        const int32_t result =
            send("1336411", nullptr, nullptr, "x~|~y~|~9~|~~@~", nullptr, &code, &message, reply, 31, &length);
        // The results are already in local buffers, so they stay valid after the library is
        // unloaded.
        dlclose(handle);
        QCOMPARE(result, -1);
        QCOMPARE(QByteArray(reply, length), QByteArray("0~|~~@~"));

        const QList<QJsonObject> log = sim.requests();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0]["header"].toObject()["AreaCode"].toString(), "123456");
        QCOMPARE(log[0]["header"].toObject()["UserName"].toString(), "perigate");

        TRegistry reg(RegistryHive::LocalMachine);
        QVERIFY(reg.OpenKey("\\Software\\BEA systems\\Tuxedo\\7.1\\Environment", false));
        QCOMPARE(reg.ReadString("TUXDIR"), folder + "/tuxedo");
        QCOMPARE(reg.ReadString("NLSPATH"), folder + "/tuxedo/locale");
    }
};

QTEST_GUILESS_MAIN(TestPerigateCopy)
#include "tst_perigatecopy.moc"
