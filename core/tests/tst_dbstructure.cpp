/*
 * Drives the program's own start check, CheckDatabaseStructure(), and its stepwise upgrade,
 * UpgradeDatabaseSteps(), against a live database and reads the outcome back with SQL. A test that
 * needs a database calls fresh() first, damages or ages the tables through exec(), runs the
 * routine and then compares columns, indexes, rows, the stored version and the messages the
 * program would have shown. Messages are collected by ui::ScriptedMessages, so a test can demand
 * silence or one exact failure text. Several tests run the routine a second time and compare
 * structureSnapshot() texts, because a repeated start must leave an up-to-date database as it is.
 */
#include <memory>

#include <QRegularExpression>
#include <QThread>
#include <QXmlStreamReader>
#include <QtTest>

#include "datamodule.h"
#include "dbstructure.h"
#include "globals.h"
#include "login.h"
#include "messages.h"
#include "mysqlquery.h"
#include "passwords.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "testdatabase.h"

// The structure check at start and the stepwise upgrade, on private databases
// made from the schema script and then aged or damaged the way old units are.
class TestDbStructure : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    // Declared after db so that it is destroyed first: members go in reverse order, and the data
    // module must be gone before the database object it works on.
    std::unique_ptr<TDM> dm;

    // A new database from the schema, with the program's connections on it.
    bool fresh()
    {
        // The same order as at destruction: the old data module goes before its database is
        // replaced.
        dm.reset();
        // The new object is built before the assignment destroys the previous one, so two
        // TestDatabase objects exist for a moment and must not get in each other's way.
        db = std::make_unique<TestDatabase>();
        // The reason is written to the test log here, because callers only see false and stop at
        // their QVERIFY(fresh()).
        if (!db->ok()) {
            qWarning() << db->error();
            return false;
        }
        // Has to come before the data module is made and connected, so that ConnectAllServers()
        // reaches this new database and not the one of an earlier test.
        db->exportToProgram(DbHost, DbPort, DbName);
        dm = std::make_unique<TDM>();
        return ConnectAllServers();
    }

    // The tests pass whole batches, statements separated by semicolons in one string, and rely on
    // them running in the written order.
    void exec(const QString &sql) { db->exec(sql); }

    QString value(const QString &sql)
    {
        TMySQLQuery q(&db->admin());
        // Set before the text is assigned, because queries such as concat(CZRQ, FCNM, ':', XH)
        // contain a colon that is data and not the start of a parameter.
        q.ParamCheck = false;
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QStringLiteral("<none>") : q.Fields(0).AsString();
    }
    // Wraps the query as a derived table: "select 1 from xt_sj" becomes "select count(*) from
    // (select 1 from xt_sj) x". The text passed in must therefore be a single select without a
    // closing semicolon.
    int count(const QString &sql) { return value(QStringLiteral("select count(*) from (") + sql + QStringLiteral(") x")).toInt(); }

    QString columnType(const QString &table, const QString &column)
    {
        return value(QStringLiteral("select COLUMN_TYPE from information_schema.COLUMNS where TABLE_SCHEMA = database() "
                                    "and TABLE_NAME = '%1' and COLUMN_NAME = '%2'").arg(table, column));
    }

    // Everything the structure check could change, as one comparable text.
    QString structureSnapshot()
    {
        // Three lists are joined into one text: columns, index columns and stored functions. Each
        // query has a fixed order, so two snapshots of an unchanged database are equal character
        // for character.
        QStringList parts;
        TMySQLQuery q(&db->admin());
        // concat_ws() skips NULL arguments, so a NULL default or collation is replaced by '-'.
        // Without that, the later fields would move up and two different columns could give the
        // same line.
        q.SetSQL(QStringLiteral(
            "select concat_ws('|', TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_TYPE, IS_NULLABLE, "
            "ifnull(COLUMN_DEFAULT, '-'), COLUMN_COMMENT, ifnull(COLLATION_NAME, '-'), COLUMN_KEY) from information_schema.COLUMNS "
            "where TABLE_SCHEMA = database() order by TABLE_NAME, ORDINAL_POSITION"));
        q.Open();
        for (; !q.Eof(); q.Next())
            parts << q.Fields(0).AsString();
        // SEQ_IN_INDEX is part of the line, so an index that keeps its name but changes the order
        // or number of its columns shows as a difference.
        q.SetSQL(QStringLiteral("select concat_ws('|', TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX, COLUMN_NAME) from "
                                "information_schema.STATISTICS where TABLE_SCHEMA = database() order by 1"));
        q.Open();
        for (; !q.Eof(); q.Next())
            parts << q.Fields(0).AsString();
        // The time stamps reveal a function that was dropped and made again with the same text,
        // which a comparison of names alone would miss.
        q.SetSQL(QStringLiteral("select concat_ws('|', ROUTINE_NAME, CREATED, LAST_ALTERED) from information_schema.ROUTINES "
                                "where ROUTINE_SCHEMA = database() order by 1"));
        q.Open();
        for (; !q.Eof(); q.Next())
            parts << q.Fields(0).AsString();
        return parts.join(QLatin1Char('\n'));
    }

    // Session status counts the statements of one connection only, so the caller must pass the
    // connection whose work is to be measured and compare two readings. Com_alter_table also
    // counts an ALTER that changes nothing, which a structure snapshot cannot show.
    qint64 sessionCounter(TMySQLServer &server, const char *name)
    {
        TMySQLQuery q(&server);
        q.SetSQL(QStringLiteral("show session status like '%1'").arg(QLatin1String(name)));
        q.Open();
        return q.FieldByName(QStringLiteral("Value")).AsLargeInt();
    }

    // The schema's own CREATE TABLE of one table.
    static QString schemaTableText(const QString &table)
    {
        // Cuts out the text from "CREATE TABLE `name` (" up to, but without, the next semicolon at
        // a line end. The closing backtick in the search text keeps bdc_kp from matching
        // bdc_kp_qy. The table must be in the script, and its statement may have no semicolon at a
        // line end before its own.
        const QString script = TestDatabase::schemaScript();
        const qsizetype start = script.indexOf(QStringLiteral("CREATE TABLE `%1` (").arg(table));
        const qsizetype end = script.indexOf(QLatin1String(";\n"), start);
        return script.mid(start, end - start);
    }

    // A unit database as it stood before the stepwise scripts: their tables,
    // columns and indexes missing, the receipt lines still MyISAM, version
    // 1.0.0, and the rows of the data they edit.
    void ageToVersion100()
    {
        // Works only on a database straight from fresh(), since every dropped table, column and
        // index has to exist. Several rows are bait for one later check each: layout 'old' of
        // style 1113 must be replaced, the row in bdc_sjxz_temp must vanish, the template rows
        // from RecordID 45 on must come back, and the dictionary rows numbered 37 to 40 must make
        // room for a new one at 37.
        exec(QStringLiteral(
            "drop table bm_czxg, bdc_xmskjhqkb, bdc_zsmb_tmp, xz_rwlb, dr_pz, temp_dr, bdc_xgfphm, bdc_jzfpdeck, bdc_tzydf, "
            "temp_tdfxmnsmx_result_fb, temp_tdfxmnsmx_fb;"
            "alter table bm_hymb_tmp drop column FLAG; alter table bdc_bdcxmdjb drop column DTYZBJ;"
            "alter table bm_kcxm drop column TempMianJi; alter table bdcjzy_xm_tmp drop column DTYZBJ;"
            "alter table xz_temp_key drop index xz_temp_key_01; alter table bdc_sjxz_temp drop index bdc_sjxz_temp_01;"
            "alter table bdc_fcdjb drop index bdc_fcdjb_01, drop index bdc_fcdjb_02;"
            "alter table fp_bdc_pmmx drop index fp_bdc_pmmx_01, drop index fp_bdc_pmmx_02;"
            "alter table zs_bdc_yys_fb drop index zs_bdc_yys_fb_fp; alter table bdc_kjbgb engine=MyISAM;"
            "insert into xt_sj (GUID, XH, FILENAME, Version, DBVersion) values ('{A}', 1, 'tavimo.exe', '0.0.0', '1.0.0');"
            "replace into bm_dysy (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) values (1113, '不动产发票', '', 'old', 1);"
            "insert into bdc_sjxz_temp (zd1) values ('left from a download');"
            "delete from bm_xtqxkz_temp where RecordID >= 45;"
            "delete from bdjcb_zdlb;"
            "insert into bdjcb_zdlb (id, xh, name, type, tablename) values "
            "(1, 37, 'CZRQ', 'INTEGER', 'BDC_BDCXMDJB'), (2, 38, 'CZYBM', 'INTEGER', 'BDC_BDCXMDJB'),"
            "(3, 39, 'CSBJ', 'TINYINT', 'BDC_BDCXMDJB'), (4, 40, 'JYM', 'VARCHAR(32)', 'BDC_BDCXMDJB'),"
            "(5, 1, 'QYNM_SGDW', 'VARCHAR(40)', 'BDC_JZXMDJB'), (6, 2, 'FH', 'VARCHAR(20)', 'BDC_FCDJB'),"
            "(7, 1, 'NM', 'VARCHAR(40)', 'BDC_TZYDF')"));
    }

    QString storedVersion() { return value(QStringLiteral("select DBVersion from xt_sj where XH = 1")); }

private slots:
    // The third column is the expected sign: 1 when a is newer, -1 when it is older and 0 when
    // both are equal.
    void compareVersion_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("result");
        QTest::newRow("equal") << "1.0.8" << "1.0.8" << 0;
        // As text "1.0.10" sorts before "1.0.9", because '1' is less than '9'; compared part by
        // part as numbers, 10 is greater than 9 and the result is 1.
        QTest::newRow("numeric, not text") << "1.0.10" << "1.0.9" << 1;
        QTest::newRow("older") << "1.0.4" << "1.0.7" << -1;
        // The first part settles it with 2 against 1, although both later parts are smaller: 0
        // against 9 and 1 against 9.
        QTest::newRow("major decides") << "2.0.1" << "1.9.9" << 1;
        // A version that was not filled in counts as the oldest one and does not raise an error.
        QTest::newRow("empty is 0.0.0") << "" << "0.0.0" << 0;
        // Parts that are not written count as zero, so "0" is below "0.0.1" by its third part.
        QTest::newRow("zero is 0.0.0") << "0" << "0.0.1" << -1;
        // The second part, 1 against 0, outweighs the third, 0 against 99.
        QTest::newRow("minor decides") << "1.1.0" << "1.0.99" << 1;
    }
    // Needs no database, so fresh() is not called.
    void compareVersion()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, result);
        QCOMPARE(CompareVersion(a, b), result);
        // The swapped call must give the opposite sign, so each row tests both directions: 1.0.10
        // against 1.0.9 gives 1, and 1.0.9 against 1.0.10 gives -1.
        QCOMPARE(CompareVersion(b, a), -result);
    }

    // Pins what a new database contains before any check has touched it. The other tests age this
    // state, so a change here can alter what they start from.
    void schemaScript()
    {
        QVERIFY(fresh());
        // An exact total: a table added to or removed from the schema script needs this number
        // changed too, just as a column does for the next one.
        QCOMPARE(count(QStringLiteral("select 1 from information_schema.TABLES where TABLE_SCHEMA = database()")), 134);
        QCOMPARE(count(QStringLiteral("select 1 from information_schema.COLUMNS where TABLE_SCHEMA = database()")), 1836);
        // STATISTICS has one row per index column, hence the distinct; the names come sorted, so a
        // new index belongs at its alphabetical place in the expected text. Primary keys are left
        // out because they share one name.
        QCOMPARE(value(QStringLiteral("select group_concat(distinct INDEX_NAME order by INDEX_NAME) from information_schema.STATISTICS "
                                      "where TABLE_SCHEMA = database() and INDEX_NAME <> 'PRIMARY'")),
                 QStringLiteral("bdc_djbgqkb_bgbm_nm,bdc_fcdjb_01,bdc_fcdjb_02,bdc_kjbgb_fbgcnm,bdc_kjbgb_kprq,bdc_kjbgb_zbgcnm,bdc_kp_sph,bdc_sjxz_temp_01,bdc_swdjzb_dyqynm,bdc_swdjzb_nsrsbh,bdc_yskzxsdyb_ys,bdc_zsqk_hm_jkd,fp_bdc_pmmx_01,fp_bdc_pmmx_02,fp_bdc_pmmx_fcsx,fp_bdc_pmmx_sums,fp_bdc_zb_czrq,fp_bdc_zb_sbh,fp_bdc_zb_zfbj,temp_tdfxmnsmx_fb_xm,xz_sjxz_hold_task,xz_temp_key_01,zs_bdc_fxmnsmx_xm,zs_bdc_fxmnsmx_zs,zs_bdc_yys_fb_fp"));
        QCOMPARE(count(QStringLiteral("select 1 from bm_xtcd")), 92);
        // Comparing Chinese text also shows that the script was loaded and read back with the
        // right character set.
        QCOMPARE(value(QStringLiteral("select CDMC from bm_xtcd where CDBM = 1000")), QStringLiteral("用户"));
        // The two leading spaces belong to the stored text and must survive loading.
        QCOMPARE(value(QStringLiteral("select CDMC from bm_xtcd where CDBM = 7130")), QStringLiteral("  删除补录发票"));
        QCOMPARE(count(QStringLiteral("select 1 from dr_pz")), 32);
        QCOMPARE(value(QStringLiteral("select listvalues from dr_pz where id = 20")), QStringLiteral(",0|税务机关代开,1|企业自开,2|企业代开,"));
    }

    // Each probe is asked for something present and something absent, since one that gave the same
    // answer to everything would pass half of these lines.
    void probes()
    {
        QVERIFY(fresh());
        QVERIFY(TableExists(QStringLiteral("xt_sj")));
        QVERIFY(!TableExists(QStringLiteral("no_such_table")));
        QVERIFY(ColumnExists(QStringLiteral("xt_sj"), QStringLiteral("DBVersion")));
        QVERIFY(!ColumnExists(QStringLiteral("xt_sj"), QStringLiteral("NO_SUCH")));
        QVERIFY(!ColumnExists(QStringLiteral("no_such_table"), QStringLiteral("ID")));  // an error is "not found"
        QVERIFY(IndexExists(QStringLiteral("bdc_fcdjb"), QStringLiteral("bdc_fcdjb_02")));
        QVERIFY(!IndexExists(QStringLiteral("bdc_fcdjb"), QStringLiteral("bdc_fcdjb_09")));
        // A missing table makes the index probe answer false, just as it does the column probe
        // above.
        QVERIFY(!IndexExists(QStringLiteral("no_such_table"), QStringLiteral("x")));
    }

    // Follows one database through two starts: the first check has to bring in functions,
    // settings, key types and tables, the second has to find nothing left to change. The order
    // matters, as the later half relies on what the first check has stored.
    void checkOnNewDatabase()
    {
        QVERIFY(fresh());
        // Stays alive to the end of the test, so messages of the second check are collected as
        // well.
        ui::ScriptedMessages messages;
        // Seeds one case for each rule tested below: three settings rows whose value must be
        // rewritten and one, 'cqsqx', that must not be; a project whose QYNM_JSDW is still a
        // number; and two dictionary rows, one for an existing column and one for a column its
        // table does not have.
        exec(QStringLiteral(
            "insert into bm_xtqxkz (MKBM, BLBM, BLM, BLZ) values (100, 'bdkzkqx', 'a', 'x'), (100, 'jzyzkqx', 'b', 'x'), "
            "(100, 'dzqx', 'c', 'x'), (100, 'cqsqx', 'd', 'untouched');"
            "insert into bdc_jsxmdjb (JSXMNM, JSXMMC, XMLXBM, XMZTBM, SGDZ, DWBM_PZDW, QYNM_JSDW) values ('J1', 'p', 1, 1, 'a', 1, 12345);"
            "delete from bdjcb_zdlb;"
            "insert into bdjcb_zdlb (id, tablename, name) values (1, 'BDC_SWDJZB', 'QYNM'), (2, 'bdc_fcdjb', 'NO_SUCH_COLUMN')"));

        // This must hold together with the next line, because the check also returns true when its
        // script has failed and reports that only through a message, as failedScriptIsTriedAgain()
        // shows.
        QVERIFY(CheckDatabaseStructure());
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));

        // Calling the function is proof enough that the check has created it; a missing function
        // would make the query fail.
        QCOMPARE(value(QStringLiteral("select iif(1,'a','b')")), QStringLiteral("a"));
        QCOMPARE(value(QStringLiteral("select iif(0,'a','b')")), QStringLiteral("b"));
        // The first argument picks from the list by position: 3 gives the third value, 'c'.
        QCOMPARE(value(QStringLiteral("select MyDecode(3,'a','b','c','d','e','f','g')")), QStringLiteral("c"));
        // There is no ninth value, so the last one, 'g', serves as the fallback.
        QCOMPARE(value(QStringLiteral("select MyDecode(9,'a','b','c','d','e','f','g')")), QStringLiteral("g"));

        QCOMPARE(count(QStringLiteral("select 1 from xt_sj")), 1);
        // The version stored by the check is 1.0.1, although its failure message speaks of 2.0.1;
        // versionRow() covers what follows from that at the next start.
        QCOMPARE(storedVersion(), QStringLiteral("1.0.1"));
        QCOMPARE(value(QStringLiteral("select FILENAME from xt_sj where XH = 1")), QStringLiteral("tavimo.exe"));
        // Expects braces around 36 characters, the length of a GUID with its hyphens (8-4-4-4-12
        // digits and four hyphens), in capital letters.
        QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}$")).match(value(QStringLiteral("select GUID from xt_sj"))).hasMatch());

        // The menu lists are stored scrambled and read back as the plain lists.
        const QString stored = value(QStringLiteral("select BLZ from bm_xtqxkz where MKBM = 100 and BLBM = 'dzqx'"));
        // Needed next to the DecryptStr() comparison to show that the column does not hold the
        // readable list.
        QVERIFY(!stored.startsWith(QLatin1String(",1000,")));
        // This list is compared whole, including its order and the commas at both ends, so a menu
        // code added to the program's list must be added here at the same place.
        QCOMPARE(DecryptStr(stored),
                 QStringLiteral(",1000,1100,1200,1300,1400,1500,2000,2100,2200,2300,2330,2340,2500,2520,3000,3100,3300,4000,4400,4600,"
                                "4201,5000,5100,5200,5500,5600,6000,6100,6200,6300,6400,6010,6210,7000,7110,7120,7130,7140,7150,7160,"
                                "7170,7180,7190,7111,7210,7220,7300,7310,7330,7340,7400,7410,7420,7430,7440,7450,7460,7470,8000,8100,"
                                "8110,8120,8130,8140,8150,8160,8170,8180,8190,8114,8111,8112,8113,8200,8210,8220,8300,8400,8500,9000,"
                                "9100,9200,"));
        // For this row only the beginning of the list is pinned, and for the next one only its
        // end.
        QVERIFY(DecryptStr(value(QStringLiteral("select BLZ from bm_xtqxkz where MKBM = 100 and BLBM = 'bdkzkqx'")))
                    .startsWith(QLatin1String(",1000,1100,1200,1300,1400,1500,2000,2100,2200,2500,2510,4000,4100,4500,")));
        QVERIFY(DecryptStr(value(QStringLiteral("select BLZ from bm_xtqxkz where MKBM = 100 and BLBM = 'jzyzkqx'")))
                    .endsWith(QLatin1String(",5700,5800,5201,5900,6000,6100,6200,6300,6400,6010,6210,7000,7100,7110,7120,7130,7140,"
                                            "7150,7160,7170,7180,7190,7111,7200,7210,7220,7300,7310,7320,7330,7340,7400,7410,7420,"
                                            "7430,7440,7450,7460,7470,8000,8100,8110,8130,8140,8150,8160,8170,8180,8190,8114,8111,"
                                            "8112,8113,8200,8210,8220,8300,8400,8500,9000,9100,9200,")));
        // The seeded rows had none with this BLBM, and the check must not add one.
        QCOMPARE(value(QStringLiteral("select count(*) from bm_xtqxkz where BLBM = 'bdcjzyzkqx'")), QStringLiteral("0"));
        // Shares MKBM 100 with the rewritten rows, so it shows that rows are picked by BLBM and
        // not by module alone.
        QCOMPARE(value(QStringLiteral("select BLZ from bm_xtqxkz where BLBM = 'cqsqx'")), QStringLiteral("untouched"));
        // Both rows come from the check's script; versionRow() uses 'drbj' as the sign that the
        // script has run.
        QCOMPARE(value(QStringLiteral("select group_concat(concat(BLBM, '=', BLZ) order by BLBM) from bm_xtqxkz where MKBM = 800")),
                 QStringLiteral("drbj=0,scyx=0"));

        // Enterprise keys declared as numbers now hold texts, old values kept.
        const QStringList keys = {"bdc_jsxmdjb.QYNM_JSDW", "bdc_jzxmdjb_wbxx.QYNM_JSDW", "bdc_jzxmdjb_wbxx.QYNM_SGDW",
                                  "bdc_qygxdyb.QYNM", "bdc_qygxdyb.GXQYNM", "zs_bdc_fxmynskmx.QYNM_ZS", "zs_jzy_fxmdk.QYNM_MX",
                                  "zs_jzy_fxmdk.QYNM_ZS", "bdc_spkj_temp.QYNM", "bm_hymb_tmp.QYNM_ZS", "bdcjzy_zhsbzb_tmp.QYNM_ZJ"};
        // The entries are "table.column": section 0 of "bdc_qygxdyb.GXQYNM" is the table and
        // section 1 the column.
        for (const QString &key : keys)
            QCOMPARE(columnType(key.section('.', 0, 0), key.section('.', 1)), QStringLiteral("varchar(40)"));
        // The number 12345 went in while the column was an int, so reading the same digits back
        // shows that the conversion kept the data.
        QCOMPARE(value(QStringLiteral("select QYNM_JSDW from bdc_jsxmdjb where JSXMNM = 'J1'")), QStringLiteral("12345"));
        // Seventeen digits are far beyond the int limit of 2147483647, so this value comes back
        // whole only if the column has really been converted.
        exec(QStringLiteral("update bdc_jsxmdjb set QYNM_JSDW = '20231231123456789' where JSXMNM = 'J1'"));
        QCOMPARE(value(QStringLiteral("select QYNM_JSDW from bdc_jsxmdjb where JSXMNM = 'J1'")), QStringLiteral("20231231123456789"));
        // A key column stays a key: NOT NULL, no default.
        QCOMPARE(value(QStringLiteral("select concat(IS_NULLABLE, ifnull(COLUMN_DEFAULT, '-')) from information_schema.COLUMNS "
                                      "where TABLE_SCHEMA = database() and TABLE_NAME = 'zs_bdc_fxmynskmx' and COLUMN_NAME = 'QYNM_ZS'")),
                 QStringLiteral("NO-"));

        QCOMPARE(columnType(QStringLiteral("bdc_kp"), QStringLiteral("KPZFRQ")), QStringLiteral("int(11)"));
        QCOMPARE(value(QStringLiteral("select COLUMN_DEFAULT from information_schema.COLUMNS where TABLE_SCHEMA = database() "
                                      "and TABLE_NAME = 'bdc_kp' and COLUMN_NAME = 'KPZFRQ'")),
                 QStringLiteral("99991231"));
        QCOMPARE(value(QStringLiteral("select memo from bm_dmdyb where dm = '100048'")), QStringLiteral("小区编码"));
        // The rows of missing columns are gone; the type column of the persons
        // has its row back.
        QCOMPARE(value(QStringLiteral("select group_concat(name order by name) from bdjcb_zdlb")), QStringLiteral("QYNM,ZJLXBM"));
        // The table name is passed as the failure text, because the line number alone would not
        // tell which of the names is missing.
        for (const char *t : {"bdc_nmdyb", "bdc_kp_qy", "bdc_kjbgb_qy", "tempkey", "jc_wtlrd_bd", "bm_xqbm"})
            QVERIFY2(TableExists(QLatin1String(t)), t);

        // A second start over the up-to-date database changes no structure and
        // alters no table; only the parking tables start empty again.
        exec(QStringLiteral("insert into bdc_kp_qy (SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, SBH, XH) "
                            "values (1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)"));
        // Taken after the first check, so it describes the finished state and not the state of the
        // schema script.
        const QString before = structureSnapshot();
        // Read on the program's update connection, so that ALTER statements sent by the tests
        // through other connections do not count.
        const qint64 altersBefore = sessionCounter(dm->mysqlsrvrUpdate, "Com_alter_table");
        QThread::msleep(1100);  // a re-created function would show a later CREATED second
        QVERIFY(CheckDatabaseStructure());
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(sessionCounter(dm->mysqlsrvrUpdate, "Com_alter_table"), altersBefore);
        QCOMPARE(structureSnapshot(), before);
        // The row was inserted just before this second check, so the empty table is the work of
        // the check and not its original state.
        QCOMPARE(count(QStringLiteral("select 1 from bdc_kp_qy")), 0);
        QCOMPARE(storedVersion(), QStringLiteral("1.0.1"));
        // A second conversion of the key column would be the likeliest way to damage this value,
        // so it is read once more.
        QCOMPARE(value(QStringLiteral("select QYNM_JSDW from bdc_jsxmdjb where JSXMNM = 'J1'")), QStringLiteral("20231231123456789"));
        // Shows that the quiet second run did look at the database; without this, a check that
        // returned at once would pass the comparisons above.
        QVERIFY(LastDbStructureProbeStats().probes > 0);
    }

    // Each row gives the SQL that prepares xt_sj and whether the check's script is due at that
    // stored version.
    void versionRow_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("scriptRuns");
        // The version cannot be read until the column is there again, so the check has to add
        // DBVersion first and then treat the row as old.
        QTest::newRow("no version column") << "alter table xt_sj drop column DBVersion; "
                                              "insert into xt_sj (GUID, XH, FILENAME, Version) values ('{G}', 1, 'tavimo.exe', '0.0.0')"
                                           << true;
        // The version is a single blank, not an empty string, and must still count as the oldest
        // version.
        QTest::newRow("empty version") << "insert into xt_sj (GUID, XH, DBVersion) values ('{G}', 1, ' ')" << true;
        // This is the version the check itself stores, so the script is due again at an ordinary
        // next start. Its steps therefore have to be repeatable.
        QTest::newRow("stored 1.0.1") << "insert into xt_sj (GUID, XH, DBVersion) values ('{G}', 1, '1.0.1')" << true;
        // The lowest version at which the script is skipped: it runs for versions below 2.0.1.
        QTest::newRow("stored 2.0.1") << "insert into xt_sj (GUID, XH, DBVersion) values ('{G}', 1, '2.0.1')" << false;
        QTest::newRow("stored 3.0.0") << "insert into xt_sj (GUID, XH, DBVersion) values ('{G}', 1, '3.0.0')" << false;
    }
    void versionRow()
    {
        QFETCH(QString, setup);
        QFETCH(bool, scriptRuns);
        QVERIFY(fresh());
        exec(setup);
        QVERIFY(CheckDatabaseStructure());
        QCOMPARE(count(QStringLiteral("select 1 from xt_sj")), 1);
        // Holds for every data row, including those stored as 2.0.1 and 3.0.0: the check writes
        // 1.0.1 even when it has skipped the script.
        QCOMPARE(storedVersion(), QStringLiteral("1.0.1"));
        // A new database has no such row, so its count tells whether the script ran: 1 if it did,
        // 0 if it was skipped.
        QCOMPARE(count(QStringLiteral("select 1 from bm_xtqxkz where MKBM = 800 and BLBM = 'drbj'")), scriptRuns ? 1 : 0);
        // Skipped once, the script runs at the next start.
        QVERIFY(CheckDatabaseStructure());
        // One row in either case: where the script was skipped it has now run for the first time,
        // and where it ran before it has not added a second row.
        QCOMPARE(count(QStringLiteral("select 1 from bm_xtqxkz where MKBM = 800 and BLBM = 'drbj'")), 1);
    }

    void oldShapesAreBroughtUpToDate()
    {
        QVERIFY(fresh());
        // House change lines still keyed by their save, saved more than once.
        exec(QStringLiteral(
            "alter table bdc_fcbgb add SBH int(11) not null default 0, drop primary key, add primary key (CZRQ, FCNM, SBH, XH);"
            "insert into bdc_fcbgb (CZRQ, FCNM, SBH, XH, HDCZFSBM, ZRFBJ, FCBL) values "
            "(20200101, 'F1', 5, 1, 1, 1, 1), (20200101, 'F1', 5, 2, 1, 1, 1), (20200101, 'F1', 5, 3, 1, 1, 1),"
            "(20200101, 'F1', 7, 1, 1, 1, 1), (20200101, 'F1', 7, 2, 1, 1, 1),"
            "(20200101, 'F2', 5, 1, 1, 1, 1), (20200101, 'F2', 7, 1, 1, 1, 1), (20200101, 'F2', 6, 2, 1, 1, 1), (20200101, 'F2', 8, 2, 1, 1, 1),"
            "(20200101, 'F3', 3, 1, 1, 1, 1), (20200101, 'F3', 3, 2, 1, 1, 1), (20200102, 'F1', 4, 1, 1, 1, 1);"
            // Houses with the change-link columns, and their dictionary rows.
            "alter table bdc_fcdjb add FCNM_FCBGB varchar(40), add FCNM_YS varchar(40), add SBH_FCBGB int(11);"
            "delete from bdjcb_zdlb;"
            "insert into bdjcb_zdlb (id, tablename, name) values (1, 'BDC_FCDJB', 'FCNM_YS'), (2, 'BDC_FCDJB', 'FCNM');"
            // Projects from before the later columns.
            "alter table bdc_bdcxmdjb drop column BDCXMHM, drop column WGRQ, drop column XGRQ, drop column CZYBM_WGR;"
            "alter table bdc_jsxmdjb add ZXSJ int(11), add CZYBM_ZXR int(11), drop column WGRQ;"
            "alter table bdc_jsxmdjb drop column CZYBM_WGR, drop column JSDW, drop column NSRSBH_JSDW;"
            "alter table bm_hymb modify XH int(11) not null;"
            "alter table bdc_kp modify KPZFRQ int(11) not null;"
            // Receipt and voucher numbers as plain ints, without their indexes.
            "alter table bdc_kp modify SPH int(11) not null comment '税票号', drop index bdc_kp_sph;"
            "alter table bdc_zsqk modify HM_JKD int(11) default null comment '交款单号码', drop index bdc_zsqk_hm_jkd;"
            "alter table bdc_kjbgb modify SPH int(11) not null, modify HM_JKD int(11) default null;"
            // Tax work tables of doubles, holding a stale total.
            "alter table temp_tdfxmnsmx_result_fb modify YNSE double default null, modify ZZL double default null;"
            "alter table temp_tdfxmnsmx_fb modify KCXMHJ double default null;"
            "insert into temp_tdfxmnsmx_result_fb (XMNM, YNSE) values ('P', 1703439.1);"
            // The receipts' draw look-ups as first made, narrower than now.
            "alter table fp_bdc_zb drop index fp_bdc_zb_sbh, add index fp_bdc_zb_sbh (SBH, CZRQ), drop index fp_bdc_zb_czrq, drop index fp_bdc_zb_zfbj; alter table temp_tdfxmnsmx_fb drop index temp_tdfxmnsmx_fb_xm;"
            "alter table fp_bdc_pmmx drop index fp_bdc_pmmx_fcsx, drop index fp_bdc_pmmx_sums;"
            "alter table zs_bdc_fxmnsmx drop index zs_bdc_fxmnsmx_zs, add index zs_bdc_fxmnsmx_zs (CZRQ_ZS, QYNM_ZS, SBH_ZS, XH_ZS), "
            "drop index zs_bdc_fxmnsmx_xm;"
            "alter table bdc_djbgqkb drop index bdc_djbgqkb_bgbm_nm; alter table bdc_swdjzb drop index bdc_swdjzb_dyqynm, drop index bdc_swdjzb_nsrsbh;"
            "alter table bdc_kjbgb drop index bdc_kjbgb_kprq, drop index bdc_kjbgb_fbgcnm, drop index bdc_kjbgb_zbgcnm;"
            "alter table bdc_xmskjhqkb engine=MyISAM; alter table bdc_jzfpdeck engine=MyISAM; alter table bdc_tzydf engine=MyISAM;"
            "delete from bm_dmdyb where dm in ('700053', '700057', '800101');"
            "drop table bm_xqbm, tempkey, xz_sjxz_hold"));

        ui::ScriptedMessages messages;
        QVERIFY(CheckDatabaseStructure());
        // The collected texts are given as the failure reason, so a failing step names itself in
        // the test log.
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));

        // Only the latest save of each change remains, whatever the line.
        QCOMPARE(value(QStringLiteral("select group_concat(concat(CZRQ, FCNM, ':', XH) order by CZRQ, FCNM, XH) from bdc_fcbgb")),
                 QStringLiteral("20200101F1:1,20200101F1:2,20200101F2:2,20200101F3:1,20200101F3:2,20200102F1:1"));
        QVERIFY(!ColumnExists(QStringLiteral("bdc_fcbgb"), QStringLiteral("SBH")));
        // The column and its dictionary row have to go together; the next line shows the row for
        // FCNM_YS removed, the one for FCNM kept and the one for ZJLXBM added.
        QVERIFY(!ColumnExists(QStringLiteral("bdc_fcdjb"), QStringLiteral("FCNM_YS")));
        QCOMPARE(value(QStringLiteral("select group_concat(name order by name) from bdjcb_zdlb")), QStringLiteral("FCNM,ZJLXBM"));
        for (const char *c : {"BDCXMHM", "WGRQ", "XGRQ", "CZYBM_WGR"})
            QVERIFY2(ColumnExists(QStringLiteral("bdc_bdcxmdjb"), QLatin1String(c)), c);
        // ZXSJ was added by the ageing batch as a leftover and has to be dropped, while CZYBM_WGR,
        // which the batch removed, has to come back.
        QVERIFY(!ColumnExists(QStringLiteral("bdc_jsxmdjb"), QStringLiteral("ZXSJ")));
        QCOMPARE(columnType(QStringLiteral("bdc_jsxmdjb"), QStringLiteral("CZYBM_WGR")), QStringLiteral("varchar(40)"));
        // The batch had turned this column into an int, so here the check changes a type and does
        // not add a column.
        QCOMPARE(columnType(QStringLiteral("bm_hymb"), QStringLiteral("XH")), QStringLiteral("varchar(40)"));
        // The batch had made the column NOT NULL; the check must allow NULL again.
        QCOMPARE(value(QStringLiteral("select IS_NULLABLE from information_schema.COLUMNS where TABLE_SCHEMA = database() "
                                      "and TABLE_NAME = 'bdc_kp' and COLUMN_NAME = 'KPZFRQ'")),
                 QStringLiteral("YES"));
        QVERIFY(TableExists(QStringLiteral("bm_xqbm")));
        QVERIFY(TableExists(QStringLiteral("tempkey")));
        QVERIFY(TableExists(QStringLiteral("xz_sjxz_hold")));
        // Each entry is dm, bm and bj written without a separator, so "700053FP_BDC_ZB2" is code
        // 700053, table FP_BDC_ZB and flag 2. The batch deleted all three rows.
        QCOMPARE(value(QStringLiteral("select group_concat(concat(dm, bm, bj) order by dm) from bm_dmdyb where dm in ('700053', '700057', '800101')")),
                 QStringLiteral("700053FP_BDC_ZB2,700057ZS_BDC_FXMNSMX2,800101ZS_CCDKDJ2"));
        QCOMPARE(columnType(QStringLiteral("temp_tdfxmnsmx_result_fb"), QStringLiteral("YNSE")), QStringLiteral("decimal(16,2)"));
        QCOMPARE(columnType(QStringLiteral("temp_tdfxmnsmx_result_fb"), QStringLiteral("ZZL")), QStringLiteral("decimal(16,2)"));
        QCOMPARE(columnType(QStringLiteral("temp_tdfxmnsmx_fb"), QStringLiteral("KCXMHJ")), QStringLiteral("decimal(16,2)"));
        // The value went in as the double 1703439.1 and comes back with two decimals, so the row
        // was converted in place and not thrown away with the old column type.
        QCOMPARE(value(QStringLiteral("select YNSE from temp_tdfxmnsmx_result_fb")), QStringLiteral("1703439.10"));
        QVERIFY(IndexExists(QStringLiteral("fp_bdc_zb"), QStringLiteral("fp_bdc_zb_sbh")));
        QVERIFY(IndexExists(QStringLiteral("fp_bdc_zb"), QStringLiteral("fp_bdc_zb_czrq")));
        QVERIFY(IndexExists(QStringLiteral("fp_bdc_zb"), QStringLiteral("fp_bdc_zb_zfbj")));
        QVERIFY(IndexExists(QStringLiteral("fp_bdc_pmmx"), QStringLiteral("fp_bdc_pmmx_fcsx")));
        // Lists the columns of an index in their order. IndexExists() looks at the name alone and
        // would be content with the old, narrower index of the same name. Capitals make the
        // comparison independent of how the column names were written.
        const auto indexColumns = [this](const char *table, const char *index) {
            return value(QStringLiteral("select upper(group_concat(column_name order by seq_in_index)) from "
                                        "information_schema.statistics where table_schema = database() and "
                                        "table_name = '%1' and index_name = '%2'")
                             .arg(QLatin1String(table), QLatin1String(index)));
        };
        // The batch had built this index on SBH and CZRQ only, so the check must compare columns
        // and rebuild it under the same name.
        QCOMPARE(indexColumns("fp_bdc_zb", "fp_bdc_zb_sbh"), QStringLiteral("SBH,CZRQ,CZYBM,ZFBJ"));
        // Here the order differs as well as the length: the old index had SBH_ZS before XH_ZS and
        // lacked YZSJ.
        QCOMPARE(indexColumns("zs_bdc_fxmnsmx", "zs_bdc_fxmnsmx_zs"), QStringLiteral("CZRQ_ZS,QYNM_ZS,XH_ZS,SBH_ZS,YZSJ"));
        QVERIFY(IndexExists(QStringLiteral("temp_tdfxmnsmx_fb"), QStringLiteral("temp_tdfxmnsmx_fb_xm")));
        QVERIFY(IndexExists(QStringLiteral("bdc_djbgqkb"), QStringLiteral("bdc_djbgqkb_bgbm_nm")));
        QCOMPARE(indexColumns("fp_bdc_pmmx", "fp_bdc_pmmx_sums"), QStringLiteral("FPHM,FPBM,ZGBM,FCNM,KXXZBM,JE,MJ,FCSX"));
        QCOMPARE(indexColumns("zs_bdc_fxmnsmx", "zs_bdc_fxmnsmx_xm"), QStringLiteral("XMNM,XMLB,ZSPMBM,YZSJ"));
        QCOMPARE(indexColumns("bdc_kjbgb", "bdc_kjbgb_kprq"), QStringLiteral("KPRQ"));
        QCOMPARE(indexColumns("bdc_kjbgb", "bdc_kjbgb_fbgcnm"), QStringLiteral("FBGCNM,KPRQ"));
        QCOMPARE(indexColumns("bdc_kjbgb", "bdc_kjbgb_zbgcnm"), QStringLiteral("ZBGCNM,KPRQ"));
        // The batch had made these four columns plain ints; the display width of 20 is part of the
        // type text the server reports.
        for (const char *c : {"bdc_kp.SPH", "bdc_zsqk.HM_JKD", "bdc_kjbgb.SPH", "bdc_kjbgb.HM_JKD"})
            QCOMPARE(columnType(QString::fromLatin1(c).section(u'.', 0, 0), QString::fromLatin1(c).section(u'.', 1)),
                     QStringLiteral("bigint(20)"));
        QVERIFY(IndexExists(QStringLiteral("bdc_kp"), QStringLiteral("bdc_kp_sph")));
        QVERIFY(IndexExists(QStringLiteral("bdc_zsqk"), QStringLiteral("bdc_zsqk_hm_jkd")));
        QVERIFY(IndexExists(QStringLiteral("bdc_swdjzb"), QStringLiteral("bdc_swdjzb_dyqynm")));
        QVERIFY(IndexExists(QStringLiteral("bdc_swdjzb"), QStringLiteral("bdc_swdjzb_nsrsbh")));
        // The first three tables were switched to MyISAM by the batch, tempkey was dropped and
        // made anew, and bdc_nmdyb gets no ageing here, so converted and newly made tables are
        // both covered.
        for (const char *t : {"bdc_xmskjhqkb", "bdc_jzfpdeck", "bdc_tzydf", "tempkey", "bdc_nmdyb"})
            QVERIFY2(value(QStringLiteral("select ENGINE from information_schema.TABLES where TABLE_SCHEMA = database() and TABLE_NAME = '%1'")
                               .arg(QLatin1String(t))) == QStringLiteral("InnoDB"), t);

        // The next start finds nothing to do.
        const QString before = structureSnapshot();
        // This run comes after repairs, unlike the one in checkOnNewDatabase(), so it shows that
        // each repair recognises its own result.
        QVERIFY(CheckDatabaseStructure());
        QCOMPARE(structureSnapshot(), before);
    }

    // The vehicle-tax table as older units have it: without the workbook's
    // columns, MyISAM, SPH an int and no default for the columns an import
    // leaves out.
    void vehicleTaxTableOfOldShape()
    {
        QVERIFY(fresh());
        // Kept as a text because the same query runs before the ageing and after the check. The
        // position of each column is part of the line, so a column added back at the end of the
        // table would be noticed.
        const QString columns = QStringLiteral(
            "select group_concat(concat_ws('|', COLUMN_NAME, ORDINAL_POSITION, COLUMN_TYPE, IS_NULLABLE, "
            "ifnull(COLUMN_DEFAULT, '-')) order by ORDINAL_POSITION separator ' ') from information_schema.COLUMNS "
            "where TABLE_SCHEMA = database() and TABLE_NAME = 'zs_ccdkdj'");
        const QString engine = QStringLiteral(
            "select ENGINE from information_schema.TABLES where TABLE_SCHEMA = database() and TABLE_NAME = 'zs_ccdkdj'");
        // Taken before the ageing, so the expected shape is the schema's own and need not be
        // repeated in the test.
        const QString fromSchema = value(columns);
        QCOMPARE(value(engine), QStringLiteral("InnoDB"));
        QCOMPARE(columnType(QStringLiteral("zs_ccdkdj"), QStringLiteral("SPH")), QStringLiteral("varchar(30)"));

        // The inserted row has SPH 2147483647, the largest value an int can hold, to test the
        // change of type with data in place. BXQSRQ, BXZZRQ and the three SWJBM columns become NOT
        // NULL without a default, so that an insert has to name them.
        exec(QStringLiteral(
            "alter table zs_ccdkdj drop column CJH, drop column FDJHM, drop column CPXH, drop column ZSPMBM, "
            "drop column PL, drop column JSRQ, drop column YHXMBM, drop column MZSE, drop column JMSPZH, "
            "drop column DNYJ, drop column DBSE, drop column DSSKYZNJ, modify SPH int(11) default null, "
            "modify BXQSRQ int(11) not null, modify BXZZRQ int(11) not null, modify SWJBM_PZ int(11) not null, "
            "modify SWJBM_CC int(11) not null, modify SWJBM_BX int(11) not null, engine=MyISAM;"
            "insert into zs_ccdkdj (CZRQ, CZYBM, SBH, XH, NSRMC, CCLXBM, SSQSRQ, SSZZRQ, BXDH, BXQSRQ, BXZZRQ, BXBLRQ, "
            "SPH, SWJBM_PZ, SWJBM_CC, SWJBM_BX) values (20250101, 1, 5, 1, 'n', 251, 20250101, 20251231, 'P', 0, 0, "
            "20240101, 2147483647, 0, 0, 0)"));
        // Confirms that the ageing took effect; otherwise the InnoDB comparison after the check
        // would prove nothing.
        QCOMPARE(value(engine), QStringLiteral("MyISAM"));

        ui::ScriptedMessages messages;
        QVERIFY(CheckDatabaseStructure());
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
        QCOMPARE(value(engine), QStringLiteral("InnoDB"));
        // One comparison covers the twelve columns put back in their places, the type of SPH and
        // the restored defaults.
        QCOMPARE(value(columns), fromSchema);
        QCOMPARE(value(QStringLiteral("select SPH from zs_ccdkdj")), QStringLiteral("2147483647"));
        // An import that names only its own columns is taken.
        exec(QStringLiteral("insert into zs_ccdkdj (CZRQ, CZYBM, SBH, XH, NSRMC, CCLXBM, SSQSRQ, SSZZRQ, BXDH, BXBLRQ, SPH) "
                            "values (20250101, 1, 5, 2, 'n', 251, 20250101, 20251231, 'P', 20240101, '123456789012345678')"));
        // The row left out BXQSRQ, BXZZRQ and the SWJBM columns, which the aged table required,
        // and its 18-digit number does not fit an int. Reading it back whole shows that both
        // repairs work together.
        QCOMPARE(value(QStringLiteral("select SPH from zs_ccdkdj where XH = 2")), QStringLiteral("123456789012345678"));

        const QString before = structureSnapshot();
        QVERIFY(CheckDatabaseStructure());
        QCOMPARE(structureSnapshot(), before);

        // A column a unit already has keeps its type.
        exec(QStringLiteral("alter table zs_ccdkdj modify CJH varchar(80) default null"));
        // CJH was widened beyond what the check would create; the check may add a missing column
        // but must not bring an existing one back to its own type.
        QVERIFY(CheckDatabaseStructure());
        QCOMPARE(columnType(QStringLiteral("zs_ccdkdj"), QStringLiteral("CJH")), QStringLiteral("varchar(80)"));
    }

    // Houses an older import wrote with the column default are opened at the
    // next start; a cancelled house and an open one stay as they are.
    void importedHousesOpened()
    {
        QVERIFY(fresh());
        // Four cases around two conditions. IMP has 99999999 and no operator in CZYBM_ZX, CUT a
        // real date with operator 7, OPEN already 99991231, and ODD 99999999 together with
        // operator 7.
        exec(QStringLiteral(
            "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, ZXRQ, CZYBM_ZX) values "
            "('IMP', 1, 5, '1', 80, 7, 20240101, 'P', 99999999, NULL), ('CUT', 1, 5, '2', 80, 7, 20240101, 'P', 20240506, 7),"
            "('OPEN', 1, 5, '3', 80, 7, 20240101, 'P', 99991231, 0), ('ODD', 1, 5, '4', 80, 7, 20240101, 'P', 99999999, 7)"));
        QVERIFY(CheckDatabaseStructure());
        // Only IMP changes. ODD shows that the date 99999999 is not enough by itself: with an
        // operator entered in CZYBM_ZX the row stays as it is.
        QCOMPARE(value(QStringLiteral("select group_concat(concat(FCNM, ':', ZXRQ) order by FCNM) from bdc_fcdjb")),
                 QStringLiteral("CUT:20240506,IMP:99991231,ODD:99999999,OPEN:99991231"));
    }

    // A unit made before the person pick named certificate types gets the
    // join of the type column at its next start: whether its row lacks the
    // join or is missing. Run again, nothing is added twice.
    void certificateTypeJoinAddedToOldUnits_data()
    {
        // The column holds the SQL that turns a complete dictionary row into the older state.
        QTest::addColumn<QString>("age");
        QTest::newRow("row without the join")
            << "update bdjcb_zdlb set GLTablename = NULL, GLFieldName = NULL, JMXS = NULL, JMXSTEXT = NULL "
               "where tablename = 'BDC_ZRRXXB' and name = 'ZJLXBM'";
        QTest::newRow("no row") << "delete from bdjcb_zdlb where tablename = 'BDC_ZRRXXB' and name = 'ZJLXBM'";
        // Only the table name is blank while the other join fields stay filled, so an empty string
        // must count as "no join" just as NULL does.
        QTest::newRow("empty join") << "update bdjcb_zdlb set GLTablename = '' where tablename = 'BDC_ZRRXXB' and name = 'ZJLXBM'";
    }
    void certificateTypeJoinAddedToOldUnits()
    {
        QFETCH(QString, age);
        QVERIFY(fresh());
        const QString row = QStringLiteral(
            "select concat_ws('|', xh, zwmc, type, bj, showYN, GLTablename, GLFieldName, JMXS, JMXSTEXT) from bdjcb_zdlb "
            "where tablename = 'BDC_ZRRXXB' and name = 'ZJLXBM'");
        const QString expected = QStringLiteral("2|证件类型|INTEGER|P|1|BM_ZJLX|ZJLXBM|ZJLX|证件类型");
        QCOMPARE(value(row), expected);  // what a new unit has
        exec(age);
        // Makes sure that the ageing changed the row, since otherwise the comparison after the
        // check would pass without any repair.
        QVERIFY(value(row) != expected);

        ui::ScriptedMessages messages;
        QVERIFY(CheckDatabaseStructure());
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
        QCOMPARE(value(row), expected);
        QVERIFY(CheckDatabaseStructure());
        // Counts rows because value() reads only the first one and would not notice a duplicate.
        QCOMPARE(count(QStringLiteral("select 1 from bdjcb_zdlb where tablename = 'BDC_ZRRXXB' and name = 'ZJLXBM'")), 1);
    }

    // A unit that joined the type column to a table of its own keeps it.
    void certificateTypeOwnJoinKept()
    {
        // The counterpart of the test above: a GLTablename that is filled, even with an unknown
        // table, marks the join as the unit's own, and JMXS must then stay untouched too.
        QVERIFY(fresh());
        exec(QStringLiteral("update bdjcb_zdlb set GLTablename = 'BM_OWN', JMXS = 'MC' "
                            "where tablename = 'BDC_ZRRXXB' and name = 'ZJLXBM'"));
        QVERIFY(CheckDatabaseStructure());
        QCOMPARE(value(QStringLiteral("select concat(GLTablename, '|', JMXS) from bdjcb_zdlb "
                                      "where tablename = 'BDC_ZRRXXB' and name = 'ZJLXBM'")),
                 QStringLiteral("BM_OWN|MC"));
    }

    // A unit made before the write-off kinds shipped gets them at its next
    // start; a unit's own list is left as it is.
    void writeOffKindsFilledWhenEmpty()
    {
        QVERIFY(fresh());
        // Each kind is code, name and flag joined by colons, sorted by code.
        const QString shipped = QStringLiteral("1:已用缴销:1,2:作废缴销:1,3:损毁缴销:1,4:丢失缴销:1,5:停用缴销:1");
        const QString kinds = QStringLiteral("select group_concat(concat(BM, ':', MC, ':', QYBJ) order by BM) from bm_hxlx");
        QCOMPARE(value(kinds), shipped);
        // The table itself stays, only its rows go, which is the state the check has to recognise.
        exec(QStringLiteral("delete from bm_hxlx"));
        ui::ScriptedMessages messages;
        QVERIFY(CheckDatabaseStructure());
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
        QCOMPARE(value(kinds), shipped);
        QVERIFY(CheckDatabaseStructure());
        QCOMPARE(value(kinds), shipped);

        // A single row of the unit's own is enough to keep the shipped kinds out. The check fills
        // the list when it is empty and does not look for missing codes, or 1 to 5 would appear
        // beside 7.
        exec(QStringLiteral("delete from bm_hxlx; insert into bm_hxlx (BM, MC, QYBJ) values (7, '自定缴销', 1)"));
        QVERIFY(CheckDatabaseStructure());
        QCOMPARE(value(kinds), QStringLiteral("7:自定缴销:1"));
        QVERIFY(messages.texts().isEmpty());
    }

    // A unit made before the shipped print styles gets them at its next
    // start: the missing rows and the empty layouts; a style the unit edited
    // keeps its layout, and a second start writes nothing.
    void shippedPrintStylesFilledForOlderUnits()
    {
        QVERIFY(fresh());
        const auto style = [this](int code) {
            return value(QStringLiteral("select concat(DYSY, ':', md5(DYSYNR)) from bm_dysy where DYSYBM = %1").arg(code));
        };
        // The expected values are read from the new database before it is changed, so the test
        // need not carry the layouts.
        QMap<int, QString> shipped;
        for (int code : {1111, 1113, 1114, 1118})
            shipped[code] = style(code);
        QVERIFY(!shipped.values().contains(QStringLiteral("<none>")));
        const QString edited = QStringLiteral("<Papers><Paper><QBPaper Width=\"21\" Height=\"29.7\"/></Paper></Papers>");
        // Sets up the three states the check must tell apart: 1111 and 1114 have no row, 1118 has
        // a row with an empty layout, and 1113 has a layout of the unit's own.
        exec(QStringLiteral("delete from bm_dysy where DYSYBM in (1111, 1114); update bm_dysy set DYSYNR = '' where DYSYBM = 1118; "
                            "update bm_dysy set DYSYNR = '%1' where DYSYBM = 1113").arg(edited));
        ui::ScriptedMessages messages;
        QVERIFY(CheckDatabaseStructure());
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
        for (int code : {1111, 1114, 1118})
            QCOMPARE(style(code), shipped[code]);
        // Read in full and not as md5, to show that exactly the unit's text is still there.
        QCOMPARE(value(QStringLiteral("select DYSYNR from bm_dysy where DYSYBM = 1113")), edited);

        // The next start leaves the unit's own names and layouts alone.
        exec(QStringLiteral("update bm_dysy set DYSY = '自己的税票' where DYSYBM = 1111"));
        // Style 1111 now has a shipped layout under a changed name; a row whose layout is not
        // empty must be passed over as a whole, name included.
        QVERIFY(CheckDatabaseStructure());
        QCOMPARE(value(QStringLiteral("select DYSY from bm_dysy where DYSYBM = 1111")), QStringLiteral("自己的税票"));
        QCOMPARE(value(QStringLiteral("select DYSYNR from bm_dysy where DYSYBM = 1113")), edited);
        QVERIFY(messages.texts().isEmpty());
    }

    // A missing table makes the check's script fail part of the way through. The test fixes what
    // remains in that state and shows that the next start completes the work.
    void failedScriptIsTriedAgain()
    {
        QVERIFY(fresh());
        exec(QStringLiteral("drop table bdc_kp"));
        ui::ScriptedMessages messages;
        // Still true: a failed script is reported by message only and does not make the check
        // itself fail.
        QVERIFY(CheckDatabaseStructure());
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("升级数据库版本【2.0.1】 失败！下次程序开启将重新升级！")});
        // The row exists but keeps the oldest version, which is what makes the script due again at
        // the next start.
        QCOMPARE(storedVersion(), QStringLiteral("0.0.0"));
        // The steps before the failing one stay applied; those after it wait.
        QCOMPARE(value(QStringLiteral("select iif(1,'a','b')")), QStringLiteral("a"));
        // This conversion comes after the failing step, so the column still has the type from the
        // schema script.
        QCOMPARE(columnType(QStringLiteral("bdc_jsxmdjb"), QStringLiteral("QYNM_JSDW")), QStringLiteral("int(11)"));

        // Puts the table back exactly as the schema has it, so that the second run fails or
        // succeeds by the script alone.
        exec(schemaTableText(QStringLiteral("bdc_kp")));
        messages.clear();
        QVERIFY(CheckDatabaseStructure());
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(storedVersion(), QStringLiteral("1.0.1"));
        QCOMPARE(columnType(QStringLiteral("bdc_jsxmdjb"), QStringLiteral("QYNM_JSDW")), QStringLiteral("varchar(40)"));
    }

    // The password column is widened on its own, first: a failing step of the
    // script cannot leave it too narrow for a hash, so a new operator's
    // password is stored whole and logs in.
    void passwordColumnWidenedWhateverElseFails()
    {
        QVERIFY(fresh());
        // The new database starts with the narrow column, so the width found later is the work of
        // the check.
        QCOMPARE(columnType(QStringLiteral("bm_czy"), QStringLiteral("PWD")), QStringLiteral("varchar(50)"));
        // The same damage as in failedScriptIsTriedAgain(), chosen because it is known to stop the
        // script.
        exec(QStringLiteral("drop table bdc_kp"));
        ui::ScriptedMessages messages;
        QVERIFY(CheckDatabaseStructure());
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("升级数据库版本【2.0.1】 失败！下次程序开启将重新升级！")});
        // Wide although the message above reports a failure, which shows that this change does not
        // depend on the script.
        QCOMPARE(columnType(QStringLiteral("bm_czy"), QStringLiteral("PWD")), QStringLiteral("varchar(128)"));

        messages.clear();
        // Empties the operator table so that the call below has to create the administrator and
        // cannot find an existing one.
        exec(QStringLiteral("delete from bm_czy"));
        QVERIFY(EnsureBuiltInAdministrator(DM->mysqlqryh1));
        QVERIFY(messages.texts().isEmpty());
        const QString stored = value(QStringLiteral("select PWD from bm_czy where CZYDLM = 'admin'"));
        // Longer than the old width of 50, so this value would not have fitted before the
        // widening.
        QVERIFY(stored.size() > 50);
        // Checks the stored text the way a password is checked, which a cut hash would not pass.
        QVERIFY(CheckPassword(AdminDefaultPassword(), stored));
    }

    // Where the column is still narrow, the lenient session would cut the hash:
    // the write reads it back and is not reported done; no cut row stays.
    void cutPasswordIsNotReportedDone()
    {
        // CheckDatabaseStructure() is deliberately not called here, so the PWD column still has
        // its original width of 50.
        QVERIFY(fresh());
        exec(QStringLiteral("delete from bm_czy"));
        ui::ScriptedMessages messages;
        // The failure shows in three ways that must agree: the return value, one message for the
        // user and no operator row left behind.
        QVERIFY(!EnsureBuiltInAdministrator(DM->mysqlqryh1));
        QCOMPARE(messages.texts(), QStringList{PasswordNotStoredText()});
        QCOMPARE(count(QStringLiteral("select 1 from bm_czy")), 0);
    }

    // Takes a database of version 1.0.0 through the steps, verifies what they leave, then sets the
    // version back and runs them again. It calls UpgradeDatabaseSteps() alone, so nothing found
    // here can come from the start check.
    void upgradeFromVersion100()
    {
        QVERIFY(fresh());
        ageToVersion100();
        ui::ScriptedMessages messages;
        QVERIFY(UpgradeDatabaseSteps());
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
        QCOMPARE(storedVersion(), QStringLiteral("1.0.8"));

        // The table was dropped by ageToVersion100(), so the steps have to create it and fill in
        // the same 32 rows that the schema script gives it.
        QCOMPARE(count(QStringLiteral("select 1 from dr_pz")), 32);
        QCOMPARE(value(QStringLiteral("select checkoftype from dr_pz where tablename = 'bdc_zrrxxb' and number = 2")), QStringLiteral("13"));
        QCOMPARE(value(QStringLiteral("select joinedtable from dr_pz where id = 1")), QStringLiteral("BM_ZJLX"));

        // Before the upgrade this layout was the text 'old'. It is parsed as XML because a broken
        // or shortened layout could still look right to a plain text search.
        const QString style = value(QStringLiteral("select DYSYNR from bm_dysy where DYSYBM = 1113"));
        QVERIFY(!style.contains(QLatin1Char('\n')));
        QXmlStreamReader xml(style);
        QStringList elements, names;
        QString root, catalogWidth;
        // atEnd() also becomes true on a parse error, so the loop ends on bad XML too; hasError()
        // after the loop tells the two apart.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // The first start element is the root, and CatalogWidth is read from there only.
            if (root.isEmpty()) {
                root = xml.name().toString();
                catalogWidth = xml.attributes().value(QStringLiteral("CatalogWidth")).toString();
            }
            elements << xml.name().toString();
            // Each O element adds one entry, so the size of names is the number of such elements
            // in the layout.
            if (xml.name() == QLatin1String("O"))
                names << xml.attributes().value(QStringLiteral("Name")).toString();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(root, QStringLiteral("Papers"));
        QCOMPARE(catalogWidth, QStringLiteral("50"));
        QCOMPARE(names.size(), 63);
        QCOMPARE(elements.count(QStringLiteral("QBPaper")), 1);
        for (const char *n : {"HM", "KPRQ", "ZG", "FKFMC", "NSRSBH_SKF", "BDCXMMC_01", "KXXZ_08", "JE_05", "DXJE", "XXJE", "BZ",
                              "ZGSWJGMCAndHM", "KPR", "SE", "SPHM", "KPDW"})
            QVERIFY2(names.contains(QLatin1String(n)), n);

        // The first entry spells out std::pair so that the type of the list can be deduced; the
        // rest can then be plain braces. ageToVersion100() had dropped each of these indexes.
        for (const auto &[table, index] : {std::pair{"xz_temp_key", "xz_temp_key_01"}, {"bdc_sjxz_temp", "bdc_sjxz_temp_01"},
                                           {"bdc_fcdjb", "bdc_fcdjb_01"}, {"bdc_fcdjb", "bdc_fcdjb_02"},
                                           {"fp_bdc_pmmx", "fp_bdc_pmmx_01"}, {"fp_bdc_pmmx", "fp_bdc_pmmx_02"},
                                           {"zs_bdc_yys_fb", "zs_bdc_yys_fb_fp"}})
            QVERIFY2(IndexExists(QLatin1String(table), QLatin1String(index)), index);
        // The ageing left one row in this table, and the steps must clear it.
        QCOMPARE(count(QStringLiteral("select 1 from bdc_sjxz_temp")), 0);
        // The ageing had switched this table to MyISAM.
        QCOMPARE(value(QStringLiteral("select ENGINE from information_schema.TABLES where TABLE_SCHEMA = database() and TABLE_NAME = 'bdc_kjbgb'")),
                 QStringLiteral("InnoDB"));
        QCOMPARE(columnType(QStringLiteral("bm_czxg"), QStringLiteral("InputMethod")), QStringLiteral("varchar(200)"));
        for (const char *t : {"bdc_xmskjhqkb", "bdc_zsmb_tmp", "xz_rwlb", "temp_dr", "bdc_xgfphm", "bdc_jzfpdeck", "bdc_tzydf",
                              "temp_tdfxmnsmx_result_fb", "temp_tdfxmnsmx_fb"})
            QVERIFY2(TableExists(QLatin1String(t)), t);
        QVERIFY(ColumnExists(QStringLiteral("bm_kcxm"), QStringLiteral("TempMianJi")));

        QCOMPARE(value(QStringLiteral("select CDMC from bm_xtcd where CDBM = 3200")), QStringLiteral("  总包代征开票"));
        // Module 800 differs from the result of the start check, which adds 'drbj' and 'scyx';
        // here only the four rows of the steps may appear.
        QCOMPARE(value(QStringLiteral("select group_concat(concat(BLBM, '=', BLZ) order by BLBM) from bm_xtqxkz where MKBM = 800")),
                 QStringLiteral("KFQJFYBL=0.02,LXZCBL=0.05,QQGCKBL=0.03,qx_zbdz=0"));
        // The ageing deleted the rows from 45 on, so these five were written by the steps.
        QCOMPARE(value(QStringLiteral("select group_concat(RecordID order by RecordID) from bm_xtqxkz_temp where RecordID >= 45")), QStringLiteral("45,46,47,48,49"));
        QCOMPARE(value(QStringLiteral("select group_concat(KXXZBM order by KXXZBM) from bm_kxxz")), QStringLiteral("11,12,92,93"));
        QCOMPARE(value(QStringLiteral("select count(*) from bm_dmdyb where dm = '200008'")), QStringLiteral("1"));

        const QString dictionary = QStringLiteral(
            "select group_concat(concat(xh, name) order by xh, name) from bdjcb_zdlb where tablename = 'BDC_BDCXMDJB'");
        // Before the upgrade the numbers were 37 CZRQ, 38 CZYBM, 39 CSBJ and 40 JYM. The step
        // moves these up by one and puts DTYZBJ at the free place 37.
        QCOMPARE(value(dictionary), QStringLiteral("37DTYZBJ,38CZRQ,39CZYBM,40CSBJ,41JYM"));
        // The ageing left a single row for this table, so the total also shows that an existing
        // row does not lead to a duplicate or stop the filling.
        QCOMPARE(count(QStringLiteral("select 1 from bdjcb_zdlb where tablename = 'BDC_TZYDF'")), 18);
        QCOMPARE(value(QStringLiteral("select concat(zwmc, type, convert(sfwk using gbk)) from bdjcb_zdlb where id = 5744")), QStringLiteral("标题VARCHAR(100)Y"));
        QCOMPARE(value(QStringLiteral("select JMXSTEXT from bdjcb_zdlb where name = 'QYNM_SGDW'")), QStringLiteral("施工单位"));
        // The ageing row had VARCHAR(20), so an existing dictionary row was updated here.
        QCOMPARE(value(QStringLiteral("select type from bdjcb_zdlb where name = 'FH'")), QStringLiteral("VARCHAR(60)"));

        // A migration started again runs every step again and changes nothing.
        exec(QStringLiteral("update xt_sj set DBVersion = '1.0.1'"));
        // Taken after the version is set back but before the second run, so any difference comes
        // from the repeated steps.
        const QString before = structureSnapshot();
        // The snapshot covers structure only, so the row counts of the tables the steps write to
        // are kept as well; a template inserted twice would show here.
        const QString rows = value(QStringLiteral(
            "select concat_ws('|', (select count(*) from bdjcb_zdlb), (select count(*) from bm_xtqxkz), "
            "(select count(*) from bm_xtqxkz_temp), (select count(*) from bm_kxxz), (select count(*) from dr_pz), "
            "(select count(*) from bm_dmdyb))"));
        QVERIFY(UpgradeDatabaseSteps());
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(storedVersion(), QStringLiteral("1.0.8"));
        QCOMPARE(structureSnapshot(), before);
        QCOMPARE(value(QStringLiteral(
                     "select concat_ws('|', (select count(*) from bdjcb_zdlb), (select count(*) from bm_xtqxkz), "
                     "(select count(*) from bm_xtqxkz_temp), (select count(*) from bm_kxxz), (select count(*) from dr_pz), "
                     "(select count(*) from bm_dmdyb))")),
                 rows);
        // The counts cannot show a second shift of the numbers: CZRQ would move on from 38 to 39
        // with the number of rows unchanged. So the dictionary is read again.
        QCOMPARE(value(dictionary), QStringLiteral("37DTYZBJ,38CZRQ,39CZYBM,40CSBJ,41JYM"));

        // Nothing is due at 1.0.8.
        messages.clear();
        // Returns true with no message, so having nothing to do counts as success.
        QVERIFY(UpgradeDatabaseSteps());
        QVERIFY(messages.texts().isEmpty());
    }

    // A database made from the full schema already holds the template rows
    // that the steps would add (its settings rows come with a new unit): the
    // steps complete around them, and no template row is lost or changed.
    void upgradeOverRowsAlreadyThere()
    {
        // ageToVersion100() is left out on purpose: only the version is old, while tables and rows
        // are already in their new state.
        QVERIFY(fresh());
        exec(QStringLiteral("insert into xt_sj (GUID, XH, FILENAME, Version, DBVersion) values ('{A}', 1, 'tavimo.exe', '0.0.0', '1.0.0')"));
        // Each field is part of the text, RecordID included, so a row that was deleted and
        // inserted with other values or a new number would be noticed.
        const QString templatesQuery = QStringLiteral(
            "select group_concat(concat_ws(':', RecordID, MKBM, BLBM, BLM, BLZ, BMLX) order by RecordID separator '|') "
            "from bm_xtqxkz_temp");
        const QString templates = value(templatesQuery);
        ui::ScriptedMessages messages;
        QVERIFY(UpgradeDatabaseSteps());
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
        QCOMPARE(storedVersion(), QStringLiteral("1.0.8"));
        // The failing case is the next test, where a different row sits at one of these numbers;
        // here the rows are the templates themselves and the steps must accept them.
        QCOMPARE(value(templatesQuery), templates);
        QCOMPARE(value(QStringLiteral("select group_concat(concat(BLBM, '=', BLZ) order by BLBM) from bm_xtqxkz where MKBM = 800")),
                 QStringLiteral("KFQJFYBL=0.02,LXZCBL=0.05,QQGCKBL=0.03,qx_zbdz=0"));
    }

    // Shows where an upgrade stops, what it keeps and how it goes on once the cause is removed.
    void failedStepStopsTheUpgrade()
    {
        QVERIFY(fresh());
        ageToVersion100();
        // A template row already holds the place that step 1.0.4 writes.
        exec(QStringLiteral("insert into bm_xtqxkz_temp (RecordID, MKBM, BLBM, SWJBM, BLM, BLZ) values (45, 900, 'other', 0, 'x', 'y')"));
        ui::ScriptedMessages messages;
        // True in spite of the failure, as with the start check; the message and the stored
        // version carry the result.
        QVERIFY(UpgradeDatabaseSteps());
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("升级数据库版本【1.0.4】 失败！下次程序开启将重新升级！")});
        // Step 1.0.2 has done its work, yet the stored version remains 1.0.1. The next upgrade
        // therefore repeats it, which is why steps must bear running twice.
        QCOMPARE(storedVersion(), QStringLiteral("1.0.1"));
        QVERIFY(TableExists(QStringLiteral("bdc_tzydf")));                // 1.0.2 ran
        QCOMPARE(value(QStringLiteral("select CDMC from bm_xtcd where CDBM = 5201")), QStringLiteral("  总包代征申报"));
        // The failing template row and this settings row belong to the same step, so the settings
        // row must not remain without its partner.
        QCOMPARE(count(QStringLiteral("select 1 from bm_xtqxkz where BLBM = 'qx_zbdz'")), 0);  // no half of the pair
        QVERIFY(!TableExists(QStringLiteral("temp_tdfxmnsmx_fb")));       // 1.0.5 did not
        QVERIFY(!IndexExists(QStringLiteral("zs_bdc_yys_fb"), QStringLiteral("zs_bdc_yys_fb_fp")));

        // Removes only the blocking row; everything the first attempt has done stays, so the
        // second call really continues from a half-upgraded database.
        exec(QStringLiteral("delete from bm_xtqxkz_temp where RecordID = 45"));
        messages.clear();
        QVERIFY(UpgradeDatabaseSteps());
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(storedVersion(), QStringLiteral("1.0.8"));
        // This table was still missing after the failed attempt, so it shows that the steps behind
        // 1.0.4 have now run.
        QVERIFY(TableExists(QStringLiteral("temp_tdfxmnsmx_fb")));
    }
};

// Supplies main() and runs the private slots as tests, pairing a slot with the one of the same
// name ending in _data. The include below it is needed because a class with Q_OBJECT is defined in
// a .cpp file, so its moc output has to be compiled here.
QTEST_MAIN(TestDbStructure)
#include "tst_dbstructure.moc"
