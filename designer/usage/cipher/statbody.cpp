/*
 * Reads the port and key from the registry on top of default values, and runs the first block of a
 * report body through StatCipher in place.
 */
#include "statbody.h"

#include <QRegularExpression>

#include "registry.h"
#include "statcipher.h"

const char kDefaultStatKeyHex[] = "3A7F19C2E45B08D16E2F93A4C7B05D";
const char kStatSettingsKey[] = "SOFTWARE\\Quorbel\\qbdesign";

StatSettings StatSettings::FromSettings()
{
    StatSettings s;
    s.key = QByteArray::fromHex(kDefaultStatKeyHex);
    TRegistry reg(RegistryHive::LocalMachine);
    if (!reg.OpenKeyReadOnly(QString::fromLatin1(kStatSettingsKey)))
        return s;
    bool ok = false;
    const int port = reg.ReadString(QStringLiteral("StatPort")).toInt(&ok);
    // Text that is no number, or one outside 1 to 65535, leaves the default port; the key is still
    // read.
    if (ok && port > 0 && port < 65536)
        s.port = port;
    const QString hex = reg.ReadString(QStringLiteral("StatKey"));
    // Thirty digits make 15 bytes. fromHex skips characters that are not hex digits, so without
    // this check a mistyped value would give a key of another length.
    static const QRegularExpression keyHex(QStringLiteral("^[0-9A-Fa-f]{30}$"));
    if (keyHex.match(hex).hasMatch())
        s.key = QByteArray::fromHex(hex.toLatin1());
    return s;
}

namespace {

bool cipherBody(QByteArray &body, const QByteArray &key, bool decipher)
{
    if (body.size() < 8)
        return false;
    auto *p = reinterpret_cast<unsigned char *>(body.data());
    // StatCipher rounds the length 4 up to a full block of 8, which is why shorter bodies are
    // refused above.
    return StatCipher(p, p, 4, reinterpret_cast<const unsigned char *>(key.constData()), int(key.size()), decipher);
}

}  // namespace

bool EncipherBody(QByteArray &body, const QByteArray &key) { return cipherBody(body, key, false); }
bool DecipherBody(QByteArray &body, const QByteArray &key) { return cipherBody(body, key, true); }
