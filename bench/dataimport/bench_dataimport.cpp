// Time of the Excel import of a 20,000-row persons workbook through its four
// stages (sheet into the work table, code look-ups, marks and duplicates with
// the final check, the insert), next to bare loads of the same rows into
// BDC_ZRRXXB on the same server: LOAD DATA LOCAL INFILE (when the server
// allows it) and multi-row inserts of 1,000 rows a statement.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_dataimport [rows]
#include <algorithm>
#include <cstdio>
#include <utility>

#include <QApplication>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "importchecks.h"
#include "importinsert.h"
#include "importmapping.h"
#include "importworktable.h"
#include "messages.h"
#include "mysqlquery.h"
#include "testdatabase.h"
#include "workbookreader.h"

namespace {

using bench::Clock;
using bench::msSince;

double secondsSince(Clock::time_point start)
{
    return msSince(start) / 1000;
}

// main sets it once from the argument before the workbook is written. The workbook, both baselines
// and the check of the written count rely on the same value.
int kRows = 20000;  // the size: rows of the sheet

// A run that did not import what it should: the benchmark stops.
struct Failure {
    QString what;
};

// The same i gives the same row each time, so the workbook and both baselines hold equal data. Row
// 7 has the number 110101000000000007, the name 姓名7, the sex 男 and the phone 13800000007. The
// values follow the heading in writeWorkbook, and the baselines pick them by index, so a column
// moved here must be moved there too.
QStringList personRow(int i)
{
    return {QStringLiteral("身份证"),
            QStringLiteral("110101%1").arg(i, 12, 10, QLatin1Char('0')),
            QStringLiteral("姓名%1").arg(i),
            i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
            QStringLiteral("花园路%1号").arg(i),
            QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')),
            QString(),
            QStringLiteral("中国"),
            QStringLiteral("大学"),
            QString(),
            QStringLiteral("19800101")};
}

bool writeWorkbook(const QString &file)
{
    lxw_workbook *wb = workbook_new(file.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "数据");
    const QStringList heading{"证件类型", "证件号", "姓名", "性别", "家庭地址", "手机号码", "单位电话", "国籍",
                              "文化程度", "家庭电话", "出生日期"};
    for (int c = 0; c < heading.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), heading[c].toUtf8().constData(), nullptr);
    for (int r = 0; r < kRows; ++r) {
        const QStringList row = personRow(r);
        // Empty values get no cell, so columns 6 and 9 have a heading and nothing below it. Row 0
        // is the heading, which puts person r on sheet row r + 1.
        for (int c = 0; c < row.size(); ++c)
            if (!row[c].isEmpty())
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), row[c].toUtf8().constData(), nullptr);
    }
    // libxlsxwriter writes the file when the workbook is closed, so this result tells whether
    // there is a file to import. Closing also frees wb and ws, which must not be used afterwards.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// An empty string becomes the bare word NULL instead of a quoted empty text. The quoting goes
// through DM, so this can be called only once main has built its TDM.
QString sqlText(const QString &s)
{
    return s.isEmpty() ? QStringLiteral("NULL") : DM->mysqlsrvrUpdate.QuoteString(s);
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A number below 1000 is raised to 1000; an argument that is not a whole number leaves 20000.
    kRows = bench::sizeArgument(argc, argv, kRows, "rows", 1000);
    ui::ScriptedMessages messages;

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    // The baselines write the codes 10, 156 and 1 directly, while the workbook holds only the
    // texts. These rows let the import find the same codes.
    db.exec(QStringLiteral("insert into BM_ZJLX (ZJLXBM, ZJLX) values (10, '身份证');"
                           "insert into BM_GJ (GJBM, GJ) values (156, '中国');"
                           "insert into bm_whcd (WHCDBM, WHCD) values (1, '大学');"));
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    OperatorId = QStringLiteral("7");
    TMySQLServer &server = DM->mysqlsrvrUpdate;
    const QString kind = ImportKinds()[0];

    // The directory and the workbook in it are deleted when dir goes out of scope. Each import run
    // opens the file again, so dir has to outlive them all.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("persons.xlsx"));
    if (!writeWorkbook(file)) {
        std::fprintf(stderr, "cannot write the workbook\n");
        return 1;
    }
    try {
        PrepareImportTables(server);

        // The import's four stages, and the baseline: multi-row inserts of
        // the same rows, 1,000 a statement. Each is run three times and the
        // run with the median whole time is shown, so one slow moment of the
        // server does not decide the ratio.
        struct Stages {
            // All times are in seconds. reading is a part of load, and marksOnly and duplicates
            // are parts of marks, so whole() leaves these three out; adding them would count that
            // time twice.
            double reading = 0, load = 0, codes = 0, marksOnly = 0, duplicates = 0, marks = 0, insert = 0;
            double whole() const { return load + codes + marks + insert; }
        };
        // Runs the four stages once on an emptied BDC_ZRRXXB. The delete comes before the clock
        // starts, and the clock is restarted for each stage.
        const auto importOnce = [&]() -> Stages {
            Stages s;
            db.exec(QStringLiteral("delete from BDC_ZRRXXB"));
            auto start = Clock::now();
            WorkbookSheet sheet;
            const auto reader = WorkbookReader::open(file);
            if (!reader || !reader->readSheet(0, sheet))
                throw Failure{QStringLiteral("cannot read the workbook")};
            // The clock runs on after this, so load covers reading as well, and the report gets
            // the time of the inserts as load - reading.
            s.reading = secondsSince(start);
            LoadSheetRows(server, OperatorId, sheet);
            s.load = secondsSince(start);

            start = Clock::now();
            TMySQLQuery columnsQuery(&server);
            // Fetching the column list counts towards the code look-ups, as the clock is already
            // running.
            OpenSheetColumns(columnsQuery, kind);
            const QList<ImportColumn> columns = ImportColumnsOf(columnsQuery);
            ConvertCodes(server, kind, columns, OperatorId);
            s.codes = secondsSince(start);

            start = Clock::now();
            CheckColumns(server, kind, columns, OperatorId);
            s.marksOnly = secondsSince(start);
            MarkDuplicatePersons(server, kind, columns, OperatorId);
            // Both figures come from one clock: marks done at 1.0 s and duplicates at 1.5 s give
            // 0.5 s here. If the stage ends at 1.8 s, the report shows the remaining 0.3 s as the
            // final check.
            s.duplicates = secondsSince(start) - s.marksOnly;
            const FinalCheckResult check = FinalCheck(server, kind, OperatorId);
            s.marks = secondsSince(start);
            if (!check.passed())
                throw Failure{QStringLiteral("final check: %1 (row %2)").arg(check.message, check.rowId)};

            start = Clock::now();
            const int written = ImportPersons(server, OperatorId);
            s.insert = secondsSince(start);
            // A run that wrote fewer or more rows than the baseline would make the ratio
            // meaningless, so it ends the benchmark.
            if (written != kRows)
                throw Failure{QStringLiteral("%1 rows written").arg(written)};
            return s;
        };
        // Building the SQL text is timed along with sending it; only the delete is left out.
        const auto multiRowOnce = [&]() -> double {
            db.exec(QStringLiteral("delete from BDC_ZRRXXB"));
            const auto start = Clock::now();
            for (int first = 0; first < kRows; first += 1000) {
                QStringList values;
                // The second condition cuts the last statement short: 2,500 rows make statements
                // of 1,000, 1,000 and 500.
                for (int i = first; i < first + 1000 && i < kRows; ++i) {
                    const QStringList r = personRow(i);
                    // The five texts are filled in by one arg call, which replaces the marks in a
                    // single pass, so a percent sign inside a value is not taken for another mark.
                    // Odd rows get 1 for 男, as in personRow.
                    values.append(QStringLiteral("(%1,10,%2,%3,%4,%5,NULL,156,1,NULL,19800101,2)")
                                      .arg(sqlText(r[2]), sqlText(r[1]),
                                           i % 2 ? QStringLiteral("1") : QStringLiteral("0"), sqlText(r[4]),
                                           sqlText(r[5])));
                }
                TMySQLQuery q(&server);
                q.SetSQL(QStringLiteral("INSERT INTO BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, JTDZ, SJHM, DWDHHM, GJBM, "
                                        "WHCDBM, JTDH, CSRQ, CSBJ) VALUES ")
                         + values.join(QLatin1Char(',')));
                q.ExecSQL();
            }
            return secondsSince(start);
        };
        QList<Stages> runs;
        QList<double> multiRows;
        // Import and baseline take turns, so a server that slows down gradually affects both.
        for (int run = 0; run < 3; ++run) {
            runs.append(importOnce());
            multiRows.append(multiRowOnce());
        }
        // Whole runs are sorted, not single stages, so the figures shown come from one run and add
        // up to its whole time. The baseline's median is picked separately and may be from another
        // round.
        std::sort(runs.begin(), runs.end(), [](const Stages &a, const Stages &b) { return a.whole() < b.whole(); });
        std::sort(multiRows.begin(), multiRows.end());
        const Stages median = runs[1];
        const double reading = median.reading, load = median.load, codes = median.codes;
        const double marksOnly = median.marksOnly, duplicates = median.duplicates, marks = median.marks;
        const double insert = median.insert, whole = median.whole();
        const double multiRow = multiRows[1];

        // Baseline: LOAD DATA LOCAL of the same rows, sent from memory as the
        // import sends its own, when the server takes local rows.
        db.exec(QStringLiteral("delete from BDC_ZRRXXB"));
        // The text is built before the clock starts, unlike that of the multi-row baseline. The
        // two empty phone columns are missing from the column list, so they take the table's
        // defaults.
        QByteArray tsv;
        for (int i = 0; i < kRows; ++i) {
            const QStringList r = personRow(i);
            tsv += QStringLiteral("%1\t10\t%2\t%3\t%4\t%5\t156\t1\t19800101\t2\n")
                       .arg(r[2], r[1], i % 2 ? QStringLiteral("1") : QStringLiteral("0"), r[4], r[5])
                       .toUtf8();
        }
        QString loadData;
        const auto start = Clock::now();
        // A refusal by the server is caught here and becomes a note in the report, so the figures
        // already measured are still printed. This load runs once, without a median.
        try {
            // The callback hands over all rows on its first call and leaves tsv empty, so a
            // further call returns an empty array.
            server.LoadLocalRows(QStringLiteral("LOAD DATA LOCAL INFILE 'persons' INTO TABLE BDC_ZRRXXB "
                                                "CHARACTER SET utf8mb4 "
                                                "(XM, ZJLXBM, ZJH, XB, JTDZ, SJHM, GJBM, WHCDBM, CSRQ, CSBJ)"),
                                 [&tsv] { return std::exchange(tsv, QByteArray()); });
            loadData = QStringLiteral("%1 s").arg(secondsSince(start), 0, 'f', 2);
        } catch (const DbError &e) {
            loadData = QStringLiteral("not allowed here (%1)").arg(e.Message());
        }

        std::printf("persons import of %d rows (.xlsx), median of 3:\n", kRows);
        std::printf("  1 workbook into TEMP_DR           %7.2f s\n", load);
        std::printf("    (reading the workbook %.2f s, inserts %.2f s)\n", reading, load - reading);
        std::printf("  2 code look-ups                   %7.2f s\n", codes);
        std::printf("  3 marks, duplicates, final check  %7.2f s\n", marks);
        std::printf("    (marks %.2f s, duplicates %.2f s, final check %.2f s)\n", marksOnly, duplicates,
                    marks - marksOnly - duplicates);
        std::printf("  4 insert into BDC_ZRRXXB          %7.2f s\n", insert);
        std::printf("  whole import                      %7.2f s\n", whole);
        std::printf("baselines, same rows, same server:\n");
        std::printf("  multi-row INSERT, 1,000 a statement %5.2f s  (import / baseline: %.1fx)\n", multiRow,
                    whole / multiRow);
        std::printf("  LOAD DATA LOCAL INFILE            %s\n", qPrintable(loadData));
        // The stages are in seconds and printRatio takes milliseconds. The goal is 3 here instead
        // of the default 2.
        bench::printRatio("whole import", whole * 1000, multiRow * 1000, 3);
    } catch (const DbError &e) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.Message()));
        return 1;
    } catch (const Failure &f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.what));
        return 1;
    }
    return 0;
}
