/*
 * Ties four forms to the form registry under fixed string keys. Each entry pairs a function that
 * returns the form's global pointer with one that creates the form for an owner and stores it in
 * that same global, so the first reports what the second made. No form is built during
 * registration.
 */
#include "systemforms.h"

#include "formopeners.h"
#include "globals.h"
#include "tfrmdataxtwh_datarecovery.h"
#include "tfrmsjkgxpz.h"
#include "tfrmxtwh_databackup.h"
#include "tfrmxtwh_txcs.h"
#include "tuxedosettings.h"

void RegisterSystemForms()
{
    InitTuxedoDefaults(ProgramDir);
    // The lambdas capture nothing and read the global when called, so a form created later is
    // still found. A creator that skipped the assignment would leave its lookup returning the old
    // pointer.
    RegisterFormOpener(QStringLiteral("TFrmXTWH_TXCS"),
                       {[]() -> QWidget * { return FrmXTWH_TXCS; },
                        [](QWidget *owner) -> QWidget * {
                            FrmXTWH_TXCS = new TFrmXTWH_TXCS(owner);
                            return FrmXTWH_TXCS;
                        }});
    RegisterFormOpener(QStringLiteral("TFrmsjkgxpz"), {[]() -> QWidget * { return Frmsjkgxpz; },
                                                       [](QWidget *owner) -> QWidget * {
                                                           Frmsjkgxpz = new TFrmsjkgxpz(owner);
                                                           return Frmsjkgxpz;
                                                       }});
    RegisterFormOpener(QStringLiteral("TfrmXTWH_DataBackup"),
                       {[]() -> QWidget * { return frmXTWH_DataBackup; },
                        [](QWidget *owner) -> QWidget * {
                            frmXTWH_DataBackup = new TfrmXTWH_DataBackup(owner);
                            return frmXTWH_DataBackup;
                        }});
    RegisterFormOpener(QStringLiteral("TfrmDataXTWH_DataRecovery"),
                       {[]() -> QWidget * { return frmDataXTWH_DataRecovery; },
                        [](QWidget *owner) -> QWidget * {
                            frmDataXTWH_DataRecovery = new TfrmDataXTWH_DataRecovery(owner);
                            return frmDataXTWH_DataRecovery;
                        }});
}
