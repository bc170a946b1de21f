// The registration upload page's pending lists over 20,000 persons, 5,000
// houses and 50,000 change-log rows: the page's opening (FormShow, seven
// checks and the list view) and the download's question
// (HasPendingRegistration) with nothing pending, so that every group is
// looked at, next to a bare baseline: one existence query per table on CSBJ
// alone (the change log among them, for the payment plans).
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>

#include "datamodule.h"
#include "globals.h"
#include "mysqlquery.h"
#include "testdatabase.h"
#include "tfrmdjxxsc.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 15;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no test database: %s\n", qPrintable(db.error()));
        return 1;
    }
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers())
        return 1;
    db.exec("insert into bdc_swdjzb (QYNM,QYMC,CSBJ) select concat('Q',seq),concat('企业',seq),0 from seq_1_to_20000;"
            "insert into bdc_zrrxxb (XM,ZJLXBM,ZJH,CSBJ) select concat('人',seq),1,concat('ID',seq),0 "
            "from seq_1_to_20000;"
            "insert into bdc_fcdjb (FCNM,FH,CSBJ) select concat('F',seq),seq,0 from seq_1_to_5000;"
            "insert into bdc_djbgqkb (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ) select 20261201,1,1,seq,"
            "elt(1+seq%3,'bdc_swdjzb','BDC_FCDJB','bdc_zrrxxb'),concat(elt(1+seq%3,'Q','F','ID'),seq%20000),1 "
            "from seq_1_to_50000;analyze table bdc_swdjzb,bdc_zrrxxb,bdc_fcdjb,bdc_djbgqkb");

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
    std::printf("bare existence queries (12 tables): %8.2f ms\n", median(baseline));
    std::printf("FormShow:                            %8.2f ms\n", median(show));
    std::printf("HasPendingRegistration:              %8.2f ms\n", median(pending));
    return 0;
}
