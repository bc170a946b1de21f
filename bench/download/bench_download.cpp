// Downloading one task of 50,000 records of 40 fields in pages of 1,000 from
// the simulated bureau into bdc_sjxz_temp, next to a bare baseline: the same
// rows written by multi-row INSERTs of plain literals, one transaction per
// page, with no bureau in between.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_download [records]
#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "benchfigures.h"
#include "bureaulauncher.h"
#include "datamodule.h"
#include "downloads.h"
#include "globals.h"
#include "inifile.h"
#include "mysqlquery.h"
#include "nettaxuser.h"
#include "sysparams.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::msSince;
constexpr int kFields = 40;
// The baseline cuts each page into chunks of 200 rows, so this has to stay a multiple of 200. With
// 1,100, the last chunk of a page would run 100 rows into the next one and insert them twice.
constexpr int kPage = 1000;

// Builds record i the same way for the fixture and for the baseline, so both ways write equal
// values. Record 7 is 500001, V7-1, V7-2 and so on to V7-39. No value holds a quote or the ~|~
// separator, which is why the callers can join them without escaping.
QStringList recordFields(int i)
{
    QStringList f{QStringLiteral("500001")};
    for (int c = 1; c < kFields; ++c)
        f << QStringLiteral("V%1-%2").arg(i).arg(c);
    return f;
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Rounds down to whole pages, since the baseline loop runs over whole pages only: 2,500
    // becomes 2,000.
    const int records = bench::sizeArgument(argc, argv, 50000, "records", kPage) / kPage * kPage;
    QTemporaryDir dir;
    // Only the path is set here. The file itself is written further down, once the simulator has
    // an address to put in it.
    qputenv("TAVIMO_PERIGATE_INI", dir.filePath("perigate.ini").toLocal8Bit());
    qputenv("TAVIMO_UPLOAD_TRACE_DIR", "off");
    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no test database: %s\n", qPrintable(db.error()));
        return 1;
    }
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers())
        return 1;
    SetSysParam("100", "bdwdsbm", "3301000001");
    SetSysParam("100", "dyqynm", "330100000001");
    db.exec("insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ) values (700,'dbz_czrq','c','C0'),(700,'sb_czrq','d','D0')");

    QDir().mkpath(dir.filePath("fixtures"));
    QFile fixture(dir.filePath("fixtures/download-10101.txt"));
    if (!fixture.open(QIODevice::WriteOnly))
        return 1;
    for (int i = 1; i <= records; ++i)
        fixture.write((recordFields(i).join(QStringLiteral("~|~")) + QLatin1Char('\n')).toUtf8());
    // Closing flushes the buffered records to disk before the simulator is started on this
    // directory.
    fixture.close();

    // Baseline: the rows as multi-row INSERTs, one transaction per page.
    QStringList columns;
    for (int c = 1; c <= kFields; ++c)
        columns << QStringLiteral("zd%1").arg(c);
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    q.ParamCheck = false;
    auto run = [&q](const QString &sql) {
        q.Close();
        q.SetSQL(sql);
        q.ExecSQL();
    };
    auto start = Clock::now();
    for (int page = 0; page < records / kPage; ++page) {
        run(QStringLiteral("begin;"));
        // Five INSERTs of 200 rows make a page. Page 1 with chunk 200 writes records 1201 to 1400.
        for (int chunk = 0; chunk < kPage; chunk += 200) {
            QStringList rows;
            for (int i = page * kPage + chunk + 1; i <= page * kPage + chunk + 200; ++i)
                rows << QStringLiteral("('") + recordFields(i).join(QStringLiteral("','")) + QStringLiteral("')");
            run(QStringLiteral("insert into bdc_sjxz_temp (") + columns.join(',') + QStringLiteral(") values ") +
                rows.join(','));
        }
        run(QStringLiteral("commit;"));
    }
    const double baseline = msSince(start);
    // Empties the table outside the timed span, so the count at the end sees downloaded rows only.
    run(QStringLiteral("delete from bdc_sjxz_temp"));

    BureauLauncher sim;
    // The simulator gets the baseline's page size, so both ways move the same number of rows per
    // page.
    if (!sim.start({"--fixtures", dir.filePath("fixtures"), "--page-size", QString::number(kPage)})) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    TIniFile ini(dir.filePath("perigate.ini"));
    ini.WriteString("perigate", "TC", sim.address());
    ini.WriteString("perigate", "Default", sim.address());
    NetTaxLoginName = "bench";
    CarrierLine = "TC";
    TXZRWRecord task;
    task.CZDM = 10101;
    QString message;
    start = Clock::now();
    const bool ok = DownloadTask(message, 10101, task);
    const double download = msSince(start);
    const int rows = db.count("select count(*) from bdc_sjxz_temp");
    std::printf("download task, %d records of %d fields in pages of %d: %s, %d rows\n", records, kFields, kPage,
                ok ? "ok" : qPrintable(message), rows);
    std::printf("DownloadTask (bureau-sim, GBK, parsing, escaped inserts) next to multi-row INSERTs, one transaction "
                "per page\n");
    bench::printRatio("download task", download, baseline);
    // A download that reports success but leaves a different number of rows still fails the run.
    return ok && rows == records ? 0 : 1;
}
