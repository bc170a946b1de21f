/*
 * Shows the open project as a tree and carries out the commands of its context menus. Each node
 * stores a kind and a pointer to its record, and the record points back at its node, while the
 * project's lists hold the records. A right or double click stores the item in m_hClickedItem; the
 * handlers work on that item or, through TargetItems, on the selected nodes of the same kind.
 * Handlers that change the project update list and tree together and then set the modified flag.
 * Because deleting nodes could leave m_hClickedItem dangling, the removing handlers reset it.
 */
#include "cprojectmanagerbar.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

#include "cchildframe.h"
#include "cdesignerapp.h"
#include "cdesignerview.h"
#include "cmainframe.h"
#include "cpathstring.h"
#include "cprojectcommands.h"
#include "cprojectdoc.h"
#include "cprojectitemdlgs.h"
#include "cqbrdesignerview.h"
#include "cqbreaderdoc.h"
#include "creportquerydlg.h"
#include "designerstrings.h"
#include "messages.h"
#include "qbdesigner.h"

namespace {

void say(int id)
{
    ui::showMessage({DesignerTitle(), LoadResString(id), ui::Icon::Warning, ui::Buttons::Ok});
}

// Maps the tree's image numbers to standard icons. Folders use 11 and 12, reports 13 and the
// default data source 6; the 25 of an ordinary data source has no case of its own and takes the
// drive icon at the end.
QIcon makeIcon(int image)
{
    QStyle *style = QApplication::style();
    switch (image) {
    case 10: return style->standardIcon(QStyle::SP_DirHomeIcon);
    case 11: return style->standardIcon(QStyle::SP_DirClosedIcon);
    case 12: return style->standardIcon(QStyle::SP_DirOpenIcon);
    case 13: return style->standardIcon(QStyle::SP_FileIcon);
    case 26: return style->standardIcon(QStyle::SP_DriveNetIcon);
    case 6: return style->standardIcon(QStyle::SP_DialogApplyButton);
    default: return style->standardIcon(QStyle::SP_DriveHDIcon);
    }
}

// The style draws each icon once; every node of a kind shares it.
QIcon imageIcon(int image)
{
    static QHash<int, QIcon> icons;
    auto it = icons.find(image);
    if (it == icons.end())
        it = icons.insert(image, makeIcon(image));
    return *it;
}

// Gives null when there is no active view or when it is of another type, so callers need a single
// test.
QBRDesignerControl *designerOf(CDesignerView *view)
{
    auto *design = qobject_cast<CQBRDesignerView *>(view);
    return design ? design->m_wndDesigner : nullptr;
}

template <class T> void removeRecord(QList<T *> &list, T *record)
{
    // The record is deleted only if the list held it, so a pointer the project does not own is
    // left alone. The comparison is by address, not by the records' operator==.
    if (list.removeOne(record))
        delete record;
}

}  // namespace

ProjectNodeKind ProjectNode::Kind(const QTreeWidgetItem *item)
{
    return item ? ProjectNodeKind(item->data(0, KindRole).toInt()) : ProjectNodeKind::None;
}

// Both numbers are stored on the item, but the icon shown here comes from image.
void ProjectNode::SetImages(QTreeWidgetItem *item, int image, int selectedImage)
{
    item->setData(0, ImageRole, image);
    item->setData(0, SelectedImageRole, selectedImage);
    item->setIcon(0, imageIcon(image));
}

// Ties a node to its record. The pointer is kept as a plain void pointer without ownership or
// type, so the kind is what tells a reader which record type it may be cast to.
void ProjectNode::Set(QTreeWidgetItem *item, ProjectNodeKind kind, int image, int selectedImage, const void *record)
{
    item->setData(0, KindRole, int(kind));
    item->setData(0, RecordRole, QVariant::fromValue(const_cast<void *>(record)));
    SetImages(item, image, selectedImage);
}

int ProjectNode::Image(const QTreeWidgetItem *item) { return item ? item->data(0, ImageRole).toInt() : -1; }

// Sorts the direct children by name, ignoring case, with folders and reports mixed. Items whose
// names differ only in case keep their order, as the sort is stable. The children are detached
// first and put back in the new order.
void ProjectNode::SortChildren(QTreeWidgetItem *item)
{
    QList<QTreeWidgetItem *> children = item->takeChildren();
    std::stable_sort(children.begin(), children.end(), [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return a->text(0).compare(b->text(0), Qt::CaseInsensitive) < 0;
    });
    item->addChildren(children);
}

CProjectManagerBar::CProjectManagerBar(CDesignerApp *app, CProjectDoc *project, QWidget *parent)
    : QWidget(parent), m_pApp(app), m_pProject(project)
{
    setObjectName(QStringLiteral("projectManagerBar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_wndTree = new CProjectTreeCtrl(this);
    m_wndTree->setObjectName(QStringLiteral("projectTree"));
    m_wndTree->setHeaderHidden(true);
    m_wndTree->setRootIsDecorated(true);
    layout->addWidget(m_wndTree);
    connect(m_wndTree, &CDragTreeCtrl::itemRightClicked, this,
            [this](QTreeWidgetItem *item, const QPoint &pos) { OnRClick(item, pos); });
    connect(m_wndTree, &CDragTreeCtrl::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { OnDblClk(item); });
}

// Builds the menu for a node, or returns null when none applies. It also stores the clicked item
// for the command that follows; a selection across levels returns before that and leaves the
// earlier item in place. The caller deletes the menu.
QMenu *CProjectManagerBar::ContextMenu(HTREEITEM item)
{
    const int selected = m_wndTree->GetSelectedCount();
    if (selected > 1) {
        // A selection across levels gets no menu.
        const int level = CTreeCtrlEx::GetItemLevel(m_wndTree->GetFirstSelectedItem());
        for (HTREEITEM s = m_wndTree->GetFirstSelectedItem(); s; s = m_wndTree->GetNextSelectedItem(s))
            if (CTreeCtrlEx::GetItemLevel(s) != level)
                return nullptr;
    }
    m_hClickedItem = item;
    if (!item)
        return nullptr;
    // An id of 0 stands for a separator; other ids are the command numbers OnCommand takes.
    struct Entry { int id; const char16_t *text; };
    QList<Entry> entries;
    const ProjectNodeKind kind = ProjectNode::Kind(item);
    switch (kind) {
    case ProjectNodeKind::Placeholder:
    case ProjectNodeKind::Root:
        entries = {{32860, u"新建项目(&N)"}, {32861, u"打开项目(&O)"}, {32862, u"保存项目(&S)"}, {32863, u"关闭项目(&C)"},
                   {0, nullptr}, {32873, u"发布项目(&P)"}, {0, nullptr}, {32864, u"项目属性(&R)"}};
        break;
    case ProjectNodeKind::Report:
        entries = {{32852, u"设计(&D)"}, {32868, u"打开(&O)..."}, {32869, u"打印(&P)"}, {0, nullptr},
                   {32853, u"删除(&D)"}, {0, nullptr}, {32855, u"属性(&R)"}};
        break;
    case ProjectNodeKind::Category:
        entries = {{32854, u"添加文件...(&R)"}, {32866, u"添加空白报表(&N)"}, {32857, u"添加当前文件(&I)"}, {0, nullptr},
                   {32870, u"新建子目录(&C)"}, {0, nullptr}, {32871, u"删除目录(&D)"}, {32872, u"目录属性(&R)"}};
        break;
    case ProjectNodeKind::DataSourceGroup:
        entries = {{32858, u"新建连接(&N)"}};
        break;
    case ProjectNodeKind::DataSource:
        entries = {{32859, u"删除(&D)"}, {0, nullptr}, {32874, u"设为默认(&D)"}, {0, nullptr}, {32865, u"属性(&R)"}};
        break;
    default:
        return nullptr;
    }
    // Entries are grayed rather than left out, so a menu keeps its layout in every state.
    QList<int> grayed;
    const bool several = selected > 1;
    CMainFrame *frame = m_pApp->MainFrame();
    if (kind == ProjectNodeKind::Category) {
        if (!frame || !frame->ActiveView())
            grayed << 32857;
        // Top-level folders cannot be deleted; OnDeleteCategories applies the same level rule when
        // it picks its targets.
        if (CTreeCtrlEx::GetItemLevel(item) == 1)
            grayed << 32871;
        // With several folders selected only deletion remains, since the other handlers act on the
        // clicked folder alone.
        if (several)
            grayed << 32854 << 32866 << 32857 << 32870 << 32872;
    } else if (kind == ProjectNodeKind::Placeholder || kind == ProjectNodeKind::Root) {
        // An empty project name is taken as no open project, which leaves only new and open.
        if (m_pProject->GetName().isEmpty())
            grayed << 32862 << 32863 << 32864 << 32873;
    } else if (kind == ProjectNodeKind::Report && several) {
        grayed << 32855;
    } else if (kind == ProjectNodeKind::DataSource && several) {
        grayed << 32865 << 32874;
    }
    auto *menu = new QMenu(this);
    for (const Entry &e : entries) {
        if (!e.id) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(QString::fromUtf16(e.text));
        a->setData(e.id);
        a->setEnabled(!grayed.contains(e.id));
        if (e.id == 32874) {
            a->setCheckable(true);
            const CDataSourceItem *d = ProjectNode::Record<CDataSourceItem>(item);
            a->setChecked(d && d->m_nDefault != 0);
        }
    }
    return menu;
}

void CProjectManagerBar::OnRClick(HTREEITEM item, const QPoint &globalPos)
{
    QMenu *menu = ContextMenu(item);
    if (!menu)
        return;
    QAction *chosen = menu->exec(globalPos);
    // The id is read before the menu is deleted, because the action belongs to the menu. A menu
    // closed without a choice gives 0 and runs nothing.
    const int id = chosen ? chosen->data().toInt() : 0;
    delete menu;
    if (id)
        OnCommand(id);
}

void CProjectManagerBar::OnDblClk(HTREEITEM item)
{
    m_hClickedItem = item;
    switch (ProjectNode::Kind(item)) {
    case ProjectNodeKind::Report: OnDesign(); break;
    case ProjectNodeKind::DataSource: OnDataSourceProperties(); break;
    default: break;
    }
}

// Returns whether the command was recognised, not whether it changed something: a handler that
// finds no suitable item or is cancelled still gives true.
bool CProjectManagerBar::OnCommand(int id)
{
    switch (id) {
    case 32852: OnDesign(); return true;
    case 32853: OnRemoveReports(); return true;
    case 32854: OnAddFiles(); return true;
    case 32855: OnReportProperties(); return true;
    case 32857: OnAddCurrentFile(); return true;
    case 32858: OnNewDataSource(); return true;
    case 32859: OnRemoveDataSources(); return true;
    case 32865: OnDataSourceProperties(); return true;
    case 32866: OnAddBlankReport(); return true;
    case 32868: OnOpenReports(); return true;
    case 32869: OnPrintReports(); return true;
    case 32870: OnNewCategory(); return true;
    case 32871: OnDeleteCategories(); return true;
    case 32872: OnCategoryProperties(); return true;
    case 32874: OnSetDefault(); return true;
    default:
        // The project menu's commands belong to the application.
        if (CMainFrame *frame = m_pApp->MainFrame())
            return frame->OnCmdMsg(id);
        return false;
    }
}

// The items a command applies to. With at most one item selected it is the clicked one, whatever
// the selection is; otherwise it is the selected nodes of the clicked item's kind. With two
// reports and a folder selected and a report clicked, the two reports are returned.
QList<HTREEITEM> CProjectManagerBar::TargetItems() const
{
    if (!m_hClickedItem)
        return {};
    if (m_wndTree->GetSelectedCount() <= 1)
        return {m_hClickedItem};
    const ProjectNodeKind kind = ProjectNode::Kind(m_hClickedItem);
    QList<HTREEITEM> items;
    for (HTREEITEM s = m_wndTree->GetFirstSelectedItem(); s; s = m_wndTree->GetNextSelectedItem(s))
        if (ProjectNode::Kind(s) == kind)
            items << s;
    return items;
}

QString CProjectManagerBar::ReportFile(const CReportItem &report) const
{
    QString path = m_pProject->GetReportFilePath(report);
    // Stored paths may hold backslashes, which cleanPath does not treat as separators on every
    // platform, so they are turned first: C:\p\sub\..\a.qbr ends up as C:/p/a.qbr.
    path.replace(u'\\', u'/');
    return QDir::cleanPath(path);
}

void CProjectManagerBar::SetProjectFileOnActiveView()
{
    CMainFrame *frame = m_pApp->MainFrame();
    if (QBRDesignerControl *designer = designerOf(frame ? frame->ActiveView() : nullptr))
        designer->SetProjectFile(m_pProject->GetPathName());
}

void CProjectManagerBar::PassDataSourcesToActiveView()
{
    CMainFrame *frame = m_pApp->MainFrame();
    if (QBRDesignerControl *designer = designerOf(frame ? frame->ActiveView() : nullptr))
        if (CProjectCommands *c = ProjectCommands())
            c->PassDataSourcesToDesigner(designer);
}

// Opens the target reports one after another. The first that is already open or has no file ends
// the run with a message; those opened before it stay open.
void CProjectManagerBar::OnDesign()
{
    QList<HTREEITEM> items;
    for (HTREEITEM item : TargetItems())
        if (ProjectNode::Kind(item) == ProjectNodeKind::Report)
            items << item;
    if (items.isEmpty())
        return;
    // Selects the wording of the messages below, which differs between one report and several.
    const bool several = items.size() > 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (HTREEITEM item : items) {
        const CReportItem *report = ProjectNode::Record<CReportItem>(item);
        const QString path = ReportFile(*report);
        if (ProjectCommands() && ProjectCommands()->IsDocumentOpen(path)) {
            // Override cursors are stacked, so every way out after the wait cursor is set has to
            // restore it once, here before the message appears.
            QApplication::restoreOverrideCursor();
            say(several ? 60148 : 60151);
            return;
        }
        if (!QFileInfo(path).isFile()) {
            QApplication::restoreOverrideCursor();
            ui::showMessage({DesignerTitle(),
                             LoadResString(several ? 60149 : 60152) + report->m_strName
                                 + LoadResString(several ? 60150 : 60153) + report->m_strPath,
                             ui::Icon::Warning, ui::Buttons::Ok});
            return;
        }
        const QString lower = path.toLower();
        // The extension is searched from the second character on and may stand anywhere after it,
        // so x.qbr.bak is treated as .qbr as well. The path is lowered first to ignore case.
        auto after = [&lower](const char *ext) { return lower.indexOf(QLatin1String(ext), 1) >= 1; };
        if (after(".qbr")) {
            m_pApp->OpenDocument(m_pApp->m_pDesignTemplate, path);
            // Works on the active view, so it has to follow the opening of the report directly.
            SetProjectFileOnActiveView();
        } else if (after(".qbp")) {
            m_pApp->OpenDocument(m_pApp->m_pDataTemplate, path);
        } else {
            m_pApp->OpenDocument(m_pApp->m_pBookTemplate, path);
        }
        m_pApp->SaveSettings(false, QFileInfo(path).suffix().toLower());
    }
    QApplication::restoreOverrideCursor();
}

// Shared by opening and printing, which differ only in the flag handed to the dialog.
void CProjectManagerBar::openReportQuery(bool print)
{
    QStringList paths;
    for (HTREEITEM item : TargetItems())
        if (const CReportItem *r = ProjectNode::Kind(item) == ProjectNodeKind::Report
                                       ? ProjectNode::Record<CReportItem>(item) : nullptr)
            paths << ReportFile(*r);
    if (paths.isEmpty())
        return;
    CReportQueryDlg dlg(m_pApp->MainFrame());
    QString folder = CPathString(m_pProject->GetPathName()).GetDirectory(true);
    folder.replace(u'\\', u'/');
    dlg.m_strProjectFolder = folder;
    dlg.m_strFirstReport = paths.first();
    // All paths travel as one string with "|" between them: a.qbr and b.qbr become a.qbr|b.qbr.
    dlg.m_strReports = paths.join(u'|');
    dlg.m_bPrint = print;
    m_pApp->RunModal(dlg);
}

void CProjectManagerBar::OnOpenReports() { openReportQuery(false); }
void CProjectManagerBar::OnPrintReports() { openReportQuery(true); }

// Takes over the reports passed in: each is either appended to the project or deleted as a
// duplicate, so callers must not touch them afterwards. Returns true if at least one was added; an
// empty list changes nothing.
bool CProjectManagerBar::addReports(const QList<CReportItem *> &reports, CCategoryItem *category)
{
    // One look-up table for the whole batch; the folder is sorted once at the
    // end, which leaves the same order as sorting after each file.
    QSet<QString> stored;
    // Duplicates are judged within one category by stored path, ignoring case. The same file may
    // therefore be listed in two folders, but a.qbr and A.QBR not in the same one.
    for (const CReportItem *r : m_pProject->GetReports())
        if (r->m_strCategoryId == category->m_strId)
            stored.insert(r->m_strPath.toUpper());
    bool added = false;
    for (CReportItem *report : reports) {
        const QString key = report->m_strPath.toUpper();
        if (stored.contains(key)) {
            delete report;
            say(60156);
            continue;
        }
        // Entered at once, so a file that occurs twice in the same batch is caught too.
        stored.insert(key);
        m_pProject->GetReports().append(report);
        auto *node = new QTreeWidgetItem(category->m_hItem, QStringList{report->m_strName});
        ProjectNode::Set(node, ProjectNodeKind::Report, 13, 13, report);
        report->m_hItem = node;
        added = true;
    }
    if (added) {
        m_pProject->SetModifiedFlag();
        ProjectNode::SortChildren(category->m_hItem);
        category->m_hItem->setExpanded(true);
    }
    return added;
}

void CProjectManagerBar::OnAddFiles()
{
    auto *category = ProjectNode::Record<CCategoryItem>(m_hClickedItem);
    // The record is fetched before the kind is known, so nothing may be read through the pointer
    // until this test has passed.
    if (!category || ProjectNode::Kind(m_hClickedItem) != ProjectNodeKind::Category)
        return;
    QStringList filters;
    // The resource text is a list of pairs split by "|", and the first part of each pair is kept.
    // A last part without a partner is ignored: a|b|c gives only a.
    const QStringList parts = LoadResString(60154).split(u'|', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    const QStringList files = m_pApp->ChooseFiles({false, QString(), QStringLiteral("*.qbr"), filters});
    QList<CReportItem *> reports;
    for (const QString &file : files) {
        auto *report = new CReportItem;
        report->m_strPath = m_pProject->MakeStoredPath(QDir::cleanPath(file));
        report->m_strName = QFileInfo(file).fileName();
        report->m_strCategoryId = category->m_strId;
        reports << report;
    }
    addReports(reports, category);
}

void CProjectManagerBar::OnAddCurrentFile()
{
    auto *category = ProjectNode::Record<CCategoryItem>(m_hClickedItem);
    CMainFrame *frame = m_pApp->MainFrame();
    CDesignerView *view = frame ? frame->ActiveView() : nullptr;
    if (!category || ProjectNode::Kind(m_hClickedItem) != ProjectNodeKind::Category || !view)
        return;
    CQBReaderDoc *doc = view->GetDocument();
    // Without a path name there is no file a record could point to, so the user gets a message
    // instead.
    if (doc->GetPathName().isEmpty()) {
        say(60155);
        return;
    }
    auto *report = new CReportItem;
    report->m_strPath = m_pProject->MakeStoredPath(QDir::cleanPath(doc->GetPathName()));
    report->m_strName = doc->GetTitle();
    report->m_strCategoryId = category->m_strId;
    // The new report may already have been deleted as a duplicate here, so the title comes from
    // the document. Titles containing .bok are not given the project file.
    if (addReports({report}, category) && !doc->GetTitle().toLower().contains(QLatin1String(".bok")))
        SetProjectFileOnActiveView();
}

void CProjectManagerBar::OnAddBlankReport()
{
    m_pApp->OpenDocument(m_pApp->m_pDesignTemplate, QString());
    CMainFrame *frame = m_pApp->MainFrame();
    // Relies on the document just opened being the active one; if its view has no designer, both
    // steps are skipped.
    if (QBRDesignerControl *designer = designerOf(frame ? frame->ActiveView() : nullptr)) {
        // A blank report knows its project as a designed one does.
        designer->SetProjectFile(m_pProject->GetPathName());
        if (CProjectCommands *c = ProjectCommands())
            c->ApplyDefaultDataSource(designer, true);
    }
}

// Deletes the targets' records and nodes. The kind must be Report or DataSource, as everything
// that is not a report is cast to a data source.
void CProjectManagerBar::removeTargets(ProjectNodeKind kind)
{
    const QList<HTREEITEM> items = TargetItems();
    for (HTREEITEM item : items) {
        if (ProjectNode::Kind(item) != kind)
            continue;
        // The record goes first, because its address is read from the node that is deleted below.
        if (kind == ProjectNodeKind::Report)
            removeRecord(m_pProject->GetReports(), ProjectNode::Record<CReportItem>(item));
        else
            removeRecord(m_pProject->GetDataSources(), ProjectNode::Record<CDataSourceItem>(item));
        delete item;
    }
    m_wndTree->DeselectAll();
    m_hClickedItem = nullptr;
    m_pProject->SetModifiedFlag();
}

void CProjectManagerBar::OnRemoveReports() { removeTargets(ProjectNodeKind::Report); }

void CProjectManagerBar::OnRemoveDataSources()
{
    removeTargets(ProjectNodeKind::DataSource);
    // Follows the removal, so the designer in the active view is handed the list without the
    // deleted sources.
    PassDataSourcesToActiveView();
}

void CProjectManagerBar::OnReportProperties()
{
    auto *report = ProjectNode::Record<CReportItem>(m_hClickedItem);
    if (!report || ProjectNode::Kind(m_hClickedItem) != ProjectNodeKind::Report)
        return;
    CReportPropertiesDlg dlg(m_pApp->MainFrame());
    dlg.m_strName = report->m_strName;
    dlg.m_strDescription = report->m_strDescription;
    dlg.m_strPath = report->m_strPath;
    // The dialog works on copies, so a cancel leaves the record as it was.
    if (m_pApp->RunModal(dlg) != QDialog::Accepted)
        return;
    report->m_strName = dlg.m_strName;
    report->m_strDescription = dlg.m_strDescription;
    report->m_strPath = dlg.m_strPath;
    // The node keeps its own copy of the name and has to be updated along with the record.
    m_hClickedItem->setText(0, report->m_strName);
    m_pProject->SetModifiedFlag();
}

void CProjectManagerBar::OnNewCategory()
{
    auto *parent = ProjectNode::Record<CCategoryItem>(m_hClickedItem);
    if (!parent || ProjectNode::Kind(m_hClickedItem) != ProjectNodeKind::Category)
        return;
    CCategoryPropertiesDlg dlg(m_pApp->MainFrame());
    if (m_pApp->RunModal(dlg) != QDialog::Accepted)
        return;
    QList<CCategoryItem *> &categories = m_pProject->GetCategories();
    int largest = 0;
    for (const CCategoryItem *c : categories) {
        // Names must differ only among folders of the same parent, ignoring case. The test runs
        // before anything is created, so a clash leaves the project unchanged.
        if (c->m_strParentId == parent->m_strId && c->m_strName.compare(dlg.m_strName, Qt::CaseInsensitive) == 0) {
            say(60159);
            return;
        }
        // The new id is one above the largest in the whole project, not just in this folder: ids
        // 1, 2 and 7 give 8. An id that is not a number counts as 0.
        largest = std::max(largest, c->m_strId.toInt());
    }
    auto *category = new CCategoryItem;
    category->m_strId = QString::number(largest + 1);
    category->m_strName = dlg.m_strName;
    category->m_strDescription = dlg.m_strDescription;
    category->m_strParentId = parent->m_strId;
    categories.append(category);
    auto *node = new QTreeWidgetItem(parent->m_hItem, QStringList{category->m_strName});
    ProjectNode::Set(node, ProjectNodeKind::Category, 11, 12, category);
    category->m_hItem = node;
    m_pProject->SetModifiedFlag();
    parent->m_hItem->setExpanded(true);
}

// Deletes the records of a folder, its reports and, by recursion, all folders below it. With
// folder 2 in 1 and 3 in 2, a call for 1 deletes 1, then 2, then 3. Tree nodes are left to the
// caller.
void CProjectManagerBar::removeFolder(const QString &id)
{
    QList<CReportItem *> &reports = m_pProject->GetReports();
    // Runs backwards so that taking an entry out does not shift those still to be visited.
    for (qsizetype i = reports.size() - 1; i >= 0; --i)
        if (reports[i]->m_strCategoryId == id)
            delete reports.takeAt(i);
    QList<CCategoryItem *> &categories = m_pProject->GetCategories();
    // A copy is needed because in the recursive call id refers to the string inside the category
    // that is deleted just below.
    const QString kept = id;
    for (qsizetype i = 0; i < categories.size(); ++i)
        if (categories[i]->m_strId == kept) {
            delete categories.takeAt(i);
            break;
        }
    // The search starts afresh after each subfolder, since the recursive call removes entries from
    // this list and would invalidate a kept iterator.
    for (;;) {
        auto it = std::find_if(categories.cbegin(), categories.cend(),
                               [&kept](const CCategoryItem *c) { return c->m_strParentId == kept; });
        if (it == categories.cend())
            break;
        removeFolder((*it)->m_strId);
    }
}

void CProjectManagerBar::OnDeleteCategories()
{
    QList<HTREEITEM> items;
    for (HTREEITEM item : TargetItems())
        if (ProjectNode::Kind(item) == ProjectNodeKind::Category && CTreeCtrlEx::GetItemLevel(item) > 1)
            items << item;
    if (items.isEmpty())
        return;
    if (ui::showMessage({DesignerTitle(), LoadResString(items.size() > 1 ? 60160 : 60161), ui::Icon::Question,
                         ui::Buttons::YesNo})
        != ui::Answer::Yes)
        return;
    // A folder selected together with one of its ancestors goes with it.
    QList<QPersistentModelIndex> nodes;
    // A persistent index becomes invalid when its row disappears, which a plain item pointer could
    // not show. If folder A and its child B are selected and A goes first, B's index is invalid
    // and is skipped below.
    for (HTREEITEM item : items)
        nodes << QPersistentModelIndex(m_wndTree->indexFromItem(item));
    for (const QPersistentModelIndex &index : nodes) {
        if (!index.isValid())
            continue;
        HTREEITEM item = m_wndTree->itemFromIndex(index);
        // The records go before the node, because the id is reached through it. Deleting the node
        // then removes the nodes beneath it as well.
        removeFolder(ProjectNode::Record<CCategoryItem>(item)->m_strId);
        delete item;
    }
    m_wndTree->DeselectAll();
    m_hClickedItem = nullptr;
    m_pProject->SetModifiedFlag();
}

void CProjectManagerBar::OnCategoryProperties()
{
    auto *category = ProjectNode::Record<CCategoryItem>(m_hClickedItem);
    if (!category || ProjectNode::Kind(m_hClickedItem) != ProjectNodeKind::Category)
        return;
    CCategoryPropertiesDlg dlg(m_pApp->MainFrame());
    dlg.m_strName = category->m_strName;
    dlg.m_strDescription = category->m_strDescription;
    if (m_pApp->RunModal(dlg) != QDialog::Accepted)
        return;
    // Compared only when the name was changed; otherwise the folder would clash with its own entry
    // in the list and its description could not be edited.
    if (dlg.m_strName != category->m_strName)
        for (const CCategoryItem *c : m_pProject->GetCategories())
            if (c->m_strParentId == category->m_strParentId
                && c->m_strName.compare(dlg.m_strName, Qt::CaseInsensitive) == 0) {
                say(60162);
                return;
            }
    category->m_strName = dlg.m_strName;
    category->m_strDescription = dlg.m_strDescription;
    m_hClickedItem->setText(0, category->m_strName);
    m_pProject->SetModifiedFlag();
}

namespace {

// Copies the edited values only. The default flag and the node pointer are not part of the dialog
// and stay as they are, so editing the default source keeps it the default.
void fromDialog(CDataSourceItem *d, const CDataSourceDlg &dlg)
{
    d->m_strName = dlg.m_strName;
    d->m_strDescription = dlg.m_strDescription;
    d->m_nConnectionType = dlg.m_nConnectionType;
    d->m_strConnectionString = dlg.m_strConnectionString;
    d->m_strServer = dlg.m_strServer;
    d->m_strDatabase = dlg.m_strDatabase;
    d->m_strUser = dlg.m_strUser;
    d->m_strPassword = dlg.m_strPassword;
}

}  // namespace

void CProjectManagerBar::OnNewDataSource()
{
    // Without the data source group node there is nowhere to hang the new entry, so the dialog is
    // not even shown.
    if (!m_pProject->m_hDataSourceItem)
        return;
    CDataSourceDlg dlg(m_pApp->MainFrame());
    if (m_pApp->RunModal(dlg) != QDialog::Accepted)
        return;
    // Data source names are unique across the project, ignoring case. The test comes after the
    // dialog has closed, so on a clash the entered values are dropped.
    for (const CDataSourceItem *d : m_pProject->GetDataSources())
        if (d->m_strName.compare(dlg.m_strName, Qt::CaseInsensitive) == 0) {
            say(60157);
            return;
        }
    auto *source = new CDataSourceItem;
    fromDialog(source, dlg);
    m_pProject->GetDataSources().append(source);
    auto *node = new QTreeWidgetItem(m_pProject->m_hDataSourceItem, QStringList{source->m_strName});
    ProjectNode::Set(node, ProjectNodeKind::DataSource, 25, 25, source);
    source->m_hItem = node;
    m_pProject->SetModifiedFlag();
    m_pProject->m_hDataSourceItem->setExpanded(true);
    PassDataSourcesToActiveView();
}

void CProjectManagerBar::OnDataSourceProperties()
{
    auto *source = ProjectNode::Record<CDataSourceItem>(m_hClickedItem);
    if (!source || ProjectNode::Kind(m_hClickedItem) != ProjectNodeKind::DataSource)
        return;
    CDataSourceDlg dlg(m_pApp->MainFrame());
    dlg.m_strName = source->m_strName;
    dlg.m_strDescription = source->m_strDescription;
    dlg.m_nConnectionType = source->m_nConnectionType;
    dlg.m_strConnectionString = source->m_strConnectionString;
    dlg.m_strServer = source->m_strServer;
    dlg.m_strDatabase = source->m_strDatabase;
    dlg.m_strUser = source->m_strUser;
    dlg.m_strPassword = source->m_strPassword;
    if (m_pApp->RunModal(dlg) != QDialog::Accepted)
        return;
    // As with folders, an unchanged name skips the test, which would otherwise find the source
    // itself.
    if (dlg.m_strName != source->m_strName)
        for (const CDataSourceItem *d : m_pProject->GetDataSources())
            if (d->m_strName.compare(dlg.m_strName, Qt::CaseInsensitive) == 0) {
                say(60158);
                return;
            }
    fromDialog(source, dlg);
    m_hClickedItem->setText(0, source->m_strName);
    m_pProject->SetModifiedFlag();
    // Passed on after the record is updated, so that the active designer does not go on with the
    // old settings.
    PassDataSourcesToActiveView();
}

// Switches the default on or off for the clicked source. Choosing the current default clears it
// and leaves the project without one; choosing another moves the mark, so this handler leaves at
// most one default.
void CProjectManagerBar::OnSetDefault()
{
    auto *source = ProjectNode::Record<CDataSourceItem>(m_hClickedItem);
    if (!source || ProjectNode::Kind(m_hClickedItem) != ProjectNodeKind::DataSource)
        return;
    if (source->m_nDefault != 0) {
        source->m_nDefault = 0;
        ProjectNode::SetImages(source->m_hItem, 25, 25);
    } else {
        for (CDataSourceItem *d : m_pProject->GetDataSources())
            if (d != source && d->m_nDefault != 0) {
                d->m_nDefault = 0;
                // A record whose node pointer is null still loses its flag; only the icon change
                // is skipped.
                if (d->m_hItem)
                    ProjectNode::SetImages(d->m_hItem, 25, 25);
            }
        // Readers test for non-zero, so -1 marks the default just as another non-zero value would.
        source->m_nDefault = -1;
        ProjectNode::SetImages(source->m_hItem, 6, 6);
    }
    m_pProject->SetModifiedFlag();
}
