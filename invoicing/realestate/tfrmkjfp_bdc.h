#pragma once

#include <array>
#include <functional>

#include <QList>
#include <QString>
#include <QWidget>

#include "realestatelines.h"

class QTableWidget;

namespace Ui {
class TFrmkjfp_BDC;
}

// "填开发票": the unified invoice for the sale of real estate, in the mode
// InvoiceFormMode holds when the form is shown (0 self-issue, 1 agent issue
// against tax receipts, 2 void, 3 agent issue of a second-hand house).
// Created on demand into Frmkjfp_BDC; frees itself when closed.
class TFrmkjfp_BDC : public QWidget {
    Q_OBJECT
public:
    explicit TFrmkjfp_BDC(QWidget *parent = nullptr);
    ~TFrmkjfp_BDC() override;

    // The number state of the invoice being issued.
    struct TNumberState {
        QString PJMC, PJLXBM, PJBM, ZGBM, QSHM, ZZHM;
    };
    TNumberState Number;
    TRealEstateLines Lines;
    QList<qint64> TemplateCodes;  // parallel to CBZHEN

    // The quick adds of a party; true when the dialog ended with OK. Tests
    // replace them.
    static std::function<bool(QWidget *owner)> OpenEnterpriseQuickAdd;
    static std::function<bool(QWidget *owner)> OpenPersonQuickAdd;
    // Issuing, voiding and the void's number pick (realestateissue.h); OK
    // chooses by the caption's state. Tests may replace them.
    static std::function<void(TFrmkjfp_BDC &)> OnIssue;
    static std::function<void(TFrmkjfp_BDC &)> OnVoid;
    static std::function<void(TFrmkjfp_BDC &)> OnVoidNumberPick;

    void FormCreate();
    void FormShow();
    void SetupForMode();
    void ResetEntry();
    void LockEntry();
    void UnlockEntry();
    void LoadSecondHandTemplates();

    void btncancleClick();
    void btnOKClick();
    void btn3Click();
    void edtFPHMKeyPress(QChar &key);
    void btn1Click();
    void btnAddfkfClick();
    void btn2Click();
    void btnaddskfClick();
    void btnBitBtn5Click();
    void RBZHENClick();
    void RBMIANClick();
    void edtKPJE_BDCChange();
    void edtHJDX_BDCChange();

    // Line grid.
    void dbgrdhWare_BDCEditButtonClick(int column);
    void dbgrdhWare_BDCKeyDown(int key);
    void dbgrdhWare_BDCExit();
    void RefreshGrid();
    // The grid's footer row: the sums of JE, wdysk, ybyt and, in mode 3,
    // ygrje and ye ("#,##0.00"); empty under the other columns.
    QString FooterText(int column) const;
    // The receipts picked (from the pick list) put on the invoice.
    void ReceiptsPicked(const QList<std::array<QString, 6>> &rows);

    QWidget *Control(const char *name) const;
    QString Text(const char *name) const;
    QString OkCaption() const;
    void SetOkCaption(const QString &caption);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showParties(bool payee);
    void quickAdd(bool payee);
    void pickParties(bool payee);
    void setTotals();
    void makeFooter();
    void updateFooter();
    void gridCellEdited(int row, int column);
    void attachGridRows();

    Ui::TFrmkjfp_BDC *ui;
    bool shown_ = false;
    bool refreshing_ = false;
    bool totalsBusy_ = false;
    QTableWidget *footer_ = nullptr;
};

extern TFrmkjfp_BDC *Frmkjfp_BDC;

// Registers the menu's opener of the form.
void RegisterRealEstateInvoiceForms();
