#pragma once

#include <QString>
#include <QWidget>

#include "registrationform.h"
#include "texthelpers.h"

namespace Ui {
class Tfrmjzxmdj;
}
class QComboBox;
class QTableWidget;

// "建筑项目登记" / "零星工程登记": construction works projects, one row of
// BDC_JZXMDJB per works contract. The mode is read from SporadicWorksMode
// when the form is made (the menu sets it just before). Template mode
// (sporadic works, or DwsxFirstFlag "1") enters and stores the levy template.
// Created once into frmjzxmdj; frees itself when closed.
class Tfrmjzxmdj : public RegistrationForm<QWidget> {
    Q_OBJECT
public:
    explicit Tfrmjzxmdj(QWidget *parent = nullptr);  // runs FormCreate
    ~Tfrmjzxmdj() override;

    int Mode = 1;  // 1 new record, 2 existing record; the save does nothing otherwise
    TDynamicString CurrentRow;  // the shown BDC_JZXMDJB row
    QString CurrentKey;
    TDynamicString OwnerRow;    // the construction unit's BDC_SWDJZB row
    TDynamicString BuilderRow;  // the builder's BDC_SWDJZB row

    bool Sporadic() const { return sporadic_; }
    bool TemplateMode() const;

    void FormShow() override;
    void btnaddClick();
    void btncanClick();
    void btnsaveClick();
    void Button2Click();  // 删除
    void Button1Click();  // 打印
    void Button7Click();  // 查询
    void dbgrdhjzxmCellClick(int row);
    void btn2Click();
    void SpeedButton5Click();
    void btn4Click();
    void btn7Click();
    void SpeedButton1Click();
    void SpeedButton3Click();
    // What the pick buttons do once the selection dialog closed with OK and result.
    void WorksPicked(const QString &result);
    void InvestmentPicked(const QString &result);
    void PrimePicked(const QString &result);
    void OwnerPicked(const QString &result);
    void BuilderPicked(const QString &result, bool showPage);

    QTableWidget *ProjectList() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void fillCombos();
    void emptyRecord();
    void showRow();
    // Empties the record and shows the works row of key; false, the error
    // shown, when it cannot be read.
    bool loadRow(const QString &key);
    void showBuilder();
    void showInvestment(const TDynamicString &row);
    void refreshSubContracts();
    void openProjectList(bool nameFilter);
    void locateInList(const QString &key);

    Ui::Tfrmjzxmdj *ui;
    bool sporadic_ = false;
    QStringList listKeys_;
};

extern Tfrmjzxmdj *frmjzxmdj;
