// The house pick of an invoice line over a project of 5,000 houses that
// 20,000 invoice lines name, printing the median time next to a bare baseline
// (the same houses and addresses without their state). The state of every
// house sums that house's pre-sale lines, so it should ride on the lines' house
// key rather than read all 20,000 lines per house.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_realestatehouses [houses]
// The invoice lines grow with the houses (four per house).
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "realestatelines.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

constexpr int kRounds = 15;

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int houses = bench::sizeArgument(argc, argv, 5000, "houses", 10);
    TestDatabase db;
    if (!db.ok()) {
        std::printf("no test database: %s\n", qPrintable(db.error()));
        return 1;
    }
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers())
        return 1;
    ui::ScriptedMessages boxes;
    db.exec(QStringLiteral(
                "insert into BM_DZ (DZBM, DZ, QYBJ) values (900001, '一路', 1);"
                "insert into BDC_FCDJB (FCNM, BDCXMNM, DZBM, FH, FCSX, JZMJ, ZXRQ, CSBJ) "
                "select concat('H', seq), 'P1', 900001, seq, 1 + (seq mod 2), 90, 99991231, 0 from seq_1_to_%1;"
                "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) "
                "select seq, 1, 1, 100, 3, 0, 0, 20200101, seq, 0, 1 from seq_1_to_%2;"
                "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, FCNM, KXXZBM, JE) "
                "select seq, 1, 1, 1, concat('H', 1 + seq mod %1), if(seq mod 3 = 0, 30, 10), 1000 from seq_1_to_%2;")
                .arg(houses)
                .arg(4 * houses));

    TRealEstateLines lines;
    lines.PrepareLineDataset();
    lines.Data.Append();
    lines.Data.SetFieldValue(QStringLiteral("bdcxmnm"), QStringLiteral("P1"));
    const TBoundSql pick = lines.HousePickSql({});
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    std::vector<double> baseline, picking;
    int rows = 0;
    for (int i = 0; i < kRounds; ++i) {
        auto t = Clock::now();
        q.SetSQL(QStringLiteral("select e.fh,f.dz,e.fcnm from bdc_fcdjb e,bm_dz f where e.fcsx<>3 and "
                                "e.BDCXMNM=:PROJECT and (e.zxrq=99991231 or e.zxrq='') and f.qybj=1 and "
                                "e.dzbm=f.dzbm and e.csbj=0"));
        q.SetParam(QStringLiteral("PROJECT"), QStringLiteral("P1"));
        q.Open();
        baseline.push_back(msSince(t));
        t = Clock::now();
        q.SetSQL(pick.sql);
        for (const auto &[name, value] : pick.params)
            q.SetParam(name, value);
        q.Open();
        picking.push_back(msSince(t));
        rows = q.RecordCount();
    }
    std::printf("%d houses, %d lines: the house pick with state next to the bare select of the houses (median of %d)\n",
                rows, 4 * houses, kRounds);
    // The bare select leaves out the state, which sums each house's pre-sale lines.
    bench::printRatio("house pick", median(picking), median(baseline), 0);
    return 0;
}
