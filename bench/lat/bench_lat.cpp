// The land appreciation tax in the declaration's order over a large unit:
// 300 real-estate projects, 30,000 houses, 400,000 invoice lines and 500,000
// levies, next to the bare SELECTs that sum the same invoice lines and the
// same levies per project: the routines read both tables, so the baseline
// reads both. The four routines should cost a small multiple of those
// SELECTs: the bookkeeping (void and replaced invoices, levies to leave out)
// must ride on indexes, not on a scan per row.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_lat [invoices]
// The size is the invoices (200,000); projects, houses, lines and levies
// grow with it. "--drop INDEX@TABLE" (repeatable) drops an index first, to
// show what it saves.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QStringList>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "latengine.h"
#include "messages.h"
#include "mysqlquery.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

// The size at which the counts in sizesFor hold as written; the other table sizes are scaled
// against it.
constexpr int kDefaultInvoices = 200000;
constexpr int kRuns = 3;

// Row counts for the fixture, passed as one value so that the seed script and the printed summary
// use the same numbers.
struct Sizes {
    int projects, houses, invoices, lines, levies;
};

Sizes sizesFor(int invoices)
{
    // Lines are exactly two per invoice and not scaled separately, because the seed script derives
    // invoice and line number from a line's position by dividing by two. The default gives 300
    // projects, 30,000 houses, 400,000 lines and 500,000 levies.
    return {bench::scaled(300, invoices, kDefaultInvoices), bench::scaled(30000, invoices, kDefaultInvoices),
            invoices, 2 * invoices, bench::scaled(500000, invoices, kDefaultInvoices)};
}

// Every project has a parcel (every tenth shares a second one), two linked
// construction projects with ten material rows each; every fiftieth invoice is
// void, every tenth dated after the cut-off, every twentieth a pre-sale that a
// later sale replaced; levies fall on the invoices' saves.
QString seedScript(const Sizes &n)
{
    return QStringLiteral(
               "insert into bm_kcxm (KCXMBM, KCXM, KCXMSX, QYBJ) select c, concat('k', c), if(c >= 11010800, 2, 1), 1 from ("
               " select 11010200 c union all select 11010201 union all select 11010202 union all select 11010203"
               " union all select 11010204 union all select 11010300 union all select 11010301 union all select 11010302"
               " union all select 11010400 union all select 11010800 union all select 11010810 union all select 11010811"
               " union all select 11010812 union all select 11010813 union all select 11010820 union all select 11010821"
               " union all select 11010822 union all select 11013000) k;"
               "insert into bm_xtqxkz (MKBM, BLBM, BLM, BLZ) values (800, 'QQGCKBL', 'a', '0.03'), (800, 'KFQJFYBL', 'b', '0.02'),"
               " (800, 'LXZCBL', 'c', '0.05');"
               "insert into bdc_bdcxmdjb (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, CZRQ, CZYBM) "
               "select concat('P', seq), 'p', 'a', 1, 1, 'Q', 1, 1, 12000, 10000, 20230101, 1 from seq_1_to_%1;"
               "insert into bdcjzy_xm_tmp (XMNM, XMLBBM, DTYZBJ) select concat('P', seq), 100, 1 from seq_1_to_%1;"
               "insert into bdc_tddjb (TDNM, TDBM_CZRQ_DS, TDBM_SBH_DS, TDMC, TDDJBM, TDMJ, HDFSBM, CRJ, CZRQ, CZYBM) "
               "select concat('T', seq), 20230101, seq, concat('地', seq), 1, 3000, 1, 1000000 + seq, 20230101, 1 from seq_1_to_%1;"
               "insert into bdc_bdctddyb (BDCXMNM, TDNM, JZMJ, TDMJ) select concat('P', seq), concat('T', seq), 0, 1000 from seq_1_to_%1;"
               "insert into bdc_bdctddyb (BDCXMNM, TDNM, JZMJ, TDMJ) select concat('P', seq), concat('T', seq + 1), 0, 1 "
               "from seq_1_to_%1 where seq mod 10 = 0 and seq < %1;"
               "insert into bdc_jsxmdjb (JSXMNM, JSXMMC, XMLXBM, XMZTBM, SGDZ, DWBM_PZDW, BDCXMNM, QYNM_JSDW, ZJSXMNM_SJ, XMYTBM, CZYBM, CZRQ) "
               "select concat('J', seq), 'j', 1, 1, 'a', 1, concat('P', seq), 1, '', 1, 1, 20230101 from seq_1_to_%1;"
               "insert into bdc_jzxmdjb (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, XMYS, GCLXBM, CBFSBM, JZXMNM_ZBGC, JZXMNM_SJ,"
               " JSXMNM, JSFSBM, CZRQ, CZYBM) select concat('Z', seq), 'z', 1, if(seq mod 7 = 0, 4, 1), 'a', 1, 1, 1000000, 1, 1, '', '',"
               " concat('J', (seq - 1) mod %1 + 1), 1, 20230101, 1 from seq_1_to_%2;"
               "insert into zs_bdc_jgcmxb (JZXMNM, XH, CLMC, JE, CZRQ, CZYBM, SBH) "
               "select concat('Z', (seq - 1) div 10 + 1), (seq - 1) mod 10 + 1, 'c', 1234.56, 20230101, 1, seq from seq_1_to_%3;"
               "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCSX) "
               "select concat('H', seq), 1, 1, seq, 95.5, 1, 20230101, concat('P', seq mod %1 + 1), if(seq mod 40 = 0, 3, 1) "
               "from seq_1_to_%4;")
               .arg(n.projects)
               .arg(2 * n.projects)
               .arg(20 * n.projects)
               .arg(n.houses)
        + QStringLiteral(
              "insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, zfrq, BLBJ, CZRQ, czybm, SBH, JBLSH) "
              "select seq, 1, 1, 100, 3, if(seq mod 50 = 0, 1, 0), if(seq mod 50 = 0, 20240110, 99991231), 0,"
              " if(seq mod 10 = 0, 20240210, 20240105), '7', seq, 0 from seq_1_to_%1;"
              "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, FCNM, KXXZBM, MJ, JE, FCSX) "
              "select (seq - 1) div 2 + 1, 1, 1, (seq - 1) mod 2 + 1, concat('H', ((seq - 1) div 2) mod %3 + 1),"
              " if(seq mod 4 = 0, 10, 30), if(seq mod 4 = 0, 0, 47.75), if(seq mod 97 = 0, -1000, 150000), if(seq mod 300 = 0, 2, 1) "
              "from seq_1_to_%2;"
              "insert into bdc_yskzxsdyb (FPHM_XS, FPBM_XS, ZGBM_XS, XH_XS, XH, FPHM_YS, FPBM_YS, ZGBM_YS, XH_YS, JE) "
              "select seq + 1, 1, 1, 1, 1, seq, 1, 1, 2, 1000 from seq_1_to_%1 where seq mod 20 = 0;"
              "insert into zs_bdc_fxmnsmx (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, YSSR, ZZL, SL, YZSJ, BLBJ) "
              "select if(((seq - 1) mod %1 + 1) mod 10 = 0, 20240210, 20240105), 7, (seq - 1) mod %1 + 1, (seq - 1) div %1 + 1, 100,"
              " concat('P', ((seq - 1) mod %1) mod %3 mod %5 + 1), if(seq mod 3 = 0, 1010001, 1080001), 0, 0, 0, 0, 321.09, 0 "
              "from seq_1_to_%4;")
              .arg(n.invoices)
              .arg(n.lines)
              .arg(n.houses)
              .arg(n.levies)
              .arg(n.projects);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering lets each progress line appear at once even when the output goes to a pipe or
    // a file, where it would otherwise wait for a full buffer during the long seeding.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Sizes n = sizesFor(bench::sizeArgument(argc, argv, kDefaultInvoices, "invoices", 1000));
    ui::ScriptedMessages messages;

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    auto start = Clock::now();
    db.exec(seedScript(n));
    std::printf("seeded %d projects, %d houses, %d invoice lines, %d levies\n", n.projects, n.houses, n.lines, n.levies);
    bench::printTime("fixture", msSince(start));
    const QStringList args = app.arguments();
    // The bound leaves room for the value after the option, so a trailing --drop without one is
    // ignored. The options are looked for at every position, which allows several of them.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--drop")) {
            // The text before the @ is the index and the text after it the table.
            const QString index = args.at(i + 1).section(QLatin1Char('@'), 0, 0);
            const QString table = args.at(i + 1).section(QLatin1Char('@'), 1);
            // Identifiers cannot be bound as statement parameters, so both names are quoted into
            // the text. Passing them to one arg call fills both markers in a single pass, so a
            // percent sign in the first name is not taken for a marker.
            db.exec(QStringLiteral("alter table %1 drop index %2")
                        .arg(TMySQLServer::QuoteIdentifier(table), TMySQLServer::QuoteIdentifier(index)));
            std::printf("dropped index %s of %s\n", qPrintable(index), qPrintable(table));
        }
    }
    // Comes after the bulk load and the dropped indexes, so that the optimizer plans the timed
    // queries with statistics of the tables as they now stand.
    db.exec(QStringLiteral("analyze table fp_bdc_zb, fp_bdc_pmmx, zs_bdc_fxmnsmx, bdc_fcdjb, bdc_yskzxsdyb"));

    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }

    // Lies between the two invoice dates of the fixture: those of 20240105 count, and every tenth,
    // dated 20240210, falls outside. The bare SELECT and PrepareLatResults get the same value, so
    // both look at the same period.
    const QString cutOff = QStringLiteral("20240131");
    TMySQLQuery bare(&dm.mysqlsrvrSelect);
    // Leaves out void invoices and those after the cut-off, but does no work for replaced
    // pre-sales: their lines are still summed here. That bookkeeping belongs to the routines being
    // measured.
    bare.SetSQL(QStringLiteral(
        "SELECT f.BDCXMNM, SUM(m.JE) FROM bdc_fcdjb f JOIN fp_bdc_pmmx m ON m.FCNM = f.FCNM "
        "JOIN fp_bdc_zb z ON z.FPHM = m.FPHM AND z.FPBM = m.FPBM AND z.ZGBM = m.ZGBM "
        "WHERE z.ZFBJ = 0 AND z.CZRQ <= :CUTOFF GROUP BY f.BDCXMNM"));
    bare.SetParam(QStringLiteral("CUTOFF"), cutOff);
    TMySQLQuery bareLevies(&dm.mysqlsrvrSelect);
    // Every third seeded levy has ZSPMBM 1010001 and drops out of the range; the others have
    // 1080001 and are summed. The cut-off does not apply here, so levies dated after it count as
    // well.
    bareLevies.SetSQL(QStringLiteral("SELECT c.XMNM, SUM(c.YZSJ) FROM zs_bdc_fxmnsmx c "
                                     "WHERE c.XMLB < 200 AND c.ZSPMBM BETWEEN 1080000 AND 1089999 GROUP BY c.XMNM"));

    std::vector<double> baseline, items, results, calc, allocate, total;
    for (int i = 0; i < kRuns; ++i) {
        auto t = Clock::now();
        bare.Open();
        bareLevies.Open();
        baseline.push_back(msSince(t));

        // This clock runs across all four routines, while t is restarted for each. The total is
        // therefore measured, not added up, and the medians of the parts need not sum to the
        // median of the total.
        const auto all = Clock::now();
        t = Clock::now();
        // The routines run in the declaration's order, items, results, deductions, allocation, and
        // must stay in it. Once one returns false, the short circuit skips the rest; their
        // near-zero times are still pushed but never printed, because the run ends below.
        bool ok = PrepareLatDeductionItems();
        items.push_back(msSince(t));
        t = Clock::now();
        ok = ok && PrepareLatResults(cutOff);
        results.push_back(msSince(t));
        t = Clock::now();
        ok = ok && CalcLatDeductions(false);
        calc.push_back(msSince(t));
        t = Clock::now();
        ok = ok && AllocateLatDeductions(false);
        allocate.push_back(msSince(t));
        total.push_back(msSince(all));
        if (!ok) {
            // The routines return only success or failure, so the reason is taken from the texts
            // collected in messages.
            std::fprintf(stderr, "failed: %s\n", qPrintable(messages.texts().join(QLatin1Char(' '))));
            return 1;
        }
    }
    // The row counts come from the result sets, which are still open here.
    std::printf("bare SELECTs of the invoice lines and the levies per project (%d, %d rows), median of %d: %.1f ms\n",
                bare.RecordCount(), bareLevies.RecordCount(), kRuns, median(baseline));
    std::printf("declaration order, median of %d:                     %.1f ms\n", kRuns, median(total));
    // Compares medians of whole runs: all four routines against the two bare SELECTs together.
    bench::printRatio("declaration order", median(total), median(baseline));
    bench::printTime("  deduction items", median(items));
    bench::printTime("  income and levies", median(results));
    bench::printTime("  deductions", median(calc));
    bench::printTime("  allocation, tax", median(allocate));
    // The counts show what the last run left in the work tables, as a check that the timed
    // routines produced rows. They are read through db and not through the connections of dm, so
    // these tables have to be visible outside the session that fills them, despite their temp_
    // names.
    std::printf("work table rows: %s items, %s results; tax due in total %s\n",
                qPrintable(db.value(QStringLiteral("select count(*) from temp_tdfxmnsmx_fb"))),
                qPrintable(db.value(QStringLiteral("select count(*) from temp_tdfxmnsmx_result_fb"))),
                qPrintable(db.value(QStringLiteral("select sum(YNSE) from temp_tdfxmnsmx_result_fb"))));
    return 0;
}
