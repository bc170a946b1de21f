#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

// GBK is the character set of the database, the configuration files and the
// bureau's messages. Inside the program every text is a QString; these two
// routines are the only place where texts cross into GBK bytes and back.
namespace gbk {

// The GBK bytes of text, or nothing when a character has no GBK form (the caller
// must refuse the text rather than send a "?"). The euro sign is treated as
// outside GBK: iconv gives it 0x80, which the database's gbk refuses.
std::optional<QByteArray> encode(const QString &text, QString *badCharacter = nullptr);

// Like encode, but a character outside GBK becomes "?" (for texts that are only
// shown or logged, never stored).
QByteArray encodeLossy(const QString &text);

// The text of GBK bytes; an invalid byte sequence becomes U+FFFD.
QString decode(const QByteArray &bytes);
QString decode(const char *data, qsizetype length);

// The message of the error encode refuses with.
QString outsideGbkMessage(const QString &badCharacter);

}  // namespace gbk
