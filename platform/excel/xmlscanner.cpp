/*
 * A pull scanner for XML held in memory: each next() call moves p_ forward through data_ and
 * returns one token, leaving its name, text or attributes in the members. The stack open_ holds
 * the qualified names of the elements not yet closed and is used to match end tags and to tell
 * whether the root is open. Text and attribute values are handed out raw, and appendDecoded
 * resolves their entities when a caller needs them. readElementText and skipElement are loops over
 * next() that start just after a StartElement. The first error is final: from then on next()
 * returns Invalid.
 */
#include "xmlscanner.h"

#include <cstring>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Wider than XML's own rule: whatever is neither white space nor a delimiter counts, so names in
// UTF-8 pass byte by byte, and the colon of a prefix is part of the name.
bool isNameChar(char c)
{
    return !isSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'';
}

// memchr jumps to each place where the first character occurs, and memcmp checks the rest. A
// failed try moves on by one byte only, so "-->" is found in "--->" at the second dash. `what`
// must not be empty.
const char *findText(const char *from, const char *end, const char *what)
{
    const size_t n = std::strlen(what);
    for (const char *p = from; p + n <= end; ++p) {
        p = static_cast<const char *>(std::memchr(p, what[0], size_t(end - p)));
        if (!p || p + n > end)
            return nullptr;
        if (std::memcmp(p, what, n) == 0)
            return p;
    }
    return nullptr;
}

bool appendCodePoint(uint cp, QString &out)
{
    // Refuses what XML does not allow as a character: zero, surrogates, values past U+10FFFF and
    // control characters other than tab, line feed and carriage return.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    if (cp < 0x20 && cp != 0x9 && cp != 0xA && cp != 0xD)
        return false;
    const char32_t c = cp;
    out.append(QString::fromUcs4(&c, 1));
    return true;
}

}  // namespace

XmlScanner::XmlScanner(QByteArray data)
{
    // Parts written as UTF-16 (with their byte order mark) are rare; turning
    // them into UTF-8 once keeps one scanner.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        // The low byte comes first after FF FE, so 3C 00 is '<'; after FE FF it is 00 3C. All
        // units are gathered before toUtf8 so that surrogate pairs join up, and an odd last byte
        // is dropped.
        const bool little = data.startsWith("\xFF\xFE");
        QString text;
        text.reserve((data.size() - 2) / 2);
        for (qsizetype i = 2; i + 1 < data.size(); i += 2) {
            const uchar a = uchar(data[i]), b = uchar(data[i + 1]);
            text.append(QChar(little ? char16_t(a | (b << 8)) : char16_t((a << 8) | b)));
        }
        data = text.toUtf8();
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        data.remove(0, 3);
    }
    // p_ and end_ point into data_, so they are set after the move, and data_ must not change
    // afterwards.
    data_ = std::move(data);
    p_ = data_.constData();
    end_ = p_ + data_.size();
}

XmlScanner::Token XmlScanner::fail(const char *why)
{
    // A later failure must not replace the first message. The offset counts bytes in data_, that
    // is, after a byte order mark was removed or UTF-16 was converted.
    if (!failed_) {
        failed_ = true;
        const qsizetype at = p_ ? p_ - data_.constData() : 0;
        error_ = QStringLiteral("%1 (at byte %2)").arg(QLatin1String(why)).arg(at);
    }
    return Invalid;
}

// "x:row" and "row" both give "row". Prefixes are not resolved to namespaces, so equal local names
// from different ones look the same to callers.
QByteArrayView XmlScanner::localOf(QByteArrayView qualified)
{
    const qsizetype colon = qualified.indexOf(':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

XmlScanner::Token XmlScanner::next()
{
    if (failed_)
        return Invalid;
    // Second half of an empty element: "<c/>" gives StartElement and then, here, EndElement, so
    // callers need no special case for it.
    if (pendingEnd_) {
        pendingEnd_ = false;
        name_ = localOf(open_.takeLast());
        return EndElement;
    }
    // Comments, processing instructions and white space outside the root give no token; the loop
    // goes on to the next piece. A comment within text splits it, so "a<!-- -->b" arrives as two
    // Text tokens.
    while (p_ < end_) {
        if (*p_ != '<') {
            const char *lt = static_cast<const char *>(std::memchr(p_, '<', size_t(end_ - p_)));
            const char *stop = lt ? lt : end_;
            text_ = QByteArrayView(p_, stop - p_);
            p_ = stop;
            if (open_.isEmpty()) {
                // Only white space may stand outside the root element.
                for (char c : text_)
                    if (!isSpace(c))
                        return fail("text outside the root element");
                continue;
            }
            // Tells readElementText whether the text still holds entities to decode; CDATA content
            // is taken literally.
            cdata_ = false;
            return Text;
        }
        if (end_ - p_ >= 4 && std::memcmp(p_, "<!--", 4) == 0) {
            const char *close = findText(p_ + 4, end_, "-->");
            if (!close)
                return fail("unterminated comment");
            p_ = close + 3;
            continue;
        }
        if (end_ - p_ >= 9 && std::memcmp(p_, "<![CDATA[", 9) == 0) {
            const char *close = findText(p_ + 9, end_, "]]>");
            if (!close)
                return fail("unterminated CDATA section");
            if (open_.isEmpty())
                return fail("CDATA outside the root element");
            text_ = QByteArrayView(p_ + 9, close - (p_ + 9));
            p_ = close + 3;
            cdata_ = true;
            return Text;
        }
        // The XML declaration is skipped here too, so its encoding is not looked at: input without
        // a UTF-16 mark is read as UTF-8.
        if (end_ - p_ >= 2 && p_[1] == '?') {
            const char *close = findText(p_ + 2, end_, "?>");
            if (!close)
                return fail("unterminated processing instruction");
            p_ = close + 2;
            continue;
        }
        // Has to follow the comment and CDATA checks, which also begin with "<!". Without a
        // document type no entities can be declared, so appendDecoded needs to know only the five
        // built-in names.
        if (end_ - p_ >= 2 && p_[1] == '!')
            return fail("document type declarations are not accepted");
        if (end_ - p_ >= 2 && p_[1] == '/') {
            const char *q = p_ + 2;
            const char *start = q;
            while (q < end_ && isNameChar(*q))
                ++q;
            const QByteArrayView closing(start, q - start);
            while (q < end_ && isSpace(*q))
                ++q;
            if (q >= end_ || *q != '>')
                return fail("malformed end tag");
            // The whole qualified name is compared, prefix included: "</row>" does not close
            // "<x:row>".
            if (open_.isEmpty() || open_.last() != closing)
                return fail("end tag does not match its start tag");
            open_.removeLast();
            p_ = q + 1;
            name_ = localOf(closing);
            return EndElement;
        }
        // An empty stack after a root was seen means that the root is already closed.
        if (open_.isEmpty() && seenRoot_)
            return fail("a second root element");
        if (!parseStartTag())
            return Invalid;
        seenRoot_ = true;
        return StartElement;
    }
    // The input ended with elements still open, as in a truncated file.
    if (!open_.isEmpty())
        return fail("premature end of document");
    if (!seenRoot_)
        return fail("no root element");
    return EndDocument;
}

// Expects p_ at the '<' and reads ahead with q. p_ moves only once the whole tag is accepted, so
// an error gives the position of the tag's start.
bool XmlScanner::parseStartTag()
{
    const char *q = p_ + 1;
    const char *start = q;
    while (q < end_ && isNameChar(*q))
        ++q;
    if (q == start) {
        fail("malformed start tag");
        return false;
    }
    const QByteArrayView qualified(start, q - start);
    // Attributes last until the next start tag; text and end tags leave them in place.
    attributes_.clear();
    for (;;) {
        // Remembers where the white space would begin, so that a="1"b="2" can be refused below.
        // The check comes after those for '>' and "/>", which need no space before them.
        const char *beforeSpace = q;
        while (q < end_ && isSpace(*q))
            ++q;
        if (q >= end_) {
            fail("unterminated start tag");
            return false;
        }
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q == '/') {
            if (q + 1 >= end_ || q[1] != '>') {
                fail("malformed start tag");
                return false;
            }
            q += 2;
            // The element is still pushed onto open_ below; the next call of next() takes it off
            // again.
            pendingEnd_ = true;
            break;
        }
        if (q == beforeSpace) {
            fail("attributes must be separated by white space");
            return false;
        }
        const char *an = q;
        while (q < end_ && isNameChar(*q))
            ++q;
        const QByteArrayView attributeName(an, q - an);
        while (q < end_ && isSpace(*q))
            ++q;
        if (attributeName.isEmpty() || q >= end_ || *q != '=') {
            fail("malformed attribute");
            return false;
        }
        ++q;
        while (q < end_ && isSpace(*q))
            ++q;
        if (q >= end_ || (*q != '"' && *q != '\'')) {
            fail("attribute value without quotes");
            return false;
        }
        const char quote = *q++;
        const char *closing = static_cast<const char *>(std::memchr(q, quote, size_t(end_ - q)));
        // The value ends at the same kind of quote that opened it, so the other kind may occur
        // inside. A '<' must be written as an entity, while '>' is accepted.
        if (!closing || std::memchr(q, '<', size_t(closing - q))) {
            fail("malformed attribute value");
            return false;
        }
        attributes_.append({attributeName, QByteArrayView(q, closing - q)});
        q = closing + 1;
    }
    p_ = q;
    name_ = localOf(qualified);
    open_.append(qualified);
    return true;
}

QByteArrayView XmlScanner::rawAttribute(QByteArrayView localName) const
{
    // The first match wins, so with both "r:id" and "id" on an element, asking for "id" gives
    // whichever stands first. A missing attribute gives a null view, an empty value one that is
    // empty but not null.
    for (const Attribute &a : attributes_)
        if (localOf(a.name) == localName)
            return a.value;
    return {};
}

bool XmlScanner::appendDecoded(QByteArrayView raw, QString &out)
{
    // For "a&lt;b", "a" is appended, the '&' at 1 and the ';' at 4 enclose "lt", and the scan
    // resumes at 5. Decoding piece by piece is sound because the byte '&' never occurs inside a
    // multi-byte UTF-8 character. On false, `out` keeps what was appended so far.
    qsizetype from = 0;
    for (;;) {
        const qsizetype amp = raw.indexOf('&', from);
        if (amp < 0) {
            out.append(QString::fromUtf8(raw.sliced(from)));
            return true;
        }
        out.append(QString::fromUtf8(raw.sliced(from, amp - from)));
        const qsizetype semi = raw.indexOf(';', amp);
        // At most 11 characters may stand between '&' and ';', so a stray '&' is not paired with a
        // semicolon far behind it.
        if (semi < 0 || semi - amp > 12)
            return false;
        const QByteArrayView entity = raw.sliced(amp + 1, semi - amp - 1);
        if (entity == "lt")
            out.append(QLatin1Char('<'));
        else if (entity == "gt")
            out.append(QLatin1Char('>'));
        else if (entity == "amp")
            out.append(QLatin1Char('&'));
        else if (entity == "quot")
            out.append(QLatin1Char('"'));
        else if (entity == "apos")
            out.append(QLatin1Char('\''));
        else if (entity.startsWith('#') && entity.size() > 1) {
            // "&#65;" and "&#x41;" both give "A". A number too large for uint clears ok and is
            // refused.
            bool ok = false;
            const bool hex = entity.size() > 2 && (entity[1] == 'x');
            const uint cp = hex ? entity.sliced(2).toByteArray().toUInt(&ok, 16) : entity.sliced(1).toByteArray().toUInt(&ok, 10);
            if (!ok || !appendCodePoint(cp, out))
                return false;
        } else {
            return false;
        }
        from = semi + 1;
    }
}

// Call it right after StartElement; it reads through the matching end tag and joins the text of
// nested elements as well. On an error it returns what it has so far, so a caller must check for
// failure separately.
QString XmlScanner::readElementText()
{
    QString out;
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
        case StartElement:
            ++depth;
            break;
        case EndElement:
            --depth;
            break;
        case Text:
            // After fail() the loop is not left here; the following next() returns Invalid, which
            // ends it.
            if (cdata_)
                out.append(QString::fromUtf8(text_));
            else if (!appendDecoded(text_, out))
                fail("unknown entity");
            break;
        default:
            return out;
        }
    }
    return out;
}

// Like readElementText, it starts after StartElement and consumes the matching end tag. Nesting
// and tags are still checked by next(), but entities in the skipped text are not decoded.
void XmlScanner::skipElement()
{
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
        case StartElement:
            ++depth;
            break;
        case EndElement:
            --depth;
            break;
        case Text:
            break;
        default:
            return;
        }
    }
}
