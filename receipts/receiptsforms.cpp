/*
 * Ties form class names to pairs of lambdas passed to RegisterFormOpener. The first lambda returns
 * the form's global pointer as a QWidget; the second builds the form for the given owner, stores
 * it in that same global and returns it. The global is the state the two share, so the first sees
 * what the second stored. Registration passes lambdas, not forms: a form is built when its second
 * lambda is called.
 */
#include "receiptsforms.h"

#include "formopeners.h"
#include "receiptissue.h"
#include "receiptvoid.h"
#include "summaryforms.h"
#include "tfrmkpypjdyys.h"
#include "tfrmpjff.h"
#include "tfrmpjhx.h"
#include "tfrmsetstyle.h"
#include "tfrmsgpjrk.h"
#include "tfrmspkj_spkjke.h"
#include "tfrmtjbb.h"

void RegisterReceiptsFormOpeners()
{
    // The lambda reads the global each time it runs, so it sees a form made after registration; a
    // pointer value taken here would stay as it was at this moment.
    RegisterFormOpener(QStringLiteral("TfrmPJFF"), {[] { return static_cast<QWidget *>(frmPJFF); },
                                                    [](QWidget *owner) -> QWidget * {
                                                        // The assignment happens once the constructor has
                                                        // finished, so code running inside the constructor
                                                        // still finds the previous value in the global.
                                                        frmPJFF = new TfrmPJFF(owner);
                                                        return frmPJFF;
                                                    }});
    RegisterFormOpener(QStringLiteral("TfrmPJHX"), {[] { return static_cast<QWidget *>(frmPJHX); },
                                                    [](QWidget *owner) -> QWidget * {
                                                        frmPJHX = new TfrmPJHX(owner);
                                                        return frmPJHX;
                                                    }});
    // The name is plain text that the compiler does not compare with the class, so renaming a form
    // class means changing this string by hand too.
    RegisterFormOpener(QStringLiteral("Tfrmsgpjrk"), {[] { return static_cast<QWidget *>(frmsgpjrk); },
                                                      [](QWidget *owner) -> QWidget * {
                                                          frmsgpjrk = new Tfrmsgpjrk(owner);
                                                          return frmsgpjrk;
                                                      }});
    // Opened by the dictionary editor's "编辑样式" (kind 16), modally.
    RegisterFormOpener(QStringLiteral("TfrmSetStyle"), {[] { return static_cast<QWidget *>(frmSetStyle); },
                                                        [](QWidget *owner) -> QWidget * {
                                                            // Nothing is shown here; whoever asks for the form
                                                            // decides how to run it.
                                                            frmSetStyle = new TfrmSetStyle(owner);
                                                            return frmSetStyle;
                                                        }});
    // The operator's print style for a form kind and series, for the dictionary
    // editor's window of the operator's styles (kind 11) to open modally.
    RegisterFormOpener(QStringLiteral("TFrmkpypjdyys"), {[] { return static_cast<QWidget *>(Frmkpypjdyys); },
                                                         [](QWidget *owner) -> QWidget * {
                                                             Frmkpypjdyys = new TFrmkpypjdyys(owner);
                                                             return Frmkpypjdyys;
                                                         }});
    // The three receipt menu items set ReceiptFormMode before they open it.
    RegisterFormOpener(QStringLiteral("TfrmSPKJ_SPKJke"), {[] { return static_cast<QWidget *>(frmSPKJ_SPKJke); },
                                                           [](QWidget *owner) -> QWidget * {
                                                               frmSPKJ_SPKJke = new TfrmSPKJ_SPKJke(owner);
                                                               return frmSPKJ_SPKJke;
                                                           }});
    // "统计报表", made once by the quick enterprise registration (owner: that
    // dialog), which then calls its ShowReport.
    RegisterFormOpener(QStringLiteral("TfrmTJBB"), {[] { return static_cast<QWidget *>(frmTJBB); },
                                                    [](QWidget *owner) -> QWidget * {
                                                        frmTJBB = new TfrmTJBB(owner);
                                                        return frmTJBB;
                                                    }});
    // Called from here so that one call to RegisterReceiptsFormOpeners covers these registrations
    // as well.
    RegisterReceiptIssuing();
    RegisterReceiptVoiding();
    RegisterSummaryFormOpeners();
}
