#pragma once

#include <QStringList>

#include "stockvoucherform.h"

namespace Ui {
class TfrmPJHX;
}

// "票据核销": write-off of ranges from the store they lie in
// (FormStockOpKind 21 receipts, 22 invoices).
class TfrmPJHX : public StockVoucherForm {
    Q_OBJECT
public:
    explicit TfrmPJHX(QWidget *parent = nullptr);
    ~TfrmPJHX() override;

    void FormShow();
    void btnKCClick();
    void btnOKClick();
    void btnExitClick();

    Ui::TfrmPJHX *ui;
    QStringList KindCodes;  // write-off kind codes, parallel to their names
};

extern TfrmPJHX *frmPJHX;
