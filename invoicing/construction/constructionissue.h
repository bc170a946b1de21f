#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "constructionsave.h"
#include "money.h"
#include "parties.h"

class TFrmkjfp_JZY;
class TMySQLQuery;
class TMySQLServer;

// What the construction invoice form's OK does: by its caption and the mode
// it reprints, runs the issuing checks and issues (or re-issues an uploaded
// invoice of equal amount), or voids; the checks as plain functions.

// The first fault of the entry: 1 no invoice code, 2 no payer, 3 no payee,
// 10 no line; per line 6 no project, 7 no settlement item, 8 no amount;
// 9 a collection line (lineKind 1) whose amount exceeds its collection base;
// 0 none.
int CheckEntry(const QString &invoiceCode, const QString &payerName, const QString &payeeName,
               const QList<TJzInvoiceLine> &lines, int lineKind);
QString CheckEntryMessage(int code);

// Limits of sporadic works on the first line's project: 0 within them or not
// such a project; 1 the amount with every valid invoice of the project
// exceeds setting 600/lxgcxe; 2 the amount with the valid sporadic-works
// invoices between the same payer and payee (taxpayer numbers) of the last
// 600/tydwlxgcxezq days, today included, exceeds 600/tydwlxgcxe; -1 error.
int CheckSporadicWorksLimits(const QString &project, const QString &payerId, const QString &payeeId,
                             const Money &amount);

// Every picked receipt has a valid collection line of the payee's enterprise;
// false for an empty receipt box.
bool ReceiptsBelongToPayee(const QString &receiptBox, const TSpinfoarr &receipts, const QString &payeeId);

// Whether the picked receipts' remaining tax covers each tax item of the
// project's template on the amount: 0 yes, 1 an item not covered, 2 an item
// none of the receipts has, -1 error.
int CheckReceiptsCoverTax(const QString &project, const TSpinfoarr &receipts, const Money &amount);

// The uploaded, valid invoices numbered number (any kind and series) with the
// sum of their lines not of kind 91 or 92, by kind and series. Throws DbError.
QList<TReissueSource> FindReissueSources(TMySQLServer &server, qint64 number);
// The same rows (pjmc, pjdm, FPHM, FPBM, ZGBM, JE) opened on q, for a pick list.
void OpenReissueSources(TMySQLQuery &q, qint64 number);

// An amount as the plain number text the balance messages show ("700", "700.5").
QString AmountNumberText(const Money &amount);

// The invoice as the form holds it, stamped with the server's date and time.
TJzInvoice CollectConstructionInvoice(TFrmkjfp_JZY &form);

// The OK button of the form.
void ConstructionOkClick(TFrmkjfp_JZY &form);

// Prints the invoice in the form with the operator's style of the kind and
// series; the number of style rows used, 0 when nothing was printed (no style,
// or the printer failed).
int PrintInvoice(TFrmkjfp_JZY &form, const QString &fphm, const QString &pjbm, const QString &zgbm,
                 const QString &pjmc);
// The print item list of the invoice in the form.
void BuildConstructionPrintItems(TFrmkjfp_JZY &form, QStringList &list);
