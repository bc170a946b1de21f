#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "qbrender.h"
#include "receiptpaper.h"

class TfrmSPKJ_SPKJke;

// Printing tax receipts and payment vouchers on their pre-numbered forms.

// The style of a payment voucher.
constexpr int kVoucherPrintStyle = 1118;

// The item list of one paper (KEY=value lines in the order the styles know
// them): the header, the own unit and operator, the totals, then eight keys
// per line ("SZBM_01" ...). printDate is the "yyyy    mm    dd" text.
QStringList BuildReceiptItemList(const ReceiptPaper &paper, const QString &printDate);

// Amount and rate texts of the printed lines: "#,##0.00" and "#,##0.######".
QString GroupedRateText(const Rate &rate);

// The style text of a receipt of kind PJBM and series ZGBM (the operator's
// enabled assignment) or of a voucher (style 1118). When there is none the
// operator is asked whether to assign one now; false (after any message)
// when there is still no style to print with, or the style has no layout
// ("关联的打印样式不正确，无法打印！").
bool FindReceiptStyle(const QString &PJBM, const QString &ZGBM, const QString &kindName, bool voucher,
                      QString &styleText);

// Where filled styles go: PrintStyleDirect unless a test puts something else
// here. Throws what the printer control throws.
using ReceiptPrintFunction = std::function<void(const QString &styleText, const QStringList &items)>;
ReceiptPrintFunction &ReceiptPrinter();

// Prints one paper with a style found before; the printer's errors are thrown.
// Says what was written (empty when the print went nowhere the platform
// reports, as with a printer put in place by a test).
PrintOutcome PrintReceiptPaper(const QString &styleText, const ReceiptPaper &paper);

// What several prints wrote, for the user: the last one's target and file
// pages, and the pages that went there one after the other.
void AddPrintOutcome(PrintOutcome &total, const PrintOutcome &one);

// Finds the paper's style and prints it: the number of lines printed, 0 when
// nothing was (no style, or the printer failed, after a message). The form
// shows where the paper went.
int PrintReceipt(TfrmSPKJ_SPKJke &form, const ReceiptPaper &paper);

// "打印(&P)": the receipts of the window's last run that did not reach paper,
// in order, else its last receipt again. Nothing in the database changes.
void btnPrintClick(TfrmSPKJ_SPKJke &form);
