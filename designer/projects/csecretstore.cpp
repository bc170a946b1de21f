/*
 * Secrets are sealed with libsodium's secretbox under a per-user key and kept as base64 text in an
 * INI file through QSettings. Construction reads or makes the key and attaches the entries file.
 * Put and Get both reach an entry through entryName, so they agree on where a secret lives. Save
 * pushes pending changes to disk and reports the outcome. An empty key marks the store as closed,
 * and then Put, Get and Save do nothing but return.
 */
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
    // A repeated call returns 1, not an error, so several stores may be made in one process.
    if (sodium_init() < 0)
        return {};
    const QString path = QDir(CSecretStore::Folder()).filePath(QLatin1String(kKeyFile));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        // A key file of the wrong length is left alone and closes the store. Replacing it would
        // make entries sealed with the old key unreadable.
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
        return {};
    }
    // A file that exists but cannot be opened is not overwritten either; a new key is made just
    // when none is there.
    if (file.exists() || !QDir().mkpath(CSecretStore::Folder()))
        return {};
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    // Set before the key bytes are written, so they go into a file that is already restricted to
    // its owner.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(key) != key.size() || !out.commit())
        return {};
    return key;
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

CSecretStore::CSecretStore()
    : m_key(userKey()), m_entries(std::make_unique<QSettings>(entriesPath(), QSettings::IniFormat))
{
}

CSecretStore::~CSecretStore() = default;

// A keyed hash of scope and name, so the file says nothing about which
// projects or connections it holds.
QString CSecretStore::entryName(const QString &scope, const QString &name) const
{
    // The zero byte keeps the two parts apart: "ab" with "c" and "a" with "bc" give different
    // messages. The scope keeps its letter case.
    const QByteArray message = scope.toUtf8() + '\0' + name.toLower().toUtf8();
    unsigned char hash[32];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(message.constData()),
                       quint64(message.size()), reinterpret_cast<const unsigned char *>(m_key.constData()),
                       std::size_t(m_key.size()));
    return QStringLiteral("Secrets/")
        + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(hash), sizeof hash).toHex());
}

void CSecretStore::Put(const QString &scope, const QString &name, const QString &secret)
{
    if (!IsOpen())
        return;
    const QString entry = entryName(scope, name);
    if (secret.isEmpty()) {
        m_entries->remove(entry);
        return;
    }
    const QByteArray plain = secret.toUtf8();
    // Layout is nonce (24 bytes), authentication tag (16), then the encrypted text. A 10-byte
    // secret gives 50 bytes, stored as 68 base64 characters.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // A nonce must not repeat under one key, so each Put draws a new one.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
                          quint64(plain.size()), nonce, reinterpret_cast<const unsigned char *>(m_key.constData()));
    m_entries->setValue(entry, QString::fromLatin1(sealed.toBase64()));
}

bool CSecretStore::Save()
{
    if (!IsOpen())
        return false;
    m_entries->sync();
    // Done after the sync, which may be what creates the file.
    QFile::setPermissions(entriesPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return m_entries->status() == QSettings::NoError;
}

QString CSecretStore::Get(const QString &scope, const QString &name, bool *found) const
{
    if (found)
        *found = false;
    if (!IsOpen())
        return {};
    const QByteArray sealed = QByteArray::fromBase64(m_entries->value(entryName(scope, name)).toString().toLatin1());
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // A missing entry decodes to zero bytes and ends here as not found.
    if (sealed.size() < overhead)
        return {};
    QByteArray plain(sealed.size() - overhead, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    // Opening checks the tag first, so another key or altered bytes fail here and leave found
    // false.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char *>(m_key.constData()))
        != 0)
        return {};
    if (found)
        *found = true;
    return QString::fromUtf8(plain);
}
