#pragma once

#include <QDialog>
#include <QString>

#include "enterprisefields.h"
#include "registrationform.h"
#include "texthelpers.h"

namespace Ui {
class TFrmqKPQYXX;
}

// "登记管理" as a modal dialog: registers one new enterprise while a receipt
// or an invoice is being made and hands it back through AddedPartyIdNo,
// AddedPartyName and AddedPartyAddress (read only after Accepted). The new row
// is marked for upload by its own state; no change-log row. Frees itself when
// closed and clears FrmqKPQYXX.
class TFrmqKPQYXX : public RegistrationForm<QDialog> {
    Q_OBJECT
public:
    explicit TFrmqKPQYXX(QWidget *parent = nullptr);
    ~TFrmqKPQYXX() override;

    int EditMode = 1;
    TDynamicString CurrentRow;

    void FormShow() override;
    void btnsaveClick();
    void btnquitClick();
    void btn5Click();
    // The statistics report of registered enterprises ("统计报表").
    void btn1Click();
    // What "..." does once the selection dialog closed with OK and result.
    void WalkInChosen(const QString &result);

    EnterpriseFields &Fields() { return *fields_; }

protected:
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Ui::TFrmqKPQYXX *ui;
    EnterpriseFields *fields_ = nullptr;
};

extern TFrmqKPQYXX *FrmqKPQYXX;

// Creates the dialog (owner: the calling form), shows it modally centred on
// the main window and returns whether it ended with a saved enterprise.
bool OpenQuickEnterpriseRegistration(QWidget *owner);
