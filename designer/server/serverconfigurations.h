#pragma once

#include <QString>

class CRegistryKey;

// The named report-server configurations: one subkey each below the
// designer's Setting key, the passwords in the user's encrypted store (never
// in the registry stand-in's files).
namespace serverconfig {

// "SOFTWARE\Quorbel\qbdesign\Setting", below HKEY_LOCAL_MACHINE.
QString SettingKey();

// "http://" + address + ":" + port + "/DAVivIreviv/services/QBService".
QString ServiceUrl(const QString &address, const QString &port);

// The password of configuration name, whose subkey key holds: from the
// store, else a plain "Password" value an earlier installation left; ""
// when it has none.
QString ReadPassword(const CRegistryKey &key, const QString &name);
// Seals password under name and drops a plain value from the subkey.
bool WritePassword(CRegistryKey &key, const QString &name, const QString &password);
// The configuration is gone: so is its password.
void ForgetPassword(const QString &name);

}  // namespace serverconfig
