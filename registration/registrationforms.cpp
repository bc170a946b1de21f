#include "registrationforms.h"

#include "formopeners.h"
#include "selectlist.h"
#include "tfrmnewdr.h"
#include "tfrmqydj.h"
#include "tfrmtddj.h"

QString AddedPartyIdNo;
QString AddedPartyName;
QString AddedPartyAddress;
QString AddedPartyIdType;
QString AddedLandCode;

void RegisterRegistrationForms()
{
    RegisterFormOpener(QStringLiteral("TFrmqydj"),
                       {[]() -> QWidget * { return Frmqydj; },
                        [](QWidget *) -> QWidget * {
                            Frmqydj = new TFrmqydj;
                            return Frmqydj;
                        }});
    RegisterFormOpener(QStringLiteral("Tfrmnewdr"),
                       {[]() -> QWidget * { return frmnewdr; },
                        [](QWidget *) -> QWidget * {
                            frmnewdr = new Tfrmnewdr;
                            return frmnewdr;
                        }});
    SetSelectAddOpener(QStringLiteral("BDC_TDDJB"), [](QWidget *owner, QString &keyToShow) {
        const bool ok = OpenLandRegistration(owner);
        if (ok)
            keyToShow = AddedLandCode;
        return ok;
    });
}
