/*
 * Sends one question to the bureau through the relay library, with its texts in GBK, and takes the
 * first character of the reply as the status.
 */
#include "editionquery.h"

#include <memory>

#include "gbk.h"
#include "relaymsg.h"
#include "systemsettings.h"

namespace {

constexpr qint32 kReplyUnits = 5242880;
constexpr qint32 kReplyCapacity = kReplyUnits - 1;
constexpr int kMessageBytes = 10240;

}  // namespace

bool QueryEditionOnline(const QString &login, const QString &body, const QString &enterpriseCode, QString &message,
                        QString &status)
{
    // At 10 MiB the buffer belongs on the heap. It is not zeroed, so only the reported length may
    // be read from it.
    std::unique_ptr<char16_t[]> reply(new char16_t[kReplyUnits]);
    std::unique_ptr<char[]> messageBuffer(new char[kMessageBytes]());
    int32_t returnCode = 0;
    int32_t length = 0;
    const int32_t ok = SendDeptMsgD("1922", gbk::encodeLossy(EditionQueryOfficeCode()).constData(),
                                    gbk::encodeLossy(enterpriseCode).constData(), gbk::encodeLossy(login).constData(),
                                    gbk::encodeLossy(body).constData(), "FORMAL", &returnCode, messageBuffer.get(),
                                    reply.get(), kReplyCapacity, &length);
    messageBuffer[kMessageBytes - 1] = '\0';
    message = gbk::decode(QByteArray(messageBuffer.get(), qstrnlen(messageBuffer.get(), kMessageBytes)));
    if (!ok)
        return false;
    // The length is taken as bytes and held between 0 and 10485760, the size of the buffer; a
    // negative one gives an empty text and so false.
    const qsizetype bytes = qBound(qsizetype(0), qsizetype(length), 2 * qsizetype(kReplyUnits));
    QString text = gbk::decode(reinterpret_cast<const char *>(reply.get()), bytes);
    if (text.isEmpty())
        return false;
    // A reply of "|1|" loses its leading bar and gives the status "1".
    if (text.startsWith(QLatin1Char('|')))
        text.remove(0, 1);
    status = text.left(1);
    return true;
}
