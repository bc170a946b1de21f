/*
 * Makes the dialogs and ledgers of this module available by form name. Each registration pairs two
 * callbacks: the first returns the form's global pointer, which may be null, and the second
 * creates the form if that pointer is null and returns it. The globals are the shared state, which
 * limits each form to one instance made this way. Ten forms ignore the owner passed in, while the
 * two flat entry forms take it as their parent.
 */
#include "ledgersforms.h"

#include "formopeners.h"
#include "tfrmbdcfppy.h"
#include "tfrmbdcxmtz.h"
#include "tfrmbdcxmtz_xs.h"
#include "tfrmblfpxg.h"
#include "tfrmfpbl.h"
#include "tfrmfpblxg.h"
#include "tfrmfkfxz.h"
#include "tfrmjzfpbl.h"
#include "tfrmjzfppy.h"
#include "tfrmjzxmtz.h"
#include "tfrmjzxmtz_xs.h"
#include "tfrmskfxz.h"

// The lambdas capture nothing and read the globals when they are called, so registering creates no
// form. Until a form has been made, its first callback returns null.
void RegisterLedgersForms()
{
    // Each dialog is made without owner into its global and frees itself.
    RegisterFormOpener(QStringLiteral("Tfrmfkfxz"), {[]() -> QWidget * { return frmfkfxz; },
                                                     [](QWidget *) -> QWidget * {
                                                         // A second request gets the same dialog. This works
                                                         // only if the global is reset when the form is
                                                         // destroyed; otherwise the test would pass over a
                                                         // dangling pointer.
                                                         if (!frmfkfxz)
                                                             frmfkfxz = new Tfrmfkfxz;
                                                         return frmfkfxz;
                                                     }});
    RegisterFormOpener(QStringLiteral("Tfrmskfxz"), {[]() -> QWidget * { return frmskfxz; },
                                                     [](QWidget *) -> QWidget * {
                                                         // A form that is still alive is returned as it
                                                         // stands; nothing here resets what it holds.
                                                         if (!frmskfxz)
                                                             frmskfxz = new Tfrmskfxz;
                                                         return frmskfxz;
                                                     }});
    RegisterFormOpener(QStringLiteral("Tfrmbdcfppy"), {[]() -> QWidget * { return frmbdcfppy; },
                                                       [](QWidget *) -> QWidget * {
                                                           // The owner parameter has no name because it is not
                                                           // used, so the form's lifetime does not depend on
                                                           // whoever asked for it.
                                                           if (!frmbdcfppy)
                                                               frmbdcfppy = new Tfrmbdcfppy;
                                                           return frmbdcfppy;
                                                       }});
    // The real-estate project ledger: an MDI child of the main window.
    RegisterFormOpener(QStringLiteral("Tfrmbdcxmtz"), {[]() -> QWidget * { return frmbdcxmtz; },
                                                       [](QWidget *) -> QWidget * {
                                                           // Asking again while the ledger exists returns that
                                                           // window instead of adding a second one.
                                                           if (!frmbdcxmtz)
                                                               frmbdcxmtz = new Tfrmbdcxmtz;
                                                           return frmbdcxmtz;
                                                       }});
    // The construction project ledger: an MDI child of the main window.
    RegisterFormOpener(QStringLiteral("Tfrmjzxmtz"), {[]() -> QWidget * { return frmjzxmtz; },
                                                      [](QWidget *) -> QWidget * {
                                                          // This ledger has its own global, so it can exist
                                                          // beside the real-estate ledger, though not twice.
                                                          if (!frmjzxmtz)
                                                              frmjzxmtz = new Tfrmjzxmtz;
                                                          return frmjzxmtz;
                                                      }});
    // The ledgers opened from the queries: modal dialogs made without owner.
    RegisterFormOpener(QStringLiteral("Tfrmbdcxmtz_xs"), {[]() -> QWidget * { return frmbdcxmtz_xs; },
                                                          [](QWidget *) -> QWidget * {
                                                              // Kept in a global apart from frmbdcxmtz, so a
                                                              // request here never returns the MDI ledger, and
                                                              // both can exist at the same time.
                                                              if (!frmbdcxmtz_xs)
                                                                  frmbdcxmtz_xs = new Tfrmbdcxmtz_xs;
                                                              return frmbdcxmtz_xs;
                                                          }});
    RegisterFormOpener(QStringLiteral("Tfrmjzxmtz_xs"), {[]() -> QWidget * { return frmjzxmtz_xs; },
                                                         [](QWidget *) -> QWidget * {
                                                             // Likewise separate from frmjzxmtz: the two names
                                                             // lead to different classes and different instances.
                                                             if (!frmjzxmtz_xs)
                                                                 frmjzxmtz_xs = new Tfrmjzxmtz_xs;
                                                             return frmjzxmtz_xs;
                                                         }});
    // The first callback lets a caller learn whether the form exists without creating it; the
    // second one never returns null.
    RegisterFormOpener(QStringLiteral("Tfrmjzfppy"), {[]() -> QWidget * { return frmjzfppy; },
                                                      [](QWidget *) -> QWidget * {
                                                          if (!frmjzfppy)
                                                              frmjzfppy = new Tfrmjzfppy;
                                                          return frmjzfppy;
                                                      }});
    RegisterFormOpener(QStringLiteral("Tfrmblfpxg"), {[]() -> QWidget * { return frmblfpxg; },
                                                      [](QWidget *) -> QWidget * {
                                                          // Tested on each call and not once at registration,
                                                          // so a form destroyed in between is built anew once
                                                          // its global is null.
                                                          if (!frmblfpxg)
                                                              frmblfpxg = new Tfrmblfpxg;
                                                          return frmblfpxg;
                                                      }});
    // A work-space form, made without owner.
    RegisterFormOpener(QStringLiteral("TFrmfpblxg"), {[]() -> QWidget * { return Frmfpblxg; },
                                                      [](QWidget *) -> QWidget * {
                                                          // Class and global are spelled with a capital F
                                                          // here, unlike the neighbouring forms, and the
                                                          // registered name follows the class.
                                                          if (!Frmfpblxg)
                                                              Frmfpblxg = new TFrmfpblxg;
                                                          return Frmfpblxg;
                                                      }});
    // The flat supplementary entry forms: modal, owned by their opener.
    RegisterFormOpener(QStringLiteral("Tfrmfpbl"), {[]() -> QWidget * { return frmfpbl; },
                                                    [](QWidget *owner) -> QWidget * {
                                                        // The owner counts only at creation; a form still
                                                        // alive keeps its first parent. Qt deletes a child
                                                        // together with its parent, and the destructor of
                                                        // Tfrmfpbl then sets the global to null, so the next
                                                        // request builds a new form under the new owner.
                                                        if (!frmfpbl)
                                                            frmfpbl = new Tfrmfpbl(owner);
                                                        return frmfpbl;
                                                    }});
    RegisterFormOpener(QStringLiteral("Tfrmjzfpbl"), {[]() -> QWidget * { return frmjzfpbl; },
                                                      [](QWidget *owner) -> QWidget * {
                                                          // The constructor takes nothing but the owner, so
                                                          // ProjectCode is empty on a new form until the
                                                          // opener sets it. On a reused form it still holds
                                                          // the previous value.
                                                          if (!frmjzfpbl)
                                                              frmjzfpbl = new Tfrmjzfpbl(owner);
                                                          return frmjzfpbl;
                                                      }});
}
