#include "gatewaycall.h"

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>

#include "atmi.h"
#include "deptmsgheader.h"
#include "gbk.h"
#include "inifile.h"
#include "registry.h"

namespace {

const QString kSection = QStringLiteral("perigate");

QString readSetting(const QString &key)
{
    return TIniFile(PerigateIniFile()).ReadString(kSection, key, QString()).trimmed();
}

// The client needs its folder and NLS path in the machine-wide registry; they are
// written once, when a call finds no usable Tuxedo folder. The stand-in client
// has no folder of its own, so defaults already in place are not written again on
// every call. When the keys cannot be written the call goes on: the stand-in
// client finds its gateway through WSNADDR alone.
void ensureClientRegistry(const QString &libraryDir)
{
    const QString environmentKey = QStringLiteral("\\Software\\BEA systems\\Tuxedo\\7.1\\Environment");
    const QString tuxDir = libraryDir + QStringLiteral("tuxedo");
    const QString nlsPath = libraryDir + QStringLiteral("tuxedo/locale");
    TRegistry reg(RegistryHive::LocalMachine);
    if (reg.OpenKey(environmentKey, false)) {
        const QString stored = reg.ReadString(QStringLiteral("TUXDIR"));
        if (!stored.isEmpty() && QFileInfo(stored).isDir())
            return;
        if (stored == tuxDir && reg.ReadString(QStringLiteral("NLSPATH")) == nlsPath
            && reg.OpenKey(QStringLiteral("\\Software\\BEA systems\\Tuxedo"), false)
            && reg.ReadString(QStringLiteral("VERSION")) == QLatin1String("7.1"))
            return;
    }
    if (reg.OpenKey(QStringLiteral("\\Software\\BEA systems\\Tuxedo"), true))
        reg.WriteString(QStringLiteral("VERSION"), QStringLiteral("7.1"));
    if (reg.OpenKey(environmentKey, true)) {
        reg.WriteString(QStringLiteral("NLSPATH"), nlsPath);
        reg.WriteString(QStringLiteral("TUXDIR"), tuxDir);
    }
}

bool callService(const char *service, GatewayService kind, const QByteArray &request, int &returnCode,
                 QByteArray &message, void *reply, qint32 capacity, qint32 &replyLength)
{
    const qint64 limit = capacity < 0 ? 0 : 2 * qint64(capacity) + 2;
    char *in = tpalloc("CARRAY", nullptr, long(request.size()) + 1);
    char *out = in ? tpalloc("CARRAY", nullptr, long(limit)) : nullptr;
    bool ok = false;
    if (!in || !out) {
        returnCode = -1;
        message = GatewayMessage("向TUXEDO服务器传送数据失败!") + QByteArray::number(gettperrno());
    } else {
        std::memcpy(in, request.constData(), std::size_t(request.size()) + 1);
        long outLength = 0;
        returnCode = tpcall(service, in, long(request.size()), &out, &outLength, 0);
        const QByteArray answer = QByteArray::fromRawData(out, qsizetype(outLength));
        if (returnCode == -1) {
            message = GatewayMessage("向TUXEDO服务器传送数据失败!") + QByteArray::number(gettperrno());
        } else if (answer.size() < DeptMsgHeader::Size) {
            // Never read a header that is not there.
            message = GatewayMessage("TUXEDO服务器返回的数据不完整：应答只有") + QByteArray::number(answer.size())
                + GatewayMessage("字节，不足256字节的报文头!");
        } else if (const QByteArray code = HeaderField(answer, DeptMsgHeader::ReturnCode); code != "0000") {
            message = code.trimmed() + ':' + HeaderField(answer, DeptMsgHeader::ReturnMsg).trimmed();
        } else {
            qsizetype from = DeptMsgHeader::Size;
            if (kind == GatewayService::NetAgent) {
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

}  // namespace

QString PerigateIniFile()
{
    const QString file = qEnvironmentVariable("TAVIMO_PERIGATE_INI");
    return file.isEmpty() ? GetLibraryDir() + QStringLiteral("perigate.ini") : file;
}

QByteArray DefaultAreaCode()
{
    return gbk::encodeLossy(readSetting(QStringLiteral("AreaCode")));
}

QString GatewayAddress(const char *line)
{
    if (line && std::strcmp(line, "TC") == 0)
        return readSetting(QStringLiteral("TC"));
    if (line && std::strcmp(line, "CNC") == 0)
        return readSetting(QStringLiteral("CNC"));
    return readSetting(QStringLiteral("Default"));
}

QByteArray BuildDeptMsgHeader(const char *transCode, const char *areaCode, const char *user, const char *body)
{
    DeptMsgHeaderValues values;
    values.areaCode = areaCode ? QByteArray(areaCode) : QByteArray();
    if (values.areaCode.size() != 6)
        values.areaCode = DefaultAreaCode();
    values.clientIp = GetHostIp();
    values.userName = user ? QByteArray(user) : QByteArrayLiteral("perigate");
    values.transCode = transCode ? QByteArray(transCode) : QByteArray();
    const QByteArray bodyBytes = body ? QByteArray(body) : QByteArray();
    values.bodyLength = bodyBytes.size();
    values.sent = QDateTime::currentDateTime();
    return ComposeDeptMsgHeader(values) + bodyBytes;
}

QByteArray GetHostIp()
{
    char name[64] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    addrinfo hints{};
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

QString GetLibraryDir()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void *>(&GetLibraryDir), &info) || !info.dli_fname)
        return QString();
    QString dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    while (dir.endsWith(QLatin1String("//")))
        dir.chop(1);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

bool JoinTuxedo(const QString &address, QByteArray &message)
{
    const QString wsnAddr = address.startsWith(QLatin1String("//")) ? address : QStringLiteral("//") + address;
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

bool ConnectTuxedo(const QString &libraryDir, const QString &address, QByteArray &message)
{
    ensureClientRegistry(libraryDir);
    return JoinTuxedo(address, message);
}

bool CallConsole(const QByteArray &request, int &returnCode, QByteArray &message, void *reply, qint32 capacity,
                 qint32 &replyLength)
{
    return callService("CONSOLE", GatewayService::Console, request, returnCode, message, reply, capacity, replyLength);
}

bool CallNetAgent(const QByteArray &request, int &returnCode, QByteArray &message, void *reply, qint32 capacity,
                  qint32 &replyLength)
{
    return callService("NETAGENT", GatewayService::NetAgent, request, returnCode, message, reply, capacity,
                       replyLength);
}

GatewayOutcome SendDeptRequest(GatewayService service, const QByteArray &request, const QString &address, void *reply,
                               qint32 capacity, ClientSetup setup)
{
    GatewayOutcome outcome;
    if (address.isEmpty()) {
        outcome.returnCode = -2;
        outcome.message = GatewayMessage("获取TUXEDO服务器ip:port失败");
        return outcome;
    }
    const bool joined = setup == ClientSetup::WriteDefaults ? ConnectTuxedo(GetLibraryDir(), address, outcome.message)
                                                            : JoinTuxedo(address, outcome.message);
    if (!joined) {
        outcome.returnCode = -3;
        return outcome;
    }
    outcome.ok = service == GatewayService::Console
        ? CallConsole(request, outcome.returnCode, outcome.message, reply, capacity, outcome.replyLength)
        : CallNetAgent(request, outcome.returnCode, outcome.message, reply, capacity, outcome.replyLength);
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
        const qsizetype step = static_cast<unsigned char>(message.at(length)) >= 0x81 ? 2 : 1;
        if (length + step > MessageCapacity - 1 || length + step > message.size())
            break;
        length += step;
    }
    std::memcpy(buffer, message.constData(), std::size_t(length));
    buffer[length] = '\0';
}
