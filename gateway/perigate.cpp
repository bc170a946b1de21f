/*
 * Turns the library's C calls into gateway requests, and their outcomes back into plain integers
 * and caller buffers. Each sending export builds a request, settles the address, sends it and
 * passes the outcome to finish, which fills the out parameters. The connection test builds no
 * request; it only joins the gateway and leaves it again. No state is kept here between calls.
 */
#include "perigate.h"

#include <QCryptographicHash>

#include "atmi.h"
#include "gatewaycall.h"

namespace {

// The return code is written either way, the message only on failure and the reply length only on
// success, so after a 0 the caller's length variable still holds its old value.
int32_t finish(const GatewayOutcome &outcome, int32_t *returnCode, char *message, int32_t *replyLength)
{
    if (returnCode)
        *returnCode = outcome.returnCode;
    if (!outcome.ok) {
        CopyMessage(message, outcome.message);
        return 0;
    }
    if (replyLength)
        *replyLength = outcome.replyLength;
    return -1;
}

char *messageBuffer(char **message)
{
    return message ? *message : nullptr;
}

}  // namespace

extern "C" {

int32_t SendDeptMsg(const char *transCode, const char *areaCode, const char *user, const char *body,
                    const char *line, int32_t *returnCode, char **message, void *reply, int32_t capacity,
                    int32_t *replyLength)
{
    const DeptRequest request = BuildDeptMsgHeader(transCode, areaCode, user, body);
    return finish(SendGatewayRequest(GatewayService::Console, request, GatewayAddress(line), reply, capacity),
                  returnCode, messageBuffer(message), replyLength);
}

int32_t SendDeptMsgCus(const char *transCode, const char *areaCode, const char *user, const char *body,
                       const char *line, const char *host, const char *port, int32_t *returnCode, char **message,
                       void *reply, int32_t capacity, int32_t *replyLength)
{
    const DeptRequest request = BuildDeptMsgHeader(transCode, areaCode, user, body);
    // Both parts must be non-empty: host "gw" and port "7000" give "//gw:7000", while "gw" with an
    // empty port falls back to the line's configured address.
    const bool own = host && *host && port && *port;
    const QString address = own ? QStringLiteral("//%1:%2").arg(QString::fromLatin1(host), QString::fromLatin1(port))
                                : GatewayAddress(line);
    return finish(SendGatewayRequest(GatewayService::Console, request, address, reply, capacity), returnCode,
                  messageBuffer(message), replyLength);
}

int32_t SendDeptMsgEx(const char *transCode, const char *areaCode, const char *user, const char *body,
                      const char *line, void *reply, int32_t capacity, int32_t *payloadLength, int32_t *returnCode,
                      char *message)
{
    const DeptRequest request = BuildDeptMsgHeader(transCode, areaCode, user, body);
    return finish(SendGatewayRequest(GatewayService::NetAgent, request, GatewayAddress(line), reply, capacity),
                  returnCode, message, payloadLength);
}

int32_t SendDeptGetUserInfo(const char *login, const char *password, const char *flag, const char *line,
                            int32_t *returnCode, char **message, void *reply, int32_t capacity,
                            int32_t *replyLength)
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(password ? password : ""), QCryptographicHash::Md5).toHex().toUpper();
    // Login "u" and flag "0" give "u~|~", 32 hex digits, then "~|~1~|~0~@~". This stays a named
    // local because BuildDeptMsgHeader takes only a view of the bytes, which must outlive the
    // send.
    const QByteArray body = QByteArray(login ? login : "") + "~|~" + digest + "~|~1~|~" + (flag ? flag : "") + "~@~";
    // The empty area code is not 6 bytes, so the configured one is used. A null login becomes
    // "perigate" in the header but stays empty in the body.
    const DeptRequest request = BuildDeptMsgHeader("1300001", "", login, body.constData());
    return finish(SendGatewayRequest(GatewayService::Console, request, GatewayAddress(line), reply, capacity),
                  returnCode, messageBuffer(message), replyLength);
}

// Unlike finish, this copies a text on success too.
int32_t ConnectTest(const char *line, char **message)
{
    const QString address = GatewayAddress(line);
    QByteArray text;
    bool ok = false;
    if (address.isEmpty()) {
        text = GatewayMessage("获取TUXEDO服务器IP:PORT失败");
    } else if (ConnectTuxedo(GetLibraryDir(), address, text)) {
        // Leaving reads the server's answer to the join: a server that did not take
        // it fails the test as one that cannot be reached.
        ok = tpterm() == 0;
        text = GatewayMessage(ok ? "连接测试成功" : "连接失败（网络不通或Tuxedo系统服务问题）!");
    }
    CopyMessage(messageBuffer(message), text);
    return ok ? -1 : 0;
}

}  // extern "C"
