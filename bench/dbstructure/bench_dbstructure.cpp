// Time of the structure check at start over an up-to-date unit database of a
// busy unit (300,000 invoice lines, 100,000 receipts, 50,000 houses), next to
// the time its probes alone take. The check must cost little more than its
// probes: nothing is rebuilt when nothing changed.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_dbstructure [invoice lines]
// Receipts and houses grow with the invoice lines.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>

#include "benchfigures.h"
#include "datamodule.h"
#include "dbstructure.h"
#include "globals.h"
#include "messages.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

constexpr int kDefaultLines = 300000;
constexpr int kRuns = 7;

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int kInvoiceLines = bench::sizeArgument(argc, argv, kDefaultLines, "invoice lines", 3000) / 3 * 3;
    const int kReceipts = bench::scaled(100000, kInvoiceLines, kDefaultLines);
    const int kHouses = bench::scaled(50000, kInvoiceLines, kDefaultLines);
    ui::ScriptedMessages messages;

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    auto start = Clock::now();
    db.exec(QStringLiteral(
        "insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, BLBJ, CZRQ, SBH, JBLSH, czybm) "
        "select seq, 1, 1, 100, 1, 0, 20240101, seq, 0, 7 from seq_1_to_%1;"
        "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, JE, xmnm, FCNM) "
        "select (seq - 1) div 3 + 1, 1, 1, (seq - 1) mod 3 + 1, 1000.00, concat('XM', seq mod 500), concat('FC', seq mod %3) "
        "from seq_1_to_%2;"
        "insert into bdc_kp (SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, SBH, XH, QYNM) "
        "select seq, 1, 1, 1, 1, 20240101, 120000, 500.00, 20240101, seq, 1, concat('QY', seq mod 900) from seq_1_to_%4;"
        "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCBM_CZRQ_DS, FCBM_CZYBM_DS, FCBM_SBH_DS) "
        "select concat('FC', seq), 1, 1, seq mod 300, 90.5, 1, 20240101, concat('XM', seq mod 500), 20240101, 1, seq "
        "from seq_1_to_%3;")
                .arg(kInvoiceLines / 3)
                .arg(kInvoiceLines)
                .arg(kHouses)
                .arg(kReceipts));
    std::printf("seeded %d invoice lines, %d receipts, %d houses\n", kInvoiceLines, kReceipts, kHouses);
    bench::printTime("fixture", msSince(start));

    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }

    start = Clock::now();
    if (!CheckDatabaseStructure() || !messages.texts().isEmpty()) {
        std::fprintf(stderr, "structure check failed: %s\n", qPrintable(messages.texts().join(QLatin1Char(' '))));
        return 1;
    }
    std::printf("first start on the new database (brings it up to date): %.0f ms\n", msSince(start));

    std::vector<double> total, probes;
    int probeCount = 0;
    for (int i = 0; i < kRuns; ++i) {
        start = Clock::now();
        CheckDatabaseStructure();
        total.push_back(msSince(start));
        const DbStructureProbeStats stats = LastDbStructureProbeStats();
        probes.push_back(stats.probeNanoseconds / 1e6);
        probeCount = stats.probes;
    }
    if (!messages.texts().isEmpty()) {
        std::fprintf(stderr, "structure check failed: %s\n", qPrintable(messages.texts().join(QLatin1Char(' '))));
        return 1;
    }
    const double t = median(total);
    const double p = median(probes);
    std::printf("start over the up-to-date database, median of %d, next to its %d probes alone\n", kRuns, probeCount);
    bench::printRatio("structure check at start", t, p, 0);
    bench::printTime("  everything else (fixed updates, work tables)", t - p);
    return 0;
}
