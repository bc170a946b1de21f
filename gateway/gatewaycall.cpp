#include "gatewaycall.h"

#include <dlfcn.h>

#include <QDateTime>
#include <QFileInfo>

#include "deptmsgheader.h"
#include "gatewayconfig.h"
#include "gbk.h"
#include "registry.h"

namespace {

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
        // TUXDIR is written last, so finding our own default in it means all three
        // defaults are in place; every request passes here, so nothing more is read.
        const QString stored = reg.ReadString(QStringLiteral("TUXDIR"));
        if (stored == tuxDir || (!stored.isEmpty() && QFileInfo(stored).isDir()))
            return;
    }
    if (reg.OpenKey(QStringLiteral("\\Software\\BEA systems\\Tuxedo"), true))
        reg.WriteString(QStringLiteral("VERSION"), QStringLiteral("7.1"));
    if (reg.OpenKey(environmentKey, true)) {
        reg.WriteString(QStringLiteral("NLSPATH"), nlsPath);
        reg.WriteString(QStringLiteral("TUXDIR"), tuxDir);
    }
}

}  // namespace

QString PerigateIniFile()
{
    return PerigateIniFile(GetLibraryDir());
}

QByteArray DefaultAreaCode()
{
    return gbk::encodeLossy(ConfiguredAreaCode(PerigateIniFile()));
}

QString GatewayAddress(const char *line)
{
    return ConfiguredGatewayAddress(PerigateIniFile(), line ? QString::fromLatin1(line) : QString());
}

DeptRequest BuildDeptMsgHeader(const char *transCode, const char *areaCode, const char *user, const char *body)
{
    DeptMsgHeaderValues values;
    values.areaCode = areaCode ? QByteArray(areaCode) : QByteArray();
    if (values.areaCode.size() != 6)
        values.areaCode = DefaultAreaCode();
    values.clientIp = GetHostIp();
    values.userName = user ? QByteArray(user) : QByteArrayLiteral("perigate");
    values.transCode = transCode ? QByteArray(transCode) : QByteArray();
    DeptRequest request;
    request.body = body ? QByteArrayView(body) : QByteArrayView();
    values.bodyLength = request.body.size();
    values.sent = QDateTime::currentDateTime();
    request.header = ComposeDeptMsgHeader(values);
    return request;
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

bool ConnectTuxedo(const QString &libraryDir, const QString &address, QByteArray &message)
{
    ensureClientRegistry(libraryDir);
    return JoinTuxedo(address, message);
}

bool CallConsole(const DeptRequest &request, int &returnCode, QByteArray &message, void *reply, qint32 capacity,
                 qint32 &replyLength)
{
    return CallDeptService(GatewayService::Console, request, returnCode, message, reply, capacity, replyLength);
}

bool CallNetAgent(const DeptRequest &request, int &returnCode, QByteArray &message, void *reply, qint32 capacity,
                  qint32 &replyLength)
{
    return CallDeptService(GatewayService::NetAgent, request, returnCode, message, reply, capacity, replyLength);
}

GatewayOutcome SendGatewayRequest(GatewayService service, const DeptRequest &request, const QString &address,
                                  void *reply, qint32 capacity)
{
    return SendDeptRequest(service, request, address, reply, capacity, [](const QString &to, QByteArray &message) {
        return ConnectTuxedo(GetLibraryDir(), to, message);
    });
}
