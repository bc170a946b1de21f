// Saving 1,000 new client-supplied material rows from the entry form's buffer,
// next to 1,000 bare parameterised INSERTs in one transaction. The save counts
// each row's key before it inserts, so it costs about two statements a row.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_entryrows [rows]
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>

#include "benchfigures.h"
#include "clientdataset.h"
#include "datamodule.h"
#include "entryrows.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

// Not a constant: main passes it as the default size and then overwrites it with the size from the
// command line.
int kRows = 1000;  // the size
constexpr int kRuns = 5;

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering makes each finished line appear at once, even when the output goes to a pipe
    // or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    kRows = bench::sizeArgument(argc, argv, kRows, "rows");
    ui::ScriptedMessages messages;

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    // The project row J1 that both the bare INSERTs and the entered rows refer to.
    db.exec(QStringLiteral("insert into bdc_jzxmdjb (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, CBFSBM, "
                           "JZXMNM_ZBGC, JZXMNM_SJ, JSFSBM, CZRQ, CZYBM) values ('J1', 'J1', 1, 1, 'a', 1, 1, 1, 1, 'J1', "
                           "'J1', 1, 20240101, 1)"));
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }

    std::vector<double> bare, save;
    for (int run = 0; run < kRuns; ++run) {
        // Both ways start from an emptied table in every run, and the bare way can use the numbers
        // 1 to kRows again each time.
        db.exec(QStringLiteral("delete from zs_bdc_jgcmxb_tmp"));
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        auto start = Clock::now();
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        const QString insert = QStringLiteral("insert into ZS_BDC_JGCMXB_TMP (CZRQ, CZYBM, SBH, XH, JZXMNM, CLMC, JE) "
                                              "values (20260101, 1, 1, :XH, 'J1', :CLMC, :JE)");
        for (int i = 1; i <= kRows; ++i) {
            // The text is set again for each row, so that cost is part of the bare figure. Row 3
            // gets XH 3 and the amount 3.25.
            q.SetSQL(insert);
            q.SetParam(QStringLiteral("XH"), i);
            q.SetParam(QStringLiteral("CLMC"), QStringLiteral("料%1").arg(i));
            q.SetParam(QStringLiteral("JE"), QStringLiteral("%1.25").arg(i));
            q.ExecSQL();
        }
        q.SetSQL(QStringLiteral("commit;"));
        q.ExecSQL();
        bare.push_back(msSince(start));

        // Has to come before the load below, so that the bare rows just inserted are not there to
        // be read into the buffer.
        db.exec(QStringLiteral("delete from zs_bdc_jgcmxb_tmp"));
        TClientDataSet rows;
        QSet<QString> responsible;
        LoadEntryRows(DM->mysqlsrvrSelect, rows, EntryKind::Materials, responsible);
        // Fills the buffer with the same names and amounts as the bare rows. Each row is posted
        // first and then completed with its number i.
        for (int i = 1; i <= kRows; ++i) {
            rows.Append();
            rows.SetFieldValue(QStringLiteral("jzxmnm"), QStringLiteral("J1"));
            rows.SetFieldValue(QStringLiteral("jzxmmc"), QStringLiteral("J1"));
            rows.SetFieldValue(QStringLiteral("clmc"), QStringLiteral("料%1").arg(i));
            rows.SetFieldValue(QStringLiteral("je"), QStringLiteral("%1.25").arg(i));
            rows.Post();
            CompleteEntryRow(rows, i, EntryKind::Materials, QStringLiteral("123456789"));
        }
        // The clock starts only now, so loading and filling the buffer are not counted, just the
        // save.
        start = Clock::now();
        // A refused save ends the whole benchmark, as its time would mean nothing. The reason is
        // taken from the message texts collected in place of dialogs.
        if (!SaveEntryRows(DM->mysqlsrvrSelect, rows, EntryKind::Materials, QStringLiteral("20260102"),
                           QStringLiteral("7"), QStringLiteral("123456789"), responsible)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(messages.texts().join(QLatin1Char(' '))));
            return 1;
        }
        save.push_back(msSince(start));
    }
    // Each run adds one time to either list, so with five runs the median is the third smallest
    // and a single slow run does not move it.
    std::printf("entry form save of %d new rows, next to as many prepared INSERTs in one transaction (median of %d)\n",
                kRows, kRuns);
    // The save counts each row's key before it inserts: two statements a row.
    bench::printRatio("save of the entered rows", median(save), median(bare), 0);
    return 0;
}
