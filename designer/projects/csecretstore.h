#pragma once

#include <QString>

// The user's own encrypted store of secrets (passwords of project data
// sources, later of server configurations). Secrets are sealed with a random
// key kept in a file only the user may read, beside the registry stand-in's
// files; an entry is found by a scope (such as a project file) and a name,
// the name compared without letter case. Neither the scope nor the name is
// kept in the clear.
class CSecretStore {
public:
    // Seals secret under (scope, name); an empty secret removes the entry.
    static bool Put(const QString &scope, const QString &name, const QString &secret);
    // The secret, or "" (with *found false) when there is none or it cannot
    // be opened with this user's key.
    static QString Get(const QString &scope, const QString &name, bool *found = nullptr);
    // The folder of the key and the entries.
    static QString Folder();
};
