/*
 * Builds the service address and keeps configuration passwords in the encrypted store, with the
 * plain value in the subkey as fallback for reading.
 */
#include "serverconfigurations.h"

#include "cdesignerapp.h"
#include "cregistrykey.h"
#include "csecretstore.h"

namespace {

const QString kPasswordValue = QStringLiteral("Password");

// The store's scope of server passwords; the configuration name picks one.
QString scope()
{
    return QStringLiteral("report-server:") + serverconfig::SettingKey();
}

}  // namespace

namespace serverconfig {

QString SettingKey()
{
    return CDesignerApp::kSettingsKey + QStringLiteral("\\Setting");
}

QString ServiceUrl(const QString &address, const QString &port)
{
    return QStringLiteral("http://") + address + QLatin1Char(':') + port + QStringLiteral("/DAVivIreviv/services/QBService");
}

QString ReadPassword(const CRegistryKey &key, const QString &name)
{
    CSecretStore store;
    bool found = false;
    const QString sealed = store.Get(scope(), name, &found);
    // found decides, not an empty text, so the plain value is read only when the store reports no
    // entry.
    if (found)
        return sealed;
    QString plain;
    if (key.ReadString(kPasswordValue, plain))
        return plain;
    return QString();
}

bool WritePassword(CRegistryKey &key, const QString &name, const QString &password)
{
    CSecretStore store;
    store.Put(scope(), name, password);
    // The plain value goes only after the store is saved, so a failed save does not lose the
    // password.
    if (!store.Save())
        return false;
    key.DeleteValue(kPasswordValue);
    return true;
}

void ForgetPassword(const QString &name)
{
    CSecretStore store;
    store.Put(scope(), name, QString());
    store.Save();
}

}  // namespace serverconfig
