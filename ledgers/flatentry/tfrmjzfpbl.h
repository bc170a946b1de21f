#pragma once

#include "flatentryform.h"

namespace Ui {
class Tfrmjzfpbl;
}

// "建筑发票补录": a supplementary invoice for one construction project, one
// settlement item per invoice line, typed as a flat page. The opener sets
// ProjectCode before exec(); Accepted means the invoice was saved.
class Tfrmjzfpbl : public TFlatEntryForm {
    Q_OBJECT
    Q_PROPERTY(QString ProjectCode MEMBER ProjectCode)
public:
    explicit Tfrmjzfpbl(QWidget *parent = nullptr);
    ~Tfrmjzfpbl() override;

    QString ProjectCode;  // JZXMNM of the construction project

    void btnsaveClick();  // 保存

protected:
    void fillOwnControls() override;

private:
    Ui::Tfrmjzfpbl *ui;
};

extern Tfrmjzfpbl *frmjzfpbl;
