#include "servertime.h"

#include <stdexcept>

#include <QMutex>
#include <QThread>
#include <QTime>

#include "datamodule.h"
#include "globals.h"
#include "publicfunctions.h"
#include "tepdatetimepickerfornull.h"

namespace {

// One read of the server clock on a query of its own, so that no shared query
// of the data module is disturbed.
QDateTime readServerClock(const QString &sql, const QString &field, bool *gotRow = nullptr)
{
    TMySQLQuery q(DM ? &DM->mysqlsrvrTotal : nullptr);
    q.SetSQL(sql);
    q.Open();
    if (gotRow)
        *gotRow = !q.IsEmpty();
    if (q.IsEmpty())
        return QDateTime();
    return q.FieldByName(field).AsDateTime();
}

[[noreturn]] void conversionError(const QString &text)
{
    throw std::invalid_argument(QStringLiteral("'%1' is not a valid date").arg(text).toStdString());
}

// A part of a compact date text as a number; only digits are accepted.
bool digitsToInt(const QString &text, int &value)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    value = text.toInt();
    return true;
}

QString lastTen(const QString &text)
{
    return text.rightJustified(10, QLatin1Char('0')).right(10);
}

}  // namespace

QString GetServerDate()
{
    return readServerClock(QStringLiteral("select now() as udate"), QStringLiteral("udate"))
        .toString(QStringLiteral("yyyyMMdd"));
}

QString GetServerTimeMs()
{
    // The stamp keys change-log rows with the date and the operator: two saves
    // of one workstation within one millisecond would write the same key and
    // the second save would fail. The workstation never gives one twice.
    static QMutex mutex;
    static QString last;
    const QMutexLocker lock(&mutex);
    for (;;) {
        const QDateTime server = readServerClock(QStringLiteral("select now() as utime"), QStringLiteral("utime"));
        // The server's now() has whole seconds; the workstation's milliseconds
        // tell apart the stamps made within one second. A stamp never ends in "000".
        int ms = QTime::currentTime().msec();
        while (ms == 0)
            ms = QTime::currentTime().msec();
        const QString stamp = server.toString(QStringLiteral("HHmmss")) + QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0'));
        const QString given = server.toString(QStringLiteral("yyyyMMdd")) + stamp;
        if (given != last) {
            last = given;
            return stamp;
        }
        QThread::msleep(1);
    }
}

QDateTime GetServerNow()
{
    return readServerClock(QStringLiteral("select now() as utime"), QStringLiteral("utime"));
}

QString NewSerialNo(const QString &prefix, int serialNo)
{
    const QString head = prefix.isEmpty() ? QStringLiteral("00") : prefix;
    QString code = (head + GetServerDate()).right(10);
    code += lastTen(OperatorId);
    code += lastTen(GetServerTimeMs());
    if (serialNo != 0)
        code += lastTen(QString::number(serialNo));
    return code;
}

QDate StrToDateCompact(const QString &text)
{
    int y = 0, m = 0, d = 0;
    if (!digitsToInt(text.mid(0, 4), y) || !digitsToInt(text.mid(4, 2), m) || !digitsToInt(text.mid(6, 2), d))
        conversionError(text);
    const QDate date(y, m, d);
    if (y < 1 || !date.isValid())
        conversionError(text);
    return date;
}

bool IsDateStr(const QString &text)
{
    try {
        StrToDateCompact(text);
        return true;
    } catch (const std::invalid_argument &) {
        return false;
    }
}

QDateTime StrToDateTimeCompact(const QString &text)
{
    const QDate date = StrToDateCompact(text);
    int h = 0, n = 0, s = 0, ms = 0;
    if (!digitsToInt(text.mid(8, 2), h) || !digitsToInt(text.mid(10, 2), n) || !digitsToInt(text.mid(12, 2), s)
        || !digitsToInt(text.mid(14, 3), ms))
        conversionError(text);
    const QTime time(h, n, s);
    if (!time.isValid())
        conversionError(text);
    return QDateTime(date, time);
}

bool SetNullDatePicker(TepDateTimePickerForNull *box, const QString &text)
{
    bool isInteger = false;
    const int value = text.toInt(&isInteger);
    if (!isInteger || text == QLatin1String("99991231") || text == QLatin1String("0")) {
        box->setDate(QDate::currentDate());
        box->setChecked(false);
        return isInteger;
    }
    box->setDate(IntToDate(value));
    box->setChecked(true);
    return true;
}

int GetNullDatePicker(const TepDateTimePickerForNull *box)
{
    return box->isChecked() ? DateToInt(box->date()) : kNoDate;
}

int MonthsBetween(const QString &start, const QString &end)
{
    int y1 = 0, m1 = 0, y2 = 0, m2 = 0;
    if (!digitsToInt(start.mid(0, 4), y1) || !digitsToInt(start.mid(4, 2), m1) || !digitsToInt(end.mid(0, 4), y2)
        || !digitsToInt(end.mid(4, 2), m2))
        return -1;
    if (y2 < y1)
        return -1;
    if (y2 == y1)
        return m2 < m1 ? -1 : m2 - m1 + 1;
    return (y2 - y1) * 12 + m2 - m1 + 1;
}

bool IsFirstDayOfMonth(const QString &text)
{
    return IsDateStr(text) && StrToDateCompact(text).day() == 1;
}

bool IsLastDayOfMonth(const QString &text)
{
    if (!IsDateStr(text))
        return false;
    const QDate d = StrToDateCompact(text);
    return d.day() == d.daysInMonth();
}
