// "查询" and "下一个" of the address picker on an address tree of 50,000
// nodes six levels deep, next to the bare SELECT of the matches. Locating a
// match opens only the chain of its parents, so a search costs about the
// matches' SELECT plus a few small reads per level, whatever the tree's size.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_addresspicker [nodes]
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "testdatabase.h"
#include "tfrmdzbmxz.h"

namespace {

using bench::Clock;
using bench::msSince;


constexpr int kRuns = 7;
constexpr int kBranches = 6;
constexpr int kDepth = 6;

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    const int nodes = bench::sizeArgument(argc, argv, 50000, "addresses");
    ui::ScriptedMessages messages;

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    // Breadth first: six top-level addresses with six children each, level by
    // level, until the count is reached (the sixth level is partly filled).
    auto start = Clock::now();
    struct Row { int code, parent, level; };
    std::vector<Row> rows;
    rows.reserve(size_t(nodes));
    for (int i = 1; i <= kBranches && int(rows.size()) < nodes; ++i)
        rows.push_back({i, i, 1});
    for (size_t i = 0; i < rows.size() && int(rows.size()) < nodes; ++i) {
        if (rows[i].level == kDepth)
            break;
        for (int b = 0; b < kBranches && int(rows.size()) < nodes; ++b)
            rows.push_back({int(rows.size()) + 1, rows[i].code, rows[i].level + 1});
    }
    QString sql;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        sql += QStringLiteral("%1(%2, '地址%2', %3, %4, %5, %3, 1)")
                   .arg(sql.isEmpty() ? QString() : QStringLiteral(","))
                   .arg(r.code)
                   .arg(r.level)
                   .arg(r.parent)
                   .arg(r.level == kDepth ? 1 : 0);
        if ((i + 1) % 5000 == 0 || i + 1 == rows.size()) {
            db.exec(QStringLiteral("insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ, QYBJ) values ") + sql);
            sql.clear();
        }
    }
    std::printf("fixture: %zu addresses, %d levels\n", rows.size(), rows.back().level);
    bench::printTime("fixture", msSince(start));

    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    InitProgramDir(QDir::tempPath());

    // Addresses on three levels: "地址500" matches 500, 5000..5009 and 50000.
    const QString text = QStringLiteral("地址%1").arg(int(rows.size()) / 100);
    auto fresh = [] {
        delete Frmdzbmxz;
        Frmdzbmxz = new TFrmdzbmxz;
        Frmdzbmxz->show();
        QApplication::processEvents();
    };
    fresh();
    Frmdzbmxz->findChild<QLineEdit *>(QStringLiteral("edt1"))->setText(text);
    QString label;
    const double search = bench::medianOf(kRuns, [&] {
        Frmdzbmxz->btn2Click();
        label = Frmdzbmxz->findChild<QLabel *>(QStringLiteral("lbl2"))->text();
    });
    std::vector<double> nexts;
    for (int i = 0; i < kRuns; ++i) {
        Frmdzbmxz->btn2Click();
        const auto t = Clock::now();
        Frmdzbmxz->btn1Click();
        nexts.push_back(msSince(t));
    }
    const double next = bench::median(nexts);
    // The same on a tree that is built anew for each run (no node loaded yet).
    const double cold = bench::medianOf(kRuns, [&] {
        Frmdzbmxz->BuildRoot();
        Frmdzbmxz->btn2Click();
    });
    delete Frmdzbmxz;

    TMySQLQuery q(&DM->mysqlsrvrSelect);
    const double bare = bench::medianOf(kRuns, [&] {
        q.Close();
        q.SetSQL(QStringLiteral("select DZBM from bm_DZ where dz like :DZ and QYBJ=1 order by DZBM"));
        q.SetParam(QStringLiteral("DZ"), QStringLiteral("%") + text + QStringLiteral("%"));
        q.Open();
    });

    std::printf("search \"%s\": %s (median of %d runs), next to the bare SELECT of the matches\n", qPrintable(text),
                qPrintable(label), kRuns);
    bench::printRatio("search, tree loaded before", search, bare);
    // A fresh tree reads the chain of parents of each match as well.
    bench::printRatio("search, fresh tree", cold, bare, 0);
    bench::printTime("next match", next);
    return 0;
}
