#pragma once

#include <QByteArray>
#include <QString>

// The statistics server's port and 15-byte key, read by the designer and by
// the simulated statistics pages from the same place (HKEY_LOCAL_MACHINE
// SOFTWARE\Quorbel\qbdesign, "StatPort", and "StatKey" in hex); port 80 and
// our own key when unset or unreadable.
struct StatSettings {
    int port = 80;
    QByteArray key;
    static StatSettings FromSettings();
};
extern const char kDefaultStatKeyHex[];
extern const char kStatSettingsKey[];

// Enciphers (deciphers) a usage report body's first 8 bytes in place; the
// rest stays plain. A body is bytes with a length: a zero byte in the block
// cuts nothing. False for a body shorter than one block.
bool EncipherBody(QByteArray &body, const QByteArray &key);
bool DecipherBody(QByteArray &body, const QByteArray &key);
