/*
 * Runs the write-back that follows an upload against a real test database and checks how the mark
 * CSBJ moves. A test fills the business tables, puts rows into bdc_sjsc_temp through a stager or
 * by hand, calls a Mark... function, then reads the tables back. Confirmed business rows go from 2
 * to 0, rows handled by MarkRegistrationSent go from 2 to 1, and matching change log rows go from
 * 3 to 1. Setup and checks go through db_, while the tested code gets a TMySQLQuery on
 * DM->mysqlsrvrscxz. The database must be exported and connected before the first test.
 */
#include <QApplication>
#include <QtTest>

#include "datamodule.h"
#include "globals.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "registrationgroups.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "uploadstaging.h"
#include "uploadwriteback.h"

// The write-back after an accepted upload, against rows staged by the stagers.
class TestUploadWriteBack : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ so that it is destroyed first, while the test database object still
    // exists.
    std::unique_ptr<TDM> dm_;

private slots:
    // Order matters: the connection globals are handed to exportToProgram() before TDM is built
    // and ConnectAllServers() runs, since connecting relies on them.
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
    }
    // QtTest calls this before each test function and again before each data row, so the four
    // tables cleared here start from the same rows. Other tables keep what earlier tests left,
    // which is why the invoice, vehicle-tax and registration tests delete their own.
    void init()
    {
        // The log's NM for a house change is CZRQ, FCNM and XH joined: 20261210, F1 and 1 give
        // 20261210F11. The change with XH 2 has no log row. The second log row stands at 2 and the
        // third belongs to another table, so both show whether the write-back reaches too far.
        db_->exec("delete from bdc_sjsc_temp; delete from bdc_djbgqkb; delete from bdc_fcbgb; delete from bdc_fcdjb;"
                  "insert into bdc_fcdjb (FCNM,FCBM_CZRQ_DS,FCBM_CZYBM_DS,FCBM_SBH_DS,CSBJ) values "
                  "('F1','20261201','007','9001',0);"
                  "insert into bdc_fcbgb (CZRQ,FCNM,XH,QYNM,MC,CSBJ) values "
                  "('20261210','F1',1,'Q1','甲',2),('20261210','F1',2,'','乙',2),('20261211','F1',1,'','丙',2);"
                  "insert into bdc_djbgqkb (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ) values "
                  "(20261210,1,1,1,'BDC_FCBGB','20261210F11',3),(20261210,1,1,2,'BDC_FCBGB','20261211F11',2),"
                  "(20261210,1,1,3,'BDC_FCDJB','F1',3)");
    }

    // Only the staged house changes move on; XH is found three fields after
    // its place because of the house key staged behind FCNM.
    void houseChangesStagedOnly()
    {
        // The date filter stages two of the three changes; 20261211 stays out and must keep its
        // mark.
        QVERIFY(StageQueryRows("select CZRQ,FCNM,XH,QYNM,ZJH,ZJLXBM,HDCZFSBM,ZRFBJ,FCBL,HTLBBM,HTBH,ZRJG,MC "
                               "from BDC_FCBGB where CZRQ=20261210",
                               "500009", "QYNM", "", "FCNM"));
        // A staged row of another type with the same leading fields.
        db_->exec("insert into bdc_sjsc_temp (zd1,zd2,zd3,zd7) values ('500006','20261211','F1','1')");
        // With type 500009 the date is in zd2, FCNM in zd3 and XH in zd7 instead of zd4. This row
        // would match the unstaged change 20261211/F1/1 if the write-back ignored the type in zd1.
        TMySQLQuery query(&DM->mysqlsrvrscxz);
        QString message;
        QVERIFY(MarkUploadedByType(&query, "500009", "", "0", message, "FCNM"));
        QCOMPARE(db_->value("select group_concat(concat(CZRQ,'/',XH,'=',CSBJ) order by CZRQ,XH) from bdc_fcbgb"),
                 QStringLiteral("20261210/1=0,20261210/2=0,20261211/1=2"));
        QCOMPARE(db_->value("select group_concat(concat(BGBM,'=',CSBJ) order by XH) from bdc_djbgqkb"),
                 QStringLiteral("BDC_FCBGB=1,BDC_FCBGB=2,BDC_FCDJB=3"));
    }

    // init() does not undo these setups: the added bm_dmdyb row and the removed BDC_TDDJB
    // dictionary rows remain for later tests, so a new test needing that dictionary must insert it
    // again.
    void refusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("recordType");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown type") << "" << "599999" << "代码找不到对应表！";
        QTest::newRow("table not in the database")
            << "insert into bm_dmdyb (dm,bm,bj) values ('599998','NO_SUCH_TABLE',1)" << "599998"
            << "代码找不到对应表！";
        QTest::newRow("no field dictionary rows")
            << "delete from bdjcb_zdlb where tablename='BDC_TDDJB'" << "500004" << "[BDC_TDDJB]取字段列表失败！";
    }
    void refusals()
    {
        QFETCH(QString, setup);
        QFETCH(QString, recordType);
        QFETCH(QString, message);
        if (!setup.isEmpty())
            db_->exec(setup);
        TMySQLQuery query(&DM->mysqlsrvrscxz);
        QString text;
        QVERIFY(!MarkUploadedByType(&query, recordType, "", "0", text));
        QCOMPARE(text, message);
        // The rows from init() hold no mark 1, so a zero count shows that the refusal closed no
        // log entry.
        QCOMPARE(db_->count("select count(*) from bdc_djbgqkb where CSBJ=1"), 0);
        // A null query gives its own message even for an unknown type, so it is tested before the
        // type is looked up.
        QString none;
        QVERIFY(!MarkUploadedByType(nullptr, recordType, "", "0", none));
        QCOMPARE(none, QStringLiteral("数据集为NIL，没有创建。"));
    }

    // Inside the caller's transaction: its rollback leaves every row.
    void callerRollbackLeavesRows()
    {
        // No filter here, so all three house changes are staged and would lose mark 2 if the
        // write-back committed by itself.
        QVERIFY(StageQueryRows("select CZRQ,FCNM,XH from BDC_FCBGB", "500009", "", "", "FCNM"));
        TMySQLQuery query(&DM->mysqlsrvrscxz);
        query.SetSQL("begin;");
        query.ExecSQL();
        QString message;
        QVERIFY(MarkUploadedByType(&query, "500009", "", "0", message, "FCNM"));
        // The rollback goes through the same query object as the begin, so it ends the transaction
        // the write-back ran in.
        query.SetSQL("rollback;");
        query.ExecSQL();
        QCOMPARE(db_->count("select count(*) from bdc_fcbgb where CSBJ=2"), 3);
        QCOMPARE(db_->count("select count(*) from bdc_djbgqkb where CSBJ=3"), 2);
    }

    // Group 5: invoice headers confirmed, side tables closed, used numbers
    // journalled; numbers no stock holds (written off before) are logged and
    // passed over, and the rest of the write-back goes on.
    void invoiceGroup_data()
    {
        QTest::addColumn<bool>("inStock");
        QTest::newRow("numbers in stock") << true;
        QTest::newRow("numbers in no stock") << false;
    }
    void invoiceGroup()
    {
        QFETCH(bool, inStock);
        // Only invoice 5 is staged, with zd2 to zd4 holding its FPHM, FPBM and ZGBM. Invoice 6
        // differs in number and must stay at 2.
        db_->exec("delete from bm_dmdyb where dm='700053'; delete from fp_bdc_zb; delete from bdc_jzfpdeck;"
                  "delete from BDC_PJJC; delete from BDC_PJZJMXB; delete from BDC_RZB;"
                  "insert into bm_dmdyb (dm,bm,fcount,bj) values ('700053','FP_BDC_ZB',0,2);"
                  "insert into fp_bdc_zb (FPHM,FPBM,ZGBM,XMLB,KPBJ,BLBJ,CZRQ,SBH,JBLSH,CSBJ) values "
                  "(5,101,7,1,1,0,20261210,1,0,2),(6,101,7,1,1,0,20261210,2,0,2);"
                  "insert into bdc_jzfpdeck (GUID,CSBJ) values ('g1',3);"
                  "insert into bdc_sjsc_temp (zd1,zd2,zd3,zd4,zd11,zd13) values ('700053','5','101','7','0','3')");
        // The stock row runs from QSHM 1 to ZZHM 10 with the same PJBM 101 and ZGBM 7, so it
        // covers number 5. Without it the used number has nothing to be taken from.
        if (inStock)
            db_->exec("insert into BDC_PJJC (CKBM,CKLX,PJLX,PJBM,ZGBM,QSHM,JCSJ,ZZHM,CZYBM,CZSJ) values "
                      "(3,2,1,101,7,1,10,10,1,1)");
        TMySQLQuery query(&DM->mysqlsrvrscxz);
        query.SetSQL("begin;");
        query.ExecSQL();
        QString message;
        QVERIFY2(MarkRegistrationUploaded(message, &query, 5), qPrintable(message));
        query.SetSQL("commit;");
        query.ExecSQL();
        QCOMPARE(db_->value("select group_concat(concat(FPHM,'=',CSBJ) order by FPHM) from fp_bdc_zb"),
                 QStringLiteral("5=0,6=2"));
        QCOMPARE(db_->value("select CSBJ from bdc_jzfpdeck"), QStringLiteral("1"));
        // The two outcomes exclude each other: a journal row with CZLX 6 when stock exists, a log
        // line for 5 to 5 when it does not. The header and side table checks above are the same in
        // both cases.
        QCOMPARE(db_->count("select count(*) from BDC_PJZJMXB where CZLX=6"), inStock ? 1 : 0);
        QCOMPARE(db_->count("select count(*) from BDC_RZB where RZNR like '已用票号5至5%未作核销。'"), inStock ? 0 : 1);
    }

    // A vehicle-tax batch: only the batch's staged rows are confirmed.
    void vehicleTaxBatch()
    {
        // The staged row carries only XH 1; SBH 1, CZYBM 3 and the date come from the call. Row
        // 1/2 is in the batch but not staged, and row 2/1 shares the XH but has another SBH, so
        // both stay at 2.
        db_->exec("delete from bm_dmdyb where dm='800101'; delete from zs_ccdkdj;"
                  "insert into bm_dmdyb (dm,bm,fcount,bj) values ('800101','ZS_CCDKDJ',0,2);"
                  "insert into zs_ccdkdj (CZRQ,CZYBM,SBH,XH,NSRMC,CCLXBM,CSBJ) values "
                  "(20261210,3,1,1,'甲',1,2),(20261210,3,1,2,'乙',1,2),(20261210,3,2,1,'丙',1,2);"
                  "insert into bdc_sjsc_temp (zd1,zd2) values ('800101','1')");
        TMySQLQuery query(&DM->mysqlsrvrscxz);
        QString message;
        QVERIFY(MarkVehicleTaxUploaded(&query, "800101", "1", "3", "20261210", message));
        QCOMPARE(db_->value("select group_concat(concat(SBH,'/',XH,'=',CSBJ) order by SBH,XH) from zs_ccdkdj"),
                 QStringLiteral("1/1=0,1/2=2,2/1=2"));
        QVERIFY(!MarkVehicleTaxUploaded(&query, "899999", "1", "3", "20261210", message));
        QCOMPARE(message, QStringLiteral("代码找不到对应表！"));
    }

    // The download's one-sided repair on registration group 0 as the upload
    // staged it: the staged enterprises move to 1 and their change log
    // closes; an enterprise entered after the upload waits on.
    void registrationGroupSent()
    {
        db_->exec("delete from bdc_swdjzb; delete from bdc_djbgqkb;"
                  "insert into bdc_swdjzb (QYNM,NSRSBH,DYQYNM,QYMC,CSBJ) values ('Q1','9111','B1','甲',2),"
                  "('Q2','9112','B2','乙',2);"
                  "insert into bdc_djbgqkb (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ) values (20261210,1,1,1,'BDC_SWDJZB','Q1',3)");
        QString message;
        QVERIFY(StageRegistrationGroup(0, message));
        // Q3 must be inserted after staging, otherwise it would be staged with Q1 and Q2 and no
        // longer show that late entries are left alone.
        db_->exec("insert into bdc_swdjzb (QYNM,NSRSBH,DYQYNM,QYMC,CSBJ) values ('Q3','9113','B3','丙',2)");
        TMySQLQuery query(&DM->mysqlsrvrscxz);
        query.SetSQL("begin;");
        query.ExecSQL();
        QVERIFY2(MarkRegistrationSent(message, &query, 0), qPrintable(message));
        query.SetSQL("commit;");
        query.ExecSQL();
        QCOMPARE(db_->value("select group_concat(concat(QYNM,'=',CSBJ) order by QYNM) from bdc_swdjzb"),
                 QStringLiteral("Q1=1,Q2=1,Q3=2"));
        QCOMPARE(db_->value("select group_concat(CSBJ) from bdc_djbgqkb where BGBM='BDC_SWDJZB'"), QStringLiteral("1"));
    }
    // Group numbers outside the known ones must return false; the message text is not checked.
    void unknownGroup()
    {
        TMySQLQuery query(&DM->mysqlsrvrscxz);
        QString message;
        QVERIFY(!MarkRegistrationUploaded(message, &query, 7));
        QVERIFY(!MarkRegistrationSent(message, &query, 9));
    }
};

// The application object is created first and outlives the test object, so dm_ and db_ are
// released while it still exists. The result of qExec becomes the exit code, nonzero when a test
// fails.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestUploadWriteBack test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uploadwriteback.moc"
