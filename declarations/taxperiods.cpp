/*
 * Turns a declaration date into the tax period it covers, and a period's end into its declaration
 * deadline, by the rules of one code row. The row is read into a TaxPeriodCode, and plain date
 * arithmetic then switches on its kind, so the rules themselves need no database. Failures come
 * back as false, an empty optional or an invalid date; the output arguments are written only on
 * success.
 */
#include "taxperiods.h"

#include <optional>
#include <stdexcept>

#include "datamodule.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "servertime.h"

namespace {

void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

// A flag text too short to reach the month counts as not flagged. The month must be 1 or more,
// since month - 1 is the index.
bool flagged(const QString &flags, int month)
{
    return flags.size() >= month && flags.at(month - 1) == QLatin1Char('1');
}

QDate monthStart(const QDate &d) { return QDate(d.year(), d.month(), 1); }
QDate monthEnd(const QDate &d) { return monthStart(d).addMonths(1).addDays(-1); }

// Day n of the month of first: the first plus n - 1 days.
QDate dayOfMonth(const QDate &first, int n) { return monthStart(first).addDays(n - 1); }

std::optional<QDate> parseDay(int day)
{
    try {
        return IntToDate(day);
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
}

// Goes back from month (as its first day), one month at a time, while the
// shared counter allows, and stops at the first flagged month; past the last
// allowed month it stops one further back.
QDate searchFlagged(const QString &flags, QDate month, int &counter)
{
    // Each unflagged month uses up one step, and both searches of a period share the counter, so
    // together they pass over at most twelve unflagged months. This also ends the loop when no
    // month is flagged.
    while (counter <= 12) {
        if (flagged(flags, month.month()))
            break;
        ++counter;
        month = month.addMonths(-1);
    }
    return month;
}

// The first flagged month in [from, to] of year, 0 when none.
int firstFlagged(const QString &flags, int from, int to)
{
    // The lower limit matters for a half-year period ending before June: end month 3 asks for -2
    // to 3 and searches 1 to 3.
    for (int m = qMax(1, from); m <= to; ++m) {
        if (flagged(flags, m))
            return m;
    }
    return 0;
}

QString noRowText(int code) { return QStringLiteral("纳税期限编码%1不存在或未启用").arg(code); }
QString badKindText(const TaxPeriodCode &c)
{
    return QStringLiteral("纳税期限编码%1的期限性质%2无法识别").arg(c.code).arg(c.kind);
}

// The code's enabled row; nullopt with a reason when there is none or the
// read failed.
std::optional<TaxPeriodCode> readCode(int code, QString *reason)
{
    if (!DM) {
        setReason(reason, QStringLiteral("数据库未连接"));
        return std::nullopt;
    }
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    try {
        q.SetSQL(QStringLiteral("select QXXZ, NSBJ, NSQXR, NSQXRXXBJ from BDC_NSQXB where QYBJ = 1 and NSQXBM = :NSQXBM"));
        q.SetParam(QStringLiteral("NSQXBM"), code);
        q.Open();
    } catch (const DbError &e) {
        setReason(reason, SqlErrorText(e));
        return std::nullopt;
    }
    if (q.IsEmpty()) {
        setReason(reason, noRowText(code));
        return std::nullopt;
    }
    TaxPeriodCode c;
    c.code = code;
    c.kind = q.FieldByName(QStringLiteral("QXXZ")).AsInteger();
    c.monthFlags = q.FieldByName(QStringLiteral("NSBJ")).AsString();
    c.dayCount = q.FieldByName(QStringLiteral("NSQXR")).AsInteger();
    c.deadlineSource = q.FieldByName(QStringLiteral("NSQXRXXBJ")).AsInteger();
    return c;
}

}  // namespace

bool TaxPeriodOf(const TaxPeriodCode &code, int day, int &start, int &end, QString *reason)
{
    const std::optional<QDate> d = parseDay(day);
    if (!d) {
        setReason(reason, QStringLiteral("纳税期限编码%1：日期%2无效").arg(code.code).arg(day));
        return false;
    }
    QDate from, to;
    switch (code.kind) {
    case 0:
    case 5:
        from = monthStart(*d);
        to = monthEnd(*d);
        break;
    case 1:
    case 2:
    case 3:
    case 4: {
        int counter = 1;
        // With January, April, July and October flagged, 20260815 steps from August back to July;
        // the second search starts in June and stops at April. The period is 20260401 to 20260630.
        const QDate latest = searchFlagged(code.monthFlags, monthStart(*d), counter);
        const QDate previous = searchFlagged(code.monthFlags, latest.addMonths(-1), counter);
        from = previous;
        to = latest.addDays(-1);
        break;
    }
    case 6: {
        // Integer division finds the quarter's first month: August gives 7 / 3 * 3 + 1 = 7, so the
        // period runs from July to the end of September.
        const int first = (d->month() - 1) / 3 * 3 + 1;
        from = QDate(d->year(), first, 1);
        to = monthEnd(from.addMonths(2));
        break;
    }
    case 7:
        from = QDate(d->year(), d->month() <= 6 ? 1 : 7, 1);
        to = monthEnd(from.addMonths(5));
        break;
    case 8:
    case 9:
        from = QDate(d->year(), 1, 1);
        to = QDate(d->year(), 12, 31);
        break;
    default:
        setReason(reason, badKindText(code));
        return false;
    }
    start = DateToInt(from);
    end = DateToInt(to);
    return true;
}

QDate DeadlineOf(const TaxPeriodCode &code, int periodEnd, const QDate &today, QString *reason)
{
    if (code.deadlineSource == 1) {
        setReason(reason, QStringLiteral("纳税期限编码%1的申报限缴日期不按天数计算，无法确定申报限缴日期").arg(code.code));
        return {};
    }
    const std::optional<QDate> end = parseDay(periodEnd);
    if (!end) {
        setReason(reason, QStringLiteral("纳税期限编码%1：所属期止%2无效").arg(code.code).arg(periodEnd));
        return {};
    }
    const int n = qMax(1, code.dayCount);
    const QString &flags = code.monthFlags;
    const QString noMonth = QStringLiteral("纳税期限编码%1没有可用的纳税月份，无法确定申报限缴日期").arg(code.code);
    switch (code.kind) {
    case 0:
        return today;
    case 1:
    case 2:
    case 3:
    case 4:
        return end->addDays(n);
    case 5:
        return dayOfMonth(*end, n);
    case 6:
        // Going through the first of the month carries the year over: a period ending 20261231
        // with day 15 gives 15 January 2027.
        return dayOfMonth(monthStart(*end).addMonths(1), n);
    case 7:
    case 8: {
        const int month = code.kind == 7 ? firstFlagged(flags, end->month() - 5, end->month()) : firstFlagged(flags, 1, 12);
        if (month == 0) {
            setReason(reason, noMonth);
            return {};
        }
        return dayOfMonth(QDate(end->year(), month, 1), n);
    }
    case 9: {
        int month = firstFlagged(flags, 1, 12);
        if (month == 0) {
            setReason(reason, noMonth);
            return {};
        }
        // Only the month of today is compared, and the second choice is the first flagged month
        // after the first one, not after today. With March and September flagged, May and October
        // both give September, in the year of the period end.
        if (today.month() > month) {
            const int next = firstFlagged(flags, month + 1, 12);
            if (next != 0)
                month = next;
        }
        return dayOfMonth(QDate(end->year(), month, 1), n);
    }
    default:
        setReason(reason, badKindText(code));
        return {};
    }
}

bool GetTaxPeriod(int day, int NSQXBM, int &start, int &end, QString *reason)
{
    const std::optional<TaxPeriodCode> code = readCode(NSQXBM, reason);
    // A failed read stops here, so its reason is not overwritten and start and end keep their
    // values.
    return code && TaxPeriodOf(*code, day, start, end, reason);
}

bool GetDeclarationDeadline(int periodEnd, int NSQXBM, const QDate &today, QDate &deadline, QString *reason)
{
    const std::optional<TaxPeriodCode> code = readCode(NSQXBM, reason);
    if (!code)
        return false;
    const QDate d = DeadlineOf(*code, periodEnd, today, reason);
    if (!d.isValid())
        return false;
    deadline = d;
    return true;
}

// The server's date is fetched for every kind, though only kinds 0 and 9 use it, so a failed fetch
// or a date text that does not parse ends the call before the code's row is read.
bool GetDeclarationDeadline(int periodEnd, int NSQXBM, QDate &deadline, QString *reason)
{
    QDate today;
    try {
        today = StrToDateCompact(GetServerDate());
    } catch (const DbError &e) {
        setReason(reason, SqlErrorText(e));
        return false;
    } catch (const std::invalid_argument &e) {
        setReason(reason, QString::fromUtf8(e.what()));
        return false;
    }
    return GetDeclarationDeadline(periodEnd, NSQXBM, today, deadline, reason);
}
