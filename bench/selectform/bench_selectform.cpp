// Opening the selection dialog on 100,000 natural persons and one search in
// it, next to the bare SELECT of the rows the grid shows and of the whole list.
// The dialog reads a page and a count, so it must open in about the time of
// its first page, not of the whole table.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_selectform [persons]
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTableView>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "selectlist.h"
#include "testdatabase.h"
#include "tfrmselect.h"

namespace {

using bench::Clock;
using bench::msSince;


constexpr int kRuns = 7;

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The offscreen platform's notes on window hints are no figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    const int persons = bench::sizeArgument(argc, argv, 100000, "persons");
    ui::ScriptedMessages messages;

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    auto start = Clock::now();
    db.exec(QStringLiteral("insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ, CSBJ) "
                           "select concat('姓名', seq), 1 + seq mod 3, lpad(seq, 18, '0'), seq mod 2, 156, 1, 19800101, "
                           "2 * (seq mod 2) from seq_1_to_%1")
                .arg(persons));
    std::printf("fixture: %d persons\n", persons);
    bench::printTime("fixture", msSince(start));

    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    InitProgramDir(QDir::tempPath());
    OperatorId = QStringLiteral("1");

    auto params = [] {
        SelectParams.Title = QStringLiteral("自然人列表");
        SelectParams.TableName = QStringLiteral("BDC_ZRRXXB");
        SelectParams.SearchCaptions = QStringLiteral("证件号,姓名");
        SelectParams.SearchCount = 2;
        SelectParams.Fields = QStringLiteral("ZJH,XM,ZJLXBM");
        SelectParams.Where = QStringLiteral(" (BDC_ZRRXXB.CSBJ=0 or BDC_ZRRXXB.CSBJ=2) ");
        SelectParams.ShowTempHouse = 0;
    };
    int shownRows = 0;
    const double open = bench::medianOf(kRuns, [&] {
        params();
        Frmselect = new TFrmselect;
        Frmselect->show();
        QApplication::processEvents();
        shownRows = Frmselect->Model()->rowCount();
        delete Frmselect;
    });

    int found = 0;
    params();
    Frmselect = new TFrmselect;
    Frmselect->show();
    QApplication::processEvents();
    const double search = bench::medianOf(kRuns, [&] {
        Frmselect->findChild<QComboBox *>(QStringLiteral("cbb1"))->setCurrentIndex(0);
        Frmselect->findChild<QLineEdit *>(QStringLiteral("edt1"))->setText(QStringLiteral("12345"));
        Frmselect->btnSelectClick();
        QApplication::processEvents();
        found = Frmselect->Model()->rowCount();
    });
    // Scrolling to the end reads the last page only.
    const double lastPage = bench::medianOf(1, [&] {
        Frmselect->findChild<QLineEdit *>(QStringLiteral("edt1"))->clear();
        Frmselect->btnSelectClick();
        Frmselect->SetCurrentRow(Frmselect->Model()->rowCount() - 1);
        QApplication::processEvents();
    });
    const QString columns = Frmselect->Statement().Columns;
    // The dialog's own FROM: its columns name the look-up tables it joins.
    const QString fromTables = Frmselect->Statement().From;
    delete Frmselect;

    TMySQLQuery q(&DM->mysqlsrvrSelect);
    auto bare = [&](const QString &sql) {
        return bench::medianOf(kRuns, [&] {
            q.Close();
            q.SetSQL(sql);
            q.Open();
        });
    };
    const QString from = QStringLiteral(" from ") + fromTables + QStringLiteral(" where (BDC_ZRRXXB.CSBJ=0 or BDC_ZRRXXB.CSBJ=2)");
    const double barePage = bare(QStringLiteral("select ") + columns + from + QStringLiteral(" limit 200"));
    const double bareSearch = bare(QStringLiteral("select ") + columns + from
                                   + QStringLiteral(" and BDC_ZRRXXB.ZJH like '%12345%' order by BDC_ZRRXXB.ZJH limit 200"));
    const double bareAll = bare(QStringLiteral("select ") + columns + from);
    const double bareCount = bare(QStringLiteral("select count(*)") + from);

    std::printf("list of %d rows (median of %d runs): the dialog opens on a page and a count, next to the bare SELECT "
                "of the rows shown and the count of the list\n", shownRows, kRuns);
    bench::printRatio("dialog open", open, barePage + bareCount);
    std::printf("  (the bare SELECT of the whole list: %.1f ms)\n", bareAll);
    std::printf("search \"12345\" on 证件号: %d rows, next to the bare SELECT of the rows shown\n", found);
    bench::printRatio("dialog search", search, bareSearch);
    bench::printTime("jump to the last row after an empty search", lastPage);
    return 0;
}
