/*
 * Splits an exchange lock value into its fields and turns its date and time fields into one
 * QDateTime. The list overload only picks the two fields by position; the two-string overload does
 * the checking and writes the stamp after the last test has passed.
 */
#include "exchangelock.h"

#include "texthelpers.h"

namespace {

bool allDigits(const QString &text)
{
    // The loop alone would accept an empty text. A time of ".5" is empty once its fraction is cut
    // and is refused here.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

QStringList SplitLockValue(const QString &value)
{
    return SplitString(value, QStringLiteral("|"));
}

bool ReadLockStamp(const QString &date, const QString &time, QDateTime &stamp)
{
    const QString d = date.trimmed();
    QString t = time.trimmed();
    if (d.size() != 8 || !allDigits(d))
        return false;
    if (t.size() == 9 && allDigits(t)) {
        t.truncate(6);  // the milliseconds are not part of the stamp
    } else {
        const int dot = t.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            const QString fraction = t.mid(dot + 1);
            if (!fraction.isEmpty() && !allDigits(fraction))
                return false;
            t.truncate(dot);
        }
        if (t.size() > 6 || !allDigits(t))
            return false;
        // A numeric time has lost its leading zeros: 93502.25 is cut to 93502 and padded to
        // 093502, and 5 becomes 000005.
        t = t.rightJustified(6, QLatin1Char('0'));
    }
    const QDate day = QDate::fromString(d, QStringLiteral("yyyyMMdd"));
    const QTime clock = QTime::fromString(t, QStringLiteral("HHmmss"));
    if (!day.isValid() || !clock.isValid())
        return false;
    stamp = QDateTime(day, clock);
    return true;
}

bool ReadLockStamp(const QStringList &parts, QDateTime &stamp)
{
    return parts.size() >= 4 && ReadLockStamp(parts.at(2), parts.at(3), stamp);
}

QString LockStampDateSql() { return QStringLiteral("date_format(now(3),'%Y%m%d')"); }
QString LockStampTimeSql() { return QStringLiteral("left(date_format(now(3),'%H%i%s%f'),9)"); }
