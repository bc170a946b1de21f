#pragma once

#include <QString>
#include <QStringList>

// A small key/value store standing in for the Windows registry. Each hive is one
// UTF-8 INI file under the user's configuration folder ("registry-machine.ini"
// and "registry-user.ini" in $TAVIMO_REGISTRY_DIR, else
// $XDG_CONFIG_HOME/tavimo); a key path such as "Software\ODBC\ODBC.INI\x" is one
// section. Key paths and value names compare without case, as in the registry.
//
// The class follows the shape its callers were written for: open a key (with or
// without creating it), read and write values of the open key, close.
enum class RegistryHive { LocalMachine, CurrentUser };

class TRegistry {
public:
    explicit TRegistry(RegistryHive hive = RegistryHive::CurrentUser);

    RegistryHive RootKey() const { return hive_; }
    void SetRootKey(RegistryHive hive) { hive_ = hive; CloseKey(); }

    // Opens key; with canCreate false a missing key fails. Paths are relative
    // to the root; a leading "\" is allowed.
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key) { return OpenKey(key, false); }
    void CloseKey() { current_.clear(); open_ = false; }
    QString CurrentPath() const { return current_; }

    bool KeyExists(const QString &key) const;
    bool CreateKey(const QString &key);
    bool DeleteKey(const QString &key);  // the key and all below it
    QStringList GetKeyNames() const;     // direct sub-keys of the open key
    QStringList GetValueNames() const;

    bool ValueExists(const QString &name) const;
    QString ReadString(const QString &name) const;  // empty when missing
    int ReadInteger(const QString &name, int defaultValue = 0) const;
    bool WriteString(const QString &name, const QString &value);
    bool WriteInteger(const QString &name, int value);
    bool DeleteValue(const QString &name);

    QString LastError() const { return lastError_; }

    // The file behind a hive (tests and diagnostics).
    static QString HiveFile(RegistryHive hive);

private:
    static QString normalise(const QString &key);
    QString resolve(const QString &key) const;

    RegistryHive hive_;
    QString current_;
    bool open_ = false;
    QString lastError_;
};
