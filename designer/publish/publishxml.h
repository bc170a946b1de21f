#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

// The XML texts the web module receives. They are written with exactly the
// entity forms the module's tokens carry (&quot; &#xA; &gt; &lt; &amp;) and
// with CR LF line breaks, as the module's pages expect of the designer.

// An attribute value: & < > " escaped, a line feed as &#xA;.
QString XmlEscapeAttribute(const QString &value);
// Character data: & < > escaped, every line feed as CR LF.
QString XmlEscapeText(const QString &text);

// An element built in memory: attributes in the order set, children in the
// order appended. Text() is the element alone, no declaration and no white
// space between elements.
// Named apart from the report control's element type, which the designer links
// too: two types of one name in one program share their inline members.
struct PublishXmlElement {
    QString name;
    QList<std::pair<QString, QString>> attributes;
    QList<PublishXmlElement> children;

    explicit PublishXmlElement(const QString &n = QString()) : name(n) {}
    // Appends a new last child and returns it (valid until the next append).
    PublishXmlElement &Append(const QString &childName);
    // Sets an attribute; a second set of the same name replaces the value.
    void SetAttribute(const QString &attribute, const QString &value);
    QString Attribute(const QString &attribute) const;
    QString Text() const;
};

// A report file's text as the module stores it: the file parsed and written
// again (declaration with encoding GBK, elements, attributes, text, comments,
// CDATA and processing instructions in their order). Nothing when the file is
// not well-formed. A file declared as GBK (or GB2312, GB18030, CP936) is read
// as GBK, any other as its declaration says.
std::optional<QString> SerializeReportXml(const QByteArray &fileBytes);

// A report's text cut into the parts of one post: 51200 bytes each; one part
// when the text is at most that long, else length / 51200 + 1 parts, so a
// length that is a multiple above 51200 ends with an empty part.
QList<QByteArray> SplitReportText(const QByteArray &text);
inline constexpr qsizetype kReportPartBytes = 51200;
