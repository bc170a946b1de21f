/*
 * Runs PrepareDeclarationData for the made-up unit Q against a MySQL test database and compares
 * the work tables it fills with expected text. The fixture is loaded once with dates derived from
 * the server's current date, so the expected period is the month before the run. The test slots
 * share that database: each changes a few rows, calls prepare() and reads the result back as one
 * concatenated string. Slots that alter fixture rows put them back or clear them, because later
 * slots count on the original state.
 */
#include <memory>

#include <QtTest>

#include "datamodule.h"
#include "declarationprep.h"
#include "globals.h"
#include "testdatabase.h"

namespace {

// The own unit Q. Period code 1 is monthly (every month flagged, deadline 15
// days after the period), code 2 is due in another month only.
// Template 1: the business-tax group (1020001 and its surcharge 1040001, both
// ZSXH 1), land use tax 1150001, a line of code 2 and a disabled line.
// Template 2 has no business-tax line; template 3 has three 108 lines;
// template 4 is the construction template.
// Real estate: R1 (three houses), R2 on template 2, R3 with 1,200 m2 of land
// and 10,000 m2 saleable of which 4,000 sold last month, R4 with the dynamic
// pre-levy, R9 of another unit. Construction: C1 with a sub-contract C1S (of
// another builder), entered materials and equipment and an invoice line of
// nature 92; C2 with nothing.
const char *const kFixture =
    "insert into bdc_nsqxb (NSQXBM, NSQX, NSBJ, NSQXR, QXXZ, QYBJ, NSQXRXXBJ) values "
    "(1, '月', '111111111111', 15, 1, 1, 0), (2, '其他月', '%2', 15, 1, 1, 0);"
    "insert into bm_hymb (MBBM, XH, ZSPMBM, YSJCBM, DKDJBJ, SL, JSGSBM, DFJSBJ, ZSXH, FSXH, NSQXBM, BL, QYBJ) values "
    "(1, '1', 1020001, 31, 0, 0.05, 1, 1, '1', '0', 1, 1, 1), (1, '2', 1040001, 31, 0, 0.07, 2, 0, '1', '1', 1, 1, 1),"
    "(1, '3', 1150001, 31, 0, 6, 3, 0, '3', '0', 1, 1, 1), (1, '4', 1010001, 31, 0, 0.25, 1, 0, '4', '0', 2, 1, 1),"
    "(1, '5', 1030001, 31, 0, 0.01, 1, 0, '5', '0', 1, 1, 0),"
    "(2, '1', 1150001, 31, 0, 6, 3, 0, '1', '0', 1, 1, 1),"
    "(3, '1', 1020001, 31, 0, 0.05, 1, 1, '1', '0', 1, 1, 1), (3, '2', 1080001, 31, 0, 0.01, 1, 0, '2', '0', 1, 1, 1),"
    "(3, '3', 1080002, 31, 0, 0.02, 1, 0, '3', '0', 1, 1, 1), (3, '4', 1080003, 31, 0, 0.03, 1, 0, '4', '0', 1, 1, 1),"
    "(4, '1', 1020001, 31, 0, 0.03, 1, 1, '1', '0', 1, 1, 1), (4, '2', 1040001, 31, 0, 0.07, 2, 0, '1', '1', 1, 1, 1);"
    "insert into bdc_bdcxmdjb (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, CZRQ, CZYBM,"
    " XMMBBM, DTYZBJ) values ('R1', '一', 'a', 1, 1, 'Q', 1, 1, 1, 100, 20240101, 1, 1, 0),"
    "('R2', '二', 'a', 1, 1, 'Q', 1, 1, 1, 100, 20240101, 1, 2, 0),"
    "('R3', '三', 'a', 1, 1, 'Q', 1, 1, 1, 10000, 20240101, 1, 1, 0),"
    "('R4', '四', 'a', 1, 1, 'Q', 1, 1, 1, 100, 20240101, 1, 3, 1),"
    "('R9', '九', 'a', 1, 1, 'X', 1, 1, 1, 100, 20240101, 1, 1, 0);"
    "insert into bdc_bdctddyb (BDCXMNM, TDNM, JZMJ, TDMJ) values ('R3', 'T1', 0, 1000), ('R3', 'T2', 0, 200);"
    "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCSX) values "
    "('R1H1', 1, 1, '101', 90, 1, 20240101, 'R1', 1), ('R1H2', 1, 1, '102', 90, 1, 20240101, 'R1', 1),"
    "('R1H3', 1, 1, '103', 90, 1, 20240101, 'R1', 1), ('R2H1', 1, 1, '101', 90, 1, 20240101, 'R2', 1),"
    "('R3H1', 1, 1, '101', 4000, 1, 20240101, 'R3', 1), ('R4H1', 1, 1, '101', 90, 1, 20240101, 'R4', 1),"
    "('R9H1', 1, 1, '101', 90, 1, 20240101, 'R9', 1);"
    "insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, zfrq, BLBJ, CZRQ, czybm, SBH, JBLSH) values "
    "(500, 1, 1, 100, 3, 0, 99991231, 0, %1, '7', 1, 0), (600, 1, 1, 200, 3, 0, 99991231, 0, %1, '7', 1, 0);"
    "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, xmnm, FCNM, KXXZBM, MJ, JE, FCSX) values "
    "(500, 1, 1, 1, 'R3', 'R3H1', 30, 4000, 1, 1), (600, 1, 1, 1, 'C1', NULL, 92, 0, 80, 1);"
    "insert into bdc_jzxmdjb (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, CBFSBM, JZXMNM_ZBGC, JZXMNM_SJ,"
    " JSFSBM, CZRQ, CZYBM, QYNM_SGDW, XMMBBM) values ('C1', '主', 1, 1, 'a', 1, 1, 1, 1, '', '', 1, 20240101, 1, 'Q', 4),"
    "('C1S', '分', 1, 1, 'a', 1, 1, 1, 1, '', 'C1', 1, 20240101, 1, 'X', 4),"
    "('C2', '空', 1, 1, 'a', 1, 1, 1, 1, '', '', 1, 20240101, 1, 'Q', 4);"
    "insert into zs_bdc_jgcmxb_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, XH_ZS, CLMC, JE) values "
    "(20240101, 1, 1, 1, 'C1', NULL, '钢材', 200), (20240101, 1, 1, 2, 'C1', 5, '水泥', 300),"
    "(20240101, 1, 1, 3, 'C1S', NULL, '砂', 400);"
    "insert into zs_bdc_sbjkmxb_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, XH_ZS, FPHM, FPDM, GRSBMC, GRRQ, JE, SYJE) values "
    "(20240101, 1, 1, 1, 'C1', NULL, 1, '1', '吊车', 20240101, 100, 70)";

// Gives a date as eight digits, such as 20260228, the form in which the fixture's date columns
// hold it, so it can go into SQL without quotes.
QString dateText(const QDate &d) { return d.toString(QStringLiteral("yyyyMMdd")); }

}  // namespace

// The database and connection are set up once for the whole class, not per slot, so rows left
// behind by one slot are visible to the next.
class TestDeclarationPrep : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_, so it is destroyed first and the program's data module goes away before
    // the test database does.
    std::unique_ptr<TDM> dm_;
    // Both dates are set in initTestCase from the server's clock, and the expected periods,
    // deadlines and debit dates are computed from them.
    QDate today_, lastMonthEnd_;

    // Runs the preparation for unit Q and expects success. QVERIFY2 returns from this helper and
    // not from the calling slot, so after a failure the caller still runs its own comparisons on
    // whatever the tables hold.
    void prepare()
    {
        QString step, reason;
        // On failure the message shows the step and the reason that the preparation reported.
        QVERIFY2(PrepareDeclarationData(QStringLiteral("Q"), step, &reason), qPrintable(step + ": " + reason));
    }
    QString value(const QString &sql) { return db_->value(sql); }

private slots:
    // The order matters: the test database's connection data is exported first, then the data
    // module is built and the servers are connected, and the fixture comes last because its dates
    // depend on a query.
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // Today is read from the database server and not from this machine, so a different local
        // clock or time zone doesn't shift the expected dates.
        today_ = QDate::fromString(db_->value("select date_format(now(), '%Y%m%d')"), QStringLiteral("yyyyMMdd"));
        // One day before the first of this month. On 20260315 this steps from 20260301 back to
        // 20260228, and in January it lands on 31 December of the previous year.
        lastMonthEnd_ = QDate(today_.year(), today_.month(), 1).addDays(-1);
        // code 2 is flagged for the month after this one only
        QString other(12, QLatin1Char('0'));
        // The text has one character per month, January at index 0, so index month() itself is the
        // next month. In March index 3 is April; in December 12 % 12 gives 0, which is January.
        other[today_.month() % 12] = QLatin1Char('1');
        // %1 in the fixture becomes the issue date of invoices 500 and 600, and %2 the month flags
        // of period code 2.
        db_->exec(QString::fromUtf8(kFixture).arg(dateText(lastMonthEnd_), other));
    }

    // Lines due this month, one per house for the business-tax group; the
    // period is last month and the debit date never after the deadline.
    void dueLines()
    {
        // Covers which template lines, projects and dates come out of an unchanged fixture.
        prepare();
        QCOMPARE(value("select group_concat(concat(XH, '/', FCNM) order by XH, FCNM) from bm_hymb_tmp where XMNM = 'R1'"),
                 QStringLiteral("1/R1H1,1/R1H2,1/R1H3,2/R1H1,2/R1H2,2/R1H3,3/R1H3"));
        // R2 is absent because its template has no business-tax line; R9 and the sub-contract C1S
        // belong to unit X. C2 is listed although nothing was entered for it.
        QCOMPARE(value("select group_concat(XMNM order by XMNM) from bdcjzy_xm_tmp"), QStringLiteral("C1,C2,R1,R3,R4"));
        // Code 1 sets the deadline 15 days after the period's end, so a period ending 20260228 is
        // due on 20260315.
        const QDate deadline = lastMonthEnd_.addDays(15);
        // With distinct, a single group comes back only if the rows agree on the four dates.
        // concat_ws skips NULL, so a missing date would shorten the text and fail the comparison.
        // The debit date is the earlier of today and the deadline: 10 March when run on the 10th,
        // 15 March when run on the 20th.
        QCOMPARE(value("select group_concat(distinct concat_ws('/', SSQSRQ, SSJSRQ, SBXJRQ, YYKKRQ)) from bm_hymb_tmp"),
                 QStringLiteral("%1/%2/%3/%4")
                     .arg(dateText(QDate(lastMonthEnd_.year(), lastMonthEnd_.month(), 1)), dateText(lastMonthEnd_),
                          dateText(deadline), dateText(qMin(today_, deadline))));
    }

    // Income rows of one invoice line on house R1H1 (amounts 0 left out).
    void incomeRows_data()
    {
        // The expected text lists income kind and amount as "kind:amount", ordered by kind. An
        // empty text means that the invoice must yield no income at all.
        QTest::addColumn<bool>("firstOfMonth");
        // In the rows below 0 is an ordinary invoice, 1 a void one and 2 a pre-sale invoice offset
        // by a later sale.
        QTest::addColumn<int>("zfbj");
        QTest::addColumn<int>("blbj");
        QTest::addColumn<int>("kpbj");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<int>("nature");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("presales");  // declared pre-sale lines linked to the sale
        QTest::addColumn<QString>("expected");
        // The sale counts in full as kind 1, and the 30 already declared as pre-sale comes out as
        // kind 4.
        QTest::newRow("sale, pre-sales 30") << false << 0 << 0 << 3 << false << 30 << "100" << "30" << "1:100.00 4:30.00";
        // Kind 4 is capped at the sale's amount. Of the linked 100 + 30 = 130, 100 goes to kind 4
        // and the surplus of 30 to kind 5.
        QTest::newRow("sale, pre-sales 130") << false << 0 << 0 << 3 << false << 30 << "100" << "100,30"
                                             << "1:100.00 4:100.00 5:30.00";
        // One line of this nature gives two income rows with the same amount, kind 2 and kind 10.
        QTest::newRow("nature 11") << false << 0 << 0 << 3 << false << 11 << "50" << "" << "2:50.00 10:50.00";
        // A negative line moves to kind 6 and loses its sign there, so -20 is expected as 20.00.
        QTest::newRow("refund") << false << 0 << 0 << 3 << false << 30 << "-20" << "" << "6:20.00";
        // This row and the next mark the edge of the period: the first of this month is outside
        // it, the last day of the previous month still inside.
        QTest::newRow("issued on the 1st") << true << 0 << 0 << 3 << false << 30 << "100" << "" << "";
        QTest::newRow("issued last month") << false << 0 << 0 << 3 << false << 30 << "100" << "" << "1:100.00";
        QTest::newRow("void") << false << 1 << 0 << 3 << false << 30 << "100" << "" << "";
        QTest::newRow("entered afterwards") << false << 0 << 1 << 3 << false << 30 << "100" << "" << "";
        QTest::newRow("agent-issued") << false << 0 << 0 << 4 << false << 30 << "100" << "" << "";
        QTest::newRow("already declared") << false << 0 << 0 << 3 << true << 30 << "100" << "" << "";
        // Mark 2 doesn't drop an undeclared pre-sale: its 100 must still be declared, as kind 2.
        QTest::newRow("pre-sale offset by a sale") << false << 2 << 0 << 3 << false << 10 << "100" << "" << "2:100.00";
    }
    void incomeRows()
    {
        QFETCH(bool, firstOfMonth);
        QFETCH(int, zfbj);
        QFETCH(int, blbj);
        QFETCH(int, kpbj);
        QFETCH(bool, declared);
        QFETCH(int, nature);
        QFETCH(QString, amount);
        QFETCH(QString, presales);
        QFETCH(QString, expected);
        // Cleaning happens at the start, so a row that failed and returned early leaves nothing
        // for the next one. Numbers from 1000 up belong to this test; the fixture's invoices 500
        // and 600 stay.
        db_->exec("delete from fp_bdc_zb where FPHM >= 1000; delete from fp_bdc_pmmx where FPHM >= 1000;"
                  "delete from bdc_yskzxsdyb; delete from zs_bdc_yys_fb");
        // The first of this month is one day after the period's end, the nearest date that must be
        // left out.
        const QString issued = dateText(firstOfMonth ? lastMonthEnd_.addDays(1) : lastMonthEnd_);
        // Invoice 1000 with a single line on house R1H1. A void invoice gets its issue date as
        // zfrq, the others the open end 99991231.
        db_->exec(QStringLiteral("insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, zfrq, BLBJ, CZRQ, czybm, SBH, JBLSH) "
                                 "values (1000, 1, 1, 100, %1, %2, %3, %4, %5, '7', 1, 0);"
                                 "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, xmnm, FCNM, KXXZBM, MJ, JE, FCSX) "
                                 "values (1000, 1, 1, 1, 'R1', 'R1H1', %6, 90, %7, 1)")
                      .arg(kpbj)
                      .arg(zfbj)
                      .arg(zfbj == 1 ? issued : QStringLiteral("99991231"))
                      .arg(blbj)
                      .arg(issued)
                      .arg(nature)
                      .arg(amount));
        // A business-tax detail row that carries the invoice's FPHM, FPBM and ZGBM is what makes
        // the invoice count as declared.
        if (declared)
            db_->exec("insert into zs_bdc_yys_fb (CZRQ_MX, CZYBM_MX, SBH_MX, XH_MX, XH, XMLB, XMSRLXBM, JE, FPHM, FPBM, ZGBM) "
                      "values (20240101, 1, '1', 1, 1, 100, 1, 100, 1000, 1, 1)");
        int n = 0;
        // An empty list gives no passes, since empty parts are skipped. "100,30" creates pre-sale
        // invoice 1001 over 100 and 1002 over 30.
        for (const QString &je : presales.split(',', Qt::SkipEmptyParts)) {
            ++n;
            db_->exec(QStringLiteral("insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, zfrq, BLBJ, CZRQ, czybm, SBH, JBLSH) "
                                     "values (%1, 1, 1, 100, 3, 2, 99991231, 0, 20240101, '7', 1, 0);"
                                     "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, xmnm, FCNM, KXXZBM, MJ, JE, FCSX) "
                                     "values (%1, 1, 1, 1, 'R1', 'R1H1', 10, 0, %2, 1);"
                                     "insert into zs_bdc_yys_fb (CZRQ_MX, CZYBM_MX, SBH_MX, XH_MX, XH, XMLB, XMSRLXBM, JE, FPHM, "
                                     "FPBM, ZGBM) values (20240101, 1, '1', 2, %3, 100, 2, %2, %1, 1, 1);"
                                     "insert into bdc_yskzxsdyb (FPHM_XS, FPBM_XS, ZGBM_XS, XH_XS, XH, FPHM_YS, FPBM_YS, "
                                     "ZGBM_YS, XH_YS, JE) values (1000, 1, 1, 1, %3, %1, 1, 1, 1, %2)")
                          .arg(1000 + n)
                          .arg(je)
                          .arg(n));
        }
        prepare();
        // Rows with amount 0 are filtered out here and so are allowed in the table. The cast fixes
        // two decimals, so the text doesn't depend on the column's own scale.
        QCOMPARE(value("select group_concat(concat(XMSRLXBM, ':', cast(JE as decimal(18, 2))) order by XMSRLXBM separator ' ') "
                       "from bdc_fpdyb_tmp where FCNM = 'R1H1' and JE <> 0"),
                 expected);
    }

    // R3: land 1,200, saleable 10,000, sold 4,000.
    void landUseBase_data()
    {
        QTest::addColumn<QString>("saleable");
        QTest::addColumn<bool>("levied");  // a land use tax levy this month
        QTest::addColumn<QString>("base");
        // The expected 60.00 equals the unsold share of the land, 1,200 × (10,000 - 4,000) /
        // 10,000 = 720, divided by 12.
        QTest::newRow("unsold share of the land") << "10000" << false << "60.00";
        // With a saleable area of 0 the share has no divisor, and the base must be 0.00 and not
        // NULL.
        QTest::newRow("nothing saleable") << "0" << false << "0.00";
        QTest::newRow("levied this month") << "10000" << true << "0.00";
    }
    void landUseBase()
    {
        QFETCH(QString, saleable);
        QFETCH(bool, levied);
        QFETCH(QString, base);
        db_->exec(QStringLiteral("update bdc_bdcxmdjb set KSMJ = %1 where BDCXMNM = 'R3'; delete from zs_bdc_fxmnsmx").arg(saleable));
        // A levy dated today for the same project and item stands for land use tax already charged
        // this month, which brings the base down to 0.
        if (levied)
            db_->exec(QStringLiteral("insert into zs_bdc_fxmnsmx (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, YSSR, ZZL, SL, "
                                     "YZSJ, BLBJ) values (%1, 7, '1', 1, 100, 'R3', 1150001, 0, 0, 0, 0, 60, 0)")
                          .arg(dateText(today_)));
        prepare();
        QCOMPARE(value("select SR from bm_hymb_tmp where XMNM = 'R3' and ZSPMBM = 1150001"), base);
        // Puts back the saleable area and removes the levy, so later slots find R3 as the fixture
        // made it.
        db_->exec("delete from zs_bdc_fxmnsmx; update bdc_bdcxmdjb set KSMJ = 10000 where BDCXMNM = 'R3'");
    }

    // R4 with the land appreciation result of the engine's worked project
    // (balance 1,603,439.00 at 60 %).
    void preLevyLine_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("line");  // XH/SR/SL of the 1080020 line
        // The base is the balance divided by the rate: 1,603,439.00 / 0.6 = 2,672,398.33 after
        // rounding.
        QTest::newRow("tax still to pay") << "1603439.00" << "0.6" << "99/2672398.33/0.600000";
        // A negative balance isn't carried over as a negative base; the line stays, with base
        // 0.00.
        QTest::newRow("nothing to pay") << "-5000.00" << "0.6" << "99/0.00/0.600000";
        QTest::newRow("rate 0 leaves the base empty") << "100.00" << "0" << "99/(null)/0.000000";
    }
    void preLevyLine()
    {
        QFETCH(QString, balance);
        QFETCH(QString, rate);
        QFETCH(QString, line);
        db_->exec(QStringLiteral("delete from temp_tdfxmnsmx_result_fb; insert into temp_tdfxmnsmx_result_fb (XMNM, YBTSE, SYSL) "
                                 "values ('R4', %1, %2)")
                      .arg(balance, rate));
        prepare();
        QCOMPARE(value("select group_concat(concat_ws('/', XH, ifnull(SR, '(null)'), SL)) from bm_hymb_tmp "
                       "where XMNM = 'R4' and ZSPMBM div 10000 = 108"),
                 line);
        QCOMPARE(value("select ZSXH from bm_hymb_tmp where XMNM = 'R4' and ZSPMBM = 1080020"), QStringLiteral("99"));
    }

    // C1 has a sub-contract: every line twice, once withheld with base 0; its
    // line of nature 92 counts as income and as income invoiced afterwards.
    // C2 has nothing to declare until materials are entered.
    void construction()
    {
        prepare();
        // Construction lines carry house 0, and each text reads withheld mark, line, house and
        // base.
        QCOMPARE(value("select group_concat(concat(DKDJBJ, '/', XH, '/', FCNM, '/', SR) order by DKDJBJ, XH) from bm_hymb_tmp "
                       "where XMNM = 'C1'"),
                 QStringLiteral("0/1/0/0.00,0/2/0/0.00,1/1/0/0.00,1/2/0/0.00"));
        // 80 is the invoice line of nature 92, counted twice. 200 is the undeclared material
        // alone: the 300 already has a number and the 400 belongs to C1S. 70 is the SYJE of the
        // equipment row, not its JE of 100.
        QCOMPARE(value("select group_concat(concat(XMSRLXBM, ':', cast(JE as decimal(18, 2))) order by XMSRLXBM separator ' ') "
                       "from bdc_fpdyb_tmp where XMNM = 'C1'"),
                 QStringLiteral("7:80.00 8:200.00 9:70.00 10:80.00"));
        QCOMPARE(value("select group_concat(concat(XMNM, '=', FLAG) order by XMNM) from bdcjzy_xm_tmp where XMLBBM = 200"),
                 QStringLiteral("C1=1,C2=0"));
        // Without a sub-contract there is no withheld copy, so the two lines of template 4 appear
        // once.
        QCOMPARE(db_->count("select count(*) from bm_hymb_tmp where XMNM = 'C2'"), 2);

        // A single entered material row must be enough to turn the flag of C2 from 0 to 1.
        db_->exec("insert into zs_bdc_jgcmxb_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, XH_ZS, CLMC, JE) "
                  "values (20240102, 1, 1, 1, 'C2', NULL, '木材', 200)");
        prepare();
        QCOMPARE(value("select FLAG from bdcjzy_xm_tmp where XMNM = 'C2'"), QStringLiteral("1"));
        // entryMarks lists the taken material rows by name, so this extra row has to go.
        db_->exec("delete from zs_bdc_jgcmxb_tmp where JZXMNM = 'C2'");
    }

    // Entered rows not yet declared are taken and marked; a second run
    // releases and retakes the same rows; numbered rows and rows of projects
    // outside the declaration are never taken.
    void entryMarks()
    {
        // Four parts joined by "|": taken materials, marks on the entered materials, marks on the
        // equipment rows and the number of equipment rows taken. concat returns NULL if one
        // argument is NULL, hence the ifnull around XH_ZS.
        const char *taken = "select concat((select group_concat(concat(JZXMNM, XH) order by XH) from jzy_jgc_tmp), '|',"
                            "(select group_concat(concat(JZXMNM, XH, '=', ifnull(XH_ZS, 'null')) order by XH) from zs_bdc_jgcmxb_tmp),"
                            "'|', (select group_concat(concat(JZXMNM, XH, '=', ifnull(XH_ZS, 'null'))) from zs_bdc_sbjkmxb_tmp),"
                            "'|', (select count(*) from jzy_sbkx_tmp))";
        // C11 is row 1 of C1, and 99991231 is the mark of a taken row. C12 keeps its number 5, and
        // C1S3 stays unmarked because C1S belongs to another unit.
        const QString expected = QStringLiteral("C11|C11=99991231,C12=5,C1S3=null|C11=99991231|1");
        prepare();
        QCOMPARE(value(taken), expected);
        prepare();
        QCOMPARE(value(taken), expected);
    }

    // A code that yields no deadline (or no period) ends the preparation
    // with a reason naming it and no step number.
    void periodCodeRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("deadline from a date the row lacks") << "NSQXRXXBJ = 1";
        QTest::newRow("unknown kind") << "QXXZ = 12";
    }
    void periodCodeRefused()
    {
        QFETCH(QString, change);
        db_->exec(QStringLiteral("update bdc_nsqxb set %1 where NSQXBM = 1").arg(change));
        // The preset text shows whether the call touched step: it must still read "none"
        // afterwards, unlike in failedStep.
        QString step = QStringLiteral("none"), reason;
        QVERIFY(!PrepareDeclarationData(QStringLiteral("Q"), step, &reason));
        // Code 1 is restored before the checks below, because a failed check leaves the function
        // at once and the following slots need a working code.
        db_->exec("update bdc_nsqxb set NSQXRXXBJ = 0, QXXZ = 1 where NSQXBM = 1");
        QCOMPARE(step, QStringLiteral("none"));
        QVERIFY2(reason.contains(QStringLiteral("纳税期限编码1")), qPrintable(reason));
    }

    // A table missing under step 17: the run stops there and keeps what
    // steps 1-16 wrote; once it is back the next run starts clean.
    void failedStep()
    {
        // The second column of "show create table" holds the full definition. It has to be read
        // before the drop, so that the table can be rebuilt with the same structure.
        const QString create = [this] {
            TMySQLQuery q(&db_->admin());
            q.SetSQL(QStringLiteral("show create table bdc_yskzxsdyb"));
            q.Open();
            return q.Fields(1).AsString();
        }();
        db_->exec("drop table bdc_yskzxsdyb");
        QString step, reason;
        QVERIFY(!PrepareDeclarationData(QStringLiteral("Q"), step, &reason));
        QCOMPARE(step, QStringLiteral("17"));
        QVERIFY2(reason.contains(QLatin1String("bdc_yskzxsdyb"), Qt::CaseInsensitive), qPrintable(reason));
        // Expected are the 5 projects, a deadline on every line, 1 material row taken and still
        // marked, and no income rows, since those would come from the failed step or later.
        QCOMPARE(value("select concat((select count(*) from bdcjzy_xm_tmp), '/', (select count(*) from bm_hymb_tmp where SBXJRQ > 0),"
                       "'/', (select count(*) from jzy_jgc_tmp), '/', (select count(*) from bdc_fpdyb_tmp),"
                       "'/', (select XH_ZS from zs_bdc_jgcmxb_tmp where JZXMNM = 'C1' and XH = 1))"),
                 QStringLiteral("5/%1/1/0/99991231").arg(db_->count("select count(*) from bm_hymb_tmp")));

        db_->exec(create);
        prepare();
        // The mark left by the broken run must not keep the material row from being taken again.
        // The 4 income rows of C1 are the kinds 7 to 10 seen in construction().
        QCOMPARE(value("select concat((select count(*) from jzy_jgc_tmp), '/', (select count(*) from bdc_fpdyb_tmp where XMNM = 'C1'),"
                       "'/', (select XH_ZS from zs_bdc_jgcmxb_tmp where JZXMNM = 'C1' and XH = 1))"),
                 QStringLiteral("1/4/99991231"));
    }
};

// The preparation needs no widgets, so a plain core application is enough and no display is
// required.
QTEST_GUILESS_MAIN(TestDeclarationPrep)
#include "tst_declarationprep.moc"
