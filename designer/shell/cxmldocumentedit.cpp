// The editing half of CXmlDocument: every edit splices the text in place and then
// shifts the records behind it, so the records stay valid without a new parse.
// New nodes follow fixed layout rules: a line break (CR LF) after each new node
// unless XIF_NO_BREAKS, never any indentation.

#include <algorithm>
#include <climits>

#include <QVarLengthArray>

#include "cxmldocument.h"

namespace {

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const QByteArray kLineBreak("\r\n");

}  // namespace

// ---------------------------------------------------------------------------
// Checked edits

// The journal is a log in edit order: a record's value before its first change
// since the last shift, and every shift of offsets. Undone backwards, each shift is
// reversed on the very tree it walked, so a shift of thousands of records costs
// one entry instead of a copy of each.
struct CXmlDocument::EditJournal {
    struct Entry {
        int index;  // a record, or -1 - e for a shift from element e
        XmlRecord value;
        int change;
        bool skipChildren;
    };
    struct SpliceUndo {
        int at;
        int inserted;
        QByteArray removed;
    };
    std::vector<Entry> entries;
    std::vector<SpliceUndo> splices;
    int recordsInUse = 0;
    int parent = 0, current = 0, child = 0;
    int nodeType = 0, nodeOffset = 0, nodeLength = 0;
    QByteArray message;
    std::unique_ptr<SavedBuckets> saved;
};

void CXmlDocument::NewJournalEpoch()
{
    if (++journalSerial_ == 0) {
        std::fill(journalStamps_.begin(), journalStamps_.end(), 0u);
        journalSerial_ = 1;
    }
}

void CXmlDocument::NoteRecord(int i)
{
    if (journalStamps_.size() <= std::size_t(i))
        journalStamps_.resize(std::max<std::size_t>(std::size_t(i) + 1, 2 * journalStamps_.size()), 0u);
    if (journalStamps_[std::size_t(i)] == journalSerial_)
        return;
    journalStamps_[std::size_t(i)] = journalSerial_;
    journal_->entries.push_back({i, segments_[std::size_t(i) >> 16][i & 0xFFFF], 0, false});
}

void CXmlDocument::Splice(int at, int length, QByteArrayView newText)
{
    if (journal_)
        journal_->splices.push_back({at, int(newText.size()), text_.mid(at, length)});
    XmlReplaceText(text_, at, length, newText);
}

template <typename Edit>
bool CXmlDocument::Checked(Edit edit)
{
    if (journal_)
        return edit();
    EditJournal journal;
    journal.recordsInUse = recordsInUse_;
    journal.parent = parent_;
    journal.current = current_;
    journal.child = child_;
    journal.nodeType = nodeType_;
    journal.nodeOffset = nodeOffset_;
    journal.nodeLength = nodeLength_;
    journal.message = message_;
    if (saved_)
        journal.saved = std::make_unique<SavedBuckets>(*saved_);
    NewJournalEpoch();
    journal_ = &journal;
    journalLimit_ = INT_MAX;
    const bool result = edit();
    journal_ = nullptr;
    journalLimit_ = 0;
    if (journal.splices.empty())
        return result;

    const EditJournal::SpliceUndo &only = journal.splices.front();
    if (journal.splices.size() == 1 ? EditParsesBack(only.at, only.at + only.inserted) : MatchesFreshParse())
        return result;

    // The edit would read back as other records: undo it and refuse.
    for (auto s = journal.splices.rbegin(); s != journal.splices.rend(); ++s)
        XmlReplaceText(text_, s->at, s->inserted, s->removed);
    for (auto entry = journal.entries.rbegin(); entry != journal.entries.rend(); ++entry) {
        if (entry->index >= 0)
            rec(entry->index) = entry->value;
        else
            ShiftWalk(-1 - entry->index, -entry->change, entry->skipChildren);
    }
    recordsInUse_ = journal.recordsInUse;
    parent_ = journal.parent;
    current_ = journal.current;
    child_ = journal.child;
    nodeType_ = journal.nodeType;
    nodeOffset_ = journal.nodeOffset;
    nodeLength_ = journal.nodeLength;
    message_ = journal.message;
    saved_ = std::move(journal.saved);
    return false;
}

bool CXmlDocument::SameRecords(const CXmlDocument &a, int aFirst, int aStop, const CXmlDocument &b, int bFirst)
{
    // Both trees in document order side by side, by an explicit stack: a broken
    // file can nest deeper than a call stack goes.
    std::vector<std::pair<int, int>> above;
    int x = aFirst;
    int y = bFirst;
    for (;;) {
        const bool haveX = x && (!above.empty() || a.rec(x).start < aStop);
        if (!haveX || !y) {
            if (haveX || y)
                return false;
            if (above.empty())
                return true;
            x = a.rec(above.back().first).nextSibling;
            y = b.rec(above.back().second).nextSibling;
            above.pop_back();
            continue;
        }
        const XmlRecord &p = a.rec(x);
        const XmlRecord &q = b.rec(y);
        if (p.start != q.start || p.length != q.length || p.tagLengths != q.tagLengths
            || (p.flags & XRF_UNENDED) != (q.flags & XRF_UNENDED))
            return false;
        above.emplace_back(x, y);
        x = p.firstChild;
        y = q.firstChild;
    }
}

bool CXmlDocument::MatchesFreshParse() const
{
    CXmlDocument fresh;
    fresh.text_ = text_;
    fresh.ParseDocument();
    return SameRecords(*this, rec(0).firstChild, INT_MAX, fresh, fresh.rec(0).firstChild);
}

void CXmlDocument::ChildrenAround(int parent, int from, int to, int &before, int &after)
{
    before = 0;
    after = 0;
    const int first = rec(parent).firstChild;
    if (!first)
        return;
    // Siblings lie in document order; the walk starts at the nearer end, so an
    // edit at the end of a long list costs no more than one at its start.
    const XmlRecord &p = rec(parent);
    const int parentEnd = parent ? p.End() : int(text_.size());
    if (parentEnd - to >= from - p.start) {
        for (int c = first; c; c = rec(c).nextSibling) {
            if (rec(c).start >= to) {
                after = c;
                break;
            }
            if (rec(c).End() <= from)
                before = c;
        }
    } else {
        for (int c = rec(first).prevSibling;; c = rec(c).prevSibling) {
            if (rec(c).End() <= from) {
                before = c;
                break;
            }
            if (rec(c).start >= to)
                after = c;
            if (c == first)
                break;
        }
    }
}

// Whether the records agree with a parse of the text after an edit that wrote
// the bytes [from, to). Only the siblings around the edit are parsed again when
// that is enough to decide: the stretch begins on a node boundary (an element's
// content start or a sibling's end), ends exactly on the next untouched sibling
// or the element's end tag, closes everything it opens and holds no end tag that
// closes nothing inside it (such a tag could close something outside). The parser
// state before the stretch then makes no difference to it, nor it to what
// follows. Otherwise the whole text is parsed again.
bool CXmlDocument::EditParsesBack(int from, int to)
{
    int parent = 0;
    int before = 0, after = 0, inside = 0;
    for (;;) {
        ChildrenAround(parent, from, to, before, after);
        inside = before ? rec(before).nextSibling : rec(parent).firstChild;
        if (inside == after)
            inside = 0;
        const XmlRecord *r = inside ? &rec(inside) : nullptr;
        if (!r || r->nextSibling != after || (r->flags & XRF_UNENDED) || r->EndTagLength() == 0
            || r->ContentStart() > from || to > r->End() - r->EndTagLength())
            break;
        parent = inside;
    }
    const int begin = before ? rec(before).End() : parent ? rec(parent).ContentStart() : 0;
    const int end = after ? rec(after).start
                          : parent ? rec(parent).End() - rec(parent).EndTagLength() : int(text_.size());
    const int first = inside;

    const int inUse = recordsInUse_;
    const QByteArray message = message_;
    const int root = NewParseRoot();
    XmlCursor cursor(text_, begin);
    ParseElements(root, cursor, end);
    const bool same = cursor.next == end && parseStrayEndTags_ == 0 && parseLeftOpen_ == 0
        && SameRecords(*this, first, end, *this, rec(root).firstChild);
    recordsInUse_ = inUse;
    message_ = message;
    return same || MatchesFreshParse();
}

void CXmlDocument::ShiftOffsets(int e, int change, bool skipChildren)
{
    if (!journal_) {
        ShiftWalk(e, change, skipChildren);
        return;
    }
    journal_->entries.push_back({-1 - e, XmlRecord{}, change, skipChildren});
    journalLimit_ = 0;
    ShiftWalk(e, change, skipChildren);
    journalLimit_ = INT_MAX;
    NewJournalEpoch();
}

void CXmlDocument::ShiftWalk(int e, int change, bool skipChildren)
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
    Splice(at, replaced, x.text);
    x.offset = offset;
    return replaced;
}

bool CXmlDocument::CreateElementUnchecked(QByteArrayView name, QByteArrayView value, int flags)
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

bool CXmlDocument::WriteAttributeUnchecked(int e, QByteArrayView name, QByteArrayView value)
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

    Splice(at, removed, insert);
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

bool CXmlDocument::WriteContentTextUnchecked(int e, QByteArrayView text, int flags)
{
    if (e == current_ && nodeType_ != 0 && nodeType_ != XNT_ELEMENT) {
        QByteArray node;
        if (!XmlBuildNodeText(nodeType_, text, node))
            return false;
        const int change = int(node.size()) - nodeLength_;
        Splice(nodeOffset_, nodeLength_, node);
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

bool CXmlDocument::ReplaceContentMarkupUnchecked(QByteArrayView markup)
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

bool CXmlDocument::InsertMarkupUnchecked(QByteArrayView markup, int flags)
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

bool CXmlDocument::CreateNodeUnchecked(int type, QByteArrayView text, int flags)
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
    Splice(start, end - start, {});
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
        // Element records inside the removed text (markup that a broken node ran
        // over) go with it, so nothing is left pointing into text that is gone.
        bool unlinked = false;
        for (int x = anchor ? rec(anchor).nextSibling : rec(parent_).firstChild; x && rec(x).start < start + length;) {
            const int next = rec(x).nextSibling;
            if (rec(x).start >= start) {
                UnlinkElement(x);
                unlinked = true;
            }
            x = next;
        }
        if (unlinked)
            PurgeStoredPositions();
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

    Splice(start, length, {});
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
    return Checked([&] {
        const int previous = CutElement(current_);
        SetPosition(parent_, previous, 0);
        return true;
    });
}

bool CXmlDocument::DeleteChildElement()
{
    if (!child_)
        return false;
    return Checked([&] {
        const int previous = CutElement(child_);
        SetPosition(parent_, current_, previous);
        return true;
    });
}

bool CXmlDocument::DeleteCurrentNode()
{
    if (!current_ && nodeType_ == 0)
        return false;
    return Checked([&] {
        CutNode();
        child_ = 0;
        return true;
    });
}

bool CXmlDocument::CreateElement(QByteArrayView name, QByteArrayView value, int flags)
{
    return Checked([&] { return CreateElementUnchecked(name, value, flags); });
}

bool CXmlDocument::WriteAttribute(int e, QByteArrayView name, QByteArrayView value)
{
    return Checked([&] { return WriteAttributeUnchecked(e, name, value); });
}

bool CXmlDocument::WriteContentText(int e, QByteArrayView text, int flags)
{
    return Checked([&] { return WriteContentTextUnchecked(e, text, flags); });
}

bool CXmlDocument::ReplaceContentMarkup(QByteArrayView markup)
{
    return Checked([&] { return ReplaceContentMarkupUnchecked(markup); });
}

bool CXmlDocument::InsertMarkup(QByteArrayView markup, int flags)
{
    return Checked([&] { return InsertMarkupUnchecked(markup, flags); });
}

bool CXmlDocument::CreateNode(int type, QByteArrayView text, int flags)
{
    return Checked([&] { return CreateNodeUnchecked(type, text, flags); });
}
