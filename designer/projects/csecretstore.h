#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

class QSettings;

// The user's own encrypted store of secrets (passwords of project data
// sources, later of server configurations). Secrets are sealed with a random
// key kept in a file only the user may read, beside the registry stand-in's
// files; an entry is found by a scope (such as a project file) and a name,
// the name compared without letter case. Neither the scope nor the name is
// kept in the clear. One object reads the store once; Save writes it back.
class CSecretStore {
public:
    CSecretStore();
    ~CSecretStore();
    CSecretStore(const CSecretStore &) = delete;
    CSecretStore &operator=(const CSecretStore &) = delete;

    // False when the user's key can be neither read nor made.
    bool IsOpen() const { return !m_key.isEmpty(); }
    // Seals secret under (scope, name); an empty secret removes the entry.
    void Put(const QString &scope, const QString &name, const QString &secret);
    // The secret, or "" (with *found false) when there is none or it cannot
    // be opened with this user's key.
    QString Get(const QString &scope, const QString &name, bool *found = nullptr) const;
    bool Save();

    // The folder of the key and the entries.
    static QString Folder();

private:
    QString entryName(const QString &scope, const QString &name) const;

    QByteArray m_key;
    std::unique_ptr<QSettings> m_entries;
};
