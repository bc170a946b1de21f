/*
 * Collects the machine's identity, formats times and adds a run's record to an XML log.
 * WriteOperationLogFile reads the present log, changes it in memory and writes the whole document
 * back, holding a lock file throughout. It takes the entry's texts as given; the caller fills them
 * in.
 */
#include "operationlog.h"

#include "cxmldocument.h"

#include <registry.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QLockFile>
#include <QNetworkInterface>
#include <QSaveFile>

QString FormatMacAddress(const QString &hardwareAddress)
{
    const QStringList parts = hardwareAddress.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return {};
    QStringList out;
    for (const QString &p : parts) {
        bool ok = false;
        const uint byte = p.toUInt(&ok, 16);
        if (!ok || byte > 0xFF)
            return {};
        // Pads to two digits, so a part given as "a" comes out as "0A".
        out << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out.join(QLatin1Char('-'));
}

void GetMachineInfo(MachineInfo &info)
{
    // No adapter list on Linux: the interfaces in the system's order stand in
    // for it, and the last one with a hardware address wins as it did there.
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags() & QNetworkInterface::IsLoopBack)
            continue;
        const QString mac = FormatMacAddress(iface.hardwareAddress());
        // An all-zero address passes the format check, so it is ruled out here. Later interfaces
        // overwrite earlier ones.
        if (!mac.isEmpty() && mac != QLatin1String("00-00-00-00-00-00"))
            info.mac = mac;
    }
    const QString host = QHostInfo::localHostName();
    if (host.isEmpty())
        return;
    // Blocks until the name is resolved. Host name and address are set together below, so a host
    // without an IPv4 address changes neither.
    const QHostInfo resolved = QHostInfo::fromName(host);
    if (resolved.error() != QHostInfo::NoError)
        return;
    for (const QHostAddress &a : resolved.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            info.hostName = host;
            info.ip = a.toString();
            return;
        }
}

void GetDateTimeStrings(const QDateTime &when, QString &date, QString &time)
{
    date = when.toString(QStringLiteral("yyyy-MM-dd"));
    time = when.toString(QStringLiteral("hh:mm:ss"));
}

QString DateTimeDigits(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyyMMddhhmmss"));
}

QString GetLogPath()
{
    TRegistry reg(RegistryHive::LocalMachine);
    if (!reg.OpenKey(QStringLiteral("SOFTWARE\\Quorbel\\QuorbelTolvane"), true))
        return {};
    return reg.ReadString(QStringLiteral("logpath"));
}

namespace {

// True when the document is exactly one OptInfo root.
bool isOneOptInfoRoot(CXmlDocument &doc)
{
    if (!doc.CheckWellFormed())
        return false;
    doc.ResetPosition();
    return doc.FindElement("OptInfo");
}

// The flag says where the new Item stands: the append path has entered the root and is on the Item
// itself (false), while the new-root path is still on OptInfo with the Item as its child (true).
void setItemAttributes(CXmlDocument &doc, const OperationLogEntry &e, bool child)
{
    const auto set = [&](const char *name, const QByteArray &value) {
        child ? doc.SetChildAttribute(name, value) : doc.SetAttribute(name, value);
    };
    set("OptID", e.optId);
    set("StartTime", e.startTime);
    set("EndTime", e.endTime);
    set("Flag", "0");
}

}  // namespace

bool WriteOperationLogFile(const QString &folder, const OperationLogEntry &entry, const QDateTime &now)
{
    if (folder.isEmpty())
        return false;
    QDir dir(folder);
    // The result is not tested here: without the folder the lock file cannot be created, and the
    // function returns false at the lock.
    if (!dir.exists())
        QDir().mkdir(folder);
    const QString path = dir.filePath(QString::fromLatin1(kOperationLogName));

    // Must be taken before the log is read and is held until the function returns. Otherwise two
    // instances could read the same document, and the later write would drop the other's Item.
    QLockFile lock(path + QStringLiteral(".lock"));
    // Waits up to ten seconds for another instance, then gives up, leaving this run unlogged.
    if (!lock.tryLock(10000))
        return false;

    CXmlDocument doc;
    bool append = false;
    if (QFile::exists(path)) {
        if (doc.LoadFromFile(path) && isOneOptInfoRoot(doc)) {
            append = true;
        } else {
            // Kept for whoever wants to look; the log starts again.
            QFile::rename(path, path + QStringLiteral(".bad-") + DateTimeDigits(now));
            // Drops whatever the rejected file left in the document, so the new root starts from
            // nothing.
            doc = CXmlDocument();
        }
    }
    if (append) {
        doc.ResetPosition();
        doc.FindElement();
        doc.EnterElement();
        doc.AddElement("Item");
        setItemAttributes(doc, entry, false);
        doc.LeaveElement();
    } else {
        doc.AddElement("OptInfo");
        doc.SetAttribute("MAC", entry.mac);
        doc.AddChildElement("Item");
        setItemAttributes(doc, entry, true);
    }

    // Writes to a temporary file that replaces the log only in commit, so a failure on the way
    // leaves the old log whole. A failed write also makes commit return false, which is why write
    // itself is not checked.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(doc.Text());
    return out.commit();
}
