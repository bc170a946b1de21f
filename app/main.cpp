#include "adminforms.h"
#include "errorguard.h"
#include "exchangesettings.h"
#include "declarationsforms.h"
#include "globals.h"
#include "ledgersforms.h"
#include "qttranslation.h"
#include "receiptsforms.h"
#include "registrationforms.h"
#include "resources.h"
#include "startup.h"
#include "systemforms.h"
#include "tfrmkjfp_bdc.h"
#include "tfrmkjfp_jzy.h"
#include "tfrmmain.h"
#include "txtczqx.h"

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    InstallQtChineseTranslation(&app);
    InitCoreResources();
    InitProgramDir(QCoreApplication::applicationDirPath());
    TfrmMain::StartMonitor = StartLockMonitor;
    RegisterExchangeServices();
    RegisterRegistrationForms();
    RegisterAdminForms();
    RegisterSystemForms();
    RegisterReceiptsFormOpeners();
    RegisterDeclarationsForms();
    RegisterConstructionInvoiceForms();
    RegisterRealEstateInvoiceForms();
    RegisterLedgersForms();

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
