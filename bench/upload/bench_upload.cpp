// Uploading 100,000 staged records (358 packets) through the gateway library to
// the simulated bureau, next to a bare baseline: one SELECT of the same rows,
// every value read as text. The goal is within 3x of the baseline. The pause
// after every accepted packet (UploadPacketPauseMs, 100 ms in the field) is set
// to 0 here and its cost is printed apart.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_upload [records]
#include <cstdio>

#include <QApplication>
#include <QTemporaryDir>

#include "benchfigures.h"
#include "bureaulauncher.h"
#include "datamodule.h"
#include "exchangesettings.h"
#include "globals.h"
#include "inifile.h"
#include "mysqlquery.h"
#include "nettaxuser.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "uploadpackets.h"

namespace {

using bench::Clock;
using bench::msSince;

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int records = bench::sizeArgument(argc, argv, 100000, "records");
    QTemporaryDir dir;
    qputenv("TAVIMO_PERIGATE_INI", dir.filePath("perigate.ini").toLocal8Bit());
    qputenv("TAVIMO_UPLOAD_TRACE_DIR", dir.filePath("trace").toLocal8Bit());
    qputenv("TAVIMO_UPLOAD_PAUSE_MS", "0");
    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no test database: %s\n", qPrintable(db.error()));
        return 1;
    }
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers())
        return 1;
    SetSysParam("100", "swjbm", "33010000");
    SetSysParam("100", "bdwdsbm", "3301000001");
    SetSysParam("100", "dyqynm", "330100000001");
    db.exec("insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ) values (700,'dbz_czrq','c','C0'),(700,'sb_czrq','d','D0')");
    QStringList columns, values;
    for (int c = 1; c <= 50; ++c) {
        columns << QStringLiteral("zd%1").arg(c);
        values << (c == 1 ? QStringLiteral("'800101'") : QStringLiteral("concat('v%1-',seq)").arg(c));
    }
    db.exec(QStringLiteral("insert into bdc_sjsc_temp (%1) select %2 from seq_1_to_%3")
                .arg(columns.join(','), values.join(','))
                .arg(records));

    BureauLauncher sim;
    if (!sim.start({"--state", dir.filePath("state.jsonl")})) {
        std::fprintf(stderr, "bureau-sim: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    TIniFile(dir.filePath("perigate.ini")).WriteString("perigate", "Default", sim.address());
    NetTaxLoginName = "bench";

    auto start = Clock::now();
    TMySQLQuery select(&DM->mysqlsrvrscxz);
    select.SetSQL("select id," + columns.join(',') + " from bdc_sjsc_temp order by id");
    select.Open();
    qsizetype chars = 0;
    for (select.First(); !select.Eof(); select.Next())
        for (int c = 0; c <= 50; ++c)
            chars += select.Fields(c).AsString().size();
    select.Close();
    const double baseline = msSince(start);

    start = Clock::now();
    QString result;
    const bool ok = UploadStagedRows("0", result, DM->mysqlqryscxz, "1336421");
    const double upload = msSince(start);
    const int packets = (records + kUploadPacketRecords - 1) / kUploadPacketRecords;
    std::printf("records %d, packets %d, upload %s (%s)\n", records, packets, ok ? "accepted" : "failed",
                qPrintable(result));
    std::printf("baseline: one SELECT of the rows (%lld characters)\n", (long long)chars);
    bench::printRatio("upload through perigate", upload, baseline, 3);
    std::printf("pause after accepted packets       %9.1f ms  (%d x 100 ms in the field, not included)\n",
                packets * 100.0, packets);
    return ok ? 0 : 1;
}
