#pragma once

#include "partydialog.h"

namespace Ui {
class Tfrmskfxz;
}

// "收款方选择": the payees of an invoice into PayeeList, without a row limit.
class Tfrmskfxz : public TPartyChoiceDialog {
    Q_OBJECT
public:
    explicit Tfrmskfxz(QWidget *parent = nullptr);
    ~Tfrmskfxz() override;

private:
    Ui::Tfrmskfxz *ui;
};

extern Tfrmskfxz *frmskfxz;
