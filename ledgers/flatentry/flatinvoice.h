#pragma once

#include <QDate>
#include <QString>

#include "bdcinvoice.h"  // TInvoiceKeys
#include "partylists.h"

class TMySQLQuery;

// One supplementary invoice typed on a flat entry form: a single line for one
// house of a real-estate project or for one construction project, with its
// payees and payers. The checks and the writing step run on the caller's
// query and let database errors through as DbError.
struct TFlatInvoice {
    bool construction = false;
    TInvoiceKeys keys;
    int issueIndex = 0;  // 0 "税务机关代开", 1 "企业自开", 2 "企业代开"
    QDate invoiceDate;
    QString taxCode;     // 税控码
    QString remark;      // 备注
    QString projectCode;
    QString amount;      // 金额
    Tkjlistarr payees;
    Tkjlistarr payers;
    // real estate
    QString houseCode;
    QString houseAttr;
    int areaKind = 1;    // 1 building area, 2 inner area
    QString area;
    QString unitPrice;
    QString nature;      // KXXZBM; 30 or more is a sale
    QString disposal;    // HDCZFSBM
    QString contractType;  // HTLBBM; empty when none is chosen
    QString contractNo;
    // construction
    QString settlement;  // JSXMBM
    bool primeContractor = false;

    bool IsSale() const { return !construction && nature.trimmed().toInt() >= 30; }
};

// The names of one side for the party rows' MC: real estate joins them with
// ","; construction ends every name with "," (the last too).
QString SideNames(const Tkjlistarr &parties, bool construction);

// The unit price shown for an amount over an area: six places, half away from
// zero, trailing zeros dropped; empty when the price cannot be worked out (a
// text empty, "0" or no number, an area of 0).
QString FlatUnitPrice(const QString &amount, const QString &area);

// The header of the invoice the keys name, as it stands.
struct TExistingInvoice {
    bool found = false;
    int transferState = -1;  // CSBJ
    int firstNature = -1;    // KXXZBM of its first line; -1 without lines
};
TExistingInvoice ReadExistingInvoice(TMySQLQuery &query, const TInvoiceKeys &keys, bool lock = false);

// A self-issued number must lie in a run the unit received; invoices issued
// by the tax office or for another party are not held against the runs.
// The refusal text, empty when the number passes.
QString CheckReceivedRuns(TMySQLQuery &query, const TInvoiceKeys &keys, int issueIndex);

// The refusals of a real-estate entry before it is confirmed, in order:
// the received runs, a sale on a house that has a valid invoice line, a
// number already reported, a sale added to a pre-sale number or the reverse.
// Empty when it may be saved.
QString CheckFlatBdcInvoice(TMySQLQuery &query, const TFlatInvoice &invoice);

// An existing number takes a further line only while its header waits for the
// next upload (CSBJ 2).
QString ExistingInvoiceRefusal(const TExistingInvoice &existing);

// Writes the invoice inside the caller's transaction: header and parties
// for a new number, else a further line after the invoice's highest XH; a
// sale also records the owners, sells the house and logs the change. The
// header is read again under a lock first, so the line and party numbers
// cannot collide with another workstation's save; a refusal found there is
// returned (nothing written), empty after the writes.
QString WriteFlatInvoice(TMySQLQuery &query, const TFlatInvoice &invoice, const QString &stamp,
                         const QString &serverDate);
