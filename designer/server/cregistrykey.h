#pragma once

#include <QString>

#include "registry.h"

// A registry key held open, as the server configuration dialogs use it: each
// Create or Open moves down to a subkey of the held one. Every operation
// answers true on success. The key starts at a hive's root.
class CRegistryKey {
public:
    explicit CRegistryKey(RegistryHive root = RegistryHive::LocalMachine);
    virtual ~CRegistryKey();

    bool Create(const QString &subkey);
    // On failure the held key stays.
    bool Open(const QString &subkey);
    // Afterwards no key is held.
    bool Close();
    bool DeleteKey(const QString &subkey);
    bool WriteString(const QString &name, const QString &text);
    // A value over 200 bytes (terminating zero included) counts as missing.
    bool ReadString(const QString &name, QString &text) const;
    // The index-th subkey of the held key; false past the last.
    bool EnumKey(int index, QString &name) const;
    bool DeleteValue(const QString &name);
    bool WriteDword(const QString &name, quint32 number);
    bool ReadDword(const QString &name, quint32 &number) const;

    static constexpr int kMaxValueBytes = 200;

private:
    TRegistry m_key;
    bool m_bHeld = false;  // a key below the root is held
};
