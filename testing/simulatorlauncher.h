#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// Starts one of our simulators (bureau-sim, report-sim) for a test on a free
// loopback port, with a request log of its own, and stops it again (also when
// the launcher goes out of scope). The simulator names its port on its first
// output line: "<name> listening on 127.0.0.1:<port>".
class SimulatorLauncher {
public:
    SimulatorLauncher(const QString &program, const QString &name) : program_(program), name_(name) {}
    ~SimulatorLauncher() { stop(); }
    SimulatorLauncher(const SimulatorLauncher &) = delete;
    SimulatorLauncher &operator=(const SimulatorLauncher &) = delete;

    // Further arguments (fixtures, fault switches) are passed on. A running
    // simulator is stopped first and its log emptied. False with errorString()
    // when it does not come up.
    bool start(const QStringList &arguments = {});
    void stop();

    quint16 port() const { return port_; }     // kept after stop(), for "nobody listens" cases
    QString logFile() const;
    QString folder() const { return dir_.path(); }  // where the simulator writes
    QList<QJsonObject> requests() const;       // the requests logged so far, oldest first
    QString errorString() const { return error_; }

private:
    QString program_;
    QString name_;
    QProcess process_;
    QTemporaryDir dir_;
    quint16 port_ = 0;
    QString error_;
};
