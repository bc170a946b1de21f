/*
 * Fills a table of callbacks so that its user can reach the declaration and labour pages without
 * knowing their classes. The create callbacks hand out one shared page through a global pointer;
 * the staging callbacks cast the page they are given and answer false for a null or foreign one.
 */
#include "declarationuploadservices.h"

#include "declarationcalc.h"
#include "declarationservices.h"
#include "mysqlserver.h"
#include "tfrmmainshen.h"
#include "tfrmydlwjn.h"

void RegisterDeclarationUploadServices()
{
    DeclarationUploadServices s = GetDeclarationUploadServices();
    s.CreateDeclarationPage = [](QWidget *parent) -> QWidget * {
        // The parent counts only when a page is created; an existing page is returned as it is.
        if (!Frmmainshen)
            Frmmainshen = new TFrmmainshen(parent);
        return Frmmainshen;
    };
    s.CreateLabourSummaryPage = [](QWidget *parent) -> QWidget * {
        if (!frmydlwjn)
            frmydlwjn = new Tfrmydlwjn(parent);
        return frmydlwjn;
    };
    s.StageDeclarationUpload = [](QWidget *page) {
        auto *p = qobject_cast<TFrmmainshen *>(page);
        return p && p->StageDeclarationUpload();
    };
    s.StageZeroDeclarationUpload = [](QWidget *page) {
        auto *p = qobject_cast<TFrmmainshen *>(page);
        try {
            return p && p->StageZeroDeclarationUpload();
        } catch (const DbError &) {
            // The upload window reports "综合申报信息数据准备失败！".
            return false;
        }
    };
    s.CalcDeclarationSummary = [](QString &failingStep) { return CalcDeclarationSummary(failingStep); };
    s.IsZeroDeclaration = [] { return ZeroDeclaration; };
    s.CloseScheduleForms = [] {
        if (Frmmainshen)
            Frmmainshen->CloseScheduleForms();
    };
    SetDeclarationUploadServices(s);
}
