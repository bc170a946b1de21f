#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// One request to the bureau's service through the workstation client: join the
// gateway, call the service once, check the reply header, hand the payload back
// and leave. Messages are GBK texts, as the exports hand them to their callers.

// A request: the 256 header bytes and the caller's body. The body is the
// caller's own memory; it is copied once, into the call's request buffer.
struct DeptRequest {
    QByteArray header;
    QByteArrayView body;

    QByteArray Joined() const { return QByteArray(header).append(body); }
};

enum class GatewayService { Console, NetAgent };

struct GatewayOutcome {
    bool ok = false;
    int returnCode = 0;
    QByteArray message;
    qint32 replyLength = 0;
};

// This machine's IPv4 address in dotted form: the last address its host name
// resolves to; empty when the look-up fails. An answer is kept a few seconds.
QByteArray GetHostIp();

// Joins the gateway at address ("//" is put in front when missing). False with
// the message when joining fails.
bool JoinTuxedo(const QString &address, QByteArray &message);
using JoinGateway = bool (*)(const QString &address, QByteArray &message);

// Calls the service ("CONSOLE" or "NETAGENT") with the request, checks the reply
// header and copies the payload into the caller's reply buffer of 2 x capacity +
// 2 bytes (cut to it; replyLength says how much was copied). For NETAGENT only the
// bytes after the first "<B>" of the payload are handed back. Ends the connection.
bool CallDeptService(GatewayService service, const DeptRequest &request, int &returnCode, QByteArray &message,
                     void *reply, qint32 capacity, qint32 &replyLength);

// One sending export's request: -2 without an address, -3 when joining fails,
// else the call's outcome.
GatewayOutcome SendDeptRequest(GatewayService service, const DeptRequest &request, const QString &address,
                               void *reply, qint32 capacity, JoinGateway join = JoinTuxedo);

// Messages of the library, GBK.
QByteArray GatewayMessage(const char *utf8);

// Copies a message into a caller's buffer as a zero-terminated text of at most
// MessageCapacity bytes (cut at a character boundary). Nothing when the buffer is null.
inline constexpr int MessageCapacity = 1024;
void CopyMessage(char *buffer, const QByteArray &message);
