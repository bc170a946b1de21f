#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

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

private:
    QString dir_;
};
