#include "ledgersforms.h"

#include "formopeners.h"
#include "tfrmbdcfppy.h"
#include "tfrmbdcxmtz.h"
#include "tfrmfkfxz.h"
#include "tfrmskfxz.h"

void RegisterLedgersForms()
{
    // Each dialog is made without owner into its global and frees itself.
    RegisterFormOpener(QStringLiteral("Tfrmfkfxz"), {[]() -> QWidget * { return frmfkfxz; },
                                                     [](QWidget *) -> QWidget * {
                                                         if (!frmfkfxz)
                                                             frmfkfxz = new Tfrmfkfxz;
                                                         return frmfkfxz;
                                                     }});
    RegisterFormOpener(QStringLiteral("Tfrmskfxz"), {[]() -> QWidget * { return frmskfxz; },
                                                     [](QWidget *) -> QWidget * {
                                                         if (!frmskfxz)
                                                             frmskfxz = new Tfrmskfxz;
                                                         return frmskfxz;
                                                     }});
    RegisterFormOpener(QStringLiteral("Tfrmbdcfppy"), {[]() -> QWidget * { return frmbdcfppy; },
                                                       [](QWidget *) -> QWidget * {
                                                           if (!frmbdcfppy)
                                                               frmbdcfppy = new Tfrmbdcfppy;
                                                           return frmbdcfppy;
                                                       }});
    // The real-estate project ledger: an MDI child of the main window.
    RegisterFormOpener(QStringLiteral("Tfrmbdcxmtz"), {[]() -> QWidget * { return frmbdcxmtz; },
                                                       [](QWidget *) -> QWidget * {
                                                           if (!frmbdcxmtz)
                                                               frmbdcxmtz = new Tfrmbdcxmtz;
                                                           return frmbdcxmtz;
                                                       }});
}
