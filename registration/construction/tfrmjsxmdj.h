#pragma once

#include <QString>
#include <QWidget>

#include "registrationform.h"
#include "texthelpers.h"

namespace Ui {
class Tfrmjsxmdj;
}
class QTableWidget;

// "建设项目登记": construction-investment projects, one row of BDC_JSXMDJB
// per approved project, with the construction works that belong to it.
// Amounts are entered in 万元. No deletion. Created once into frmjsxmdj;
// frees itself when closed.
class Tfrmjsxmdj : public RegistrationForm<QWidget> {
    Q_OBJECT
public:
    explicit Tfrmjsxmdj(QWidget *parent = nullptr);  // runs FormCreate
    ~Tfrmjsxmdj() override;

    int Mode = 1;  // 1 new, 2 existing; the save does nothing otherwise
    TDynamicString CurrentRow;
    QString CurrentKey;  // "-1" while a new record is entered
    TDynamicString OwnerRow;  // the construction unit's BDC_SWDJZB row

    void FormShow() override;
    void btnaddClick();
    void btncanClick();
    void btnsaveClick();
    void Button1Click();  // 打印
    void btn2Click();
    void btn7Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    // What the pick buttons do once the selection dialog closed with OK and result.
    void ProjectPicked(const QString &result);
    void RealEstatePicked(const QString &result);
    void ParentPicked(const QString &result);
    void OwnerPicked(const QString &result);
    void ContactPicked(const QString &result);

    QTableWidget *WorksList() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void reset();
    void showRow();
    void refreshWorks();

    Ui::Tfrmjsxmdj *ui;
};

extern Tfrmjsxmdj *frmjsxmdj;
