/*
 * Produces XML text along two paths that share one escaping routine, appendEscaped. A
 * PublishXmlElement tree is filled through Append and SetAttribute and then rendered recursively
 * by Text(). A report file is instead streamed token by token through QXmlStreamReader and written
 * out again, so its own choice of entity forms and line breaks gives way to one fixed form.
 * SplitReportText works on bytes and cuts a text into parts of limited size.
 */
#include "publishxml.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include "gbk.h"

namespace {

// The escaping of an attribute value or of character data, appended to out.
void appendEscaped(QString &out, QStringView value, bool attribute)
{
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"':
            if (attribute)
                out += QLatin1String("&quot;");
            else
                out += c;
            break;
        // XML parsers turn a raw CR LF into a single LF, so adding the CR here does not double it.
        // In an attribute a raw line break would be read back as a space, hence the reference.
        case u'\n': out += attribute ? QLatin1String("&#xA;") : QLatin1String("\r\n"); break;
        // A parsed value holds these only when the file wrote them as
        // references; written raw they would be read back as spaces.
        case u'\r':
            if (attribute)
                out += QLatin1String("&#xD;");
            else
                out += c;
            break;
        case u'\t':
            if (attribute)
                out += QLatin1String("&#x9;");
            else
                out += c;
            break;
        default: out += c;
        }
    }
}

}  // namespace

QString XmlEscapeAttribute(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    appendEscaped(out, value, true);
    return out;
}

QString XmlEscapeText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text, false);
    return out;
}

// Children are stored by value, so a growing list may move them; that is why an earlier returned
// reference must not be kept across appends to the same parent.
PublishXmlElement &PublishXmlElement::Append(const QString &childName)
{
    children.append(PublishXmlElement(childName));
    return children.last();
}

// A replaced value keeps its first position: setting A, then B, then A again still writes A before
// B.
void PublishXmlElement::SetAttribute(const QString &attribute, const QString &value)
{
    for (auto &[n, v] : attributes)
        if (n == attribute) {
            v = value;
            return;
        }
    attributes.append({attribute, value});
}

// A missing attribute gives a null string, which isEmpty() cannot tell from an attribute set to
// empty text.
QString PublishXmlElement::Attribute(const QString &attribute) const
{
    for (const auto &[n, v] : attributes)
        if (n == attribute)
            return v;
    return QString();
}

// Only attribute values are escaped; element and attribute names are written as they are and must
// already be valid XML names.
QString PublishXmlElement::Text() const
{
    QString out = u'<' + name;
    for (const auto &[n, v] : attributes)
        out += u' ' + n + QLatin1String("=\"") + XmlEscapeAttribute(v) + u'"';
    if (children.isEmpty())
        return out + QLatin1String("/>");
    out += u'>';
    for (const PublishXmlElement &child : children)
        out += child.Text();
    return out + QLatin1String("</") + name + u'>';
}

namespace {

// For passages copied without escaping, such as comments and CDATA, where a reference would be
// read as plain characters.
QString crlf(QString text) { return text.replace(u'\n', QLatin1String("\r\n")); }

}  // namespace

std::optional<QString> SerializeReportXml(const QByteArray &fileBytes)
{
    // Reports are serialised on several threads at once: each has its own.
    static thread_local const QRegularExpression declared(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    // The name is needed before any decoding, and Latin-1 maps every byte, so the search cannot
    // fail on the file's characters. Without a match the string is empty and the reader works out
    // the encoding itself.
    const QString encoding =
        declared.match(QString::fromLatin1(fileBytes.left(256))).captured(1).toUpper();
    QXmlStreamReader reader;
    if (encoding == QLatin1String("GBK") || encoding == QLatin1String("GB2312")
        || encoding == QLatin1String("GB18030") || encoding == QLatin1String("CP936"))
        reader.addData(gbk::decode(fileBytes));
    else
        reader.addData(fileBytes);

    QString out;
    // Written once, in place: a report of megabytes is not copied piece by piece.
    out.reserve(fileBytes.size() + fileBytes.size() / 8 + 64);
    // Whether an element is empty is known only at the next token: content closes the tag first,
    // while an immediate end tag makes it self-closing.
    bool openTag = false;  // a start tag waits for its ">" or "/>"
    auto closeTag = [&] {
        if (openTag)
            out += u'>';
        openTag = false;
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // A file without a declaration gets none. The result is still a QString, so the GBK
            // stated here becomes true only when the caller encodes it that way.
            if (!reader.documentVersion().isEmpty()) {
                out += QLatin1String("<?xml version=\"") + reader.documentVersion().toString()
                    + QLatin1String("\" encoding=\"GBK\"");
                if (reader.isStandaloneDocument())
                    out += QLatin1String(" standalone=\"yes\"");
                out += QLatin1String("?>\r\n");
            }
            break;
        case QXmlStreamReader::DTD:
            out += crlf(reader.text().toString());
            break;
        case QXmlStreamReader::StartElement: {
            closeTag();
            out += u'<';
            out += reader.qualifiedName();
            // The reader reports namespace declarations apart from the attributes; without this
            // loop prefixes would be left undeclared. They are written before the attributes,
            // wherever the file had them.
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
                out += ns.prefix().isEmpty() ? QStringLiteral(" xmlns") : QStringLiteral(" xmlns:") + ns.prefix().toString();
                out += QLatin1String("=\"");
                appendEscaped(out, ns.namespaceUri(), true);
                out += u'"';
            }
            for (const QXmlStreamAttribute &a : reader.attributes()) {
                out += u' ';
                out += a.qualifiedName();
                out += QLatin1String("=\"");
                appendEscaped(out, a.value(), true);
                out += u'"';
            }
            openTag = true;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (openTag) {
                out += QLatin1String("/>");
            } else {
                out += QLatin1String("</");
                out += reader.qualifiedName();
                out += u'>';
            }
            // Needed after a self-closed child too: the parent's end tag comes next and must be
            // written in full.
            openTag = false;
            break;
        case QXmlStreamReader::Characters:
            closeTag();
            if (reader.isCDATA())
                out += QLatin1String("<![CDATA[") + crlf(reader.text().toString()) + QLatin1String("]]>");
            else
                appendEscaped(out, reader.text(), false);
            break;
        case QXmlStreamReader::Comment:
            closeTag();
            out += QLatin1String("<!--") + crlf(reader.text().toString()) + QLatin1String("-->");
            break;
        case QXmlStreamReader::ProcessingInstruction:
            closeTag();
            out += QLatin1String("<?") + reader.processingInstructionTarget().toString();
            if (!reader.processingInstructionData().isEmpty())
                out += u' ' + crlf(reader.processingInstructionData().toString());
            out += QLatin1String("?>");
            break;
        case QXmlStreamReader::EntityReference:
            // An entity the reader cannot resolve would be lost on the way.
            return std::nullopt;
        default:
            break;
        }
    }
    // atEnd() is also true after an error, so leaving the loop does not prove the document was
    // complete; the partial output is dropped here.
    if (reader.hasError())
        return std::nullopt;
    return out;
}

// A cut may fall inside a two-byte character, so parts are to be joined in order before decoding.
QList<QByteArray> SplitReportText(const QByteArray &text)
{
    const qsizetype count = text.size() <= kReportPartBytes ? 1 : text.size() / kReportPartBytes + 1;
    QList<QByteArray> parts;
    parts.reserve(count);
    // The last part takes whatever remains: for 150000 bytes the count is 2 + 1 = 3, and the third
    // part starts at 102400 and holds 47600.
    for (qsizetype i = 0; i < count; ++i)
        parts.append(text.mid(i * kReportPartBytes, i + 1 < count ? kReportPartBytes : -1));
    return parts;
}
