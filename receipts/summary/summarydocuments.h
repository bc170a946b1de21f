#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

#include "money.h"
#include "mysqlquery.h"

// Summary payment documents: the agent-collected receipts are sent to the
// bureau gathered into documents (one per levy item, budget level and tax
// period), the withholding lines through the withholding summary. The routines
// here are the forms' logic; they run on the caller's query and raise DbError
// on a failing statement (no box, no rollback of their own) unless said.

// The conditions of the last confirmed choice, read by the summary form, its
// upload hooks and the receipt detail view. Each is a complete fragment.
extern QString SummaryListCondition;     // on receipts a and lines b
extern QString SummaryLinkCondition;     // the list condition with today's receipts, limited to the numbers found
extern QString SummaryReceiptCondition;  // " from ... where ..." of the receipts to send and their documents
extern QString SummaryInvoiceCondition;  // on receipts a and lines b, for the invoices to send
extern bool SummaryChosen;
extern QString SummaryReceiptCount;
// The withholding lines to send: " a.KPRQ  <=  " + the last day of last month.
extern QString WithholdingCondition;

// Stages one table of a summary upload (the exchange's stager, registered at
// its start-up; the receipts do not link the exchange). Arguments: table,
// condition, enterprise key columns, house key columns, project key columns,
// kind. False when the table has nothing to send; raises on database errors.
using SummaryStager = std::function<bool(const QString &, const QString &, const QString &, const QString &,
                                         const QString &, int)>;
void SetSummaryStager(SummaryStager stager);

// A stock range row of the condition dialog, as typed.
struct SummaryStockRange {
    QString PJBM, ZGBM, QSHM, ZZHM;
};

struct SummaryChoice {
    QDate IssueFrom, IssueTo;
    bool UsePeriod = false;
    QDate PeriodFrom, PeriodTo;
    QList<SummaryStockRange> Ranges;
};

// The message for dates that do not fit, empty when the choice is sound.
QString CheckSummaryChoice(const SummaryChoice &choice);
// The list condition of a choice; a range missing a part or holding anything
// but a number is left out.
QString BuildListCondition(const SummaryChoice &choice);
// Fills the four conditions for the choice and the receipt numbers found;
// today is the workstation's date.
void SetSummaryConditions(const SummaryChoice &choice, const QList<qint64> &numbers, const QDate &today);

// The receipt numbers (distinct SPH) of the unsent receipts meeting the list
// condition whose lines are agent-collected, and their count (distinct
// number, kind and series).
QList<qint64> FindSummaryReceipts(TMySQLQuery &query, const QString &listCondition, int &count);
// Whether invoices wait for a supplementary upload.
bool InvoicesWaitForSupplement(TMySQLQuery &query);

// The next summary document number: the larger of the setting "hzjkshm" and
// the greatest document number, plus 1. Raises std::invalid_argument when the
// setting is no number.
qint64 NextSummaryNumber(TMySQLQuery &query);

struct SummaryGroup {
    int ZSPMBM = 0;
    QString ZSPMMC;
    QString SKSRLX;
    int YSJCBM = 0;
    QString YSJCMC;
    int SSQSRQ = 0, SSZZRQ = 0;
    Money YZSJ;
    Money YSSR;
};

// The groups of the unsent receipt lines meeting the list condition (agent
// summary) in grid order.
QList<SummaryGroup> LoadSummaryGroups(TMySQLQuery &query, const QString &listCondition);
Money GroupsTotal(const QList<SummaryGroup> &groups);

// Writes a document per group with a positive sum and links the receipts of
// that group to it, inside the caller's open transaction. The numbers made,
// in group order.
QList<qint64> WriteSummaryRows(TMySQLQuery &query, const QList<SummaryGroup> &groups, const QDate &summaryDate);

// The agent summary's upload hooks.
bool StageAgentSummaryRows();
bool WriteBackAgentSummary(const QString &state, TMySQLQuery &query);

// The withholding summary.
QString WithholdingConditionFor(const QDate &lastDayOfLastMonth);
QList<SummaryGroup> LoadWithholdingGroups(TMySQLQuery &query, const QString &condition, int &receiptCount);
bool StageWithholdingRows();
bool WriteBackWithholding(const QString &state, TMySQLQuery &query);

// The receipts of the detail view: kind 1 agent receipts of the list
// condition, kind 2 receipts with unsent withholding lines of the withholding
// condition. Columns SPH, PZBM, ZGBM, PJMC, PJZGMC, KPRQ, QYMC, QYID, KPYMC, KPJE.
QString DetailReceiptsSql(int kind);
// The lines of one receipt (parameters SPH, PZBM, ZGBM).
QString DetailLinesSql(int kind);
