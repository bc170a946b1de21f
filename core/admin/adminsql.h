#pragma once

#include <QString>
#include <QVariantMap>

class TMySQLQuery;

// Runs one statement with bound values through the shared SQL routines: a
// failure shows the error box and rolls back. False on a failure.
bool ExecBound(TMySQLQuery &query, const QString &sql, const QVariantMap &params);
// Opens one statement with bound values; the record count, -1 on a failure
// (reported).
int OpenBound(TMySQLQuery &query, const QString &sql, const QVariantMap &params);
