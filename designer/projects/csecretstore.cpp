#include "csecretstore.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

const char kKeyFile[] = "designer-secret.key";
const char kEntriesFile[] = "designer-secrets.ini";

// The user's key, made on first use; empty when it cannot be read or made.
QByteArray userKey()
{
    if (sodium_init() < 0)
        return {};
    const QString path = QDir(CSecretStore::Folder()).filePath(QLatin1String(kKeyFile));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
        return {};
    }
    if (file.exists() || !QDir().mkpath(CSecretStore::Folder()))
        return {};
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(key) != key.size() || !out.commit())
        return {};
    return key;
}

// The entry's name: a keyed hash of scope and name, so the file says nothing
// about which projects or connections it holds.
QString entryName(const QByteArray &key, const QString &scope, const QString &name)
{
    const QByteArray message = scope.toUtf8() + '\0' + name.toLower().toUtf8();
    unsigned char hash[32];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(message.constData()),
                       quint64(message.size()), reinterpret_cast<const unsigned char *>(key.constData()),
                       std::size_t(key.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(hash), sizeof hash).toHex());
}

QString entriesPath()
{
    return QDir(CSecretStore::Folder()).filePath(QLatin1String(kEntriesFile));
}

}  // namespace

QString CSecretStore::Folder()
{
    const QString dir = qEnvironmentVariable("TAVIMO_REGISTRY_DIR");
    if (!dir.isEmpty())
        return dir;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("tavimo"));
}

bool CSecretStore::Put(const QString &scope, const QString &name, const QString &secret)
{
    const QByteArray key = userKey();
    if (key.isEmpty())
        return false;
    QSettings entries(entriesPath(), QSettings::IniFormat);
    const QString entry = QStringLiteral("Secrets/") + entryName(key, scope, name);
    if (secret.isEmpty()) {
        entries.remove(entry);
    } else {
        const QByteArray plain = secret.toUtf8();
        QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
        auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
        randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()), nonce,
                              reinterpret_cast<const unsigned char *>(key.constData()));
        entries.setValue(entry, QString::fromLatin1(sealed.toBase64()));
    }
    entries.sync();
    QFile::setPermissions(entriesPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return entries.status() == QSettings::NoError;
}

QString CSecretStore::Get(const QString &scope, const QString &name, bool *found)
{
    if (found)
        *found = false;
    const QByteArray key = userKey();
    if (key.isEmpty())
        return {};
    QSettings entries(entriesPath(), QSettings::IniFormat);
    const QByteArray sealed =
        QByteArray::fromBase64(entries.value(QStringLiteral("Secrets/") + entryName(key, scope, name)).toString().toLatin1());
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < overhead)
        return {};
    QByteArray plain(sealed.size() - overhead, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return {};
    if (found)
        *found = true;
    return QString::fromUtf8(plain);
}
