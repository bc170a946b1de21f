// The registration upload page's pending lists over 20,000 persons, 5,000
// houses and 50,000 change-log rows: the page's opening (FormShow, seven
// checks and the list view) and the download's question
// (HasPendingRegistration) with nothing pending, so that every group is
// looked at, next to a bare baseline: one existence query per table on CSBJ
// alone (the change log among them, for the payment plans).
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_registrationgroups [persons]
// Enterprises (as many), houses (a quarter) and change-log rows (two and a
// half times) grow with the persons.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "mysqlquery.h"
#include "testdatabase.h"
#include "tfrmdjxxsc.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;
constexpr int kRounds = 15;

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int persons = bench::sizeArgument(argc, argv, 20000, "persons", 4);
    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no test database: %s\n", qPrintable(db.error()));
        return 1;
    }
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers())
        return 1;
    const auto start = Clock::now();
    db.exec(QStringLiteral("insert into bdc_swdjzb (QYNM,QYMC,CSBJ) select concat('Q',seq),concat('企业',seq),0 "
                           "from seq_1_to_%1;"
                           "insert into bdc_zrrxxb (XM,ZJLXBM,ZJH,CSBJ) select concat('人',seq),1,concat('ID',seq),0 "
                           "from seq_1_to_%1;"
                           "insert into bdc_fcdjb (FCNM,FH,CSBJ) select concat('F',seq),seq,0 from seq_1_to_%2;"
                           "insert into bdc_djbgqkb (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ) select 20261201,1,1,seq,"
                           "elt(1+seq mod 3,'bdc_swdjzb','BDC_FCDJB','bdc_zrrxxb'),concat(elt(1+seq mod 3,'Q','F','ID'),seq mod %1),1 "
                           "from seq_1_to_%3;analyze table bdc_swdjzb,bdc_zrrxxb,bdc_fcdjb,bdc_djbgqkb")
                .arg(persons)
                .arg(persons / 4)
                .arg(persons * 5 / 2));
    bench::printTime("fixture", msSince(start));

    const char *bare[] = {"bdc_swdjzb", "bdc_zrrxxb", "bdc_scfphm", "bdc_xgfphm", "bdc_jzxmdjb",
                          "bdc_djbgqkb", "bdc_fcdjb", "fp_bdc_zb", "bdc_jzfpdeck", "jc_wtlrd_bd",
                          "bdc_qtwkpbkye", "zs_bdc_fxmnsmx"};
    std::vector<double> baseline, show, pending;
    Tfrmdjxxsc page;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        for (const char *table : bare) {
            q.Close();
            q.SetSQL(QStringLiteral("select exists(select 1 from %1 where CSBJ=2)").arg(QLatin1String(table)));
            q.Open();
        }
        baseline.push_back(msSince(start));
        start = Clock::now();
        page.FormShow();
        show.push_back(msSince(start));
        start = Clock::now();
        if (page.HasPendingRegistration(q))
            std::fprintf(stderr, "unexpected pending data\n");
        pending.push_back(msSince(start));
    }
    std::printf("the page's opening and the download's question, next to bare existence queries on 12 tables\n");
    // The bare queries look at CSBJ alone, not at the change log.
    bench::printRatio("FormShow", median(show), median(baseline), 0);
    bench::printRatio("HasPendingRegistration", median(pending), median(baseline), 0);
    return 0;
}
