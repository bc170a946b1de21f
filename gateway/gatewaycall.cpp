#include "gatewaycall.h"

#include <cstring>
#include <mutex>

#include <dlfcn.h>

#include <QDateTime>
#include <QFileInfo>

#include "deptmsgheader.h"
#include "filestamp.h"
#include "gatewayconfig.h"
#include "gbk.h"
#include "registry.h"

namespace {

// The settings of the configuration file. Every request needs them, so they are
// read again only when the file (or the name of it) has changed since.
struct Settings {
    QByteArray areaCode;
    QString tc;
    QString cnc;
    QString fallback;
};

Settings currentSettings()
{
    static std::mutex mutex;
    static QString cachedFile;
    static FileStamp cachedStamp;
    static Settings cached;
    const QString file = PerigateIniFile();
    const FileStamp stamp = FileStamp::Take(file);
    std::lock_guard lock(mutex);
    if (file != cachedFile || !cachedStamp.StillMatches(stamp)) {
        const GatewaySettings read = ReadGatewaySettings(file);
        cached.areaCode = gbk::encodeLossy(read.areaCode);
        cached.tc = read.tc;
        cached.cnc = read.cnc;
        cached.fallback = read.fallback;
        cachedFile = file;
        cachedStamp = stamp;
    }
    return cached;
}

const QString kEnvironmentKey = QStringLiteral("\\Software\\BEA systems\\Tuxedo\\7.1\\Environment");

// The TUXDIR value found in the machine hive, kept while the hive file is unchanged.
QString storedTuxDir()
{
    static std::mutex mutex;
    static QString cachedFile;
    static FileStamp cachedStamp;
    static QString cached;
    const QString file = TRegistry::HiveFile(RegistryHive::LocalMachine);
    const FileStamp stamp = FileStamp::Take(file);
    std::lock_guard lock(mutex);
    if (file != cachedFile || !cachedStamp.StillMatches(stamp)) {
        TRegistry reg(RegistryHive::LocalMachine);
        cached = reg.OpenKey(kEnvironmentKey, false)
            ? reg.ReadString(QStringLiteral("TUXDIR"))
            : QString();
        cachedFile = file;
        cachedStamp = stamp;
    }
    return cached;
}

// The client needs its folder and NLS path in the machine-wide registry; they are
// written once, when a call finds no usable Tuxedo folder. The stand-in client
// has no folder of its own, so defaults already in place are not written again on
// every call. When the keys cannot be written the call goes on: the stand-in
// client finds its gateway through WSNADDR alone.
void ensureClientRegistry(const QString &libraryDir)
{
    const QString tuxDir = libraryDir + QStringLiteral("tuxedo");
    const QString nlsPath = libraryDir + QStringLiteral("tuxedo/locale");
    // TUXDIR is written last, so finding our own default in it means all three
    // defaults are in place; every request passes here, so nothing more is read.
    const QString stored = storedTuxDir();
    if (stored == tuxDir || (!stored.isEmpty() && QFileInfo(stored).isDir()))
        return;
    TRegistry reg(RegistryHive::LocalMachine);
    if (reg.OpenKey(QStringLiteral("\\Software\\BEA systems\\Tuxedo"), true))
        reg.WriteString(QStringLiteral("VERSION"), QStringLiteral("7.1"));
    if (reg.OpenKey(kEnvironmentKey, true)) {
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
    return currentSettings().areaCode;
}

QString GatewayAddress(const char *line)
{
    const Settings settings = currentSettings();
    if (line && std::strcmp(line, "TC") == 0)
        return settings.tc;
    if (line && std::strcmp(line, "CNC") == 0)
        return settings.cnc;
    return settings.fallback;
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
    // The library file does not move while it is loaded.
    static const QString dir = [] {
        Dl_info info{};
        if (!::dladdr(reinterpret_cast<void *>(&GetLibraryDir), &info) || !info.dli_fname)
            return QString();
        QString path = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        while (path.endsWith(QLatin1String("//")))
            path.chop(1);
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        return path;
    }();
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
