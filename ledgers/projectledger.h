#pragma once

#include <QDateTime>
#include <QString>

#include "clientdataset.h"
#include "mysqlquery.h"
#include "texthelpers.h"

// The rules behind the real-estate project ledger, testable without a window.

// ---- Supplementary entry window ----------------------------------------------
// Records issued outside the program may be added to a project only until
// 00:00 of its registration date (CZRQ, yyyymmdd) plus the days of the setting
// 700/"blzq". Shared by every ledger entry point (invoices, levies) and by the
// construction ledger.

// Why an entry at now is refused ("系统权限补录周期无效！" for days that are
// no integer, "当前时间超过补录周期！不允许补录！" past the limit, also for a
// registration date or server time that cannot be read); empty when allowed.
QString SupplementaryWindowRefusal(const QString &projectCzrq, const QString &days, const QDateTime &now);

// The window for a project row (its CZRQ): reads the setting (a missing one
// is "0") and the server's clock; a refusal is shown as a warning. True when
// entry is allowed.
bool CheckSupplementaryWindow(const TDynamicString &projectRow);

// ---- Project panel and lists -------------------------------------------------

// An amount in yuan shown in 万元: the shortest decimal form of amount / 10000
// ("2500000" -> "250", "2505000" -> "250.5"); empty for an empty text or one
// that is no number.
QString WanYuanText(const QString &amount);

// The project list of the ledger: projects of transfer state 0, 1 or 2, not
// deleted, whose developer is of one of the unit's enterprise kinds
// (MzhbjFilterList), by name. Throws DbError.
void OpenLedgerProjects(TMySQLQuery &query);
// The search: projects of state 0 or 2 (deleted ones too) whose name contains
// text (taken literally), same developer condition, by name. Throws DbError.
void SearchLedgerProjects(TMySQLQuery &query, const QString &text);
// The construction works linked to a project, with their builder and state
// names, by name. Throws DbError.
void OpenProjectWorks(TMySQLQuery &query, const QString &projectKey);
