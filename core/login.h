#pragma once

#include <QDateTime>
#include <QString>

class TMySQLQuery;

// The rules behind the login dialog that work without a window.

// Keeps the built-in administrator "admin" enabled; when the row is missing it
// is inserted with the id SystemOperatorCode and the stored form (hash) of
// AdminDefaultPassword. False after a database error (already shown).
bool EnsureBuiltInAdministrator(TMySQLQuery &query);

// True when the operator's row holds exactly stored in PWD. Every write of a
// password reads it back through this before it reports success (inside its
// transaction, rolled back when false): a column too narrow for the hash and a
// lenient session would otherwise cut it silently. Throws DbError.
bool PasswordStoredWhole(TMySQLQuery &query, const QString &operatorId, const QString &stored);
// The error box of a password that did not read back whole.
QString PasswordNotStoredText();

// Minutes between the server's and the workstation's clock, absolute and rounded.
qint64 ClockDifferenceMinutes(const QDateTime &server, const QDateTime &local);

// One operator on one machine at a time: takes the operator's login mark for
// address in one conditional UPDATE, so that two workstations can never both
// take it. The mark is taken when the row's IP is empty, is this address, or
// its activity mark HDZT is 0 (nobody active holds it); HDZT becomes 1 (2, a
// window locked by another workstation's exchange, stays). True when the row
// carries this address afterwards. Throws DbError.
bool ClaimOperatorMark(TMySQLQuery &query, const QString &operatorId, const QString &address);

// Clears an operator's login mark (IP empty, HDZT 0). Throws DbError.
void ReleaseOperatorMark(TMySQLQuery &query, const QString &operatorId);

// The first-use help text of the login dialog.
QString LoginHelpText();
