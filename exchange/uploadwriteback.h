#pragma once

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
