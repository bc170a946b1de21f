/*
 * Checks the settings stored in the database and in config.ini, the unit data loaded from them and
 * the connection that uses them. One group of functions scrambles setting values and another
 * stores them as they are. The tests share the database, the ini file and the program's globals
 * and run in the order written. Later ones build on earlier ones: the last test looks up the
 * enterprise that unitInfo() inserted.
 */
#include <QtTest>

#include "datamodule.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "sysparams.h"
#include "testdatabase.h"

namespace {
// Counts the requests to end the program. With countTermination() as the handler, saveDbSettings()
// can provoke one and carry on.
int terminations = 0;
void countTermination() { ++terminations; }
}  // namespace

// The settings table with its scrambler, the unit identity and config.ini.
class TestSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Destroyed before db_, as it is declared after it.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;


private slots:
    void initTestCase()
    {
        SetTerminateHandler(countTermination);
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
    }

    void scramblerRoundTrip()
    {
        QString all;
        // 33 to 127 is the range the scrambler works in; its output has to stay inside that range
        // and keep the length.
        for (int c = 33; c <= 127; ++c)
            all.append(QChar(c));
        const QString scrambled = EncryptStr(all);
        QVERIFY(scrambled != all);
        QCOMPARE(scrambled.size(), all.size());
        for (QChar c : scrambled)
            QVERIFY(c.unicode() >= 33 && c.unicode() <= 127);
        QCOMPARE(DecryptStr(scrambled), all);
        // the same text at another position scrambles differently
        const QString a4 = EncryptStr("aaaa");
        // Repeated characters must not all map to the same one, so the position takes part in the
        // scrambling.
        QVERIFY(a4.count(a4.at(0)) < 4);
        QCOMPARE(DecryptStr(EncryptStr("")), QString());
        QCOMPARE(DecryptStr(EncryptStr("   ")), QString());
        // Characters outside 33 to 127, spaces and Chinese among them, are dropped and do not come
        // back. A value that needs them cannot be stored through this pair.
        QCOMPARE(DecryptStr(EncryptStr("a b单位c")), QString("abc"));
    }

    void sysParamTable()
    {
        // "0" is the answer for a key that is not there, so callers cannot tell it from a stored
        // "0".
        QCOMPARE(GetSysParam(100, "no_such_key"), QString("0"));
        QCOMPARE(GetSysParam("", "dwsx"), QString("0"));
        QVERIFY(SetSysParam("100", "dwsx", "01000"));
        // A key that is not in the table is inserted, with this fixed text as its name.
        QCOMPARE(db_->count("select count(*) from bm_xtqxkz where MKBM=100 and BLBM='dwsx' and BLM='新增变量'"), 1);
        // The value is stored scrambled, so a search for the plain text finds nothing.
        QVERIFY(db_->count("select count(*) from bm_xtqxkz where MKBM=100 and BLBM='dwsx' and BLZ='01000'") == 0);
        QCOMPARE(GetSysParam(100, "dwsx"), QString("01000"));
        QVERIFY(SetSysParam("100", "dwsx", "11000"));
        QCOMPARE(GetSysParam(100, "dwsx"), QString("11000"));
        // Setting the key again updated its row instead of adding one.
        QCOMPARE(db_->count("select count(*) from bm_xtqxkz where MKBM=100 and BLBM='dwsx'"), 1);
        // an empty value writes nothing
        QVERIFY(SetSysParam("100", "empty_key", ""));
        QCOMPARE(db_->count("select count(*) from bm_xtqxkz where BLBM='empty_key'"), 0);
        // a code holding a quote is a value, not SQL
        QCOMPARE(GetSysParam(100, "x' or '1'='1"), QString("0"));
    }

    void keyStoredTwiceReadsUnset()
    {
        // With the primary key in place the table would refuse the second row. It stays dropped
        // for the tests that follow.
        db_->exec("alter table bm_xtqxkz drop primary key;"
                  "insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ) values (100,'twice','a','x'),(100,'twice','b','y')");
        QCOMPARE(GetSysParam(100, "twice"), QString("0"));
        QVERIFY(SetSysParam("100", "twice", "z"));
        // A doubled key counts as unset for writing too, so the value is inserted as a third row.
        QCOMPARE(db_->count("select count(*) from bm_xtqxkz where BLBM='twice'"), 3);
    }

    void plainValues()
    {
        // SetSysParamPlain() updates existing rows but adds none, so the row must be there first.
        db_->exec("insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ) values (700,'sc_qxkz','lock','0')");
        QCOMPARE(GetSysParamPlain(700, "sc_qxkz"), QString("0"));
        QVERIFY(SetSysParamPlain(700, "sc_qxkz", "4736258|10.0.0.1|20261216|101010123|1"));
        QCOMPARE(GetSysParamPlain(700, "sc_qxkz"), QString("4736258|10.0.0.1|20261216|101010123|1"));
        // Filled beforehand to show that a missing key empties the variable as well as returning
        // false.
        QString v = "x";
        QVERIFY(!TryGetSysParamPlain(700, "missing", v));
        QCOMPARE(v, QString());
        QCOMPARE(GetSysParamPlain(700, "missing"), QString("0"));
        // Returns true for a key without a row, yet the count below stays 0.
        QVERIFY(SetSysParamPlain(700, "missing", "1"));
        QCOMPARE(db_->count("select count(*) from bm_xtqxkz where BLBM='missing'"), 0);
    }

    void unitInfo()
    {
        ui::ScriptedMessages boxes;
        UnitInfo = TBDWInfo{};
        LoadUnitInfo(true);
        // With true, missing unit data brings up this message. The box is recorded by
        // ScriptedMessages, so nothing waits for a click.
        QCOMPARE(boxes.texts(), QStringList{"请先从地税服务器下载数据！"});
        LoadUnitInfo();
        QVERIFY(UnitInfo.LocalTaxCode.isEmpty());
        QVERIFY(SetSysParam("100", "bdwdsbm", "440101"));
        // This number leads to the office name: 123 is looked up in BM_SWBM, which is filled next.
        QVERIFY(SetSysParam("100", "glswbmbm", "123"));
        // An empty sql_mode lets MySQL accept rows that leave out required columns.
        db_->exec("set sql_mode=''; insert into BM_SWBM(SWBMBM,SWBM) values (123,'第一税务所');"
                  "insert into BDC_SWDJZB(QYNM,NSRSBH,QYID,QYMC,MZHBJ,LXDH) values ('Q1','N1','ID1','本单位',5,'')");
        LoadUnitInfo();
        QCOMPARE(UnitInfo.LocalTaxCode, QString("440101"));
        QCOMPARE(UnitInfo.TaxOfficeName, QString("第一税务所"));
        QCOMPARE(UnitInfo.QYMC, QString("本单位"));
        QCOMPARE(UnitInfo.LXDH, QString());  // empty stays empty, not "0"
        QCOMPARE(UnitInfo.DZ, QString());
        QCOMPARE(UnitInfo.NSRSBH, QString("N1"));
    }

    void configFile()
    {
        // Without the file the defaults must apply: one unit, port 3306, database bdcjzy,
        // automatic upgrade on.
        QFile::remove(ProgramDir + "config.ini");
        // Shows that reading the configuration really resets the host to empty.
        DbHost = "x";
        ReadDbConfig();
        QCOMPARE(UnitCount, 1);
        QCOMPARE(ConfigSection, QString("DATEBASE_1"));
        QCOMPARE(DbHost, QString());
        QCOMPARE(DbPort, 3306);
        QCOMPARE(DbName, QString("bdcjzy"));
        QVERIFY(ReadAutoUpgradeFlag());

        TIniFile ini(ProgramDir + "config.ini");
        // A port that is no number falls back to 3306.
        ini.WriteString("DATEBASE_1", "DBPort", "abc");
        ini.WriteString("DATABASE_DWMC", "DATEBASE_1", "甲单位");
        ini.WriteString("general", "autoUpgrade", "0");
        ReadDbConfig();
        QCOMPARE(DbPort, 3306);
        QCOMPARE(UnitName, QString("甲单位"));
        QVERIFY(!ReadAutoUpgradeFlag());
        WriteLastLogin("张三");
        QCOMPARE(ReadLastLogin(), QString("张三"));

        // With more than one unit nothing is chosen by itself: the section stays empty and the
        // host is not filled in.
        ini.WriteString("SERVER_COUNT", "COUNT", "2");
        ConfigSection.clear();
        DbHost.clear();
        ReadDbConfig();
        QCOMPARE(UnitCount, 2);
        QVERIFY(ConfigSection.isEmpty());
        QVERIFY(DbHost.isEmpty());
    }

    void saveDbSettings()
    {
        ui::ScriptedMessages boxes;
        // The globals are put back at the end, since this test overwrites them with an invented
        // address.
        const QString host = DbHost;
        const int port = DbPort;
        const QString name = DbName;
        ConfigSection = "DATEBASE_1";
        // "33x" is no port number: one message appears and the globals keep their values.
        QVERIFY(!SaveDbSettings("h", "33x", "db", "dsn"));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(DbHost, host);
        QVERIFY(SaveDbSettings("10.1.1.1", "3307", "bdcjzy2", "BDCJZY_DataSousce_bdcjzy2"));
        TIniFile ini(ProgramDir + "config.ini");
        QCOMPARE(ini.ReadString("DATEBASE_1", "IPAddress", {}), QString("10.1.1.1"));
        QCOMPARE(ini.ReadString("DATEBASE_1", "DBPort", {}), QString("3307"));
        QCOMPARE(ini.ReadString("DATEBASE_1", "datasource", {}), QString("BDCJZY_DataSousce_bdcjzy2"));
        QCOMPARE(DbPort, 3307);

        // Without a section there is no place to save to. The user is told to start the program
        // again, and termination is requested once.
        ConfigSection.clear();
        terminations = 0;
        QVERIFY(!SaveDbSettings("h", "1", "db", "dsn"));
        QCOMPARE(boxes.texts().last(), QString("保存出现异常，请重新运行程序！"));
        QCOMPARE(terminations, 1);
        DbHost = host;
        DbPort = port;
        DbName = name;
    }

    void connectFailsWithWrongPassword()
    {
        // configFile() emptied the host, so the address of the test database has to be set again.
        db_->exportToProgram(DbHost, DbPort, DbName);
        // The password comes from the environment when connecting, so changing the variable is
        // enough to make the next attempt fail.
        qputenv("TAVIMO_DB_PASSWORD", "wrong");
        QVERIFY(!ConnectAllServers());
        qputenv("TAVIMO_DB_PASSWORD", TestDatabase::password().toUtf8());
        QVERIFY(ConnectAllServers());
        // -1 means that the query failed; otherwise the result is the number of rows, 2 in the
        // next line.
        QCOMPARE(DM->ReopenQuery(DM->mysqlqryh1, "select * from no_such_table"), -1);
        QCOMPARE(DM->ReopenQuery(DM->mysqlqryh1, "select 1 union select 2"), 2);
        QString id, name;
        DM->GetEnterpriseIdName("Q1", id, name);
        QCOMPARE(id, QString("ID1"));
        // id still holds "ID1" from the call above, so this also checks that an unknown enterprise
        // clears both texts.
        DM->GetEnterpriseIdName("none", id, name);
        QVERIFY(id.isEmpty() && name.isEmpty());
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
