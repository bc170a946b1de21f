/*
 * Runs the SQL helpers, the log writer and the number routines through the program's own data
 * module. initTestCase fills the connection globals, creates the TDM and connects; the later slots
 * work on those connections. They share one database and run in declaration order, so they tell
 * their rows apart by distinctive values or empty the tables first. ScriptedMessages collects the
 * message boxes, whose texts are then compared.
 */
#include <QtTest>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "publicfunctions.h"
#include "testdatabase.h"

// The SQL routines, the event log and the next-number routines on a real database.
class TestSqlHelpers : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ so that it is destroyed first, while the TestDatabase still exists.
    std::unique_ptr<TDM> dm_;


private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // ConnectAllServers takes no arguments, so the globals must hold the test server before it
        // is called.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        QVERIFY(DM->mysqlsrvrxc.Connected());
    }

    void openSqlErrorShowsOneBoxAndRollsBack()
    {
        ui::ScriptedMessages boxes;
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // The transaction keeps the insert pending, which gives the failing select something to
        // undo; under autocommit the row would be stored at once.
        QVERIFY(ExecSql(q, "begin;"));
        QVERIFY(ExecSql(q, "insert into BDC_RZB(RZLX,RZNR,JLSJ,XXJB,CZYBM,CZYXM) values(1,'x',now(),1,'a','b')"));
        QCOMPARE(OpenSql(q, "select * from no_such_table"), 0);
        QCOMPARE(boxes.shown().size(), 1);
        const ui::Message m = boxes.shown().first();
        QCOMPARE(m.caption, QString("错误提示"));
        QVERIFY(m.text.startsWith(QString("数据库发生错误\t(错误号：1146)\r错误内容：\r")));
        QVERIFY(m.text.endsWith(QString("\rSQL语句：select * from no_such_table")));
        QCOMPARE(db_->count("select count(*) from BDC_RZB where RZNR='x'"), 0);
    }

    void execSqlErrorTextAndRaising()
    {
        ui::ScriptedMessages boxes;
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        QVERIFY(!ExecSql(q, "update no_such_table set a=1"));
        QCOMPARE(boxes.texts(), QStringList{"数据库发生错误"});
        try {
            OpenSql(q, "select * from no_such_table", false);
            QFAIL("no error raised");
        } catch (const DbError &e) {
            QVERIFY(e.Message().startsWith("数据库发生错误"));
        }
        // Still the single box from ExecSql: with false as third argument OpenSql raises DbError
        // to the caller and shows nothing.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(OpenSqlGbk(q, "select '不动产' as a"), 1);
        QCOMPARE(q.FieldByName("a").AsString(), QString("不动产"));
    }

    void writeLogWritesOneRow()
    {
        OperatorLogin = "admin";
        OperatorName = "管理员";
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // Empty name and code fall back to OperatorName and OperatorLogin; the next call passes
        // its own and these win. The quote in the text must reach the table as a plain character.
        WriteLog(q, 9, 1, QString(), QString(), "登录'三次");
        WriteLog(q, 2, 0, "张三", "zs", "x");
        QCOMPARE(db_->count("select count(*) from BDC_RZB where RZLX=9 and XXJB=1 and CZYBM='admin' "
                       "and CZYXM='管理员' and RZNR='登录''三次' and JLSJ is not null"), 1);
        QCOMPARE(db_->count("select count(*) from BDC_RZB where CZYBM='zs' and CZYXM='张三'"), 1);
    }

    void declarationLinesGetStamp();

    void nextNumbers()
    {
        OperatorId = "4736007";
        db_->exec("delete from BDC_ZSQK; delete from BDC_KJBGB; delete from BDC_PJZJMXB; delete from BM_JSQX;");
        QCOMPARE(GetNextPaymentSlipNo(), qint64(70000001));
        QCOMPARE(GetNextVoucherNo(), 1);
        QCOMPARE(NextRoleCode(), 1);
        QCOMPARE(NextNumberText("JSBM", "BM_JSQX"), QString("1"));
        QCOMPARE(NextNumberText("JSBM; drop table x", "BM_JSQX"), QString("1"));
        // Rows of another operator's range do not count; the larger table wins.
        db_->exec("set @@session.sql_mode=''; insert into BDC_ZSQK(CZRQ,QYNM,SBH,XH,HM_JKD) values "
                  "(1,'a',1,1,70000041),(1,'a',2,1,80000099);"
                  "insert into BDC_KJBGB(SPH,PZBM,ZGBM,XH,HM_JKD) values ('1',1,1,1,70000007);"
                  "insert into BDC_PJZJMXB(PZHM) values (41);");
        // 70000041 + 1: the other table reaches only 70000007, and 80000099 is larger but outside
        // this operator's range.
        QCOMPARE(GetNextPaymentSlipNo(), qint64(70000042));
        QCOMPARE(GetNextVoucherNo(), 42);
    }
};

void TestSqlHelpers::declarationLinesGetStamp()
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // The first row leaves the stamp columns empty, the second has them filled. The column is
    // called czrq here and read as CZRQ below, so field lookup must ignore case.
    q.SetSQL("select '' as czrq, '' as CZYBM, '' as SBH, '' as XH, 'x' as je union all "
             "select '20261201', '7', '101010123', '2', 'y'");
    q.Open();
    TClientDataSet &d = DM->CxgAqy_ZHSB_DataSet2_1;
    d.LoadFrom(q);
    d.First();
    // Changing an unrelated field and posting is enough to fill the empty stamp columns; values
    // already present must survive the same step.
    d.SetFieldValue("je", "changed");
    d.Post();
    QCOMPARE(d.FieldString("CZRQ"), QString("0"));
    QCOMPARE(d.FieldString("CZYBM"), QString("0"));
    QCOMPARE(d.FieldString("XH"), QString("0"));
    QCOMPARE(d.FieldString("SBH").size(), 9);
    QVERIFY(!d.FieldString("SBH").endsWith("000"));
    d.Next();
    d.SetFieldValue("je", "z");
    d.Post();
    QCOMPARE(d.FieldString("CZRQ"), QString("20261201"));
    QCOMPARE(d.FieldString("SBH"), QString("101010123"));
}

QTEST_MAIN(TestSqlHelpers)
#include "tst_sqlhelpers.moc"
