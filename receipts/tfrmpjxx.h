#pragma once

#include <QDialog>

class StockVoucherForm;

namespace Ui {
class TFrmPJXX;
}

// "票据库存": the stock ranges open to the calling voucher screen; the chosen
// rows are copied into its grid.
class TFrmPJXX : public QDialog {
    Q_OBJECT
public:
    // mode: FormStockOpKind; issuer: the issuer whose segments a return lists.
    TFrmPJXX(StockVoucherForm *caller, int mode, const QString &issuer, QWidget *parent = nullptr);
    ~TFrmPJXX() override;

    void FormShow();
    void grdKCClick();
    void btnOKClick();

    Ui::TFrmPJXX *ui;

private:
    StockVoucherForm *caller_;
    int mode_;
    QString issuer_;
};

extern TFrmPJXX *FrmPJXX;
