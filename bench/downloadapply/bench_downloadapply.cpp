// Applying one downloaded task of 5,000 enterprises, 20,000 houses, 40,000
// ownership rows and 50,000 invoice lines, first into empty tables and then
// over the rows it made (every row an update), next to a bare baseline: the
// same rows copied by plain INSERT ... SELECT into empty copies of the
// tables. The application should stay within a small factor of the copy:
// each type is a handful of set-based statements riding on the tables' keys.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_downloadapply [houses]
// Enterprises, ownership rows and invoice lines grow with the houses.
#include <cstdio>

#include <QApplication>

#include "benchfigures.h"
#include "datamodule.h"
#include "downloadapply.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::msSince;

void stage(TestDatabase &db, int houses)
{
    db.exec(QStringLiteral(
        "delete from bdc_sjxz_temp;"
        "insert into bdc_sjxz_temp (zd1, zd2, zd3, zd4, zd5, zd16) select '200001', concat('N', seq), concat('Q', seq), "
        "concat('DY', seq), concat('企业', seq), '0' from seq_1_to_%2;"
        "insert into bdc_sjxz_temp (zd1, zd2, zd3, zd6, zd7, zd10) select '200004', concat('FC', seq), '1', "
        "concat(seq mod 300, '室'), '88.50', concat('XM', seq mod 50) from seq_1_to_%1;"
        "insert into bdc_sjxz_temp (zd1, zd2, zd3, zd4, zd5, zd10, zd12, zd14) select '200005', '20260101', "
        "concat('FC', seq mod %1 + 1), seq div %1 + 1, concat('QY', seq), '0.5', concat('HT', seq), concat('买受人', seq) "
        "from seq_0_to_%3;"
        "insert into bdc_sjxz_temp (zd1, zd2, zd3, zd4, zd5, zd7, zd11, zd12, zd13) select '200041', seq, '201', '9', '1', "
        "concat('FC', seq mod %1 + 1), '88.50', '10000', '885000.00' from seq_1_to_%4;")
                .arg(houses)
                .arg(houses / 4)
                .arg(2 * houses - 1)
                .arg(houses * 5 / 2));
}

double baseline(TestDatabase &db)
{
    db.exec(QStringLiteral(
        "drop table if exists c_swdjzb, c_fcdjb, c_fcbgb, c_pmmx;"
        "create table c_swdjzb like bdc_swdjzb; create table c_fcdjb like bdc_fcdjb;"
        "create table c_fcbgb like bdc_fcbgb; create table c_pmmx like fp_bdc_pmmx;"));
    const auto t = Clock::now();
    db.exec(QStringLiteral(
        "begin;"
        "insert into c_swdjzb (QYNM, NSRSBH, QYID, DYQYNM, QYMC, MZHBJ, CSBJ) select zd4, zd2, zd3, zd4, zd5, zd16, 0 "
        "from bdc_sjxz_temp where zd1 = '200001';"
        "insert into c_fcdjb (FCNM, FCLXBM, FH, JZMJ, BDCXMNM, CSBJ) select zd2, zd3, zd6, zd7, zd10, 0 "
        "from bdc_sjxz_temp where zd1 = '200004';"
        "insert into c_fcbgb (CZRQ, FCNM, XH, QYNM, FCBL, HTBH, MC, CSBJ) select zd2, zd3, zd4, zd5, zd10, zd12, zd14, 0 "
        "from bdc_sjxz_temp where zd1 = '200005';"
        "insert into c_pmmx (FPHM, FPBM, ZGBM, XH, FCNM, MJ, DJ, JE) select zd2, zd3, zd4, zd5, zd7, zd11, zd12, zd13 "
        "from bdc_sjxz_temp where zd1 = '200041';"
        "commit;"));
    const double ms = msSince(t);
    db.exec(QStringLiteral("drop table c_swdjzb, c_fcdjb, c_fcbgb, c_pmmx"));
    return ms;
}

double apply()
{
    TMySQLQuery &q = DM->mysqlqryscxz;
    const auto t = Clock::now();
    q.SetSQL(QStringLiteral("set autocommit=0;begin;"));
    q.ExecSQL();
    QString message;
    ApplyRegistrationDownload(q, message);
    q.SetSQL(QStringLiteral("commit;set autocommit=1;"));
    q.ExecSQL();
    return msSince(t);
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int houses = bench::sizeArgument(argc, argv, 20000, "houses", 100);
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
    try {
        stage(db, houses);
        const double bare = baseline(db);
        std::printf("the download applied, next to a bare INSERT ... SELECT into empty copies\n");
        bench::printRatio("applied to empty tables", apply(), bare);
        bench::printRatio("applied again (all updates)", apply(), bare);
        for (int type : {200001, 200004, 200005, 200041}) {
            QString message;
            const auto t = Clock::now();
            ApplyDownloadType(type, message, DM->mysqlqryscxz);
            bench::printTime(qPrintable(QStringLiteral("  type %1 again").arg(type)), msSince(t));
        }
        std::printf("rows: %s enterprises, %s houses, %s ownership rows, %s invoice lines\n",
                    qPrintable(db.value(QStringLiteral("select count(*) from bdc_swdjzb"))),
                    qPrintable(db.value(QStringLiteral("select count(*) from bdc_fcdjb"))),
                    qPrintable(db.value(QStringLiteral("select count(*) from bdc_fcbgb"))),
                    qPrintable(db.value(QStringLiteral("select count(*) from fp_bdc_pmmx"))));
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
