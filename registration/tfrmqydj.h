#pragma once

#include <QString>
#include <QWidget>

#include "enterprisefields.h"
#include "registrationform.h"
#include "texthelpers.h"

namespace Ui {
class TFrmqydj;
}

// "登记管理": the enterprise register. Shows the own enterprise, changes what
// an enterprise's kind allows, and adds enterprises based on a walk-in
// account. Every save is one transaction with its change-log row. Created once
// into Frmqydj by the menu; frees itself when closed.
class TFrmqydj : public RegistrationForm<QWidget> {
    Q_OBJECT
public:
    explicit TFrmqydj(QWidget *parent = nullptr);  // runs FormCreate
    ~TFrmqydj() override;

    int EditMode = 0;  // 0 nothing open, 1 add, 2 modify
    TDynamicString CurrentRow;
    QString CurrentQynm;

    void FormShow() override;
    void btnaddClick();
    void btnsaveClick();
    void btncancelClick();
    void btnquitClick();
    void btn5Click();
    void btnmodiClick();
    void btn7Click();  // refills the four tabs
    void cbbkfzzChange();
    void cbbjazzChange();
    // What "..." does once the selection dialog closed with OK and result.
    void EnterpriseChosen(const QString &result);

    EnterpriseFields &Fields() { return *fields_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void ClearFields();
    // The enterprise of CurrentRow; walkIn: a walk-in account shown as the
    // template of a new enterprise.
    void ShowEnterprise(bool walkIn = false);
    bool saveToDatabase();

    Ui::TFrmqydj *ui;
    EnterpriseFields *fields_ = nullptr;
};

extern TFrmqydj *Frmqydj;
