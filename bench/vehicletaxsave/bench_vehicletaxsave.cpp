// Time of saving a 10,000-row vehicle-tax batch (one transaction, one INSERT
// per row) next to a bare multi-row INSERT of the same rows, and of its
// check-result workbook (every twentieth cell red) next to plain libxlsxwriter
// writes of the same cells.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_vehicletaxsave [rows]
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include "benchfigures.h"
#include "checkworkbook.h"
#include "clientdataset.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "testdatabase.h"
#include "texthelpers.h"
#include "vehicletaxbatch.h"
#include "vehicletaxrows.h"
#include "vehicletaxsample.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

int kRows = 10000;  // the size
constexpr int kRuns = 3;
// The default 10,000 rows take 20 statements, all inside one transaction.
constexpr int kChunk = 500;  // rows per statement of the bare insert

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kRows = bench::sizeArgument(argc, argv, kRows, "rows");
    ui::ScriptedMessages messages;

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    db.exec(QStringLiteral("INSERT INTO bm_zjlx (ZJLXBM, ZJLX, QYBJ) VALUES (10, '身份证', 1);"
                           "INSERT INTO bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM, QYBJ) VALUES "
                           "(1116102, '乘用车', 360, 1, 1, 1, 1)"));
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    OperatorId = QStringLiteral("7");
    FillVehicleKinds();

    QList<QStringList> sheet;
    // Built once before the clock, so the runs all work on the same rows.
    for (int n = 1; n <= kRows; ++n)
        sheet << ValidVehicleTaxRow(n);
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // Selecting by the shared column list gives the buffer the very fields that are later looked
    // up by name from the same list.
    q.SetSQL(QStringLiteral("select ") + VehicleTaxColumnList() + QStringLiteral(" from zs_ccdkdj where 1=0"));
    q.Open();
    TClientDataSet rows;
    rows.LoadFrom(q);
    QStringList entries;
    // Fills the row buffer and one entry for each row. The loop below overwrites the text of the
    // entries, so only their number matters here.
    AppendVehicleTaxRows(sheet, {QStringLiteral("20250110"), OperatorId, QStringLiteral("101010123")},
                         LoadVehicleTaxLookups(q), rows, entries);
    // every twentieth of the 30 cells red: one column a row, a second on every other row
    for (int i = 0; i < entries.size(); ++i) {
        // An entry is the row number, a bar, then column numbers each ended by '~'. For i = 0 this
        // gives "1|1~" and the next step makes it "1|1~16~"; i = 1 stays "2|2~".
        entries[i] = QStringLiteral("%1|%2~").arg(i + 1).arg(i % 30 + 1);
        // The second column lies 15 places on, wrapping at 30, so it never equals the first: i =
        // 20 gives "21|21~6~". With 10,000 rows that is 15,000 marks on 300,000 cells, the 5%
        // printed at the end.
        if (i % 2 == 0)
            entries[i] += QStringLiteral("%1~").arg((i + 15) % 30 + 1);
    }
    const VehicleTaxUnit unit{QStringLiteral("3301000001"), QStringLiteral("330100000001"), QStringLiteral("33010000")};
    // The separator must match the list's exactly, comma and space, or the names would not come
    // apart and the lookups by name would fail.
    const QStringList columns = VehicleTaxColumnList().split(QStringLiteral(", "));

    std::vector<double> save, bare, workbook, plain;
    QTemporaryDir dir;
    for (int run = 0; run < kRuns; ++run) {
        // Both inserts start from an empty table, and the deletes stay outside the clock.
        db.exec(QStringLiteral("delete from zs_ccdkdj"));
        auto start = Clock::now();
        SaveVehicleTaxRows(DM->mysqlsrvrTotal, rows, unit);
        save.push_back(msSince(start));

        db.exec(QStringLiteral("delete from zs_ccdkdj"));
        start = Clock::now();
        {
            // The inner block ends the query's life before the clock is read, so its cleanup
            // counts as part of the bare insert.
            TMySQLQuery ins(&DM->mysqlsrvrTotal);
            ins.SetSQL(QStringLiteral("begin;"));
            ins.ExecSQL();
            // The last statement may be shorter: 1,200 rows give chunks starting at 1, 501 and
            // 1001, the last with 200 rows.
            for (int first = 1; first <= kRows; first += kChunk) {
                QStringList tuples;
                // Placeholders are named by place in the chunk and column, so row 501 starts again
                // at :P0_0. The loop that binds the values must use the same r - first.
                for (int r = first; r < first + kChunk && r <= kRows; ++r) {
                    QStringList names;
                    for (int c = 0; c < columns.size(); ++c)
                        names << QStringLiteral(":P%1_%2").arg(r - first).arg(c);
                    tuples << QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
                }
                ins.SetSQL(QStringLiteral("insert into zs_ccdkdj (") + columns.join(QLatin1Char(','))
                           + QStringLiteral(") values ") + tuples.join(QLatin1Char(',')));
                for (int r = first; r < first + kChunk && r <= kRows; ++r) {
                    // Record numbers start at 1, which is why r runs from 1 to kRows. This moves
                    // the cursor of the shared buffer.
                    rows.SetRecNo(r);
                    for (int c = 0; c < columns.size(); ++c)
                        ins.SetParam(QStringLiteral("P%1_%2").arg(r - first).arg(c), rows.FieldValue(columns.at(c)));
                }
                ins.ExecSQL();
            }
            ins.SetSQL(QStringLiteral("commit;"));
            ins.ExecSQL();
        }
        bare.push_back(msSince(start));

        start = Clock::now();
        QString error;
        if (!WriteCheckWorkbookFile(dir.filePath(QStringLiteral("check.xlsx")), rows, entries, &error)) {
            std::fprintf(stderr, "workbook: %s\n", qPrintable(error));
            return 1;
        }
        workbook.push_back(msSince(start));

        start = Clock::now();
        lxw_workbook *book = workbook_new(dir.filePath(QStringLiteral("plain.xlsx")).toUtf8().constData());
        lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
        // libxlsxwriter counts rows from 0, so the data starts on the sheet's second row and the
        // first stays blank.
        lxw_row_t r = 1;
        // The bare insert left the cursor on the last row, so the walk has to go back to the
        // first. Fields 3 to 33 land in sheet columns 0 to 30.
        for (rows.First(); !rows.Eof(); rows.Next(), ++r)
            for (int c = 3; c < 34; ++c)
                worksheet_write_string(ws, r, lxw_col_t(c - 3), rows.FieldString(columns.at(c)).toUtf8().constData(),
                                       nullptr);
        // libxlsxwriter assembles the file and frees the book on close, so the close must come
        // before the clock is read, and neither book nor ws may be used after it.
        workbook_close(book);
        plain.push_back(msSince(start));
    }
    std::printf("vehicle-tax batch of %d rows, median of %d runs: the save (one transaction) next to a bare multi-row "
                "INSERT (%d a time), the check-result workbook (5%% red) next to plain libxlsxwriter cells\n", kRows, kRuns,
                kChunk);
    bench::printRatio("save", median(save), median(bare));
    bench::printRatio("check-result workbook", median(workbook), median(plain), 0);
    return 0;
}
