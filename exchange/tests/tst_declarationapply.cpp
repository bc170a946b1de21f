/*
 * Runs ApplyDeclarationUpload against a real test database and checks what it leaves in the levy
 * tables. A test stages rows in bdc_sjsc_temp, calls the apply between a begin and a commit or
 * rollback, and then reads the target tables back. The program's own connections are set up once
 * for all tests, while init() empties the staging, work and target tables before each, so no test
 * depends on another's rows.
 */
#include <QtTest>

#include "datamodule.h"
#include "declarationapply.h"
#include "globals.h"
#include "mysqlquery.h"
#include "testdatabase.h"

// An accepted declaration's staged rows become the local levy records, inside
// the caller's transaction.
class TestDeclarationApply : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_, so it is destroyed first and the program's connections go before the
    // database object does.
    std::unique_ptr<TDM> dm_;

    // Stages one row of recordType with the fields zd2.. given (NULL: "~").
    void stage(const QString &recordType, const QStringList &fields)
    {
        // zd1 carries the record type, so fields[0] lands in zd2, hence the i + 2 below. Values
        // are put between quotes unescaped and must contain no quote themselves.
        QStringList columns{"zd1"}, values{"'" + recordType + "'"};
        for (int i = 0; i < fields.size(); ++i) {
            columns << QStringLiteral("zd%1").arg(i + 2);
            values << (fields[i] == "~" ? QStringLiteral("NULL") : "'" + fields[i] + "'");
        }
        db_->exec(QStringLiteral("insert into bdc_sjsc_temp (%1) values (%2)").arg(columns.join(','), values.join(',')));
    }
    // fields zd2..zdN as a list with value v at zd(n) for each {n, v}.
    static QStringList fields(int last, const QList<std::pair<int, QString>> &set)
    {
        // Holds zd2 to zd(last): fields(33, ...) has 32 entries, with zd33 at index 31. Each n
        // must lie in 2..last. Positions not named stay empty strings, which stage() writes as ''
        // and not as NULL.
        QStringList list(last - 1);
        for (const auto &[n, v] : set)
            list[n - 2] = v;
        return list;
    }
    // Plays the caller's part: the apply gets the query on which the transaction was begun, and a
    // failed apply is rolled back here. The result is the apply's own.
    bool applyInTransaction(QString &message, bool commit = true)
    {
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        const bool ok = ApplyDeclarationUpload(q, message);
        q.Close();
        q.SetSQL(ok && commit ? QStringLiteral("commit;") : QStringLiteral("rollback;"));
        q.ExecSQL();
        return ok;
    }
    // One sum over the seven target tables, so a leftover row of whichever type changes the
    // number; the _tmp work tables are not counted.
    int levyRows()
    {
        return db_->count("select (select count(*) from bdc_zsqk)+(select count(*) from zs_bdc_fxmnsmx)+"
                          "(select count(*) from zs_bdc_yys_fb)+(select count(*) from bdc_qtwkpbkye)+"
                          "(select count(*) from zs_bdc_jgcmxb)+(select count(*) from zs_bdc_sbjkmxb)+"
                          "(select count(*) from zs_bdc_fxmnsmx_fb)");
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // The staged rows use operators 5 and 8, so a 17 in a result can only have come from
        // OperatorId.
        OperatorId = QStringLiteral("17");
        // Q1 is registered with type 171; Q9, used below, is deliberately not registered. init()
        // leaves this row alone.
        db_->exec("insert into bdc_swdjzb (QYNM,QYMC,DJZCLXBM,CSBJ) values ('Q1','甲公司',171,0)");
    }
    void init()
    {
        db_->exec("delete from bdc_sjsc_temp; delete from bdc_zsqk; delete from zs_bdc_fxmnsmx; delete from zs_bdc_yys_fb;"
                  "delete from bdc_qtwkpbkye; delete from zs_bdc_jgcmxb; delete from zs_bdc_sbjkmxb;"
                  "delete from zs_bdc_fxmnsmx_fb; delete from zs_bdc_jgcmxb_tmp; delete from zs_bdc_sbjkmxb_tmp");
    }

    void appliesEveryType()
    {
        // 700001: a cancelled line keeps no canceller; a live one takes zd31.
        stage("700001", fields(33, {{2, "20261201"}, {3, "Q1"}, {5, "1"}, {6, "1"}, {7, "5"}, {25, "123.45"},
                                    {30, "99991231"}, {31, "8"}, {32, "20261201"}}));
        // With 20240131 in zd30 the 8 of zd31 is expected in SBZFRBM; the row above, with 99991231
        // there, is expected to end with NULL.
        stage("700001", fields(33, {{2, "20261201"}, {3, "Q9"}, {5, "1"}, {6, "2"}, {7, "5"}, {30, "20240131"},
                                    {31, "8"}, {32, "20261201"}}));
        // 700002: house kind "0" is no kind; empty amounts are 0.
        stage("700002", fields(33, {{2, "20261201"}, {3, "5"}, {4, "1"}, {5, "1"}, {6, "1"}, {11, "101"}, {12, "1"},
                                    {13, "0"}, {17, ""}, {18, "1000.50"}, {24, ""}, {33, "0"}}));
        // 700003: other income (type 3) with an empty amount.
        stage("700003", fields(22, {{2, "20261201"}, {3, "5"}, {4, "1"}, {5, "1"}, {6, "1"}, {7, "2"}, {8, "X1"},
                                    {17, "3"}, {18, ""}}));
        stage("700003", fields(22, {{2, "20261201"}, {3, "5"}, {4, "1"}, {5, "1"}, {6, "2"}, {7, "2"}, {8, "X1"},
                                    {17, "1"}, {18, "9.99"}}));
        // 700004: the work-table row learns its line number.
        db_->exec("insert into zs_bdc_jgcmxb_tmp (CZRQ,CZYBM,SBH,XH,JZXMNM) values (20261130,5,2,4,'J1')");
        // zd12 to zd15 (20261130, 5, 2, 4) repeat the key of the work-table row just inserted; the
        // 7 of zd6 is what XH_ZS must show afterwards.
        stage("700004", fields(15, {{2, "J1"}, {6, "7"}, {7, "钢材"}, {8, "88.80"}, {9, "20261201"}, {10, "5"},
                                    {11, "1"}, {12, "20261130"}, {13, "5"}, {14, "2"}, {15, "4"}}));
        // 700005 as the declaration stages it: the stamp (date, operator,
        // time) before the remaining amount, then the work-table row's key.
        db_->exec("insert into zs_bdc_sbjkmxb_tmp (CZRQ,CZYBM,SBH,XH,JZXMNM) values (20261130,5,3,2,'J1')");
        // JE (5000.00) and SYJE (1200.50) differ, as do the stamp and the work-table key, so
        // fields taken from the wrong position show up in the checks.
        stage("700005", fields(19, {{2, "J1"}, {6, "9"}, {7, "00012345"}, {8, "1100"}, {9, "发电机"}, {10, "20261105"},
                                    {11, "5000.00"}, {12, "20261201"}, {13, "5"}, {14, "1"}, {15, "1200.50"},
                                    {16, "20261130"}, {17, "5"}, {18, "3"}, {19, "2"}}));
        // 700052: one insert-select.
        stage("700052", fields(10, {{2, "20261201"}, {3, "5"}, {4, "1"}, {5, "1"}, {6, "1"}, {7, "3"}, {8, "4"},
                                    {9, "12.5"}, {10, "77.70"}}));
        QString message;
        QVERIFY2(applyInTransaction(message), qPrintable(message));
        // concat_ws skips NULL arguments, so ifnull is needed to make a NULL visible. The 171 is
        // not staged; it comes from Q1's registration.
        QCOMPARE(db_->value("select concat_ws('|',QYNM,DJZCLXBM,SBZFRQ,ifnull(SBZFRBM,'NULL'),YZSJ,CSBJ,DEBJ) from "
                            "bdc_zsqk order by XH"),
                 QStringLiteral("Q1|171|99991231|NULL|123.45|0|0"));
        // An unregistered enterprise gets type 0 and is still inserted.
        QCOMPARE(db_->value("select concat_ws('|',QYNM,DJZCLXBM,SBZFRBM) from bdc_zsqk where XH=2"),
                 QStringLiteral("Q9|0|8"));
        QCOMPARE(db_->value("select concat_ws('|',ifnull(FCLXBM,'NULL'),ifnull(TDDJBM,'NULL'),YSSR,YZSJ,KSMJ,CSBJ) "
                            "from zs_bdc_fxmnsmx"),
                 QStringLiteral("NULL|NULL|1000.50|0.00|0.0000|0"));
        QCOMPARE(db_->count("select count(*) from zs_bdc_yys_fb"), 2);
        QCOMPARE(db_->value("select concat_ws('|',XH,XMLBBM,XMNM,XMJE,XMYE,ZFRQ,CZYBM_ZFR,CSBJ) from bdc_qtwkpbkye"),
                 QStringLiteral("1|2|X1|0.00|0.00|99991231|17|0"));
        QCOMPARE(db_->value("select concat_ws('|',CLMC,JE) from zs_bdc_jgcmxb"), QStringLiteral("钢材|88.80"));
        QCOMPARE(db_->value("select XH_ZS from zs_bdc_jgcmxb_tmp"), QStringLiteral("7"));
        // FPHM is staged as 00012345 and read back without its leading zeros. CZRQ and SBH must be
        // the stamp's 20261201 and 1, not the work-table key's 20261130 and 3.
        QCOMPARE(db_->value("select concat_ws('|',XH,FPHM,GRSBMC,JE,SYJE,CZRQ,CZYBM,SBH) from zs_bdc_sbjkmxb"),
                 QStringLiteral("9|12345|发电机|5000.00|1200.50|20261201|5|1"));
        QCOMPARE(db_->value("select XH_ZS from zs_bdc_sbjkmxb_tmp"), QStringLiteral("9"));
        // The closing "|" proves that JYM is an empty string: a NULL would have been skipped
        // together with its separator.
        QCOMPARE(db_->value("select concat_ws('|',FCLXBM,KCXMBM,MJ,JE,JYM) from zs_bdc_fxmnsmx_fb"),
                 QStringLiteral("3|4|12.5000|77.70|"));
    }

    // A failing insert ends the apply with the type's title and the server's
    // text; after the caller's rollback nothing of any type remains.
    void failureRollsBackEverything()
    {
        // Has the same date, operator, number and line values as zd2 to zd6 of the 700002 row
        // staged below, which makes that insert a duplicate. It is inserted before the transaction
        // begins, so the rollback does not remove it.
        db_->exec("insert into zs_bdc_fxmnsmx (CZRQ,CZYBM,SBH,XH,XMLB,ZSPMBM,DKDJBM,YSSR,ZZL,SL,YZSJ,BLBJ) values "
                  "(20261201,5,'1',1,1,1,1,0,0,0,0,0)");
        stage("700001", fields(33, {{2, "20261201"}, {3, "Q1"}, {5, "1"}, {6, "1"}, {30, "99991231"}}));
        stage("700002", fields(33, {{2, "20261201"}, {3, "5"}, {4, "1"}, {5, "1"}, {6, "1"}}));
        stage("700052", fields(10, {{2, "20261201"}, {3, "5"}, {4, "1"}, {5, "1"}, {6, "1"}, {10, "1"}}));
        QString message;
        QVERIFY(!applyInTransaction(message));
        QVERIFY2(message.startsWith(QStringLiteral("更新不动产、建筑业分项目纳税明细出错！:")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Duplicate")), qPrintable(message));
        QCOMPARE(levyRows(), 1);  // the row that was there before
    }

    // Staged rows that cannot be read are a failure, never an empty success.
    void unreadableStagingFails()
    {
        stage("700001", fields(33, {{2, "20261201"}, {3, "Q1"}, {5, "1"}, {6, "1"}}));
        // Renaming the table away makes reading the staged rows fail, although a row is staged.
        db_->exec("rename table bdc_sjsc_temp to bdc_sjsc_temp_away");
        QString message;
        const bool ok = applyInTransaction(message);
        // The table is put back before the first QVERIFY, because a failing QVERIFY leaves the
        // function at once and init() of a later test would then find no bdc_sjsc_temp.
        db_->exec("rename table bdc_sjsc_temp_away to bdc_sjsc_temp");
        QVERIFY(!ok);
        QVERIFY2(message.startsWith(QStringLiteral("更新征收情况表出错！:")), qPrintable(message));
        QCOMPARE(levyRows(), 0);
    }

    void cleanupTestCase()
    {
        dm_.reset();
        db_.reset();
    }
};

// The Q_OBJECT class is declared in this .cpp, so its moc file has to be included after it.
QTEST_MAIN(TestDeclarationApply)
#include "tst_declarationapply.moc"
