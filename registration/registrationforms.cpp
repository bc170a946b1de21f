/*
 * Connects the registration windows to the rest of the program through registered callbacks, and
 * passes values between dialogs in global strings. An opener pairs a look at the global form
 * pointer with a function that makes the form and stores it there. The selection dialog's add
 * callbacks and the address picker run a dialog, then copy its result out of the globals only
 * after OK.
 */
#include "registrationforms.h"

#include "constructionforms.h"
#include "formopeners.h"
#include "messages.h"
#include "selectlist.h"
#include "tfrmbdcxmdj.h"
#include "tfrkpaddzrr.h"
#include "tfrmdzbmxz.h"
#include "tfrmnewdr.h"
#include "tfrmqydj.h"
#include "tfrmselect.h"
#include "tfrmtddj.h"
#include "tfrmzrrdj.h"

QString AddedPartyIdNo;
QString AddedPartyName;
QString AddedPartyAddress;
QString AddedPartyIdType;
QString AddedLandCode;
QString PickedAddressCode;
QString PickedAddressText;

void RegisterRegistrationForms()
{
    // The first function returns the current instance, null when there is none; the second ignores
    // the owner it is given, so the form is made without a parent.
    RegisterFormOpener(QStringLiteral("TFrmqydj"),
                       {[]() -> QWidget * { return Frmqydj; },
                        [](QWidget *) -> QWidget * {
                            Frmqydj = new TFrmqydj;
                            return Frmqydj;
                        }});
    RegisterFormOpener(QStringLiteral("Tfrmzrrdj"),
                       {[]() -> QWidget * { return Frmzrrdj; },
                        [](QWidget *) -> QWidget * {
                            Frmzrrdj = new Tfrmzrrdj;
                            return Frmzrrdj;
                        }});
    RegisterFormOpener(QStringLiteral("Tfrmbdcxmdj"),
                       {[]() -> QWidget * { return Frmbdcxmdj; },
                        [](QWidget *) -> QWidget * {
                            Frmbdcxmdj = new Tfrmbdcxmdj;
                            return Frmbdcxmdj;
                        }});
    // On a cancel keyToShow keeps the caller's value, because AddedPartyIdNo may still hold the
    // person of an earlier call.
    SetSelectAddOpener(QStringLiteral("BDC_ZRRXXB"), [](QWidget *owner, QString &keyToShow) {
        const bool ok = OpenPersonQuickAdd(owner);
        if (ok)
            keyToShow = AddedPartyIdNo;
        return ok;
    });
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
    ImportAddressPicker = [](QWidget *owner, QString &text, QString &code) {
        // The picker is made only while the global is null, so a reused one keeps the parent of
        // the call that made it.
        if (!Frmdzbmxz)
            Frmdzbmxz = new TFrmdzbmxz(owner);
        if (Frmdzbmxz->exec() != QDialog::Accepted)
            return false;
        text = PickedAddressText;
        code = PickedAddressCode;
        return true;
    };
    RegisterConstructionForms();
}

void OpenRegistrationReport(const QString &projectKey, int printKind)
{
    if (projectKey.isEmpty() || projectKey == QLatin1String("-1")) {
        ShowInfo(QStringLiteral("请先选择要打印的建设项目！"));
        return;
    }
    const QString viewer = QStringLiteral("Tfrmdjbbcx");
    const FormOpener *opener = FindFormOpener(viewer);
    if (!opener) {
        ShowInfo(FormNotAvailableText(viewer, QStringLiteral("打印")));
        return;
    }
    // This check comes before the two globals are set, so the values handed to an open viewer are
    // not overwritten.
    if (opener->instance())
        return;
    RegistrationReportProjectCode = projectKey;
    RegistrationReportPrintKind = printKind;
    if (QWidget *form = opener->create(nullptr))
        form->show();
}

bool PickFromList(const QString &title, const QString &table, const QString &captions, const QString &fields,
                  const QString &where, int pageId)
{
    SelectParams.Title = title;
    SelectParams.TableName = table;
    SelectParams.SearchCaptions = captions;
    // Counts separators plus one: "a,b,c" gives 3, and an empty string still gives 1.
    SelectParams.SearchCount = int(captions.split(QLatin1Char(',')).size());
    SelectParams.Fields = fields;
    SelectParams.Where = where;
    // SelectParams is shared by the callers of the dialog, so this is reset here to keep an
    // earlier setting from carrying over.
    SelectParams.ShowTempHouse = 0;
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = pageId;
    return ShowSelectForm() == QDialog::Accepted;
}
