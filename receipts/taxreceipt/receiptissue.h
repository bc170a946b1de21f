#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "mysqlquery.h"
#include "receiptpaper.h"

class TfrmSPKJ_SPKJke;

// Issuing tax receipts and payment vouchers from the tax receipt window.
//
// A run is all or nothing: the checks and the confirmation come first, then
// the print style is found, then one transaction on the main connection saves
// every receipt of the run and cuts each number out of the operator's stock
// (the cut locks the segment, so a second workstation issuing the same number
// waits and then fails). Paper comes only after the commit, so a form on paper
// is always a saved receipt; a printer failure keeps the receipts and leaves
// the ones not printed to "打印(&P)".

// What ReceiptIssueKind holds.
enum ReceiptKind { kTaxReceipt = 1, kPaymentVoucher = 2, kVoucherReceipt = 3 };

// The lines a run issues, in receipts: budget levels 11, then 21, then every
// other level, each group cut into pages of perForm lines. Lines without an
// amount above 0 are left out.
QList<QList<TaxLine>> SplitReceiptLines(const QList<TaxLine> &lines, int perForm);
// The same as positions in lines (from 0).
QList<QList<int>> SplitReceiptLineIndexes(const QList<TaxLine> &lines, int perForm);

// The number in the number box against kind PJBM and series ZGBM: true when
// refused (the refusal has been shown). Check kind 1 before issuing (a loaded
// payment voucher still open turns the run into kind 3), 6 before printing
// again in the void mode; any other kind refuses.
bool CheckReceiptNumber(TfrmSPKJ_SPKJke &form, const QString &PJBM, const QString &ZGBM, int checkKind);

// The header of a paper as the window shows it, with the window's lines that
// carry an amount and their totals.
ReceiptPaper PaperOfWindow(const TfrmSPKJ_SPKJke &form, qint64 number);

// Everything one run writes, read from the window before the transaction.
struct ReceiptRun {
    int mode = 1;  // 1 agent collection, 3 general-contract collection
    int kind = kTaxReceipt;
    qint64 firstNumber = 0;  // the number box
    qint64 voucherNo = 0;    // kind 3: the voucher being receipted
    ReceiptPaper header;     // kind, series, payer, remark, period
    QString QYNM, DJZCLXBM, CZFPBM, FBGCNM, ZBGCNM;
    int dateBox = 0;  // yyyymmdd
    bool walkIn = false;
    QString ZJLXBM, ZJH;
    QList<QList<TaxLine>> pages;
    // The lines are a fixed-amount payer's records: each marks its own record
    // as receipted instead of writing a collection line.
    bool fixedAmount = false;
    // Run inside the transaction before the first receipt and after the last
    // (void-and-reprint voids and links the old receipt there); they throw to
    // roll the run back.
    std::function<void(TMySQLQuery &)> beforeSave;
    std::function<void(TMySQLQuery &, const QList<ReceiptPaper> &)> afterSave;
};

struct ReceiptRunOutcome {
    bool saved = false;
    QString message;              // a refusal to show before the failure message
    qint64 failedNumber = 0;      // the number being saved when the run failed
    QList<ReceiptPaper> papers;   // what was saved, in order
};

// Saves the run in one transaction on the main connection; on any failure it
// is rolled back (a lost connection is made again) and nothing of it stays.
ReceiptRunOutcome SaveReceiptRun(const ReceiptRun &run);

// Rolls back the transaction of q; a connection that died on the way is made
// again (the server has rolled its transaction back).
void RollBackReceiptWork(TMySQLQuery &q);

// Called after each receipt of a run is written, inside the transaction
// (tests use it to break the connection mid-run). Empty by default.
std::function<void(int page)> &ReceiptSavedHook();

// The first line (1-based) whose amounts do not fit their columns, or whose
// receipt's total stops fitting with it; 0 when all fit.
int FirstLineOutOfRange(const QList<TaxLine> &lines, int perForm);

// Runs one statement; on an error shows "数据库发生错误" when showError is
// set, else raises the error. False on an error; rolls nothing back.
bool ExecReceiptSql(TMySQLQuery &query, const QString &statement, bool showError);

// "开票(&O)" (kind 1) and "缴款单打印" (kind 2) in modes 1 and 3.
void IssueReceipts(TfrmSPKJ_SPKJke &form, int kind);
// Enter in the voucher box: the voucher's payer and lines into the window.
void LoadPaymentVoucher(TfrmSPKJ_SPKJke &form);
// One event-log row for a failed run: 1 agent collection, 2 general contract,
// 3 void, 4 void-and-reprint, 5 cancel.
void LogReceiptFailure(TfrmSPKJ_SPKJke &form, int kind);

// Plugs issuing, voucher printing and loading and printing again into the window.
void RegisterReceiptIssuing();
