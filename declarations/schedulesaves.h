#pragma once

#include <functional>
#include <utility>

#include <QList>
#include <QString>
#include <QVariant>

class TClientDataSet;
class TMySQLQuery;

// The statements of a schedule save. Each runs on the save's query with its
// values bound after the text; false after its database error was shown.
bool ExecBound(TMySQLQuery &q, const QString &sql, const QList<std::pair<QString, QVariant>> &params = {});
// The first value of a count on the save's connection; raises DbError.
int CountBound(TMySQLQuery &q, const QString &sql, const QList<std::pair<QString, QVariant>> &params);
void RollbackSave(TMySQLQuery &q);
// Runs body inside "begin;" .. "commit;"; a false body, a failing commit or
// an exception rolls back and gives false.
bool RunSaveTransaction(TMySQLQuery &q, const std::function<bool()> &body);

// What the real-estate and construction sub-schedules change in their edit
// buffers and write back into the declaration's work tables. Each save is one
// transaction on the query given (the declaration page's): a failing
// statement shows its database error, everything of that save is rolled back
// and the save reports false.

// Schedule 1: flips the declared mark sbbj of row recNo between "√" and "×".
void ToggleDeclaredMark(TClientDataSet &ds, int recNo);
// FLAG of each project (XMLBBM < 200): 1 for "√", else 0.
bool SaveDeclaredMarks(TMySQLQuery &query, TClientDataSet &ds);

// Schedule 1-1: other income typed for row recNo. An empty text changes
// nothing (the cell keeps its value); else qtwkpsr takes it and srhj, yssr
// follow as "0.00". False for a text that is no amount (nothing changes).
bool OtherIncomeEntered(TClientDataSet &ds, int recNo, const QString &text);
// 0 when every row holds its other income, 1 when one is empty.
int CheckOtherIncome(const TClientDataSet &ds);
// One type-3 income row per house: created with the amount when the house
// has none, else its amount set where it differs.
bool SaveOtherIncome(TMySQLQuery &query, TClientDataSet &ds);

// Schedules 2-1 (equipment, JZY_SBKX_TMP) and 2-2 (materials, JZY_JGC_TMP).
enum class WorkRows { Equipment, Materials };

// A non-empty text confirmed in a row without project gives it the page's.
void FillRowProject(TClientDataSet &ds, int recNo, const QString &projectCode, const QString &projectName);
// Equipment: a typed amount (je) or used amount (syje) keeps syje <= je;
// false when the other side is filled and the new value breaks that.
bool EquipmentAmountAllowed(const TClientDataSet &ds, int recNo, const QString &field, const QString &text);

// The first failing check over the rows, 0 when all pass. Equipment: xmmc 1,
// grsbmc 2, fpdm 3, fphm 4, grrq 5, je 6, syje 7, grrq no calendar day 9.
// Materials: xmmc 1, clmc 2, je 3.
int CheckWorkRows(const TClientDataSet &ds, WorkRows kind);
// The warning of a check's code ("出现异常！" for -1).
QString WorkRowsCheckMessage(WorkRows kind, int code);

// Writes the rows of one project back: a row whose key the table holds is
// updated in place; any other row is inserted under (operator, server date,
// one stamp, the next row numbers) and the buffer's row takes that key; the
// project's rows whose key no row carries any more are deleted. On success
// the buffer holds no pending change; on failure its keys are as before.
bool SaveWorkRows(TMySQLQuery &query, TClientDataSet &ds, WorkRows kind, const QString &projectCode);
