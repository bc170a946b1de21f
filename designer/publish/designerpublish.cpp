#include "designerpublish.h"

#include <QPointer>

#include "cdesignerapp.h"
#include "cmainframe.h"
#include "cpublishcommands.h"
#include "designerprojects.h"

namespace {

QPointer<CPublishCommands> g_commands;

}  // namespace

CPublishCommands *PublishCommands() { return g_commands; }

void InstallDesignerPublishing(CDesignerApp &app)
{
    CDesignerApp *a = &app;
    auto *c = new CPublishCommands(a, &TheProject());
    g_commands = c;
    // The project layer routes its own commands when the frame is made; the
    // publish command joins them there.
    std::function<void()> previous = app.m_projectHooks.frameCreated;
    app.m_projectHooks.frameCreated = [a, c, previous] {
        if (previous)
            previous();
        if (CMainFrame *frame = a->MainFrame())
            frame->SetCommandHandler(32873, [c] { c->OnPublishProject(); }, [c] { return c->OnUpdatePublishProject(); });
    };
}
