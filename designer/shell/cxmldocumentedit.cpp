// The editing half of CXmlDocument: every edit splices the text in place and then
// shifts the records behind it, so the records stay valid without a new parse.
// New nodes follow fixed layout rules: a line break (CR LF) after each new node
// unless XIF_NO_BREAKS, never any indentation.

#include <QVarLengthArray>

#include "cxmldocument.h"

namespace {

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const QByteArray kLineBreak("\r\n");

}  // namespace

void CXmlDocument::ShiftOffsets(int e, int change, bool skipChildren)
{
    // Everything after e in document order moves by change; every ancestor of e
    // grows by it. A record with no start tag (the document or a temporary parse
    // root) ends the walk.
    // Levels count from e; climbing below the lowest level reached so far means
    // an ancestor of e, climbing back out of a following subtree does not.
    int x = e;
    int level = 0;
    int lowest = 0;
    bool descend = !skipChildren;
    for (;;) {
        if (descend && rec(x).firstChild) {
            x = rec(x).firstChild;
            ++level;
            rec(x).start += change;
            continue;
        }
        for (;;) {
            if (rec(x).StartTagLength() == 0)
                return;
            const int next = rec(x).nextSibling;
            if (next) {
                x = next;
                rec(x).start += change;
                descend = true;
                break;
            }
            x = rec(x).parent;
            if (--level < lowest) {
                lowest = level;
                rec(x).length += change;
            }
        }
    }
}

void CXmlDocument::ShiftAfterNode(int parent, int e, int change)
{
    if (e) {
        ShiftOffsets(e, change, true);
    } else if (const int first = rec(parent).firstChild) {
        rec(first).start += change;
        ShiftOffsets(first, change, false);
    } else {
        rec(parent).length += change;
        ShiftOffsets(parent, change, true);
    }
}

void CXmlDocument::LinkElement(int parent, int after, int e)
{
    XmlRecord &r = rec(e);
    r.parent = parent;
    if (after) {
        r.flags &= ~XRF_FIRST_CHILD;
        const int next = rec(after).nextSibling;
        r.nextSibling = next;
        if (next)
            rec(next).prevSibling = e;
        else
            rec(rec(parent).firstChild).prevSibling = e;
        r.prevSibling = after;
        rec(after).nextSibling = e;
        return;
    }
    r.flags |= XRF_FIRST_CHILD;
    const int first = rec(parent).firstChild;
    if (first) {
        r.nextSibling = first;
        r.prevSibling = rec(first).prevSibling;
        rec(first).prevSibling = e;
        rec(first).flags &= ~XRF_FIRST_CHILD;
    } else {
        r.nextSibling = 0;
        r.prevSibling = e;
    }
    rec(parent).firstChild = e;
}

int CXmlDocument::UnlinkElement(int e)
{
    const int parent = rec(e).parent;
    const int next = rec(e).nextSibling;
    int previous = 0;
    if (rec(parent).firstChild == e) {
        rec(parent).firstChild = next;
        if (next) {
            rec(next).flags |= XRF_FIRST_CHILD;
            rec(next).prevSibling = rec(e).prevSibling;
        }
    } else {
        previous = rec(e).prevSibling;
        rec(previous).nextSibling = next;
        if (next)
            rec(next).prevSibling = previous;
        else
            rec(rec(parent).firstChild).prevSibling = previous;
    }
    ReleaseSubtree(e);
    return previous;
}

void CXmlDocument::ReleaseSubtree(int e)
{
    QVarLengthArray<int, 64> pending;
    pending.append(e);
    while (!pending.isEmpty()) {
        const int x = pending.back();
        pending.pop_back();
        rec(x).flags |= XRF_FREED;
        for (int c = rec(x).firstChild; c; c = rec(c).nextSibling)
            pending.append(c);
    }
}

int CXmlDocument::PlaceInsertion(int p, int &r, XmlToken &x, int flags)
{
    const bool empty = p && rec(p).StartTagLength() == rec(p).length;
    const bool noContent = p && rec(p).ContentLength() == 0;
    const bool unended = p && (rec(p).flags & XRF_UNENDED);
    const char *s = text_.constData();
    const int n = int(text_.size());

    int offset;
    if (x.length == 0) {
        if (r == 0) {
            if (!empty)
                offset = (flags & (XIF_REPLACE_CONTENT | XIF_BEFORE)) ? rec(p).ContentStart()
                                                                      : rec(p).End() - rec(p).EndTagLength();
            else
                offset = unended ? rec(p).ContentStart() : rec(p).ContentStart() - 1;
        } else {
            offset = rec(r).start + ((flags & XIF_BEFORE) ? 0 : rec(r).length);
        }
    } else {
        offset = x.offset + ((flags & XIF_BEFORE) ? 0 : x.length);
    }

    // The new text goes after the line break that ended the previous node.
    if (!(flags & (XIF_NO_BREAKS | XIF_REPLACE_CONTENT)) && !empty) {
        int q = offset;
        while (q < n && isSpace(s[q]))
            ++q;
        if (q == n || s[q] == '<')
            offset = q;
    }

    if (x.length == 0) {
        if (r == 0 && !(flags & XIF_BEFORE) && rec(p).firstChild)
            r = rec(rec(p).firstChild).prevSibling;
        else if (r != 0 && (flags & XIF_BEFORE))
            r = (rec(r).flags & XRF_FIRST_CHILD) ? 0 : rec(r).prevSibling;
    }

    x.length = int(x.text.size());
    if (!(flags & XIF_NO_BREAKS)) {
        if (empty || noContent)
            offset += 2;
        x.text += kLineBreak;
    }

    int at = offset;
    int replaced = 0;
    if (!empty && (flags & XIF_REPLACE_CONTENT)) {
        at = rec(p).ContentStart();
        replaced = rec(p).ContentLength();
    } else if (!empty && noContent) {
        at = rec(p).ContentStart();
        if (!(flags & XIF_NO_BREAKS))
            x.text.prepend(kLineBreak);
    } else if (empty) {
        // The element gains an end tag: "/>" becomes ">" ... "</name>", or an
        // unended start tag gets its end tag after the new text.
        const QByteArray name = ScanElementName(p);
        QByteArray text(">");
        if (!(flags & XIF_NO_BREAKS))
            text += kLineBreak;
        text += x.text;
        text += "</";
        text += name;
        x.text = text;
        XmlRecord &pr = rec(p);
        if (unended) {
            at = pr.End() - 1;
            pr.flags &= ~XRF_UNENDED;
        } else {
            at = pr.End() - 2;
            replaced = 1;
            pr.SetStartTagLength(pr.StartTagLength() - 1);
        }
        pr.SetEndTagLength(int(name.size()) + 3);
    }
    XmlReplaceText(text_, at, replaced, x.text);
    x.offset = offset;
    return replaced;
}

bool CXmlDocument::CreateElement(QByteArrayView name, QByteArrayView value, int flags)
{
    if ((flags & XIF_CHILD) && !current_)
        return false;
    bool hasValue = !value.isNull();
    if (flags & XIF_OPEN) {
        if (!value.isEmpty())
            return false;
        hasValue = false;
    }
    // A nameless element would read back as broken markup, and the end tag of a
    // longer name does not fit its record field.
    const int n = int(name.size());
    if (n == 0 || n > kMaxEndTagLength - 3)
        return false;

    int parent, reference;
    XmlToken x;
    InsertionTarget(flags, parent, reference, x);
    const int e = NewRecord();

    int startTag, endTag, length;
    if (hasValue) {
        const QByteArray v = (flags & XIF_CDATA) ? XmlMakeCData(value) : EncodeText(value, flags);
        x.text = "<" + name.toByteArray() + ">" + v + "</" + name.toByteArray() + ">";
        startTag = n + 2;
        endTag = n + 3;
        length = int(v.size()) + 2 * n + 5;
    } else if (flags & XIF_OPEN) {
        x.text = "<" + name.toByteArray() + ">";
        startTag = length = n + 2;
        endTag = 0;
    } else if (flags & XIF_SPACE_SLASH) {
        x.text = "<" + name.toByteArray() + " />";
        startTag = length = n + 4;
        endTag = 0;
    } else {
        x.text = "<" + name.toByteArray() + "/>";
        startTag = length = n + 3;
        endTag = 0;
    }

    const int replaced = PlaceInsertion(parent, reference, x, flags);
    const int inserted = int(x.text.size());
    XmlRecord &r = rec(e);
    r.start = x.offset;
    r.length = length;
    r.tagLengths = 0;
    r.SetStartTagLength(startTag);
    r.SetEndTagLength(endTag);
    r.firstChild = 0;
    r.flags = (flags & XIF_OPEN) ? std::uint32_t(XRF_UNENDED) : 0u;
    LinkElement(parent, reference, e);
    ShiftOffsets(e, inserted - replaced, false);
    if (!(flags & XIF_CHILD))
        SetPosition(parent, e, 0);
    else
        SetPosition(parent_, current_, e);
    return true;
}

bool CXmlDocument::CreateElement(QByteArrayView name, int value, int flags)
{
    return CreateElement(name, QByteArray::number(value), flags);
}

bool CXmlDocument::AddElement(QByteArrayView name, QByteArrayView value, int flags)
{
    return CreateElement(name, value, flags);
}

bool CXmlDocument::AddChildElement(QByteArrayView name, QByteArrayView value, int flags)
{
    return CreateElement(name, value, flags | XIF_CHILD);
}

bool CXmlDocument::SetAttribute(QByteArrayView name, QByteArrayView value)
{
    return WriteAttribute(current_, name, value);
}

bool CXmlDocument::SetChildAttribute(QByteArrayView name, QByteArrayView value)
{
    return WriteAttribute(child_, name, value);
}

bool CXmlDocument::WriteAttribute(int e, QByteArrayView name, int value)
{
    return WriteAttribute(e, name, QByteArray::number(value));
}

bool CXmlDocument::WriteAttribute(int e, QByteArrayView name, QByteArrayView value)
{
    if (name.isEmpty())
        return false;
    int from, limit;
    bool instruction = false;
    if (isElement(e) && nodeType_ == XNT_ELEMENT) {
        from = rec(e).start + 1;
        limit = rec(e).start + rec(e).StartTagLength() - 1;
    } else if (e == current_ && nodeType_ == XNT_PI) {
        from = nodeOffset_ + 2;
        limit = nodeOffset_ + nodeLength_ - 2;
        instruction = true;
    } else {
        return false;
    }

    const QByteArray quotedValue = "\"" + EncodeText(value, XIF_QUOTES) + "\"";
    // The scan stays inside the tag: an unbalanced quote must not carry it
    // past the tag's end.
    XmlCursor c(QByteArrayView(text_.constData(), limit), from);
    int at, removed = 0;
    QByteArray insert;
    if (XmlFindAttribute(c, name)) {
        if (c.bareName) {
            // An attribute written without a value keeps its name and gains one.
            at = c.tokenEnd + 1;
            insert = "=" + quotedValue;
        } else {
            at = c.tokenStart;
            removed = c.tokenEnd - c.tokenStart + 1;
            insert = quotedValue;
        }
    } else {
        at = c.next;
        insert = " " + name.toByteArray() + "=" + quotedValue;
    }
    const int change = int(insert.size()) - removed;
    if (!instruction && rec(e).StartTagLength() + change > kMaxStartTagLength)
        return false;

    XmlReplaceText(text_, at, removed, insert);
    if (instruction) {
        ShiftAfterNode(parent_, current_, change);
        nodeLength_ += change;
    } else {
        XmlRecord &r = rec(e);
        r.SetStartTagLength(r.StartTagLength() + change);
        r.length += change;
        ShiftOffsets(e, change, false);
    }
    return true;
}

bool CXmlDocument::WriteContentText(int e, int value, int flags)
{
    return WriteContentText(e, QByteArray::number(value), flags);
}

bool CXmlDocument::WriteContentText(int e, QByteArrayView text, int flags)
{
    if (e == current_ && nodeType_ != 0 && nodeType_ != XNT_ELEMENT) {
        QByteArray node;
        if (!XmlBuildNodeText(nodeType_, text, node))
            return false;
        const int change = int(node.size()) - nodeLength_;
        XmlReplaceText(text_, nodeOffset_, nodeLength_, node);
        ShiftAfterNode(parent_, e, change);
        nodeLength_ = int(node.size());
        return true;
    }
    if (!isElement(e) || rec(e).firstChild)
        return false;

    XmlToken x;
    x.text = (flags & XIF_CDATA) ? XmlMakeCData(text) : EncodeText(text, flags);
    int reference = 0;
    const int replaced = PlaceInsertion(e, reference, x, flags | XIF_REPLACE_CONTENT | XIF_NO_BREAKS);
    const int change = int(x.text.size()) - replaced;
    ShiftOffsets(e, change, false);
    rec(e).length += change;
    return true;
}

bool CXmlDocument::ReplaceContentMarkup(QByteArrayView markup)
{
    if (!current_ || nodeType_ != XNT_ELEMENT)
        return false;
    const int e = current_;
    bool hadChildren = false;
    for (int c = rec(e).firstChild; c; c = rec(c).nextSibling) {
        ReleaseSubtree(c);
        hadChildren = true;
    }
    rec(e).firstChild = 0;
    if (hadChildren)
        PurgeStoredPositions();

    const int root = NewParseRoot();
    XmlCursor cursor(markup);
    const int first = ParseElements(root, cursor);
    const bool wellFormed = !(rec(root).flags & XRF_ILL_FORMED);

    XmlToken x;
    x.text = markup.toByteArray();
    int reference = 0;
    const int replaced = PlaceInsertion(e, reference, x, XIF_REPLACE_CONTENT | XIF_NO_BREAKS);
    const int change = int(x.text.size()) - replaced;
    if (first) {
        // move the parsed records from markup offsets to document offsets
        ShiftOffsets(first, x.offset, false);
        rec(first).start += x.offset;
        rec(e).firstChild = first;
        for (int c = first; c; c = rec(c).nextSibling)
            rec(c).parent = e;
    }
    rec(root).flags |= XRF_FREED;
    ShiftOffsets(e, change, true);
    rec(e).length += change;
    SetPosition(parent_, e, 0);
    return wellFormed;
}

// A new node goes beside the current node, or with XIF_CHILD under it, next to
// the current child; beside the current node it starts from that node's text.
void CXmlDocument::InsertionTarget(int flags, int &parent, int &reference, XmlToken &x) const
{
    if (!(flags & XIF_CHILD)) {
        parent = parent_;
        reference = current_;
        x.offset = nodeOffset_;
        x.length = nodeLength_;
    } else {
        parent = current_;
        reference = child_;
    }
}

bool CXmlDocument::InsertMarkup(QByteArrayView markup, int flags)
{
    if ((flags & XIF_CHILD) && !current_)
        return false;
    int parent, reference;
    XmlToken x;
    InsertionTarget(flags, parent, reference, x);

    const QByteArray messageBefore = message_;
    const int root = NewParseRoot();
    XmlCursor cursor(markup);
    const int first = ParseElements(root, cursor);
    if (!first) {
        // Nothing to anchor the new text to: refused, the document unchanged.
        rec(root).flags |= XRF_FREED;
        message_ = messageBefore;
        return false;
    }
    const int last = rec(first).prevSibling;
    const bool illFormed = rec(root).flags & XRF_ILL_FORMED;
    const bool result = !illFormed && rec(first).nextSibling == 0;

    // Well-formed markup goes in from its first to its last element; anything
    // else goes in whole, without line breaks.
    int base = 0;
    if (!illFormed) {
        base = rec(first).start;
        x.text = markup.sliced(base, rec(last).End() - base).toByteArray();
    } else {
        x.text = markup.toByteArray();
        flags |= XIF_NO_BREAKS;
    }
    const int replaced = PlaceInsertion(parent, reference, x, flags);
    const int inserted = int(x.text.size());
    const int delta = x.offset - base;
    if (delta) {
        ShiftOffsets(first, delta, false);
        rec(first).start += delta;
    }

    QVarLengthArray<int, 16> tops;
    for (int c = first; c; c = rec(c).nextSibling)
        tops.append(c);
    for (int c : tops) {
        LinkElement(parent, reference, c);
        reference = c;
    }
    rec(root).flags |= XRF_FREED;
    ShiftOffsets(last, inserted - replaced, true);
    if (!(flags & XIF_CHILD))
        SetPosition(parent, first, 0);
    else
        SetPosition(parent_, current_, first);
    return result;
}

bool CXmlDocument::CreateNode(int type, QByteArrayView text, int flags)
{
    if (type == XNT_ELEMENT || type == XNT_TEXT || type == XNT_WHITESPACE || type == XNT_CDATA)
        flags |= XIF_NO_BREAKS;
    XmlToken x;
    if (!XmlBuildNodeText(type, text, x.text))
        return false;
    if (type == XNT_ELEMENT && x.text.size() > kMaxStartTagLength)
        return false;

    const int parent = parent_;
    int reference = current_;
    x.offset = nodeOffset_;
    x.length = nodeLength_;
    const int e = type == XNT_ELEMENT ? NewRecord() : 0;
    const int replaced = PlaceInsertion(parent, reference, x, flags);
    const int inserted = int(x.text.size());
    if (type == XNT_ELEMENT) {
        XmlRecord &r = rec(e);
        r.start = x.offset;
        r.length = x.length;
        r.tagLengths = 0;
        r.SetStartTagLength(x.length);
        r.firstChild = 0;
        r.flags = 0;
        LinkElement(parent, reference, e);
        current_ = e;
        nodeOffset_ = 0;
        nodeLength_ = 0;
    } else {
        current_ = reference;
        nodeOffset_ = x.offset;
        nodeLength_ = x.length;
    }
    ShiftAfterNode(parent, current_, inserted - replaced);
    nodeType_ = type;
    // the child position belonged to the element that was current before
    child_ = 0;
    return true;
}

int CXmlDocument::CutElement(int e)
{
    const XmlRecord &r = rec(e);
    const int start = r.start;
    int end = r.End();
    int q = end;
    while (q < text_.size() && isSpace(text_[q]))
        ++q;
    if (q == text_.size() || text_[q] == '<')
        end = q;
    XmlReplaceText(text_, start, end - start, {});
    ShiftOffsets(e, start - end, true);
    const int previous = UnlinkElement(e);
    PurgeStoredPositions();
    return previous;
}

bool CXmlDocument::CutNode()
{
    int anchor, start, length;
    if (current_ && nodeType_ == XNT_ELEMENT) {
        start = rec(current_).start;
        length = rec(current_).length;
        anchor = UnlinkElement(current_);
        PurgeStoredPositions();
    } else {
        anchor = current_;
        start = nodeOffset_;
        length = nodeLength_;
    }

    // The node just before the removed range becomes current.
    const int from = anchor ? rec(anchor).End() : (parent_ ? rec(parent_).ContentStart() : 0);
    XmlCursor c(text_, from);
    XmlToken t;
    int beforeType = 0, beforeOffset = 0, beforeLength = 0;
    while (c.next < start) {
        const int kind = XmlScanToken(c, t);
        if (kind == -2 || t.offset >= start)
            break;
        beforeType = kind == 0 ? XNT_STRAY_END_TAG : kind == -1 ? XNT_ERROR : kind;
        beforeOffset = t.offset;
        beforeLength = t.length;
        if (t.offset + t.length > start) {
            // White space that ran into the removed text: keep only its own part.
            beforeLength = start - t.offset;
            beforeType = XNT_WHITESPACE;
            for (int i = t.offset; i < start; ++i)
                if (!isSpace(text_[i]))
                    beforeType = XNT_TEXT;
            break;
        }
    }

    XmlReplaceText(text_, start, length, {});
    ShiftAfterNode(parent_, anchor, -length);
    current_ = anchor;
    if (beforeType) {
        nodeType_ = beforeType;
        nodeOffset_ = beforeOffset;
        nodeLength_ = beforeLength;
    } else {
        nodeType_ = anchor ? XNT_ELEMENT : 0;
        nodeOffset_ = 0;
        nodeLength_ = 0;
    }
    return true;
}

bool CXmlDocument::DeleteElement()
{
    if (!current_ || nodeType_ != XNT_ELEMENT)
        return false;
    const int previous = CutElement(current_);
    SetPosition(parent_, previous, 0);
    return true;
}

bool CXmlDocument::DeleteChildElement()
{
    if (!child_)
        return false;
    const int previous = CutElement(child_);
    SetPosition(parent_, current_, previous);
    return true;
}

bool CXmlDocument::DeleteCurrentNode()
{
    if (!current_ && nodeType_ == 0)
        return false;
    CutNode();
    child_ = 0;
    return true;
}
