#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

#include "money.h"
#include "parties.h"

class TMySQLQuery;
class TMySQLServer;

// The three transactions behind the construction invoice form's OK: the
// issue, the void, and the equal-amount re-issue of an uploaded invoice. Each
// writes everything or nothing; each takes what it writes as plain data, so
// it runs on any connection and on any thread. On failure error holds the
// database's or the rule's text ("" when the caller's own message says all).

// One grid line as entered.
struct TJzInvoiceLine {
    QString project;        // gcxmnm
    QString projectName;    // gcxmmc
    QString item;           // jsxmbm
    QString itemName;       // jsxmmc
    QString amount;         // JE
    QString base;           // pjje: the prime contractor's collection base
    QString receiptNo;      // hm
    QString receiptKind;    // pjbm
    QString receiptSeries;  // zgbm
    QString projectClass;   // XMLB
};

struct TJzInvoice {
    qint64 FPHM = 0;
    qint64 FPBM = 0;
    qint64 ZGBM = 0;
    QString BZ;
    int mode = 0;       // 0 self-issue, 1 agent issue
    int lineKind = 0;   // 1: collection lines, which carry the receipt columns
    int kindCode = -1;  // -1, 91, 92 (0 when no kind is chosen)
    QList<TJzInvoiceLine> lines;
    // The payer is a person when the first picked payer is one.
    Tjyfinfo payer;
    QString payerName, payerId, payeeName, payeeId;
    bool primeContractor = false;  // the payer is the prime contractor
    bool subContractor = false;    // the payee is a sub-contractor
    TSpinfoarr receipts;           // agent issue: the picked tax receipts in pick order
    // Stamp of every row written: server date, SBH stamp, operator.
    QString CZRQ;
    QString SBH;
    QString operatorId;
};

// The invoice replaced by an equal-amount re-issue.
struct TReissueSource {
    qint64 FPHM = 0;
    qint64 FPBM = 0;
    qint64 ZGBM = 0;
    QString PJMC;
    QString PJDM;
    Money JE;
};

// A typed invoice or receipt number as an integer; false for anything else.
bool ParseInvoiceNumber(const QString &text, qint64 &out);

// The sum of the lines' amounts; throws std::invalid_argument for a line
// that is no amount.
Money LinesTotal(const QList<TJzInvoiceLine> &lines);

// Issues the invoice (modes 0 and 1) in one transaction on query's connection:
// header, (self-issue) the monthly limit under its lock and the balance of a
// kind-91/92 invoice, the number cut out of the operator's stock, the lines,
// (agent issue) the tax lines split over the picked receipts, the two party
// rows.
bool SaveConstructionInvoice(TMySQLQuery &query, const TJzInvoice &invoice, QString &error);

// Voids an invoice still waiting for its upload (ZFBJ 0, CSBJ 2) in one
// transaction: gives its kind-91/92 amount back (or takes a red-letter
// invoice's give-back again), makes valid again the invoice it replaced by a
// re-issue, and drops that link.
bool VoidConstructionInvoice(TMySQLQuery &query, qint64 fphm, qint64 fpbm, qint64 zgbm, const QString &czrq,
                             const QString &operatorId, QString &error);

// Issues invoice (agent issue, kind 0 lines with their receipt columns, no
// tax lines) in place of source on server, links the two in bdc_jzfpdeck and
// voids the source, which must still be uploaded and valid and of the same
// amount. autocommit is on again afterwards, whatever happened.
bool SaveEqualAmountReissue(TMySQLServer &server, const TJzInvoice &invoice, const TReissueSource &source,
                            QString &error);

// ---- the project's tax template --------------------------------------------

// One business-tax line of the project's template (and the lines attached to
// it) on an invoice total: the base and the tax, each rounded to cents.
struct TJzTaxLine {
    QString ZSPMBM;
    Money JSYJ;
    Rate SL;
    Money YZSJ;
};
// Read on query's connection, ordered by item. Throws DbError.
QList<TJzTaxLine> ReadTemplateTaxLines(TMySQLServer &server, const QString &project, const Money &total);

// The condition on BDC_KP A selecting the picked receipts, with its values
// bound under :SPHn, :PZBMn, :ZGBMn; "1=2" without receipts. Throws
// std::invalid_argument for a receipt number that is no integer.
struct TBoundCondition {
    QString sql;
    QList<std::pair<QString, QVariant>> values;
};
TBoundCondition PickedReceiptsCondition(const TSpinfoarr &receipts);
