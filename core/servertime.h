#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class TepDateTimePickerForNull;

// Every workstation of a unit writes into one database, so time stamps and
// generated keys come from the database server's clock, never the local one.
// The three reads run on a short-lived query of their own over mysqlsrvrTotal.

// The server's date as "yyyyMMdd". Throws DbError when the server cannot be read.
QString GetServerDate();
// The SBH stamp: server time "HHmmss" + the workstation's milliseconds "zzz",
// never ending in "000": nine digits.
QString GetServerTimeMs();
// The server's date and time; an invalid QDateTime when no row came back.
QDateTime GetServerNow();

// A 40-character inner code: the last ten characters of prefix + server date
// ("00" for an empty prefix), operator id, SBH stamp and serial number, each
// zero-padded to ten. A serial number of 0 leaves the last part out (30 characters).
QString NewSerialNo(const QString &prefix, int serialNo);

// Compact date texts. Both conversions throw std::invalid_argument for an
// invalid text.
QDate StrToDateCompact(const QString &text);                // "yyyymmdd"
bool IsDateStr(const QString &text);
QDateTime StrToDateTimeCompact(const QString &text);        // "yyyymmddhhnnss" + "zzz" (ignored)

// Optional dates. An unchecked date box stands for 99991231, "no date".
constexpr int kNoDate = 99991231;
// Not an integer (empty included): today, unchecked, false. "0" or "99991231":
// today, unchecked, true. Another integer: that date, checked, true (throws
// std::invalid_argument for an impossible date).
bool SetNullDatePicker(TepDateTimePickerForNull *box, const QString &text);
int GetNullDatePicker(const TepDateTimePickerForNull *box);

// Months from start to end counting both ends, from texts beginning "yyyymm";
// -1 when the end lies before the start or a text does not convert.
int MonthsBetween(const QString &start, const QString &end);
bool IsFirstDayOfMonth(const QString &text);  // "yyyymmdd"
bool IsLastDayOfMonth(const QString &text);   // "yyyymmdd"
