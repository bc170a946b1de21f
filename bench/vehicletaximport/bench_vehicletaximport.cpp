// Time of the vehicle-tax import of a 10,000-row sheet (.xlsx): the dialog's
// whole load (workbook read, code tables, conversion, the checks, the rows
// into the caller's buffer) next to the bare reader over the same file, and
// the conversion and checks alone.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_vehicletaximport [rows]
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include "benchfigures.h"
#include "clientdataset.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "testdatabase.h"
#include "texthelpers.h"
#include "tfrmsjdr.h"
#include "vehicletaxrows.h"
#include "workbookreader.h"
#include "xlsxexport.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

// This is only the default. main replaces it with the command-line size before the sheet is built.
int kRows = 10000;  // the size
constexpr int kRuns = 5;

// Rows of an insurer's batch: mostly cars that pass, every seventh with a
// fault, every eleventh a truck.
QVariant cell(int row, int column)
{
    // Rows count from 0, so rows 0, 11 and 22 are trucks. Row 0 and row 77 are trucks and also
    // lack the value of column 8.
    const bool truck = row % 11 == 0;
    switch (column) {
    case 0: return row + 1;
    case 1: return QStringLiteral("PDAA2025%1").arg(row, 6, 10, QLatin1Char('0'));
    case 3: return 10;
    case 4: return QStringLiteral("1101011990%1").arg(row, 8, 10, QLatin1Char('0'));
    case 5: return QStringLiteral("车主%1").arg(row);
    case 6: return QStringLiteral("京A%1").arg(row, 5, 10, QLatin1Char('0'));
    case 7: return QStringLiteral("LVSHCAMB1CE%1").arg(row, 6, 10, QLatin1Char('0'));
    case 8: return row % 7 == 0 ? QVariant() : QVariant(QStringLiteral("E%1").arg(row));
    case 9: return QStringLiteral("大众FV7160");
    // An invalid QVariant stands for an empty cell. Rows 0, 7, 14 and so on get one, which is
    // 1,429 of the default 10,000.
    case 10: return 20240115;
    case 11: return truck ? QStringLiteral("商用货车") : QStringLiteral("乘用车");
    case 12: return truck ? 1116220 : 1116102;
    case 13: return 1.6;
    case 14: return 5;
    case 15: return 1.5;
    case 16: return 20250110;
    case 17: return 20250101;
    case 18: return 20250331;
    case 19: return truck ? 96 : 360;
    // The amounts agree with the other cells of the row: a car at 360 a year for January to March
    // gives 360 * 3 / 12 = 90, a truck at 96 with the 1.5 of column 15 gives 96 * 1.5 * 3 / 12 =
    // 36. Change the dates, rate or weight and these must change too.
    case 20: case 27: case 29: return truck ? 36 : 90;
    case 25: case 28: return 0;
    // Columns 2, 21 to 24, 26 and 30 stay empty.
    default: return {};
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that. A value from the caller is kept.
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
    // The codes here are the ones cell() writes in columns 3 and 12, and the rates 360 and 96
    // match its column 19. They must be in place before the code tables are loaded.
    db.exec(QStringLiteral(
        "INSERT INTO bm_zjlx (ZJLXBM, ZJLX, QYBJ) VALUES (10, '身份证', 1);"
        "INSERT INTO bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM, QYBJ) VALUES "
        "(1116102, '乘用车', 360, 1, 1, 1, 1), (1116220, '商用货车', 96, 1, 1, 1, 1)"));
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    OperatorId = QStringLiteral("7");
    FillVehicleKinds();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("batch.xlsx"));
    XlsxGridExport grid;
    // Columns 0 to 30 make 31, the range cell() is written for.
    for (int c = 0; c <= 30; ++c)
        grid.columns.append({QStringLiteral("列%1").arg(c), false, {}});
    grid.rowCount = kRows;
    grid.cell = cell;
    QString error;
    if (!WriteXlsxGrid(file, grid, &error)) {
        std::fprintf(stderr, "workbook: %s\n", qPrintable(error));
        return 1;
    }

    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // The condition is never true, so the query brings the columns of the table and no rows, and
    // the buffer starts empty with the right fields.
    q.SetSQL(QStringLiteral("select * from zs_ccdkdj where 1=0"));
    q.Open();
    TClientDataSet target;
    target.LoadFrom(q);

    std::vector<double> bare, checks, load;
    // Declared outside the loop because the bare read fills it and the checks pass then converts
    // the same rows without opening the file again.
    WorkbookSheet sheet;
    for (int run = 0; run < kRuns; ++run) {
        auto start = Clock::now();
        const auto reader = WorkbookReader::open(file);
        if (!reader || !reader->readSheet(0, sheet)) {
            std::fprintf(stderr, "cannot read the workbook\n");
            return 1;
        }
        bare.push_back(msSince(start));

        start = Clock::now();
        const VehicleTaxLookups lookups = LoadVehicleTaxLookups(q);
        QStringList entries;
        target.EmptyDataSet();
        AppendVehicleTaxRows(sheet.rows, {QStringLiteral("20250110"), OperatorId, QStringLiteral("101010123")}, lookups,
                             target, entries);
        checks.push_back(msSince(start));

        // Emptied before the clock starts, so the rows of the checks pass neither count in the
        // time nor remain for the row count below.
        target.EmptyDataSet();
        start = Clock::now();
        frmsjdr = new Tfrmsjdr;
        frmsjdr->TableName = QStringLiteral("ZS_CCDKDJ");
        frmsjdr->TargetDataSet = &target;
        // Returns the prepared file in place of a file prompt, which nobody could answer here. It
        // must be set before the browse click.
        frmsjdr->ChooseOpenFile = [&file](const QString &) { return file; };
        frmsjdr->btnBrowseClick();
        frmsjdr->btnImportClick();
        // Taken before the dialog is closed, so tearing it down is not part of the figure.
        load.push_back(msSince(start));
        if (frmsjdr)
            frmsjdr->close();
        // No event loop runs in this program, so objects given to deleteLater would pile up over
        // the runs unless their deletion is forced here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A run counts only if each sheet row gave one buffer row and one entry, passing rows
        // included. A load that stopped early would otherwise look fast.
        if (target.RecordCount() != kRows || ImportErrorList.size() != kRows) {
            std::fprintf(stderr, "load gave %d rows: %s\n", target.RecordCount(), qPrintable(messages.texts().join(' ')));
            return 1;
        }
    }
    int faulty = 0;
    // The list has one entry for each row, and only those with a '~' name a fault. It holds the
    // result of the last run.
    for (const QString &e : ImportErrorList)
        faulty += e.contains(QLatin1Char('~')) ? 1 : 0;
    std::printf("vehicle-tax import of %d rows (.xlsx, %d faulty), median of %d runs, next to the bare reader (open and "
                "read the sheet)\n", kRows, faulty, kRuns);
    bench::printRatio("dialog load (connect and import)", median(load), median(bare), 3);
    bench::printTime("  conversion, checks, buffer rows", median(checks));
    return 0;
}
