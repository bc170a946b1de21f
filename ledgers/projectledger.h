#pragma once

#include <QDateTime>
#include <QString>

#include <Qt>

#include "clientdataset.h"
#include "mysqlquery.h"
#include "texthelpers.h"

class QComboBox;
class QTableWidgetItem;
class TepDateTimePickerForNull;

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

// " and (EXISTS ...)": the enterprise named by enterpriseColumn (a constant
// column of the caller's statement) is of one of the unit's enterprise kinds
// (MzhbjFilterList).
QString EnterpriseKindCondition(const QString &enterpriseColumn);

// The project list of the ledger: projects of transfer state 0, 1 or 2, not
// deleted, whose developer is of one of the unit's enterprise kinds
// (MzhbjFilterList), by name; with a project key only that project (when it
// qualifies). Throws DbError.
void OpenLedgerProjects(TMySQLQuery &query, const QString &projectKey = QString());
// The search: projects of state 0 or 2 (deleted ones too) whose name contains
// text (taken literally), same developer condition, by name. Throws DbError.
void SearchLedgerProjects(TMySQLQuery &query, const QString &text);
// The construction works linked to a project, with their builder and state
// names, by name. Throws DbError.
void OpenProjectWorks(TMySQLQuery &query, const QString &projectKey);

// ---- Read-only panels of the ledgers -------------------------------------------
namespace ledger {

// A value of a row as GetRowByKeys gives it (empty when the field is missing).
QString named(const TDynamicString &row, const char *name);
// A code shown as its name: the name list moves in step with its hidden code
// list; a code that is not among the items leaves both without selection.
void selectByCode(QComboBox *nameCombo, QComboBox *codeCombo, const QString &code);
// A yyyymmdd value in a null-date box; a value that is no date shows today unticked.
void showDate(TepDateTimePickerForNull *box, const QString &value);
// A read-only grid cell.
QTableWidgetItem *cell(const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

}  // namespace ledger
