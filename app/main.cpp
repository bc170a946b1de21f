#include "errorguard.h"
#include "globals.h"
#include "programforms.h"
#include "qttranslation.h"
#include "resources.h"
#include "startup.h"
#include "tfrmmain.h"
#include "txtczqx.h"

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    InstallQtChineseTranslation(&app);
    InitCoreResources();
    InitProgramDir(QCoreApplication::applicationDirPath());
    TfrmMain::StartMonitor = StartLockMonitor;
    RegisterProgramForms();

    StartupHooks hooks;
    hooks.createMainWindow = [] {
        frmMain = new TfrmMain();
        frmMain->show();
    };
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (RunStartupGuarded(arguments, hooks) != StartupResult::MainWindow)
        return 0;
    return app.exec();
}
