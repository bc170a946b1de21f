#pragma once

#include <memory>
#include <stdexcept>

#include <QList>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QVariant>

class CallLog;

// An error of the report components (a text that is no style document, a paper
// index out of range, a printer that refuses the job). Callers catch it as the
// forms caught the components' exceptions.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &Message() const { return message_; }

private:
    QString message_;
};

// One element of a style text or a template: its attributes in their written
// order (so a text read back comes out as it went in), its child elements and,
// for a leaf, its character data.
struct XmlElement {
    QString name;
    QList<QPair<QString, QString>> attributes;
    QList<std::shared_ptr<XmlElement>> children;
    QString text;

    bool hasAttribute(const QString &key) const;
    QString attribute(const QString &key, const QString &defaultValue = QString()) const;
    int intAttribute(const QString &key, int defaultValue = 0) const;
    // Replaces the value in place, or appends the attribute.
    void setAttribute(const QString &key, const QString &value);
    // The first child of that name; null when none.
    std::shared_ptr<XmlElement> child(const QString &childName) const;
    QList<std::shared_ptr<XmlElement>> childrenNamed(const QString &childName) const;
    std::shared_ptr<XmlElement> clone() const;
};

// Parses an XML text into its root element. A leading XML declaration is kept in
// *declaration. Throws ReportError for text that is not well-formed.
std::shared_ptr<XmlElement> parseXmlElement(const QString &text, QString *declaration = nullptr);
// The element as compact XML: no added white space, attributes in order, empty
// elements as <Name/>.
QString writeXmlElement(const XmlElement &element);

// Lengths of the documents: positions and sizes of objects are in twips
// (1/1440 inch); paper sizes are in centimetres, as the QBPaper element has them.
constexpr double kTwipsPerCm = 1440.0 / 2.54;

// Horizontal (1 left, 2 centre, 4 right) and vertical (0x10 top, 0x20 middle,
// 0x40 bottom) bits of an object's Align.
constexpr int kAlignLeft = 1, kAlignCenter = 2, kAlignRight = 4;
constexpr int kAlignTop = 0x10, kAlignMiddle = 0x20, kAlignBottom = 0x40;
constexpr int kDefaultAlign = kAlignLeft | kAlignMiddle;

// A text object "O" of a paper: a handle on the element inside its document.
// A null handle is what a paper returns for a name it does not have.
class QBTextObject {
public:
    QBTextObject() = default;
    QBTextObject(std::shared_ptr<XmlElement> element, std::shared_ptr<CallLog> log)
        : element_(std::move(element)), log_(std::move(log)) {}

    bool isNull() const { return !element_; }
    explicit operator bool() const { return !isNull(); }

    QString Name() const;
    void SetName(const QString &name);
    QString Text() const;
    void SetText(const QString &text);
    // The object's flag property; the printing form sets it to 0 before it fills.
    int Flag() const;
    void SetFlag(int flag);
    // First and second position coordinate (Left, Top) and size, in twips.
    int Left() const;
    void SetLeft(int v);
    int Top() const;
    void SetTop(int v);
    int Width() const;
    void SetWidth(int v);
    int Height() const;
    void SetHeight(int v);
    int Align() const;
    void SetAlign(int align);

    std::shared_ptr<XmlElement> element() const { return element_; }

private:
    void logSet(const QString &what, const QVariant &value) const;

    std::shared_ptr<XmlElement> element_;
    std::shared_ptr<CallLog> log_;
};

// The objects of one paper, in the paper's own order.
class QBObjectList {
public:
    QBObjectList() = default;
    QBObjectList(std::shared_ptr<XmlElement> paper, std::shared_ptr<CallLog> log)
        : paper_(std::move(paper)), log_(std::move(log)) {}

    int Count() const;
    // Index from 0; a null handle out of range.
    QBTextObject Item(int index) const;
    // Exact name first, else a name equal without regard to case; null when none.
    QBTextObject ItemByName(const QString &name) const;
    // Appends a new text object and returns it.
    QBTextObject Add(const QString &name, const QString &text, int left, int top, int width, int height);
    // Removes the object; false when it is not on this paper.
    bool Remove(const QBTextObject &object);

private:
    std::shared_ptr<XmlElement> paper_;
    std::shared_ptr<CallLog> log_;
};

// The whole style document: root "Papers" holding "Paper" elements, each with a
// "QBPaper" size element and its "O" objects; every other element and
// attribute is kept as read.
class QBDocument {
public:
    QBDocument();

    // Replaces the document with the text; an empty text gives a document without
    // papers. Throws ReportError for a text that is not a style document.
    void Load(const QString &text);
    QString Text() const;

    std::shared_ptr<XmlElement> root() const { return root_; }
    QList<std::shared_ptr<XmlElement>> papers() const;
    // Appends an empty A4 paper with that title.
    std::shared_ptr<XmlElement> addPaper(const QString &title);
    void removeAllPapers();

private:
    QString declaration_;
    std::shared_ptr<XmlElement> root_;
};

// Paper size of a Paper element in twips (A4 when it has no QBPaper size).
QSizeF paperSizeTwips(const XmlElement &paper);
