#include "bureaulauncher.h"

#include <QFile>
#include <QJsonDocument>

bool BureauLauncher::start(const QStringList &arguments)
{
    stop();
    QFile::remove(logFile());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(BUREAU_SIM_PATH),
                   QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--log"), logFile()}
                       + arguments);
    if (!process_.waitForStarted(10000)) {
        error_ = process_.errorString();
        return false;
    }
    QByteArray line;
    while (!line.endsWith('\n') && process_.waitForReadyRead(10000))
        line += process_.readLine();
    const QByteArray prefix = "bureau-sim listening on 127.0.0.1:";
    if (!line.startsWith(prefix)) {
        error_ = QStringLiteral("bureau-sim did not start: ") + QString::fromLocal8Bit(line);
        stop();
        return false;
    }
    port_ = quint16(line.mid(prefix.size()).trimmed().toUInt());
    return true;
}

void BureauLauncher::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString BureauLauncher::address() const
{
    return QStringLiteral("//127.0.0.1:%1").arg(port_);
}

QString BureauLauncher::logFile() const
{
    return dir_.filePath(QStringLiteral("requests.log"));
}

QList<QJsonObject> BureauLauncher::requests() const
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
