#pragma once

#include <QList>
#include <QString>

#include "money.h"

class TMySQLQuery;

// The project tax settlement as plain routines: the period, the lines of a
// project, the checks of a typed amount, the recomputation of a line and the
// land appreciation tax handed over by the tax sheet. The settlement page
// (TFrmbdcjzyjs) wires its controls to them; nothing here writes a permanent
// table.

// One settlement line: a levy item with its income, tax due, tax paid and
// balance. The land appreciation tax lines (item group 108) carry the sheet's
// deduction, rate of added value and quick deduction coefficient as well.
struct SettlementLine {
    int ZSPMBM = 0;
    QString SZ;    // tax kind name
    QString ZSPM;  // levy item name
    Money YSSR;    // taxable income
    Rate SL;       // rate, a fraction
    Money YNSE;    // tax due
    Money YINSE;   // tax already paid
    Money YBTSE;   // to pay (positive) or to refund (negative)
    Money ZNJJE;   // late fee
    QString YYKKRQ;  // debit date yyyymmdd
    QString BZ;      // remark
    int YSJCBM = 0;
    Money kcs;    // land appreciation tax: deduction (KCE)
    Rate zzl;     // rate of added value
    Rate sskcxs;  // quick deduction coefficient, per cent
};

constexpr int kLatItemGroup = 108;       // ZSPMBM div 10000 of the land appreciation tax items
constexpr int kLatSettlementItem = 1080020;
inline bool IsLatLine(int zspmbm) { return zspmbm / 10000 == kLatItemGroup; }

// The settlement period from the first and last invoice dates (yyyymmdd, empty
// when the project has no invoice): the first day of the first invoice's month
// to the last day of the last one's; without invoices the month of today
// (the server's date, yyyymmdd). Returns false for a date that is no date.
bool SettlementPeriod(const QString &firstInvoice, const QString &lastInvoice, const QString &today, QString &start,
                      QString &end);

// The smallest and largest date of the invoices with a line of the project
// (xmnm) whose kind is xmlb ("100" or "200"); void and supplementary invoices
// count alike. Both empty when there is none. Raises DbError.
void ReadInvoiceSpan(TMySQLQuery &query, const QString &xmnm, const QString &xmlb, QString &first, QString &last);

// Rebuilds the project list of the land appreciation tax computation: every
// real-estate project that is not deleted (XMZTBM <> 4), each as a dynamic
// pre-levy project, in BDCJZY_XM_TMP and BM_HYMB_TMP. Raises DbError.
void RebuildLatProjectList(TMySQLQuery &query);
// The statements that fill that list (after the caller emptied it).
QString LatProjectListInsertSql();

// The lines of a project: each item of its levy template (mbbm) with the tax
// paid on it (levies on a void invoice, or on an invoice with a line of a
// house not for sale, are not counted), then each item levied on the project
// outside the template with its largest rate and all its levies. Ordered by
// item code; income, tax due and late fee 0, balance = -paid, remark "无",
// debit date today. Raises DbError.
QList<SettlementLine> LoadSettlementLines(TMySQLQuery &query, const QString &mbbm, const QString &xmlb,
                                          const QString &xmnm, const QString &today);

// The checks of a text typed into the income or the paid tax. Returns true
// with the amount (rounded to cents) when it passes; false with the message to
// show when it does not (the cell then stores 0). An empty text is 0 without
// a message.
bool CheckTypedAmount(const QString &text, Money &amount, QString &message);

// The change of a line's income (tax due and balance) or paid tax (balance).
enum class SettlementField { Income, Paid };
void RecalcSettlementLine(SettlementLine &line, SettlementField field);

// What the land appreciation tax sheet hands over.
struct LatSheetResult {
    Money balance;        // YBTSE: positive to pay, negative to refund
    Rate taxRate;         // SYSL
    Money deduction;      // KCE
    Rate addedRate;       // ZZL
    Rate quickDeduction;  // SSKCXS
};

// Writes the sheet's result into the land appreciation tax lines. A balance to
// pay leaves the other 108 lines at what they paid; a refund is taken from
// them in line order, what they cannot give back stays with 1080020. The
// first 1080020 line takes the rest with the sheet's rate, deduction, rate of
// added value and coefficient. An income is the tax due over the rate (0 at
// rate 0). Every new value is computed before any line changes.
void ApplyLatResultToLines(QList<SettlementLine> &lines, const LatSheetResult &result);
