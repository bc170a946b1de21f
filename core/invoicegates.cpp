/*
 * Decides from the server's date, the settings and the invoice table whether invoices may be
 * issued now. Both checks return a code and show nothing, which leaves the message to the caller.
 */
#include "invoicegates.h"

#include <QDate>

#include "datamodule.h"
#include "mysqlquery.h"
#include "servertime.h"
#include "sysparams.h"

namespace {

// A date setting or column as yyyymmdd; false unless it is a real date (or
// the "no bound" 99991231).
bool readDate(const QString &text, int &date)
{
    const QString t = text.trimmed();
    if (t.size() != 8)
        return false;
    bool ok = false;
    date = t.toInt(&ok);
    if (!ok)
        return false;
    return date == 99991231 || QDate::fromString(t, QStringLiteral("yyyyMMdd")).isValid();
}

bool serverDate(int &date)
{
    // A database error becomes false here, so that the checks return -1 instead of letting it
    // escape.
    try {
        return readDate(GetServerDate(), date);
    } catch (const DbError &) {
        return false;
    }
}

}  // namespace

int CheckInvoiceServerDate()
{
    int today = 0;
    if (!DM || !serverDate(today))
        return -1;
    const QString lowest = GetSysParam(100, QStringLiteral("fwqsj")).trimmed();
    int lowestDate = 0;
    // An empty or "0" setting means there is no lower bound; other text that is not a date is an
    // error.
    if (lowest != QLatin1String("0") && !lowest.isEmpty()) {
        if (!readDate(lowest, lowestDate))
            return -1;
        if (today < lowestDate)
            return 1;
    }
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // ifnull gives 0 when no row matches, which never lies after today.
        q.SetSQL(QStringLiteral("select ifnull(max(czrq),0) as czrq from FP_BDC_ZB where zfbj<>1 "));
        q.Open();
        const qint64 latest = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("czrq")).AsLargeInt();
        return latest > today ? 2 : 0;
    } catch (const DbError &) {
        return -1;
    }
}

int CheckIssuingPeriod(int kind, int selfIssue)
{
    QString prefix;
    if (kind == 1)
        prefix = QStringLiteral("bdc");
    else if (kind == 2)
        prefix = QStringLiteral("jzy");
    else
        return -1;
    // Kind 1 with selfIssue 1 reads bdcyxzkqssj and bdcyxzkzzsj; kind 2 with selfIssue 0 reads
    // jzyyxdkqssj and jzyyxdkzzsj.
    prefix += selfIssue == 1 ? QStringLiteral("yxzk") : QStringLiteral("yxdk");
    int today = 0;
    int start = 0;
    int end = 0;
    if (!DM || !serverDate(today))
        return -1;
    if (!readDate(GetSysParam(400, prefix + QStringLiteral("qssj")), start)
        || !readDate(GetSysParam(400, prefix + QStringLiteral("zzsj")), end))
        return -1;
    // Both bounds are inclusive. Without its own test, a start of 99991231 would lie after today
    // and block issuing.
    if (start != 99991231 && start > today)
        return 1;
    if (end != 99991231 && end < today)
        return 2;
    return 0;
}
