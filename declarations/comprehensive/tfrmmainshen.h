#pragma once

#include <QPointer>
#include <QWidget>

#include "clientdataset.h"
#include "mysqlquery.h"

namespace Ui {
class TFrmmainshen;
}
class MainSheetModel;

// "Norvask省地方税（费）纳税综合申报": the comprehensive declaration page the
// upload window embeds in its tab "综合申报". Each time it becomes visible it
// prepares the declaration anew in the work tables and shows the main sheet;
// the operator sets the debit date and opens the schedules (附表) in the
// page's own area. The upload window stages the declaration through it.
//
// While a schedule is shown, the page posts DisableUploadPrepEvent to its
// window (the upload window), and EnableUploadPrepEvent once the main sheet
// is back; nothing is posted while the page is a window of its own.
class TFrmmainshen : public QWidget {
    Q_OBJECT
public:
    explicit TFrmmainshen(QWidget *parent = nullptr);
    ~TFrmmainshen() override;

    // The whole preparation; each failure shows its text and stops.
    void PrepareDeclaration();
    // Loads the main sheet and keeps its first line's debit date and deadline.
    void LoadMainSheet();
    // 1-5, 7, 8, 10: a schedule is shown; 9: the main sheet. Other values
    // change nothing.
    void SetScheduleMode(int mode);
    int Mode() const { return mode_; }
    // Opens a schedule in the schedule area (its loader, its form, editable
    // while the declaration is); nothing when no form is registered for it.
    void ShowSchedule(int mode);
    // Closes every schedule form that exists.
    void CloseScheduleForms();

    // Refuse while a schedule is shown ("请返回申报主界面！").
    bool StageDeclarationUpload();
    // Raises DbError on a database error.
    bool StageZeroDeclarationUpload();

    // Handlers.
    void SpeedButton1Click();
    void btnfb5Click();
    void Button1Click();
    void dbgrdhWare_BDCDblClick();
    // A debit date typed into line row (0-based) of the main sheet: taken and
    // stored, or the cell put back.
    bool dbgrdhWare_BDCDebitDateEntered(int row, const QString &text);

    Ui::TFrmmainshen *ui;
    TClientDataSet CxgAqy_ZHSBNS_DataSet;
    TMySQLQuery cxgaqy_updatedata;  // the schedule pages save on it
    MainSheetModel *Model = nullptr;
    int Today = 0;           // yyyymmdd, read at preparation
    int FirstDebitDate = 0;  // of the first main line
    int FirstDeadline = 0;

protected:
    void showEvent(QShowEvent *event) override;
    // FormClose: the page is freed and Frmmainshen cleared.
    void closeEvent(QCloseEvent *event) override;

private:
    void refreshMainSheet();
    void showScheduleForm(int mode, QWidget *form);
    void closeSchedule(int mode);
    void postToWindow(int type);
    bool stagingRefused();

    int mode_ = 9;
};

// True after preparation, false after a successful staging: the schedules
// opened then are read-only.
extern bool DeclarationEditable;
extern TFrmmainshen *Frmmainshen;
