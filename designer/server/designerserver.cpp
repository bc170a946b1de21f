/*
 * Connects the application shell to the report server by filling its hooks with calls to one
 * command object. The session is made on first use and lasts until the process ends, while the
 * command object is a child of the application and goes with it.
 */
#include "designerserver.h"

#include "cdesignerapp.h"
#include "cmainframe.h"
#include "creportserversession.h"
#include "cservercommands.h"

namespace {

CServerCommands *g_commands = nullptr;

}  // namespace

CReportServerSession &TheSession()
{
    static CReportServerSession session;
    return session;
}

CServerCommands *ServerCommands()
{
    return g_commands;
}

void InstallDesignerServer(CDesignerApp &app)
{
    CDesignerApp *a = &app;
    auto *c = new CServerCommands(a, &TheSession(), a);
    g_commands = c;
    // Compares first, so that the end of an earlier application does not clear the commands of a
    // later install.
    QObject::connect(c, &QObject::destroyed, [c] {
        if (g_commands == c)
            g_commands = nullptr;
    });
    DesignerProjectHooks &h = app.m_projectHooks;
    // An earlier hook is kept and runs first.
    h.frameCreated = [a, c, before = h.frameCreated] {
        if (before)
            before();
        CMainFrame *frame = a->MainFrame();
        if (!frame)
            return;
        auto loggedIn = [c] { return c->IsLoggedIn(); };
        frame->SetCommandHandler(32885, [c] { c->OnConnectServer(); }, [] { return true; });
        frame->SetCommandHandler(32886, [c] { c->OnOpenRemote(); }, loggedIn);
        frame->SetCommandHandler(32889, [c] { c->OnNewRemote(); }, loggedIn);
    };
    DesignerViewHooks &v = app.m_viewHooks;
    v.isLoggedIn = [c] { return c->IsLoggedIn(); };
    v.canOpenRemote = [c] { return c->IsLoggedIn(); };
    v.openRemote = [c] { c->OnOpenRemote(); };
    v.uploadNewFile = [c](const QString &name, const QString &content) { return c->SaveDesignAs(name, content); };
}
