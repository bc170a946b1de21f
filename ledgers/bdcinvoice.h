#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "money.h"
#include "partylists.h"

class TMySQLQuery;

// The real-estate invoice of the ledger: its lines, the checks before a save
// and the writing steps of the three saves (a new supplementary invoice, a
// supplementary invoice replaced as a whole, the area of another invoice's
// lines corrected). The writing steps run on the caller's query, inside its
// transaction, and let database errors through as DbError.

struct TInvoiceKeys {
    QString FPHM;
    QString FPBM;
    QString ZGBM;
};
// The keys, trimmed, as the parameters :FPHM, :FPBM and :ZGBM of query's text.
void BindInvoiceKeys(TMySQLQuery &query, const TInvoiceKeys &keys);

// One invoice line as the form's grid holds it (texts as the columns give them).
struct TBdcInvoiceLine {
    QString XMCZRQ;                          // the project's registration date (yyyymmdd)
    QString BDCXMNM = QStringLiteral("0");   // project key
    QString BDCXMMC = QStringLiteral("空");  // project name
    QString BDCLPH;                          // house number
    QString FCNM = QStringLiteral("0");      // house key
    int XH = 0;
    QString KXXZBM;                          // payment nature
    QString MJLXSX = QStringLiteral("0");    // 1 building area, 2 inner area
    QString MJ = QStringLiteral("0");
    QString DJ = QStringLiteral("0");
    QString JE = QStringLiteral("0");
    QString FCSX;
    bool Shown = true;  // false: the house, its project or its address is missing

    // A payment nature of 30 or more is a sale.
    bool IsSale() const { return KXXZBM.trimmed().toInt() >= 30; }
};

// The unit price of an amount over an area, six places ("0.000000"), rounded
// half away from zero; empty when the area is 0 or either text is no number.
QString UnitPriceText(const QString &amount, const QString &area);

// A line amount shared out by shares in per cent: every part but the last is
// amount x share rounded once to cents (half away from zero), the last is the
// rest, so the parts add up to the amount exactly.
QList<Money> ShareParts(const Money &amount, const QList<Rate> &percents);

// A stored fraction (BL, FCBL) as per cent.
Rate PercentOfFraction(const QString &fraction);

// ---- Checks before a save ------------------------------------------------------------

struct TInvoiceSaveInput {
    QString blzq;            // setting 700/blzq
    QDateTime serverNow;
    QList<TBdcInvoiceLine> lines;
    QString issueMark;       // text of cbbkpbj
    bool entryMode = false;
    bool modifyMode = false;
    int supplementaryMark = 0;
    TInvoiceKeys keys;       // the form's keys ("0" for a new invoice)
    QDate invoiceDate;
    QString payerNames;
    QString payeeNames;
};
struct TSaveRefusal {
    QString message;  // empty: the checks passed
    bool warning = false;
    int line = -1;    // the offending line, where there is one
};
// A refusal of the message, at line (-1: none), a warning or not.
TSaveRefusal RefuseSave(const QString &message, int line = -1, bool warning = false);
// The checks every invoice save opens with: the period setting (its days into
// period; a warning when it is no number), then a line at all.
TSaveRefusal CheckSaveOpening(const QString &blzq, bool hasLines, int &period);
// The checks every invoice save closes with: the invoice date not after the
// server's date, then a payer and a payee.
TSaveRefusal CheckSaveClosing(const QDate &invoiceDate, const QDateTime &serverNow, const QString &payerNames,
                              const QString &payeeNames);
// The party columns of a list row: the enterprise key unless it is "0", the
// certificate only when both its type and number are given.
void BindInvoiceParty(TMySQLQuery &query, const Tkjlist &party, const QString &keyName, const QString &numberName,
                      const QString &typeName);

// The checks up to the parties, in their order: the period setting, a line at
// all, the issue mark, each line (period, project, house, area kind, area,
// nature, amount, no valid invoice on the same house on the other side of
// nature 30), the invoice date against the server's date, payer and payee.
// The house check runs on query. Throws DbError.
TSaveRefusal CheckInvoiceForSave(TMySQLQuery &query, const TInvoiceSaveInput &in);

// ---- Writing steps --------------------------------------------------------------------

struct TSupplementaryInvoice {
    TInvoiceKeys keys;
    int issueIndex = 0;  // 0 "税务机关代开", 1 "企业自开", 2 "企业代开"
    QDate invoiceDate;
    QList<TBdcInvoiceLine> lines;
    Tkjlistarr payers;
    Tkjlistarr payees;
    QString payerNames;  // the payer name box: every payer's name joined by ","
    QString payeeNames;
};

// A self-issued number (issueIndex 1) must lie in one of the unit's received
// runs (BDC_LSFPLY); false after the refusal (shown).
bool CheckReceivedByUnit(TMySQLQuery &query, const TInvoiceKeys &keys, int issueIndex);
// False after the refusal (shown) when the invoice's header is already there.
bool CheckInvoiceAbsent(TMySQLQuery &query, const TInvoiceKeys &keys);
// The header of a supplementary invoice (BLBJ 1, valid) of kind xmlb (100 real
// estate, 200 construction), issued as issueIndex says, stamped stamp.
void InsertSupplementaryHeader(TMySQLQuery &query, const TInvoiceKeys &keys, int xmlb, int issueIndex,
                               const QDate &invoiceDate, const QString &stamp);

// Writes the invoice with BLBJ 1, its parties and lines; each sale line's
// house becomes sold with a change-log row and its owner rows. False after a
// refusal (shown): a self-issued number outside the unit's received runs, no
// series, an invoice already there.
bool InsertSupplementaryInvoice(TMySQLQuery &query, const TSupplementaryInvoice &invoice);

// Deletes a supplementary invoice with its lines and parties; the houses of
// its sale lines become unsold with their last owner rows gone, unless a sale
// line of another valid invoice still holds them. An invoice the bureau had
// confirmed leaves a BDC_SCFPHM row. False after a refusal (shown): not found,
// a valid red-letter line on one of its houses, a sale invoice offsetting it.
bool RemoveSupplementaryInvoice(TMySQLQuery &query, const TInvoiceKeys &keys);

// Rewrites area and unit price of every line; with uploaded true each
// correction is recorded in BDC_XGFPHM (state 2) for the next upload.
void SaveAreaCorrection(TMySQLQuery &query, const TInvoiceKeys &keys, const QList<TBdcInvoiceLine> &lines,
                        bool uploaded);

// CSBJ of the invoice header, -1 when there is none.
int InvoiceTransferState(TMySQLQuery &query, const TInvoiceKeys &keys);
