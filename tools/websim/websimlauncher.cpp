#include "websimlauncher.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

WebSimLauncher::WebSimLauncher() : SimulatorLauncher(QStringLiteral(WEB_SIM_PATH), QStringLiteral("web-sim")) {}

QList<QJsonObject> WebSimLauncher::uploads() const
{
    QList<QJsonObject> result;
    QFile file(QDir(folder()).filePath(QStringLiteral("uploads.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}
