#pragma once

#include <QList>
#include <QMap>
#include <QString>

class TMySQLServer;

// The correction group "数据编辑" of the import: new values written into the
// operator's work rows (one row, or every row holding the old value in the
// corrected column), all bound, and the columns whose marks must be made
// again.

// Which rows a correction changes.
struct CorrectionTarget {
    int column = 0;         // the corrected sheet column (zd<column>)
    QString rowId;          // single-row mode: this row
    QString oldValue;       // all-rows mode: rows whose column holds this text ("" matches no value)
    bool singleRow() const { return !rowId.isEmpty(); }
};

// Writes values (work column number -> text; a null QString writes no value)
// into the target rows. A new construction invoice name (column 2) also
// empties the code and series columns 3 and 13, a real-estate one in
// single-row mode 3 and 26. For real-estate invoices in single-row mode, a new
// project (column 1, code column 24) that does not hold the row's house
// also empties the house columns 6, 7 and 33. Raises DbError.
void CorrectRows(TMySQLServer &server, const QString &kind, const QString &operatorId, const CorrectionTarget &target,
                 const QMap<int, QString> &values);

// The columns to check again after correcting column, ascending.
QList<int> RecheckColumns(const QString &kind, int column);

// Deletes one work row of the operator. Raises DbError.
void DeleteWorkRow(TMySQLServer &server, const QString &operatorId, const QString &rowId);
