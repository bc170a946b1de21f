#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "qbrender.h"
#include "receiptpaper.h"
#include "taxlines.h"
#include "taxreceiptdata.h"

namespace Ui {
class TfrmSPKJ_SPKJke;
class TMySQLQuery;
}
class TfrmSPKJ_SPKJke;
class TMySQLQuery;

// What issuing, printing, voiding and the fixed-amount records add to the
// window. Each is empty until the code that does it registers itself; an
// empty one does nothing.
struct TaxReceiptPlugins {
    std::function<void(TfrmSPKJ_SPKJke &)> Issue;              // btnOK in modes 1 and 3
    std::function<void(TfrmSPKJ_SPKJke &)> PrintVoucher;       // btn_jkddy
    std::function<void(TfrmSPKJ_SPKJke &)> LoadVoucher;        // Enter in edt_jkd
    std::function<void(TfrmSPKJ_SPKJke &)> PrintAgain;         // btnPrint
    std::function<void(TfrmSPKJ_SPKJke &)> VoidAndReprint;     // btnReprint
    std::function<void(TfrmSPKJ_SPKJke &)> Void;               // btnOK in mode 2
    std::function<void(TfrmSPKJ_SPKJke &)> CancelVoid;         // Bt_QXZF
    std::function<void(TfrmSPKJ_SPKJke &)> ShowVoidReceipt;    // Enter in edtSPHM in mode 2
    std::function<void(TfrmSPKJ_SPKJke &)> LoadFixedAmount;    // a fixed-amount payer was chosen
};
TaxReceiptPlugins &TaxReceiptHooks();

// "税票开具": writes tax receipts on the operator's own receipt stock, in the
// mode ReceiptFormMode held when it was created (1 agent collection, 2 void,
// 3 general-contract collection). The lines live in a TaxLineModel; the grid
// shows them and its handlers edit them.
class TfrmSPKJ_SPKJke : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSPKJ_SPKJke(QWidget *parent = nullptr);
    ~TfrmSPKJ_SPKJke() override;

    Ui::TfrmSPKJ_SPKJke *ui;
    int Mode = 1;

    // Form kind and segment.
    QString PJBM = QStringLiteral("0"), PJMC, ZGBM, PJZGMC, PJSL, QSHM, ZZHM;
    QStringList KindCodes;  // parallel to the kind combo's items
    QString SPH, HM_JKD;
    // Payer.
    QString QYNM, DYQYNM, DJZCLXBM, CZFPBM, MZHBJ;
    int DEQYBJ = 0;
    int RegisteredPayer = 1;
    // Walk-in payer of this receipt.
    QString ZJLXBM, ZJH, NSHMC, NSHDZ;
    // Template (mode 1) or sub-contract project (mode 3).
    QList<TemplateChoice> TemplateChoices;  // parallel to the template combo's items
    QString TemplateCode, FBGCNM, ZBGCNM;
    // Fixed-amount batch.
    QString DE_CZRQ, DE_QYNM, DE_SBH;
    int ReceiptIssueKind = 1;
    bool VoucherPrinting = false;
    // Lines and their footers.
    TaxLineModel Lines;
    QString FooterKJS = QStringLiteral("0.00"), FooterYZSJ = QStringLiteral("0.00");
    Money TotalDue;
    // The receipts of the last run, and those of them not yet on paper.
    QList<ReceiptPaper> IssuedPapers, UnprintedPapers;

    void FormShow();
    void cbPJLXChange();
    void cbPJLXDropDown();
    void btnSPHMClick();
    void edtSPHMChange();
    // The key as it passes (QChar(0) when dropped).
    QChar edtSPHMKeyPress(QChar key);
    void cbNSRSBHChange();
    QChar cbNSRSBHKeyPress(QChar key);
    void btn1Click();
    // The payer of key QYNM was picked (or given by the quick registration).
    void PayerChosen(const QString &key);
    void btn2Click();
    void btn3Click();
    // A natural person was picked: name, address, certificate type and number.
    void PersonChosen(const QString &XM, const QString &JTDZ, const QString &personZJLXBM, const QString &personZJH);
    void btn4Click();
    void edtNSRMCChange();
    void btnNewClick();
    void Button1Click();

    // Lines.
    void cbb_ZSHDLXChange();
    void LoadTemplateLines(const QString &amountText);
    void ResetLines();
    // The edited text of column (3 amount, 4 rate, 5 paid, 6 due) on row; it may be replaced.
    void dgeWareColumns4UpdateData(int column, int row, QString &text);
    void UpdateDependentLines(const QString &mainXH, const Money &tax);
    void RefreshLineTotals(const QString &field);
    void dgeWareGetFooterParams();
    QChar dgeWareKeyPress(int column, const QString &text, int caret, QChar key);
    void dgeWareEditButtonClick();
    // False (after the message) when the line cannot be posted.
    bool ds2PostError(int row);

    // "select now()" on the time connection: 1 "YYYYMMDD", 2 "HHMMSS" + local
    // milliseconds, 3 "YYYYMMDDHHMMSS", 4 "yyyy    mm    dd", else as 1.
    static QString ReceiptServerTimeText(int kind);

    // The grid again from the lines.
    void ShowLines();

    // Tells the user under the buttons where the last print went (the file
    // or printer and its pages); an empty outcome clears the line.
    void ShowPrintOutcome(const PrintOutcome &written);

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadSegment(bool openOnly);
    void takeSegmentRow(TMySQLQuery &q);
    void gridItemChanged(int row, int column);
    void setPayerNameEditable(bool editable);
    void clearWalkIn();
    QString currentZSXH() const;
    bool showing_ = false;
};

extern TfrmSPKJ_SPKJke *frmSPKJ_SPKJke;
