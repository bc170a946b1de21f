/*
 * Finds fixture files by name, first in the given directory and then among the resources built
 * into the program. Nothing is cached, so an edited file takes effect at the next request.
 */
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

bool Fixtures::exists(const QString &name) const
{
    return (!dir_.isEmpty() && QFile::exists(QDir(dir_).filePath(name))) ||
           QFile::exists(QStringLiteral(":/fixtures/") + name);
}

QByteArray Fixtures::bytes(const QString &name) const
{
    QFile file;
    // Existence alone decides: a file that is there but cannot be opened gives empty bytes, not
    // the built-in fixture.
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
    // Checked after the line feed is gone, so "abc\r\n" becomes "abc". Only one line end is
    // removed.
    if (t.endsWith(QLatin1Char('\r')))
        t.chop(1);
    return t;
}

QJsonDocument Fixtures::json(const QString &name) const
{
    return QJsonDocument::fromJson(bytes(name));
}

QString Fixtures::accountFolder(const QString &code, AccountField field) const
{
    // The login becomes part of a path, so one containing a slash or a dot is passed over.
    static const QRegularExpression plainLogin(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (code.isEmpty())
        return QString();
    const QJsonArray accounts = json(QStringLiteral("accounts.json")).object().value("accounts").toArray();
    for (const QJsonValue &value : accounts) {
        const QJsonObject account = value.toObject();
        // A reply given as text yields an empty array here, so such an account has no folder.
        const QJsonArray reply = account.value("reply").toArray();
        const QString login = account.value("login").toString();
        if (reply.size() > int(field) && reply.at(int(field)).toString() == code && plainLogin.match(login).hasMatch())
            return login + QLatin1Char('/');
    }
    return QString();
}

QStringList Fixtures::downloadTasks()
{
    QStringList tasks;
    // Gives 13 tasks: 10101, 10201 and so on up to 11301.
    for (int task = 10101; task <= 11301; task += 100)
        tasks << QString::number(task);
    return tasks;
}

QStringList Fixtures::downloadLines(const QString &folder, const QString &task) const
{
    QString name = QStringLiteral("download-%1.txt").arg(task);
    if (!folder.isEmpty() && exists(folder + name))
        name.prepend(folder);
    // A missing file reads as empty text, which splits into one empty line; the filter below
    // removes it and leaves no records.
    QStringList lines = text(name).split(QLatin1Char('\n'));
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}
