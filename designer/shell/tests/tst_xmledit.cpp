/*
 * Drives CXmlDocument through edits and compares the resulting text byte for byte with what is
 * expected. Each test also hands its document to sameAsFreshParse, which flattens the record tree
 * with records and compares it with that of a second document parsed from the same text. An edit
 * that writes the right bytes but leaves a wrong offset, length or link is caught that way. The
 * fixed tests depend on call order, because most edits act on the current element, child or node
 * left by the previous call. The random test drops exact layouts and holds the document to the
 * comparison alone, after each of its steps.
 */
#include <algorithm>
#include <functional>

#include <QRandomGenerator>
#include <QtTest>

#include "cxmldocument.h"

// Editing the designer's XML document: exact layout of new nodes, refusals, and
// records that stay equal to a fresh parse of the edited text.

namespace {

// One element's record reduced to what a fresh parse must reproduce. Record numbers are left out
// on purpose: editing can number the records differently from a parse in document order, so rows
// are matched by their place in the list.
struct RecordRow {
    int depth, start, length, startTag, endTag;
    std::uint32_t flags;
    // QList's own comparison uses this operator, so a field added to the struct but not here would
    // go unchecked.
    bool operator==(const RecordRow &o) const
    {
        return depth == o.depth && start == o.start && length == o.length && startTag == o.startTag
            && endTag == o.endTag && flags == o.flags;
    }
};

// The records in document order; also checks the links of every level.
QList<RecordRow> records(const CXmlDocument &d, QString *linkError)
{
    QList<RecordRow> rows;
    // A std::function rather than a plain lambda, because the body calls itself for the children.
    // Record 0 stands for the whole document and gets no row of its own; its children have depth
    // 0.
    std::function<void(int, int)> walk = [&](int parent, int depth) {
        const int first = d.Record(parent).firstChild;
        int last = 0;
        // A link of 0 ends the sibling list, which works because record 0 is the document and can
        // be nobody's sibling.
        for (int e = first; e; e = d.Record(e).nextSibling) {
            // A reached record must name the parent it was reached from, must not be marked freed,
            // and must carry the first-child flag exactly when it is the first. The backward link
            // is tested from the second sibling on, since the first one's points elsewhere.
            const XmlRecord &r = d.Record(e);
            if (r.parent != parent || (r.flags & XRF_FREED) || bool(r.flags & XRF_FIRST_CHILD) != (e == first)
                || (e != first && d.Record(r.prevSibling).nextSibling != e))
                *linkError = QString("bad links at record %1").arg(e);
            // The row goes in before the children are walked, which gives document order. Other
            // flag bits are masked off, so a difference in them does not fail a test.
            rows.append({depth, r.start, r.length, r.StartTagLength(), r.EndTagLength(),
                         r.flags & (XRF_UNENDED | XRF_FIRST_CHILD)});
            walk(e, depth + 1);
            last = e;
        }
        // The first child's prevSibling holds the last sibling, which closes the ring. For
        // children 3, 5, 8 the record 3 must point back to 8; an only child must point to itself.
        if (first && d.Record(first).prevSibling != last)
            *linkError = QString("backward ring of record %1 does not close").arg(parent);
    };
    walk(0, 0);
    return rows;
}

// The edited document's records equal those of a fresh parse of its text.
bool sameAsFreshParse(const CXmlDocument &edited, QString *why)
{
    QString linkError;
    // The links are checked before any rows are compared, because rows collected over broken links
    // would give a misleading difference.
    const QList<RecordRow> mine = records(edited, &linkError);
    if (!linkError.isEmpty()) {
        *why = linkError;
        return false;
    }
    // The document record has no row, so its length is compared here. An edit that shifts the
    // elements but forgets to grow record 0 fails at this point.
    if (edited.Record(0).length != edited.Text().size()) {
        *why = QString("document length %1, text %2").arg(edited.Record(0).length).arg(edited.Text().size());
        return false;
    }
    CXmlDocument fresh;
    fresh.SetDocumentText(edited.Text());
    const QList<RecordRow> theirs = records(fresh, &linkError);
    if (mine == theirs)
        return true;
    // Runs to the end of the longer list, so a missing or surplus element is reported too. With 3
    // edited and 4 parsed rows that agree so far, i = 3 gives "none" against the parsed row.
    for (qsizetype i = 0; i < std::max(mine.size(), theirs.size()); ++i) {
        if (i < mine.size() && i < theirs.size() && mine[i] == theirs[i])
            continue;
        // The index is tested again for each list, as one of them may already have ended. Flags
        // are printed in hexadecimal.
        auto text = [](const QList<RecordRow> &rows, qsizetype i) {
            if (i >= rows.size())
                return QString("none");
            const RecordRow &r = rows[i];
            return QString("depth %1 start %2 length %3 tags %4/%5 flags %6")
                .arg(r.depth).arg(r.start).arg(r.length).arg(r.startTag).arg(r.endTag).arg(r.flags, 0, 16);
        };
        *why = QString("element %1: edited %2, parsed %3").arg(i).arg(text(mine, i), text(theirs, i));
        // The first difference is enough: after one wrong length the later rows usually differ as
        // well and would hide the cause.
        break;
    }
    return false;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row.
class TestXmlEdit : public QObject {
    Q_OBJECT
private slots:
    // Builds a small log file step by step, then reopens its text in a second document and appends
    // to it, so the layout must also hold when the records come from a parse.
    void operationLogLayout()
    {
        CXmlDocument d;
        QVERIFY(d.AddElement("OptInfo"));
        QCOMPARE(d.Text(), QByteArray("<OptInfo/>\r\n"));
        QVERIFY(d.SetAttribute("MAC", "X"));
        QCOMPARE(d.Text(), QByteArray("<OptInfo MAC=\"X\"/>\r\n"));
        // The first child turns the empty tag into a start tag and an end tag, with a line break
        // after the start tag and one after the child. The attribute already written stays in the
        // start tag.
        QVERIFY(d.AddChildElement("Item"));
        QVERIFY(d.SetChildAttribute("Flag", "0"));
        QCOMPARE(d.Text(), QByteArray("<OptInfo MAC=\"X\">\r\n<Item Flag=\"0\"/>\r\n</OptInfo>\r\n"));
        QCOMPARE(d.GetElementName(d.ChildPosition()), QByteArray("Item"));
        QVERIFY(d.CheckWellFormed());

        // a later run loads the file and appends one more item before the end tag
        CXmlDocument later;
        QVERIFY(later.SetDocumentText(d.Text()));
        QVERIFY(later.FindElement());
        // Entering the element leaves no item current, so the AddElement that follows appends
        // after the last existing item instead of next to a chosen one.
        QVERIFY(later.EnterElement());
        QVERIFY(later.AddElement("Item"));
        QVERIFY(later.SetAttribute("Flag", "1"));
        QVERIFY(later.SetAttribute("T", "<&>\""));
        // Leaving makes OptInfo current again and keeps the new item as its child position, which
        // the ReadAttribute below relies on.
        QVERIFY(later.LeaveElement());
        QCOMPARE(later.GetElementName(later.CurrentPosition()), QByteArray("OptInfo"));
        QCOMPARE(later.Text(), QByteArray("<OptInfo MAC=\"X\">\r\n<Item Flag=\"0\"/>\r\n"
                                          "<Item Flag=\"1\" T=\"&lt;&amp;&gt;&quot;\"/>\r\n</OptInfo>\r\n"));
        // Reading undoes the encoding: the four characters stored as &lt;&amp;&gt;&quot; come back
        // as they were given.
        QCOMPARE(later.ReadAttribute(later.ChildPosition(), "T"), QByteArray("<&>\""));
        QString why;
        QVERIFY2(sameAsFreshParse(later, &why), qPrintable(why));
    }

    // Each row adds one child b to the element a in "start". The rows given no value expect an
    // empty tag; the flags change breaks, place or encoding.
    void layout_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QByteArray>("result");
        const QByteArray none;
        QTest::newRow("under an end tag") << QByteArray("<a></a>") << none << 0
                                          << QByteArray("<a>\r\n<b/>\r\n</a>");
        QTest::newRow("under an end tag, no breaks") << QByteArray("<a></a>") << none << int(XIF_NO_BREAKS)
                                                     << QByteArray("<a><b/></a>");
        // The slash is taken out of the tag and an end tag is added, while the attribute remains
        // untouched.
        QTest::newRow("under an empty tag, no breaks") << QByteArray("<a x=\"1\"/>") << none << int(XIF_NO_BREAKS)
                                                       << QByteArray("<a x=\"1\"><b/></a>");
        // The break after c already puts b on its own line, so one new break is written, after b.
        // Writing one on both sides would leave a blank line.
        QTest::newRow("after children") << QByteArray("<a>\r\n<c/>\r\n</a>") << none << 0
                                        << QByteArray("<a>\r\n<c/>\r\n<b/>\r\n</a>");
        // No child is chosen here, so "before" means before the first child. Without the flag the
        // same start puts b last, as the row above shows.
        QTest::newRow("before the first child") << QByteArray("<a>\r\n<c/>\r\n</a>") << none << int(XIF_BEFORE)
                                                << QByteArray("<a>\r\n<b/>\r\n<c/>\r\n</a>");
        QTest::newRow("space slash") << QByteArray("<a></a>") << none << int(XIF_SPACE_SLASH | XIF_NO_BREAKS)
                                     << QByteArray("<a><b /></a>");
        // In element text the double quote stays as it is; the next row shows that XIF_QUOTES
        // encodes both kinds of quote.
        QTest::newRow("value encoded") << QByteArray("<a></a>") << QByteArray("x<&>\"") << int(XIF_NO_BREAKS)
                                       << QByteArray("<a><b>x&lt;&amp;&gt;\"</b></a>");
        QTest::newRow("value with quotes") << QByteArray("<a></a>") << QByteArray("'\"") << int(XIF_NO_BREAKS | XIF_QUOTES)
                                           << QByteArray("<a><b>&apos;&quot;</b></a>");
        // A CDATA section cannot contain its own terminator, so the text is cut inside it: the
        // first section ends after "]]" and the second begins with ">". Joined, they read x]]>y
        // again.
        QTest::newRow("value as cdata") << QByteArray("<a></a>") << QByteArray("x]]>y") << int(XIF_NO_BREAKS | XIF_CDATA)
                                        << QByteArray("<a><b><![CDATA[x]]]]><![CDATA[>y]]></b></a>");
        // An open element gets a start tag and no end tag, so the parser will see b as unended
        // inside a.
        QTest::newRow("open element") << QByteArray("<a></a>") << QByteArray("") << int(XIF_NO_BREAKS | XIF_OPEN)
                                      << QByteArray("<a><b></a>");
        // Here a has no end tag and stops where </r> begins. Giving it a child also writes the
        // missing </a>, since otherwise the child's end would not settle where a ends.
        QTest::newRow("under an unended element") << QByteArray("<r><a></r>") << none << 0
                                                  << QByteArray("<r><a>\r\n<b/>\r\n</a></r>");
    }
    void layout()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, value);
        QFETCH(int, flags);
        QFETCH(QByteArray, result);
        CXmlDocument d;
        d.SetDocumentText(start);
        QVERIFY(d.FindElement());
        // The row that wraps a in r needs one level more: the edit must act on a, so the test goes
        // into r and makes a current first.
        if (d.GetElementName(d.CurrentPosition()) == "r") {
            QVERIFY(d.EnterElement());
            QVERIFY(d.FindElement("a"));
        }
        QVERIFY(d.AddChildElement("b", value, flags));
        QCOMPARE(d.Text(), result);
        QCOMPARE(d.GetElementName(d.ChildPosition()), QByteArray("b"));
        QString why;
        QVERIFY2(sameAsFreshParse(d, &why), qPrintable(why));
    }

    void attributesAndContent()
    {
        CXmlDocument d;
        d.SetDocumentText("<?xml version=\"1.0\"?>\r\n<a x='1' y=\"2\" c />\r\n");
        QVERIFY(d.FindElement("a"));
        QVERIFY(d.SetAttribute("x", "3"));  // keeps its place, gets double quotes
        QVERIFY(d.SetAttribute("c", "v"));  // written without a value: keeps its name
        QVERIFY(d.SetAttribute("z", "4"));  // new: after the last, before " />"
        QCOMPARE(d.Text(), QByteArray("<?xml version=\"1.0\"?>\r\n<a x=\"3\" y=\"2\" c=\"v\" z=\"4\" />\r\n"));
        // The element had no content, so its slash goes and an end tag is added. The space that
        // stood before the slash stays, which is why the tag now ends in " >".
        QVERIFY(d.WriteContentText(d.CurrentPosition(), "t<"));
        QCOMPARE(d.Text(), QByteArray("<?xml version=\"1.0\"?>\r\n<a x=\"3\" y=\"2\" c=\"v\" z=\"4\" >t&lt;</a>\r\n"));
        QVERIFY(d.WriteContentText(d.CurrentPosition(), 42));
        QVERIFY(d.WriteAttribute(d.CurrentPosition(), "n", 7));
        QCOMPARE(d.ReadContentText(d.CurrentPosition()), QByteArray("42"));
        QCOMPARE(d.GetAttribute("n"), QByteArray("7"));
        // The text holds the CDATA terminator and must still read back whole, not cut at the first
        // "]]>".
        QVERIFY(d.WriteContentText(d.CurrentPosition(), "a]]>b", XIF_CDATA));
        QCOMPARE(d.ReadContentText(d.CurrentPosition()), QByteArray("a]]>b"));

        // the declaration's pseudo-attributes
        d.ResetPosition();
        QCOMPARE(d.FindNextNode(XNT_PI), XNT_PI);
        // SetAttribute works on the current node, here the declaration, and places the new name
        // after the last one and before "?>".
        QVERIFY(d.SetAttribute("encoding", "UTF-8"));
        QVERIFY(d.Text().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a "));
        QCOMPARE(d.GetAttribute("encoding"), QByteArray("UTF-8"));
        QString why;
        QVERIFY2(sameAsFreshParse(d, &why), qPrintable(why));
        // The insertion above lengthened the text before a by 17 bytes. Finding a and reading its
        // last attribute shows that the later offsets moved along.
        d.ResetPosition();
        QVERIFY(d.FindElement("a"));
        QCOMPARE(d.GetAttribute("z"), QByteArray("4"));
    }

    // The number selects a case of the switch in refusals(), so rows and cases must be kept in
    // step.
    void refusals_data()
    {
        QTest::addColumn<int>("edit");
        QTest::newRow("content of an element with children") << 0;
        QTest::newRow("cdata node holding ]]>") << 1;
        QTest::newRow("child with no current element") << 2;
        QTest::newRow("open element with a value") << 3;
        QTest::newRow("attribute with nothing current") << 4;
        QTest::newRow("delete with nothing current") << 5;
        QTest::newRow("delete child with no child") << 6;
        QTest::newRow("stray end tag as a node") << 7;
        QTest::newRow("markup without an element") << 8;
        QTest::newRow("delete node with nothing current") << 9;
    }
    void refusals()
    {
        QFETCH(int, edit);
        CXmlDocument d;
        const QByteArray text("<r>\r\n<a/>\r\n</r>\r\n");
        d.SetDocumentText(text);
        // These four cases need r as the current element, so that the refusal comes from the
        // reason in the row's name. The others start with nothing current, which for several of
        // them is the reason itself.
        if (edit == 0 || edit == 1 || edit == 3 || edit == 6)
            QVERIFY(d.FindElement("r"));
        // Starts as true so that a row without a matching case fails the test instead of passing
        // as a refusal.
        bool done = true;
        switch (edit) {
        case 0: done = d.WriteContentText(d.CurrentPosition(), "x"); break;
        case 1: done = d.CreateNode(XNT_CDATA, "a]]>b"); break;
        case 2: done = d.AddChildElement("x"); break;
        case 3: done = d.AddChildElement("x", "v", XIF_OPEN); break;
        case 4: done = d.SetAttribute("x", "1"); break;
        case 5: done = d.DeleteElement(); break;
        case 6: done = d.DeleteChildElement(); break;
        case 7: done = d.CreateNode(XNT_STRAY_END_TAG, "x"); break;
        case 8: done = d.InsertMarkup("just text"); break;
        case 9: done = d.DeleteCurrentNode(); break;
        }
        QVERIFY(!done);
        // A refusal has to come before the first byte is changed, or be fully undone; both text
        // and records are checked for that.
        QCOMPARE(d.Text(), text);
        QString why;
        QVERIFY2(sameAsFreshParse(d, &why), qPrintable(why));
    }

    // Markup the parser tolerated must not turn into other records through an
    // edit: such an edit is refused and the document stays as it was.
    void editsThatWouldChangeTheRecords_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("edit");
        // The comment runs to the end of the text, so an element appended behind it would be read
        // as part of the comment.
        QTest::newRow("element after an unterminated comment") << QByteArray("<r/>\n<!--") << 0;
        QTest::newRow("attribute that would end an open tag with />") << QByteArray("<a b/>") << 1;
        QTest::newRow("value for a bare attribute before />") << QByteArray("<a b/>") << 2;
        QTest::newRow("attribute into unbalanced quotes") << QByteArray("<p x\" y=\"/>") << 3;
        QTest::newRow("child of an element named with <") << QByteArray("<r</>") << 4;
        // The empty tag needs no end tag, but a child would force one: 2 + 1030 + 1 = 1033 bytes,
        // too long for the record to hold.
        QTest::newRow("end tag longer than its field") << "<" + QByteArray(1030, 'n') + "/>" << 4;
        // Written as given, the name would close its own tag: <x>/> reads as an unended x followed
        // by the text "/>".
        QTest::newRow("element name holding >") << QByteArray("<r>\r\n</r>") << 5;
        // The inserted </r> would close r early and leave the real end tag as a stray one.
        QTest::newRow("markup closing the parent") << QByteArray("<r>\r\n<a/>\r\n</r>") << 6;
        // The opened comment would swallow the </r> behind it, leaving r unended.
        QTest::newRow("content opening a comment") << QByteArray("<r>\r\n<a/>\r\n</r>") << 7;
    }
    void editsThatWouldChangeTheRecords()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, edit);
        CXmlDocument d;
        d.SetDocumentText(text);
        // Case 0 runs with nothing current, so the new element is aimed at the end of the
        // document, behind the unterminated comment.
        if (edit != 0)
            QVERIFY(d.FindElement());
        bool done = true;
        switch (edit) {
        case 0: done = d.AddElement("a"); break;
        case 1: done = d.SetAttribute("x", "1"); break;
        case 2: done = d.SetAttribute("b", "1"); break;
        case 3: done = d.SetAttribute("z", "1"); break;
        case 4: done = d.AddChildElement("c"); break;
        case 5: done = d.AddChildElement("x>"); break;
        case 6: done = d.InsertMarkup("<m/></r>", XIF_CHILD); break;
        case 7: done = d.ReplaceContentMarkup("<!--"); break;
        }
        QVERIFY(!done);
        QCOMPARE(d.Text(), text);
        QString why;
        QVERIFY2(sameAsFreshParse(d, &why), qPrintable(why));
    }

    // Removing the node of an unterminated comment leaves nothing that points
    // into the removed text; the document goes on taking edits.
    void unterminatedCommentRemoved()
    {
        CXmlDocument d;
        d.SetDocumentText("<r/>\n<!--");
        // Tried first to show that the comment blocks the edit; the same call succeeds below once
        // the comment is gone.
        QVERIFY(!d.AddElement("a"));
        int type = 0;
        // Steps node by node to the unterminated comment, which is reported as XNT_ERROR. A return
        // of 0 means the end was reached, and keeps the loop from running on if no such node turns
        // up.
        while ((type = d.FindNextNode()) != 0 && type != XNT_ERROR) {
        }
        QCOMPARE(type, XNT_ERROR);
        QVERIFY(d.DeleteCurrentNode());
        QCOMPARE(d.Text(), QByteArray("<r/>\n"));
        QString why;
        QVERIFY2(sameAsFreshParse(d, &why), qPrintable(why));
        d.ResetPosition();
        QVERIFY(d.FindElement("r"));
        // With r current the new element goes after it and after the existing "\n". Its own break
        // is still "\r\n": the document's style is not copied.
        QVERIFY(d.AddElement("a"));
        QCOMPARE(d.Text(), QByteArray("<r/>\n<a/>\r\n"));
        QVERIFY2(sameAsFreshParse(d, &why), qPrintable(why));
    }

    void markupEdits()
    {
        CXmlDocument d;
        d.SetDocumentText("<r>\r\n<a/>\r\n<b/>\r\n</r>\r\n");
        QVERIFY(d.FindElement());
        QVERIFY(d.FindChildElement("a"));
        QVERIFY(d.InsertMarkup("  <x><y/></x>  ", XIF_CHILD));  // only the element goes in
        QCOMPARE(d.Text(), QByteArray("<r>\r\n<a/>\r\n<x><y/></x>\r\n<b/>\r\n</r>\r\n"));
        QCOMPARE(d.GetElementName(d.ChildPosition()), QByteArray("x"));
        // False does not mean unchanged here, unlike in the refusals: the markup is in the text
        // and the result says it was not a single well-formed element.
        QVERIFY(!d.InsertMarkup("<p/><q/>", XIF_CHILD));  // two elements: in, but reported
        QCOMPARE(d.Text(), QByteArray("<r>\r\n<a/>\r\n<x><y/></x>\r\n<p/><q/>\r\n<b/>\r\n</r>\r\n"));
        QVERIFY(!d.InsertMarkup("<m><k></m>", XIF_CHILD));  // ill-formed: in whole, right after p
        QCOMPARE(d.Text(), QByteArray("<r>\r\n<a/>\r\n<x><y/></x>\r\n<p/><m><k></m><q/>\r\n<b/>\r\n</r>\r\n"));
        QString why;
        QVERIFY2(sameAsFreshParse(d, &why), qPrintable(why));

        QVERIFY(d.FindChildElement("b"));
        // The position is stored so that the replacement below can remove its element; recalling
        // it must then fail rather than lead to a freed record.
        QVERIFY(d.StorePosition("b"));
        // Everything between the tags of r is replaced, its line breaks included, and none are
        // added around the new content.
        QVERIFY(d.ReplaceContentMarkup("<c>t</c><d/>"));
        QCOMPARE(d.Text(), QByteArray("<r><c>t</c><d/></r>\r\n"));
        QVERIFY(!d.RecallPosition("b"));  // its element is gone
        QVERIFY(d.FindChildElement("d"));
        QVERIFY2(sameAsFreshParse(d, &why), qPrintable(why));
        QVERIFY(!d.ReplaceContentMarkup("<e><f></e>"));
        QCOMPARE(d.Text(), QByteArray("<r><e><f></e></r>\r\n"));
        QVERIFY2(sameAsFreshParse(d, &why), qPrintable(why));
    }

    void nodesAndRemoval()
    {
        CXmlDocument d;
        d.SetDocumentText("<r>\r\n<a/>\r\n<b/>\r\n</r>\r\n");
        QVERIFY(d.FindElement());
        QVERIFY(d.EnterElement());
        QVERIFY(d.FindElement("a"));
        // The comment goes after the break that follows a and gets a break of its own, whereas the
        // text node created next is written with no break at all.
        QVERIFY(d.CreateNode(XNT_COMMENT, "note"));
        QCOMPARE(d.Text(), QByteArray("<r>\r\n<a/>\r\n<!--note-->\r\n<b/>\r\n</r>\r\n"));
        QCOMPARE(d.NodeType(), XNT_COMMENT);
        QVERIFY(d.CreateNode(XNT_TEXT, "1<2"));  // text goes right after the comment
        QCOMPARE(d.Text(), QByteArray("<r>\r\n<a/>\r\n<!--note-->1&lt;2\r\n<b/>\r\n</r>\r\n"));
        QVERIFY(d.WriteContentText(d.CurrentPosition(), "3>4"));  // rewrites the current text node
        QCOMPARE(d.ReadContentText(d.CurrentPosition()), QByteArray("3>4"));
        // For an element node the text is the inside of the tag, name and attributes together, and
        // the brackets and slash are added around it.
        QVERIFY(d.CreateNode(XNT_ELEMENT, "e k=\"v\""));
        QCOMPARE(d.Text(), QByteArray("<r>\r\n<a/>\r\n<!--note-->3&gt;4<e k=\"v\"/>\r\n<b/>\r\n</r>\r\n"));
        QCOMPARE(d.GetAttribute("k"), QByteArray("v"));
        QString why;
        QVERIFY2(sameAsFreshParse(d, &why), qPrintable(why));

        // removing an element takes the line break after it; the previous one becomes current
        d.ResetPosition();
        QVERIFY(d.FindElement("b"));
        QVERIFY(d.DeleteElement());
        QCOMPARE(d.Text(), QByteArray("<r>\r\n<a/>\r\n<!--note-->3&gt;4<e k=\"v\"/>\r\n</r>\r\n"));
        QCOMPARE(d.GetElementName(d.CurrentPosition()), QByteArray("e"));
        d.ResetPosition();
        QVERIFY(d.FindElement("a"));
        QVERIFY(d.DeleteElement());
        QCOMPARE(d.CurrentPosition(), 0);  // it was the first
        QCOMPARE(d.Text(), QByteArray("<r>\r\n<!--note-->3&gt;4<e k=\"v\"/>\r\n</r>\r\n"));
        QVERIFY2(sameAsFreshParse(d, &why), qPrintable(why));

        // removing the current node: the node before it becomes current
        QCOMPARE(d.FindNextNode(XNT_COMMENT), XNT_COMMENT);
        QVERIFY(d.DeleteCurrentNode());
        QCOMPARE(d.Text(), QByteArray("<r>\r\n3&gt;4<e k=\"v\"/>\r\n</r>\r\n"));
        QCOMPARE(d.NodeType(), XNT_WHITESPACE);
        QVERIFY(d.FindElement("e"));
        // Unlike DeleteElement, this takes just the node itself: the line break after e stays, and
        // the text before it becomes current.
        QVERIFY(d.DeleteCurrentNode());
        QCOMPARE(d.Text(), QByteArray("<r>\r\n3&gt;4\r\n</r>\r\n"));
        QCOMPARE(d.NodeType(), XNT_TEXT);
        QVERIFY2(sameAsFreshParse(d, &why), qPrintable(why));
        // Back on r, a child is added behind the remaining text. The break that e left behind is
        // reused, so no blank line appears.
        d.LeaveElement();
        QVERIFY(d.AddChildElement("z"));
        QCOMPARE(d.Text(), QByteArray("<r>\r\n3&gt;4\r\n<z/>\r\n</r>\r\n"));
    }

    // Random edit sequences: after every edit the records equal a fresh parse.
    void randomEdits_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<bool>("hostile");
        const QList<QByteArray> starts{
            QByteArray(),
            "<r/>",
            "<?xml version=\"1.0\"?>\r\n<r>\r\n<a x=\"1\">t</a>\r\n<!--c-->\r\n<b><ab/></b>\r\n</r>\r\n",
            "<r>text<a/>more<![CDATA[d]]><b y='2'></b></r>",
        };
        // The remainder picks the start text: seed 1 begins with "<r/>", seed 4 with the empty
        // document, and each of the four is used ten times.
        for (quint32 seed = 1; seed <= 40; ++seed)
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed << starts[seed % starts.size()] << false;
        // Files broken at random places, edited with names and texts that can
        // themselves break markup: every edit either keeps the records equal to a
        // fresh parse or is refused.
        const QByteArray file = "<?xml version=\"1.0\"?>\r\n<!DOCTYPE r [<!ENTITY e 'v'><!-- d -->]>\r\n"
                                "<r a=\"1\">\r\n<b>t&amp;x</b>\r\n<!--c-->\r\n<c x='2'><d/><e>u</e></c>\r\n"
                                "<![CDATA[z]]>\r\n<?pi x?>\r\n<f y=\"a>b\">v</f>\r\n</r>\r\n";
        const QList<QByteArray> breaks{"<", ">", "/", "\"", "'", "!", "-", "?", "[", "]", "=", " ",
                                       "<a>", "</b>", "<!--", "<!D", "<?", "</", "<![CDATA["};
        for (quint32 seed = 1; seed <= 60; ++seed) {
            // A generator of its own, with a seed derived from the row's, damages the file, so the
            // damage and the later edits do not follow the same sequence of numbers.
            QRandomGenerator rng(seed * 7919);
            QByteArray broken = file;
            // One to four damages per file. Each either removes up to five bytes or, two times out
            // of three, inserts a fragment. At most 20 bytes can go, so the file stays non-empty
            // and the range for the position is never zero.
            for (int n = 1 + int(rng.bounded(4)); n > 0; --n) {
                const int at = int(rng.bounded(int(broken.size())));
                if (rng.bounded(3) == 0)
                    broken.remove(at, 1 + int(rng.bounded(5)));
                else
                    broken.insert(at, breaks[rng.bounded(int(breaks.size()))]);
            }
            QTest::newRow(qPrintable(QString("broken file %1").arg(seed))) << seed << broken << true;
        }
    }
    void randomEdits()
    {
        QFETCH(quint32, seed);
        QFETCH(QByteArray, start);
        QFETCH(bool, hostile);
        QRandomGenerator rng(seed);
        CXmlDocument d;
        d.SetDocumentText(start);
        // Supplies numbers for names that must not occur twice, so that an unrelated end tag
        // cannot close an element left open on purpose.
        int unique = 0;
        QStringList log;
        auto pick = [&](const QList<QByteArray> &list) { return list[rng.bounded(int(list.size()))]; };
        const QList<QByteArray> names = hostile ? QList<QByteArray>{"a", "b", "r", "c=d", "x>", "a b", "e/", "'"}
                                                : QList<QByteArray>{"a", "b", "ab", "m"};
        const QList<QByteArray> attributes = hostile ? QList<QByteArray>{"x", "y", "a", "q\"", "z>", "?>"}
                                                     : QList<QByteArray>{"x", "y", "ab"};
        // Joins none to four pieces. With none the array stays null, so a caller can also get the
        // "no value" case from here. The non-ASCII piece is one whole UTF-8 character and is not
        // split.
        auto value = [&]() {
            static const QList<QByteArray> pieces{"a", "b", " ", "<", ">", "&", "\"", "'", "\xe4\xb8\xad", "]", "&amp;"};
            static const QList<QByteArray> hostilePieces{"-->", "?>", "]]>", "<!--", "</r>", "<a>", "-", ">"};
            if (hostile && rng.bounded(3) == 0)
                return pick(hostilePieces);
            QByteArray v;
            for (int n = int(rng.bounded(5)); n > 0; --n)
                v += pick(pieces);
            return v;
        };
        // Mixes single elements, several at once, plain text, nothing at all and ill-formed
        // markup, since insertion has a different outcome for them. The counter goes up on each
        // call, whether or not the chosen string uses it.
        auto markup = [&]() {
            const QByteArray u = QByteArray::number(++unique);
            const QList<QByteArray> markups{"<m/>", "  <m a=\"1\"><n>t</n></m> ", "<m/><n/>", "x<m>y</m>z",
                                            "<!--c--><m/>", "", "only text", "<o" + u + "><p/>",
                                            "<m><k" + u + "></m>", "<m/></zz>"};
            const QList<QByteArray> hostileMarkups{"<m/></r>", "<m/><!--", "<m x=\"/>", "<m/></c>", "<a><b>",
                                                   "<m/><?x", "<!D<m/>"};
            return hostile && rng.bounded(2) ? pick(hostileMarkups) : pick(markups);
        };
        const QList<int> flagChoices{0, XIF_NO_BREAKS, XIF_SPACE_SLASH, XIF_BEFORE, XIF_CDATA, XIF_QUOTES | XIF_KEEP_REFS,
                                     XIF_BEFORE | XIF_NO_BREAKS};
        const QList<int> nodeTypes{XNT_ELEMENT, XNT_TEXT, XNT_WHITESPACE, XNT_CDATA, XNT_PI, XNT_COMMENT};

        for (int step = 0; step < 400; ++step) {
            const int op = int(rng.bounded(19));
            QString entry = QString::number(op);
            // Text and position are taken before the edit, because a failure message is of little
            // use without the state the edit started from.
            const QByteArray before = d.Text();
            const QString position = QString("position %1/%2/%3 node %4 at %5+%6")
                                         .arg(d.ParentPosition()).arg(d.CurrentPosition()).arg(d.ChildPosition())
                                         .arg(d.NodeType()).arg(d.NodeOffset()).arg(d.NodeLength());
            // Results are ignored on purpose: with random input an edit may succeed, be refused or
            // find nothing to act on, and the records must match the text in all of these cases.
            switch (op) {
            case 0: d.FindElement(rng.bounded(2) ? QByteArrayView(pick(names)) : QByteArrayView()); break;
            case 1: d.FindChildElement(rng.bounded(2) ? QByteArrayView(pick(names)) : QByteArrayView()); break;
            case 2: d.EnterElement(); break;
            case 3: d.LeaveElement(); break;
            case 4: d.FindNextNode(rng.bounded(2) ? 0 : nodeTypes[rng.bounded(int(nodeTypes.size()))]); break;
            case 5: d.ResetPosition(); break;
            case 6:
            case 7: {
                int flags = flagChoices[rng.bounded(int(flagChoices.size()))];
                QByteArray name = pick(names);
                QByteArray v = rng.bounded(2) ? value() : QByteArray();
                if (rng.bounded(8) == 0) {  // open elements get names no end tag can close by mistake
                    flags |= XIF_OPEN;
                    name = hostile ? pick(names) : "o" + QByteArray::number(++unique);
                    // The value is dropped because an open element with a value is refused, which
                    // would waste the step.
                    v = QByteArray();
                }
                entry += " " + name + " " + QString::number(flags, 16) + " " + v;
                // A null value is passed on as an empty view explicitly, to keep "no value" apart
                // from a value of length zero.
                if (op == 6)
                    d.AddElement(name, v.isNull() ? QByteArrayView() : QByteArrayView(v), flags);
                else
                    d.AddChildElement(name, v.isNull() ? QByteArrayView() : QByteArrayView(v), flags);
                break;
            }
            case 8: d.SetAttribute(pick(attributes), value()); break;
            case 9: d.SetChildAttribute(pick(attributes), value()); break;
            case 10:
                // this may rewrite a current comment, which must not start with ">"
                d.WriteContentText(rng.bounded(2) ? d.CurrentPosition() : d.ChildPosition(),
                                   hostile ? value() : "c" + value(),
                                   rng.bounded(2) ? XIF_CDATA : 0);
                break;
            case 11: {
                const QByteArray m = markup();
                // The choice includes XIF_CHILD, so the same markup is placed both beside the
                // current element and inside it.
                const int flags = QList<int>{0, XIF_BEFORE, XIF_CHILD, XIF_NO_BREAKS}[rng.bounded(4)];
                entry += " " + m + " " + QString::number(flags, 16);
                d.InsertMarkup(m, flags);
                break;
            }
            case 12: {
                const QByteArray m = markup();
                entry += " " + m;
                d.ReplaceContentMarkup(m);
                break;
            }
            case 13: {
                const int type = nodeTypes[rng.bounded(int(nodeTypes.size()))];
                QByteArray text;
                if (type == XNT_ELEMENT)
                    text = hostile ? pick({"a", "a/", "c x=\"", "b>"}) : pick({"a", "b x=\"1\"", "ab"});
                else if (type == XNT_WHITESPACE)
                    text = "\r\n ";
                else  // "<!-->" is a whole comment, so a comment must not start with ">" unless hostile
                    text = hostile ? value() : "c" + value();
                entry += " type " + QString::number(type) + " " + text;
                d.CreateNode(type, text, rng.bounded(2) ? XIF_BEFORE : 0);
                break;
            }
            case 14: d.DeleteElement(); break;
            case 15: d.DeleteChildElement(); break;
            case 16: d.DeleteCurrentNode(); break;
            case 17: d.StorePosition(pick(names)); break;
            case 18: d.RecallPosition(pick(names)); break;
            }
            // Logged after the edit but before the check, so the failing step is the last of the
            // eight entries printed.
            log.append(entry);
            QString why;
            // Checked after each step and not once at the end, so the step that first upset the
            // records is the one reported.
            if (!sameAsFreshParse(d, &why))
                QFAIL(qPrintable(QString("after step %1 (%2): %3\nlast steps: %4\nbefore (%5): %6\nafter: %7")
                                     .arg(step)
                                     .arg(entry, why, log.mid(std::max<qsizetype>(0, log.size() - 8)).join(" | "),
                                          position, QString::fromUtf8(before), QString::fromUtf8(d.Text()))));
        }
    }
};

// Makes a main without a GUI application, so the test runs where there is no display. The class is
// declared in a .cpp file, so the moc output has to be included below it.
QTEST_GUILESS_MAIN(TestXmlEdit)
#include "tst_xmledit.moc"
