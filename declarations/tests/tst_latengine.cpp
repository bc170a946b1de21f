/*
 * Runs the four routines that fill and compute the tax work tables and reads their results back
 * with SQL. PrepareLatDeductionItems() lays out the item rows and PrepareLatResults() supplies
 * income, sold area and levies; CalcLatDeductions() and AllocateLatDeductions() then turn these
 * into deductions, shares and tax, so the order of the calls matters. P1 carries the worked
 * figures, while P3 takes the invoice cases. All tests share one database: changed rows are set
 * back or cleared before the next use, and the test that drops a work table has to stay last.
 */
#include <memory>

#include <QtTest>

#include "datamodule.h"
#include "globals.h"
#include "latengine.h"
#include "messages.h"
#include "testdatabase.h"

namespace {

// The active deduction codes as the bureau delivers them (costs 1, areas 2),
// one inactive code, the three ratios, and the worked project P1: one parcel
// wholly its own, a construction project with a budget of 2,000,000 and a
// deleted one, two houses sold for 6,000,000 on 4,000 m2, 100,000 pre-levied.
// P2 is listed without the pre-levy flag; P3 is the income fixture's.
const char *const kFixture =
    "insert into bm_kcxm (KCXMBM, KCXM, KCXMSX, QYBJ) values "
    "(11010200, '开发成本', 1, 1), (11010201, '建安工程费', 1, 1), (11010202, '甲供材', 1, 1), (11010203, '前期工程费', 1, 1),"
    "(11010204, '开发间接费', 1, 1), (11010300, '开发费用', 1, 1), (11010301, '利息支出', 1, 1), (11010302, '其他开发费用', 1, 1),"
    "(11010400, '加计扣除', 1, 1), (11010500, '停用', 1, 0), (11010800, '总建筑面积', 2, 1), (11010810, '可售面积', 2, 1),"
    "(11010811, '已售面积', 2, 1), (11010812, '未售面积', 2, 1), (11010813, '自用面积', 2, 1), (11010820, '不可售面积', 2, 1),"
    "(11010821, '配套设施', 2, 1), (11010822, '其他不可售', 2, 1), (11013000, '营业税金', 2, 1);"
    "insert into bm_xtqxkz (MKBM, BLBM, BLM, BLZ) values (800, 'QQGCKBL', '前期工程款比例', '0.03'),"
    "(800, 'KFQJFYBL', '开发区间费用比例', '0.02'), (800, 'LXZCBL', '利息支出比例', '0.05');"
    "insert into bdc_bdcxmdjb (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, CZRQ, CZYBM) values "
    "('P1', '一期', 'a', 1, 1, 'Q', 1, 1, 12000, 10000, 20240101, 1), ('P2', '二期', 'a', 1, 1, 'Q', 1, 1, 1, 1, 20240101, 1),"
    "('P3', '三期', 'a', 1, 1, 'Q', 1, 1, 500, 400, 20240101, 1);"
    "insert into bdcjzy_xm_tmp (XMNM, XMLBBM, DTYZBJ) values ('P1', 100, 1), ('P2', 100, 0), ('P3', 100, 1);"
    "insert into bdc_tddjb (TDNM, TDBM_CZRQ_DS, TDBM_SBH_DS, TDMC, TDDJBM, TDMJ, HDFSBM, CRJ, CZRQ, CZYBM) values "
    "('T1', 20230101, 1, '一号地', 1, 1000, 1, 1000000, 20230101, 1);"
    "insert into bdc_bdctddyb (BDCXMNM, TDNM, JZMJ, TDMJ) values ('P1', 'T1', 0, 1000), ('P2', 'T1', 0, 1000);"
    "insert into bdc_jsxmdjb (JSXMNM, JSXMMC, XMLXBM, XMZTBM, SGDZ, DWBM_PZDW, BDCXMNM, QYNM_JSDW, ZJSXMNM_SJ, XMYTBM, CZYBM, CZRQ)"
    " values ('J1', '建设', 1, 1, 'a', 1, 'P1', 1, '', 1, 1, 20230101);"
    "insert into bdc_jzxmdjb (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, XMYS, GCLXBM, CBFSBM, JZXMNM_ZBGC, JZXMNM_SJ,"
    " JSXMNM, JSFSBM, CZRQ, CZYBM) values ('Z1', '主体', 1, 1, 'a', 1, 1, 2000000, 1, 1, '', '', 'J1', 1, 20230101, 1),"
    "('Z2', '作废', 1, 4, 'a', 1, 1, 500000, 1, 1, '', '', 'J1', 1, 20230101, 1);"
    "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCSX) values "
    "('H1', 1, 1, '101', 2500, 1, 20230101, 'P1', 2), ('H2', 1, 1, '102', 1500, 1, 20230101, 'P1', 2),"
    "('H3', 1, 1, '301', 120, 1, 20230101, 'P3', 1);"
    "insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, czybm, SBH, JBLSH) values "
    "(1, 1, 1, 100, 3, 0, 0, 20240105, '7', 11, 0), (2, 1, 1, 100, 3, 0, 0, 20240106, '7', 12, 0);"
    "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, FCNM, KXXZBM, MJ, JE, FCSX) values "
    "(1, 1, 1, 1, 'H1', 30, 2500, 3600000, 1), (2, 1, 1, 1, 'H2', 30, 1500, 2400000, 1);"
    "insert into zs_bdc_fxmnsmx (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, YSSR, ZZL, SL, YZSJ, BLBJ) values "
    "(20240110, 7, '90', 1, 100, 'P1', 1080001, 0, 0, 0, 0, 100000, 0),"
    "(20240110, 7, '90', 2, 100, 'P1', 1010001, 0, 0, 0, 0, 555, 0)";

}  // namespace

// The four routines on the work tables of a private database, in the orders
// their callers run them.
class TestLatEngine : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ so that it is destroyed first, while the database object still exists.
    std::unique_ptr<TDM> dm_;

    // Reads one cell of an item row as text, with the decimals of its column. Project and code
    // have to match a single row; P1 has one parcel, so this holds for 11010101 too.
    QString item(const char *project, int code, const char *column = "JE")
    {
        return db_->value(QStringLiteral("select %1 from temp_tdfxmnsmx_fb where XMNM = '%2' and KCXMBM = %3")
                              .arg(QLatin1String(column), QLatin1String(project))
                              .arg(code));
    }
    QString result(const char *project, const char *column)
    {
        return db_->value(QStringLiteral("select %1 from temp_tdfxmnsmx_result_fb where XMNM = '%2'")
                              .arg(QLatin1String(column), QLatin1String(project)));
    }
    // The chain stops at the first routine that gives false. Passing false to CalcLatDeductions()
    // recomputes every amount, and the settlement flag reaches only the last step. The routines
    // can run again on filled tables: the row counts below would grow if old rows stayed.
    bool runDeclarationOrder(bool settlement = false)
    {
        return PrepareLatDeductionItems() && PrepareLatResults(QStringLiteral("20240131")) && CalcLatDeductions(false)
            && AllocateLatDeductions(settlement);
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The connection globals have to be set before ConnectAllServers(), so that the routines
        // work on the database that db_ fills and reads.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        db_->exec(QString::fromUtf8(kFixture));
    }

    void declarationOrder_data()
    {
        QTest::addColumn<bool>("partCodes");
        QTest::newRow("full code table") << true;
        QTest::newRow("code table without 821/822") << false;
    }
    void declarationOrder()
    {
        QFETCH(bool, partCodes);
        // Set in both directions, so each data row starts from a known code table whatever ran
        // before it.
        db_->exec(QStringLiteral("update bm_kcxm set QYBJ = %1 where KCXMBM in (11010821, 11010822)").arg(partCodes ? 1 : 0));
        ui::ScriptedMessages boxes;
        QVERIFY(runDeclarationOrder());
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));

        // Land is 1,000,000 + 30,000 = 1,030,000. With the budget of 2,000,000 the base is
        // 3,030,000, of which 3 % is 90,900 and 2 % is 60,600, so 11010200 comes to 2,151,500.
        // Land and that cost make 3,181,500: 5 % gives 159,075 for each of 11010301 and 11010302,
        // and 20 % gives 636,300. The 500,000 of Z2 is left out because its XMZTBM is 4.
        const QList<QPair<int, const char *>> amounts{
            {11010100, "1030000.00"}, {11010101, "1000000.00"}, {11010102, "30000.00"},  {11010201, "2000000.00"},
            {11010202, "0.00"},       {11010203, "90900.00"},   {11010204, "60600.00"},  {11010200, "2151500.00"},
            {11010301, "159075.00"},  {11010302, "159075.00"},  {11010400, "636300.00"}, {11010811, "1654380.00"},
            {11010812, "2481570.00"}, {11013000, "342000.00"}};
        // The code is appended to both sides so that a failed comparison names the row it belongs
        // to.
        for (const auto &[code, je] : amounts)
            QCOMPARE(item("P1", code) + '@' + QString::number(code), QLatin1String(je) + '@' + QString::number(code));
        // 10,000 - 4,000 sold. The total of 4,135,950 is split by area: 4,000 of 10,000 gives
        // 1,654,380 to the sold row, and 6,000 of 10,000 gives 2,481,570 to this one.
        QCOMPARE(item("P1", 11010812, "MJ"), QStringLiteral("6000.0000"));
        // The built area of 12,000 less the 10,000 that can be sold.
        QCOMPARE(item("P1", 11010820, "MJ"), QStringLiteral("2000.0000"));
        QCOMPARE(item("P1", 11010101, "BiLi"), QStringLiteral("100.00%"));
        QCOMPARE(item("P1", 11010100, "KCXMMC"), QStringLiteral("      土地价款"));
        QCOMPARE(item("P1", 11010101, "KCXMMC"), QStringLiteral("一号地"));
        // KCE is the sold share 1,654,380 plus 342,000, which is 5.7 % of the income. The added
        // value of 4,003,620 is 2.005 times that, rounded to 2.01 and so above 200 %: 4,003,620 *
        // 60 % - 1,996,380 * 35 % = 1,703,439. Less the 100,000 levied this leaves 1,603,439; the
        // levy of 555 has another ZSPMBM and is not counted.
        QCOMPARE(db_->value("select concat_ws('/', SRE, TDJK, ZJZMJ, KSMJ, YSMJ, KCXMHJ, KCE, ZZE, ZZL, SYSL, SSKCXS, YNSE, YYZSE, YBTSE) "
                            "from temp_tdfxmnsmx_result_fb where XMNM = 'P1'"),
                 QStringLiteral("6000000.00/1030000.00/12000.0000/10000.0000/4000.0000/4135950.00/1996380.00/4003620.00/2.01/"
                                "0.600000/35.000000/1703439.00/100000.00/1603439.00"));

        // Only listed projects with the flag; XH runs over the whole table.
        QCOMPARE(db_->count("select count(*) from temp_tdfxmnsmx_fb where XMNM = 'P2'"), 0);
        // A code with QYBJ 0 gets no row in any project.
        QCOMPARE(db_->count("select count(*) from temp_tdfxmnsmx_fb where KCXMBM = 11010500"), 0);
        QCOMPARE(db_->count("select count(*) from temp_tdfxmnsmx_fb where KCXMBM = 11010821"), partCodes ? 2 : 0);
        // 18 active codes for each of P1 and P3 make 36, and the three land rows of P1 bring it to
        // 39; without the two part codes it is 35. Equal largest, distinct and total counts show
        // that XH has no gap and no repeat.
        QCOMPARE(db_->value("select concat(min(XH), '-', max(XH), '-', count(distinct XH), '-', count(*)) from temp_tdfxmnsmx_fb"),
                 QStringLiteral("1-%1-%1-%1").arg(partCodes ? 39 : 35));
        // The land rows come first, before the costs from the code table.
        QCOMPARE(db_->value("select group_concat(KCXMBM order by XH) from temp_tdfxmnsmx_fb where XH <= 4"),
                 QStringLiteral("11010100,11010101,11010102,11010200"));
        // P3 has no parcel: no land rows, land price 0
        QCOMPARE(db_->count("select count(*) from temp_tdfxmnsmx_fb where XMNM = 'P3' and FLBM = 2"), 0);
        QCOMPARE(result("P3", "TDJK"), QStringLiteral("0.00"));
        // The following tests read the same code table, so both codes become active again.
        db_->exec("update bm_kcxm set QYBJ = 1 where KCXMBM in (11010821, 11010822)");
    }

    // A code table that keeps the sold row inactive: the settlement and the
    // tax sheet still give the own use and the rest their shares, as the
    // computation does.
    void soldRowInactive()
    {
        // H9 has FCSX 3 and no invoice: its 1,000 m2 count as own use.
        db_->exec("update bm_kcxm set QYBJ = 0 where KCXMBM = 11010811;"
                  "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCSX) values "
                  "('H9', 1, 1, '901', 1000, 1, 20230101, 'P1', 3)");
        ui::ScriptedMessages boxes;
        QVERIFY(runDeclarationOrder(true));
        // Own use takes 1,000 of 10,000, so 413,595. With no sold row to take a share, the rest
        // receives everything else: 4,135,950 - 413,595 = 3,722,355. KCE then holds only the
        // 342,000, as there is no sold share to add.
        const QString figures = QStringLiteral("4135950.00|413595.00|3722355.00|342000.00");
        auto read = [this] {
            return result("P1", "KCXMHJ") + '|' + item("P1", 11010813) + '|' + item("P1", 11010812) + '|' + result("P1", "KCE");
        };
        QCOMPARE(read(), figures);
        QCOMPARE(db_->count("select count(*) from temp_tdfxmnsmx_fb where KCXMBM = 11010811"), 0);
        // The second pass works on rows that already hold shares; equal figures show that nothing
        // is added twice.
        QVERIFY(CalcLatDeductions(true) && AllocateLatDeductions(false));
        QCOMPARE(read(), figures);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        // H9 would change the own use of P1 in the tests that follow, and they also expect the
        // sold row.
        db_->exec("update bm_kcxm set QYBJ = 1 where KCXMBM = 11010811; delete from bdc_fcdjb where FCNM = 'H9'");
    }

    // Typed amounts survive the sheet's recomputation; the linked projects'
    // budgets and materials are read again.
    void sheetKeepsEnteredAmounts()
    {
        QVERIFY(runDeclarationOrder());
        // The where clause admits three codes, so the else branch is 11010301 alone. The material
        // belongs to Z2, whose budget is ignored, yet its 30,000 has to count. The new budget of
        // Z1 makes up for it: 1,970,000 + 30,000 is again 2,000,000.
        db_->exec("update temp_tdfxmnsmx_fb set JE = case KCXMBM when 11010203 then 100000 when 11010204 then 50000 else 120000 end "
                  "where XMNM = 'P1' and KCXMBM in (11010203, 11010204, 11010301);"
                  "insert into zs_bdc_jgcmxb (JZXMNM, XH, CLMC, JE, CZRQ, CZYBM, SBH) values ('Z2', 1, '钢材', 30000, 20240101, 1, 1);"
                  "update bdc_jzxmdjb set XMYS = 1970000 where JZXMNM = 'Z1'");
        ui::ScriptedMessages boxes;
        // True keeps the entered amounts. The two Prepare routines are not run again, since they
        // would lay out the item rows anew.
        QVERIFY(CalcLatDeductions(true) && AllocateLatDeductions(false));
        QCOMPARE(item("P1", 11010201), QStringLiteral("1970000.00"));
        QCOMPARE(item("P1", 11010202), QStringLiteral("30000.00"));
        QCOMPARE(item("P1", 11010203), QStringLiteral("100000.00"));
        QCOMPARE(item("P1", 11010204), QStringLiteral("50000.00"));
        // 1,970,000 + 30,000 + 100,000 + 50,000: the sum row is rebuilt from read and entered
        // amounts alike.
        QCOMPARE(item("P1", 11010200), QStringLiteral("2150000.00"));
        // The entered 120,000 plus a recomputed 11010302: 5 % of 1,030,000 + 2,150,000 = 3,180,000
        // is 159,000.
        QCOMPARE(item("P1", 11010300), QStringLiteral("279000.00"));
        // 3,180,000 + 279,000 + 20 % of 3,180,000, which is 636,000.
        QCOMPARE(result("P1", "KCXMHJ"), QStringLiteral("4095000.00"));
        // the declaration recomputes them all
        QVERIFY(CalcLatDeductions(false));
        // 3 % of 1,030,000 + 1,970,000 + 30,000, so the material is part of the base and the typed
        // 100,000 is gone.
        QCOMPARE(item("P1", 11010203), QStringLiteral("90900.00"));
        db_->exec("delete from zs_bdc_jgcmxb; update bdc_jzxmdjb set XMYS = 2000000 where JZXMNM = 'Z1'");
    }

    // One house of P3 (120 m2) with the invoices and levies of each row;
    // cut-off 20240131.
    void incomeAndSoldArea_data()
    {
        QTest::addColumn<QString>("invoices");  // "FPHM,CZRQ,ZFBJ,zfrq" rows
        QTest::addColumn<QString>("lines");     // "FPHM,KXXZBM,MJ,JE,FCSX" rows
        QTest::addColumn<QString>("links");     // "pre-sale FPHM,sale FPHM"
        QTest::addColumn<QString>("expected");  // SRE/YSMJ/YYZSE
        // The plain case: the invoice's own levy of 100 and the loose one of 200 make 300.
        QTest::newRow("sale") << "9001,20240105,0,99991231" << "9001,30,120,100000,1" << "" << "100000.00/120.0000/300.00";
        // The flag decides, not the day of voiding: 1 March is after the cut-off, yet income and
        // area are gone. The invoice's levy goes with them and only the loose 200 stays.
        QTest::newRow("void, voided later") << "9001,20240105,1,20240301" << "9001,30,120,100000,1" << "" << "0.00/0.0000/200.00";
        // The cut-off removes income and area but not the levy, which still counts.
        QTest::newRow("after the cut-off") << "9001,20240201,0,99991231" << "9001,30,120,100000,1" << "" << "0.00/0.0000/300.00";
        // FCSX 2 on the invoice line takes out its income, its area and its levy.
        QTest::newRow("written when sold") << "9001,20240105,0,99991231" << "9001,30,120,100000,2" << "" << "0.00/0.0000/200.00";
        // The line has an area of 0, so the 120 m2 come from the registered house.
        QTest::newRow("pre-sale only counts whole house")
            << "9001,20240105,0,99991231" << "9001,10,0,50000,1" << "" << "50000.00/120.0000/300.00";
        // The link to a valid sale takes the pre-sale out. Invoice 9002 has no line here, so
        // nothing replaces it, while both levies stay: 200 + 100 + 100.
        QTest::newRow("pre-sale replaced by a sale")
            << "9001,20240105,0,99991231;9002,20240110,0,99991231" << "9001,10,0,50000,1" << "9001,9002" << "0.00/0.0000/400.00";
        // Only the sale's line counts; the 50,000 of the pre-sale are not added to its 100,000.
        QTest::newRow("replaced pre-sale beside the sale's own line")
            << "9001,20240105,0,99991231;9002,20240110,0,99991231" << "9001,10,0,50000,1;9002,30,120,100000,1" << "9001,9002"
            << "100000.00/120.0000/400.00";
        // A void sale no longer replaces anything, so the pre-sale counts again. The levy of 9002,
        // which has no line, stays in the sum.
        QTest::newRow("pre-sale whose sale is void")
            << "9001,20240105,0,99991231;9002,20240110,1,20240111" << "9001,10,0,50000,1" << "9001,9002"
            << "50000.00/120.0000/400.00";
        // The refund line has a positive area of 20 with a negative amount; the amount gives the
        // sign, so 120 - 20 = 100.
        QTest::newRow("refund subtracts its area")
            << "9001,20240105,0,99991231;9002,20240120,0,99991231" << "9001,30,120,100000,1;9002,30,20,-40000,1" << ""
            << "60000.00/100.0000/400.00";
    }
    void incomeAndSoldArea()
    {
        QFETCH(QString, invoices);
        QFETCH(QString, lines);
        QFETCH(QString, links);
        QFETCH(QString, expected);
        // Clears what the previous data row left. Invoice numbers in the data have to be 9000 or
        // more, because the smaller ones belong to P1 and must survive.
        db_->exec("delete from fp_bdc_zb where FPHM >= 9000; delete from fp_bdc_pmmx where FPHM >= 9000; delete from bdc_yskzxsdyb;"
                  "delete from zs_bdc_fxmnsmx where XMNM = 'P3'");
        for (const QString &i : invoices.split(';')) {
            // The levy repeats the invoice's date, clerk 7 and SBH, which ties it to that invoice.
            const QStringList f = i.split(',');
            // every invoice carries a levy of 100 whose date is past the cut-off
            db_->exec(QStringLiteral("insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, zfrq, BLBJ, CZRQ, czybm, SBH, JBLSH) "
                                     "values (%1, 1, 1, 100, 3, %3, %4, 0, %2, '7', %1, 0);"
                                     "insert into zs_bdc_fxmnsmx (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, YSSR, ZZL, SL, YZSJ, BLBJ) "
                                     "values (%2, 7, '%1', 1, 100, 'P3', 1080001, 0, 0, 0, 0, 100, 0)")
                          .arg(f[0], f[1], f[2], f[3]));
        }
        // a levy of 200 without an invoice, dated long after the cut-off
        db_->exec("insert into zs_bdc_fxmnsmx (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, YSSR, ZZL, SL, YZSJ, BLBJ) "
                  "values (20250101, 7, 'x', 1, 100, 'P3', 1080001, 0, 0, 0, 0, 200, 0)");
        int xh = 0;
        for (const QString &l : lines.split(';')) {
            const QStringList f = l.split(',');
            // The five texts fill %1 to %5 in one call; the number then takes the remaining %6.
            db_->exec(QStringLiteral("insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, FCNM, KXXZBM, MJ, JE, FCSX) "
                                     "values (%1, 1, 1, %6, 'H3', %2, %3, %4, %5)")
                          .arg(f[0], f[1], f[2], f[3], f[4])
                          .arg(++xh));
        }
        if (!links.isEmpty())
            db_->exec(QStringLiteral("insert into bdc_yskzxsdyb (FPHM_XS, FPBM_XS, ZGBM_XS, XH_XS, XH, FPHM_YS, FPBM_YS, ZGBM_YS, XH_YS, JE) "
                                     "values (%2, 1, 1, 1, 1, %1, 1, 1, 1, 50000)")
                          .arg(links.section(',', 0, 0), links.section(',', 1, 1)));
        ui::ScriptedMessages boxes;
        // The three figures compared are ready after these two steps, so no deductions are
        // computed here.
        QVERIFY(PrepareLatDeductionItems() && PrepareLatResults(QStringLiteral("20240131")));
        QCOMPARE(db_->value("select concat_ws('/', SRE, YSMJ, YYZSE) from temp_tdfxmnsmx_result_fb where XMNM = 'P3'"), expected);
        // the worked project is untouched by P3's invoices
        QCOMPARE(result("P1", "SRE"), QStringLiteral("6000000.00"));
    }

    // A work table dropped under the routines: each says so and gives false.
    void droppedWorkTable()
    {
        // Qt Test runs the slots in the order they are declared, and no later test could work
        // without this table.
        db_->exec("drop table temp_tdfxmnsmx_fb");
        ui::ScriptedMessages boxes;
        // Called one by one, since a chain with && would end at the first failure and leave the
        // others untried.
        QVERIFY(!PrepareLatDeductionItems());
        QVERIFY(!PrepareLatResults(QStringLiteral("20240131")));
        QVERIFY(!CalcLatDeductions(false));
        QVERIFY(!AllocateLatDeductions(false));
        // One message from each routine: a second message, or a silent failure, changes the count.
        QCOMPARE(boxes.shown().size(), 4);
        for (const ui::Message &m : boxes.shown()) {
            QCOMPARE(m.caption, QStringLiteral("信息提示"));
            // The case is ignored because the text may spell the table name in capitals.
            QVERIFY2(m.text.contains(QLatin1String("temp_tdfxmnsmx_fb"), Qt::CaseInsensitive), qPrintable(m.text));
        }
    }
};

// No widget is created here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestLatEngine)
#include "tst_latengine.moc"
