#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "mysqlquery.h"

// Every registration row the bureau must learn of is named by a row of the
// change log BDC_DJBGQKB; the next upload reads the row's current values. A
// log row must exist only together with the change it names, so it is written
// on the save's own query object, inside the save's transaction.

// One log row for the row of table (upper case) whose key is now key: stamped
// with the server's date and time and the operator, serial serialNo, state 2.
// Throws DbError.
void WriteChangeLog(TMySQLQuery &query, const QString &table, const QString &key, int serialNo = 1);
// The same with the date and stamp given, so that the rows of one save share
// them and are told apart by their serial numbers 1, 2, 3 ...
void WriteChangeLog(TMySQLQuery &query, const QString &table, const QString &key, int serialNo, const QString &date,
                    const QString &stamp);

// "begin;", the writes, "commit;" on query. When a write throws anything,
// "rollback;" is sent on the same query and the exception goes on to the
// caller, so nothing of the save remains and the connection is back in
// autocommit.
void RunSaveTransaction(TMySQLQuery &query, const std::function<void()> &writes);

// One stamp for a save that logs many rows: the server's date and time read
// once. Rows written under it are numbered XH 1, 2, 3 ..., so they never
// collide, however fast the server writes them (per-row stamps repeat within
// a millisecond). Throws DbError.
struct ChangeLogStamp {
    int date = 0;
    int time = 0;
};
ChangeLogStamp NewChangeLogStamp();

// Log rows for the rows of table whose keys are given, all under stamp with
// XH firstSerial, firstSerial + 1, ..., state 2, on query (a few multi-row
// inserts). Throws DbError.
void WriteChangeLogs(TMySQLQuery &query, const ChangeLogStamp &stamp, const QString &table,
                     const QStringList &keys, int firstSerial = 1);
