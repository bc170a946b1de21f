// The invoice issuing query on 100,000 invoices of three lines each, with
// one or two payers: the summary by number runs and the detail per payer,
// without filter, over a month and for one project over a month, next to
// the bare SELECT of the same lines and sums.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_invoicequery [invoices]
#include <algorithm>
#include <cstdio>

#include <QApplication>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "issuequeries.h"
#include "messages.h"
#include "mysqlquery.h"
#include "testdatabase.h"

namespace {

constexpr int kRuns = 3;

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int invoices = bench::sizeArgument(argc, argv, 100000, "invoices", 100);
    ui::ScriptedMessages messages;

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    const auto start = bench::Clock::now();
    // 200 projects of 500 houses; invoice n sells house n % 100000, one in 50
    // void, every third with two payers. The invoices are dated through 2026
    // in the order of their numbers, as a unit issues its forms: a month is one
    // stretch of numbers, and its lines are stored together.
    db.exec(QStringLiteral(
                "insert into BM_PJBM (PJLX, PJBM, PJMC) values (1, 101, '不动产统一发票');"
                "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM) values (1, 101, 7, '甲', '2441');"
                "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, QYNM_KFDW, XMZTBM) "
                "select concat('P', seq), concat('项目', seq), 'x', 'Q0', 1 from seq_1_to_200;"
                "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, BDCXMNM) "
                "select concat('H', seq), 1, 1, seq, 90, 99999999, concat('P', 1 + seq % 200) from seq_0_to_99999;"
                "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, ZFBJ, BLBJ, CZRQ, czybm, SBH, JBLSH, KPBJ, CSBJ) "
                "select seq, 101, 7, 100, seq % 50 = 0, 0, "
                "20260001 + 100 * (1 + (seq - 1) * 12 div %1) + ((seq - 1) * 12 mod %1) * 28 div %1, '1', 1, 0, 1, 0 "
                "from seq_1_to_%1;"
                "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, FCNM, KXXZBM, JE) "
                "select z.FPHM, 101, 7, x.seq, concat('H', z.FPHM % 100000), 30, 1000.00 + x.seq "
                "from FP_BDC_ZB z join seq_1_to_3 x order by z.FPHM, x.seq;"
                "insert into fp_bdc_jyfxx (FPHM, FPBM, ZGBM, XH, QYNM_FKF, ZJH_FKF, ZJLXBM_FKF, MC, FKFBJ, ZBRBJ, BL) "
                "select z.FPHM, 101, 7, x.seq, '0', concat('ID', z.FPHM % 5000 + x.seq), 1, '买方', 1, 0, 50 "
                "from FP_BDC_ZB z join seq_1_to_2 x where x.seq = 1 or z.FPHM % 3 = 0 order by z.FPHM, x.seq;"
                "analyze table FP_BDC_ZB, FP_BDC_PMMX, fp_bdc_jyfxx, BDC_FCDJB;")
                .arg(invoices));
    std::printf("fixture: %d invoices, %s lines\n", invoices,
                qPrintable(db.value(QStringLiteral("select count(*) from FP_BDC_PMMX"))));
    bench::printTime("fixture", bench::msSince(start));

    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    TMySQLQuery q(&DM->mysqlsrvrUpdate);

    InvoiceQueryFilter all;
    all.dateFrom = 20260101;
    all.dateTo = 20261231;
    InvoiceQueryFilter month = all;
    month.dateFrom = 20260301;
    month.dateTo = 20260331;
    // Project 17 sells one house in 200 of every month.
    InvoiceQueryFilter project = all;
    project.dateFrom = 20260501;
    project.dateTo = 20260531;
    project.projectKey = QStringLiteral("P17");

    // Each query is printed next to the bare SELECT of the rows it reads and
    // the sums it shows; its ratio is its time over the bare one's.
    bench::TimedQuery last{};
    const auto report = [&](const char *what, InvoiceQueryMode mode, const InvoiceQueryFilter &f) {
        last = bench::timeQuery(kRuns, q, [&] { PrepareInvoiceQuery(q, mode, InvoiceKind::RealEstate, f); });
        std::printf("%-44s %9.1f ms  %7d rows\n", what, last.ms, last.rows);
    };
    const auto bare = [&](const char *what, const char *label, const QString &sql) {
        const bench::TimedQuery t = bench::timeQuery(kRuns, q, [&] { q.SetSQL(sql); });
        std::printf("  %-42s %9.1f ms  %7d rows\n", what, t.ms, t.rows);
        bench::printRatio(label, last.ms, t.ms);
    };

    report("summary, no filter", InvoiceQueryMode::Summary, all);
    // The summary counts only lines whose house is registered.
    bare("bare: lines of registered houses per invoice", "summary, no filter",
         QStringLiteral("select z.FPHM, sum(m.JE) from FP_BDC_ZB z join FP_BDC_PMMX m on m.FPHM = z.FPHM "
                        "and m.FPBM = z.FPBM and m.ZGBM = z.ZGBM join BDC_FCDJB f on f.FCNM = m.FCNM "
                        "group by z.FPHM, z.FPBM, z.ZGBM"));
    // The detail rows are invoices by payer with the house's project and
    // number, so the bare SELECTs join the payers, the houses and the
    // projects as well.
    report("detail, no filter", InvoiceQueryMode::Detail, all);
    bare("bare: invoice x payer with sums", "detail, no filter",
         QStringLiteral("select z.FPHM, j.XH, min(x.BDCXMMC), min(f.FH), sum(m.JE) from FP_BDC_ZB z "
                        "join FP_BDC_PMMX m on m.FPHM = z.FPHM and m.FPBM = z.FPBM and m.ZGBM = z.ZGBM "
                        "join BDC_FCDJB f on f.FCNM = m.FCNM join BDC_BDCXMDJB x on x.BDCXMNM = f.BDCXMNM "
                        "join fp_bdc_jyfxx j on j.FPHM = z.FPHM and j.FPBM = z.FPBM and j.ZGBM = z.ZGBM "
                        "and j.FKFBJ = 1 group by z.FPHM, z.FPBM, z.ZGBM, j.XH"));
    {
        // For scale: the same sums without the houses' names and numbers.
        const bench::TimedQuery t = bench::timeQuery(kRuns, q, [&] {
            q.SetSQL(QStringLiteral("select z.FPHM, j.XH, sum(m.JE) from FP_BDC_ZB z join FP_BDC_PMMX m "
                                    "on m.FPHM = z.FPHM and m.FPBM = z.FPBM and m.ZGBM = z.ZGBM join fp_bdc_jyfxx j "
                                    "on j.FPHM = z.FPHM and j.FPBM = z.FPBM and j.ZGBM = z.ZGBM and j.FKFBJ = 1 "
                                    "group by z.FPHM, z.FPBM, z.ZGBM, j.XH"));
        });
        std::printf("  (the sums alone, no houses: %.1f ms, %d rows)\n", t.ms, t.rows);
    }
    // Runs are formed over the whole table, but a filtered summary reads only
    // the numbers around its own invoices: its bare SELECT is the lines it sums.
    report("summary, one month", InvoiceQueryMode::Summary, month);
    bare("bare: the month's lines of registered houses per invoice", "summary, one month",
         QStringLiteral("select z.FPHM, sum(m.JE) from FP_BDC_ZB z join FP_BDC_PMMX m on m.FPHM = z.FPHM "
                        "and m.FPBM = z.FPBM and m.ZGBM = z.ZGBM join BDC_FCDJB f on f.FCNM = m.FCNM "
                        "where z.CZRQ between 20260301 and 20260331 group by z.FPHM, z.FPBM, z.ZGBM"));
    report("detail, one month", InvoiceQueryMode::Detail, month);
    bare("bare: the month's invoice x payer with sums", "detail, one month",
         QStringLiteral("select z.FPHM, j.XH, min(x.BDCXMMC), min(f.FH), sum(m.JE) from FP_BDC_ZB z "
                        "join FP_BDC_PMMX m on m.FPHM = z.FPHM and m.FPBM = z.FPBM and m.ZGBM = z.ZGBM "
                        "join BDC_FCDJB f on f.FCNM = m.FCNM join BDC_BDCXMDJB x on x.BDCXMNM = f.BDCXMNM "
                        "join fp_bdc_jyfxx j on j.FPHM = z.FPHM and j.FPBM = z.FPBM and j.ZGBM = z.ZGBM "
                        "and j.FKFBJ = 1 where z.CZRQ between 20260301 and 20260331 "
                        "group by z.FPHM, z.FPBM, z.ZGBM, j.XH"));
    report("summary, one project, one month", InvoiceQueryMode::Summary, project);
    bare("bare: the project's lines of the month per invoice", "summary, one project, one month",
         QStringLiteral("select z.FPHM, sum(m.JE) from BDC_FCDJB f join FP_BDC_PMMX m on m.FCNM = f.FCNM "
                        "join FP_BDC_ZB z on z.FPHM = m.FPHM and z.FPBM = m.FPBM and z.ZGBM = m.ZGBM "
                        "where f.BDCXMNM = 'P17' and z.CZRQ between 20260501 and 20260531 "
                        "group by z.FPHM, z.FPBM, z.ZGBM"));
    report("detail, one project, one month", InvoiceQueryMode::Detail, project);
    bare("bare: the project's invoice x payer of the month", "detail, one project, one month",
         QStringLiteral("select z.FPHM, j.XH, min(x.BDCXMMC), min(f.FH), sum(m.JE) from BDC_FCDJB f "
                        "join FP_BDC_PMMX m on m.FCNM = f.FCNM "
                        "join FP_BDC_ZB z on z.FPHM = m.FPHM and z.FPBM = m.FPBM and z.ZGBM = m.ZGBM "
                        "join BDC_BDCXMDJB x on x.BDCXMNM = f.BDCXMNM "
                        "join fp_bdc_jyfxx j on j.FPHM = z.FPHM and j.FPBM = z.FPBM and j.ZGBM = z.ZGBM "
                        "and j.FKFBJ = 1 where f.BDCXMNM = 'P17' and z.CZRQ between 20260501 and 20260531 "
                        "group by z.FPHM, z.FPBM, z.ZGBM, j.XH"));
    return 0;
}
