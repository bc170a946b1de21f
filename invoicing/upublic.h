#pragma once

#include <utility>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "formopeners.h"   // InvoiceFormMode
#include "invoicegates.h"  // CheckInvoiceServerDate, CheckIssuingPeriod
#include "money.h"
#include "parties.h"       // the invoice parties and picked receipts

class TMySQLQuery;
class TMySQLServer;

// Routines shared by the invoice forms, their saves and the ledgers.


// Whether Number lies in a segment (of any issuer) of that form and series
// starting at SegmentStart; zzhm gets the segment's end.
bool CheckInvoiceNoInStock(const QString &pjlx, const QString &pjbm, const QString &zgbm, const QString &segmentStart,
                           const QString &number, QString &zzhm);

// True when this month's self-issued total of the kind (1 real estate, 2
// construction) plus amount stays within the monthly limit setting. Without a
// query it reads on the Select connection. With the caller's query (inside its
// save transaction) it first locks the limit's setting row, so two
// workstations cannot both pass a limit their sum exceeds: the second waits
// until the first has committed and then counts its invoice, which it sees
// only when the caller's transaction began with kBeginReadCommitted. Errors give
// false, but a database error inside the caller's transaction (a lock wait
// that timed out) is raised as DbError: it is the save's failure.
bool CheckMonthlyIssueLimit(int kind, const Money &amount, TMySQLQuery *inTransaction = nullptr);

// max(field) + 1 over the rows of table matching all key columns (values
// bound), 1 when there is none or the maximum is 0 or less. Runs on the given
// connection, so inside a save it numbers after that transaction's own rows.
// Names must be plain identifiers; raises DbError on a database error and
// std::invalid_argument on a bad name.
using KeyValues = QList<std::pair<QString, QVariant>>;
int GetNextSerialNo(TMySQLServer &server, const QString &field, const QString &table, const KeyValues &keys);

// CSBJ of the invoice, -1 when there is none or on an error.
int GetInvoiceTransferState(const QString &fphm, const QString &fpbm, const QString &zgbm);

// "yyyy年mm月dd日" of the invoice's CZRQ, "" when there is none; errors reach the caller.
QString GetInvoiceDateText(const QString &fphm, const QString &fpbm, const QString &zgbm);

// DJZCLXBM of the enterprise's registration, "" when none or on an error.
QString GetEnterpriseRegType(const QString &qynm);

// Name of the competent tax office (setting 100/glswbmbm), "" when none.
QString GetCompetentTaxOfficeName();

// yyyymmdd as yyyy/mm/dd (the separator of the machine's short date format:
// "/", else "-", else "."); a text that is no date stays as passed.
QString YmdToLocalDateStr(const QString &ymd);

// Appends the pieces of text between single-character separators, then the
// rest after the last one; without a separator the whole text.
bool SplitToStrings(QChar separator, const QString &text, QStringList &strings);

// Key filter of signed amount cells: the key to pass or QChar(0). caret is
// the insertion position in text.
QChar FilterSignedAmountKey(const QString &text, int caret, int decimals, QChar key);

// The open advance (pre-sale) lines of a house: its lines with payment
// nature below 30 on invoices not voided (ZFBJ other than 1) that no later
// valid sale line of the house follows (nature 30 or above, ZFBJ 0, a later
// CZRQ, or the same with a larger SBH).

// The total of the house's open advance lines of first-hand sales (FCSX 1),
// rounded to cents ("500.00"); "0" after an error (shown).
QString GetHouseOpenAdvanceTotal(const QString &fcnm);

// Whether any of the houses has an open advance line, read on query's
// connection (inside a save, its own rows are seen). Raises DbError.
bool HasOpenAdvanceLines(TMySQLQuery &query, const QStringList &houses);

// Offsets the house's open advance lines, oldest first, against a sale line
// (key fphmXs..xhXs) inside the save's transaction on query: up to the smaller
// of lineAmount and openAdvance (nothing for a negative line), one
// BDC_YSKZXSDYB row per open line numbered after the sale line's highest, and
// each advance invoice marked ZFBJ 2. Once the amount is used up the remaining
// open lines get rows of 0, so one sale line closes every open advance invoice
// of the house. False after a database error (shown); the rollback is the
// caller's.
bool OffsetPreSaleDeposits(TMySQLQuery &query, const QString &fcnm, qint64 fphmXs, qint64 fpbmXs, qint64 zgbmXs,
                           qint64 xhXs, const Money &lineAmount, const Money &openAdvance);

// The issuer's invoice segment in use.
struct TIssuerInvoiceNo {
    QString DQSYHM;  // the number offered for the next invoice
    QString PJDM;    // invoice code
    QString PJLXBM;
    QString PJBM;
    QString ZGBM;
    QString QSHM;    // the segment's start
    QString PJMC;
};
// The issuer's in-use segment (ZZSYBJ 1) of an enabled invoice kind whose
// PJBM div 10000 is kindPrefix ("8" real estate, "3" construction) with an
// enabled series; of several, the one with the lowest start. False when there
// is none, or after an error (shown).
bool GetIssuerCurrentInvoiceNo(const QString &issuer, const QString &kindPrefix, TIssuerInvoiceNo &out);

// The sum of the texts that read as amounts ("1,234.50" and surrounding
// blanks too); other texts count nothing. Exact.
Money SumAmountList(const QStringList &texts);
