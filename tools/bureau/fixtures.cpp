#include "fixtures.h"

#include <QDir>
#include <QFile>

bool Fixtures::exists(const QString &name) const
{
    return (!dir_.isEmpty() && QFile::exists(QDir(dir_).filePath(name))) ||
           QFile::exists(QStringLiteral(":/fixtures/") + name);
}

QByteArray Fixtures::bytes(const QString &name) const
{
    QFile file;
    if (!dir_.isEmpty() && QFile::exists(QDir(dir_).filePath(name)))
        file.setFileName(QDir(dir_).filePath(name));
    else
        file.setFileName(QStringLiteral(":/fixtures/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Fixtures::text(const QString &name) const
{
    QString t = QString::fromUtf8(bytes(name));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('\r')))
        t.chop(1);
    return t;
}

QJsonDocument Fixtures::json(const QString &name) const
{
    return QJsonDocument::fromJson(bytes(name));
}
