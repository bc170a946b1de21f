/*
 * Stages a tax declaration for upload from a small fixed data set and checks the rows that land in
 * bdc_sjsc_temp. One database and one data module serve the whole run: initTestCase hands the
 * connection settings to the program, connects and loads the fixture, and init empties the staging
 * table ahead of each test. A test sets the state it needs, has a TFrmmainshen do the staging and
 * reads the result back by SQL. The fixture is shared, so a test that changes it has to put it
 * back.
 */
#include <memory>

#include <QtTest>

#include "datamodule.h"
#include "declarationcalc.h"
#include "declarationupload.h"
#include "globals.h"
#include "messages.h"
#include "testdatabase.h"
#include "tfrmmainshen.h"

namespace {

// The own unit Q (bureau key DQ). Main sheet: the business tax 1020001 of
// R1 and C1, a withheld business tax without tax, and the pre-levy 1080020
// of R2. R1 has two houses with one sale each; C1 has a contract income, a
// withheld line (the group without a 700001 line) and two client-supplied
// materials, two stored already (highest number 5); R2 has two deduction rows.
const char *const kFixture =
    "insert into bdc_swdjzb (QYNM, NSRSBH, QYID, DYQYNM, QYMC, DJZCLXBM, CZFPBM, MZHBJ, SWBMBM) values "
    "('Q', 'N1', 'D1', 'DQ', '本单位', 1, 1, 5, 1), ('X', 'N2', 'D2', 'DX', '他人', 1, 1, 0, 1);"
    "insert into bdc_bdcxmdjb (BDCXMNM, BDCXMBM_CZRQ_DS, BDCXMBM_CZYBM_DS, BDCXMBM_SBH_DS, BDCXMMC, XMDZ, XMLXBM, XMZTBM,"
    " QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, CZRQ, CZYBM) values "
    "('R1', 20240101, 11, 111, '一', 'a', 1, 1, 'Q', 1, 1, 500, 400, 20240101, 1),"
    "('R2', 20240102, 12, 222, '二', 'a', 1, 1, 'Q', 1, 1, 500, 400, 20240101, 1);"
    "insert into bdc_jzxmdjb (JZXMNM, JZXMBM_CZRQ_DS, JZXMBM_CZYBM_DS, JZXMBM_SBH_DS, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM,"
    " XMYTBM, GCLXBM, CBFSBM, JZXMNM_ZBGC, JZXMNM_SJ, JSFSBM, CZRQ, CZYBM, QYNM_SGDW) values "
    "('C1', 20240103, 13, 333, '建', 1, 1, 'a', 1, 1, 1, 1, '', '', 1, 20240101, 1, 'Q');"
    "insert into bdc_fcdjb (FCNM, FCBM_CZRQ_DS, FCBM_CZYBM_DS, FCBM_SBH_DS, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM,"
    " FCSX) values ('H1', 20240104, 14, 444, 1, 1, '101', 90, 1, 20240101, 'R1', 1),"
    "('H2', 20240105, 15, 555, 1, 1, '102', 90, 1, 20240101, 'R1', 1);"
    "insert into bdcjzy_xm_tmp (XMNM, XMLBBM, FLAG, CZFP_BM) values ('R1', 100, 1, 1), ('C1', 200, 1, 1), ('R2', 100, 1, 1);"
    "insert into bdcjzy_zhsbzb_tmp (sz, sm, ZSPMBM, ssqsrq, ssjsrq, SL, SBXJRQ, YSJCBM, DKDJBJ, czfpbm, YYKKRQ, sr, JSYJ,"
    " BQYNSE, BQYBSE) values "
    "('营业税', '销售', 1020001, 20261101, 20261130, 0.05, 20261215, 31, 0, 1, 20261215, 3000, 3000, 150, 150),"
    "('营业税', '销售', 1020001, 20261101, 20261130, 0.05, 20261215, 31, 1, 1, 20261215, 500, 500, 0, 0),"
    "('土地增值税', '预征', 1080020, 20261101, 20261130, 0.01, 20261215, 31, 0, 1, 20261215, 1000, 1000, 10, 10);"
    "insert into bm_hymb_tmp (XMLBBM, XMNM, FCNM, XH, ZSXH, ZSPMBM, SSQSRQ, SSJSRQ, SL, SBXJRQ, YSJCBM, DKDJBJ, JZMJ, KSMJ,"
    " YSMJ, SR, YYKKRQ, FLAG) values "
    "(100, 'R1', 'H1', 1, 1, 1020001, 20261101, 20261130, 0.05, 20261215, 31, 0, 500, 400, 100, 1000, 20261215, 0),"
    "(100, 'R1', 'H2', 1, 1, 1020001, 20261101, 20261130, 0.05, 20261215, 31, 0, 500, 400, 100, 1000.10, 20261215, 0),"
    "(200, 'C1', '', 1, 1, 1020001, 20261101, 20261130, 0.05, 20261215, 31, 0, 0, 0, 0, 999.90, 20261215, 0),"
    "(200, 'C1', '', 1, 1, 1020001, 20261101, 20261130, 0.05, 20261215, 31, 1, 0, 0, 0, 500, 20261215, 0),"
    "(100, 'R2', '', 2, 2, 1080020, 20261101, 20261130, 0.01, 20261215, 31, 0, 500, 400, 100, 1000, 20261215, 0);"
    "insert into bdc_fpdyb_tmp (XMNM, XMLBBM, FCNM, XMSRLXBM, FPHM, FPBM, ZGBM, XH, JE) values "
    "('R1', 100, 'H1', 1, 7, 1, 1, 1, 1000), ('R1', 100, 'H2', 1, 8, 1, 1, 2, 1000.10),"
    "('C1', 200, '0', 7, 9, 1, 1, 1, 999.90), ('C1', 200, '0', 8, 0, 0, 0, 0, 300);"
    "insert into jzy_jgc_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, CLMC, JE) values "
    "(20261201, 1, 1, 1, 'C1', '钢材', 100), (20261201, 1, 1, 2, 'C1', '水泥', 200);"
    "insert into zs_bdc_jgcmxb (JZXMNM, XH, CLMC, JE, CZRQ, CZYBM, SBH) values "
    "('C1', 2, '旧', 1, 20240101, 1, 1), ('C1', 5, '旧', 1, 20240101, 1, 1);"
    "insert into temp_tdfxmnsmx_fb (XH, XMNM, FCLXBM, KCXMBM, MJ, JE) values "
    "(1, 'R2', 0, 11010100, 0, 300), (2, 'R2', 0, 11010200, 0, 200), (3, 'R9', 0, 11010100, 0, 1)";

// What identifies each staged record, in ID order, one line each.
const char *const kTree =
    "select group_concat(case zd1"
    " when '700001' then concat_ws('/', zd1, zd6, zd14, zd17, zd25, zd29)"
    " when '700002' then concat_ws('/', zd1, zd5, zd7, zd10, zd18, zd24, zd31)"
    " when '700003' then concat_ws('/', zd1, zd5, zd6, zd8, zd13, zd16, zd17, zd18)"
    " when '700004' then concat_ws('/', zd1, zd6, zd7)"
    " else concat_ws('/', zd1, zd5, zd6, zd8) end order by id separator '; ') from bdc_sjsc_temp";

}  // namespace

class TestDeclarationUpload : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and therefore destroyed before it, so the data module goes while the test
    // database object still exists.
    std::unique_ptr<TDM> dm_;

    // Folds the staging table into one string through kTree, so one comparison covers content and
    // order. concat_ws skips nulls, which is why a 700003 line of C1 shows one part fewer than one
    // of R1.
    QString staged() { return db_->value(QString::fromLatin1(kTree)); }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // Fills the globals DbHost, DbPort and DbName, so it has to come before the data module
        // connects.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // The value 7 comes back in the stamp of the staged records, where tree() looks for it in
        // zd7.
        OperatorId = QStringLiteral("7");
        // The fixture holds Chinese text, hence fromUtf8; kTree is plain ASCII and can go through
        // fromLatin1.
        db_->exec(QString::fromUtf8(kFixture));
    }
    // Runs before each test function, so the ids, counts and limit 1 reads of a test meet its own
    // rows alone.
    void init() { db_->exec(QStringLiteral("delete from bdc_sjsc_temp")); }

    // The tree in order: the withheld line without tax and the withheld
    // template line have no parent and are left out; the materials follow
    // their income row numbered on from the highest stored; the deduction
    // rows follow their pre-levy line.
    void tree()
    {
        TFrmmainshen page;
        // Set to true first, so that the false checked further down can only come from the staging
        // itself.
        DeclarationEditable = true;
        QVERIFY(page.StageDeclarationUpload());
        // The R1 group sums its two sales, 1000 + 1000.10 = 2000.10, and at 0.05 its tax 100.005
        // rounds to 100.01; C1 gives 49.995, so 50.00. The 700001 line keeps the 150.00 of the
        // main sheet, although the rounded group figures add up to 150.01. The stored material
        // numbers are 2 and 5, so the new ones are 6 and 7. The deduction row of R9 stays out
        // because no staged line belongs to R9.
        QCOMPARE(staged(),
                 QStringLiteral("700001/1/1020001/0/150.00/0; "
                                "700002/1/R1/111/2000.10/100.01/1; "
                                "700003/1/1/R1/H1/444/1/1000.0000; 700003/1/2/R1/H2/555/1/1000.1000; "
                                "700002/2/C1/333/999.90/50.00/1; "
                                "700003/2/1/C1/0/7/999.9000; 700003/2/2/C1/0/8/300.0000; "
                                "700004/6/钢材; 700004/7/水泥; "
                                "700001/2/1080020/0/10.00/0; "
                                "700002/3/R2/222/1000.00/10.00/2; "
                                "700052/3/1/11010100; 700052/3/2/11010200"));
        // A successful staging locks the declaration; failureStagesNothing checks the opposite
        // case.
        QVERIFY(!DeclarationEditable);
        // One stamp throughout, the operator's; nothing past a record's last field.
        QCOMPARE(db_->count("select count(distinct concat(case zd1 when '700004' then concat(zd9, zd10, zd11) "
                            "when '700001' then concat(zd2, zd7, zd5) else concat(zd2, zd3, zd4) end)) from bdc_sjsc_temp"),
                 1);
        QCOMPARE(db_->value("select zd7 from bdc_sjsc_temp where zd1 = '700001' limit 1"), QStringLiteral("7"));
        // Record types differ in length, so the column just past the last field is checked per
        // type: zd11 for 700052, zd16 for 700004, and zd34 for all of them.
        QCOMPARE(db_->count("select count(*) from bdc_sjsc_temp where (zd1 = '700052' and zd11 is not null) "
                            "or (zd1 = '700004' and zd16 is not null) or zd34 is not null"),
                 0);
        // The parent keys: 700002 repeats its 700001's number and the unit's keys.
        QCOMPARE(db_->value("select concat_ws('/', zd27, zd28, zd29, zd30 = zd4) from bdc_sjsc_temp where zd1 = '700002' "
                            "limit 1"),
                 db_->value("select concat_ws('/', zd2, 'Q', 'DQ', 1) from bdc_sjsc_temp where zd1 = '700001' limit 1"));
    }

    // A zero declaration stages the zero lines alone.
    void zeroDeclaration()
    {
        // The main sheet is copied aside and swapped for two lines whose amounts are all 0 but
        // whose rates are not, 0.05 and 6. The other working tables keep their rows, so the test
        // also shows that no 700002 or 700003 record is staged from them.
        db_->exec(QStringLiteral(
            "create table zhsbzb_keep as select * from bdcjzy_zhsbzb_tmp; delete from bdcjzy_zhsbzb_tmp;"
            "insert into bdcjzy_zhsbzb_tmp (ZSPMBM, ssqsrq, ssjsrq, SL, SBXJRQ, YSJCBM, DKDJBJ, czfpbm, YYKKRQ, sr, JSYJ,"
            " BQYNSE, BQYBSE) values (1020001, 20261101, 20261130, 0.05, 20261215, 31, 0, 1, 20261215, 0, 0, 0, 0),"
            "(1150001, 20261101, 20261130, 6, 20261215, 31, 0, 1, 20261215, 0, 0, 0, 0)"));
        TFrmmainshen page;
        QVERIFY(page.StageZeroDeclarationUpload());
        // Put back ahead of the comparison, because a failing QCOMPARE leaves the function at once
        // and the next test needs the full sheet.
        db_->exec(QStringLiteral("delete from bdcjzy_zhsbzb_tmp; insert into bdcjzy_zhsbzb_tmp select * from zhsbzb_keep;"
                                 "drop table zhsbzb_keep"));
        QCOMPARE(db_->value("select group_concat(concat_ws('/', zd1, zd6, zd14, zd18, zd25, zd26, zd29) order by id "
                            "separator '; ') from bdc_sjsc_temp"),
                 QStringLiteral("700001/1/1020001/0.00/0.00/0.00/1; 700001/2/1150001/0.00/0.00/0.00/1"));
    }

    // A refused record rolls the whole staging back; the declaration stays editable.
    void failureStagesNothing()
    {
        // In tree order a 700001 and a 700002 record come before the first 700003. The refusal
        // thus strikes when rows have already been inserted, and the empty table checked below
        // proves a rollback and not just an early stop.
        db_->exec(QStringLiteral("create trigger refuse_income before insert on bdc_sjsc_temp for each row "
                                 "if new.zd1 = '700003' then signal sqlstate '45000' set message_text = 'refused'; end if"));
        TFrmmainshen page;
        DeclarationEditable = true;
        // The result is kept in a variable so that the trigger can be dropped before the first
        // check that may leave the function; a trigger left behind would refuse the records of
        // later tests.
        const bool staged = page.StageDeclarationUpload();
        db_->exec(QStringLiteral("drop trigger refuse_income"));
        QVERIFY(!staged);
        QCOMPARE(db_->count("select count(*) from bdc_sjsc_temp"), 0);
        QVERIFY(DeclarationEditable);
        // The failed run must also end its transaction, or the next one on this connection would
        // start inside it.
        QVERIFY(!DM->mysqlsrvrscxz.InTransaction());
    }
};

// The class with Q_OBJECT lives in this source file, so the moc output has to be included below it
// for the program to link.
QTEST_MAIN(TestDeclarationUpload)
#include "tst_declarationupload.moc"
