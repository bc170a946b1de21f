/*
 * Carries one request to the Tuxedo service and brings back its payload or a GBK error text.
 * SendDeptRequest drives the path: it checks the address, joins through the given function and
 * passes the request to CallDeptService, which ends the connection whatever the outcome, so each
 * call needs its own join first. GetHostIp stands apart and shares a small cache between threads
 * under a mutex.
 */
#include "deptmsgcall.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include "atmi.h"
#include "deptmsgheader.h"
#include "gbk.h"

namespace {

QByteArray lookUpHostIp(const char *name)
{
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the sockaddr_in cast in the loop valid; the stream type
    // keeps an address from being listed once per socket type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &list) != 0)
        return {};
    QByteArray ip;
    for (addrinfo *a = list; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(a->ai_addr)->sin_addr, text, sizeof text))
            ip = text;  // the last one wins
    }
    ::freeaddrinfo(list);
    return ip;
}

}  // namespace

QByteArray GetHostIp()
{
    char name[64] = {};
    // The buffer starts zeroed and its last byte is withheld from gethostname, so even a cut name
    // stays terminated.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    // The look-up reads the resolver's files (and may ask a name server) on every
    // request; its answer is kept for a few seconds, for the same host name only,
    // so a changed address still reaches the next requests.
    constexpr auto kKeep = std::chrono::seconds(5);
    static std::mutex mutex;
    static QByteArray cachedName;
    static QByteArray cachedIp;
    static std::chrono::steady_clock::time_point cachedAt;
    const auto now = std::chrono::steady_clock::now();
    {
        // The lock is dropped before the look-up, so a slow resolver does not hold up other
        // threads; two of them may then look up at once, and the later one's answer stays.
        std::lock_guard lock(mutex);
        if (!cachedName.isEmpty() && cachedName == name && now - cachedAt < kKeep)
            return cachedIp;
    }
    const QByteArray ip = lookUpHostIp(name);
    std::lock_guard lock(mutex);
    cachedName = name;
    cachedIp = ip;
    // The age counts from before the look-up: one that took 2 seconds is kept for 3 more. An empty
    // answer is kept just the same.
    cachedAt = now;
    return ip;
}

bool JoinTuxedo(const QString &address, QByteArray &message)
{
    const QString wsnAddr = address.startsWith(QLatin1String("//")) ? address : QStringLiteral("//") + address;
    // The workstation client reads WSNADDR while joining, so it must be set before tpinit.
    // "host:port" becomes "WSNADDR=//host:port".
    if (tuxputenv(QByteArray("WSNADDR=" + gbk::encodeLossy(wsnAddr)).constData()) < 0) {
        message = GatewayMessage("WSNADDR设置错误!") + gbk::encodeLossy(wsnAddr);
        return false;
    }
    if (tpinit(nullptr) < 0) {
        tpterm();
        message = GatewayMessage("连接失败（网络不通或Tuxedo系统服务问题）!");
        return false;
    }
    return true;
}

bool CallDeptService(GatewayService kind, const DeptRequest &request, int &returnCode, QByteArray &message,
                     void *reply, qint32 capacity, qint32 &replyLength)
{
    const char *service = kind == GatewayService::NetAgent ? "NETAGENT" : "CONSOLE";
    // Capacity 1024 gives 2050 bytes; a negative capacity gives 0, so nothing is copied out.
    const qint64 limit = capacity < 0 ? 0 : 2 * qint64(capacity) + 2;
    const qsizetype headerSize = request.header.size();
    const qsizetype size = headerSize + request.body.size();
    // The request is written once, straight into the call's buffer.
    char *in = tpalloc("CARRAY", nullptr, long(size) + 1);
    char *out = in ? tpalloc("CARRAY", nullptr, long(limit)) : nullptr;
    bool ok = false;
    if (!in || !out) {
        returnCode = -1;
        message = GatewayMessage("向TUXEDO服务器传送数据失败!") + QByteArray::number(gettperrno());
    } else {
        std::memcpy(in, request.header.constData(), std::size_t(headerSize));
        if (!request.body.isEmpty())
            std::memcpy(in + headerSize, request.body.data(), std::size_t(request.body.size()));
        // The extra byte allocated above holds this zero; it is not counted in the length sent.
        in[size] = '\0';
        long outLength = 0;
        // tpcall may move the reply buffer to make it larger, hence the address of out; the tpfree
        // below must use the updated pointer.
        returnCode = tpcall(service, in, long(size), &out, &outLength, 0);
        // A view of out without a copy, so it must not be used once out is freed; it ends with
        // this block.
        const QByteArray answer = QByteArray::fromRawData(out, qsizetype(outLength));
        if (returnCode == -1) {
            message = GatewayMessage("向TUXEDO服务器传送数据失败!") + QByteArray::number(gettperrno());
        } else if (answer.size() < DeptMsgHeader::Size) {
            // Never read a header that is not there.
            message = GatewayMessage("TUXEDO服务器返回的数据不完整：应答只有") + QByteArray::number(answer.size())
                + GatewayMessage("字节，不足256字节的报文头!");
        } else if (const QByteArray code = HeaderField(answer, DeptMsgHeader::ReturnCode); code != "0000") {
            // returnCode keeps tpcall's own result when the header is short or reports an error,
            // so ok is what tells a caller of the failure.
            message = code.trimmed() + ':' + HeaderField(answer, DeptMsgHeader::ReturnMsg).trimmed();
        } else {
            qsizetype from = DeptMsgHeader::Size;
            if (kind == GatewayService::NetAgent) {
                // With the marker at byte 256 of a 300-byte answer, the payload starts at 259 and
                // is 41 bytes long. Without a marker the payload is empty, yet the call still
                // succeeds.
                const qsizetype marker = answer.indexOf("<B>", DeptMsgHeader::Size);
                from = marker < 0 ? answer.size() : marker + 3;
            }
            const qint64 length = std::min<qint64>(answer.size() - from, limit);
            if (reply && length > 0)
                std::memcpy(reply, answer.constData() + from, std::size_t(length));
            replyLength = qint32(length);
            returnCode = 0;
            ok = true;
        }
    }
    tpfree(in);
    tpfree(out);
    tpterm();
    return ok;
}

GatewayOutcome SendDeptRequest(GatewayService service, const DeptRequest &request, const QString &address,
                               void *reply, qint32 capacity, JoinGateway join)
{
    GatewayOutcome outcome;
    if (address.isEmpty()) {
        outcome.returnCode = -2;
        outcome.message = GatewayMessage("获取TUXEDO服务器ip:port失败");
        return outcome;
    }
    // A failed join returns without reaching CallDeptService, so the join function has to do its
    // own clean-up, as JoinTuxedo does with tpterm.
    if (!join(address, outcome.message)) {
        outcome.returnCode = -3;
        return outcome;
    }
    outcome.ok = CallDeptService(service, request, outcome.returnCode, outcome.message, reply, capacity,
                                 outcome.replyLength);
    return outcome;
}

QByteArray GatewayMessage(const char *utf8)
{
    return gbk::encodeLossy(QString::fromUtf8(utf8));
}

void CopyMessage(char *buffer, const QByteArray &message)
{
    if (!buffer)
        return;
    qsizetype length = 0;
    while (length < message.size()) {
        // A GBK lead byte is 0x81 or above, but a second byte can be too, so characters can only
        // be told apart by walking from the start.
        const qsizetype step = static_cast<unsigned char>(message.at(length)) >= 0x81 ? 2 : 1;
        // Room is kept for the zero: at length 1022 a two-byte character would make 1024, over
        // 1023, so the copy stops at 1022. A lone lead byte at the end is dropped as well.
        if (length + step > MessageCapacity - 1 || length + step > message.size())
            break;
        length += step;
    }
    std::memcpy(buffer, message.constData(), std::size_t(length));
    buffer[length] = '\0';
}
