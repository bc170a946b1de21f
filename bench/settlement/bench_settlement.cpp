// The settlement lines of one project with 20,000 levy rows, next to the bare
// SELECT of those rows. The lines leave out the levies of void invoices and of
// invoices with a line of a house not for sale: that test must ride on the
// invoice table's index, so the lines cost a small multiple of the bare read.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_settlement [levies of the project]
// The other projects' levies (ten times as many) grow with the size.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "settlement.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

int kLevies = 20000;  // the size
int kOtherLevies = 200000;  // of 100 other projects
constexpr int kRuns = 5;

// Template 7 with ten items; the project's levies spread over twelve items
// (two outside the template), one invoice save per levy, every 25th invoice
// void and every 40th with a line of a house not for sale.
QString seedScript()
{
    return QStringLiteral(
               "insert into bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) select 1010000 + seq, concat('i', seq), 0.05, 1, 1, 10 "
               "from seq_1_to_12;"
               "insert into bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (10, '营业税', 0, 1, 1, 10);"
               "insert into bm_hymb (MBBM, XH, ZSPMBM, YSJCBM, DKDJBJ, SL, JSGSBM, DFJSBJ, ZSXH, FSXH, NSQXBM) "
               "select 7, seq, 1010000 + seq, 1, 0, 0.05, 1, 0, seq, '0', 1 from seq_1_to_10;"
               "insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, czybm, SBH, JBLSH) "
               "select seq, 1, 1, 100, 3, if(seq mod 25 = 0, 1, 0), 0, 20260101 + seq mod 28, '7', seq, 0 from seq_1_to_%1;"
               "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, xmnm, FCNM, KXXZBM, MJ, JE, FCSX) "
               "select seq, 1, 1, 1, 'P', concat('H', seq), 30, 1, 1000, if(seq mod 40 = 0, 2, 1) from seq_1_to_%1;"
               "insert into zs_bdc_fxmnsmx (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, YSSR, ZZL, SL, YZSJ, BLBJ) "
               "select 20260101 + seq mod 28, 7, seq, 1, 100, 'P', 1010001 + seq mod 12, 0, 0, 0, 0.05, 12.34, 0 from seq_1_to_%1;"
               "insert into zs_bdc_fxmnsmx (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, YSSR, ZZL, SL, YZSJ, BLBJ) "
               "select 20250101, 8, seq, 1, 100, concat('O', seq mod 100), 1010001 + seq mod 12, 0, 0, 0, 0.05, 1, 0 "
               "from seq_1_to_%2;")
        .arg(kLevies)
        .arg(kOtherLevies);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    kLevies = bench::sizeArgument(argc, argv, kLevies, "levies");
    kOtherLevies = 10 * kLevies;
    ui::ScriptedMessages messages;

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    db.exec(seedScript());
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }

    std::vector<double> bare, lines;
    int bareRows = 0, lineCount = 0;
    for (int run = 0; run < kRuns; ++run) {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        auto start = Clock::now();
        q.SetSQL(QStringLiteral("SELECT ZSPMBM, SL, YZSJ, CZRQ, CZYBM, SBH FROM zs_bdc_fxmnsmx WHERE XMNM = :XMNM"));
        q.SetParam(QStringLiteral("XMNM"), QStringLiteral("P"));
        q.Open();
        bareRows = q.RecordCount();
        bare.push_back(msSince(start));

        start = Clock::now();
        lineCount = int(LoadSettlementLines(DM->Cxg_qrycommon, QStringLiteral("7"), QStringLiteral("100"), QStringLiteral("P"),
                                            QStringLiteral("20261217"))
                            .size());
        lines.push_back(msSince(start));
    }
    std::printf("settlement lines (%d lines), next to the bare SELECT of the project's %d levy rows (median of %d)\n",
                lineCount, bareRows, kRuns);
    bench::printRatio("settlement lines", median(lines), median(bare));
    return 0;
}
