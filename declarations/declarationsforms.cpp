#include "declarationsforms.h"

#include "declarationservices.h"
#include "declarationuploadservices.h"
#include "entryforms.h"
#include "formopeners.h"
#include "settlementpageupload.h"
#include "subschedules.h"
#include "taxbasepages.h"
#include "tfrmbdcjzyjs.h"
#include "tfrmbb.h"
#include "tfrmdjbbcx.h"
#include "tfrmsbcx.h"

void RegisterDeclarationsForms()
{
    RegisterFormOpener(QStringLiteral("TFrmBB"), {[] { return static_cast<QWidget *>(FrmBB); },
                                                  [](QWidget *owner) -> QWidget * {
                                                      FrmBB = new TFrmBB(owner);
                                                      return FrmBB;
                                                  }});
    RegisterFormOpener(QStringLiteral("Tfrmdjbbcx"), {[] { return static_cast<QWidget *>(frmdjbbcx); },
                                                      [](QWidget *) -> QWidget * {
                                                          // An ordinary window of its own, made without owner.
                                                          frmdjbbcx = new Tfrmdjbbcx;
                                                          frmdjbbcx->PrintKind = RegistrationReportPrintKind;
                                                          frmdjbbcx->ProjectCode = RegistrationReportProjectCode;
                                                          return frmdjbbcx;
                                                      }});
    RegisterFormOpener(QStringLiteral("Tfrmsbcx"), {[] { return static_cast<QWidget *>(frmsbcx); },
                                                    [](QWidget *owner) -> QWidget * {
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
    services.CreateSettlementPage = [](QWidget *parent) -> QWidget * {
        if (!Frmbdcjzyjs)
            Frmbdcjzyjs = new TFrmbdcjzyjs(parent);
        return Frmbdcjzyjs;
    };
    SetDeclarationUploadServices(services);
    RegisterSettlementUploadServices();
}
