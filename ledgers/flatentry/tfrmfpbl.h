#pragma once

#include "flatentryform.h"

namespace Ui {
class Tfrmfpbl;
}

// "发票补录": a supplementary invoice for one house of a real-estate project,
// typed as a flat page. The opener sets the house's fields before exec();
// Accepted means the invoice was saved. A sale also records the change of
// ownership of the house.
class Tfrmfpbl : public TFlatEntryForm {
    Q_OBJECT
    Q_PROPERTY(QString ProjectCode MEMBER ProjectCode)
    Q_PROPERTY(QString HouseCode MEMBER HouseCode)
    Q_PROPERTY(QString HouseNo MEMBER HouseNo)
    Q_PROPERTY(QString HouseAttr MEMBER HouseAttr)
    Q_PROPERTY(QString HouseArea MEMBER HouseArea)
public:
    explicit Tfrmfpbl(QWidget *parent = nullptr);
    ~Tfrmfpbl() override;

    QString ProjectCode;  // BDCXMNM of the project
    QString HouseCode;    // FCNM of the house
    QString HouseNo;      // FH, shown in 房号
    QString HouseAttr;    // FCSX as the opener read it
    QString HouseArea;    // JZMJ, the first text of 面积

    void btn1Click();  // 保存
    void btn3Click();  // closes after a save
    // 单价 := 金额 / 面积 when both hold a number other than 0.
    void UpdateUnitPrice();

protected:
    void fillOwnControls() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::Tfrmfpbl *ui;
};

extern Tfrmfpbl *frmfpbl;
