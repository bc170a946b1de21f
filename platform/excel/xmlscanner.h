#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// A forward scanner over the UTF-8 XML of a workbook part. The worksheets and
// shared strings of a large import hold millions of small elements, and a
// general reader spends most of its time building attribute lists and names
// the import never looks at; this one hands out views into the text and
// decodes only what is asked for.
//
// It checks what a reader of such parts must: tags nest and close, attribute
// values are quoted, entities are the five predefined ones or character
// references. A document type declaration is refused (a workbook part never
// has one, and it is the way to entity expansion). UTF-16 input is converted
// first.
class XmlScanner {
public:
    enum Token { StartElement, EndElement, Text, EndDocument, Invalid };

    explicit XmlScanner(QByteArray data);

    // The next token; EndDocument at a well-formed end, Invalid (for good) at
    // the first fault. An empty element <a/> gives StartElement then EndElement.
    Token next();

    // The element's local name (without prefix) at StartElement and EndElement.
    QByteArrayView name() const { return name_; }
    // The raw value (entities left as they are) of the current start
    // element's attribute of this local name; null when it has none.
    QByteArrayView rawAttribute(QByteArrayView localName) const;

    // From a StartElement: the decoded text of all the element's text (CDATA
    // sections as they stand), child elements included, read up to its end.
    QString readElementText();
    // From a StartElement: reads up to its end.
    void skipElement();

    QString errorString() const { return error_; }

private:
    Token fail(const char *why);
    bool parseStartTag();
    static QByteArrayView localOf(QByteArrayView qualified);
    static bool appendDecoded(QByteArrayView raw, QString &out);

    QByteArray data_;
    const char *p_ = nullptr;
    const char *end_ = nullptr;
    QByteArrayView name_;
    QByteArrayView text_;
    bool cdata_ = false;
    bool pendingEnd_ = false;  // an empty element's end still to give
    struct Attribute {
        QByteArrayView name;
        QByteArrayView value;
    };
    QList<Attribute> attributes_;
    QList<QByteArrayView> open_;  // qualified names of the open elements
    bool seenRoot_ = false;
    bool failed_ = false;
    QString error_;
};
