#include "bureautransactions.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include "bureauserver.h"
#include "downloadservice.h"
#include "fixtures.h"
#include "uploadservice.h"

namespace {

// 1300001, the net-tax account's identity. The body is the login, the upper-case
// MD5 of the password, "1" and a flag; the answer is the account's fields from
// "accounts.json" ({"accounts": [{"login", "passwordMd5", "reply": [fields]}]};
// a "reply" text instead of fields is the payload as it stands).
BureauReply identity(const BureauRequest &request, const Fixtures &fixtures)
{
    const QString login = request.firstRecordField(0);
    const QString digest = request.firstRecordField(1);
    const QJsonArray accounts = fixtures.json(QStringLiteral("accounts.json")).object().value("accounts").toArray();
    for (const QJsonValue &value : accounts) {
        const QJsonObject account = value.toObject();
        if (account.value("login").toString() != login)
            continue;
        if (account.value("passwordMd5").toString().compare(digest, Qt::CaseInsensitive) != 0)
            break;
        if (account.value("reply").isString())
            return BureauReply::accept(account.value("reply").toString());
        QStringList reply;
        for (const QJsonValue &f : account.value("reply").toArray())
            reply.append(f.toString());
        return BureauReply::accept(ExchangeRecord(reply));
    }
    return BureauReply::refuse("0001", QStringLiteral("用户名或密码错误"));
}

// 1336411, the server requests; field 2 of the body is the request kind: 9 the
// connection test, 3 the permission to exchange, the download task codes, and
// 11 a download's next page.
BureauReply serverRequest(const BureauRequest &request, const Fixtures &fixtures, const UploadService &uploads,
                          DownloadService &downloads)
{
    const QString kind = request.firstRecordField(2);
    if (kind == QLatin1String("9"))
        return BureauReply::accept(fixtures.text(QStringLiteral("connection-test.txt")));
    if (kind == QLatin1String("3")) {
        if (fixtures.exists(QStringLiteral("permission.txt")))
            return BureauReply::accept(fixtures.text(QStringLiteral("permission.txt")));
        return uploads.permission(request);
    }
    if (kind == QLatin1String("11"))
        return downloads.nextPage(request);
    if (DownloadService::isTask(kind))
        return downloads.task(request);
    return BureauReply::refuse("0002", QStringLiteral("不支持的请求类型：") + kind);
}

// 1922 through the relay library, the edition on-line status: the payload is
// the fixture "edition.txt".
BureauReply editionStatus(const Fixtures &fixtures)
{
    return BureauReply::accept(fixtures.text(QStringLiteral("edition.txt")));
}

}  // namespace

void RegisterBureauTransactions(BureauServer &server, const Fixtures &fixtures, UploadService &uploads,
                                DownloadService &downloads)
{
    // The registration and business uploads, the vehicle-tax batch (gateway road)
    // and the vehicle-tax batch through the relay library.
    server.addTransaction("1336421", [&uploads](const BureauRequest &r) { return uploads.upload(r); });
    server.addTransaction("1336501", [&uploads](const BureauRequest &r) { return uploads.upload(r); });
    server.addTransaction("6501", [&uploads](const BureauRequest &r) { return uploads.relayUpload(r); });
    server.addTransaction("1300001", [&fixtures](const BureauRequest &r) { return identity(r, fixtures); });
    server.addTransaction("1336411", [&fixtures, &uploads, &downloads](const BureauRequest &r) {
        return serverRequest(r, fixtures, uploads, downloads);
    });
    server.addTransaction("1922", [&fixtures](const BureauRequest &) { return editionStatus(fixtures); });
}
