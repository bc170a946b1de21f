// Opens and saves a project of 10,000 reports, 500 categories and 50 data
// sources, next to one bare QXmlStreamReader pass over the same file; then
// selects all of 20,000 visible tree items with Ctrl+A and with a Shift+click,
// next to QTreeWidget::selectAll. Prints the figures.
//   bench_projects [reports] [rounds]
// The categories (one per 20 reports) and the tree (two items per report)
// grow with the reports.

#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "benchfigures.h"
#include "cprojectdoc.h"
#include "ctreectrlex.h"

namespace {

// Gives the fastest of the rounds in milliseconds. Whatever f constructs and destroys inside
// itself is part of the measured time, and rounds below 1 would return the 1e300 start value.
template <typename F>
double bestMs(int rounds, F &&f)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

int reportCount = 10000;
int categoryCount = 500;

// Appends to whatever doc already holds and clears nothing, so it is meant for one call on a new
// document, after the counts are set.
void fillProject(CProjectDoc &doc)
{
    doc.SetName(QStringLiteral("基准项目"));
    for (int i = 0; i < categoryCount; ++i) {
        auto *c = new CCategoryItem;
        c->m_strId = QString::number(i + 1);
        // Ten categories share a parent: categories 10 to 19 hang below id 2, and category 57
        // below id 6, which is category 5. The parent comes earlier in the list in each case, so
        // no cycle can arise; category 0 is the only root.
        c->m_strParentId = i ? QString::number(i / 10 + 1) : QString();
        c->m_strName = QStringLiteral("目录%1").arg(i);
        doc.GetCategories().append(c);
    }
    for (int i = 0; i < reportCount; ++i) {
        auto *r = new CReportItem;
        r->m_strName = QStringLiteral("报表%1.qbr").arg(i);
        r->m_strDescription = QStringLiteral("月度报表 %1").arg(i);
        r->m_strCategoryId = QString::number(i % categoryCount + 1);
        r->m_strPath = QStringLiteral("sub%1\\报表%2.qbr").arg(i % categoryCount).arg(i);
        doc.GetReports().append(r);
    }
    for (int i = 0; i < 50; ++i) {
        auto *d = new CDataSourceItem;
        d->m_strName = QStringLiteral("conn%1").arg(i);
        // The single arg call fills both %1 marks, so server and password carry the same number.
        d->m_strConnectionString = QStringLiteral("Provider=SQLOLEDB;Data Source=srv%1;Password=pw%1").arg(i);
        d->m_strPassword = QStringLiteral("secret%1").arg(i);
        d->m_nDefault = i == 0 ? -1 : 0;
        doc.GetDataSources().append(d);
    }
}

}  // namespace

int main(int argc, char *argv[])
{
    // A platform set by the caller is kept and offscreen is the fallback. It must be settled
    // before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    reportCount = bench::sizeArgument(argc, argv, reportCount, "reports", 100);
    // 10,000 reports give 500 categories. Below 20 reports this would be zero, and fillProject
    // takes the remainder by it.
    categoryCount = reportCount / 20;
    // Each top item shows as 100 rows, itself and 99 children, so 10,000 reports make 200 top
    // items and 20,000 rows. At least one top item is needed, because the last one is looked up
    // and its child taken below.
    const int tops = reportCount / 50;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    qputenv("TAVIMO_REGISTRY_DIR", dir.filePath(QStringLiteral("config")).toUtf8());
    const QString path = dir.filePath(QStringLiteral("bench.prj"));

    CProjectDoc source;
    fillProject(source);
    // Supplies the path for the save; the open and the bare pass then read that same file, so
    // saving has to be measured first.
    CProjectDoc::s_askSavePath = [&] { return path; };
    const double save = bestMs(rounds, [&] { source.OnSaveDocument(); });
    const qint64 size = QFile(path).size();
    // A new document per round keeps one load from adding to another; its destruction is timed as
    // well.
    const double open = bestMs(rounds, [&] {
        CProjectDoc doc;
        doc.OnOpenDocument(path);
    });
    const double bare = bestMs(rounds, [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QXmlStreamReader xml(&f);
        qint64 attributes = 0;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement)
                attributes += xml.attributes().size();
        if (attributes == 0)
            std::puts("empty");
    });
    std::printf("project file: %lld bytes, %d reports, %d categories, 50 data sources; next to one bare "
                "QXmlStreamReader pass\n", size, reportCount, categoryCount);
    bench::printRatio("open", open, bare, 0);
    bench::printRatio("save", save, bare, 0);

    CTreeCtrlEx tree;
    tree.resize(400, 600);
    for (int i = 0; i < tops; ++i) {
        auto *top = new QTreeWidgetItem(QStringList{QStringLiteral("目录%1").arg(i)});
        for (int j = 0; j < 99; ++j)
            top->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("报表%1").arg(j)}));
        tree.addTopLevelItem(top);
    }
    tree.expandAll();
    tree.show();
    // Lets the pending show and layout events run now, so that they do not fall into the first
    // timed round.
    QApplication::processEvents();
    HTREEITEM first = tree.topLevelItem(0);
    // Child 98 is the 99th and last one, so the range from first to last spans all rows of the
    // expanded tree.
    HTREEITEM last = tree.topLevelItem(tops - 1)->child(98);
    int count = 0;
    // Starts from an empty selection each round. The count is part of the timed work here, whereas
    // the Shift+click is counted after its timing.
    const double ctrlA = bestMs(rounds, [&] {
        tree.DeselectAll(nullptr);
        tree.SelectAll(nullptr);
        count = tree.GetSelectedCount();
    });
    const double shift = bestMs(rounds, [&] {
        tree.DeselectAll(nullptr);
        // Puts the current item back at the top, so each round extends over the full range instead
        // of starting where the previous one ended.
        tree.setCurrentItem(first);
        tree.MoveCaret(last, CMultiSelTreeCtrl::CaretAction::ByMouse, Qt::ShiftModifier);
    });
    // Reads the selection the last round left behind; printed next to the row count, it shows
    // whether the range was really covered.
    const int shiftCount = tree.GetSelectedCount();
    QTreeWidget plain;
    // With the default single selection, selectAll on a QTreeWidget returns without selecting
    // anything, and the baseline would measure nothing.
    plain.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int i = 0; i < tops; ++i) {
        auto *top = new QTreeWidgetItem(QStringList{QStringLiteral("目录%1").arg(i)});
        for (int j = 0; j < 99; ++j)
            top->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("报表%1").arg(j)}));
        plain.addTopLevelItem(top);
    }
    plain.expandAll();
    const double baseline = bestMs(rounds, [&] {
        plain.clearSelection();
        plain.selectAll();
    });
    std::printf("tree: %d visible items; Ctrl+A selects %d, a Shift+click %d; next to QTreeWidget::selectAll\n",
                tops * 100, count, shiftCount);
    bench::printRatio("Ctrl+A and count", ctrlA, baseline, 0);
    bench::printRatio("Shift+click range", shift, baseline, 0);
    return 0;
}
