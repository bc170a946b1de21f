/*
 * Starts the program: the application object comes first, then the process-wide settings and form
 * openers, and last a guarded start-up whose result decides whether the event loop runs.
 */
#include "datetyping.h"
#include "errorguard.h"
#include "globals.h"
#include "programforms.h"
#include "qbrender.h"
#include "qttranslation.h"
#include "resources.h"
#include "startup.h"
#include "systemsettings.h"
#include "tfrmmain.h"
#include "txtczqx.h"

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    InstallQtChineseTranslation(&app);
    InstallDateTyping();
    InitCoreResources();
    InitProgramDir(QCoreApplication::applicationDirPath());
    reportoutput::setPrinterName(PrinterName());
    TfrmMain::StartMonitor = StartLockMonitor;
    RegisterProgramForms();

    StartupHooks hooks;
    hooks.createMainWindow = [] {
        frmMain = new TfrmMain();
        frmMain->show();
    };
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // Any result other than MainWindow ends the process with exit code 0, without entering the
    // event loop.
    if (RunStartupGuarded(arguments, hooks) != StartupResult::MainWindow)
        return 0;
    return app.exec();
}
