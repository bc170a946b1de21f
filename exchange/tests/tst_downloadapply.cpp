/*
 * Writes download records into bdc_sjxz_temp by hand, has the program's apply functions carry them
 * into the business tables, and compares what those tables then hold. Staging, seeding and most
 * checks go through the test database's admin connection, while the apply functions run on the
 * program's exchange connection. A change made there inside an open transaction is therefore seen
 * from outside after the commit. The failure tests use this: they take table checksums, make a
 * statement fail or kill the connection, and expect the same checksums again. The database lives
 * for the whole run, so a test seeds the tables it counts on and undoes changes to shared registry
 * rows.
 */
#include <QApplication>
#include <QtTest>

#include "codetabledownload.h"
#include "datamodule.h"
#include "dbstructure.h"
#include "downloadapply.h"
#include "downloads.h"
#include "downloadtasks.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "sysparams.h"
#include "testdatabase.h"

// Applying downloaded records from staging rows written straight into the
// test database: each type's result, and that a failure anywhere leaves
// nothing applied.
namespace {

// A text with a quote, a backslash, a percent sign and 淺 (whose second GBK
// byte is a backslash).
const QString kAwkward = QStringLiteral("O'Brien \\ 100% 淺\"");

// Every table a download writes or clears, with the settings.
const char *const kWatched[] = {"bdc_swdjzb", "bdc_jzxmdjb", "bdc_tddjb", "bdc_zrrxxb", "bm_gj", "bm_xtqxkz", "bdc_pjzjmxb",
                                "bdc_pjjc", "bdc_nmdyb", "bdc_xmskjhqkb", "bdc_lsfply", "bdc_kjbgb", "zs_bdc_fxmnsmx_fb"};

}  // namespace

// The two connections must stay apart: value(), stage() and the checksums use the admin one,
// xvalue() and xexec() the exchange one. A check on uncommitted work made through value() would
// see the old rows.
class TestDownloadApply : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ so that it is destroyed first: the program's connections go before the
    // database they point to.
    std::unique_ptr<TDM> dm_;
    QStringList log_;

    // The program's own exchange query, the same object that is handed to the apply functions, so
    // statements run through it share their transaction.
    TMySQLQuery &xq() { return DM->mysqlqryscxz; }

    // One staging row: fields[0] is the type (zd1).
    void stage(const QStringList &fields)
    {
        // Column and parameter names are built from the position: three fields give "insert into
        // bdc_sjxz_temp (zd1,zd2,zd3) values (:Z1,:Z2,:Z3)". Columns past the last field are not
        // named and keep their defaults.
        QStringList names;
        QStringList values;
        for (int i = 0; i < fields.size(); ++i) {
            names << QStringLiteral("zd%1").arg(i + 1);
            values << QStringLiteral(":Z%1").arg(i + 1);
        }
        TMySQLQuery q(&db_->admin());
        q.SetSQL(QStringLiteral("insert into bdc_sjxz_temp (%1) values (%2)").arg(names.join(','), values.join(',')));
        // Values go in as parameters, so kAwkward with its quotes and backslash needs no escaping
        // here and reaches the staging row as written.
        for (int i = 0; i < fields.size(); ++i)
            q.SetParam(QStringLiteral("Z%1").arg(i + 1), fields.at(i));
        q.ExecSQL();
    }
    // A row of `type` with zd2.. from the map (others empty).
    void stageAt(const QString &type, const QMap<int, QString> &at)
    {
        QStringList f{type};
        // QMap keeps its keys sorted, so lastKey() is the highest field number. {{2,"A"},{5,"B"}}
        // becomes type, "A", "", "", "B": the gaps must be filled because stage() numbers fields
        // by position. An empty map gives a row with the type alone.
        const int last = at.isEmpty() ? 1 : at.lastKey();
        for (int i = 2; i <= last; ++i)
            f << at.value(i);
        stage(f);
    }
    QString value(const QString &sql) { return db_->value(sql); }
    // The day is taken from the database server, so a clock that differs on the test machine does
    // not upset comparisons with dates the server holds.
    QString today() { return value("select date_format(curdate(), '%Y%m%d')"); }
    // A value as the exchange connection sees it, inside its transaction.
    QString xvalue(const QString &sql)
    {
        // Must be opened on mysqlsrvrscxz: another connection would not see rows that the running
        // transaction has changed but not committed. An empty result comes back as a null string.
        TMySQLQuery q(&DM->mysqlsrvrscxz);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    }
    void xexec(const QString &sql)
    {
        // The query is shared with the apply functions and may still hold their last result, so it
        // is closed before it gets new text.
        xq().Close();
        xq().SetSQL(sql);
        xq().ExecSQL();
    }
    QString checksums()
    {
        QStringList out;
        // CHECKSUM TABLE answers with the table name and its checksum, hence Fields(1). The name
        // is put in front so that a failed comparison shows which table changed. Being read on the
        // admin connection, the sums cover committed rows.
        for (const char *t : kWatched) {
            TMySQLQuery q(&db_->admin());
            q.SetSQL(QStringLiteral("checksum table %1").arg(QLatin1String(t)));
            q.Open();
            out << QLatin1String(t) + QLatin1Char('=') + q.Fields(1).AsString();
        }
        return out.join(' ');
    }
    QString clearedChecksums()
    {
        TMySQLQuery q(&db_->admin());
        // The tables looked at around a full download, among them xz_sjxz_hold: a failed run must
        // also leave the held tasks in place, or it could not be repeated. One statement returns a
        // row per table.
        q.SetSQL(QStringLiteral("checksum table bm_gj, bdc_swdjzb, bdc_jzxmdjb, bdc_xmskjhqkb, bdc_kjbgb, bdc_zsqk, bdc_pjzjmxb, "
                                "bm_xqbm, bdc_xgfphm, bdc_tzydf, bdc_jzfpdeck, jc_wtlrd_bd, bdc_rzb, bm_xtqxkz, xz_sjxz_hold"));
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields(0).AsString() + QLatin1Char('=') + q.Fields(1).AsString();
        return out.join(' ');
    }
    void reconnectExchange()
    {
        // After a kill the server has dropped the session while the client object still counts as
        // the old connection, so it is closed and opened anew before further statements.
        DM->mysqlsrvrscxz.Disconnect();
        DM->mysqlsrvrscxz.Connect();
    }
    // Staging of a whole incremental task: settings, a code, an enterprise,
    // a construction project, a plan, a form-stock range.
    void stageTask(const QString &tag)
    {
        // The control row takes zd1 to zd30, and each value carries its field number: tag "F"
        // gives "F2" in zd2 up to "F30" in zd30. The tests later look for tag + "2" in the setting
        // dwsx, which shows both the field used and the task it came from.
        QStringList control{"000001"};
        for (int n = 2; n <= 30; ++n)
            control << tag + QString::number(n);
        stage(control);
        stage({"100017", "7", QStringLiteral("国%1").arg(tag), "1", ""});
        stageAt("200001", {{2, "N" + tag}, {3, "Q"}, {4, "DY" + tag}, {5, "企业" + tag}, {16, "0"}});
        stageAt("200030", {{2, "JZ" + tag}, {3, "工程" + tag}});
        stageAt("200007", {{2, "XM" + tag}, {5, "1"}, {6, "1"}, {7, "20260101"}, {8, "100"}});
        // This range is what later gives rows in bdc_pjzjmxb. It is the same for every tag, unlike
        // the enterprise, project and plan, whose keys contain the tag.
        stage({"200100", "1", "201", "9", "100", "1", "100"});
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The connection settings must be in the program's globals before TDM is built and
        // ConnectAllServers() runs, since these work from the program's side and not from db_.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        SetDownloadLogSink([this](const QString &line) { log_ << line; });
    }
    // QtTest runs this before each test function and each data row. Staging and the log start
    // empty; the business tables keep what earlier tests committed.
    void init()
    {
        log_.clear();
        db_->exec("delete from bdc_sjxz_temp");
    }

    void registrationsAndInvoices()
    {
        db_->exec("insert into bdc_tddjb (TDNM, TDMC, CZRQ, CZYBM, CSBJ) values ('T1', 'old', 20000101, 1, 2);"
                  "insert into bdc_lsfply (GUID, FPBM, ZGBM, QSHM, ZZHM) values ('{KEEP}', 1, 2, 3, 4);"
                  "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, JE, MJ) values (11, 22, 33, 1, 10, 5);");
        // This number must come back as CZYBM in both land rows below, in the updated one as well
        // as the new one.
        SetSysParam("100", "XZCZYBM", "123456789");
        // An enterprise staged twice, with a text the server must keep exactly.
        stageAt("200001", {{2, "N1"}, {3, "Q1"}, {4, "DY1"}, {5, "first"}, {16, "0"}});
        // Same keys as the row before, so one enterprise must remain, with the later name. The
        // empty field checks that missing text is stored as NULL and not as an empty string.
        stageAt("200001", {{2, "N1"}, {3, "Q1"}, {4, "DY1"}, {5, kAwkward}, {7, ""}, {16, "0"}});
        stageAt("200006", {{2, "1"}, {3, "a123"}, {4, "earlier"}});
        // The two numbers differ in letter case alone. They must end as one person, stored as A123
        // with the later name.
        stageAt("200006", {{2, "1"}, {3, "A123"}, {4, "later"}});
        stageAt("200003", {{2, "T1"}, {3, "updated"}});
        stageAt("200003", {{2, "T2"}, {3, "new"}});
        // Party and link rows with the line's numbers do not touch the line.
        stageAt("200042", {{2, "11"}, {3, "22"}, {4, "33"}, {5, "1"}, {9, "party"}, {12, "0.5"}});
        // Both rows carry 11, 22, 33, 1 like the seeded line. Were they taken for the line, its 10
        // and 5 would change; the check below expects both unchanged while the party's name
        // arrives in fp_bdc_jyfxx.
        stageAt("200043", {{2, "11"}, {3, "22"}, {4, "33"}, {5, "1"}, {6, "1"}, {11, "99"}});

        QString message;
        QVERIFY(ApplyRegistrationDownload(xq(), message));
        QCOMPARE(value("select count(*) from bdc_swdjzb where DYQYNM = 'DY1' and MZHBJ = 0"), QStringLiteral("1"));
        QCOMPARE(value("select QYMC from bdc_swdjzb where DYQYNM = 'DY1'"), kAwkward);
        QCOMPARE(value("select concat(QYNM, '|', CSBJ, '|', ifnull(DZ, 'null')) from bdc_swdjzb where DYQYNM = 'DY1'"),
                 QStringLiteral("DY1|0|null"));
        QCOMPARE(value("select group_concat(concat(ZJH, ':', XM)) from bdc_zrrxxb"), QStringLiteral("A123:later"));
        // An existing land row gets the fixed date 20110331 and its CSBJ goes from 2 to 0, whereas
        // the newly inserted T2 is dated today.
        QCOMPARE(value("select concat(TDMC, CZRQ, '/', CZYBM, '/', CSBJ) from bdc_tddjb where TDNM = 'T1'"),
                 QStringLiteral("updated20110331/123456789/0"));
        QCOMPARE(value("select concat(CZRQ, '/', CZYBM) from bdc_tddjb where TDNM = 'T2'"), today() + "/123456789");
        // No 200101 row was staged, so the stored number runs must not be cleared.
        QCOMPARE(value("select group_concat(GUID) from bdc_lsfply"), QStringLiteral("{KEEP}"));
        QCOMPARE(value("select concat(cast(JE as double), '/', cast(MJ as double)) from fp_bdc_pmmx"), QStringLiteral("10/5"));
        QCOMPARE(value("select MC from fp_bdc_jyfxx where FPHM = 11"), QStringLiteral("party"));

        // The line changes by its own rows; runs are replaced when sent.
        db_->exec("delete from bdc_sjxz_temp");
        // The line's own type does change it: 12.50 is stored as 12.5, and the area, for which
        // nothing was sent, becomes 0 instead of keeping 5.
        stageAt("200041", {{2, "11"}, {3, "22"}, {4, "33"}, {5, "1"}, {11, ""}, {13, "12.50"}});
        stage({"200101", "7", "8", "100", "199"});
        QVERIFY(ApplyRegistrationDownload(xq(), message));
        QCOMPARE(value("select concat(cast(JE as double), '/', cast(MJ as double)) from fp_bdc_pmmx"), QStringLiteral("12.5/0"));
        // Expected text in pieces: 7, 8, 100, "-", 199, then the first and last character of the
        // GUID, "{" and "}", and its length 38, which is 36 characters plus the braces.
        QCOMPARE(value("select concat(FPBM, ZGBM, QSHM, '-', ZZHM, left(GUID, 1), right(GUID, 1), length(GUID)) from bdc_lsfply"),
                 QStringLiteral("78100-199{}38"));

        // An unknown type is a failure with a message of its own, not a silent pass.
        QVERIFY(!ApplyDownloadType(299999, message, xq()));
        QCOMPARE(message, QStringLiteral("299999未定义!"));
    }

    void codeTables_data()
    {
        // Each row names a statement that spoils the registry or dictionary, the type to apply,
        // and the expected result. A true result with a message means the type is passed over and
        // the download may go on; false stops it.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("no registry row") << "delete from bm_dmdyb where dm = '100017'" << 100017 << true
                                         << "[100017]找不到代码！";
        QTest::newRow("no dictionary") << "delete from bdjcb_zdlb where tablename = 'BM_GJ'" << 100017 << false
                                       << "字段列表查询失败，基础数据遭到破坏！请联系管理员！";
        // The registry's table name here contains a second statement. It has to be treated as one
        // name that matches no table; the bm_gj rows checked afterwards show that nothing of it
        // was run.
        QTest::newRow("no such table") << "update bm_dmdyb set bm = 'bm_gj where 1; drop table bm_gj' where dm = '100017'"
                                       << 100017 << false << "[100017]代码表bm_gj where 1; drop table bm_gj不存在！";
        // The staged rows are of type 100017, so 100016 finds none although its registry row is
        // intact.
        QTest::newRow("nothing staged") << "" << 100016 << true << "找不到处理数据！";
    }
    void codeTables()
    {
        QFETCH(QString, setup);
        QFETCH(int, type);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        db_->exec("delete from bm_gj; insert into bm_gj (GJBM, GJ, QYBJ) values (1, 'kept', 1), (2, 'gone', 1)");
        stage({"100017", "1", kAwkward, "1", ""});
        stage({"100017", "3", "new", "1", ""});
        // Taken after the seeding and before the transaction, so it stands for the state the
        // rollback must return to.
        const QString before = checksums();
        {
            // The registry and dictionary are restored with the rollback.
            xexec("set autocommit=0;begin;");
            // The spoiling statement runs on the exchange connection: the apply function must see
            // it, and the rollback must undo it for the following rows.
            if (!setup.isEmpty())
                xexec(setup);
            QString text;
            QCOMPARE(ApplyCodeTableDownload(type, text, xq()), ok);
            QCOMPARE(text, message);
            // Read inside the transaction, before the rollback could hide a change. Even the
            // in-use marks must still be 1, because a type that is passed over or refused may not
            // switch off codes first.
            QCOMPARE(xvalue("select group_concat(concat(GJBM, GJ, QYBJ) order by GJBM) from bm_gj"),
                     QStringLiteral("1kept1,2gone1"));
            xexec("rollback;set autocommit=1;");
        }
        QCOMPARE(checksums(), before);
    }

    void codeTableRange()
    {
        db_->exec("delete from bm_gj; insert into bm_gj (GJBM, GJ, QYBJ) values (1, 'kept', 1), (2, 'gone', 1);"
                  "delete from bm_zjlx; insert into bm_zjlx (ZJLXBM, ZJLX, QYBJ) values (5, 'kept', 1);"
                  "delete from bm_dmdyb where dm = '100016'");
        stage({"100017", "1", kAwkward, "1", ""});
        stage({"100017", "3", "new", "1", ""});
        stage({"100016", "9", "x", "1", ""});
        QList<int> gauge;
        // The sink refers to the local list, so it has to be removed again before this function
        // returns.
        SetDownloadProgressSink([&gauge](int done, int) { gauge << done; });
        QString message;
        QVERIFY(ApplyCodeTableRange(100010, 100020, message, xq()));
        SetDownloadProgressSink(nullptr);
        QCOMPARE(gauge.first(), 0);
        // The gauge counts types from the start of the range: 100020 - 100010 = 10 at the end.
        QCOMPARE(gauge.last(), 10);
        // Code 1 was sent and takes the new name, code 2 was not sent and stays with its mark at
        // 0, code 3 is inserted in use.
        QCOMPARE(value("select group_concat(concat(GJBM, ':', GJ, ':', QYBJ) order by GJBM) from bm_gj"),
                 QStringLiteral("1:%1:1,2:gone:0,3:new:1").arg(kAwkward));
        QCOMPARE(value("select group_concat(ZJLXBM) from bm_zjlx"), QStringLiteral("5"));  // type without registry row passed over

        // 100050 keeps codes it does not send again in use.
        db_->exec("delete from bdc_sjxz_temp; update bm_dmdyb set bm = 'BM_GJ' where dm = '100050'");
        // The type is pointed at bm_gj so that the difference shows on known rows: codes 1 and 3
        // are not sent this time and still keep 1. An ordinary type would have set them to 0.
        stage({"100050", "4", "four", "1", ""});
        QVERIFY(ApplyCodeTableDownload(100050, message, xq()));
        QCOMPARE(value("select group_concat(concat(GJBM, ':', QYBJ) order by GJBM) from bm_gj"), QStringLiteral("1:1,2:0,3:1,4:1"));
        // Later tests share these registry rows, so 100050 must not stay pointed at BM_GJ and type
        // 100016 needs a row again.
        db_->exec("update bm_dmdyb set bm = 'BM_HYMB' where dm = '100050'; insert into bm_dmdyb (dm, bm, bj) values ('100016', 'BM_ZJLX', 0)");
    }

    void unitControl()
    {
        // Collects the message boxes of the whole test. The single text expected at the end
        // therefore also shows that the earlier calls, the one with two control rows included,
        // opened none.
        ui::ScriptedMessages boxes;
        TMySQLQuery templ(&db_->admin());
        templ.SetSQL("select RecordID, MKBM, BLBM from bm_xtqxkz_temp where BMLX = 1 order by RecordID");
        templ.Open();
        QCOMPARE(templ.RecordCount(), 33);  // the row fills the first 29
        // Finds the setting that value n should have reached: the nth template row by RecordID
        // gives module and code. Rows 15 to 17, 26 to 28 and from 45 on are read with
        // GetSysParamPlain, the others with GetSysParam; reading with the wrong one would not be a
        // fair comparison.
        auto readBack = [&](int n) {
            templ.SetRecNo(n);
            const int id = templ.FieldByName("RecordID").AsInteger();
            const int module = templ.FieldByName("MKBM").AsInteger();
            const QString code = templ.FieldByName("BLBM").AsString();
            const bool plain = (id >= 15 && id <= 17) || (id >= 26 && id <= 28) || id >= 45;
            return plain ? GetSysParamPlain(module, code) : GetSysParam(module, code);
        };
        db_->exec("delete from bm_xtqxkz where BLBM in (select BLBM from bm_xtqxkz_temp)");
        QString message;
        for (const QString tag : {"A", "B"}) {  // settings missing, then present
            db_->exec("delete from bdc_sjxz_temp");
            QStringList row{"000001"};
            // Value n lies in zd(n+1), since zd1 holds the type: "A9" is staged in zd10 and must
            // be read back from template row 9.
            for (int n = 1; n <= 29; ++n)
                row << tag + QString::number(n);
            stage(row);
            QVERIFY(ApplyUnitControlDownload(message, xq()));
            QCOMPARE(message, QStringLiteral("更新控制码信息成功！"));
            for (int n = 1; n <= 29; ++n)
                QCOMPARE(readBack(n), tag + QString::number(n));
        }
        // The row has no values for these two, and the download must not create them empty.
        QCOMPARE(value("select count(*) from bm_xtqxkz where BLBM in ('sc_qxkz', 'sc_bj')"), QStringLiteral("0"));

        // The roles' menu lists are longer than 200 characters: they reach
        // the unit whole through the staging fields.
        db_->exec("delete from bdc_sjxz_temp");
        QStringList lists{"000001"};
        for (int n = 1; n <= 29; ++n)
            lists << "C" + QString::number(n);
        // Index 9 is zd10 and so the ninth value. Changing the template's order would move dzqx
        // and cqsqx to other indexes.
        lists[9] = BuiltInMenuList("dzqx");  // the fields of dzqx and cqsqx
        lists[10] = ",1000,1100,";
        QVERIFY(lists[9].size() > 200);
        stage(lists);
        QVERIFY(ApplyUnitControlDownload(message, xq()));
        QCOMPARE(GetSysParam(100, "dzqx"), BuiltInMenuList("dzqx"));
        QCOMPARE(GetSysParam(100, "cqsqx"), QStringLiteral(",1000,1100,"));

        // A second control row: nothing changes, and the download goes on.
        const QString before = checksums();
        // Now two rows of type 000001 are staged. Neither may be applied, yet the result is true,
        // so the caller continues with the other types.
        stage(QStringList{"000001"} << QStringList(29, "X"));
        QVERIFY(ApplyUnitControlDownload(message, xq()));
        QCOMPARE(message, QStringLiteral("单位控制信息不唯一！"));
        QCOMPARE(checksums(), before);

        // Mode "1" writes the unit attribute alone.
        db_->exec("delete from bdc_sjxz_temp where zd2 = 'X'");
        // With the extra row gone a single control row remains, and its zd2 is the value for dwsx.
        // The other 28 fields still hold values that differ from some stored settings or repeat
        // them; none may be written in this mode.
        db_->exec("update bdc_sjxz_temp set zd2 = '3'");
        const QString others = "select group_concat(concat(MKBM, BLBM, BLZ) order by MKBM, BLBM) from bm_xtqxkz "
                               "where BLBM <> 'dwsx'";
        const QString settings = value(others);
        bool enable = false;
        QVERIFY(ApplyTaskData("1", xq(), message, enable));
        QCOMPARE(GetSysParam(100, "dwsx"), QStringLiteral("3"));
        QCOMPARE(value(others), settings);

        // A template short of rows stops the download.
        xexec("set autocommit=0;begin;delete from bm_xtqxkz_temp where RecordID > 19");
        QVERIFY(!ApplyUnitControlDownload(message, xq()));
        xexec("rollback;set autocommit=1;");
        QCOMPARE(boxes.texts(), QStringList{"数据库中数据不完整，请更新数据库！"});
    }

    void leviesAndCollections()
    {
        const QString day = today();
        db_->exec(QStringLiteral("delete from bdc_kjbgb; insert into bdc_kjbgb (SPH, PZBM, ZGBM, XH, KPRQ, KJS, CSBJ) values "
                                 "(1, 1, 1, 1, %1, 5, 2), (2, 1, 1, 1, %1, 6, 0), (3, 1, 1, 1, 20200101, 7, 0)")
                      .arg(day));
        stageAt("200046", {{2, day}, {3, "1"}, {4, "1"}, {5, "1"}, {6, "1"}, {7, ""}, {8, "0"}, {9, ""}, {10, "88.25"}});
        stageAt("200051", {{2, "1"}, {3, "1"}, {4, "1"}, {5, "1"}, {15, "50"}, {18, day}});   // over the unsent line
        stageAt("200051", {{2, "4"}, {3, "1"}, {4, "1"}, {5, "1"}, {15, "40"}, {18, day}});
        QString message;
        QVERIFY(ApplyLevyDetailsDownload(xq(), message));
        // The codes' columns take no NULL: an empty or zero code is stored as 0.
        QCOMPARE(value("select concat(cast(MJ as double), '/', cast(JE as double), '/', FCLXBM, '/', KCXMBM) "
                       "from zs_bdc_fxmnsmx_fb"),
                 QStringLiteral("0/88.25/0/0"));
        QVERIFY(ApplyCollectionDownload(xq(), message));
        QCOMPARE(value("select group_concat(concat(SPH, ':', cast(KJS as double), ':', CSBJ) order by SPH) from bdc_kjbgb"),
                 QStringLiteral("1:5:2,3:7:0,4:40:0"));

        // The trigger makes the server refuse the insert with a known text, to check that this
        // text reaches the caller after the fixed first line.
        db_->exec("create trigger levy_refused before insert on zs_bdc_fxmnsmx_fb for each row "
                  "signal sqlstate '45000' set message_text = 'levy refused'");
        QVERIFY(!ApplyLevyDetailsDownload(xq(), message));
        // Dropped before the text is compared, so that a mismatch there cannot leave the trigger
        // behind.
        db_->exec("drop trigger levy_refused");
        QCOMPARE(message, QStringLiteral("更新分项目纳税明细出错！错误是\nlevy refused"));
    }

    void failedTaskLeavesNothing_data()
    {
        QTest::addColumn<bool>("kill");
        QTest::newRow("refused statement") << false;
        QTest::newRow("connection killed") << true;
    }
    void failedTaskLeavesNothing()
    {
        QFETCH(bool, kill);
        db_->exec("delete from bm_gj; insert into bm_gj (GJBM, GJ, QYBJ) values (8, 'eight', 1);"
                  "delete from bdc_nmdyb; insert into bdc_nmdyb (XMNM, XMLB) values ('N', 100)");
        // The data rows use different tags because the second run of each is committed: the counts
        // at the end must find this row's own records.
        stageTask(kill ? "K" : "F");
        const QString before = checksums();
        if (kill) {
            // The id has to be asked for on the exchange connection itself, as connection_id()
            // names the session that runs it.
            const QString id = [&] {
                TMySQLQuery q(&DM->mysqlsrvrscxz);
                q.SetSQL("select connection_id()");
                q.Open();
                return q.Fields(0).AsString();
            }();
            // The kill is sent from the admin connection while the task is under way, at progress
            // 30.
            SetDownloadProgressSink([&, id](int done, int) {
                if (done == 30)
                    db_->exec("kill " + id);
            });
        } else {
            // The staged project is bound for bdc_jzxmdjb, so its insert is refused and what the
            // task wrote to other tables has to be undone.
            db_->exec("create trigger works_refused before insert on bdc_jzxmdjb for each row "
                      "signal sqlstate '45000' set message_text = 'works refused'");
        }
        QString message;
        bool enable = false;
        bool ok = true;
        try {
            xexec("set autocommit=0;begin;");
            // ApplyTaskData works within the caller's transaction: begin, rollback and commit are
            // given here, not by the function.
            ok = ApplyTaskData("2", xq(), message, enable);
            xexec("rollback;set autocommit=1;");
        } catch (const DbError &) {
            ok = false;  // the killed connection refuses the rollback too
        }
        // Removed before the second run, which passes 30 as well and must not be interrupted.
        SetDownloadProgressSink(nullptr);
        QVERIFY(!ok);
        QVERIFY(enable);
        if (kill) {
            reconnectExchange();
        } else {
            QCOMPARE(log_.last(), QStringLiteral("业务数据写入数据库失败！"));
            db_->exec("drop trigger works_refused");
        }
        QCOMPARE(checksums(), before);

        // Again, whole.
        xexec("set autocommit=0;begin;");
        QVERIFY2(ApplyTaskData("2", xq(), message, enable), qPrintable(message));
        xexec("commit;set autocommit=1;");
        const QString tag = kill ? "K" : "F";
        QCOMPARE(value("select count(*) from bdc_swdjzb where DYQYNM = 'DY" + tag + "'"), QStringLiteral("1"));
        QCOMPARE(value("select count(*) from bdc_jzxmdjb where JZXMNM = 'JZ" + tag + "'"), QStringLiteral("1"));
        QCOMPARE(value("select count(*) from bdc_xmskjhqkb where xmnm = 'XM" + tag + "'"), QStringLiteral("1"));
        QCOMPARE(GetSysParam(100, "dwsx"), tag + "2");
        // Code 7 comes from the staged row; code 8 was not sent and is switched off, not deleted.
        QCOMPARE(value("select group_concat(concat(GJBM, ':', QYBJ) order by GJBM) from bm_gj"), QStringLiteral("7:1,8:0"));
        QVERIFY(value("select count(*) from bdc_pjzjmxb").toInt() > 0);
        QCOMPARE(value("select count(*) from bdc_nmdyb"), QStringLiteral("1"));
        // The next data row stages the same form range, so the stock tables are emptied to let it
        // start from nothing.
        db_->exec("delete from bdc_pjzjmxb; delete from bdc_pjjc; delete from bdc_pjdt; delete from bdc_pjjb");
    }

    void fullDownloadIsOneTransaction()
    {
        db_->exec("delete from bm_gj; insert into bm_gj (GJBM, GJ, QYBJ) values (8, 'eight', 1);"
                  "insert into bdc_rzb (RZLX, JLSJ, XXJB, CZYBM) values (1, now(), 1, '1');"
                  "delete from xz_rwlb; insert into xz_rwlb (GUID, CZDM, RWMS, XZSX) values "
                  "('{B}', 10101, 'basic', 1), ('{B}', 10701, 'works', 2), ('{B}', 11201, 'plans', 3)");
        const QStringList tags{"1", "2", "3"};
        TMySQLQuery ids(&db_->admin());
        ids.SetSQL("select id from xz_rwlb where GUID = '{B}' order by XZSX");
        ids.Open();
        for (const QString &tag : tags) {
            db_->exec("delete from bdc_sjxz_temp");
            stageTask(tag);
            // ids moves along with the tags, so tag "1" is held under the task with the lowest
            // XZSX. Staging is cleared before each, and each hold takes one task's rows.
            HoldDownloadedTask(xq(), "{B}", ids.FieldByName("id").AsInteger());
            ids.Next();
        }
        const QString before = clearedChecksums();
        const QString id = [&] {
            TMySQLQuery q(&DM->mysqlsrvrscxz);
            q.SetSQL("select connection_id()");
            q.Open();
            return q.Fields(0).AsString();
        }();
        int starts = 0;
        SetDownloadLogSink([&](const QString &line) {
            // The kill comes when the second task announces its writing. By then the first has
            // been applied, so the unchanged checksums show that finished tasks are undone too.
            if (line == QStringLiteral("开始写入数据...") && ++starts == 2)
                db_->exec("kill " + id);
        });
        QString message;
        bool enable = false;
        // No begin or commit is given here, unlike with ApplyTaskData: the full download handles
        // its own transaction over the held tasks.
        QVERIFY(!ApplyFullDownload(xq(), "{B}", message, enable));
        // The replaced sink refers to locals of this function and must not outlive it.
        SetDownloadLogSink([this](const QString &line) { log_ << line; });
        reconnectExchange();
        QCOMPARE(clearedChecksums(), before);

        QVERIFY2(ApplyFullDownload(xq(), "{B}", message, enable), qPrintable(message));
        // Enterprises committed by the earlier tests are gone, which shows that the table is
        // cleared first and then filled by the three tasks.
        QCOMPARE(value("select group_concat(DYQYNM order by DYQYNM) from bdc_swdjzb"), QStringLiteral("DY1,DY2,DY3"));
        // Code 8 is absent here, where an incremental task would have kept it with mark 0. Each
        // task sent code 7, and the last one's name stands.
        QCOMPARE(value("select group_concat(concat(GJBM, ':', GJ) order by GJBM) from bm_gj"), QStringLiteral("7:国3"));
        QCOMPARE(value("select count(*) from bdc_rzb"), QStringLiteral("1"));
        QCOMPARE(value("select count(*) from xz_sjxz_hold"), QStringLiteral("0"));
        // Tag "3" followed by field number 2, so the last task's control row decides.
        QCOMPARE(GetSysParam(100, "dwsx"), QStringLiteral("32"));
    }
};

// The macro supplies main() with the application object. The moc file is included below because
// the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestDownloadApply)
#include "tst_downloadapply.moc"
