#pragma once

#include <QDate>
#include <QString>

#include "clientdataset.h"
#include "mysqlquery.h"
#include "texthelpers.h"

// The sales plan of a real-estate project: dated amounts the developer
// expects to receive, one row of BDC_XMSKJHQKB per line (key xmnm + xh).
// Lines are added, changed and cancelled in an edit buffer and written
// together by one save.

// Loads the lines of project key into plan (ordered by xh) over query and
// returns the highest xh stored for it (0 when none); the highest number is
// read on a query of its own over the same connection. Throws DbError.
int LoadSalesPlan(TMySQLQuery &query, TClientDataSet &plan, const QString &key);

// Appends a posted valid line numbered xh for the project of projectRow (its
// key, tax-side key and class), with the amount as typed (empty: 0) and the
// payment date; stamped with the server's date and time and the operator.
// Throws DbError when the server's clock cannot be read.
void AppendPlanLine(TClientDataSet &plan, const TDynamicString &projectRow, int xh, const QString &amount,
                    const QDate &paymentDate);

// The project a new line belongs to: its key and class, and the tax-side key
// columns (empty: NULL; construction projects leave them to the bureau).
struct PlanLineProject {
    QString key;
    QString xmlbbm;
    QString czrqDs;
    QString czybmDs;
    QString sbhDs;
};
// The same for any project.
void AppendPlanLine(TClientDataSet &plan, const PlanLineProject &project, int xh, const QString &amount,
                    const QDate &paymentDate);

// Whether the current line is valid (zxrq 99991231).
bool PlanLineValid(const TClientDataSet &plan);
// Cancels a valid current line (zxrq the given date, zxrbm the operator) or
// restores a cancelled one (99991231, NULL), and posts it.
void TogglePlanLine(TClientDataSet &plan, const QDate &today);

// What a save of the pending lines says: "保存成功！", "保存失败！失败记录条数N"
// or "保存失败！" and the database's message; empty when nothing was pending.
// One transaction on query: one change-log row ("bdc_xmskjhqkb", the project
// key) and the lines, applied on the same connection; when any line is
// refused all is rolled back and every line stays pending for a retry.
QString SaveSalesPlan(TMySQLQuery &query, TClientDataSet &plan, const QString &key);
