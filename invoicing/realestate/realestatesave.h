#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "money.h"
#include "parties.h"

class TMySQLQuery;
class TMySQLServer;

// The real-estate issuing routines live in their own namespace: the
// construction invoice has routines and records of the same names.
namespace realestate {

// Writing and voiding a real-estate invoice. Everything an issue or a void
// writes goes through one query on one connection inside one transaction:
// the reads that number rows run there too, so they see the rows already
// written. A failure of any statement, a lost connection included, rolls the
// whole save back; nothing is printed before the commit has returned.

// One line of the invoice as the form holds it (texts as typed or loaded).
struct TInvoiceLine {
    QString projectName;  // bdcxmmc
    QString xmnm;         // bdcxmnm
    QString fcnm;
    QString house;        // BDCLPH
    QString kxxzbm;       // the entered nature code
    QString kxxz;         // its name
    QString mjlxsx;
    QString mj;
    QString dj;
    QString je;
    QString wdysk;
    QString ybyt;
    QString htlbbm;
    QString htbh;
    QString xmlb;
};

// The supplementary kind of the invoice (rb1, rb2, rb3).
enum class TSupplementKind { Normal = 1, OtherNotInvoiced = 2, Audit = 3 };

// Everything the save and the checks read from the form.
struct TRealEstateInvoice {
    int mode = 0;  // 0 self-issue, 1 agent, 2 void, 3 agent second-hand
    QString fphm, fpbm, zgbm, remark;
    QString invoiceCode;  // the code box (PJDM)
    QString qshm;         // the start of the segment the number was taken from
    TSupplementKind kind = TSupplementKind::Normal;
    QList<TInvoiceLine> lines;
    Tjyfinfoarr payers, payees;
    QString payerNames, payeeNames;  // the name boxes (all names of a side)
    QString payeeIds;                // the payee id box
    TSpinfoarr receipts;
    QString projectKey;    // the project picked last (mode 1's template)
    bool taxFree = false;  // mode 3 with "免  税"
    QString templateCode;  // mode 3 with "正  税": the chosen template
    Money total;           // the sum of the lines' amounts
    Money taxableBalance;  // mode 3: the sum of the lines' balances
};

// A nature code is a sale's when it is 30 or more.
bool IsSaleNature(const QString &code);
// The nature code written for the kind: 11/91 other-not-invoiced, 12/93 audit.
QString WrittenNatureCode(TSupplementKind kind, const QString &code);

// One party's part of a line: its share and amount.
struct TPartyPart {
    Rate share;
    Money amount;
};
// Shares a line amount out over one side: every party but the last gets its
// own share and amount x share rounded to cents; the last gets the rest of
// both. A share text that is no share counts as 0.
QList<TPartyPart> SplitOverParties(const Tjyfinfoarr &parties, const Money &amount);

// One template tax row of an agent invoice for the amount T.
struct TTemplateTax {
    QString item;  // ZSPMBM
    Money base;    // JSYJ to cents
    Rate rate;     // SL
    Money tax;     // YZSJ to cents
};
// The template rows for T: mode 1 by the project's template, mode 3 by the
// chosen template (none when tax free). Reads on the query's connection;
// raises DbError.
QList<TTemplateTax> TemplateTaxRows(TMySQLQuery &query, int mode, const QString &project,
                                    const QString &templateCode, bool taxFree, const Money &amount);

// A collection line of a picked receipt with the tax still free on it.
struct TReceiptTaxLine {
    QString czrq, qynm, sbh, xh, item, dkdjbm;
    Money remaining;  // SYJE
};
// The first collection line of item on the receipt, locked for the rest of
// the transaction when one is open (FOR UPDATE). False when none.
bool ReceiptTaxLine(TMySQLQuery &query, const TSpinfo &receipt, const QString &item, TReceiptTaxLine &out);

// One tax line to write: the template row's tax drawn on a receipt line.
struct TTaxPart {
    Money base;
    Money tax;
    int receiptIndex = -1;  // -1: not linked (a red-letter row)
};
// How a template row's tax is spread over the remaining tax of the receipt
// lines (in receipt order; an entry of -1 remaining means the receipt lacks
// the item): each receipt gives what it has left, with base left / rate in
// cents, until the rest fits; that last row takes the rest of tax and base.
QList<TTaxPart> SpreadTaxOverReceipts(const TTemplateTax &row, const QList<Money> &remaining,
                                      const QList<bool> &hasItem);

// Issues (modes 0, 1, 3) or voids (mode 2) in one transaction on server.
// False after any failure, shown, with everything rolled back; a lost
// connection is made again so that the operator can retry.
bool SaveInvoice(TMySQLServer &server, const TRealEstateInvoice &invoice);

// The stored FCSX of the invoice's first line ("" when none).
QString GetInvoiceHouseState(TMySQLQuery &query, qint64 fphm, qint64 fpbm, qint64 zgbm);

}  // namespace realestate
