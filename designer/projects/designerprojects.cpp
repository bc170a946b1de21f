/*
 * Connects the application shell to the one project document of the run. InstallDesignerProjects
 * stores lambdas in the shell's hooks; they share one CProjectCommands object and reach the
 * document through TheProject(). Hooks that open, fill or clear a project first call
 * routeCommands, which binds the menu commands and has ProjectBar build the bar. Report engines
 * get a callback that converts the document's data sources anew each time it runs.
 */
#include "designerprojects.h"

#include <QDockWidget>

#include "cdesignerapp.h"
#include "cmainframe.h"
#include "cprojectcommands.h"
#include "cprojectdoc.h"
#include "cprojectmanagerbar.h"
#include "qbreport.h"

CProjectDoc &TheProject()
{
    static CProjectDoc project;
    return project;
}

CProjectManagerBar *ProjectBar(CMainFrame *frame)
{
    if (!frame || !frame->m_wndProjectBar)
        return nullptr;
    QDockWidget *dock = frame->m_wndProjectBar;
    // When the cast fails, the dock holds a placeholder or nothing and the bar is made below;
    // later calls return here.
    if (auto *bar = qobject_cast<CProjectManagerBar *>(dock->widget()))
        return bar;
    CDesignerApp *app = theApp();
    auto *bar = new CProjectManagerBar(app, &TheProject(), dock);
    QWidget *placeholder = dock->widget();
    dock->setWidget(bar);
    // setWidget does not delete the widget it replaces, so the placeholder is fetched before the
    // swap and deleted after it. Deleting null does nothing.
    delete placeholder;
    if (CProjectCommands *c = ProjectCommands())
        c->ShowNoProject();
    return bar;
}

CTreeCtrlEx *ProjectTree(CMainFrame *frame)
{
    CProjectManagerBar *bar = ProjectBar(frame);
    return bar ? bar->m_wndTree : nullptr;
}

namespace {

// Sets the same handlers on every call, so several hooks can run it; without a frame it does
// nothing.
void routeCommands(CDesignerApp *app, CProjectCommands *c)
{
    CMainFrame *frame = app->MainFrame();
    if (!frame)
        return;
    auto named = [c] { return c->HasProject(); };
    frame->SetCommandHandler(57600, [c] { c->OnFileNew(); });
    frame->SetCommandHandler(32860, [c] { c->OnNewProject(); }, [] { return true; });
    frame->SetCommandHandler(32861, [c] { c->OnOpenProject(); }, [] { return true; });
    frame->SetCommandHandler(32862, [c] { c->OnSaveProject(); }, named);
    frame->SetCommandHandler(32863, [c] { c->OnCloseProject(); }, named);
    frame->SetCommandHandler(32864, [c] { c->OnProjectProperties(); }, named);
    ProjectBar(frame);
}

}  // namespace

QBDataConnection ProjectEngineConnection(CProjectDoc &project)
{
    QBDataConnection c;
    const QList<CDataSourceItem *> &sources = project.GetDataSources();
    for (const CDataSourceItem *d : sources) {
        const QBDataSourceSettings settings = QBDataSourceSettings::fromProjectSource(
            d->m_nConnectionType, d->m_strConnectionString, d->m_strServer, d->m_strDatabase, d->m_strUser,
            d->m_strPassword);
        // Later defaults are ignored once c is filled. The cast assigns only the settings part, so
        // entries already in Named stay. With Main at 0 and Backup at -1, Backup supplies the
        // settings and both are named.
        if (d->m_nDefault != 0 && c.isEmpty())
            static_cast<QBDataSourceSettings &>(c) = settings;
        // Keys are upper case, so Main and MAIN count as one name and the first source keeps it.
        if (!c.Named.contains(d->m_strName.toUpper()))
            c.Named.insert(d->m_strName.toUpper(), settings);
    }
    return c;
}

void InstallDesignerProjects(CDesignerApp &app)
{
    // Every engine of the program reads the open project's databases.
    QBReportEngine::setConnectionSource([] { return ProjectEngineConnection(TheProject()); });
    CDesignerApp *a = &app;
    auto *c = new CProjectCommands(a, &TheProject());
    DesignerProjectHooks &h = app.m_projectHooks;
    h.frameCreated = [a, c] { routeCommands(a, c); };
    h.clearProject = [a, c] {
        routeCommands(a, c);
        c->ClearProject();
    };
    h.openProject = [a, c](const QString &path) {
        routeCommands(a, c);
        if (TheProject().OnOpenDocument(path))
            return true;
        c->ShowNoProject();
        return false;
    };
    h.fillProjectTree = [a, c] {
        routeCommands(a, c);
        if (CTreeCtrlEx *tree = ProjectTree(a->MainFrame()))
            tree->clear();
        c->FillProjectTree();
    };
    h.showProjectBar = [c] { c->ShowProjectBar(); };
    h.newProject = [a, c] {
        routeCommands(a, c);
        c->ClearProject();
        TheProject().OnNewDocument();
        // Filled last, because the tree shows the name that the new document has just received.
        c->FillProjectTree();
    };
    h.isModified = [] { return TheProject().IsModified(); };
    h.name = [] { return TheProject().GetName(); };
    h.path = [] { return TheProject().GetPathName(); };
    h.save = [] { return TheProject().OnSaveDocument(); };

    DesignerViewHooks &v = app.m_viewHooks;
    v.applyDefaultDataSource = [c](QBRDesignerControl *designer, bool useFirst) {
        c->ApplyDefaultDataSource(designer, useFirst);
    };
    v.passDataSourcesToDesigner = [c](QBRDesignerControl *designer) { c->PassDataSourcesToDesigner(designer); };
}
