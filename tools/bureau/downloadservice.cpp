#include "downloadservice.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include "fixtures.h"

namespace {

const QString kField = QStringLiteral("~|~");
const QString kRecord = QStringLiteral("~@~");

// The folder of the account whose own local tax code (field 4 of its reply)
// the request names: "<login>/" when accounts.json has such an account with a
// plain login, else "" (the fixtures shared by every account).
QString accountFolder(const Fixtures &fixtures, const QString &ownCode)
{
    static const QRegularExpression plainLogin(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (ownCode.isEmpty())
        return QString();
    const QJsonArray accounts = fixtures.json(QStringLiteral("accounts.json")).object().value("accounts").toArray();
    for (const QJsonValue &value : accounts) {
        const QJsonObject account = value.toObject();
        const QJsonArray reply = account.value("reply").toArray();
        const QString login = account.value("login").toString();
        if (reply.size() > 3 && reply.at(3).toString() == ownCode && plainLogin.match(login).hasMatch())
            return login + QLatin1Char('/');
    }
    return QString();
}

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
    return page(accountFolder(fixtures_, request.firstRecordField(0)), kind, 0, request.firstRecordField(7),
                request.firstRecordField(3));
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
    return page(accountFolder(fixtures_, request.firstRecordField(0)), task, from, request.firstRecordField(6),
                request.firstRecordField(7));
}

BureauReply DownloadService::page(const QString &account, const QString &task, int from, const QString &data1,
                                  const QString &startDate)
{
    QString name = QStringLiteral("download-%1.txt").arg(task);
    if (!account.isEmpty() && fixtures_.exists(account + name))
        name.prepend(account);
    // Splitting the whole file for every page made a long task cost the
    // square of its pages.
    if (from == 0 || name != readName_) {
        readLines_ = fixtures_.text(name).split(QLatin1Char('\n'));
        readLines_.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
        readName_ = name;
    }
    const QStringList &lines = readLines_;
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
