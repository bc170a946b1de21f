#include "cprojectcommands.h"

#include <QDir>
#include <QDockWidget>
#include <QHash>

#include "cchildframe.h"
#include "cdesignerapp.h"
#include "cdesignerview.h"
#include "cmainframe.h"
#include "cnewdocwizard.h"
#include "cpathstring.h"
#include "cprojectdoc.h"
#include "cprojectitemdlgs.h"
#include "cprojectmanagerbar.h"
#include "cqbrdesignerview.h"
#include "cqbreaderdoc.h"
#include "designerprojects.h"
#include "designerstrings.h"
#include "qbdesigner.h"

namespace {
CProjectCommands *g_commands = nullptr;
}

CProjectCommands *ProjectCommands() { return g_commands; }

CProjectCommands::CProjectCommands(CDesignerApp *app, CProjectDoc *project)
    : QObject(app), m_pApp(app), m_pProject(project)
{
    g_commands = this;
    connect(this, &QObject::destroyed, [] { g_commands = nullptr; });
}

CProjectManagerBar *CProjectCommands::Bar() const { return ProjectBar(m_pApp->MainFrame()); }

bool CProjectCommands::HasProject() const { return !m_pProject->GetName().isEmpty(); }

std::optional<ui::Answer> CProjectCommands::SaveModifiedProject()
{
    if (!m_pProject->IsModified() || m_pProject->GetName().isEmpty())
        return std::nullopt;
    const ui::Answer answer =
        ui::showMessage({DesignerTitle(), LoadResString(60058) + m_pProject->GetName() + LoadResString(60059),
                         ui::Icon::Question, ui::Buttons::YesNoCancel});
    // A save that fails or whose path is not given keeps the edits: as Cancel.
    if (answer == ui::Answer::Yes && !m_pProject->OnSaveDocument())
        return ui::Answer::Cancel;
    return answer;
}

bool CProjectCommands::CloseProjectReports()
{
    CMainFrame *frame = m_pApp->MainFrame();
    if (!frame)
        return true;
    QHash<QString, bool> files;
    for (const CReportItem *r : m_pProject->GetReports()) {
        QString path = m_pProject->GetReportFilePath(*r);
        files.insert(QDir::cleanPath(path.replace(u'\\', u'/')), true);
    }
    for (CChildFrame *child : frame->Children())
        if (child->Template() == m_pApp->m_pDesignTemplate && files.contains(child->PathName()) && !child->close())
            return false;
    return true;
}

void CProjectCommands::ClearProject()
{
    m_pProject->DeleteAllItems();
    m_pProject->m_hRootItem = nullptr;
    m_pProject->m_hDataSourceItem = nullptr;
    if (CProjectManagerBar *bar = Bar())
        bar->m_wndTree->clear();
    if (CProjectManagerBar *bar = Bar())
        bar->m_hClickedItem = nullptr;
}

void CProjectCommands::ShowNoProject()
{
    CProjectManagerBar *bar = Bar();
    if (!bar)
        return;
    bar->m_wndTree->clear();
    bar->m_hClickedItem = nullptr;
    auto *item = new QTreeWidgetItem(QStringList{LoadResString(60143)});
    ProjectNode::Set(item, ProjectNodeKind::Placeholder, 10, 10, nullptr);
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    bar->m_wndTree->addTopLevelItem(item);
}

void CProjectCommands::FillProjectTree()
{
    CProjectManagerBar *bar = Bar();
    if (!bar)
        return;
    CProjectTreeCtrl *tree = bar->m_wndTree;
    const QString name = m_pProject->GetName();
    auto *root = new QTreeWidgetItem(QStringList{name.isEmpty() ? LoadResString(60050) : name});
    ProjectNode::Set(root, ProjectNodeKind::Root, 10, 10, m_pProject);
    m_pProject->m_hRootItem = root;

    QList<CCategoryItem *> &categories = m_pProject->GetCategories();
    if (std::none_of(categories.cbegin(), categories.cend(),
                     [](const CCategoryItem *c) { return c->m_strId == QLatin1String("1"); })) {
        auto *c = new CCategoryItem;
        c->m_strId = QStringLiteral("1");
        c->m_strName = LoadResString(60051);
        categories.append(c);
    }
    FillCategoryTree(root, QString());

    auto *group = new QTreeWidgetItem(root, QStringList{LoadResString(60053)});
    ProjectNode::Set(group, ProjectNodeKind::DataSourceGroup, 26, 26, &m_pProject->GetDataSources());
    m_pProject->m_hDataSourceItem = group;
    for (CDataSourceItem *d : m_pProject->GetDataSources()) {
        auto *node = new QTreeWidgetItem(group, QStringList{d->m_strName});
        const int image = d->m_nDefault != 0 ? 6 : 25;
        ProjectNode::Set(node, ProjectNodeKind::DataSource, image, image, d);
        d->m_hItem = node;
    }
    // The nodes are built apart from the tree and join it at once.
    tree->addTopLevelItem(root);
    root->setExpanded(true);
    group->setExpanded(true);
    for (int i = 0; i < root->childCount(); ++i)
        if (ProjectNode::Kind(root->child(i)) == ProjectNodeKind::Category)
            root->child(i)->setExpanded(true);
}

void CProjectCommands::FillCategoryTree(QTreeWidgetItem *parent, const QString &parentId)
{
    // One pass groups folders by parent and reports by folder, in array order;
    // the walk below then visits each record once.
    QHash<QString, QList<CCategoryItem *>> children;
    for (CCategoryItem *c : m_pProject->GetCategories())
        children[c->m_strParentId].append(c);
    QHash<QString, QList<CReportItem *>> reports;
    for (CReportItem *r : m_pProject->GetReports())
        reports[r->m_strCategoryId].append(r);

    // A folder that is its own ancestor would never end: each id is filled once.
    QSet<QString> filled;
    std::function<void(QTreeWidgetItem *, const QString &)> fill = [&](QTreeWidgetItem *under, const QString &id) {
        for (CCategoryItem *c : children.value(id)) {
            auto *node = new QTreeWidgetItem(under, QStringList{c->m_strName});
            ProjectNode::Set(node, ProjectNodeKind::Category, 11, 12, c);
            c->m_hItem = node;
            for (CReportItem *r : reports.value(c->m_strId)) {
                auto *leaf = new QTreeWidgetItem(node, QStringList{r->m_strName});
                ProjectNode::Set(leaf, ProjectNodeKind::Report, 13, 13, r);
                r->m_hItem = leaf;
            }
            if (!filled.contains(c->m_strId)) {
                filled.insert(c->m_strId);
                fill(node, c->m_strId);
            }
            ProjectNode::SortChildren(node);
            if (c->m_strParentId.isEmpty())
                node->setExpanded(true);
        }
    };
    fill(parent, parentId);
}

void CProjectCommands::ShowProjectBar()
{
    if (CMainFrame *frame = m_pApp->MainFrame(); frame && frame->m_wndProjectBar) {
        QDockWidget *bar = frame->m_wndProjectBar;
        if (bar->isVisible()) {
            bar->setFocus();
        } else {
            bar->show();
            bar->raise();
        }
    }
}

void CProjectCommands::ApplyDefaultDataSource(QBRDesignerControl *designer, bool useFirst)
{
    const QList<CDataSourceItem *> &sources = m_pProject->GetDataSources();
    if (sources.isEmpty() || !designer)
        return;
    const CDataSourceItem *chosen = nullptr;
    for (const CDataSourceItem *d : sources)
        if (d->m_nDefault != 0) {
            chosen = d;
            break;
        }
    if (!chosen && useFirst)
        chosen = sources.first();
    if (!chosen)
        return;
    QBDesignerConnection *c = designer->DataConnection();
    c->SetConnectionType(chosen->m_nConnectionType);
    c->SetConnectionString(chosen->m_strConnectionString);
    c->SetServer(chosen->m_strServer);
    c->SetDatabase(chosen->m_strDatabase);
    c->SetUser(chosen->m_strUser);
    c->SetPassword(chosen->m_strPassword);
}

void CProjectCommands::PassDataSourcesToDesigner(QBRDesignerControl *designer)
{
    const QList<CDataSourceItem *> &sources = m_pProject->GetDataSources();
    if (sources.isEmpty() || !designer)
        return;
    QList<QBDesignerConnection::Source> list;
    for (const CDataSourceItem *d : sources)
        list << QBDesignerConnection::Source{d->m_strName,     d->m_strDescription, d->m_nConnectionType,
                                             d->m_strConnectionString, d->m_strServer, d->m_strDatabase,
                                             d->m_strUser,     d->m_strPassword};
    QBDesignerConnection *c = designer->DataConnection();
    c->SetProjectFolder(CPathString(m_pProject->GetPathName()).GetDirectory(true));
    c->SetDataSources(QBDesignerConnection::JoinDataSources(list));
}

bool CProjectCommands::IsDocumentOpen(const QString &path) const
{
    if (CMainFrame *frame = m_pApp->MainFrame())
        for (CChildFrame *child : frame->Children())
            if (child->Template() == m_pApp->m_pDesignTemplate && child->PathName() == path)
                return true;
    return false;
}

void CProjectCommands::OnNewProject()
{
    if (SaveModifiedProject() == ui::Answer::Cancel)
        return;
    if (!CloseProjectReports())
        return;
    ClearProject();
    m_pProject->OnNewDocument();
    FillProjectTree();
    ShowProjectBar();
}

void CProjectCommands::OnOpenProject()
{
    if (SaveModifiedProject() == ui::Answer::Cancel)
        return;
    const QString filter = LoadResString(60054).split(u'|').value(0);
    const QString path = m_pApp->ChooseFile({false, QString(), QStringLiteral("*.prj"), {filter}});
    if (path.isEmpty())
        return;
    if (!CloseProjectReports())
        return;
    ClearProject();
    if (!m_pProject->OnOpenDocument(path)) {
        // Nothing of the old project is left: it must not be reopened or saved.
        m_pProject->DeleteAllItems();
        m_pProject->DeleteContents();
        m_pProject->SetPathName(QString());
        m_pProject->SetModifiedFlag(false);
        ShowNoProject();
        return;
    }
    FillProjectTree();
    ShowProjectBar();
    if (CMainFrame *frame = m_pApp->MainFrame())
        frame->SaveProjectPath();
}

void CProjectCommands::OnSaveProject()
{
    m_pProject->OnSaveDocument();
    if (CMainFrame *frame = m_pApp->MainFrame())
        for (CChildFrame *child : frame->Children())
            if (child->Template() == m_pApp->m_pDesignTemplate && child->GetDocument()->IsModified()
                && !child->GetDocument()->SaveModified())
                return;
}

void CProjectCommands::OnCloseProject()
{
    if (SaveModifiedProject() == ui::Answer::Cancel)
        return;
    if (!CloseProjectReports())
        return;
    ClearProject();
    ShowNoProject();
    // The path stays, so the project is reopened at the next start.
    m_pProject->DeleteContents();
    m_pProject->SetModifiedFlag(false);
}

void CProjectCommands::OnProjectProperties()
{
    CProjectPropertiesDlg dlg(m_pApp->MainFrame());
    dlg.m_strName = m_pProject->GetName();
    dlg.m_strPath = m_pProject->GetPathName();
    QString description = m_pProject->GetDescription();
    description.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    dlg.m_strDescription = description;
    if (m_pApp->RunModal(dlg) != QDialog::Accepted)
        return;
    m_pProject->SetName(dlg.m_strName);
    m_pProject->SetDescription(dlg.m_strDescription);
    m_pProject->SetModifiedFlag();
    if (CProjectManagerBar *bar = Bar())
        bar->m_wndTree->clear();
    FillProjectTree();
    ShowProjectBar();
}

void CProjectCommands::OnFileNew()
{
    CNewDocWizard wizard(QString(), m_pApp->MainFrame());
    if (m_pApp->RunModal(wizard) != QDialog::Accepted)
        return;
    const int type = wizard.m_pDocTypePage->m_nDocType;
    if (type == 1) {
        m_pApp->OpenDocument(m_pApp->m_pDesignTemplate, QString());
        CMainFrame *frame = m_pApp->MainFrame();
        auto *view = qobject_cast<CQBRDesignerView *>(frame ? frame->ActiveView() : nullptr);
        if (!view)
            return;
        const QString templateFile = wizard.m_pTemplatePage->m_strTemplatePath;
        if (!templateFile.isEmpty()) {
            // A template that is no design leaves the new report blank.
            try {
                view->m_wndDesigner->SetDocumentPath(templateFile);
            } catch (const ReportError &e) {
                ui::showMessage({DesignerTitle(), QString::fromUtf8(e.what()), ui::Icon::Warning, ui::Buttons::Ok});
            }
        }
        view->m_wndDesigner->SetProjectFile(m_pProject->GetPathName());
        ApplyDefaultDataSource(view->m_wndDesigner, true);
    } else if (type == 2) {
        m_pApp->OpenDocument(m_pApp->m_pBookTemplate, QString());
    }
}
