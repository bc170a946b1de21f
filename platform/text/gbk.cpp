#include "gbk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace gbk {
namespace {

// iconv descriptors are not thread-safe, so each call opens its own; opening one
// is cheap next to the database round trips these texts take part in.
class Iconv {
public:
    Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Iconv() { if (valid()) iconv_close(cd_); }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }
private:
    iconv_t cd_;
};

bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Converts one character (one or two UTF-16 units) to GBK; empty when it has no form.
QByteArray encodeOne(Iconv &cv, const QString &ch)
{
    if (ch == QStringLiteral("\u20AC"))
        return {};
    QByteArray in = ch.toUtf8();
    char out[8];
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char *outPtr = out;
    size_t outLeft = sizeof out;
    iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
    if (iconv(cv.get(), &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
        return {};
    return QByteArray(out, qsizetype(sizeof out - outLeft));
}

// The character at i: a surrogate pair as one, any other unit alone. Sets
// lone when it is half of a pair without its other half (an emoji cut in two),
// which has no form in any character set.
QString characterAt(const QString &text, qsizetype &i, bool &lone)
{
    const QChar c = text.at(i);
    lone = false;
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        ++i;
        return QString(c) + text.at(i);
    }
    lone = c.isSurrogate();
    return QString(c);
}

}  // namespace

std::optional<QByteArray> encode(const QString &text, QString *badCharacter)
{
    if (isAscii(text))
        return text.toLatin1();
    Iconv cv("GBK", "UTF-8");
    if (!cv.valid())
        return std::nullopt;
    // Most texts convert in one pass (statements of thousands of rows are
    // encoded whole). A text holding the euro sign or a surrogate, or one iconv
    // refuses, goes character by character below to name the culprit.
    const bool whole = std::none_of(text.cbegin(), text.cend(),
                                    [](QChar c) { return c.isSurrogate() || c.unicode() == 0x20AC; });
    if (whole) {
        QByteArray in = text.toUtf8();
        QByteArray out;
        out.resize(text.size() * 2);  // one or two bytes for each character of the BMP
        char *inPtr = in.data();
        size_t inLeft = size_t(in.size());
        char *outPtr = out.data();
        size_t outLeft = size_t(out.size());
        if (iconv(cv.get(), &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0) {
            out.resize(out.size() - qsizetype(outLeft));
            return out;
        }
    }
    QByteArray result;
    result.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            result.append(char(c.unicode()));
            continue;
        }
        bool lone = false;
        const QString ch = characterAt(text, i, lone);
        const QByteArray bytes = lone ? QByteArray() : encodeOne(cv, ch);
        if (bytes.isEmpty()) {
            if (badCharacter)
                *badCharacter = ch;
            return std::nullopt;
        }
        result.append(bytes);
    }
    return result;
}

QByteArray encodeLossy(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    Iconv cv("GBK", "UTF-8");
    QByteArray result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            result.append(char(c.unicode()));
            continue;
        }
        bool lone = false;
        const QString ch = characterAt(text, i, lone);
        const QByteArray bytes = cv.valid() && !lone ? encodeOne(cv, ch) : QByteArray();
        result.append(bytes.isEmpty() ? QByteArray("?") : bytes);
    }
    return result;
}

QString decode(const char *data, qsizetype length)
{
    bool ascii = true;
    for (qsizetype i = 0; i < length; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(data, length);

    Iconv cv("UTF-8", "GBK");
    QByteArray out;
    out.resize(length * 3 + 4);
    char *inPtr = const_cast<char *>(data);
    size_t inLeft = size_t(length);
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cv.get(), &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            // Replace the offending byte and go on: a damaged value must still show.
            static const char replacement[] = "\xEF\xBF\xBD";
            if (outLeft < 3)
                break;
            memcpy(outPtr, replacement, 3);
            outPtr += 3;
            outLeft -= 3;
            ++inPtr;
            --inLeft;
        } else {
            break;
        }
    }
    return QString::fromUtf8(out.constData(), qsizetype(out.size() - qsizetype(outLeft)));
}

QString decode(const QByteArray &bytes)
{
    return decode(bytes.constData(), bytes.size());
}

QString outsideGbkMessage(const QString &badCharacter)
{
    // Half of a surrogate pair cannot be shown: the message names its code alone.
    const bool lone = badCharacter.size() == 1 && badCharacter.at(0).isSurrogate();
    const uint code = badCharacter.isEmpty() ? 0 : lone ? badCharacter.at(0).unicode() : badCharacter.toUcs4().value(0);
    const QString number = QStringLiteral("%1").arg(QString::number(code, 16).toUpper(), 4, QLatin1Char('0'));
    if (lone)
        return QStringLiteral("不完整的字符(U+%1)不能以GBK字符集保存").arg(number);
    return QStringLiteral("字符“%1”(U+%2)不能以GBK字符集保存").arg(badCharacter, number);
}

}  // namespace gbk
