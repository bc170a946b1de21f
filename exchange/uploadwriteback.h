#pragma once

#include <QList>
#include <QPair>
#include <QString>

class TMySQLQuery;

// After the bureau took an upload: the rows that were sent leave the state
// "to upload" (CSBJ 2), record type by record type, by joining each type's
// table with the staged rows still in bdc_sjsc_temp. Callers run these inside
// their own transaction on the exchange query and roll it back on failure.

// Moves the rows of recordType's table whose key columns match a staged row
// of that type from CSBJ 2 to newCsbj, and closes the table's change-log rows
// (3 -> 1). The key lists name the key columns behind which the staging put
// one (enterprise) or three (project or house) bureau key fields. A refusal
// gives false and the message; a database error sets the message and is
// raised again as std::runtime_error carrying it.
bool MarkUploadedByType(TMySQLQuery *query, const QString &recordType, const QString &enterpriseKeys,
                        const QString &newCsbj, QString &message, const QString &projectOrHouseKeys = QString());

// A key the bureau renumbered in its reply, renamed in the staged rows as in
// the tables: where a staged type's table is one of the (table, column) pairs
// and that column is one of its key columns, the staged field holding oldKey
// takes newKey. The write-back joins on the keys, and a renamed row it did not
// find would stay "to upload" and reach the bureau again. Errors raise.
void RenameStagedKey(TMySQLQuery &query, const QList<QPair<QString, QString>> &tableColumns, const QString &oldKey,
                     const QString &newKey);

// After an accepted vehicle-tax batch: the change log of the type's table is
// closed and the batch's rows (CZRQ, CZYBM, SBH) whose XH was staged in ZD2
// move from CSBJ 2 to 0. Refusals and errors as MarkUploadedByType.
bool MarkVehicleTaxUploaded(TMySQLQuery *query, const QString &recordType, const QString &SBH, const QString &CZYBM,
                            const QString &CZRQ, QString &message);

// The write-back of an accepted registration upload, by group (0-6, -1 for all
// in the order 0, 1, 2, 4, 5, 6, 3): each group's record types move to their
// new state and its side tables from 3 to 1; invoices (group 5) journal the
// used numbers. The first failing step ends the call with false and its
// message (no box, nothing rolled back here: the caller rolls back); a
// database error is raised again as std::runtime_error carrying the message.
bool MarkRegistrationUploaded(QString &message, TMySQLQuery *query, int group);
// The same write-back redone by the download's one-sided repair.
bool MarkRegistrationSent(QString &message, TMySQLQuery *query, int group);
