/*
 * Registers the declaration windows under their class names, so that other code can open them by
 * name without including their headers. Each opener pairs a function returning the current
 * instance with one that makes it and stores it in the form's global pointer. Further registration
 * calls add the upload services, schedules and entry forms. The settlement page is then put into
 * the upload services, which must be read after the earlier registrations and written back.
 */
#include "declarationsforms.h"

#include "declarationservices.h"
#include "declarationuploadservices.h"
#include "entryforms.h"
#include "formopeners.h"
#include "housestock.h"
#include "settlementpageupload.h"
#include "subschedules.h"
#include "taxbasepages.h"
#include "taxreceiptquery.h"
#include "tfrmbdcjzyjs.h"
#include "tfrmbb.h"
#include "tfrmdjbbcx.h"
#include "tfrmfpkjqkcx.h"
#include "tfrmsbcx.h"

// The functions capture nothing and read the globals when they are called, so registering creates
// no window and later changes to the pointers are seen.
void RegisterDeclarationsForms()
{
    RegisterFormOpener(QStringLiteral("TFrmBB"), {[] { return static_cast<QWidget *>(FrmBB); },
                                                  [](QWidget *owner) -> QWidget * {
                                                      // This maker creates a form on every call and
                                                      // overwrites the pointer; the first function is what
                                                      // tells whether one already exists.
                                                      FrmBB = new TFrmBB(owner);
                                                      return FrmBB;
                                                  }});
    RegisterFormOpener(QStringLiteral("Tfrmdjbbcx"), {[] { return static_cast<QWidget *>(frmdjbbcx); },
                                                      [](QWidget *) -> QWidget * {
                                                          // An ordinary window of its own, made without owner.
                                                          frmdjbbcx = new Tfrmdjbbcx;
                                                          // Both values are read when the window is opened,
                                                          // not at registration, so they must be set before
                                                          // the opener is used. Tfrmsbcx::Button2Click fills
                                                          // the same global with its own print kind and
                                                          // declaration keys.
                                                          frmdjbbcx->PrintKind = RegistrationReportPrintKind;
                                                          frmdjbbcx->ProjectCode = RegistrationReportProjectCode;
                                                          return frmdjbbcx;
                                                      }});
    // The three queries of the statistics menu: MDI children made without owner.
    RegisterFormOpener(QStringLiteral("Tfrmfpkjqkcx"), {[] { return static_cast<QWidget *>(frmfpkjqkcx); },
                                                        [](QWidget *) -> QWidget * {
                                                            // The null check makes repeated calls return the one
                                                            // existing window. The owner argument is ignored, so
                                                            // no parent deletes it.
                                                            if (!frmfpkjqkcx)
                                                                frmfpkjqkcx = new Tfrmfpkjqkcx;
                                                            return frmfpkjqkcx;
                                                        }});
    RegisterFormOpener(QStringLiteral("TFormFYQKCX"), {[] { return static_cast<QWidget *>(FormFYQKCX); },
                                                       [](QWidget *) -> QWidget * {
                                                           if (!FormFYQKCX)
                                                               FormFYQKCX = new TFormFYQKCX;
                                                           return FormFYQKCX;
                                                       }});
    RegisterFormOpener(QStringLiteral("TFormDKDJ"), {[] { return static_cast<QWidget *>(FormDKDJ); },
                                                     [](QWidget *) -> QWidget * {
                                                         if (!FormDKDJ)
                                                             FormDKDJ = new TFormDKDJ;
                                                         return FormDKDJ;
                                                     }});
    RegisterFormOpener(QStringLiteral("Tfrmsbcx"), {[] { return static_cast<QWidget *>(frmsbcx); },
                                                    [](QWidget *owner) -> QWidget * {
                                                        // Unlike the three queries above, this window is
                                                        // made with the given owner, which deletes it if it
                                                        // is still open then. Its destructor clears the
                                                        // global, after which the name can be opened afresh.
                                                        frmsbcx = new Tfrmsbcx(owner);
                                                        return frmsbcx;
                                                    }});
    RegisterDeclarationUploadServices();
    RegisterRealEstateAndWorkSchedules();
    RegisterProjectSchedules();
    RegisterEntryForms();
    // The settlement page of the upload window (kind 4): one instance,
    // kept in Frmbdcjzyjs until it closes.
    auto services = GetDeclarationUploadServices();
    // The services object is a local copy, so the new function takes effect only through the Set
    // call below. Starting from the current services instead of an empty object keeps the entries
    // already stored there.
    services.CreateSettlementPage = [](QWidget *parent) -> QWidget * {
        // The parent counts only when the page is first made; later calls return the same page
        // under its existing parent.
        if (!Frmbdcjzyjs)
            Frmbdcjzyjs = new TFrmbdcjzyjs(parent);
        return Frmbdcjzyjs;
    };
    SetDeclarationUploadServices(services);
    RegisterSettlementUploadServices();
}
