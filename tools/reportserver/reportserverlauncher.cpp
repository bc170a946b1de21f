#include "reportserverlauncher.h"

#include <QFile>
#include <QJsonDocument>

bool ReportServerLauncher::start(const QStringList &arguments)
{
    stop();
    QFile::remove(logFile());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(REPORT_SIM_PATH),
                   QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--log"), logFile()}
                       + arguments);
    if (!process_.waitForStarted(10000)) {
        error_ = process_.errorString();
        return false;
    }
    QByteArray line;
    while (!line.endsWith('\n') && process_.waitForReadyRead(10000))
        line += process_.readLine();
    const QByteArray prefix = "report-sim listening on 127.0.0.1:";
    if (!line.startsWith(prefix)) {
        error_ = QStringLiteral("report-sim did not start: ") + QString::fromLocal8Bit(line);
        stop();
        return false;
    }
    port_ = quint16(line.mid(prefix.size()).trimmed().toUInt());
    return true;
}

void ReportServerLauncher::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QByteArray ReportServerLauncher::url() const
{
    return "http://127.0.0.1:" + QByteArray::number(port_) + "/DAVivIreviv/services/QBService";
}

QString ReportServerLauncher::logFile() const
{
    return dir_.filePath(QStringLiteral("requests.log"));
}

QList<QJsonObject> ReportServerLauncher::requests() const
{
    QList<QJsonObject> result;
    QFile file(logFile());
    if (!file.open(QIODevice::ReadOnly))
        return result;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}
