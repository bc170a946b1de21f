#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The designer's run log "OptInfo.log" and the machine identity that goes
// with it and with the usage reports.

// The machine's identity as the usage reports carry it. Each text stays as it
// was when it cannot be found.
struct MachineInfo {
    QString mac;       // "%02X-%02X-%02X-%02X-%02X-%02X"
    QString hostName;
    QString ip;        // dotted form
};
// The MAC of the last non-loopback interface with a hardware address (in the
// system's interface order); the host name and its first IPv4 address.
void GetMachineInfo(MachineInfo &info);
// Six bytes as "%02X-%02X-..."; hardware addresses as Qt gives them
// ("aa:bb:cc:dd:ee:ff") become "AA-BB-CC-DD-EE-FF". Empty when not six bytes.
QString FormatMacAddress(const QString &hardwareAddress);

// "yyyy-mm-dd" and "hh:mm:ss" of a local time.
void GetDateTimeStrings(const QDateTime &when, QString &date, QString &time);
// The date and time digits, yyyymmddhhmmss.
QString DateTimeDigits(const QDateTime &when);

// The log folder: value "logpath" of HKEY_LOCAL_MACHINE
// SOFTWARE\Quorbel\QuorbelTolvane; empty (no log) when it is missing.
QString GetLogPath();

inline constexpr char kOperationLogName[] = "OptInfo.log";

// One run as the log keeps it.
struct OperationLogEntry {
    QByteArray mac;
    QByteArray optId;      // 14 digits
    QByteArray startTime;  // "yyyy-mm-dd hh:mm:ss"
    QByteArray endTime;
};

// Appends this run's Item to folder/"OptInfo.log". What to do is decided from
// the file on disk at the time of writing, under a lock file, so two
// instances ending together both land in one root: one OptInfo root gains an
// Item; no file starts a new root with this MAC; any other file is moved
// aside as "OptInfo.log.bad-" + yyyymmddhhmmss and a new log begun. The file
// is written beside the log and renamed over it. An empty folder writes
// nothing; a missing folder is created (one level). False when nothing was
// written.
bool WriteOperationLogFile(const QString &folder, const OperationLogEntry &entry,
                           const QDateTime &now = QDateTime::currentDateTime());
