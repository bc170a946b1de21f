#include "transaction.h"

#include "gbk.h"

QString BureauRequest::bodyText() const
{
    return gbk::decode(body());
}

QList<QStringList> BureauRequest::records() const
{
    QList<QStringList> result;
    const QStringList texts = bodyText().split(QStringLiteral("~@~"));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QString text = texts.at(i);
        if (i == texts.size() - 1 && text.isEmpty())
            break;
        if (text.endsWith(QStringLiteral("~|~")))
            text.chop(3);
        result.append(text.split(QStringLiteral("~|~")));
    }
    return result;
}

BureauReply BureauReply::accept(const QString &payload)
{
    BureauReply reply;
    reply.payload = gbk::encodeLossy(payload);
    return reply;
}

BureauReply BureauReply::refuse(const QByteArray &code, const QString &message)
{
    BureauReply reply;
    reply.returnCode = code;
    reply.message = message;
    return reply;
}

QString ExchangeRecord(const QStringList &fields)
{
    QString text;
    for (const QString &f : fields)
        text += f + QStringLiteral("~|~");
    return text + QStringLiteral("~@~");
}
