/*
 * Checks TIniFile against real files, from defaults and GBK text to rewriting, refusal and
 * deletion. Each test makes its own temporary folder, so no file passes from one test to another.
 * Most tests write through the object and read back through it, which goes to the disk each time;
 * some also look at the raw bytes.
 */
#include <QtTest>

#include "gbk.h"
#include "inifile.h"

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    // load treats the missing file as an empty one, so both reads give the default passed in and
    // no section is found.
    void missingFileGivesDefaults()
    {
        QTemporaryDir dir;
        TIniFile ini(dir.filePath("config.ini"));
        QCOMPARE(ini.ReadString("DATEBASE_1", "DBName", "bdcjzy"), QString("bdcjzy"));
        QCOMPARE(ini.ReadInteger("DATEBASE_1", "DBPort", 3306), 3306);
        QVERIFY(!ini.SectionExists("DATEBASE_1"));
    }
    void gbkSectionAndValueRoundTrip()
    {
        QTemporaryDir dir;
        TIniFile ini(dir.filePath("config.ini"));
        QVERIFY(ini.WriteString("单位", "名称", "不动产公司"));
        QVERIFY(ini.WriteString("DATABASE_DWMC", "DATEBASE_1", "甲单位"));
        // A second object reads the value, so it can only have come from the file.
        QCOMPARE(TIniFile(ini.FileName()).ReadString("单位", "名称", {}), QString("不动产公司"));
        QFile f(ini.FileName());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The raw bytes show that the text is stored as GBK; a round trip alone would also pass
        // with another encoding.
        const QByteArray raw = f.readAll();
        QVERIFY(raw.contains(gbk::encode("[单位]").value()));
        QVERIFY(raw.contains(gbk::encode("甲单位").value()));
    }
    void nonNumericIntegerGivesDefault()
    {
        QTemporaryDir dir;
        TIniFile ini(dir.filePath("config.ini"));
        // The letter o makes the text neither decimal nor 0x-prefixed, so the default comes back.
        ini.WriteString("DATEBASE_1", "DBPort", "33o6");
        QCOMPARE(ini.ReadInteger("DATEBASE_1", "DBPort", 3306), 3306);
        ini.WriteInteger("DATEBASE_1", "DBPort", 3307);
        QCOMPARE(ini.ReadInteger("DATEBASE_1", "DBPort", 3306), 3307);
    }
    void namesIgnoreCaseAndRewriteKeepsOtherLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("; comment\r\n[General]\r\nLastLogin = admin\r\nautoUpgrade=0\r\n\r\n[Other]\r\nx=1\r\n");
        f.close();
        TIniFile ini(path);
        QCOMPARE(ini.ReadString("general", "lastlogin", {}), QString("admin"));
        QVERIFY(!ini.ReadBool("GENERAL", "autoUpgrade", true));
        QVERIFY(ini.WriteString("general", "LastLogin", "张三"));
        QVERIFY(ini.WriteString("general", "New", "v"));
        QCOMPARE(ini.ReadString("General", "LastLogin", {}), QString("张三"));
        QCOMPARE(ini.ReadString("Other", "x", {}), QString("1"));
        // The key added last is listed after autoUpgrade, still inside its own section.
        QCOMPARE(ini.ReadSection("general"), QStringList({"LastLogin", "autoUpgrade", "New"}));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("; comment\r\n"));
    }
    void valueOutsideGbkIsRefused()
    {
        QTemporaryDir dir;
        TIniFile ini(dir.filePath("config.ini"));
        QVERIFY(ini.WriteString("a", "k", "1"));
        QVERIFY(!ini.WriteString("a", "k", "€"));
        QVERIFY(!ini.LastError().isEmpty());
        // The old value survives because encoding fails before the file is opened for writing.
        QCOMPARE(ini.ReadString("a", "k", {}), QString("1"));
    }
    void eraseAndDelete()
    {
        QTemporaryDir dir;
        TIniFile ini(dir.filePath("c.ini"));
        ini.WriteString("a", "k1", "1");
        ini.WriteString("a", "k2", "2");
        ini.WriteString("b", "k", "3");
        QVERIFY(ini.DeleteKey("a", "k1"));
        QCOMPARE(ini.ReadSection("a"), QStringList({"k2"}));
        // The capital letter checks that erasing ignores case too.
        QVERIFY(ini.EraseSection("A"));
        QCOMPARE(ini.ReadSections(), QStringList({"b"}));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
