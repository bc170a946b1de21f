#pragma once

#include <QEvent>
#include <QString>
#include <functional>

class QWidget;
class TMySQLQuery;

// The declarations lie above the exchange: the upload window embeds their
// declaration and settlement pages and calls their staging and write-back
// routines, yet this library never includes them. The declarations fill this
// table once at start-up; an entry left empty means "not available", and the
// upload window then shows a placeholder page and treats the step as failed
// (staging) or as done (the settlement step of the one-sided repair).
struct DeclarationUploadServices {
    // Pages, created once by the upload window with the tab page as parent.
    std::function<QWidget *(QWidget *parent)> CreateDeclarationPage;   // "综合申报", kind 3
    std::function<QWidget *(QWidget *parent)> CreateSettlementPage;    // "项目税(费)结算", kind 4
    std::function<QWidget *(QWidget *parent)> CreateLabourSummaryPage; // "劳务税汇总", never shown

    // Staging into bdc_sjsc_temp; each is handed the page the window created.
    std::function<bool(QWidget *page)> StageDeclarationUpload;
    std::function<bool(QWidget *page)> StageZeroDeclarationUpload;
    std::function<bool(QWidget *page)> StageSettlementUpload;

    // Copies an accepted settlement's staged rows into the levy tables on the
    // caller's query, inside the caller's open transaction.
    std::function<bool(TMySQLQuery &query, QString &message)> ApplyConfirmedSettlement;
    // After the bureau refused a staged settlement.
    std::function<bool()> SaveSettlementUploadFailure;

    // The declaration summary over the declaration work tables; false with
    // the failing step's number.
    std::function<bool(QString &failingStep)> CalcDeclarationSummary;
    // True when the last summary found no tax line and wrote zero lines.
    std::function<bool()> IsZeroDeclaration;

    // Closes the declaration page's schedule forms that exist (the upload
    // window calls it when it closes).
    std::function<void()> CloseScheduleForms;
};

void SetDeclarationUploadServices(const DeclarationUploadServices &services);
const DeclarationUploadServices &GetDeclarationUploadServices();

// Posted by the declaration page to its window (the upload window) while one
// of its schedule sheets is open, and when it returns to its main sheet: the
// window disables and enables "上传准备数据".
inline const QEvent::Type DisableUploadPrepEvent = QEvent::Type(QEvent::User + 2027);
inline const QEvent::Type EnableUploadPrepEvent = QEvent::Type(QEvent::User + 2028);
