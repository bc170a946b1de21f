#include "constructionforms.h"

#include <QWidget>

#include "formopeners.h"
#include "selectlist.h"
#include "tfrmfccb.h"
#include "tfrmjsxmdj.h"
#include "tfrmjzxmdj.h"
#include "tfrmselect.h"

void RegisterConstructionForms()
{
    // The menu sets SporadicWorksMode just before it makes the works form.
    RegisterFormOpener(QStringLiteral("Tfrmjsxmdj"), {[]() -> QWidget * { return frmjsxmdj; },
                                                      [](QWidget *) -> QWidget * {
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

bool PickFromList(const QString &title, const QString &table, const QString &captions, const QString &fields,
                  const QString &where, int pageId)
{
    SelectParams.Title = title;
    SelectParams.TableName = table;
    SelectParams.SearchCaptions = captions;
    SelectParams.SearchCount = int(captions.split(QLatin1Char(',')).size());
    SelectParams.Fields = fields;
    SelectParams.Where = where;
    SelectParams.ShowTempHouse = 0;
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = pageId;
    return ShowSelectForm() == QDialog::Accepted;
}
