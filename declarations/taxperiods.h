#pragma once

#include <QDate>
#include <QString>

// Tax periods and declaration deadlines from the period codes of BDC_NSQXB,
// which the bureau sends down. Only a code's enabled row (QYBJ 1) counts.
// Dates are yyyymmdd integers and are computed as calendar dates, never
// through the machine's date format.
//
// Each routine reads the code's row on a query of its own over the select
// connection, with the code bound as a number. On false, reason (when given)
// says why in a sentence naming the code; nothing is shown here, the caller
// decides (the declaration page shows it after "数据准备出错！").

// One row of BDC_NSQXB as the computations need it.
struct TaxPeriodCode {
    int code = 0;         // NSQXBM
    int kind = 0;         // QXXZ, 0-9
    QString monthFlags;   // NSBJ: twelve "0"/"1", January first
    int dayCount = 0;     // NSQXR
    int deadlineSource = 0;  // NSQXRXXBJ: 1 = the deadline is a date the row does not hold
};

// The period a declaration made on day covers: kinds 0 and 5 the calendar
// month, 1-4 from the previous flagged month to the end of the month before
// the latest flagged one, 6 the quarter, 7 the half-year, 8 and 9 the year.
// False for a kind outside 0-9 or a day that is no date.
bool TaxPeriodOf(const TaxPeriodCode &code, int day, int &start, int &end, QString *reason = nullptr);

// The deadline of the period ending on periodEnd; N is NSQXR, at least 1.
// Kind 0: today. 1-4: period end + N days. 5: day N of the period end's month.
// 6: day N of the following month. 7: day N of the first flagged month of the
// period end's half-year. 8: day N of the first flagged month of its year.
// 9: as 8, but once today's month lies after that month, day N of the next
// flagged month after it (the first again when there is none). Day N runs
// past a month's end into the next month. False (invalid date) for a code
// whose deadline comes from elsewhere (NSQXRXXBJ 1), a kind outside 0-9 and a
// kind 7 or 8 without a flagged month to use.
QDate DeadlineOf(const TaxPeriodCode &code, int periodEnd, const QDate &today, QString *reason = nullptr);

// GetTaxPeriod (day yyyymmdd, NSQXBM; out start, end yyyymmdd). False when the
// code has no enabled row, on a database error, or as TaxPeriodOf.
bool GetTaxPeriod(int day, int NSQXBM, int &start, int &end, QString *reason = nullptr);

// GetDeclarationDeadline (period end yyyymmdd, NSQXBM; out deadline) with
// today from the server's clock, and the same with today given.
bool GetDeclarationDeadline(int periodEnd, int NSQXBM, QDate &deadline, QString *reason = nullptr);
bool GetDeclarationDeadline(int periodEnd, int NSQXBM, const QDate &today, QDate &deadline, QString *reason = nullptr);
