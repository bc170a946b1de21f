/*
 * Checks how rows selected from the program's tables end up in bdc_sjsc_temp: which values are
 * staged, where the bureau's keys are put in beside the local ones, and which requests are
 * refused. One set of fixture rows serves the whole run, while staging is emptied before every
 * test function and data row. A test calls a staging function, then reads the result back through
 * the test database with staged() and row(). A test that changes the field lists in bm_dmdyb
 * affects the ones declared after it.
 */
#include <QApplication>
#include <QtTest>

#include "datamodule.h"
#include "globals.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "uploadstaging.h"

// Staging rows into bdc_sjsc_temp in the bureau's record layout.
class TestUploadStaging : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;

    int staged() { return db_->count("select count(*) from bdc_sjsc_temp"); }
    // The staged row (in id order) as its ZD1..ZD70 values, "~" for NULL.
    QStringList row(int index)
    {
        // concat_ws leaves out NULL arguments, so without ifnull a NULL column would shift every
        // later value one place to the left. The "~" also lets a test tell NULL from an empty
        // string.
        QStringList columns;
        for (int i = 1; i <= 70; ++i)
            columns << QStringLiteral("ifnull(zd%1,'~')").arg(i);
        const QString text = db_->value(QStringLiteral("select concat_ws('|',%1) from bdc_sjsc_temp order by id limit %2,1")
                                             .arg(columns.join(','))
                                             .arg(index));
        // The list has 70 entries with ZD1 at index 0, so ZDn is at n-1. A staged value containing
        // '|' would upset that numbering, so fixtures must not use it.
        return text.split('|');
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // F1 has a complete bureau key, F2 has NULLs in its place, and F9 in bdc_fcbgb has no
        // bdc_fcdjb row at all. Among the enterprises only Q1 is in state 2. Key 1001 exists only
        // as a BDCXMNM and 3001 only as a JZXMNM, so each proves one project table.
        db_->exec("insert into bdc_fcdjb (FCNM,FCBM_CZRQ_DS,FCBM_CZYBM_DS,FCBM_SBH_DS,CSBJ) values "
                  "('F1','20261201','7','9001',0),('F2',NULL,NULL,NULL,0);"
                  "insert into bdc_swdjzb (QYNM,NSRSBH,DYQYNM,QYMC,CSBJ) values "
                  "('Q1','91110000','B-Q1','甲公司',2),('Q2','92220000','B-Q2','乙公司',0),"
                  "('Q3','93330000','B-Q3','丙公司',0);"
                  "insert into bdc_bdcxmdjb (BDCXMNM,BDCXMBM_CZRQ_DS,BDCXMBM_CZYBM_DS,BDCXMBM_SBH_DS) values "
                  "('1001','20260101','11','1');"
                  "insert into bdc_jzxmdjb (JZXMNM,JZXMBM_CZRQ_DS,JZXMBM_CZYBM_DS,JZXMBM_SBH_DS) values "
                  "('3001','20260202','22','2');"
                  "insert into bdc_fcbgb (CZRQ,FCNM,XH,QYNM,MC,CSBJ) values "
                  "('20261210','F1','1','Q1','张三',2),('20261210','F9','2','','李四',2)");
    }
    void init() { db_->exec("delete from bdc_sjsc_temp; delete from bdc_djbgqkb"); }

    void keyColumns()
    {
        QCOMPARE(GetKeyColumnList("BDC_FCBGB"), QStringLiteral("BDC_FCBGB.CZRQ,BDC_FCBGB.FCNM,BDC_FCBGB.XH"));
        QCOMPARE(GetKeyColumnList("NO_SUCH_TABLE"), QString());
    }

    // A house change row carries the house's bureau key right after FCNM,
    // its enterprise the bureau's enterprise code after QYNM.
    void houseAndEnterpriseKeys()
    {
        QVERIFY(StageQueryRows("select CZRQ,FCNM,XH,QYNM,MC from BDC_FCBGB where CSBJ=2 order by XH", "500009",
                               "QYNM", "", "FCNM"));
        QCOMPARE(staged(), 2);
        // Five selected columns become ten values: the record type, the five themselves, three key
        // values after FCNM and one after QYNM. The eleventh is the first unused column and reads
        // as empty, not as "~", so unused columns hold empty strings.
        QCOMPARE(row(0).mid(0, 11), QStringList({"500009", "20261210", "F1", "20261201", "7", "9001", "1", "Q1",
                                                 "B-Q1", "张三", ""}));
        // An unknown house and an empty enterprise still take their places.
        QCOMPARE(row(1).mid(0, 11),
                 QStringList({"500009", "20261210", "F9", "", "", "", "2", "", "", "李四", ""}));
    }

    void projectKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("mapped");
        QTest::newRow("real-estate project") << "1001" << QStringList({"20260101", "11", "1"});
        QTest::newRow("construction project") << "3001" << QStringList({"20260202", "22", "2"});
        QTest::newRow("empty key") << "" << QStringList({"", "", ""});
    }
    void projectKeys()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, mapped);
        // The select needs no table, as the key is a literal named XMNM. TAIL shows the shift:
        // 'after' is the second source column but lands in ZD6, behind the record type, the key
        // and three mapped values.
        QVERIFY(StageQueryRows(QStringLiteral("select '%1' as XMNM, 'after' as TAIL").arg(key), "700054", "", "XMNM",
                               ""));
        QCOMPARE(row(0).mid(0, 7), QStringList({"700054", key}) + mapped + QStringList({"after", ""}));
    }

    // 50 source columns, two of them house keys: ZD1 to ZD57 filled.
    void fiftyColumnsWithTwoKeys()
    {
        QStringList columns{"'F1' as H1", "'F2' as H2"};
        for (int i = 3; i <= 52; ++i)
            columns << QStringLiteral("'v%1' as C%1").arg(i);  // two beyond the 50 sent to staging
        QVERIFY(StageQueryRows("select " + columns.join(','), "500009", "", "", "H1,H2"));
        const QStringList values = row(0);
        QCOMPARE(values.mid(0, 9), QStringList({"500009", "F1", "20261201", "7", "9001", "F2", "", "", ""}));
        // One record type, 50 source columns and two times three key values make 57, so v50 is in
        // ZD57 (index 56) and v51 must not appear in ZD58.
        QCOMPARE(values.at(56), QStringLiteral("v50"));
        QCOMPARE(values.at(57), QString());
    }

    // A record with more values than staging columns fails, and the rows
    // the call staged before it are rolled back.
    void tooManyValuesRollsBack()
    {
        // Every column is also named as a house key, so one record needs 1 + 50 * 4 = 201 values,
        // far more than the 70 that row() reads.
        QStringList columns{"'F1' as H1"};
        for (int i = 2; i <= 50; ++i)
            columns << QStringLiteral("'F1' as H%1").arg(i);
        QStringList keys;
        for (int i = 1; i <= 50; ++i)
            keys << QStringLiteral("H%1").arg(i);
        QVERIFY(!StageQueryRows("select " + columns.join(',') + " union all select " + columns.join(','), "500009",
                                "", "", keys.join(',')));
        QCOMPARE(staged(), 0);
    }

    // Rows in state 2, and rows the change log marks as staged (3).
    void tableRowsByConditionAndChangeLog()
    {
        db_->exec("insert into bdc_djbgqkb (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ) values "
                  "('20261210','001','1','1','BDC_SWDJZB','Q2',3),('20261210','001','1','2','BDC_SWDJZB','Q3',2)");
        // Q1 meets the condition. Q2 is in state 0 but its log row is 3, so it is staged too; Q3
        // has a log row in state 2 and stays out.
        QVERIFY(StageTableRows("BDC_SWDJZB", "CSBJ=2", "", "", ""));
        QCOMPARE(staged(), 2);
        QCOMPARE(db_->value("select group_concat(zd2 order by zd2) from bdc_sjsc_temp where zd1='500002'"),
                 QStringLiteral("Q1,Q2"));
        QCOMPARE(row(0).mid(4, 2), QStringList({"B-Q1", "甲公司"}));
        QCOMPARE(row(0).at(19), QString());  // 18 fields after the record type
    }

    void tableRowsRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("fieldList");  // set on 500002 for the row
        QTest::newRow("no upload registration") << "BDC_KP" << "";
        QTest::newRow("registered without fields") << "BDC_FCDJB" << "";
        QTest::newRow("missing column") << "BDC_SWDJZB" << "QYNM,NOSUCH";
        QTest::newRow("expression") << "BDC_SWDJZB" << "QYNM,(select 1)";
        QTest::newRow("foreign table column") << "BDC_SWDJZB" << "QYNM,b.FCNM";
    }
    void tableRowsRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, fieldList);
        if (!fieldList.isEmpty()) {
            TMySQLQuery q(&db_->admin());
            q.SetSQL("update bm_dmdyb set fList=:F where dm='500002'");
            q.SetParam("F", fieldList);
            q.ExecSQL();
        }
        QVERIFY(!StageTableRows(table, "CSBJ=2", "", "", ""));
        QCOMPARE(staged(), 0);
        // Puts the 18-field list back after each data row, as the list set above would otherwise
        // stay for later tests.
        db_->exec("update bm_dmdyb set fList='QYNM,NSRSBH,QYID,DYQYNM,QYMC,DJZCLXBM,DZ,DEQYBJ,LXDH,JAZZBM,KFZZBM,"
                  "CZFPBM,ZCZJ,KFZZPZJGBM,JZZZPSZJGBM,MZHBJ,SWBMBM,JYM' where dm='500002'");
    }

    // The summary upload tables, one select shape per kind.
    void summaryKinds_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("enterpriseKeys");
        QTest::addColumn<QString>("houseKeys");
        QTest::addColumn<QStringList>("rows");  // the staged rows' first values, "|" between them
        // The receipt condition brings its own from clause with the aliases a and b, while the
        // invoice and withholding conditions are bare where terms. Which form StageUploadTable
        // gets depends on the kind.
        const QString receipts = " from BDC_KP a , BDC_ZSQK b where a.CZRQ=b.CZRQ and a.QYNM=b.QYNM and "
                                 "a.SBH=b.SBH and a.XH=b.XH and a.CSBJ=2 order by a.sph,a.kpxh ";
        const QString invoices = " a.CSBJ=2 and a.ZT=0 ";
        QTest::newRow("0 receipts") << "BDC_KP" << 0 << receipts << "QYNM" << ""
                                    << QStringList{"700051|100|101|5|Q1|B-Q1|"};
        QTest::newRow("1 walk-in payers") << "BDC_ZSQK_MZ" << 1 << receipts << "" << "" << QStringList{"700052|张三|"};
        // Invoice 6 has ZFBJ 1, so its levy line with SBH 8 is dropped and only the line of
        // invoice 5 remains.
        QTest::newRow("2 levy lines, void invoice left out")
            << "ZS_BDC_FXMNSMX" << 2 << receipts << "" << "" << QStringList{"700054|20261211|7|1|5|"};
        // Behind the three listed fields come values that match other tables: B买方 is one of the
        // two parties with FKFBJ 1, 100.50 the JE of the invoice lines with the NULL one adding
        // nothing, 12.50 the YZSJ of the levy line, and 91110000 the NSRSBH of Q1, whose party row
        // is named 卖方.
        QTest::newRow("3 invoices with computed columns")
            << "FP_BDC_ZB" << 3 << invoices << "" << ""
            << QStringList{"700053|5|201|9|B买方|100.50|12.50|80|91110000|卖方|"};
        QTest::newRow("4 invoice lines") << "FP_BDC_PMMX" << 4 << invoices << "" << "FCNM"
                                         << QStringList{"700055|5|1|F1|20261201|7|9001|", "700055|5|2|||||"};
        QTest::newRow("5 invoice parties") << "FP_BDC_JYFXX" << 5 << invoices << "QYNM_FKF" << ""
                                           << QStringList{"700056|5|1||||", "700056|5|2||||", "700056|5|3|Q1|B-Q1|",
                                                          "700056|5|4||||"};
        // All three BDC_KJBGB rows meet the date, but only SPH 100 with PZBM 101 has a BDC_KP row
        // of the same numbers; the other two must not be staged.
        QTest::newRow("12 withholding lines") << "BDC_KJBGB" << 12 << " a.KPRQ <= 20261130" << "" << ""
                                              << QStringList{"700058|100|101|1|"};
        QTest::newRow("nothing found") << "BDC_KJBGB" << 12 << " a.KPRQ <= 20000101" << "" << "" << QStringList{};
    }
    void summaryKinds()
    {
        QFETCH(QString, table);
        QFETCH(int, kind);
        QFETCH(QString, condition);
        QFETCH(QString, enterpriseKeys);
        QFETCH(QString, houseKeys);
        QFETCH(QStringList, rows);
        // The field lists name columns by the aliases a, c and d, which have to fit the select
        // built for each kind. The Q2 row in bdc_zsqk_mz has no receipt, so only 张三 is expected
        // from that table.
        db_->exec("delete from bm_dmdyb where bj=2; delete from bdc_kp; delete from bdc_zsqk; delete from bdc_zsqk_mz;"
                  "delete from zs_bdc_fxmnsmx; delete from fp_bdc_zb; delete from fp_bdc_jyfxx; delete from fp_bdc_pmmx;"
                  "delete from bdc_kjbgb;"
                  "insert into bm_dmdyb (dm,bm,fcount,fList,bj) values "
                  "('700051','BDC_KP',4,'a.SPH,a.PZBM,a.ZGBM,a.QYNM',2),('700052','BDC_ZSQK_MZ',1,'c.NSHMC',2),"
                  "('700054','ZS_BDC_FXMNSMX',4,'c.CZRQ,c.SBH,c.XH,c.FPHM',2),('700053','FP_BDC_ZB',3,'d.FPHM,d.FPBM,d.ZGBM',2),"
                  "('700055','FP_BDC_PMMX',3,'c.FPHM,c.XH,c.FCNM',2),('700056','FP_BDC_JYFXX',3,'c.FPHM,c.XH,c.QYNM_FKF',2),"
                  "('700058','BDC_KJBGB',3,'a.SPH,a.PZBM,a.XH',2);"
                  "insert into bdc_kp (CZRQ,QYNM,SBH,XH,SPH,PZBM,ZGBM,KPXH,ZT,CSBJ) values (20261210,'Q1',1,1,100,101,5,1,0,2);"
                  "insert into bdc_zsqk (CZRQ,QYNM,SBH,XH,YZSJ) values (20261210,'Q1',1,1,30);"
                  "insert into bdc_zsqk_mz (CZRQ,QYNM,SBH,NSHMC) values (20261210,'Q1',1,'张三'),(20261210,'Q2',1,'李四');"
                  "insert into zs_bdc_fxmnsmx (CZRQ,CZYBM,SBH,XH,QYNM_ZS,CZRQ_ZS,SBH_ZS,XH_ZS,YZSJ,FPHM,FPBM,ZGBM) values "
                  "(20261211,3,7,1,'Q1',20261210,1,1,12.50,5,201,9),(20261211,3,8,1,'Q1',20261210,1,1,4,6,201,9);"
                  "insert into fp_bdc_zb (FPHM,FPBM,ZGBM,CZRQ,czybm,SBH,ZFBJ,CSBJ) values "
                  "(5,201,9,20261211,3,7,0,2),(6,201,9,20261211,3,8,1,2);"
                  "insert into fp_bdc_jyfxx (FPHM,FPBM,ZGBM,XH,QYNM_FKF,ZJLXBM_FKF,ZJH_FKF,MC,FKFBJ) values "
                  "(5,201,9,1,'','1','P1','A买方',1),(5,201,9,2,'','1','P2','B买方',1),"
                  "(5,201,9,3,'Q1','','','卖方',0),(5,201,9,4,'','1','X','卖方二',0);"
                  "insert into fp_bdc_pmmx (FPHM,FPBM,ZGBM,XH,FCNM,JE) values (5,201,9,1,'F1',100.50),(5,201,9,2,'',NULL);"
                  "insert into bdc_kjbgb (SPH,PZBM,ZGBM,XH,KPRQ,CSBJ) values (100,101,5,1,20261120,2),"
                  "(100,99999,5,2,20261120,2),(101,101,5,1,20261120,2)");
        // A row that is already there must survive: staging adds to the table, hence the count of
        // rows.size() + 1 below and the reading from index 1.
        db_->exec("insert into bdc_sjsc_temp (zd1) values ('earlier')");
        // StageUploadTable answers false when it finds no rows, unlike the two functions in
        // nothingToStage, which answer true.
        QCOMPARE(StageUploadTable(table, condition, enterpriseKeys, houseKeys, "", kind), !rows.isEmpty());
        QCOMPARE(staged(), rows.size() + 1);
        QStringList actual;  // in any order
        // The number of '|' in the expected text decides how many values are compared:
        // "700052|张三|" has two, so three values are read and the last must be empty. NULL counts
        // as empty here.
        for (int i = 0; i < rows.size(); ++i)
            actual << row(i + 1).mid(0, rows.at(i).count('|') + 1).join('|').replace('~', QString());
        actual.sort();
        rows.sort();
        QCOMPARE(actual, rows);
    }

    void nothingToStage()
    {
        // An impossible condition is a success with nothing staged, so a caller cannot tell from
        // the result whether rows were found.
        QVERIFY(StageTableRows("BDC_SWDJZB", "1=0", "", "", ""));
        QVERIFY(StageQueryRows("select QYNM from BDC_SWDJZB where 1=0", "500002", "", "", ""));
        QCOMPARE(staged(), 0);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestUploadStaging test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uploadstaging.moc"
