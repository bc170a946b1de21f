#pragma once

#include <QDialog>
#include <QWidget>

#include "issuequeries.h"

namespace Ui {
class TFormDKDJ;
class Tfrmsppy;
}
class QModelIndex;

// "代扣代缴情况查询": the withholding receipts by date, main and sub-contract
// project and number. Frees itself on close.
class TFormDKDJ : public QWidget {
    Q_OBJECT
public:
    explicit TFormDKDJ(QWidget *parent = nullptr);
    ~TFormDKDJ() override;

    Ui::TFormDKDJ *ui;
    QueryRowsModel *Model;
    QString MainProjectKey, SubProjectKey;
    ReceiptNumberFilter Number;

    void FormShow();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void edtSPHExit();
    void Button1Click();
    void dbgrdhfpxxDblClick(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool shown_ = false;
};

// One receipt laid out like the paper receipt, read-only.
class Tfrmsppy : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsppy(QWidget *parent = nullptr);
    ~Tfrmsppy() override;

    Ui::Tfrmsppy *ui;
    QueryRowsModel *Model;
    QString ReceiptNo, ReceiptKind, ReceiptSeries;

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFormDKDJ *FormDKDJ;
extern Tfrmsppy *frmsppy;
