/*
 * Registers three forms with the form registry, each under its class name with a pair of
 * functions. The first returns the form's global pointer, null while there is no form; the second
 * creates the form. Both read or set the globals when called, not at registration.
 */
#include "constructionforms.h"

#include <QWidget>

#include "formopeners.h"
#include "tfrmfccb.h"
#include "tfrmjsxmdj.h"
#include "tfrmjzxmdj.h"

void RegisterConstructionForms()
{
    // The menu sets SporadicWorksMode just before it makes the works form.
    RegisterFormOpener(QStringLiteral("Tfrmjsxmdj"), {[]() -> QWidget * { return frmjsxmdj; },
                                                      [](QWidget *) -> QWidget * {
                                                          // The global must be set here, since the first
                                                          // function of the pair finds the form through it on
                                                          // later calls.
                                                          frmjsxmdj = new Tfrmjsxmdj;
                                                          return frmjsxmdj;
                                                      }});
    RegisterFormOpener(QStringLiteral("Tfrmjzxmdj"), {[]() -> QWidget * { return frmjzxmdj; },
                                                      [](QWidget *) -> QWidget * {
                                                          frmjzxmdj = new Tfrmjzxmdj;
                                                          return frmjzxmdj;
                                                      }});
    RegisterFormOpener(QStringLiteral("Tfrmfccb"), {[]() -> QWidget * { return frmfccb; },
                                                    [](QWidget *) -> QWidget * {
                                                        frmfccb = new Tfrmfccb;
                                                        return frmfccb;
                                                    }});
}
