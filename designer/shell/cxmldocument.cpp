/*
 * Holds an XML document as one byte string plus a tree of small records that point into it by
 * offset. XmlScanToken cuts the text into tokens, ParseElements links the elements into records,
 * and names, attributes and content are read from the text again on demand. Record 0 stands for
 * the document, so 0 also serves as "none" in the links. Text, comments and other nodes have no
 * record; FindNextNode finds them by scanning between elements. Navigation moves a shared position
 * of parent, current and child, which the reading methods use. A parse renumbers the records, so
 * it drops the position and the stored ones.
 */
#include "cxmldocument.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include <QFile>

namespace {

// Records are kept in blocks of this many; record i lies in block i / 65536. Blocks before the
// last one have the full size, which ReserveRecords must preserve.
constexpr int kSegmentRecords = 65536;

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline bool isNameStart(char c)
{
    // The byte is compared unsigned so that the bytes of multi-byte UTF-8 characters, which are
    // 0x80 and above, can start a name.
    const unsigned char u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x61;
}

// Characters that end a name read by XmlScanName.
inline bool endsScannedName(char c)
{
    return isSpace(c) || c == '<' || c == '>' || c == '=' || c == '\\' || c == '/' || c == '?' || c == '!';
}

inline bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

QByteArray atOffset(const char *what, int offset)
{
    return QByteArray(what) + " at offset " + QByteArray::number(offset);
}

// First ">" from position from, outside quoted stretches when quotes are tracked;
// -1 when the text ends first.
int findTagEnd(const char *s, int n, int from, bool trackQuotes)
{
    // Start tags are searched with quotes tracked, so in <a t="x>y"> the first ">" is skipped and
    // the last one found. A quote left open runs to the end of the text and gives -1.
    if (!trackQuotes) {
        const void *hit = std::memchr(s + from, '>', std::size_t(n - from));
        return hit ? int(static_cast<const char *>(hit) - s) : -1;
    }
    char quote = 0;
    for (int q = from; q < n; ++q) {
        const char c = s[q];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return q;
        }
    }
    return -1;
}

// First ">" from position from whose two preceding characters are a and b.
int findDelimitedEnd(const char *s, int n, int from, char a, char b)
{
    for (int q = from; q < n;) {
        const void *hit = std::memchr(s + q, '>', std::size_t(n - q));
        if (!hit)
            return -1;
        q = int(static_cast<const char *>(hit) - s);
        // The search looks back two bytes, so callers must start at least two bytes into the text.
        // A ">" that fails the test is stepped over and the search goes on behind it.
        if (s[q - 1] == b && s[q - 2] == a)
            return q;
        ++q;
    }
    return -1;
}

// An element's name (n bytes) matches a given name when the given name starts
// with it and ends there or goes on with a blank, "=", "/", "[" or "]".
bool nameMatches(QByteArrayView element, QByteArrayView given)
{
    // An empty element name matches nothing. The element name "row" matches a given "row[2]" or
    // "row/cell", but not "rows", because the byte after the common part must be a separator.
    const qsizetype n = element.size();
    if (n == 0 || given.size() < n || std::memcmp(element.data(), given.data(), std::size_t(n)) != 0)
        return false;
    if (given.size() == n)
        return true;
    const char c = given[n];
    return c == ' ' || c == '=' || c == '/' || c == '[' || c == ']';
}

// Writes one value of up to 16 bits as UTF-8 in one, two or three bytes. For 0x20AC the third
// branch gives E2, 82 and AC.
void appendCodeUnit(QByteArray &out, unsigned v)
{
    if (v < 0x80) {
        out.append(char(v));
    } else if (v < 0x800) {
        out.append(char(0xC0 | (v >> 6)));
        out.append(char(0x80 | (v & 0x3F)));
    } else {
        out.append(char(0xE0 | (v >> 12)));
        out.append(char(0x80 | ((v >> 6) & 0x3F)));
        out.append(char(0x80 | (v & 0x3F)));
    }
}

inline bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// ---------------------------------------------------------------------------
// Scanning

bool XmlSkipSpace(XmlCursor &c)
{
    // On false the cursor has reached the end of the text, so callers that need the place before
    // the white space must save it first, as XmlFindAttribute does.
    while (c.next < c.length && isSpace(c.text[c.next]))
        ++c.next;
    return c.next < c.length;
}

// Reads the next name and leaves the cursor just behind it. tokenEnd is inclusive: for " row id"
// from 0 the token is 1 to 3 and next is 4. The first byte is taken without a test, so a
// successful scan gives at least one byte and moves forward.
bool XmlScanName(XmlCursor &c)
{
    if (!XmlSkipSpace(c))
        return false;
    int q = c.next + 1;
    while (q < c.length && !endsScannedName(c.text[q]))
        ++q;
    c.tokenStart = c.next;
    c.tokenEnd = q - 1;
    c.next = q;
    return true;
}

// Scans one token from c.next and moves the cursor behind it. Returns -2 at the end of the text,
// -1 for an error node, 0 for an end tag, else the node type. An element's name goes to t.text, an
// end tag's name to the cursor's tokenStart and tokenEnd, and an error's message to t.text. Offset
// and length are set for errors too, and each token covers at least one byte, so a loop over the
// text comes to an end.
int XmlScanToken(XmlCursor &c, XmlToken &t)
{
    const char *s = c.text;
    const int n = c.length;
    const int p = c.next;
    if (p >= n)
        return -2;

    t.flags = 0;
    t.text.clear();
    int type = XNT_TEXT;
    int end = n;
    QByteArray error;
    auto incorrect = [&](const char *kind) { error = QByteArray("Incorrect ") + atOffset(kind, p); };
    auto unterminated = [&](const char *kind) { error = atOffset(kind, p) + " unterminated"; };
    // An error node ends at the next ">" outside quotes or just before the next "<".
    auto errorNodeEnd = [&]() {
        // Stopping before a "<" lets the next scan start with that markup, so one malformed tag
        // does not hide the good one behind it. If neither end is found, the "unterminated"
        // message replaces the first one.
        char quote = 0;
        for (int q = p + 1; q < n; ++q) {
            const char ch = s[q];
            if (ch == '<')
                return q;
            if (quote) {
                if (ch == quote)
                    quote = 0;
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == '>') {
                return q + 1;
            }
        }
        unterminated("tag");
        return n;
    };

    if (s[p] == '<') {
        const char c1 = p + 1 < n ? s[p + 1] : 0;
        if (p + 1 >= n) {
            type = XNT_ERROR;
            unterminated("tag");
        } else if (isNameStart(c1)) {
            int q = p + 1;
            while (q < n && !isSpace(s[q]) && s[q] != '/' && s[q] != '>')
                ++q;
            const int nameEnd = q;
            // The end is searched from the name's start with quotes tracked, since an attribute
            // value may contain ">".
            const int gt = findTagEnd(s, n, p + 1, true);
            if (gt < 0) {
                type = XNT_ERROR;
                unterminated("Element tag");
            } else {
                type = XNT_ELEMENT;
                end = gt + 1;
                t.text = QByteArray(s + p + 1, nameEnd - p - 1);
                // A "/" before the ">" marks an empty element only right after the name, a blank
                // or a closing quote. In <br/> it does; in <a href=x/> it belongs to the unquoted
                // value "x/", so the element stays open and needs an end tag.
                const int slash = gt - 1;
                if (slash > p + 1 && s[slash] == '/') {
                    const char before = s[slash - 1];
                    if (slash == nameEnd || isSpace(before) || before == '"' || before == '\'')
                        t.flags = 1;
                }
                // An overlong tag becomes one error node covering the whole tag. The parser thus
                // makes no record for it and goes on behind its ">".
                if (end - p > kMaxStartTagLength) {
                    type = XNT_ERROR;
                    t.text.clear();
                    incorrect("Element tag");
                }
            }
        } else if (c1 == '/') {
            int q = p + 2;
            while (q < n && !isSpace(s[q]) && s[q] != '/' && s[q] != '>')
                ++q;
            const int gt = findTagEnd(s, n, p + 2, false);
            if (gt < 0) {
                type = XNT_ERROR;
                unterminated("Element end tag");
            } else {
                // Type 0 tells ParseElements to close an element. The name is passed as a position
                // in the cursor, with an inclusive end, rather than copied.
                type = 0;
                end = gt + 1;
                c.tokenStart = p + 2;
                c.tokenEnd = q - 1;
                if (end - p > kMaxEndTagLength) {
                    type = XNT_ERROR;
                    incorrect("Element end tag");
                }
            }
        } else if (c1 == '?') {
            int q = p + 2;
            while (q < n && !endsScannedName(s[q]))
                ++q;
            t.text = QByteArray(s + p + 2, q - p - 2);
            // the instruction ends at the first ">" right after a "?" of its own
            int close = -1;
            for (int r = p + 3; r < n; ++r) {
                const void *hit = std::memchr(s + r, '>', std::size_t(n - r));
                if (!hit)
                    break;
                r = int(static_cast<const char *>(hit) - s);
                if (s[r - 1] == '?') {
                    close = r;
                    break;
                }
            }
            if (close < 0) {
                type = XNT_ERROR;
                t.text.clear();
                unterminated("Processing instruction");
            } else {
                type = XNT_PI;
                end = close + 1;
            }
        } else if (c1 == '!') {
            const char c2 = p + 2 < n ? s[p + 2] : 0;
            if (p + 2 >= n) {
                type = XNT_ERROR;
                unterminated("tag");
            } else if (c2 == '-') {
                if (p + 3 >= n) {
                    type = XNT_ERROR;
                    unterminated("Comment");
                } else if (s[p + 3] != '-') {
                    type = XNT_ERROR;
                    incorrect("comment tag");
                    end = errorNodeEnd();
                } else {
                    const int gt = findDelimitedEnd(s, n, p + 4, '-', '-');
                    if (gt < 0) {
                        type = XNT_ERROR;
                        unterminated("Comment");
                    } else {
                        type = XNT_COMMENT;
                        end = gt + 1;
                    }
                }
            } else if (c2 == '[') {
                if (p + 3 < n && s[p + 3] == 'C') {
                    const int gt = findDelimitedEnd(s, n, p + 4, ']', ']');
                    if (gt < 0) {
                        type = XNT_ERROR;
                        unterminated("CDATA Section");
                    } else {
                        type = XNT_CDATA;
                        end = gt + 1;
                    }
                } else {
                    type = XNT_ERROR;
                    incorrect("tag");
                    end = errorNodeEnd();
                }
            } else if (c2 == 'D') {
                // The declaration ends at the first ">" at its own level; markup
                // nested in it is scanned whole and does not end it. A nested
                // declaration only opens one more level: a count, not a call, so
                // no nesting can exhaust the stack.
                type = XNT_DOCTYPE;
                char quote = 0;
                int depth = 0;
                int q = p + 2;
                end = -1;
                // In <!DOCTYPE a [<!ELEMENT b (c)>]> the inner "<" is handed to a nested scan that
                // consumes the ">" of the ELEMENT declaration, so the final ">" is met at depth 0
                // and ends the node.
                while (q < n) {
                    const char ch = s[q];
                    if (quote) {
                        if (ch == quote)
                            quote = 0;
                        ++q;
                    } else if (ch == '"' || ch == '\'') {
                        quote = ch;
                        ++q;
                    } else if (ch == '>') {
                        if (depth == 0) {
                            end = q + 1;
                            break;
                        }
                        --depth;
                        ++q;
                    } else if (ch == '<' && q + 2 < n && s[q + 1] == '!' && s[q + 2] == 'D') {
                        ++depth;
                        q += 2;
                    } else if (ch == '<') {
                        XmlCursor inner(QByteArrayView(s, n), q);
                        XmlToken nested;
                        // The nested scan never starts at "<!D", which the branch above counts
                        // instead, so the recursion is one call deep. A nested error that reaches
                        // the end of the text leaves end at -1 and makes the whole declaration
                        // unterminated.
                        if (XmlScanToken(inner, nested) == -1 && inner.next >= n) {
                            q = n;
                            break;
                        }
                        q = inner.next;
                    } else {
                        ++q;
                    }
                }
                if (end < 0) {
                    type = XNT_ERROR;
                    end = n;
                    unterminated("Doctype");
                }
            } else if (c2 == 'E' || c2 == 'A' || c2 == 'N') {
                const int gt = findTagEnd(s, n, p + 2, true);
                if (gt < 0) {
                    type = XNT_ERROR;
                    unterminated("Doctype");
                } else {
                    type = XNT_DOCTYPE;
                    end = gt + 1;
                }
            } else {
                type = XNT_ERROR;
                incorrect("! tag");
                end = errorNodeEnd();
            }
        } else {
            type = XNT_ERROR;
            incorrect("tag name character");
            end = errorNodeEnd();
        }
    } else {
        // White space counts as a node of its own only when a "<" or the end of the text follows.
        // In "  abc<" the leading blanks belong to the text node, because the length is measured
        // from p.
        int q = p;
        type = XNT_WHITESPACE;
        while (q < n && isSpace(s[q]))
            ++q;
        if (q < n && s[q] != '<') {
            // Text runs to just before a "<" or just after a ">".
            type = XNT_TEXT;
            // A ">" in text closes the node, so "a>b" gives two text nodes, "a>" and "b".
            while (q < n && s[q] != '<') {
                if (s[q] == '>') {
                    ++q;
                    break;
                }
                ++q;
            }
        }
        end = q;
    }

    c.next = end;
    t.type = type;
    t.offset = p;
    t.length = end - p;
    if (type == XNT_ERROR) {
        t.text = error;
        return -1;
    }
    return type;
}

// Walks the inside of a tag token by token, starting just behind its "<". The first plain token is
// the tag name and is skipped; after that a name is held as pending until "=" and a value follow.
// With a name it finds that attribute's value, quotes included in the token; with a null name it
// finds the attribute name with the zero-based number given. An attribute without a value yields
// its own name, with bareName set.
bool XmlFindAttribute(XmlCursor &c, QByteArrayView name, int number)
{
    const char *s = c.text;
    const int n = c.length;
    bool haveTagName = false;
    bool afterEquals = false;
    int pendingStart = -1;  // the last attribute name, while its value may follow
    int pendingEnd = -1;
    int attributeCount = 0;
    c.quoted = false;
    c.bareName = false;

    auto pendingMatches = [&]() {
        return pendingStart >= 0 && !name.isNull()
            && QByteArrayView(s + pendingStart, pendingEnd - pendingStart + 1) == name;
    };
    auto foundBare = [&]() {
        c.tokenStart = pendingStart;
        c.tokenEnd = pendingEnd;
        c.quoted = false;
        c.bareName = true;
        return true;
    };

    for (;;) {
        // Remembered so that a failed search can put the cursor before the white space at the end
        // of the tag, which is where a new attribute is inserted.
        const int spaceStart = c.next;
        if (!XmlSkipSpace(c)) {
            if (pendingMatches())
                return foundBare();
            c.next = spaceStart;
            return false;
        }
        const int p = c.next;
        const char ch = s[p];
        int q;
        bool quoted = false;
        if (ch == '"' || ch == '\'') {
            quoted = true;
            q = p + 1;
            while (q < n && s[q] != ch)
                ++q;
            if (q < n)
                ++q;
        } else if (ch == '=' && !afterEquals) {
            q = p + 1;
        } else {
            q = p + 1;
            if (afterEquals) {
                while (q < n && !isSpace(s[q]) && s[q] != '>')
                    ++q;
            } else {
                while (q < n && s[q] != '=' && !isSpace(s[q]) && s[q] != '>' && s[q] != '/' && s[q] != '?')
                    ++q;
            }
        }
        c.next = q;

        if (!quoted && (ch == '>' || ch == '/' || ch == '?')) {
            // End of the tag: a new attribute goes before the white space here.
            c.next = spaceStart;
            if (pendingMatches())
                return foundBare();
            return false;
        }
        if (afterEquals) {
            afterEquals = false;
            // In the tag text a b="1" the name b is pending when "1" arrives, so asking for b
            // returns the token "1" with its quotes. A value that belongs to another attribute
            // only clears the pending name.
            if (pendingMatches()) {
                c.tokenStart = p;
                c.tokenEnd = q - 1;
                c.quoted = quoted;
                return true;
            }
            pendingStart = -1;
            continue;
        }
        // A quoted string with no "=" before it is no value. It ends a pending name, which then
        // counts as an attribute without a value.
        if (quoted) {
            if (pendingMatches())
                return foundBare();
            pendingStart = -1;
            continue;
        }
        if (!haveTagName) {
            haveTagName = true;
            continue;
        }
        if (ch == '=' && q == p + 1) {
            afterEquals = true;
            continue;
        }
        // another attribute name
        if (pendingMatches())
            return foundBare();
        pendingStart = p;
        pendingEnd = q - 1;
        // With a null name pendingMatches is false throughout, so only this count can end the
        // search with success.
        if (name.isNull() && attributeCount == number) {
            c.tokenStart = p;
            c.tokenEnd = q - 1;
            return true;
        }
        ++attributeCount;
    }
}

// A "]]>" inside the text would end the section early, so it is split over two sections. "a]]>b"
// becomes <![CDATA[a]]]]><![CDATA[>b]]>, which reads back as the same text once both parts are
// joined.
QByteArray XmlMakeCData(QByteArrayView text)
{
    QByteArray out("<![CDATA[");
    out.reserve(text.size() + 12);
    for (qsizetype i = 0; i < text.size();) {
        if (i + 2 < text.size() && text[i] == ']' && text[i + 1] == ']' && text[i + 2] == '>') {
            out.append("]]]]><![CDATA[>");
            i += 3;
        } else {
            out.append(text[i]);
            ++i;
        }
    }
    out.append("]]>");
    return out;
}

// Gives the markup for a new node of the given type. Only text and white space are encoded; the
// other types take the text as it is, and a DOCTYPE has to come complete with its own delimiters.
// False means that no such node can be built, and out is then unchanged. An unlisted type gives
// empty markup and true.
bool XmlBuildNodeText(int type, QByteArrayView text, QByteArray &out)
{
    switch (type) {
    case XNT_ELEMENT:
        out = QByteArray("<") + text.toByteArray() + "/>";
        return true;
    case XNT_TEXT:
    case XNT_WHITESPACE:
        out = CXmlDocument::EncodeText(text, 0);
        return true;
    case XNT_CDATA:
        if (QByteArrayView(text).indexOf("]]>") >= 0)
            return false;
        out = QByteArray("<![CDATA[") + text.toByteArray() + "]]>";
        return true;
    case XNT_PI:
        out = QByteArray("<?") + text.toByteArray() + "?>";
        return true;
    case XNT_COMMENT:
        out = QByteArray("<!--") + text.toByteArray() + "-->";
        return true;
    case XNT_DOCTYPE:
        out = text.toByteArray();
        return true;
    case XNT_STRAY_END_TAG:
        return false;
    default:
        out.clear();
        return true;
    }
}

// Replaces length bytes at offset in place. For "abcdef", offset 1, length 2 and "XYZ" the total
// is 7, the tail "def" moves from 3 to 4, and the result is "aXYZdef". newText must not point into
// text, as growing can move the buffer and shifting the tail can overwrite it.
void XmlReplaceText(QByteArray &text, int offset, int length, QByteArrayView newText)
{
    const qsizetype oldSize = text.size();
    const qsizetype added = newText.size();
    const qsizetype total = oldSize + added - length;
    const qsizetype tail = oldSize - offset - length;
    // Half as much again is reserved, so a series of small insertions does not reallocate the
    // whole text each time.
    if (text.capacity() < total)
        text.reserve(total + total / 2 + 128);
    // The text grows before the tail moves and shrinks only after it, so the tail stays inside the
    // buffer both ways. The data pointer is fetched after growing because resize may have replaced
    // the buffer.
    if (total > oldSize)
        text.resize(total);
    char *d = text.data();
    if (added != length)
        std::memmove(d + offset + added, d + offset + length, std::size_t(tail));
    if (added)
        std::memcpy(d + offset, newText.data(), std::size_t(added));
    if (total < oldSize)
        text.resize(total);
}

// ---------------------------------------------------------------------------
// Document, store and files

CXmlDocument::CXmlDocument()
{
    // Even an empty document needs record 0 in place, because navigation and checks read it;
    // parsing the empty text creates it.
    SetDocumentText({});
}

CXmlDocument::CXmlDocument(const CXmlDocument &other)
{
    *this = other;
}

CXmlDocument::~CXmlDocument() = default;

CXmlDocument &CXmlDocument::operator=(const CXmlDocument &other)
{
    if (this == &other)
        return *this;
    text_ = other.text_;
    message_ = other.message_;
    parent_ = other.parent_;
    current_ = other.current_;
    child_ = other.child_;
    nodeType_ = other.nodeType_;
    nodeOffset_ = other.nodeOffset_;
    nodeLength_ = other.nodeLength_;
    // Records are copied block by block under the same numbers, so the position, the links and the
    // stored positions copied here mean the same in both documents.
    segments_.clear();
    capacity_ = 0;
    recordsInUse_ = other.recordsInUse_;
    const int wanted = std::max(recordsInUse_, 8);
    // One call adds at most one block beyond the current last one, so a large document needs
    // several rounds.
    while (capacity_ < wanted)
        ReserveRecords(wanted);
    for (int s = 0; s * kSegmentRecords < recordsInUse_; ++s) {
        const int count = std::min(kSegmentRecords, recordsInUse_ - s * kSegmentRecords);
        std::memcpy(segments_[s].get(), other.segments_[s].get(), sizeof(XmlRecord) * std::size_t(count));
    }
    saved_.reset();
    if (other.saved_) {
        saved_ = std::make_unique<SavedBuckets>();
        for (std::size_t b = 0; b < saved_->size(); ++b)
            for (const SavedPosition &entry : (*other.saved_)[b])
                if (entry.flags & 4)
                    (*saved_)[b].append(entry);
    }
    return *this;
}

// Makes room for n records; n = 0 asks for half as much again as is in use, for example 12 when 8
// are. The last block may be shorter than the others and is replaced when it grows, so a reference
// from rec() must not be held across this call or NewRecord. A request can be cut short by the
// limit below, so callers that need the full size must repeat it.
void CXmlDocument::ReserveRecords(int n)
{
    if (n == 0)
        n = std::max(recordsInUse_ + recordsInUse_ / 2, recordsInUse_ + 1);
    if (capacity_ >= n)
        return;
    const int currentLast = capacity_ ? (capacity_ - 1) / kSegmentRecords : -1;
    // One step never reaches past one segment beyond the current last one.
    const int limit = std::max(currentLast, 0) * kSegmentRecords + 2 * kSegmentRecords;
    if (n > limit)
        n = limit;
    const int newLast = (n - 1) / kSegmentRecords;
    if (newLast >= int(segments_.size()))
        segments_.resize(std::size_t(2 * newLast + 4));
    if (newLast > currentLast && currentLast >= 0) {
        const int have = capacity_ - currentLast * kSegmentRecords;
        // The old last block is about to become an inner one, and inner blocks must be full size
        // or the index arithmetic would reach past its end.
        if (have < kSegmentRecords) {
            std::unique_ptr<XmlRecord[]> full(new XmlRecord[kSegmentRecords]);
            std::memcpy(full.get(), segments_[currentLast].get(), sizeof(XmlRecord) * std::size_t(have));
            segments_[currentLast] = std::move(full);
        }
    }
    for (int s = currentLast + 1; s < newLast; ++s)
        segments_[s].reset(new XmlRecord[kSegmentRecords]);
    // Only the final block is sized to the need, so a small document does not pay for 65536
    // records.
    const int size = n - newLast * kSegmentRecords;
    std::unique_ptr<XmlRecord[]> last(new XmlRecord[size]);
    if (newLast == currentLast)
        std::memcpy(last.get(), segments_[currentLast].get(),
                    sizeof(XmlRecord) * std::size_t(capacity_ - currentLast * kSegmentRecords));
    segments_[newLast] = std::move(last);
    capacity_ = n;
}

// The slot may hold a record from an earlier parse, since ParseDocument only resets the count. The
// caller has to fill in the fields, as ParseElements does, or clear it, as NewParseRoot does.
int CXmlDocument::NewRecord()
{
    if (recordsInUse_ >= capacity_)
        ReserveRecords(0);
    return recordsInUse_++;
}

int CXmlDocument::NewParseRoot()
{
    const int r = NewRecord();
    rec(r) = XmlRecord{};
    return r;
}

// Sets the position on elements and drops any text or comment node it was on. current = 0 means
// before the first child of parent, and child = 0 that no child has been chosen.
void CXmlDocument::SetPosition(int parent, int current, int child)
{
    parent_ = parent;
    current_ = current;
    child_ = child;
    nodeType_ = current ? XNT_ELEMENT : 0;
    nodeOffset_ = 0;
    nodeLength_ = 0;
}

bool CXmlDocument::SetDocumentText(QByteArrayView text)
{
    text_ = text.toByteArray();
    message_.clear();
    return ParseDocument();
}

// A failed load changes only message_; text, records and position stay. After success message_
// holds the size, which ParseDocument puts in front of its own message.
bool CXmlDocument::LoadFromFile(const QString &path)
{
    if (!LoadTextFile(path, text_, message_))
        return false;
    return ParseDocument();
}

bool CXmlDocument::SaveToFile(const QString &path)
{
    return StoreTextFile(path, text_, message_);
}

QByteArray CXmlDocument::GetSystemErrorText()
{
    // errno must still be the one of the failed call, so this has to run before another library
    // call can change it.
    QByteArray text(std::strerror(errno));
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == '\r' || text[i] == '\n') {
            text.truncate(i);
            break;
        }
    return text;
}

bool CXmlDocument::LoadTextFile(const QString &path, QByteArray &text, QByteArray &message)
{
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f) {
        message = GetSystemErrorText();
        return false;
    }
    // A file that cannot be read whole (a folder, a read error, a size our 32-bit
    // offsets cannot hold) leaves the document as it was.
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok && size > 0x7FFFFFFF - 1) {
        errno = EFBIG;
        ok = false;
    }
    QByteArray bytes;
    if (ok) {
        bytes.resize(size);
        ok = std::fread(bytes.data(), 1, std::size_t(size), f) == std::size_t(size);
        // Reading zero bytes succeeds whatever the file contains, so one more read has to confirm
        // the end. A byte that does turn up makes the load fail instead of passing the file off as
        // empty.
        if (ok && size == 0) {
            // some files report no size; make sure there really is nothing to read
            ok = std::fgetc(f) == EOF && !std::ferror(f);
            if (!ok && errno == 0)
                errno = EIO;
        }
    }
    if (!ok) {
        // The message is taken before fclose, which may set errno itself.
        message = GetSystemErrorText();
        std::fclose(f);
        return false;
    }
    std::fclose(f);
    // The caller's text is replaced only here, after the whole file has been read.
    text = bytes;
    message = QByteArray::number(qsizetype(bytes.size())) + " bytes";
    return true;
}

bool CXmlDocument::StoreTextFile(const QString &path, const QByteArray &text, QByteArray &message)
{
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) {
        message = GetSystemErrorText();
        return false;
    }
    // The result of fwrite is kept apart and fclose stands first in the next condition, so the
    // file is closed even after a short write.
    bool ok = text.isEmpty() || std::fwrite(text.constData(), 1, std::size_t(text.size()), f) == std::size_t(text.size());
    // Data still buffered may fail to reach the disk only at closing.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        message = GetSystemErrorText();
        return false;
    }
    message = QByteArray::number(qsizetype(text.size())) + " bytes";
    return true;
}

// Well formed means that no parse error was flagged on the document record and that there is
// exactly one top-level element. An empty document therefore gives false.
bool CXmlDocument::CheckWellFormed() const
{
    if (capacity_ == 0 || recordsInUse_ == 0)
        return false;
    const XmlRecord &doc = rec(0);
    return !(doc.flags & XRF_ILL_FORMED) && doc.firstChild && rec(doc.firstChild).nextSibling == 0;
}

// ---------------------------------------------------------------------------
// Parsing

bool CXmlDocument::ParseDocument()
{
    // Set aside because ParseElements clears message_ for its own first error. The two are joined
    // at the end, for example "12 bytes, No root element".
    const QByteArray aside = message_;
    message_.clear();
    SetPosition(0, 0, 0);
    saved_.reset();
    // Only the count is reset, so the memory of an earlier parse is used again. Old record numbers
    // now mean something else, which is why the position and saved_ are dropped first.
    recordsInUse_ = 1;
    // A first guess of one record per 64 bytes of text, plus 8: 640 bytes reserve 18. NewRecord
    // enlarges it when the elements are denser.
    ReserveRecords(int(text_.size() / 64) + 8);
    rec(0) = XmlRecord{};
    if (!text_.isEmpty()) {
        XmlCursor cursor(text_);
        const int root = ParseElements(0, cursor);
        rec(0).length = int(text_.size());
        if (!root) {
            message_ = "No root element";
        } else {
            rec(0).firstChild = root;
            if (rec(root).nextSibling)
                message_ = "Root element has sibling";
        }
    } else {
        message_ = "Empty document";
    }
    SetPosition(0, 0, 0);
    if (!aside.isEmpty())
        message_ = message_.isEmpty() ? aside : aside + ", " + message_;
    return CheckWellFormed();
}

namespace {

// Names of open elements are found by a hash of their bytes, so an end tag costs
// the same however many elements are open.
std::uint64_t nameHashStep(std::uint64_t h, char c)
{
    // Hashing goes one byte at a time so that innermostMatch can look up several prefixes of an
    // end tag's name in a single pass.
    return (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
}
constexpr std::uint64_t kNameHashStart = 0xCBF29CE484222325ull;

std::uint64_t nameHash(QByteArrayView name)
{
    std::uint64_t h = kNameHashStart;
    for (char c : name)
        h = nameHashStep(h, c);
    return h;
}

}  // namespace

// An element whose end tag has not been met yet. The hash is kept so that closing it finds its
// list in byName without hashing the name again.
struct CXmlDocument::OpenElement {
    int record;
    QByteArray name;
    std::uint64_t hash;
};

// Closes the open elements from stack position from upwards as unended and flags root as ill
// formed. In <a><b><c/><d></a> the end tag closes b and d: b shrinks to its start tag, c and d
// move up, and a ends with the children b, c, d. Only the first error of a parse keeps its
// message. from must be a valid stack position.
void CXmlDocument::CloseUnended(std::vector<OpenElement> &open, std::size_t from, int root,
                                const QByteArray &message,
                                std::unordered_map<std::uint64_t, std::vector<int>> &byName)
{
    rec(root).flags |= XRF_ILL_FORMED;
    if (message_.isEmpty())
        message_ = message;
    // Closed innermost first, each element's children become its following
    // siblings. Every open element is the last child of the one outside it, so the
    // whole run flattens into the list of the outermost one's parent in one pass:
    // each element is followed by its own children, the next open element last.
    const int parent = rec(open[from].record).parent;
    // Follows the last element of the flattened list, which the first child of the parent must
    // point back to once the loop is done.
    int tail = open[from].record;
    for (std::size_t i = from; i < open.size(); ++i) {
        const int e = open[i].record;
        XmlRecord &r = rec(e);
        r.flags |= XRF_UNENDED;
        r.SetEndTagLength(0);
        // An unended element covers just its start tag, so the text behind it counts as content of
        // the parent.
        r.length = r.StartTagLength();
        const int first = r.firstChild;
        if (first) {
            r.firstChild = 0;
            // The first child's prevSibling holds the last child. It must be read before that link
            // is redirected to e below.
            tail = rec(first).prevSibling;
            for (int x = first; x; x = rec(x).nextSibling)
                rec(x).parent = parent;
            rec(first).flags &= ~XRF_FIRST_CHILD;
            rec(first).prevSibling = e;
            rec(e).nextSibling = first;
        } else {
            tail = e;
        }
    }
    rec(rec(parent).firstChild).prevSibling = tail;
    // Elements leave from the innermost outwards, so each one's position is the last entry in its
    // hash list and pop_back removes the right one.
    while (open.size() > from) {
        byName[open.back().hash].pop_back();
        open.pop_back();
    }
}

// Builds records for the elements from the cursor on and hangs the top-level ones under root.
// Returns the first of these, or 0 when there is none. stop limits where a token may begin, and a
// negative value means the end of the text. Errors do not end the run: root is flagged, the first
// message is kept and scanning goes on. The stack open and the lists in byName must change
// together, as each list holds stack positions in rising order.
int CXmlDocument::ParseElements(int root, XmlCursor &cursor, int stop)
{
    message_.clear();
    parseStrayEndTags_ = 0;
    parseLeftOpen_ = 0;
    std::vector<OpenElement> open;
    // Stack positions of the open elements, by the hash of their names.
    std::unordered_map<std::uint64_t, std::vector<int>> byName;
    // The innermost open element whose name matches an end tag's name (-1: none).
    // An element's name matches when the end tag's name is that name alone or that
    // name followed by "=", "[" or "]" and more.
    auto innermostMatch = [&](QByteArrayView endName) {
        int match = -1;
        std::uint64_t h = kNameHashStart;
        for (qsizetype k = 0; k < endName.size(); ++k) {
            h = nameHashStep(h, endName[k]);
            // For the end name "a[1]" the prefixes "a", "a[1" and "a[1]" are looked up. Among the
            // matches the innermost open element wins, not the longest name.
            const bool cut = k + 1 == endName.size() || endName[k + 1] == '=' || endName[k + 1] == '['
                || endName[k + 1] == ']';
            if (!cut)
                continue;
            const auto found = byName.find(h);
            if (found == byName.end())
                continue;
            const QByteArrayView candidate = endName.first(k + 1);
            for (auto at = found->second.rbegin(); at != found->second.rend(); ++at) {
                // Positions fall as the list is walked from its end, so nothing further on can
                // beat the match already found.
                if (*at <= match)
                    break;
                // Different names can share a hash, so the bytes decide.
                if (open[std::size_t(*at)].name == candidate) {
                    match = *at;
                    break;
                }
            }
        }
        return match;
    };

    int firstTop = 0;
    XmlToken t;
    for (;;) {
        if (stop >= 0 && cursor.next >= stop)
            break;
        const int kind = XmlScanToken(cursor, t);
        if (kind == -2)
            break;
        if (kind == XNT_ELEMENT) {
            // The record is allocated before any reference is taken, because NewRecord may move
            // the block that holds the parent.
            const int e = NewRecord();
            const int parent = open.empty() ? root : open.back().record;
            XmlRecord &r = rec(e);
            r.start = t.offset;
            r.tagLengths = 0;
            r.SetStartTagLength(t.length);
            r.length = t.length;
            r.parent = parent;
            r.firstChild = 0;
            r.nextSibling = 0;
            r.flags = 0;
            // The first child's prevSibling points to the last child, and an only child points to
            // itself. A new element is thus appended without walking the list; XRF_FIRST_CHILD
            // marks where the backward chain ends.
            const int first = rec(parent).firstChild;
            if (!first) {
                rec(parent).firstChild = e;
                rec(e).prevSibling = e;
                rec(e).flags = XRF_FIRST_CHILD;
            } else {
                const int last = rec(first).prevSibling;
                rec(last).nextSibling = e;
                rec(e).prevSibling = last;
                rec(first).prevSibling = e;
            }
            if (open.empty() && !firstTop)
                firstTop = e;
            // An empty element has no end tag to wait for, so it never goes on the stack.
            if (!(t.flags & 1)) {
                const std::uint64_t h = nameHash(t.text);
                byName[h].push_back(int(open.size()));
                open.push_back({e, t.text, h});
            }
        } else if (kind == 0) {
            const QByteArrayView endName(cursor.text + cursor.tokenStart, cursor.tokenEnd - cursor.tokenStart + 1);
            const int match = innermostMatch(endName);
            if (match < 0) {
                // An end tag that fits no open element closes nothing; it is counted, and
                // FindNextNode later reports it as a node of its own.
                rec(root).flags |= XRF_ILL_FORMED;
                ++parseStrayEndTags_;
                if (message_.isEmpty())
                    message_ = "No start tag for end tag '" + endName.toByteArray() + "'"
                        + atOffset("", t.offset);
                continue;
            }
            // The end tag belongs to an element further out, so everything opened inside that one
            // is closed first. Afterwards the matched element is on top of the stack.
            if (std::size_t(match) + 1 < open.size()) {
                const OpenElement &inner = open.back();
                CloseUnended(open, std::size_t(match) + 1, root,
                             "End tag '" + endName.toByteArray() + "'" + atOffset("", t.offset + 1)
                                 + " does not match start tag '" + inner.name + "'"
                                 + atOffset("", rec(inner.record).start),
                             byName);
            }
            XmlRecord &r = rec(open.back().record);
            // The length runs from the start tag through the end tag: in <a>x</a> the end tag is
            // at 4 with length 4, which gives 8.
            r.length = t.offset - r.start + t.length;
            r.SetEndTagLength(t.length);
            byName[open.back().hash].pop_back();
            open.pop_back();
        } else if (kind == -1) {
            rec(root).flags |= XRF_ILL_FORMED;
            if (message_.isEmpty())
                message_ = t.text;
        }
    }
    if (!open.empty()) {
        parseLeftOpen_ = int(open.size());
        const OpenElement &inner = open.back();
        CloseUnended(open, 0, root,
                     "Element '" + inner.name + "'" + atOffset("", rec(inner.record).start) + " not ended", byName);
    }
    return firstTop;
}

// ---------------------------------------------------------------------------
// Navigation

void CXmlDocument::ResetPosition()
{
    // Stands before the first child of the same parent, so the next FindElement searches that list
    // from its start.
    SetPosition(parent_, 0, 0);
}

QByteArray CXmlDocument::ScanElementName(int e) const
{
    // The + 1 steps over the "<". Names are not kept in the records, so each call scans the text.
    XmlCursor c(text_, rec(e).start + 1);
    if (!XmlScanName(c))
        return {};
    return text_.mid(c.tokenStart, c.tokenEnd - c.tokenStart + 1);
}

int CXmlDocument::FindSiblingElement(int parent, int after, QByteArrayView name) const
{
    // The search begins behind after, or at the first child when after is 0, and does not wrap
    // round. A null name accepts the next element whatever it is called.
    int x = after ? rec(after).nextSibling : rec(parent).firstChild;
    if (name.isNull())
        return x;
    for (; x; x = rec(x).nextSibling) {
        XmlCursor c(text_, rec(x).start + 1);
        if (XmlScanName(c)
            && nameMatches(QByteArrayView(text_.constData() + c.tokenStart, c.tokenEnd - c.tokenStart + 1), name))
            return x;
    }
    return 0;
}

// Moves to the next matching element among the children of parent_. On failure the position stays,
// so a loop of calls ends on the last match.
bool CXmlDocument::FindElement(QByteArrayView name)
{
    if (capacity_ == 0 || recordsInUse_ == 0)
        return false;
    const int found = FindSiblingElement(parent_, current_, name);
    if (!found)
        return false;
    SetPosition(rec(found).parent, found, 0);
    return true;
}

bool CXmlDocument::FindChildElement(QByteArrayView name)
{
    // With no current element the position first moves to one, and that move remains even if no
    // child is found afterwards.
    if (!current_ && !FindElement())
        return false;
    const int found = FindSiblingElement(current_, child_, name);
    if (!found)
        return false;
    SetPosition(rec(current_).parent, current_, found);
    return true;
}

// Goes one level down: the current element becomes the parent and the chosen child the current
// one. Without a chosen child the position is before the first child.
bool CXmlDocument::EnterElement()
{
    if (!current_ || nodeType_ != XNT_ELEMENT)
        return false;
    SetPosition(current_, child_, 0);
    return true;
}

// Goes one level up and keeps the element just left as the child, so that EnterElement leads
// straight back. At the top level there is nothing to leave.
bool CXmlDocument::LeaveElement()
{
    if (!parent_)
        return false;
    SetPosition(rec(parent_).parent, parent_, current_);
    return true;
}

// Moves to the next node of a type in mask (0 accepts all types) among the children of parent_ and
// returns its type. It scans the text behind the present node and keeps in step with the sibling
// records, since parsing used the same scanner. It returns 0 when the parent's content ends, with
// the position unchanged.
int CXmlDocument::FindNextNode(int mask)
{
    int offset;
    if (nodeType_ != 0 && nodeType_ != XNT_ELEMENT) {
        offset = nodeOffset_ + nodeLength_;
    } else if (current_) {
        offset = rec(current_).End();
    } else if (parent_) {
        const XmlRecord &p = rec(parent_);
        // The element consists of its start tag alone, so there is no content to scan and whatever
        // follows belongs to its parent.
        if (p.StartTagLength() == p.length)
            return 0;
        offset = p.ContentStart();
    } else {
        offset = 0;
    }
    const XmlRecord &p = rec(parent_);
    const int contentEnd = p.End() - p.EndTagLength();
    int lastElement = current_;
    XmlCursor c(text_, offset);
    XmlToken t;
    for (;;) {
        const int kind = XmlScanToken(c, t);
        int type;
        if (kind == -2)
            return 0;
        if (kind == 0) {
            // The end tag at this offset is the parent's own; one found earlier matched no
            // element.
            if (t.offset == contentEnd)
                return 0;
            type = XNT_STRAY_END_TAG;
        } else if (kind == -1) {
            type = XNT_ERROR;
        } else if (kind == XNT_ELEMENT) {
            const int e = lastElement ? rec(lastElement).nextSibling : rec(parent_).firstChild;
            if (!e)
                return 0;
            if (mask == 0 || (mask & XNT_ELEMENT)) {
                SetPosition(parent_, e, 0);
                return XNT_ELEMENT;
            }
            // An unwanted element is skipped together with its content, so that nested nodes are
            // not taken for children of this parent.
            c.next = rec(e).End();
            lastElement = e;
            continue;
        } else {
            type = kind;
        }
        if (mask == 0 || (mask & type)) {
            // The element before the node becomes the current one, so a later FindElement or
            // FindNextNode goes on from the right sibling.
            current_ = lastElement;
            child_ = 0;
            nodeType_ = type;
            nodeOffset_ = t.offset;
            nodeLength_ = t.length;
            return type;
        }
    }
}

namespace {
int bucketOf(QByteArrayView name)
{
    // Signed bytes are added with 32-bit wrap-around, so bytes above 0x7F are handled as well.
    // "ab" gives 97 + 98 = 195 and bucket 6; the result, 0 to 6, is used directly as an index.
    std::uint32_t sum = 0;
    for (char c : name)
        sum += std::uint32_t(std::int32_t(static_cast<signed char>(c)));
    return int(sum % 7);
}
}  // namespace

bool CXmlDocument::StorePosition(QByteArrayView name)
{
    if (name.isNull())
        return false;
    // Only the deepest record is stored, with a flag for its role: 2 for a child, 1 for the
    // current element, neither for a bare parent. RecallPosition derives the rest from the parent
    // links. For a text or comment node only the element position around it is kept.
    int record = parent_;
    int flags = 4;
    if (child_) {
        record = child_;
        flags |= 2;
    } else if (current_) {
        record = current_;
        flags |= 1;
    }
    if (!saved_)
        saved_ = std::make_unique<SavedBuckets>();
    QList<SavedPosition> &bucket = (*saved_)[std::size_t(bucketOf(name))];
    for (SavedPosition &entry : bucket) {
        if (!(entry.flags & 4) || entry.name == name) {
            entry = {name.toByteArray(), record, flags};
            return true;
        }
    }
    bucket.append({name.toByteArray(), record, flags});
    return true;
}

bool CXmlDocument::RecallPosition(QByteArrayView name)
{
    if (name.isNull() || !saved_)
        return false;
    for (const SavedPosition &entry : (*saved_)[std::size_t(bucketOf(name))]) {
        if (!(entry.flags & 4) || entry.name != name)
            continue;
        const int r = entry.record;
        // For a stored child, the current element is its parent and the parent is one level
        // further up.
        if (entry.flags & 2)
            SetPosition(rec(rec(r).parent).parent, rec(r).parent, r);
        else if (entry.flags & 1)
            SetPosition(rec(r).parent, r, 0);
        else
            SetPosition(r, 0, 0);
        return true;
    }
    return false;
}

void CXmlDocument::PurgeStoredPositions()
{
    if (!saved_)
        return;
    for (QList<SavedPosition> &bucket : *saved_)
        bucket.removeIf([this](const SavedPosition &entry) {
            // An entry must not lead RecallPosition to a freed record, so it goes when its record
            // does.
            return !(entry.flags & 4) || (rec(entry.record).flags & XRF_FREED);
        });
}

// ---------------------------------------------------------------------------
// Reading

QByteArray CXmlDocument::GetAttribute(QByteArrayView name) const
{
    return ReadAttribute(current_, name);
}

QByteArray CXmlDocument::ReadAttribute(int e, QByteArrayView name) const
{
    if (name.isNull())
        return {};
    int from, limit;
    if (nodeType_ == XNT_ELEMENT && isElement(e)) {
        from = rec(e).start + 1;
        // The limit leaves out the closing ">" so that the search stays within the tag. The view
        // begins at the start of text_, so token positions can be used as document offsets.
        limit = rec(e).start + rec(e).StartTagLength() - 1;
    } else if (e == current_ && nodeType_ == XNT_PI) {
        from = nodeOffset_ + 2;
        // For a processing instruction the range lies between "<?" and "?>", and its target takes
        // the place of the tag name.
        limit = nodeOffset_ + nodeLength_ - 2;
    } else {
        return {};
    }
    XmlCursor c(QByteArrayView(text_.constData(), limit), from);
    if (!XmlFindAttribute(c, name))
        return {};
    int start = c.tokenStart;
    int end = c.tokenEnd + 1;
    // The token includes its quotes: for "1" the start moves up and the exclusive end moves down
    // by one. The closing quote is tested because an unclosed value has none.
    if (c.quoted) {
        const char quote = text_[start];
        ++start;
        if (end > start && text_[end - 1] == quote)
            --end;
    }
    return DecodeText(QByteArrayView(text_.constData() + start, end - start));
}

QByteArray CXmlDocument::GetAttributeNameAt(int n) const
{
    int from, limit;
    if (nodeType_ == XNT_ELEMENT && isElement(current_)) {
        from = rec(current_).start + 1;
        limit = rec(current_).start + rec(current_).StartTagLength() - 1;
    } else if (nodeType_ == XNT_PI) {
        from = nodeOffset_ + 2;
        limit = nodeOffset_ + nodeLength_ - 2;
    } else {
        return {};
    }
    XmlCursor c(QByteArrayView(text_.constData(), limit), from);
    // n counts from 0. The null name makes XmlFindAttribute go by number, and a number past the
    // last attribute gives an empty result.
    if (n < 0 || !XmlFindAttribute(c, {}, n))
        return {};
    return text_.mid(c.tokenStart, c.tokenEnd - c.tokenStart + 1);
}

QByteArray CXmlDocument::GetElementName(int e) const
{
    if (!isElement(e))
        return {};
    return ScanElementName(e);
}

QByteArray CXmlDocument::GetCurrentNodeName() const
{
    switch (nodeType_) {
    case XNT_TEXT:
    case XNT_WHITESPACE:
        return "#text";
    case XNT_CDATA:
        return "#cdata-section";
    case XNT_COMMENT:
        return "#comment";
    case XNT_PI:
    case XNT_STRAY_END_TAG: {
        // Two bytes are skipped in both cases, "<?" or "</".
        XmlCursor c(QByteArrayView(text_.constData(), nodeOffset_ + nodeLength_), nodeOffset_ + 2);
        if (!XmlScanName(c))
            return {};
        return text_.mid(c.tokenStart, c.tokenEnd - c.tokenStart + 1);
    }
    case XNT_DOCTYPE: {
        const char *s = text_.constData();
        const int end = nodeOffset_ + nodeLength_;
        // The first loop passes the keyword behind "<!", the next the blanks, and the last takes
        // the name: <!DOCTYPE html> gives "html".
        int q = nodeOffset_ + 2;
        while (q < end && !isSpace(s[q]) && s[q] != '>' && s[q] != '[')
            ++q;
        while (q < end && isSpace(s[q]))
            ++q;
        const int start = q;
        while (q < end && !isSpace(s[q]) && s[q] != '>' && s[q] != '[')
            ++q;
        return text_.mid(start, q - start);
    }
    case XNT_ERROR:
        return {};
    default:
        return GetElementName(current_);
    }
}

QByteArray CXmlDocument::ReadContentText(int e) const
{
    if (e == current_ && nodeType_ != 0 && nodeType_ != XNT_ELEMENT) {
        const char *s = text_.constData() + nodeOffset_;
        const int n = nodeLength_;
        // The numbers are the delimiters' sizes: "<!--" and "-->" take 4 + 3, "<![CDATA[" and
        // "]]>" take 9 + 3. The length tests matter because the scanner accepts "<!-->", just 5
        // bytes long, as a comment.
        switch (nodeType_) {
        case XNT_COMMENT:
            return n >= 7 ? QByteArray(s + 4, n - 7) : QByteArray();
        case XNT_PI:
            return n >= 4 ? QByteArray(s + 2, n - 4) : QByteArray();
        case XNT_CDATA:
            return n >= 12 ? QByteArray(s + 9, n - 12) : QByteArray();
        case XNT_TEXT:
            return DecodeText(QByteArrayView(s, n));
        case XNT_STRAY_END_TAG:
            return n >= 3 ? QByteArray(s + 2, n - 3) : QByteArray();
        default:
            return QByteArray(s, n);
        }
    }
    if (!isElement(e))
        return {};
    const XmlRecord &r = rec(e);
    // An element with child elements has no plain text content and gives an empty result.
    if (r.firstChild || r.ContentLength() <= 0)
        return {};
    const QByteArrayView content(text_.constData() + r.ContentStart(), r.ContentLength());
    if (content.indexOf('<') < 0)
        return DecodeText(content);
    QByteArray out;
    XmlCursor c(content);
    XmlToken t;
    // Text is decoded and CDATA copied as it is, while comments, instructions and runs of white
    // space alone are left out. The content a<!--x-->b<![CDATA[<c>]]> gives "ab<c>".
    for (int kind; (kind = XmlScanToken(c, t)) != -2;) {
        if (kind == XNT_TEXT)
            out += DecodeText(content.sliced(t.offset, t.length));
        else if (kind == XNT_CDATA && t.length >= 12)
            out += content.sliced(t.offset + 9, t.length - 12);
    }
    return out;
}

QByteArray CXmlDocument::GetContentMarkup(int e) const
{
    if (!isElement(e) || rec(e).ContentLength() <= 0)
        return {};
    return text_.mid(rec(e).ContentStart(), rec(e).ContentLength());
}

QByteArray CXmlDocument::GetElementMarkup(int e) const
{
    if (!isElement(e))
        return {};
    const XmlRecord &r = rec(e);
    int end = r.End();
    // White space behind the element is included when markup or the end of the text follows it.
    // Before other text it is left out, as it is part of that text.
    int q = end;
    while (q < text_.size() && isSpace(text_[q]))
        ++q;
    if (q == text_.size() || text_[q] == '<')
        end = q;
    return text_.mid(r.start, end - r.start);
}

QByteArray CXmlDocument::GetElementPathText(int e) const
{
    QByteArray path;
    // Climbs from e to the top and puts each level in front of the path. The number counts earlier
    // siblings of the same name and is written from 2 on, so a third item in a list reads
    // /list/item[3].
    for (int x = e; isElement(x) && rec(x).StartTagLength() > 0; x = rec(x).parent) {
        const QByteArray name = ScanElementName(x);
        int rank = 1;
        for (int y = rec(rec(x).parent).firstChild; y && y != x; y = rec(y).nextSibling)
            if (ScanElementName(y) == name)
                ++rank;
        QByteArray level = "/" + name;
        if (rank >= 2)
            level += "[" + QByteArray::number(rank) + "]";
        path.prepend(level);
    }
    return path;
}

QByteArray CXmlDocument::EncodeText(QByteArrayView text, int flags)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 10 + 7);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        switch (c) {
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '&': {
            // With this flag something that already looks like a reference is copied whole:
            // "a&lt;b & c" becomes "a&lt;b &amp; c". Only the form is tested, a name or number
            // that ends in ";", not whether the name is known.
            if (flags & XIF_KEEP_REFS) {
                qsizetype q = i + 1;
                if (q < n && (isAsciiLetter(text[q]) || text[q] == '#' || text[q] == '_' || text[q] == ':')) {
                    ++q;
                    while (q < n
                           && (isAsciiLetter(text[q]) || (text[q] >= '0' && text[q] <= '9') || text[q] == '_'
                               || text[q] == ':' || text[q] == '-' || text[q] == '.'))
                        ++q;
                    if (q < n && text[q] == ';') {
                        out.append(text.sliced(i, q - i + 1));
                        // i now stands on the ";" and the break leaves the switch, so the "&amp;"
                        // below is not added.
                        i = q;
                        break;
                    }
                }
            }
            out.append("&amp;");
            break;
        }
        case '\'':
            out.append((flags & XIF_QUOTES) ? "&apos;" : "'");
            break;
        case '"':
            out.append((flags & XIF_QUOTES) ? "&quot;" : "\"");
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

// Replaces references in a single pass and does not look at its own output again, so "&amp;lt;"
// becomes "&lt;" and not "<". A negative length, or one beyond the text, means the whole text.
// Whatever is not recognised stays as written.
QByteArray CXmlDocument::DecodeText(QByteArrayView text, int length)
{
    const qsizetype n = (length < 0 || length > text.size()) ? text.size() : length;
    QByteArray out;
    out.reserve(n);
    const char *s = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] != '&') {
            out.append(s[i]);
            continue;
        }
        if (i + 1 < n && s[i + 1] == '#') {
            const bool hex = i + 2 < n && s[i + 2] == 'x';
            const qsizetype digitsFrom = i + (hex ? 3 : 2);
            qsizetype q = digitsFrom;
            while (q < n && (hex ? isHexDigit(s[q]) : (s[q] >= '0' && s[q] <= '9')))
                ++q;
            // In "&#x41;" the digits are "41", which gives "A", and i moves to the ";". A
            // reference without digits yields 0 and is refused below, so its characters are copied
            // as plain text.
            if (q < n && s[q] == ';' && q - digitsFrom <= 7) {
                const QByteArray digits(s + digitsFrom, q - digitsFrom);
                const unsigned value = unsigned(std::strtol(digits.constData(), nullptr, hex ? 16 : 10)) & 0xFFFF;
                // a lone surrogate has no form in the code page
                if (value != 0 && (value < 0xD800 || value > 0xDFFF)) {
                    appendCodeUnit(out, value);
                    i = q;
                    continue;
                }
            }
            out.append('&');
            continue;
        }
        static const struct {
            const char *name;
            char c;
        } named[] = {{"&lt;", '<'}, {"&amp;", '&'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
        bool done = false;
        for (const auto &ref : named) {
            const qsizetype len = qsizetype(std::strlen(ref.name));
            // The length test keeps the comparison inside the text when a reference is cut off at
            // its end.
            if (i + len <= n && std::memcmp(s + i, ref.name, std::size_t(len)) == 0) {
                out.append(ref.c);
                i += len - 1;
                done = true;
                break;
            }
        }
        if (!done)
            out.append('&');
    }
    return out;
}
