#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The exchange lock shared by all workstations of a unit: setting 700/sc_qxkz
// of BM_XTQXKZ, stored plain. "0" (or anything without a "|") means nobody
// holds it; a held value is five fields joined by "|": operator id, the
// holder's address, the date yyyymmdd, the time and a number.
//
// The claim writes the time as hhmmss plus three digits of milliseconds; a
// database's own numeric rendering of a time (CURTIME()+0: 93502 for 09:35:02,
// perhaps with a fraction) is shorter. Every reader of a stamp takes both, so
// that a live lock is never taken for a stale one.

constexpr int kExchangeLockModule = 700;
inline QString ExchangeLockKey() { return QStringLiteral("sc_qxkz"); }
inline QString UploadBusyKey() { return QStringLiteral("sc_bj"); }

// The fields of a lock value; empty when the value has no "|" (nobody holds it).
QStringList SplitLockValue(const QString &value);

// The stamp of a lock value's date and time fields; false (stamp untouched)
// when the date is not 8 digits or the time is neither 9 digits nor a numeric
// time of at most six digits (an optional fraction is ignored).
bool ReadLockStamp(const QString &date, const QString &time, QDateTime &stamp);
// The same from the fields of a value: false with fewer than four fields.
bool ReadLockStamp(const QStringList &parts, QDateTime &stamp);

// The server clock expressions of a stamp: the date as yyyymmdd and the time
// as hhmmss plus three digits of milliseconds, the form the claim and the
// heartbeat both write.
QString LockStampDateSql();
QString LockStampTimeSql();
