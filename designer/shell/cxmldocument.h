#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The designer's own light XML document. The whole document stays one 8-bit text
// (UTF-8, the program's code page) and a table of 32-byte element records is laid
// over it by a tolerant single-pass parser. Reading and navigation work on the text
// through the records; edits splice the text and shift the offsets of the records
// behind the edit instead of parsing again. No XML library is involved, so the
// bytes of a loaded file are kept exactly as they were, line breaks included.
//
// Offsets and lengths are byte offsets into the text. Positions are record indices:
// record 0 stands for the document, its first child is the root element.

// Node types, as the scanner and CXmlDocument::FindNextNode report them.
enum : int {
    XNT_ELEMENT = 1,
    XNT_TEXT = 2,
    XNT_WHITESPACE = 4,
    XNT_CDATA = 8,
    XNT_PI = 16,
    XNT_COMMENT = 32,
    XNT_DOCTYPE = 64,
    XNT_STRAY_END_TAG = 128,
    XNT_ERROR = 0x8000,
};

// Record flags.
enum : std::uint32_t {
    XRF_FREED = 0x20000,
    XRF_FIRST_CHILD = 0x80000,
    XRF_UNENDED = 0x100000,
    XRF_ILL_FORMED = 0x800000,
};

// Insertion flags of the editing operations (0x8 and 0x100 are also the flags of
// CXmlDocument::EncodeText).
enum : int {
    XIF_CDATA = 0x1,
    XIF_NO_BREAKS = 0x2,
    XIF_SPACE_SLASH = 0x4,
    XIF_KEEP_REFS = 0x8,
    XIF_OPEN = 0x10,
    XIF_QUOTES = 0x100,
    XIF_REPLACE_CONTENT = 0x1000,
    XIF_BEFORE = 0x2000,
    XIF_CHILD = 0x4000,
};

// One element: where it lies in the text and how it hangs in the tree. The
// previous-sibling links form a ring (the first child points at the last one),
// the next-sibling links end with 0.
struct XmlRecord {
    std::int32_t start;        // offset of the opening "<"
    std::int32_t length;       // up to the end of the end tag (or of the start tag)
    std::uint32_t tagLengths;  // start-tag length in the low 22 bits, end-tag length in the high 10
    std::uint32_t flags;
    std::int32_t parent;
    std::int32_t firstChild;
    std::int32_t nextSibling;
    std::int32_t prevSibling;

    int StartTagLength() const { return int(tagLengths & 0x3FFFFF); }
    int EndTagLength() const { return int(tagLengths >> 22); }
    void SetStartTagLength(int n) { tagLengths = (tagLengths & ~0x3FFFFFu) | (std::uint32_t(n) & 0x3FFFFF); }
    void SetEndTagLength(int n) { tagLengths = (tagLengths & 0x3FFFFF) | (std::uint32_t(n) << 22); }
    int End() const { return start + length; }
    int ContentStart() const { return start + StartTagLength(); }
    int ContentLength() const { return length - StartTagLength() - EndTagLength(); }
};
static_assert(sizeof(XmlRecord) == 32);

inline constexpr int kMaxStartTagLength = 0x3FFFFF;
inline constexpr int kMaxEndTagLength = 0x3FF;

// Scanning cursor over a text.
struct XmlCursor {
    const char *text = nullptr;
    int length = 0;
    int tokenStart = 0;
    int tokenEnd = -1;       // inclusive
    int next = 0;            // where the next scan starts
    bool quoted = false;     // the last token was a quoted string
    bool bareName = false;   // the attribute found has no value; the token is its name

    XmlCursor() = default;
    explicit XmlCursor(QByteArrayView t, int from = 0) : text(t.data()), length(int(t.size())), next(from) {}
};

// One scanned node. flags bit 1 marks a start tag that ended with "/>". text holds
// the element or instruction name, or the message of a rejected node. The editing
// operations use the same structure for the node they insert.
struct XmlToken {
    int type = 0;
    int offset = 0;
    int length = 0;
    int flags = 0;
    QByteArray text;
};

// Scans the node at the cursor: its type (XNT_*), 0 for an end tag (its name is the
// cursor's token range), -1 for markup it rejects (the token's type is then
// XNT_ERROR), -2 at the end of the text.
int XmlScanToken(XmlCursor &cursor, XmlToken &token);
// Skips blanks, tabs, carriage returns and line feeds; false at the end of the text.
bool XmlSkipSpace(XmlCursor &cursor);
// After the white space, a name of at least one character as the cursor's token.
bool XmlScanName(XmlCursor &cursor);
// Looks up an attribute in the tag the cursor stands in (after its "<" or "<?").
// By name: true with the value as the cursor's token (quotes included when quoted;
// bareName when the attribute has no value). By number (null name): the number-th
// attribute name. false: the cursor's next position is where a new attribute goes.
bool XmlFindAttribute(XmlCursor &cursor, QByteArrayView name, int number = -1);
// "<![CDATA[" text "]]>", every "]]>" inside split over two sections.
QByteArray XmlMakeCData(QByteArrayView text);
// The text of a new node of the given type; false when such a node is refused.
bool XmlBuildNodeText(int type, QByteArrayView text, QByteArray &out);
// Replaces length bytes at offset by the new text, growing the buffer generously.
void XmlReplaceText(QByteArray &text, int offset, int length, QByteArrayView newText);

class CXmlDocument {
public:
    CXmlDocument();
    CXmlDocument(const CXmlDocument &other);
    CXmlDocument &operator=(const CXmlDocument &other);
    ~CXmlDocument();

    // Document and files.
    bool SetDocumentText(QByteArrayView text);
    bool LoadFromFile(const QString &path);
    bool SaveToFile(const QString &path);
    static bool LoadTextFile(const QString &path, QByteArray &text, QByteArray &message);
    static bool StoreTextFile(const QString &path, const QByteArray &text, QByteArray &message);
    static QByteArray GetSystemErrorText();
    bool CheckWellFormed() const;

    const QByteArray &Text() const { return text_; }
    // What the last load, parse or save had to say ("" when nothing).
    const QByteArray &Message() const { return message_; }

    // Navigation.
    void ResetPosition();
    bool FindElement(QByteArrayView name = {});
    bool FindChildElement(QByteArrayView name = {});
    bool EnterElement();
    bool LeaveElement();
    int FindSiblingElement(int parent, int after, QByteArrayView name) const;
    int FindNextNode(int typeMask = 0);
    bool StorePosition(QByteArrayView name);
    bool RecallPosition(QByteArrayView name);

    int ParentPosition() const { return parent_; }
    int CurrentPosition() const { return current_; }
    int ChildPosition() const { return child_; }
    int NodeType() const { return nodeType_; }
    int NodeOffset() const { return nodeOffset_; }
    int NodeLength() const { return nodeLength_; }

    // Reading.
    QByteArray GetAttribute(QByteArrayView name) const;
    QByteArray ReadAttribute(int element, QByteArrayView name) const;
    QByteArray GetAttributeNameAt(int n) const;
    QByteArray GetElementName(int element) const;
    QByteArray GetCurrentNodeName() const;
    QByteArray ReadContentText(int element) const;
    QByteArray GetContentMarkup(int element) const;
    QByteArray GetElementMarkup(int element) const;
    QByteArray GetElementPathText(int element) const;
    static QByteArray EncodeText(QByteArrayView text, int flags = 0);
    static QByteArray DecodeText(QByteArrayView text, int length = -1);

    // Editing.
    bool AddElement(QByteArrayView name, QByteArrayView value = {}, int flags = 0);
    bool AddChildElement(QByteArrayView name, QByteArrayView value = {}, int flags = 0);
    bool CreateElement(QByteArrayView name, QByteArrayView value, int flags);
    bool CreateElement(QByteArrayView name, int value, int flags);
    bool SetAttribute(QByteArrayView name, QByteArrayView value);
    bool SetChildAttribute(QByteArrayView name, QByteArrayView value);
    bool WriteAttribute(int element, QByteArrayView name, QByteArrayView value);
    bool WriteAttribute(int element, QByteArrayView name, int value);
    bool WriteContentText(int element, QByteArrayView text, int flags = 0);
    bool WriteContentText(int element, int value, int flags = 0);
    bool ReplaceContentMarkup(QByteArrayView markup);
    bool InsertMarkup(QByteArrayView markup, int flags = 0);
    bool CreateNode(int type, QByteArrayView text, int flags = 0);
    bool DeleteElement();
    bool DeleteChildElement();
    bool DeleteCurrentNode();

    // The element records, for callers that walk the tree themselves.
    int RecordsInUse() const { return recordsInUse_; }
    const XmlRecord &Record(int index) const { return rec(index); }

private:
    struct SavedPosition {
        QByteArray name;
        int record = 0;
        int flags = 0;  // 1 current element saved, 2 child saved, 4 in use
    };
    using SavedBuckets = std::array<QList<SavedPosition>, 7>;

    XmlRecord &rec(int i)
    {
        if (i < journalLimit_)
            NoteRecord(i);
        return segments_[std::size_t(i) >> 16][i & 0xFFFF];
    }
    const XmlRecord &rec(int i) const { return segments_[std::size_t(i) >> 16][i & 0xFFFF]; }
    bool isElement(int e) const { return e > 0 && e < recordsInUse_; }

    bool ParseDocument();
    // Parses from the cursor to the end of its text, or until the cursor reaches
    // stop (a node that runs past stop is read whole).
    int ParseElements(int root, XmlCursor &cursor, int stop = -1);
    struct OpenElement;
    void CloseUnended(std::vector<OpenElement> &open, std::size_t from, int root, const QByteArray &message,
                      std::unordered_map<std::uint64_t, std::vector<int>> &byName);
    void ReserveRecords(int n);
    int NewRecord();
    int NewParseRoot();
    void SetPosition(int parent, int current, int child);
    void PurgeStoredPositions();
    QByteArray ScanElementName(int element) const;

    // Every edit runs checked: the records it leaves must be the ones a parse of
    // the new text gives, or the edit is undone and refused. While it runs, the
    // values records had before it changed them, its shifts of offsets and its
    // splices of the text are journaled.
    struct EditJournal;
    template <typename Edit>
    bool Checked(Edit edit);
    void NoteRecord(int i);
    void NewJournalEpoch();
    void ChildrenAround(int parent, int from, int to, int &before, int &after);
    void Splice(int at, int length, QByteArrayView newText);
    bool EditParsesBack(int from, int to);
    bool MatchesFreshParse() const;
    static bool SameRecords(const CXmlDocument &a, int aFirst, int aStop, const CXmlDocument &b, int bFirst);

    bool CreateElementUnchecked(QByteArrayView name, QByteArrayView value, int flags);
    bool WriteAttributeUnchecked(int element, QByteArrayView name, QByteArrayView value);
    bool WriteContentTextUnchecked(int element, QByteArrayView text, int flags);
    bool ReplaceContentMarkupUnchecked(QByteArrayView markup);
    bool InsertMarkupUnchecked(QByteArrayView markup, int flags);
    bool CreateNodeUnchecked(int type, QByteArrayView text, int flags);

    int PlaceInsertion(int parent, int &reference, XmlToken &insertion, int flags);
    void InsertionTarget(int flags, int &parent, int &reference, XmlToken &x) const;
    void ShiftOffsets(int element, int change, bool skipChildren);
    void ShiftWalk(int element, int change, bool skipChildren);
    void ShiftAfterNode(int parent, int element, int change);
    void LinkElement(int parent, int after, int element);
    int UnlinkElement(int element);
    void ReleaseSubtree(int element);
    int CutElement(int element);
    bool CutNode();

    QByteArray text_;
    QByteArray message_;
    int parent_ = 0;
    int current_ = 0;
    int child_ = 0;
    int recordsInUse_ = 0;
    int nodeType_ = 0;
    int nodeOffset_ = 0;
    int nodeLength_ = 0;
    std::unique_ptr<SavedBuckets> saved_;
    // What the last ParseElements met: end tags that closed nothing, elements
    // still open at its end.
    int parseStrayEndTags_ = 0;
    int parseLeftOpen_ = 0;
    EditJournal *journal_ = nullptr;
    int journalLimit_ = 0;  // records below it are journaled when touched (all while an edit runs)
    std::uint32_t journalSerial_ = 0;
    std::vector<std::uint32_t> journalStamps_;
    // The record store: segments of 65,536 records; all but the last are full.
    std::vector<std::unique_ptr<XmlRecord[]>> segments_;
    int capacity_ = 0;
};
