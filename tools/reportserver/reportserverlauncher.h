#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// Starts report-sim for a test on a free loopback port, with a request log of
// its own, and stops it again (also when the launcher goes out of scope).
class ReportServerLauncher {
public:
    ReportServerLauncher() = default;
    ~ReportServerLauncher() { stop(); }
    ReportServerLauncher(const ReportServerLauncher &) = delete;
    ReportServerLauncher &operator=(const ReportServerLauncher &) = delete;

    // Further arguments (--fixture, fault switches) are passed on. A running
    // simulator is stopped first and its log emptied. False with errorString()
    // when it does not come up.
    bool start(const QStringList &arguments = {});
    void stop();

    quint16 port() const { return port_; }     // kept after stop(), for "nobody listens" cases
    QByteArray url() const;                    // the service endpoint
    QString logFile() const;
    QString folder() const { return dir_.path(); }  // where the simulator writes
    QList<QJsonObject> requests() const;       // the requests logged so far, oldest first
    QString errorString() const { return error_; }

private:
    QProcess process_;
    QTemporaryDir dir_;
    quint16 port_ = 0;
    QString error_;
};
