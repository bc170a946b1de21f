// Fills the project manager tree with 10,000 reports in 500 folders five
// levels deep, and adds 2,000 files to one folder at once; next to a bare
// QTreeWidget filled with as many items. Prints the figures.
//   bench_projectbar [reports] [rounds]
// The folders grow with the reports (one per 20), five levels deep.

#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "benchfigures.h"
#include "cdesignerapp.h"
#include "cprojectcommands.h"
#include "cprojectdoc.h"
#include "cprojectmanagerbar.h"
#include "designerprojects.h"
#include "messages.h"

namespace {

// Runs f once per round on the caller's thread and returns the smallest time in milliseconds, so a
// round slowed down by other work on the machine drops out. Rounds follow each other on the same
// objects, so each f has to clear or undo its own work. With no round at all the 1e300 start value
// would come back, so rounds must be at least 1.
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
int folderCount = 500;

// Replaces the contents of doc with folderCount folders and reportCount reports, so main has to
// set both counts before calling it. It leaves m_hItem of the new items alone.
void fillProject(CProjectDoc &doc)
{
    doc.DeleteAllItems();
    doc.SetName(QStringLiteral("基准项目"));
    // Five levels of folders, each below one of the level above.
    const int perLevel = folderCount / 5;
    for (int i = 0; i < folderCount; ++i) {
        auto *c = new CCategoryItem;
        c->m_strId = QString::number(i + 1);
        // Ids start at 1, hence the + 1. With 500 folders perLevel is 100: folder 250 has id 251
        // and parent id 151, which is folder 150 one level up, while the first 100 folders keep an
        // empty parent id.
        c->m_strParentId = i < perLevel ? QString() : QString::number((i - perLevel) + 1);
        c->m_strName = QStringLiteral("目录%1").arg(i);
        doc.GetCategories().append(c);
    }
    for (int i = 0; i < reportCount; ++i) {
        auto *r = new CReportItem;
        r->m_strName = QStringLiteral("报表%1.qbr").arg(i);
        r->m_strCategoryId = QString::number(i % folderCount + 1);
        r->m_strPath = QStringLiteral("sub\\报表%1.qbr").arg(i);
        doc.GetReports().append(r);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("TAVIMO_REGISTRY_DIR", dir.filePath(QStringLiteral("registry")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    QApplication qapp(argc, argv);
    reportCount = bench::sizeArgument(argc, argv, reportCount, "reports", 100);
    // Dividing before multiplying keeps the count a multiple of five, so the levels come out
    // equal: 1,050 reports give 10 * 5 = 50 folders, ten per level. Fewer than 100 reports would
    // give no folder and a division by zero in i % folderCount.
    folderCount = reportCount / 100 * 5;
    // atoi gives 0 for text that is not a number; the lower bound of 1 keeps bestMs from running
    // no round.
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    ui::ScriptedMessages messages;
    CDesignerApp app;
    app.m_strInstanceName = QStringLiteral("bench_projectbar");
    InstallDesignerProjects(app);
    if (!app.InitInstance({}))
        return 1;
    CProjectDoc &project = TheProject();
    CProjectCommands *commands = ProjectCommands();
    CProjectManagerBar *bar = ProjectBar(app.MainFrame());

    fillProject(project);
    const double fill = bestMs(rounds, [&] {
        // Clearing is inside the timed part, and the bare tree does the same, so both sides pay
        // for dropping the items of the round before.
        bar->m_wndTree->clear();
        commands->FillProjectTree();
    });
    QTreeWidget bare;
    const double bareFill = bestMs(rounds, [&] {
        bare.clear();
        QList<QTreeWidgetItem *> folders;
        const int perLevel = folderCount / 5;
        for (int i = 0; i < folderCount; ++i)
            folders << new QTreeWidgetItem(i < perLevel ? nullptr : folders[i - perLevel], QStringList{QString::number(i)});
        for (int i = 0; i < reportCount; ++i)
            new QTreeWidgetItem(folders[i % folderCount], QStringList{QString::number(i)});
        // The subtrees are built detached and only their roots are handed to the widget, which
        // then owns everything below them.
        for (int i = 0; i < perLevel; ++i)
            bare.addTopLevelItem(folders[i]);
    });

    QStringList files;
    for (int i = 0; i < 2000; ++i)
        files << dir.filePath(QStringLiteral("new%1.qbr").arg(i));
    // Answers the file request with the prepared paths. The lambda refers to files, so that list
    // must outlive the calls to OnAddFiles.
    app.m_filesChooser = [&](const FileDialogRequest &) { return files; };
    const double add = bestMs(rounds, [&] {
        CCategoryItem *folder = project.GetCategories().first();
        bar->m_hClickedItem = folder->m_hItem;
        bar->OnAddFiles();
        // Take them out again for the next round.
        QList<CReportItem *> &reports = project.GetReports();
        // Relies on the added reports standing at the end of the list. The tree item goes first,
        // since its pointer is read from the report; deleting it also takes it out of its parent.
        while (reports.size() > reportCount) {
            CReportItem *r = reports.takeLast();
            delete r->m_hItem;
            delete r;
        }
    });
    const double bareAdd = bestMs(rounds, [&] {
        auto *top = new QTreeWidgetItem(QStringList{QStringLiteral("x")});
        bare.addTopLevelItem(top);
        for (const QString &f : files)
            new QTreeWidgetItem(top, QStringList{f});
        // One sort after all 2,000 children are in; deleting top afterwards removes it and its
        // children from the widget.
        top->sortChildren(0, Qt::AscendingOrder);
        delete top;
    });
    std::printf("tree fill, %d reports in %d folders, and 2000 files added to one folder, next to a bare QTreeWidget "
                "(best of %d)\n", reportCount, folderCount, rounds);
    bench::printRatio("tree fill", fill, bareFill, 0);
    bench::printRatio("2000 files added to one folder", add, bareAdd, 0);
    return 0;
}
