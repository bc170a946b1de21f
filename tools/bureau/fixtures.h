#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

// The simulator's fixture data. A file in the folder given by --fixtures wins;
// otherwise the built-in one (tools/bureau/fixtures) answers. Files are read at
// every use, so a test may change them while the simulator runs.
class Fixtures {
public:
    explicit Fixtures(QString dir = QString()) : dir_(std::move(dir)) {}

    bool exists(const QString &name) const;
    QByteArray bytes(const QString &name) const;
    QString text(const QString &name) const;  // UTF-8, a final line break dropped
    QJsonDocument json(const QString &name) const;

    // The fields of an account's identity reply in accounts.json that name it.
    enum AccountField { OwnCode = 3, EnterpriseCode = 4 };
    // The folder of the account of accounts.json (with a plain login) whose
    // reply field holds the code: "<login>/", else "" (the fixtures shared
    // by every account).
    QString accountFolder(const QString &code, AccountField field) const;
    // The download tasks (10101 to 11301).
    static QStringList downloadTasks();
    // The records of a download task, one a line: "<folder>download-<task>.txt",
    // or the shared "download-<task>.txt" when the folder has none; blank
    // lines left out.
    QStringList downloadLines(const QString &folder, const QString &task) const;

private:
    QString dir_;
};
