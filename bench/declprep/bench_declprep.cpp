// The declaration preparation over a large unit: 300 real-estate projects,
// 30,000 houses, 150,000 invoices with 400,000 lines and 200,000 declared
// income rows, printing each step's time next to the bare SELECT of step 17's
// invoice lines joined with their invoices. The income step should cost a
// small multiple of that SELECT: the checks for pre-sales and declared
// invoices must ride on indexes, not on a scan per line. Then the computation
// of the bases and the main sheet, and the main-sheet load, next to the same
// results worked out by plain statements written by hand, each time from the
// lines as the preparation left them; the two must give the same tables.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_declprep [invoices]
// The size is the invoices (150,000); projects, houses, lines and declared
// rows grow with it.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include <QCoreApplication>
#include <QDate>

#include "benchfigures.h"
#include "clientdataset.h"
#include "datamodule.h"
#include "declarationcalc.h"
#include "declarationprep.h"
#include "globals.h"
#include "mysqlquery.h"
#include "scheduleloaders.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

constexpr int kDefaultInvoices = 150000;
constexpr int kRuns = 3;

struct Sizes {
    int projects, houses, invoices, lines, declared;
};

Sizes sizesFor(int invoices)
{
    return {bench::scaled(300, invoices, kDefaultInvoices), bench::scaled(30000, invoices, kDefaultInvoices), invoices,
            bench::scaled(400000, invoices, kDefaultInvoices), bench::scaled(200000, invoices, kDefaultInvoices)};
}

// One monthly template: the business-tax group (two lines per house: the main
// line of formula 0 that takes its base from the house's income rows, and a
// dependent line of the main base), land use tax and three 108 lines; every
// tenth project with the dynamic pre-levy. Every tenth invoice is of this
// month, every fiftieth void, every twentieth sale takes over a pre-sale
// line; the first 100,000 invoices are declared.
QString seedScript(const Sizes &n, const QString &thisMonth)
{
    return QStringLiteral(
               "insert into bdc_nsqxb (NSQXBM, NSQX, NSBJ, NSQXR, QXXZ, QYBJ, NSQXRXXBJ) values (1, 'm', '111111111111', 15, 1, 1, 0);"
               "insert into bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (1020000, 'k', 0, 1, 31, 1020000),"
               "(1020001, 'i', 0.05, 1, 31, 1020000), (1040000, 'k', 0, 1, 31, 1040000), (1040001, 'i', 0.07, 1, 31, 1040000),"
               "(1150000, 'k', 0, 1, 31, 1150000), (1150001, 'i', 6, 1, 31, 1150000), (1080000, 'k', 0, 1, 31, 1080000),"
               "(1080001, 'i', 0.01, 1, 31, 1080000), (1080002, 'i', 0.02, 1, 31, 1080000), (1080003, 'i', 0.03, 1, 31, 1080000),"
               "(1080020, 'i', 0.4, 1, 31, 1080000);"
               "insert into bm_hymb (MBBM, XH, ZSPMBM, YSJCBM, DKDJBJ, SL, JSGSBM, DFJSBJ, ZSXH, FSXH, NSQXBM, BL, QYBJ) values "
               "(1, '1', 1020001, 31, 0, 0.05, 0, 1, '1', '0', 1, 1, 1), (1, '2', 1040001, 31, 0, 0.07, 2, 0, '1', '1', 1, 1, 1),"
               "(1, '3', 1150001, 31, 0, 6, 3, 0, '3', '0', 1, 1, 1), (1, '4', 1080001, 31, 0, 0.01, 1, 0, '4', '0', 1, 1, 1),"
               "(1, '5', 1080002, 31, 0, 0.02, 1, 0, '5', '0', 1, 1, 1), (1, '6', 1080003, 31, 0, 0.03, 1, 0, '6', '0', 1, 1, 1);"
               "insert into bdc_bdcxmdjb (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, CZRQ, CZYBM,"
               " XMMBBM, DTYZBJ) select concat('P', seq), 'p', 'a', 1, 1, 'Q', 1, 1, 12000, 10000, 20230101, 1, 1,"
               " if(seq mod 10 = 0, 1, 0) from seq_1_to_%1;"
               "insert into temp_tdfxmnsmx_result_fb (XMNM, YBTSE, SYSL) select concat('P', seq), 1000 * seq, 0.4 "
               "from seq_1_to_%1 where seq mod 10 = 0;"
               "insert into bdc_bdctddyb (BDCXMNM, TDNM, JZMJ, TDMJ) select concat('P', seq), concat('T', seq), 0, 1000 "
               "from seq_1_to_%1;"
               "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCSX) "
               "select concat('H', seq), 1, 1, seq, 95.5, 1, 20230101, concat('P', seq mod %1 + 1), if(seq mod 40 = 0, 3, 1) "
               "from seq_1_to_%2;")
               .arg(n.projects)
               .arg(n.houses)
        + QStringLiteral(
              "insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, zfrq, BLBJ, CZRQ, czybm, SBH, JBLSH) "
              "select seq, 1, 1, 100, 3, if(seq mod 50 = 0, 1, 0), if(seq mod 50 = 0, 20240110, 99991231), 0,"
              " if(seq mod 10 = 0, %5, 20240105), '7', seq, 0 from seq_1_to_%1;"
              "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, FCNM, KXXZBM, MJ, JE, FCSX) "
              "select (seq - 1) mod %1 + 1, 1, 1, (seq - 1) div %1 + 1, concat('H', ((seq - 1) mod %1) mod %3 + 1),"
              " if(seq mod 4 = 0, 10, 30), if(seq mod 4 = 0, 0, 47.75), if(seq mod 97 = 0, -1000, 150000), if(seq mod 300 = 0, 2, 1) "
              "from seq_1_to_%2 order by (seq - 1) mod %1, seq;"
              "insert into bdc_yskzxsdyb (FPHM_XS, FPBM_XS, ZGBM_XS, XH_XS, XH, FPHM_YS, FPBM_YS, ZGBM_YS, XH_YS, JE) "
              "select seq + 1, 1, 1, 1, 1, seq, 1, 1, 2, 1000 from seq_1_to_%1 where seq mod 20 = 0 and seq < %1;"
              "insert into zs_bdc_yys_fb (CZRQ_MX, CZYBM_MX, SBH_MX, XH_MX, XH, XMLB, XMSRLXBM, JE, FPHM, FPBM, ZGBM, XH_FP) "
              "select 20240201, 1, seq, 1, 1, 100, 1, 150000, (seq - 1) div 2 + 1, 1, 1, (seq - 1) mod 2 + 1 from seq_1_to_%4;")
              .arg(n.invoices)
              .arg(n.lines)
              .arg(n.houses)
              .arg(n.declared)
              .arg(thisMonth);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Sizes n = sizesFor(bench::sizeArgument(argc, argv, kDefaultInvoices, "invoices", 1000));

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    const QDate today = QDate::fromString(db.value(QStringLiteral("select date_format(now(), '%Y%m%d')")), QStringLiteral("yyyyMMdd"));
    const int monthStart = today.year() * 10000 + today.month() * 100;
    auto start = Clock::now();
    db.exec(seedScript(n, QString::number(monthStart + 1)));
    std::printf("seeded %d projects, %d houses, %d invoices, %d lines, %d declared rows\n", n.projects, n.houses,
                n.invoices, n.lines, n.declared);
    bench::printTime("fixture", msSince(start));
    db.exec(QStringLiteral("analyze table fp_bdc_zb, fp_bdc_pmmx, zs_bdc_yys_fb, bdc_fcdjb, bdc_yskzxsdyb"));

    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }

    TMySQLQuery bare(&dm.mysqlsrvrSelect);
    bare.SetSQL(QStringLiteral(
        "SELECT m.FPHM, m.FPBM, m.ZGBM, m.XH, m.FCNM, m.KXXZBM, m.JE, m.MJ, z.KPBJ FROM fp_bdc_pmmx m "
        "JOIN fp_bdc_zb z ON z.FPHM = m.FPHM AND z.FPBM = m.FPBM AND z.ZGBM = m.ZGBM "
        "WHERE m.FCSX = 1 AND z.CZRQ <= :QS AND z.ZFBJ <> 1 AND z.BLBJ = 0 AND z.KPBJ = 3"));
    bare.SetParam(QStringLiteral("QS"), monthStart);

    std::vector<double> baseline, total;
    std::map<int, std::vector<double>> steps;
    for (int i = 0; i < kRuns; ++i) {
        auto t = Clock::now();
        bare.Open();
        baseline.push_back(msSince(t));

        const auto all = Clock::now();
        auto last = Clock::now();
        QString errStep, reason;
        const bool ok = PrepareDeclarationData(QStringLiteral("Q"), errStep, &reason, [&](int step) {
            steps[step].push_back(msSince(last));
            last = Clock::now();
        });
        total.push_back(msSince(all));
        if (!ok) {
            std::fprintf(stderr, "failed at step %s: %s\n", qPrintable(errStep), qPrintable(reason));
            return 1;
        }
    }
    std::printf("bare SELECT of the invoice lines with their invoices (%d rows), median of %d: %.1f ms\n",
                bare.RecordCount(), kRuns, median(baseline));
    // The preparation writes several tables from these lines; it has no goal
    // next to their SELECT, which is printed for scale.
    bench::printTime("preparation", median(total));
    for (const auto &[step, times] : steps)
        bench::printTime(qPrintable(QStringLiteral("  preparation step %1").arg(step, 2)), median(times));
    std::printf("work table rows: %s projects, %s lines, %s income rows (%s of step 17)\n",
                qPrintable(db.value(QStringLiteral("select count(*) from bdcjzy_xm_tmp"))),
                qPrintable(db.value(QStringLiteral("select count(*) from bm_hymb_tmp"))),
                qPrintable(db.value(QStringLiteral("select count(*) from bdc_fpdyb_tmp"))),
                qPrintable(db.value(QStringLiteral("select count(*) from bdc_fpdyb_tmp where XMSRLXBM not in (4, 5)"))));

    // The computation and the main-sheet load on the prepared tables, next to
    // the same results worked out by plain statements. Both start from the
    // lines as the preparation left them.
    db.exec(QStringLiteral("create table prepared_lines as select XMLBBM, XMNM, DKDJBJ, XH, FCNM, SR, FLAG from bm_hymb_tmp"));
    const auto restore = [&db] {
        db.exec(QStringLiteral("update bm_hymb_tmp h join prepared_lines p using (XMLBBM, XMNM, DKDJBJ, XH, FCNM) "
                               "set h.SR = p.SR, h.FLAG = p.FLAG"));
    };
    const auto results = [&db] {
        return db.value(QStringLiteral(
                   "select concat((select sum(crc32(concat_ws('|', XMLBBM, XMNM, DKDJBJ, XH, FCNM, SR, FLAG))) from bm_hymb_tmp), "
                   "' ', (select sum(crc32(concat_ws('|', XMNM, XMLBBM, FCNM, XMSRLXBM, FPHM, FPBM, ZGBM, XH, JE))) "
                   "from bdc_fpdyb_tmp), ' ', (select sum(crc32(concat_ws('|', XMLBBM, XMNM, XH, DKDJBJ, SR))) from bdc_zsmb_tmp), "
                   "' ', (select sum(crc32(concat_ws('|', sz, sm, ssqsrq, ssjsrq, SL, czfpbm, SBXJRQ, YSJCBM, DKDJBJ, YYKKRQ, "
                   "ZSPMBM, sr, JSYJ, BQYNSE, BQYBSE))) from bdcjzy_zhsbzb_tmp))"));
    };

    // What the data ask of the computation, written as a developer would by
    // hand: the income amounts in cents, the business-tax base of each house
    // from a grouped sum of its income rows, the projects' main sums and the
    // negative mark, the dependent lines from their main line, and the main
    // sheet grouped by the item names.
    TMySQLQuery plain(&dm.mysqlsrvrSelect);
    plain.SetSQL(QStringLiteral(
        "UPDATE bdc_fpdyb_tmp SET JE = ROUND(JE, 2);"
        "UPDATE bm_hymb_tmp SET SR = 0.00 WHERE SR IS NULL;"
        "UPDATE bm_hymb_tmp h LEFT JOIN (SELECT XMNM, XMLBBM, FCNM, SUM(CASE WHEN XMSRLXBM IN (1, 2, 3) THEN JE "
        "WHEN XMSRLXBM IN (4, 5, 6, 10) THEN -JE ELSE 0 END) AS SR FROM bdc_fpdyb_tmp GROUP BY XMNM, XMLBBM, FCNM) s "
        "ON s.XMNM = h.XMNM AND s.XMLBBM = h.XMLBBM AND s.FCNM = h.FCNM SET h.SR = s.SR "
        "WHERE h.XH = h.ZSXH AND h.ZSPMBM DIV 10000 = 102 AND h.JSGSBM = 0;"
        "DELETE FROM bdc_zsmb_tmp;"
        "INSERT INTO bdc_zsmb_tmp (XMLBBM, XMNM, XH, DKDJBJ, SR) SELECT h.XMLBBM, h.XMNM, h.XH, h.DKDJBJ, "
        "SUM(IF(IFNULL(x.FLAG, 0) = 0, 0, IFNULL(h.SR, 0))) FROM bm_hymb_tmp h LEFT JOIN bdcjzy_xm_tmp x "
        "ON x.XMNM = h.XMNM AND x.XMLBBM = h.XMLBBM WHERE h.XH = h.ZSXH GROUP BY h.XMLBBM, h.XMNM, h.XH, h.DKDJBJ;"
        "UPDATE bm_hymb_tmp h LEFT JOIN bdc_zsmb_tmp z ON z.XMLBBM = h.XMLBBM AND z.XMNM = h.XMNM AND z.XH = h.XH "
        "AND z.DKDJBJ = h.DKDJBJ SET h.FLAG = IF(IFNULL(z.SR, 0) < 0, 1, 0) WHERE h.XH = h.ZSXH;"
        "UPDATE bm_hymb_tmp d JOIN bm_hymb_tmp m ON m.XMLBBM = d.XMLBBM AND m.XMNM = d.XMNM AND m.XMMBBM <=> d.XMMBBM "
        "AND m.FCNM = d.FCNM AND m.DKDJBJ = d.DKDJBJ AND m.XH = d.ZSXH AND m.ZSXH = d.ZSXH "
        "SET d.SR = CASE WHEN m.FLAG <> 0 THEN 0 WHEN d.JSGSBM = 1 THEN ROUND(IFNULL(m.SR, 0) * m.SL, 2) "
        "WHEN d.JSGSBM = 2 THEN IFNULL(m.SR, 0) WHEN d.JSGSBM = 12 THEN ROUND(IFNULL(m.SR, 0) * d.BL, 2) ELSE 0 END "
        "WHERE d.XH <> d.ZSXH;"
        "DELETE FROM bdcjzy_zhsbzb_tmp;"
        "INSERT INTO bdcjzy_zhsbzb_tmp (sz, sm, ssqsrq, ssjsrq, SL, czfpbm, SBXJRQ, YSJCBM, DKDJBJ, YYKKRQ, ZSPMBM, sr, JSYJ,"
        " BQYNSE, BQYBSE, YJCXMJE, MSSL, BKBJSE, JMSEWX, JMSEX, PZHJSE, QQDJSE, JFRS) "
        "SELECT k.ZSPM, p.ZSPM, h.SSQSRQ, h.SSJSRQ, h.SL, x.CZFP_BM, h.SBXJRQ, h.YSJCBM, h.DKDJBJ, h.YYKKRQ, h.ZSPMBM,"
        " SUM(IF(h.FLAG = 1, 0, IFNULL(h.SR, 0))), SUM(IF(h.FLAG = 1, 0, IFNULL(h.SR, 0))),"
        " SUM(ROUND(IF(h.FLAG = 1, 0, IFNULL(h.SR, 0)) * h.SL, 2)), SUM(ROUND(IF(h.FLAG = 1, 0, IFNULL(h.SR, 0)) * h.SL, 2)),"
        " 0, 0, 0, 0, 0, 0, 0, 0 "
        "FROM bm_hymb_tmp h JOIN bdcjzy_xm_tmp x ON x.XMNM = h.XMNM AND x.XMLBBM = h.XMLBBM AND x.FLAG > 0 "
        "JOIN bm_zspm p ON p.ZSPMBM = h.ZSPMBM JOIN bm_zspm k ON k.ZSPMBM = p.SZBM "
        "GROUP BY k.ZSPM, p.ZSPM, h.SSQSRQ, h.SSJSRQ, h.SL, x.CZFP_BM, h.SBXJRQ, h.YSJCBM, h.DKDJBJ, h.YYKKRQ, h.ZSPMBM "
        "ORDER BY h.ZSPMBM"));

    TClientDataSet sheet;
    std::vector<double> sums, calc, load;
    std::map<int, std::vector<double>> calcSteps;
    QString plainResults, programResults;
    for (int i = 0; i < kRuns; ++i) {
        restore();
        auto t = Clock::now();
        plain.ExecSQL();
        sums.push_back(msSince(t));
        plainResults = results();

        restore();
        t = Clock::now();
        auto last = Clock::now();
        QString errStep, reason;
        if (!CalcDeclarationSummary(errStep, &reason, [&](int step) {
                calcSteps[step].push_back(msSince(last));
                last = Clock::now();
            })) {
            std::fprintf(stderr, "computation failed at step %s: %s\n", qPrintable(errStep), qPrintable(reason));
            return 1;
        }
        calc.push_back(msSince(t));
        programResults = results();
        t = Clock::now();
        LoadMainSheetRows(sheet);
        load.push_back(msSince(t));
    }
    TMySQLQuery incomeByHouse(&dm.mysqlsrvrSelect);
    incomeByHouse.SetSQL(QStringLiteral("SELECT XMNM, FCNM, SUM(JE) FROM bdc_fpdyb_tmp GROUP BY XMNM, FCNM"));
    const auto t = Clock::now();
    incomeByHouse.Open();
    std::printf("(for scale: one bare grouped sum of the income rows by house, %d groups: %.1f ms)\n",
                incomeByHouse.RecordCount(), msSince(t));
    std::printf("plain statements computing the same, median of %d: %.1f ms\n", kRuns, median(sums));
    std::printf("results of the two %s\n", plainResults == programResults ? "equal" : "DIFFER");
    if (plainResults != programResults)
        return 1;
    bench::printRatio("computation, against the plain statements", median(calc), median(sums));
    for (const auto &[step, times] : calcSteps)
        bench::printTime(qPrintable(QStringLiteral("  computation step %1").arg(step, 2)), median(times));
    std::printf("main-sheet load: %d rows\n", sheet.RecordCount());
    bench::printTime("main-sheet load", median(load));
    return 0;
}
