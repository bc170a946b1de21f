/*
 * Hashes and checks operator passwords with libsodium. The prefix of the stored value decides the
 * check: a hash goes to the library, any other value is compared as text and needs no library.
 */
#include "passwords.h"

#include <sodium.h>

namespace {

bool sodiumReady()
{
    // The static runs sodium_init once, at the first call; only a negative result is a failure, 1
    // means already initialised.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

QString HashPassword(const QString &password)
{
    if (!sodiumReady())
        return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits: a login stays well under a second on a workstation.
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool CheckPassword(const QString &password, const QString &stored)
{
    if (!IsPasswordHash(stored))
        return password == stored;
    if (!sodiumReady())
        return false;
    const QByteArray utf8 = password.toUtf8();
    // Salt and limits are read from the hash text itself, so changing the limits in HashPassword
    // leaves stored hashes valid.
    const QByteArray hash = stored.toLatin1();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}
