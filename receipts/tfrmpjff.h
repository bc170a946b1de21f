#pragma once

#include <QStringList>

#include "stockvoucherform.h"

namespace Ui {
class TfrmPJFF;
}

// "票据发放": issue of ranges from the warehouse to an issuer, or their return
// (FormStockOpKind 1, 2 receipts; 11, 12 invoices).
class TfrmPJFF : public StockVoucherForm {
    Q_OBJECT
public:
    explicit TfrmPJFF(QWidget *parent = nullptr);
    ~TfrmPJFF() override;

    void FormShow();
    void cmbKPYChange();
    void btnKCClick();
    void btnOKClick();
    void btnExitClick();

    Ui::TfrmPJFF *ui;
    QStringList IssuerIds;  // parallel to the issuer names
    QString ChosenIssuer;   // return modes: the issuer whose segments the pick lists
};

extern TfrmPJFF *frmPJFF;
