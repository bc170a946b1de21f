/*
 * Turns XML text into a tree of shared XmlElement nodes, gives access to the papers and objects in
 * it, and writes the tree back as compact XML. QBDocument owns the root; QBObjectList and
 * QBTextObject keep no copies but point at nodes of the same tree, so a value set through a handle
 * shows up in the next Text(). All values live as attribute strings and are converted on each read
 * and write. Loading builds a fresh root, so handles taken earlier keep their old nodes alive but
 * no longer reach the document.
 */
#include "qbdocument.h"

#include <QXmlStreamReader>

#include "calllog.h"

bool XmlElement::hasAttribute(const QString &key) const
{
    for (const auto &a : attributes)
        if (a.first == key)
            return true;
    return false;
}

// The default stands in only for a missing attribute: one that is present but empty returns its
// empty string.
QString XmlElement::attribute(const QString &key, const QString &defaultValue) const
{
    for (const auto &a : attributes)
        if (a.first == key)
            return a.second;
    return defaultValue;
}

int XmlElement::intAttribute(const QString &key, int defaultValue) const
{
    bool ok = false;
    // A missing attribute arrives here as an empty string and fails the conversion like any bad
    // number, so both give the default. " 12 " reads as 12, while "12.5" is not an integer and
    // gives the default.
    const int v = attribute(key).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

void XmlElement::setAttribute(const QString &key, const QString &value)
{
    for (auto &a : attributes)
        if (a.first == key) {
            // Changing the value in place keeps the attribute's position, so an edit does not
            // reorder the written text.
            a.second = value;
            return;
        }
    attributes.append({key, value});
}

std::shared_ptr<XmlElement> XmlElement::child(const QString &childName) const
{
    for (const auto &c : children)
        if (c->name == childName)
            return c;
    return nullptr;
}

QList<std::shared_ptr<XmlElement>> XmlElement::childrenNamed(const QString &childName) const
{
    QList<std::shared_ptr<XmlElement>> out;
    for (const auto &c : children)
        if (c->name == childName)
            out.append(c);
    return out;
}

std::shared_ptr<XmlElement> XmlElement::clone() const
{
    auto copy = std::make_shared<XmlElement>();
    copy->name = name;
    copy->attributes = attributes;
    copy->text = text;
    // Children are cloned one by one because copying the list would only copy the pointers, and
    // edits to the copy would then reach the original.
    for (const auto &c : children)
        copy->children.append(c->clone());
    return copy;
}

std::shared_ptr<XmlElement> parseXmlElement(const QString &text, QString *declaration)
{
    // The declaration is cut from the raw text since the tree has no node for it. It is filled in
    // before parsing, so it may be set even when the parse then throws.
    if (declaration) {
        declaration->clear();
        const QString head = text.trimmed();
        if (head.startsWith(QLatin1String("<?xml"))) {
            const int end = head.indexOf(QLatin1String("?>"));
            if (end > 0)
                *declaration = head.left(end + 2);
        }
    }
    QXmlStreamReader reader(text);
    std::shared_ptr<XmlElement> root;
    // The elements still open, outermost first; the last one is the parent of whatever is read
    // next.
    QList<std::shared_ptr<XmlElement>> stack;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            auto e = std::make_shared<XmlElement>();
            e->name = reader.name().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                e->attributes.append({a.qualifiedName().toString(), a.value().toString()});
            if (stack.isEmpty())
                root = e;
            else
                stack.last()->children.append(e);
            stack.append(e);
        } else if (reader.isEndElement()) {
            // The reader reports an end only for an element it has started, so the stack cannot be
            // empty here.
            stack.removeLast();
        } else if (reader.isCharacters() && !reader.isWhitespace() && !stack.isEmpty()) {
            // Character data can arrive in several pieces, hence the append. Pieces of white space
            // alone are skipped, so the indentation of a formatted text does not become content.
            stack.last()->text += reader.text();
        }
    }
    // A syntax error also ends the loop, so it is checked only here, and the partly built tree is
    // dropped with the exception.
    if (reader.hasError() || !root)
        throw ReportError(QStringLiteral("文档格式错误（第 %1 行）：%2")
                              .arg(reader.lineNumber())
                              .arg(reader.hasError() ? reader.errorString() : QStringLiteral("没有内容")));
    return root;
}

namespace {

// Works through the source one character at a time, so the "&" of an inserted entity is never
// escaped again: "a<b&c" becomes "a&lt;b&amp;c".
QString escaped(const QString &s, bool inAttribute)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += inAttribute ? QLatin1String("&quot;") : QLatin1String("\""); break;
        // Line breaks inside attributes would be read back as blanks.
        case '\n': out += inAttribute ? QLatin1String("&#10;") : QLatin1String("\n"); break;
        // Escaped in text as well as in attributes, because an XML parser turns a bare carriage
        // return into a line feed.
        case '\r': out += QLatin1String("&#13;"); break;
        case '\t': out += inAttribute ? QLatin1String("&#9;") : QLatin1String("\t"); break;
        default: out += c;
        }
    }
    return out;
}

void write(const XmlElement &e, QString &out)
{
    out += QLatin1Char('<') + e.name;
    for (const auto &a : e.attributes)
        out += QLatin1Char(' ') + a.first + QLatin1String("=\"") + escaped(a.second, true) + QLatin1Char('"');
    // An element read as an opening and closing pair with nothing between is therefore written
    // back in the short form.
    if (e.children.isEmpty() && e.text.isEmpty()) {
        out += QLatin1String("/>");
        return;
    }
    out += QLatin1Char('>');
    // An element has a single text value, which goes out ahead of all its children.
    out += escaped(e.text, false);
    for (const auto &c : e.children)
        write(*c, out);
    out += QLatin1String("</") + e.name + QLatin1Char('>');
}

const QString kO = QStringLiteral("O");

}  // namespace

QString writeXmlElement(const XmlElement &element)
{
    QString out;
    write(element, out);
    return out;
}

// ---- text objects

QString QBTextObject::Name() const { return element_ ? element_->attribute(QStringLiteral("Name")) : QString(); }
// The getters answer a null handle with an empty or default value, but the setters use element_
// directly, so a handle from a lookup must be tested before it is written to.
void QBTextObject::SetName(const QString &name)
{
    element_->setAttribute(QStringLiteral("Name"), name);
    // The attribute has already changed, so the log entry carries the new name in its "O[...]"
    // prefix.
    logSet(QStringLiteral("Name"), name);
}
QString QBTextObject::Text() const { return element_ ? element_->attribute(QStringLiteral("Text")) : QString(); }
void QBTextObject::SetText(const QString &text)
{
    element_->setAttribute(QStringLiteral("Text"), text);
    logSet(QStringLiteral("Text"), text);
}
int QBTextObject::Flag() const { return element_ ? element_->intAttribute(QStringLiteral("Flag")) : 0; }
void QBTextObject::SetFlag(int flag)
{
    element_->setAttribute(QStringLiteral("Flag"), QString::number(flag));
    logSet(QStringLiteral("Flag"), flag);
}
int QBTextObject::Left() const { return element_ ? element_->intAttribute(QStringLiteral("Left")) : 0; }
void QBTextObject::SetLeft(int v)
{
    element_->setAttribute(QStringLiteral("Left"), QString::number(v));
    logSet(QStringLiteral("Left"), v);
}
int QBTextObject::Top() const { return element_ ? element_->intAttribute(QStringLiteral("Top")) : 0; }
void QBTextObject::SetTop(int v)
{
    element_->setAttribute(QStringLiteral("Top"), QString::number(v));
    logSet(QStringLiteral("Top"), v);
}
int QBTextObject::Width() const { return element_ ? element_->intAttribute(QStringLiteral("Width")) : 0; }
void QBTextObject::SetWidth(int v)
{
    element_->setAttribute(QStringLiteral("Width"), QString::number(v));
    logSet(QStringLiteral("Width"), v);
}
int QBTextObject::Height() const { return element_ ? element_->intAttribute(QStringLiteral("Height")) : 0; }
void QBTextObject::SetHeight(int v)
{
    element_->setAttribute(QStringLiteral("Height"), QString::number(v));
    logSet(QStringLiteral("Height"), v);
}
int QBTextObject::Align() const
{
    // A null handle and an object without the attribute both read as kDefaultAlign, 1 | 0x20 = 33.
    return element_ ? element_->intAttribute(QStringLiteral("Align"), kDefaultAlign) : kDefaultAlign;
}
void QBTextObject::SetAlign(int align)
{
    element_->setAttribute(QStringLiteral("Align"), QString::number(align));
    logSet(QStringLiteral("Align"), align);
}

void QBTextObject::logSet(const QString &what, const QVariant &value) const
{
    // Both values go into one arg call, so a "%2" inside an object's name is not taken for a
    // placeholder.
    if (log_)
        log_->set(QStringLiteral("O[%1].%2").arg(Name(), what), value);
}

// ---- object lists

int QBObjectList::Count() const
{
    return paper_ ? int(paper_->childrenNamed(kO).size()) : 0;
}

QBTextObject QBObjectList::Item(int index) const
{
    if (!paper_)
        return {};
    // The index counts "O" children only: in a paper holding QBPaper, O, O, index 0 is the first
    // O.
    const auto objects = paper_->childrenNamed(kO);
    if (index < 0 || index >= objects.size())
        return {};
    return QBTextObject(objects.at(index), log_);
}

QBTextObject QBObjectList::ItemByName(const QString &name) const
{
    if (!paper_)
        return {};
    // Two passes let an exact match win over an earlier one that differs in case: with "total"
    // before "Total", asking for "Total" gives the second. Among equal names the first in paper
    // order is returned.
    const auto objects = paper_->childrenNamed(kO);
    for (const auto &o : objects)
        if (o->attribute(QStringLiteral("Name")) == name)
            return QBTextObject(o, log_);
    for (const auto &o : objects)
        if (o->attribute(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0)
            return QBTextObject(o, log_);
    return {};
}

// Needs a list that has a paper. Names are not checked for duplicates, so ItemByName goes on
// finding an earlier object of the same name.
QBTextObject QBObjectList::Add(const QString &name, const QString &text, int left, int top, int width, int height)
{
    auto o = std::make_shared<XmlElement>();
    o->name = kO;
    o->attributes = {{QStringLiteral("Name"), name},
                     {QStringLiteral("Text"), text},
                     {QStringLiteral("Left"), QString::number(left)},
                     {QStringLiteral("Top"), QString::number(top)},
                     {QStringLiteral("Width"), QString::number(width)},
                     {QStringLiteral("Height"), QString::number(height)},
                     {QStringLiteral("BorderStyle"), QStringLiteral("1")},
                     {QStringLiteral("BorderDirection"), QStringLiteral("15")},
                     {QStringLiteral("BorderColor"), QStringLiteral("0")}};
    paper_->children.append(o);
    if (log_)
        log_->call(QStringLiteral("Objects.Add"), {name, text, left, top, width, height});
    return QBTextObject(o, log_);
}

bool QBObjectList::Remove(const QBTextObject &object)
{
    if (!paper_ || object.isNull())
        return false;
    // Compares pointers, not contents, so a clone or another object of the same name is not
    // removed. The caller's handle keeps the element alive, which is why its name can still be
    // logged.
    const bool removed = paper_->children.removeOne(object.element());
    if (removed && log_)
        log_->call(QStringLiteral("Objects.Remove"), {object.Name()});
    return removed;
}

// ---- document

QBDocument::QBDocument()
{
    // Takes the empty branch of Load, so root_ is set from the start; the other methods use it
    // without a null check.
    Load(QString());
}

void QBDocument::Load(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        declaration_.clear();
        root_ = std::make_shared<XmlElement>();
        root_->name = QStringLiteral("Papers");
        return;
    }
    QString declaration;
    auto root = parseXmlElement(text, &declaration);
    if (root->name != QLatin1String("Papers"))
        throw ReportError(QStringLiteral("不是打印样式：根元素是 %1").arg(root->name));
    // Members are assigned only after the parse and the root check have passed, so a text that
    // throws leaves the current document as it was.
    declaration_ = declaration;
    root_ = root;
}

QString QBDocument::Text() const
{
    return declaration_ + writeXmlElement(*root_);
}

QList<std::shared_ptr<XmlElement>> QBDocument::papers() const
{
    return root_->childrenNamed(QStringLiteral("Paper"));
}

std::shared_ptr<XmlElement> QBDocument::addPaper(const QString &title)
{
    // The new id is one above the highest in use, so gaps are not refilled: ids 1 and 5 give 6. A
    // missing or non-numeric id counts as 0, and the first paper gets 1.
    int id = 0;
    for (const auto &p : papers())
        id = qMax(id, p->intAttribute(QStringLiteral("id")));
    auto paper = std::make_shared<XmlElement>();
    paper->name = QStringLiteral("Paper");
    paper->attributes = {{QStringLiteral("id"), QString::number(id + 1)}, {QStringLiteral("title"), title}};
    auto size = std::make_shared<XmlElement>();
    size->name = QStringLiteral("QBPaper");
    size->attributes = {{QStringLiteral("Width"), QStringLiteral("21")}, {QStringLiteral("Height"), QStringLiteral("29.7")}};
    paper->children.append(size);
    root_->children.append(paper);
    return paper;
}

void QBDocument::removeAllPapers()
{
    // Other children of the root stay in place and are still written by Text().
    root_->children.removeIf([](const std::shared_ptr<XmlElement> &e) { return e->name == QLatin1String("Paper"); });
}

QSizeF paperSizeTwips(const XmlElement &paper)
{
    // Each side falls back on its own when missing, unreadable or not above zero: Width "10"
    // without a Height gives 10 by 29.7 cm. The full default of 21 by 29.7 cm comes to about
    // 11905.5 by 16837.8 twips.
    double w = 21, h = 29.7;
    if (const auto size = paper.child(QStringLiteral("QBPaper"))) {
        bool okW = false, okH = false;
        const double sw = size->attribute(QStringLiteral("Width")).toDouble(&okW);
        const double sh = size->attribute(QStringLiteral("Height")).toDouble(&okH);
        if (okW && sw > 0)
            w = sw;
        if (okH && sh > 0)
            h = sh;
    }
    return QSizeF(w * kTwipsPerCm, h * kTwipsPerCm);
}
