#include "downloadservice.h"

#include "fixtures.h"

namespace {

const QString kField = QStringLiteral("~|~");
const QString kRecord = QStringLiteral("~@~");

BureauReply faultReply(const BureauRequest &request)
{
    return BureauReply::accept(ExchangeRecord({request.replyCode, request.replyMessage}));
}

}  // namespace

DownloadService::DownloadService(const Fixtures &fixtures, int pageSize)
    : fixtures_(fixtures), pageSize_(pageSize > 0 ? pageSize : 1000)
{
}

bool DownloadService::isTask(const QString &kind)
{
    bool ok = false;
    const int code = kind.toInt(&ok);
    return ok && code >= 10101 && code <= 11301;
}

BureauReply DownloadService::task(const BureauRequest &request)
{
    if (!request.replyCode.isEmpty())
        return faultReply(request);
    const QString kind = request.firstRecordField(2);
    const QString raw = QStringLiteral("download-%1.reply").arg(kind);
    if (fixtures_.exists(raw))
        return BureauReply::accept(fixtures_.text(raw));
    return page(kind, 0, request.firstRecordField(7), request.firstRecordField(3));
}

// Body: own code, enterprise code, "11", then the six continuation fields.
BureauReply DownloadService::nextPage(const BureauRequest &request)
{
    if (!request.replyCode.isEmpty())
        return faultReply(request);
    const QString task = request.firstRecordField(3);
    bool ok = false;
    const int from = request.firstRecordField(4).toInt(&ok);
    if (!isTask(task) || !ok || from < 0)
        return BureauReply::accept(ExchangeRecord({QStringLiteral("8"), QStringLiteral("续传参数错误")}));
    return page(task, from, request.firstRecordField(6), request.firstRecordField(7));
}

BureauReply DownloadService::page(const QString &task, int from, const QString &data1, const QString &startDate) const
{
    QStringList lines = fixtures_.text(QStringLiteral("download-%1.txt").arg(task)).split(QLatin1Char('\n'));
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    const int to = qMin(int(lines.size()), from + pageSize_);
    QString answer = to < lines.size()
        ? ExchangeRecord({QStringLiteral("4"), task, QString::number(to), QString::number(pageSize_), data1, startDate,
                          QStringLiteral("P")})
        : ExchangeRecord({QStringLiteral("0")});
    for (int i = from; i < to; ++i) {
        QString record = lines.at(i);
        if (record.endsWith(QLatin1Char('\r')))
            record.chop(1);
        answer += record + (record.endsWith(kField) ? QString() : kField) + kRecord;
    }
    return BureauReply::accept(answer);
}
