#pragma once

#include <QString>
#include <QStringList>

class TMySQLServer;

// Copying rows of the business tables into bdc_sjsc_temp in the record layout
// the bureau expects: the record type in ZD1, then the selected columns, each
// enterprise key followed by the bureau's enterprise code and each house or
// project key by the bureau's three-part key. The stagers only append; callers
// empty the table before a new upload. Only the exchange lock holder stages.

// The key columns of table (field dictionary rows marked "P", in xh order) as
// "TABLE.COLUMN" joined by ","; empty when the table has no such rows.
// Names that are no column of the table are left out.
QString GetKeyColumnList(const QString &table);

// Stages the rows of table that meet condition, or that the change log holds
// in state 3, by the table's registered field list (BM_DMDYB, BJ 1). False when
// the table has no such registration, the list names no column of the table, or
// any statement fails (the rows of this call are rolled back).
bool StageTableRows(const QString &table, const QString &condition, const QString &enterpriseKeys,
                    const QString &projectKeys, const QString &houseKeys);

// Stages the rows of the caller's select with the given record type.
bool StageQueryRows(const QString &selectSql, const QString &recordType, const QString &enterpriseKeys,
                    const QString &projectKeys, const QString &houseKeys);

// Stages the rows of one summary upload table by its registered field list
// (BM_DMDYB, BJ 2) in the select shape of kind (0 receipts and tax lines, 1
// walk-in payers, 2 levy lines, 3 invoices, 4 invoice lines, 5 invoice parties,
// 6 pre-sale links, 12 withholding lines). The condition is the summary's own
// (kind 0: its from, where and order clauses; otherwise a condition on the
// receipts "a" and their lines "b", kind 12 on the withholding lines "a").
// False when the table has no such registration or the select finds nothing
// (the table stays as it was); database errors are rolled back and raised again.
bool StageUploadTable(const QString &table, const QString &condition, const QString &enterpriseKeys,
                      const QString &houseKeys, const QString &projectKeys, int kind);

namespace uploadstaging {

// Whether name is a table of the connected unit database, and its columns
// (upper case) when it is.
bool TableColumns(TMySQLServer &server, const QString &table, QStringList &columns);
// Whether every item of a registered field list is a column of the table,
// bare or behind one alias ("a.COL").
bool FieldListValid(const QString &fieldList, const QStringList &columns);

}  // namespace uploadstaging
