#include "designerprojects.h"

#include <algorithm>

#include <QDockWidget>
#include <QHash>

#include "cdesignerapp.h"
#include "cmainframe.h"
#include "cprojectdoc.h"
#include "ctreectrlex.h"
#include "designerstrings.h"

namespace {

// The bar's tree refuses the keys that would add nodes standing for no
// project item or remove nodes that project records still point at.
class CProjectTreeCtrl : public CTreeCtrlEx {
public:
    using CTreeCtrlEx::CTreeCtrlEx;
    bool CanDeleteItem(HTREEITEM) override { return false; }
    bool CanInsertItem(HTREEITEM) override { return false; }
};

QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text)
{
    auto *node = new QTreeWidgetItem(parent, QStringList{text});
    return node;
}

}  // namespace

CProjectDoc &TheProject()
{
    static CProjectDoc project;
    return project;
}

CTreeCtrlEx *ProjectTree(CMainFrame *frame)
{
    if (!frame || !frame->m_wndProjectBar)
        return nullptr;
    QDockWidget *bar = frame->m_wndProjectBar;
    if (auto *tree = qobject_cast<CTreeCtrlEx *>(bar->widget()))
        return tree;
    auto *tree = new CProjectTreeCtrl(bar);
    tree->setObjectName(QStringLiteral("projectTree"));
    QWidget *placeholder = bar->widget();
    bar->setWidget(tree);
    delete placeholder;
    return tree;
}

void ClearProjectTree(CProjectDoc &project, CTreeCtrlEx *tree)
{
    for (CReportItem *r : project.GetReports())
        r->m_hItem = nullptr;
    for (CCategoryItem *c : project.GetCategories())
        c->m_hItem = nullptr;
    for (CDataSourceItem *d : project.GetDataSources())
        d->m_hItem = nullptr;
    project.m_hRootItem = nullptr;
    project.m_hDataSourceItem = nullptr;
    if (tree)
        tree->clear();
}

void FillProjectTree(CProjectDoc &project, CTreeCtrlEx *tree)
{
    ClearProjectTree(project, tree);
    if (!tree)
        return;
    if (project.GetName().isEmpty()) {
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{LoadResString(60143)}));
        return;
    }
    auto *root = new QTreeWidgetItem(QStringList{project.GetName()});
    tree->addTopLevelItem(root);
    project.m_hRootItem = root;

    QList<CCategoryItem *> &categories = project.GetCategories();
    const bool haveReportRoot = std::any_of(categories.cbegin(), categories.cend(), [](const CCategoryItem *c) {
        return c->m_strId == QLatin1String("1") && c->m_strParentId.isEmpty();
    });
    if (!haveReportRoot) {
        auto *c = new CCategoryItem;
        c->m_strId = QStringLiteral("1");
        c->m_strName = LoadResString(60051);
        categories.prepend(c);
    }
    // Folders hang below their parents; a parent may come later in the file,
    // and a folder whose parent never appears (or that is its own ancestor)
    // is not shown.
    QHash<QString, CCategoryItem *> byId;
    for (CCategoryItem *c : categories)
        if (!byId.contains(c->m_strId))
            byId.insert(c->m_strId, c);
    bool placed = true;
    while (placed) {
        placed = false;
        for (CCategoryItem *c : categories) {
            if (c->m_hItem || byId.value(c->m_strId) != c)
                continue;
            QTreeWidgetItem *parent = nullptr;
            if (c->m_strParentId.isEmpty())
                parent = root;
            else if (CCategoryItem *p = byId.value(c->m_strParentId); p && p->m_hItem)
                parent = p->m_hItem;
            if (!parent)
                continue;
            c->m_hItem = addNode(parent, c->m_strName);
            placed = true;
        }
    }
    for (CReportItem *r : project.GetReports())
        if (CCategoryItem *c = byId.value(r->m_strCategoryId); c && c->m_hItem)
            r->m_hItem = addNode(c->m_hItem, r->m_strName);

    project.m_hDataSourceItem = addNode(root, LoadResString(60053));
    for (CDataSourceItem *d : project.GetDataSources())
        d->m_hItem = addNode(project.m_hDataSourceItem, d->m_strName);
    tree->expandAll();
}

void InstallDesignerProjects(CDesignerApp &app)
{
    CDesignerApp *a = &app;
    DesignerProjectHooks &h = app.m_projectHooks;
    h.clearProject = [a] {
        CProjectDoc &project = TheProject();
        ClearProjectTree(project, ProjectTree(a->MainFrame()));
        project.DeleteAllItems();
    };
    h.openProject = [](const QString &path) {
        TheProject().DeleteAllItems();
        return TheProject().OnOpenDocument(path);
    };
    h.fillProjectTree = [a] { FillProjectTree(TheProject(), ProjectTree(a->MainFrame())); };
    h.showProjectBar = [a] {
        if (CMainFrame *frame = a->MainFrame(); frame && frame->m_wndProjectBar) {
            frame->m_wndProjectBar->show();
            frame->m_wndProjectBar->raise();
        }
    };
    h.newProject = [a] {
        CProjectDoc &project = TheProject();
        ClearProjectTree(project, ProjectTree(a->MainFrame()));
        project.OnNewDocument();
        project.DeleteAllItems();
        FillProjectTree(project, ProjectTree(a->MainFrame()));
    };
    h.isModified = [] { return TheProject().IsModified(); };
    h.name = [] { return TheProject().GetName(); };
    h.path = [] { return TheProject().GetPathName(); };
    h.save = [] { return TheProject().OnSaveDocument(); };
}
