#pragma once

#include <QList>
#include <QString>

#include "importmapping.h"

class TMySQLServer;

// The validity marks of the operator's work rows and the final check before
// an import. A mark holds one character per sheet column, "1" valid and "0"
// invalid; a person row whose certificate type and number occur twice holds
// the single character "9". Every mark is computed by one UPDATE over the
// work rows (code tables, invoice runs and stock joined in the statement),
// never a read per cell.

// The SQL expression that is true when cell (an SQL expression of the work
// row) passes the value test of check type checkType with the dictionary
// type text typeText ("VARCHAR(30)", "INT(11)", "DECIMAL(16,2)", ...). The
// type text's numbers are parsed before they enter the expression.
QString CheckValueSql(const QString &cell, const QString &typeText, int checkType);

// The SQL expression giving the mark character ('0' or '1') of sheet column c
// of a work row of kind.
QString MarkCharSql(const QString &kind, const ImportColumn &c);

// Recomputes the marks of the operator's rows. An empty list: the whole mark
// of every column. Otherwise only the listed column numbers are replaced; a
// row whose mark is not one character per column (the duplicate mark "9")
// gets its whole mark. rowId not empty: that row only. Raises DbError.
void CheckColumns(TMySQLServer &server, const QString &kind, const QList<ImportColumn> &columns,
                  const QString &operatorId, const QList<int> &list = {}, const QString &rowId = {});

// Persons only: the rows marked "9" that are no longer doubled get their whole
// mark back, then every row whose certificate type text and number occur
// more than once among the operator's rows gets "9". Raises DbError.
void MarkDuplicatePersons(TMySQLServer &server, const QString &kind, const QList<ImportColumn> &columns,
                          const QString &operatorId);

// The result of "校验数据": an empty message when the rows may be imported,
// else the message and the id of the first offending row (may be empty).
struct FinalCheckResult {
    QString message;
    QString rowId;
    bool passed() const { return message.isEmpty(); }
};
// Steps 2 to 5 of the final check, in their order (the caller has seen that
// there are rows). Raises DbError.
FinalCheckResult FinalCheck(TMySQLServer &server, const QString &kind, const QString &operatorId);
