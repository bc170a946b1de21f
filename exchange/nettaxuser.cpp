#include "nettaxuser.h"

#include <cstring>
#include <memory>
#include <optional>

#include "gbk.h"
#include "perigate.h"
#include "texthelpers.h"

QString NetTaxLoginName;
QString NetTaxPassword;
QString CarrierLine;

namespace {

// The buffers the main program gives the gateway library: 10,240 bytes for its
// message and 5,242,880 16-bit units for the reply, of which the highest index
// is the capacity passed.
constexpr int kMessageBytes = 10240;
constexpr qint32 kReplyUnits = 5242880;
constexpr qint32 kReplyCapacity = kReplyUnits - 1;

const QString kFieldSeparator = QStringLiteral("~|~");
const QString kRecordEnd = QStringLiteral("~@~");

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        std::memset(bytes.data(), 0, std::size_t(bytes.size()));
    bytes.clear();
}

void wipe(QString &text)
{
    if (!text.isEmpty())
        text.fill(QChar(u'\0'));
    text.clear();
}

// Leaves no copy of the password in the process's memory once the program ends.
struct AccountWiper {
    ~AccountWiper()
    {
        wipe(NetTaxPassword);
        wipe(NetTaxLoginName);
    }
} accountWiper;

struct IdentityReply {
    int result = -1;
    QString message;
    QStringList fields;
};

IdentityReply askBureau(const QString &login, const QString &password, const QString &line)
{
    IdentityReply reply;
    // The library takes GBK texts; a character without a GBK form would reach
    // the bureau as "?" and fail as a wrong password, so it is refused here.
    // The refusal of a password names no character of it.
    QString bad;
    const std::optional<QByteArray> loginBytes = gbk::encode(login, &bad);
    if (!loginBytes) {
        reply.message = gbk::outsideGbkMessage(bad);
        return reply;
    }
    std::optional<QByteArray> passwordBytes = gbk::encode(password);
    if (!passwordBytes) {
        reply.message = QStringLiteral("密码含有GBK字符集以外的字符");
        return reply;
    }
    const QByteArray lineBytes = line.toLatin1();
    std::unique_ptr<char[]> message(new char[kMessageBytes]());
    char *messagePointer = message.get();
    // not cleared: the library says how many bytes it wrote
    std::unique_ptr<char16_t[]> buffer(new char16_t[kReplyUnits]);
    int32_t returnCode = 0;
    int32_t replyLength = 0;
    const int32_t ok = SendDeptGetUserInfo(loginBytes->constData(), passwordBytes->constData(), "0",
                                           lineBytes.constData(), &returnCode, &messagePointer, buffer.get(),
                                           kReplyCapacity, &replyLength);
    wipe(*passwordBytes);
    if (!ok) {
        message[kMessageBytes - 1] = '\0';
        reply.message = gbk::decode(QByteArray(message.get()));
        return reply;
    }
    const qsizetype length = qBound(qsizetype(0), qsizetype(replyLength), 2 * qsizetype(kReplyUnits));
    QString text = gbk::decode(reinterpret_cast<const char *>(buffer.get()), length);
    if (text.endsWith(kRecordEnd))
        text.chop(kRecordEnd.size());
    reply.result = 0;
    reply.message = text;
    reply.fields = SplitString(text, kFieldSeparator);
    // The callers need all three codes; a reply without them must neither pass a
    // verification nor reach the unit's settings.
    if (reply.fields.size() < 5) {
        reply.result = -1;
        reply.message = IncompleteIdentityReplyText();
    }
    return reply;
}

}  // namespace

QString IncompleteIdentityReplyText()
{
    return QStringLiteral("身份认证返回信息不完整！");
}

int QueryNetTaxUser(const QString &login, const QString &password, const QString &line, QString &message,
                    QString &ownCode, QString &enterpriseCode, QString &taxOfficeCode)
{
    const IdentityReply reply = askBureau(login, password, line);
    message = reply.message;
    if (reply.result != 0)
        return reply.result;
    taxOfficeCode = reply.fields.at(0);
    ownCode = reply.fields.at(3);
    enterpriseCode = reply.fields.at(4);
    return 0;
}

int VerifyNetTaxUser(const QString &login, const QString &password, const QString &line,
                     const QString &expectedOwnCode, const QString &expectedTaxOfficeCode, QString &message,
                     QString &enterpriseCode)
{
    QString ownCode;
    QString taxOfficeCode;
    const int result = QueryNetTaxUser(login, password, line, message, ownCode, enterpriseCode, taxOfficeCode);
    if (result != 0)
        return result;
    if (taxOfficeCode != expectedTaxOfficeCode) {
        message = QStringLiteral("税务局编码不符");
        return -1;
    }
    if (ownCode != expectedOwnCode) {
        message = QStringLiteral("企业编码不符");
        return -1;
    }
    return 0;
}

bool TestCarrierLine(const QString &line, QString &message)
{
    std::unique_ptr<char[]> buffer(new char[kMessageBytes]());
    char *pointer = buffer.get();
    const QByteArray lineBytes = line.toLatin1();
    const bool ok = ConnectTest(lineBytes.constData(), &pointer) != 0;
    buffer[kMessageBytes - 1] = '\0';
    message = gbk::decode(QByteArray(buffer.get()));
    return ok;
}
