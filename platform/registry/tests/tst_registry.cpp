/*
 * Checks the registry store through its public methods, against real INI files in a temporary
 * folder. init() points the store at that folder and removes both hive files, so each test starts
 * with empty hives.
 */
#include <QtTest>

#include "registry.h"

class TestRegistry : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
private slots:
    void init()
    {
        // Must come before the HiveFile calls below, which build their paths from this variable.
        qputenv("TAVIMO_REGISTRY_DIR", dir_.path().toLocal8Bit());
        QFile::remove(TRegistry::HiveFile(RegistryHive::LocalMachine));
        QFile::remove(TRegistry::HiveFile(RegistryHive::CurrentUser));
    }
    void openWithoutCreateFails()
    {
        TRegistry reg(RegistryHive::LocalMachine);
        QVERIFY(!reg.OpenKey("Software\\ODBC\\ODBC.INI\\x", false));
        QVERIFY(!reg.LastError().isEmpty());
        // A refused open must not leave a hive file behind.
        QVERIFY(!QFile::exists(TRegistry::HiveFile(RegistryHive::LocalMachine)));
    }
    void createWriteReadAcrossInstances()
    {
        {
            // The inner scope ends the writing object, so the checks after it can only succeed
            // through the file.
            TRegistry reg(RegistryHive::LocalMachine);
            QVERIFY(reg.OpenKey("\\Software\\ODBC\\ODBC.INI\\BDCJZY_DataSousce_bdcjzy", true));
            QVERIFY(reg.WriteString("CHARSET", "gbk"));
            QVERIFY(reg.WriteInteger("Count", 5));
        }
        TRegistry reg(RegistryHive::LocalMachine);
        // No section was created for this key itself; it exists because a deeper one does, and the
        // case differs too.
        QVERIFY(reg.KeyExists("software\\odbc\\odbc.ini"));
        QVERIFY(reg.OpenKey("SOFTWARE\\ODBC\\ODBC.INI\\bdcjzy_datasousce_BDCJZY", false));
        QCOMPARE(reg.ReadString("charset"), QString("gbk"));
        QCOMPARE(reg.ReadInteger("Count"), 5);
        QVERIFY(!reg.ValueExists("PWD"));
        // The names keep the case they were written in, and the "@key" marker does not show.
        QCOMPARE(reg.GetValueNames(), QStringList({"CHARSET", "Count"}));
        // The leading backslash is needed: a key is open, and without it the path would be looked
        // up below that key.
        QVERIFY(reg.OpenKey("\\Software\\ODBC", false));
        QCOMPARE(reg.GetKeyNames(), QStringList({"ODBC.INI"}));
        // hives are apart
        TRegistry user(RegistryHive::CurrentUser);
        QVERIFY(!user.KeyExists("Software\\ODBC"));
    }
    void deleteKeyRemovesSubKeys()
    {
        TRegistry reg(RegistryHive::CurrentUser);
        QVERIFY(reg.OpenKey("A\\B\\C", true));
        QVERIFY(reg.WriteString("v", "1"));
        // Without closing, "A\B" would resolve to "A\B\C\A\B".
        reg.CloseKey();
        QVERIFY(reg.DeleteKey("A\\B"));
        QVERIFY(!reg.KeyExists("A\\B\\C"));
        QVERIFY(!reg.DeleteKey("A\\B"));
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
