#include "systemforms.h"

#include "formopeners.h"
#include "globals.h"
#include "tfrmsjkgxpz.h"
#include "tfrmxtwh_txcs.h"
#include "tuxedosettings.h"

void RegisterSystemForms()
{
    InitTuxedoDefaults(ProgramDir);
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
}
