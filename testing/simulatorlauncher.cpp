/*
 * Runs a simulator as a child process and learns its port from the first line it prints. start()
 * clears away the old process and log before launching and succeeds only once that line has the
 * expected form; requests() reads the log file afresh.
 */
#include "simulatorlauncher.h"

#include <QFile>
#include <QJsonDocument>

bool SimulatorLauncher::start(const QStringList &arguments)
{
    stop();
    QFile::remove(logFile());
    // Standard output is parsed for the port, so error messages go straight to the test's own
    // error output.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program_,
                   QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--log"), logFile()}
                       + arguments);
    if (!process_.waitForStarted(10000)) {
        error_ = process_.errorString();
        return false;
    }
    QByteArray line;
    // The line may arrive in pieces, so reading goes on until its newline or until a wait of 10
    // seconds brings nothing.
    while (!line.endsWith('\n') && process_.waitForReadyRead(10000))
        line += process_.readLine();
    const QByteArray prefix = name_.toUtf8() + " listening on 127.0.0.1:";
    if (!line.startsWith(prefix)) {
        error_ = name_ + QStringLiteral(" did not start: ") + QString::fromLocal8Bit(line);
        stop();
        return false;
    }
    port_ = quint16(line.mid(prefix.size()).trimmed().toUInt());
    return true;
}

void SimulatorLauncher::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString SimulatorLauncher::logFile() const
{
    return dir_.filePath(QStringLiteral("requests.log"));
}

QList<QJsonObject> SimulatorLauncher::requests() const
{
    QList<QJsonObject> result;
    QFile file(logFile());
    if (!file.open(QIODevice::ReadOnly))
        return result;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // A line that is not a JSON object still adds an entry, an empty one; blank lines add
        // none.
        if (!line.isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}
