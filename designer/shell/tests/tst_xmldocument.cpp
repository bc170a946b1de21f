/*
 * Exercises CXmlDocument through its public calls: small texts pin down messages, records and
 * positions, and generated ones pin down broken and very large input. Data passes from a byte
 * string through SetDocumentText or LoadFromFile into records linked by index, which the tests
 * then read directly or through the current, parent and child positions. Two helpers turn those
 * records into something comparable: a readable tree for small documents, and plain counts for
 * large ones. The tests share no state; those that need a document build their own, so they can
 * run alone or in another order.
 */
#include <QtTest>

#include "cxmldocument.h"

// Parsing, navigation, reading and files of the designer's XML document.

namespace {

// The element tree as text: names with their children in brackets, siblings
// separated by commas; an unended element is marked with "!".
QByteArray tree(const CXmlDocument &d, int parent = 0)
{
    // Record 0 stands for the document itself, so the default parent lists the top-level elements,
    // and index 0 in a link means "none". For "<a><b></a>" the result is "a(b!)". The function
    // calls itself once per nesting level, so it suits only shallow documents; deep ones go
    // through shapeOf().
    QByteArray out;
    for (int e = d.Record(parent).firstChild; e; e = d.Record(e).nextSibling) {
        if (!out.isEmpty())
            out += ",";
        out += d.GetElementName(e);
        if (d.Record(e).flags & XRF_UNENDED)
            out += "!";
        if (d.Record(e).firstChild)
            out += "(" + tree(d, e) + ")";
    }
    return out;
}

// Counts of the element records, walked without recursion; false when a link is
// wrong (a child whose parent is not the element it hangs under).
struct Shape {
    // The counts must start at zero because shapeOf() only adds to them. A top-level element has
    // depth 1, so maxDepth stays 0 only when there are no elements.
    int elements = 0;
    int topLevel = 0;
    int unended = 0;
    int maxDepth = 0;
};
bool shapeOf(const CXmlDocument &d, Shape &shape)
{
    // The path holds the open ancestors, starting with the document record. An explicit vector
    // replaces the call stack, so nesting thousands deep cannot overflow it.
    std::vector<int> path{0};
    int e = d.Record(0).firstChild;
    while (!path.empty()) {
        if (!e) {
            // A sibling chain has ended: go on with the sibling of the element that was entered
            // last. When the path is down to record 0 there is no sibling to follow, so e becomes
            // 0, the pop empties the path and the loop ends.
            e = path.back() ? d.Record(path.back()).nextSibling : 0;
            path.pop_back();
            continue;
        }
        const XmlRecord &r = d.Record(e);
        // On failure the counts cover only the elements met so far, so callers must look at the
        // return value before they use the shape.
        if (r.parent != path.back())
            return false;
        ++shape.elements;
        shape.topLevel += path.size() == 1;
        shape.unended += bool(r.flags & XRF_UNENDED);
        // The size is taken before the push: a child of the document sees a path of 1, its own
        // child a path of 2.
        shape.maxDepth = std::max(shape.maxDepth, int(path.size()));
        path.push_back(e);
        e = r.firstChild;
    }
    return true;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself
// but fills the table for the slot of the same name, which then runs once per row.
class TestXmlDocument : public QObject {
    Q_OBJECT
private slots:
    void freshDocumentIsEmpty()
    {
        CXmlDocument d;
        // A document that was never given a text reports the same message as one that was given an
        // empty text, see the "empty" row below.
        QCOMPARE(d.Message(), QByteArray("Empty document"));
        QVERIFY(!d.CheckWellFormed());
        QVERIFY(!d.FindElement());
    }

    void parseMessages_data()
    {
        // Column names and types must agree with the QFETCH lines of parseMessages(), and the
        // values of a row must come in column order; a mismatch shows up only at run time.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<QByteArray>("elements");

        QTest::newRow("empty") << QByteArray() << QByteArray("Empty document") << false << QByteArray();
        QTest::newRow("two roots") << QByteArray("<a/><b/>") << QByteArray("Root element has sibling") << false
                                   << QByteArray("a,b");
        QTest::newRow("comment only") << QByteArray("<!--x-->") << QByteArray("No root element") << false
                                      << QByteArray();
        // The end tag begins at offset 6, yet the message says 7: a mismatch is counted from the
        // slash. The start tag is counted from its "<", here 3.
        QTest::newRow("mismatch")
            << QByteArray("<a><b></a>")
            << QByteArray("End tag 'a' at offset 7 does not match start tag 'b' at offset 3") << false
            << QByteArray("a(b!)");
        QTest::newRow("children of an unended element follow it")
            << QByteArray("<r><u><c1/><c2/></r>")
            << QByteArray("End tag 'r' at offset 17 does not match start tag 'u' at offset 3") << false
            << QByteArray("r(u!,c1,c2)");
        QTest::newRow("not ended") << QByteArray("<r>x") << QByteArray("Element 'r' at offset 0 not ended")
                                   << false << QByteArray("r!");
        // the children of the unended root end up beside it, which the root check reports
        QTest::newRow("open at the end") << QByteArray("<r><a><b/><c/>") << QByteArray("Root element has sibling")
                                         << false << QByteArray("r!,a!,b,c");
        // Unlike a mismatch, a stray end tag is reported at its "<": <r> takes 0 to 2 and <a/> 3
        // to 6, so </x> is at 7. It closes nothing, and b still becomes a child of r.
        QTest::newRow("stray end tag") << QByteArray("<r><a/></x><b/></r>")
                                       << QByteArray("No start tag for end tag 'x' at offset 7") << false
                                       << QByteArray("r(a,b)");
        // The stray </x> comes first and keeps its message, although </p> later finds u still
        // open. The later problem still shows in the tree, where u is marked as unended and b
        // stands beside it.
        QTest::newRow("first problem only") << QByteArray("<r></x><p><u><b/></p><d/></r>")
                                            << QByteArray("No start tag for end tag 'x' at offset 3") << false
                                            << QByteArray("r(p(u!,b),d)");
        QTest::newRow("bad tag character") << QByteArray("<r><1/></r>")
                                           << QByteArray("Incorrect tag name character at offset 3") << false
                                           << QByteArray("r");
        QTest::newRow("bad declaration") << QByteArray("<r><!x></r>") << QByteArray("Incorrect ! tag at offset 3")
                                         << false << QByteArray("r");
        QTest::newRow("bad comment") << QByteArray("<r><!-x></r>")
                                     << QByteArray("Incorrect comment tag at offset 3") << false << QByteArray("r");
        QTest::newRow("bad section") << QByteArray("<r><![x]></r>") << QByteArray("Incorrect tag at offset 3")
                                     << false << QByteArray("r");
        QTest::newRow("comment unterminated") << QByteArray("<r/><!-- x")
                                              << QByteArray("Comment at offset 4 unterminated") << false
                                              << QByteArray("r");
        // The root is left open as well, but the section's message stands because that problem
        // came up first.
        QTest::newRow("cdata unterminated") << QByteArray("<r><![CDATA[x")
                                            << QByteArray("CDATA Section at offset 3 unterminated") << false
                                            << QByteArray("r!");
        QTest::newRow("instruction unterminated") << QByteArray("<r/><?pi x")
                                                  << QByteArray("Processing instruction at offset 4 unterminated")
                                                  << false << QByteArray("r");
        // The quote is never closed, so the ">" belongs to the attribute value and the tag has no
        // end. No record is made for x, which is why only r is listed.
        QTest::newRow("start tag unterminated") << QByteArray("<r/><x a='>")
                                                << QByteArray("Element tag at offset 4 unterminated") << false
                                                << QByteArray("r");
        QTest::newRow("end tag unterminated") << QByteArray("<r></r")
                                              << QByteArray("Element end tag at offset 3 unterminated") << false
                                              << QByteArray("r!");
        QTest::newRow("doctype unterminated") << QByteArray("<r/><!DOCTYPE x")
                                              << QByteArray("Doctype at offset 4 unterminated") << false
                                              << QByteArray("r");
        // The quoted ">", the one in the comment and the one closing <e> must not end the doctype;
        // it runs on to the "]>". Line breaks around the root do not harm well-formedness.
        QTest::newRow("prolog and doctype")
            << QByteArray("<?xml version=\"1.0\"?>\r\n<!DOCTYPE r [<!ENTITY x \"y>\"><!-- > --><e>]>\r\n<r/>\r\n")
            << QByteArray() << true << QByteArray("r");
        QTest::newRow("quoted >") << QByteArray("<r a=\"x>y\" b='>'><c/></r>") << QByteArray() << true
                                  << QByteArray("r(c)");
        // The slash is read as part of the unquoted value, so <a x=1/> is a start tag without an
        // end and b is first read as its child. When </r> arrives, a becomes unended and b moves
        // up beside it.
        QTest::newRow("slash after unquoted value") << QByteArray("<r><a x=1/><b/></r>")
                                                    << QByteArray("End tag 'r' at offset 16 does not match "
                                                                  "start tag 'a' at offset 3")
                                                    << false << QByteArray("r(a!,b)");
    }
    void parseMessages()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, message);
        QFETCH(bool, wellFormed);
        QFETCH(QByteArray, elements);
        CXmlDocument d;
        // SetDocumentText returns the same verdict that CheckWellFormed gives afterwards. The text
        // itself is kept byte for byte even when parsing fails, which the last comparison of this
        // test relies on.
        QCOMPARE(d.SetDocumentText(text), wellFormed);
        QCOMPARE(d.Message(), message);
        QCOMPARE(d.CheckWellFormed(), wellFormed);
        QCOMPARE(tree(d), elements);
        QCOMPARE(d.Text(), text);
    }

    void recordsOfAMismatch()
    {
        CXmlDocument d;
        d.SetDocumentText("<a><b></a>");
        QVERIFY(d.FindElement("a"));
        const XmlRecord &a = d.Record(d.CurrentPosition());
        QCOMPARE(a.start, 0);
        // The length spans the whole element with both tags: 3 bytes for <a>, 3 for <b> and 4 for
        // </a>.
        QCOMPARE(a.length, 10);
        QCOMPARE(a.StartTagLength(), 3);
        QCOMPARE(a.EndTagLength(), 4);
        QVERIFY(d.FindChildElement("b"));
        const XmlRecord &b = d.Record(d.ChildPosition());
        QCOMPARE(b.start, 3);
        // An unended element covers its start tag only, so its end tag length is 0 and it holds no
        // content of its own.
        QCOMPARE(b.length, 3);
        QCOMPARE(b.EndTagLength(), 0);
        QVERIFY(b.flags & XRF_UNENDED);
        // The problem is also flagged on the document record, not just on the element that caused
        // it.
        QVERIFY(d.Record(0).flags & XRF_ILL_FORMED);
    }

    void navigation()
    {
        CXmlDocument d;
        QVERIFY(d.SetDocumentText("<r><i a=\"1\"/><i a=\"2\"/></r>"));
        QVERIFY(d.FindElement("r"));
        QVERIFY(d.FindChildElement("i"));
        const int first = d.ChildPosition();
        QVERIFY(d.FindChildElement("i"));
        const int second = d.ChildPosition();
        // Each search goes on after the child found before. The failed one leaves the child
        // position where it was, and EnterElement below depends on that to enter the second item.
        QVERIFY(!d.FindChildElement("i"));
        QCOMPARE(d.ReadAttribute(first, "a"), QByteArray("1"));
        QCOMPARE(d.ReadAttribute(second, "a"), QByteArray("2"));
        QCOMPARE(d.GetElementPathText(first), QByteArray("/r/i"));
        // The path gives an index only from the second element of the same name on; the first one
        // is written without [1].
        QCOMPARE(d.GetElementPathText(second), QByteArray("/r/i[2]"));

        QVERIFY(d.EnterElement());
        // Entering shifts the positions down one level: the former current element becomes the
        // parent and the former child becomes current. Leaving shifts them back, so the entered
        // element is the child again.
        QCOMPARE(d.ParentPosition(), d.Record(second).parent);
        QCOMPARE(d.CurrentPosition(), second);
        QCOMPARE(d.GetAttribute("a"), QByteArray("2"));
        QVERIFY(d.LeaveElement());
        QCOMPARE(d.ParentPosition(), 0);
        QCOMPARE(d.ChildPosition(), second);
        QCOMPARE(d.GetElementName(d.CurrentPosition()), QByteArray("r"));
        // The parent is now the document, and there is no level above it to return to.
        QVERIFY(!d.LeaveElement());

        // saved positions
        QVERIFY(d.StorePosition("spot"));
        QVERIFY(!d.FindChildElement());  // nothing after the last child
        d.ResetPosition();
        QVERIFY(d.StorePosition("top"));
        QVERIFY(d.FindElement());
        QVERIFY(d.StorePosition("top"));  // the later position wins
        QVERIFY(d.RecallPosition("spot"));
        QCOMPARE(d.ChildPosition(), second);
        QVERIFY(d.RecallPosition("top"));
        QCOMPARE(d.GetElementName(d.CurrentPosition()), QByteArray("r"));
        QCOMPARE(d.ChildPosition(), 0);
        QVERIFY(!d.RecallPosition("never"));
        // A position needs a name; an empty one is refused.
        QVERIFY(!d.StorePosition({}));
    }

    void nameMatching_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("found");
        // The wanted name counts only up to a slash, bracket, blank or equals sign, so "item[2]"
        // looks for "item". What comes before must match in full and in case.
        QTest::newRow("exact") << QByteArray("item") << true;
        QTest::newRow("slash") << QByteArray("item/sub") << true;
        QTest::newRow("bracket") << QByteArray("item[2]") << true;
        QTest::newRow("blank") << QByteArray("item x") << true;
        QTest::newRow("equals") << QByteArray("item=1") << true;
        QTest::newRow("longer") << QByteArray("items") << false;
        QTest::newRow("shorter") << QByteArray("ite") << false;
        QTest::newRow("case") << QByteArray("Item") << false;
        // An empty name matches nothing, whereas FindElement() without an argument, as in
        // attributes(), takes the element whatever its name.
        QTest::newRow("empty") << QByteArray("") << false;
    }
    void nameMatching()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, found);
        CXmlDocument d;
        d.SetDocumentText("<item/>");
        QCOMPARE(d.FindElement(name), found);
    }

    void attributes()
    {
        CXmlDocument d;
        // One tag holds the accepted spellings: single quotes, no quotes, no value, blanks around
        // the equals sign and an empty value. The blank before "/>" must not yield a further
        // attribute.
        QVERIFY(d.SetDocumentText("<e a='x' b=y c d = \"q&lt;&amp;\" f=\"\" />"));
        QVERIFY(d.FindElement());
        QCOMPARE(d.GetAttribute("a"), QByteArray("x"));
        QCOMPARE(d.GetAttribute("b"), QByteArray("y"));
        QCOMPARE(d.GetAttribute("c"), QByteArray("c"));  // no value: its own name
        QCOMPARE(d.GetAttribute("d"), QByteArray("q<&"));
        QCOMPARE(d.GetAttribute("f"), QByteArray(""));
        QCOMPARE(d.GetAttribute("missing"), QByteArray());
        QCOMPARE(d.GetAttribute({}), QByteArray());
        // The last entry is one past the five attributes, where the name comes back empty.
        const QList<QByteArray> names{"a", "b", "c", "d", "f", ""};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(d.GetAttributeNameAt(i), names[i]);
    }

    void contentAndNodes()
    {
        CXmlDocument d;
        // The text puts one node of nearly every kind directly inside r. The stray </x> makes the
        // document ill-formed, so the result of SetDocumentText is not tested here.
        d.SetDocumentText(
            "<r>t1>t2<!--c--><?p x=\"1\"?><a>a &amp; b</a><![CDATA[<d>]]></x>\r\n<b>x<!--c--><![CDATA[<y>]]>z &gt;</b></r>");
        QVERIFY(d.FindElement());
        QCOMPARE(d.ReadContentText(d.CurrentPosition()), QByteArray());  // has children
        QVERIFY(d.EnterElement());

        struct Expected {
            int type;
            QByteArray name;
            QByteArray content;
        };
        // Text is cut after a literal ">", hence "t1>" and "t2". References are decoded in text
        // but CDATA is taken as it stands. The content of b joins its text and CDATA and leaves
        // its comment out.
        const QList<Expected> nodes{
            {XNT_TEXT, "#text", "t1>"},
            {XNT_TEXT, "#text", "t2"},
            {XNT_COMMENT, "#comment", "c"},
            {XNT_PI, "p", "p x=\"1\""},
            {XNT_ELEMENT, "a", "a & b"},
            {XNT_CDATA, "#cdata-section", "<d>"},
            {XNT_STRAY_END_TAG, "x", "x"},
            {XNT_WHITESPACE, "#text", "\r\n"},
            {XNT_ELEMENT, "b", "x<y>z >"},
        };
        for (const Expected &e : nodes) {
            QCOMPARE(d.FindNextNode(), e.type);
            QCOMPARE(d.NodeType(), e.type);
            QCOMPARE(d.GetCurrentNodeName(), e.name);
            QCOMPARE(d.ReadContentText(d.CurrentPosition()), e.content);
        }
        QCOMPARE(d.FindNextNode(), 0);

        // a type mask skips elements with their content
        d.ResetPosition();
        QCOMPARE(d.FindNextNode(XNT_CDATA), XNT_CDATA);
        // The node found is the CDATA section, but the current position names a, the element just
        // before it.
        QCOMPARE(d.GetElementName(d.CurrentPosition()), QByteArray("a"));
        d.ResetPosition();
        QCOMPARE(d.FindNextNode(XNT_PI), XNT_PI);
        QCOMPARE(d.GetAttribute("x"), QByteArray("1"));
        QCOMPARE(d.GetAttributeNameAt(0), QByteArray("x"));

        // a text holding ">" is two nodes, but reads back whole
        CXmlDocument t;
        t.SetDocumentText("<e>a&gt;b>c</e>");
        QVERIFY(t.FindElement());
        QCOMPARE(t.ReadContentText(t.CurrentPosition()), QByteArray("a>b>c"));
        // The markup call returns the raw bytes, so the reference stays encoded here while
        // ReadContentText decodes it.
        QCOMPARE(t.GetContentMarkup(t.CurrentPosition()), QByteArray("a&gt;b>c"));

        CXmlDocument doctype;
        doctype.SetDocumentText("<!DOCTYPE html SYSTEM \"x\"><html/>");
        QCOMPARE(doctype.FindNextNode(), XNT_DOCTYPE);
        QCOMPARE(doctype.GetCurrentNodeName(), QByteArray("html"));
    }

    void markup()
    {
        CXmlDocument d;
        d.SetDocumentText("<r>\r\n<a>x</a>\r\n<b/> t</r>");
        QVERIFY(d.FindElement());
        QVERIFY(d.FindChildElement("a"));
        // The line break after an element belongs to its markup when a tag follows, as <b/> does
        // here.
        QCOMPARE(d.GetElementMarkup(d.ChildPosition()), QByteArray("<a>x</a>\r\n"));
        QCOMPARE(d.GetContentMarkup(d.ChildPosition()), QByteArray("x"));
        QVERIFY(d.FindChildElement("b"));
        QCOMPARE(d.GetElementMarkup(d.ChildPosition()), QByteArray("<b/>"));  // text follows, not a tag
        QCOMPARE(d.GetContentMarkup(d.ChildPosition()), QByteArray());
        QCOMPARE(d.GetElementMarkup(0), QByteArray());
    }

    void decodeText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("decoded");
        // A length of -1 means the whole text.
        QTest::newRow("decimal") << QByteArray("&#65;") << -1 << QByteArray("A");
        QTest::newRow("hex") << QByteArray("x&#x41;y") << -1 << QByteArray("xAy");
        QTest::newRow("hex upper digits") << QByteArray("&#x4E2D;") << -1 << QByteArray("\xe4\xb8\xad");
        // 65601 is 0x10041; only the low 16 bits, 0x41, are kept, which is "A".
        QTest::newRow("low 16 bits") << QByteArray("&#65601;") << -1 << QByteArray("A");
        // The limit is on the digits, not the value: leading zeros count, so eight digits leave
        // the reference as it is and seven still decode. Refused references are copied unchanged
        // instead of being dropped.
        QTest::newRow("eight digits") << QByteArray("&#00000065;") << -1 << QByteArray("&#00000065;");
        QTest::newRow("seven digits") << QByteArray("&#0000065;") << -1 << QByteArray("A");
        QTest::newRow("zero") << QByteArray("&#0;") << -1 << QByteArray("&#0;");
        QTest::newRow("surrogate") << QByteArray("&#xD800;") << -1 << QByteArray("&#xD800;");
        QTest::newRow("no semicolon") << QByteArray("&#65 ") << -1 << QByteArray("&#65 ");
        QTest::newRow("upper X") << QByteArray("&#X41;") << -1 << QByteArray("&#X41;");
        QTest::newRow("five named") << QByteArray("&lt;&gt;&amp;&apos;&quot;") << -1 << QByteArray("<>&'\"");
        QTest::newRow("other named") << QByteArray("&nbsp;&ampx") << -1 << QByteArray("&nbsp;&ampx");
        // Only the first three bytes are read. They hold no complete reference, so "&am" comes out
        // as plain text.
        QTest::newRow("cut by length") << QByteArray("&amp;x") << 3 << QByteArray("&am");
        QTest::newRow("multibyte kept") << QByteArray("\xe4\xb8\xad&amp;") << -1 << QByteArray("\xe4\xb8\xad&");
    }
    void decodeText()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, length);
        QFETCH(QByteArray, decoded);
        QCOMPARE(CXmlDocument::DecodeText(text, length), decoded);
    }

    void encodeText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plain") << QByteArray("a<b>&\"'") << 0 << QByteArray("a&lt;b&gt;&amp;\"'");
        // Without 0x100 quotes pass through unchanged, as in the row above; with it both kinds are
        // encoded.
        QTest::newRow("quotes") << QByteArray("\"'&") << 0x100 << QByteArray("&quot;&apos;&amp;");
        // With flag 8 an ampersand that begins a complete reference is kept, even if the name is
        // unknown. A lone "&" and the nameless "&;" are still encoded.
        QTest::newRow("keep refs") << QByteArray("&amp; &#65; &x.y-z; & &;") << 8
                                   << QByteArray("&amp; &#65; &x.y-z; &amp; &amp;;");
        QTest::newRow("refs encoded again") << QByteArray("&amp;") << 0 << QByteArray("&amp;amp;");
        QTest::newRow("multibyte") << QByteArray("\xe4\xb8\xad<") << 0 << QByteArray("\xe4\xb8\xad&lt;");
    }
    void encodeText()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, flags);
        QFETCH(QByteArray, encoded);
        QCOMPARE(CXmlDocument::EncodeText(text, flags), encoded);
        // Decoding must undo the encoding. With flag 8 the references already in the text were
        // kept, so they decode too: "&amp;" gives "&" there, but without the flag it becomes
        // "&amp;amp;" and returns as "&amp;".
        QCOMPARE(CXmlDocument::DecodeText(encoded), flags & 8 ? CXmlDocument::DecodeText(text) : text);
    }

    void files()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("OptInfo.log");
        // bytes kept exactly: line breaks, a GBK byte pair, no byte-order handling
        const QByteArray bytes("<OptInfo>\r\n<Item N=\"\xd6\xd0\"/>\n</OptInfo>\r\n");
        CXmlDocument d;
        d.SetDocumentText(bytes);
        QVERIFY(d.SaveToFile(path));
        QCOMPARE(d.Message(), QByteArray::number(bytes.size()) + " bytes");

        CXmlDocument loaded;
        QVERIFY(loaded.LoadFromFile(path));
        QCOMPARE(loaded.Text(), bytes);
        QCOMPARE(loaded.Message(), QByteArray::number(bytes.size()) + " bytes");
        QVERIFY(loaded.FindElement("OptInfo"));
        QVERIFY(loaded.FindChildElement("Item"));

        // a load that cannot open the file leaves the document as it was
        QVERIFY(!loaded.LoadFromFile(dir.filePath("missing.log")));
        QCOMPARE(loaded.Message(), QByteArray("No such file or directory"));
        QCOMPARE(loaded.Text(), bytes);
        QCOMPARE(loaded.GetElementName(loaded.ChildPosition()), QByteArray("Item"));
        // and so does one that opens a folder it cannot read
        QVERIFY(!loaded.LoadFromFile(dir.path()));
        QCOMPARE(loaded.Text(), bytes);

        // a file that reads but does not parse cleanly: byte count, then the problem
        QFile bad(dir.filePath("bad.log"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("<a/><b/>");
        // Closing flushes the buffered bytes; without it the load below could find the file still
        // empty.
        bad.close();
        // False does not mean that nothing was read: the file's text replaces the old one, and
        // only the byte count in the message tells this case from a failed open.
        QVERIFY(!loaded.LoadFromFile(bad.fileName()));
        QCOMPARE(loaded.Message(), QByteArray("8 bytes, Root element has sibling"));

        QVERIFY(!d.SaveToFile(dir.filePath("no/such/folder.log")));
        QCOMPARE(d.Message(), QByteArray("No such file or directory"));

        CXmlDocument empty;
        // Saving an empty document succeeds and leaves a file of 0 bytes, but loading that file
        // returns false because it has no root.
        QVERIFY(empty.SaveToFile(dir.filePath("empty.log")));
        QVERIFY(!empty.LoadFromFile(dir.filePath("empty.log")));
        QCOMPARE(empty.Message(), QByteArray("0 bytes, Empty document"));
    }

    void copies()
    {
        CXmlDocument d;
        d.SetDocumentText("<r><a x=\"1\"/><b/></r>");
        QVERIFY(d.FindElement());
        QVERIFY(d.FindChildElement("b"));
        QVERIFY(d.StorePosition("b"));
        // The copy must own its text, records, positions and saved positions, since the original
        // gets a new text right after.
        CXmlDocument copy(d);
        d.SetDocumentText("<other/>");
        QCOMPARE(copy.GetElementName(copy.ChildPosition()), QByteArray("b"));
        QCOMPARE(tree(copy), QByteArray("r(a,b)"));
        copy.ResetPosition();
        QVERIFY(copy.RecallPosition("b"));
        QCOMPARE(copy.GetElementName(copy.ChildPosition()), QByteArray("b"));
        // The recalled position has r as current and b as child, so c goes in after b, followed by
        // a line break.
        QVERIFY(copy.AddChildElement("c"));
        QCOMPARE(copy.Text(), QByteArray("<r><a x=\"1\"/><b/><c/>\r\n</r>"));
        QCOMPARE(d.Text(), QByteArray("<other/>"));
    }

    // Broken files as a template or project file can arrive: each loads in one
    // pass, without recursion, into the records the parsing rules give.
    void brokenFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("elements");
        QTest::addColumn<int>("topLevel");
        QTest::addColumn<int>("unended");
        QTest::addColumn<int>("maxDepth");
        QTest::addColumn<QByteArray>("message");
        const int megabyte = 1 << 20;
        QTest::newRow("declarations nested 40,000 deep")
            << QByteArray("<!D").repeated(40000) << 0 << 0 << 0 << 0 << QByteArray("No root element");
        QTest::newRow("declaration with deeply nested markup")
            << "<!DOCTYPE r [" + QByteArray("<!DOCTYPE x ").repeated(20000) + QByteArray(">").repeated(20000)
                   + "<!ENTITY e 'v'>]>\r\n<r/>"
            << 1 << 1 << 0 << 1 << QByteArray();
        // None of the tags is closed, so none keeps children: all the elements end up side by side
        // at the top level with depth 1.
        QTest::newRow("33,000 unended elements")
            << QByteArray("<a>").repeated(33000) << 33000 << 33000 << 33000 << 1
            << QByteArray("Root element has sibling");
        QTest::newRow("a megabyte of unended elements")
            << QByteArray("<a>").repeated(megabyte / 3) << megabyte / 3 << megabyte / 3 << megabyte / 3 << 1
            << QByteArray("Root element has sibling");
        // The 100,000 inner elements become direct children of r, hence depth 2. They fill offsets
        // 3 to 300002, so the last <b> is at 300000 and the slash of </r> at 300004.
        QTest::newRow("unended elements closed by the outermost end tag")
            << "<r>" + QByteArray("<a><b>").repeated(50000) + "</r>" << 100001 << 1 << 100000 << 2
            << QByteArray("End tag 'r' at offset 300004 does not match start tag 'b' at offset 300000");
        // With 1000 elements open, each </b> matches none of them. The first one lies at 3 + 1000
        // * 3 = 3003.
        QTest::newRow("a megabyte of stray end tags")
            << "<r>" + QByteArray("<a>").repeated(1000) + QByteArray("</b>").repeated(megabyte / 4) + "</r>" << 1001
            << 1 << 1000 << 2 << QByteArray("No start tag for end tag 'b' at offset 3003");
        // None of the </a=> tags closes an <a=1>, so the 1000 elements stay unended. The first end
        // tag lies at 3 + 1000 * 5 = 5003.
        QTest::newRow("a megabyte of end tags that almost match")
            << "<r>" + QByteArray("<a=1>").repeated(1000) + QByteArray("</a=>").repeated(megabyte / 5) + "</r>"
            << 1001 << 1 << 1000 << 2 << QByteArray("No start tag for end tag 'a=' at offset 5003");
        // Here </a=1> does close <a>. The 5000 elements nest inside r, which makes the depth 5001
        // and is why this row needs a walk without recursion.
        QTest::newRow("end tags matching by the name before =")
            << "<r>" + QByteArray("<a>").repeated(5000) + QByteArray("</a=1>").repeated(5000) + "</r>" << 5001 << 1
            << 0 << 5001 << QByteArray();
    }
    void brokenFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, elements);
        QFETCH(int, topLevel);
        QFETCH(int, unended);
        QFETCH(int, maxDepth);
        QFETCH(QByteArray, message);
        CXmlDocument d;
        d.SetDocumentText(text);
        Shape shape;
        QVERIFY(shapeOf(d, shape));
        QCOMPARE(shape.elements, elements);
        QCOMPARE(shape.topLevel, topLevel);
        QCOMPARE(shape.unended, unended);
        QCOMPARE(shape.maxDepth, maxDepth);
        // Only the start of the message is compared, so more text may follow the expected words.
        QVERIFY2(d.Message().startsWith(message), d.Message().constData());
        // The elements lie in document order, one after the other.
        int previous = -1;
        // Record 0 is the document, so the elements begin at 1. Starting from -1 lets the first
        // element lie at offset 0.
        for (int e = 1; e < d.RecordsInUse(); ++e) {
            if (d.Record(e).start <= previous)
                QFAIL(qPrintable(QString("record %1 at %2").arg(e).arg(d.Record(e).start)));
            previous = d.Record(e).start;
        }
    }

    // Enough elements to fill several record segments while parsing.
    void largeDocument()
    {
        const int count = 300000;
        QByteArray text("<r>");
        for (int i = 0; i < count; ++i)
            text += "<i n=\"" + QByteArray::number(i) + "\"/>";
        text += "</r>";
        CXmlDocument d;
        QVERIFY(d.SetDocumentText(text));
        // One record for the document, one for r and one per item.
        QCOMPARE(d.RecordsInUse(), count + 2);
        QVERIFY(d.FindElement("r"));
        int seen = 0;
        // The first item follows directly after the 3 bytes of <r>. The items touch, so adding
        // each length must give the start of the next one.
        int offset = 3;
        for (int e = d.Record(d.CurrentPosition()).firstChild; e; e = d.Record(e).nextSibling, ++seen) {
            if (d.Record(e).start != offset)
                QFAIL(qPrintable(QString("element %1 at %2").arg(seen).arg(d.Record(e).start)));
            offset += d.Record(e).length;
        }
        QCOMPARE(seen, count);
        CXmlDocument copy(d);  // positions travel with the copy: r is current
        QCOMPARE(copy.GetElementName(copy.CurrentPosition()), QByteArray("r"));
        // The first child's prevSibling leads to the last child, which saves walking 300,000
        // links.
        const int last = copy.Record(copy.Record(copy.CurrentPosition()).firstChild).prevSibling;
        QCOMPARE(copy.ReadAttribute(last, "n"), QByteArray::number(count - 1));
        QVERIFY(copy.AddChildElement("z"));
        // The text now ends in "<z/>", a line break of 2 bytes and the 4 bytes of </r>, so z ends
        // 6 bytes before the end. The end of r must have moved along with the insertion.
        QCOMPARE(copy.Record(copy.ChildPosition()).End(), int(copy.Text().size()) - 6);
        QCOMPARE(copy.Record(copy.CurrentPosition()).End(), int(copy.Text().size()));
    }
};

// The generated main runs without a GUI application. The moc output has to be included after the
// class because Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(TestXmlDocument)
#include "tst_xmldocument.moc"
