/*
 * Keeps a path as text with backslashes and answers questions about it by scanning that text. The
 * constructors and Assign pass new text through ApplyCleaning, while Raw stores it untouched; the
 * queries and edits then lean on the helpers of the unnamed namespace. Questions to the disk first
 * go through LocalPath, which gives an empty text for drive, network and scheme paths, so these
 * count as not existing. Several calls leave their outcome in a per-thread error code, which has
 * to be read before the next such call overwrites it.
 */
#include "cpathstring.h"

#include <algorithm>
#include <utility>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Each thread has its own code. Successful calls reset it too, so it describes the latest
// reporting call and not the latest failure.
thread_local long lastError = PathError::Success;

// The registry stand-in keeps only texts; an expandable value carries this
// companion value so that reading it back expands it again.
const QString kTypeSuffix = QStringLiteral("@type");
const QString kExpandType = QStringLiteral("REG_EXPAND_SZ");

// ASCII blanks only; a non-breaking space, for instance, stays part of the path.
inline bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The limit to ASCII lets GetDriveNumber subtract 'a' and stay within 0 to 25.
inline bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Separators of the root analysis.
inline bool isRootSeparator(QChar c)
{
    return c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'"' || c == u'<' || c == u'>' || c == u'|';
}

QString trimmedLeft(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return s.mid(i);
}

QString trimmedBoth(const QString &s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && isBlank(s[from]))
        ++from;
    while (to > from && isBlank(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

// Counts the characters from "from" up to the next root separator or the end. A result of 0 means
// an empty name, which rootOf does not accept as a server, share or scheme.
int nameRun(const QString &s, int from)
{
    int q = from;
    while (q < s.size() && !isRootSeparator(s[q]))
        ++q;
    return q - from;
}

// Returns the kind of root and stores its length, including a closing separator. The order of the
// tests matters: the long prefix goes before network paths and drives before schemes, since "C:"
// would also pass as a scheme of one letter. A single leading backslash is no root here.
int rootOf(const QString &s, int &length)
{
    using P = CPathString;
    length = 0;
    const int n = int(s.size());
    if (n == 0)
        return P::PRT_NONE;
    // "?" is not a root separator, so without this early test the prefix would be read as a server
    // named "?".
    if (n >= 4 && s.startsWith(QLatin1String("\\\\?\\"))) {
        int rest = 0;
        // The root behind the prefix only adds its length; its kind is dropped. "\\?\C:\x" gives 4
        // + 3 = 7.
        rootOf(s.mid(4), rest);
        length = 4 + rest;
        return P::PRT_LONG_PATH;
    }
    if (n >= 2 && isAsciiLetter(s[0]) && s[1] == u':') {
        if (n >= 3 && s[2] == u'\\') {
            length = 3;
            return P::PRT_DRIVE_ROOT;
        }
        length = 2;
        return P::PRT_DRIVE;
    }
    if (n >= 2 && s[0] == u'\\' && s[1] == u'\\') {
        const int server = nameRun(s, 2);
        if (server == 0)
            return P::PRT_NONE;
        const int afterServer = 2 + server;
        // "\\srv" and "\\srv\" are both a bare server, and the whole text is the root.
        if (afterServer == n || (s[afterServer] == u'\\' && afterServer + 1 == n)) {
            length = n;
            return P::PRT_SERVER;
        }
        if (s[afterServer] != u'\\')
            return P::PRT_NONE;
        const int share = nameRun(s, afterServer + 1);
        if (share == 0)
            return P::PRT_NONE;
        const int afterShare = afterServer + 1 + share;
        if (afterShare == n) {
            length = n;
            return P::PRT_SHARE;
        }
        if (s[afterShare] != u'\\')
            return P::PRT_NONE;
        // The backslash after the share belongs to the root: in "\\srv\sh\a" afterShare is 8 and
        // the length 9.
        length = afterShare + 1;
        return P::PRT_SHARE;
    }
    const int name = nameRun(s, 0);
    if (name >= 1 && name < n && s[name] == u':') {
        if (name + 2 < n && s[name + 1] == u'/' && s[name + 2] == u'/') {
            length = name + 3;
            return P::PRT_URL;
        }
        length = name + 1;
        return P::PRT_SCHEME;
    }
    return P::PRT_NONE;
}

// Where the file name starts: after the last backslash, slash or colon that is
// followed by something other than a separator. A trailing backslash therefore
// belongs to the file name ("C:\x\" has the file name "x\").
int fileNameStart(const QString &s)
{
    // The loop stops before the last character, so a closing separator never starts a name. In a
    // run of separators only the last one counts: "a\\b" gives 3.
    int start = 0;
    for (int i = 0; i + 1 < s.size(); ++i) {
        const QChar c = s[i];
        if ((c == u'\\' || c == u'/' || c == u':') && s[i + 1] != u'\\' && s[i + 1] != u'/')
            start = i + 1;
    }
    return start;
}

// The "." of the file name's extension, or the length when there is none.
int extensionStart(const QString &s)
{
    // Each separator forgets the dot found so far, so "a.b\c" has no extension. A name such as
    // ".git" is all extension. Returning the length when there is no dot lets callers truncate at
    // the result without a test.
    int dot = -1;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' || s[i] == u'/')
            dot = -1;
        else if (s[i] == u'.')
            dot = i;
    }
    return dot < 0 ? int(s.size()) : dot;
}

// Where the part after a drive root ("C:\") or a network share ("\\srv\sh\")
// starts; -1 when the path has no such root.
int skipRoot(const QString &s)
{
    // "\\srv\sh" without a closing backslash gives the full length, "\\srv" alone gives -1.
    const int n = int(s.size());
    if (n >= 2 && s[0] == u'\\' && s[1] == u'\\') {
        const int serverEnd = int(s.indexOf(u'\\', 2));
        if (serverEnd < 0)
            return -1;
        const int shareEnd = int(s.indexOf(u'\\', serverEnd + 1));
        return shareEnd < 0 ? n : shareEnd + 1;
    }
    if (n >= 3 && s[1] == u':' && s[2] == u'\\')
        return 3;
    return -1;
}

// Empty text is relative. "C:x" is not, because the colon alone decides, and neither is "\x". A
// leading slash does count as relative, which is why fullPathOf turns slashes around before its
// own test.
bool isRelativeText(const QString &s)
{
    if (s.isEmpty())
        return true;
    return !(s[0] == u'\\' || (s.size() >= 2 && s[1] == u':'));
}

// Empty text stays empty; a lone backslash would turn "no path" into a rooted one.
QString addBackslash(const QString &s)
{
    if (s.isEmpty() || s.endsWith(u'\\'))
        return s;
    return s + u'\\';
}

// Resolves "." and ".." segments. ".." never climbs above a drive root or a
// network share; in a path without a root it drops out and leaves the path
// starting at "\", as the platform's canonicalisation does.
QString canonicalized(const QString &s)
{
    // The root is set aside first so that no ".." can remove it. "C:\a\..\b" splits into the root
    // "C:\" and the segments a, .., b; the ".." takes a away and "C:\b" is left.
    int rootLength = 0;
    if (s.startsWith(QLatin1String("\\\\"))) {
        const int serverEnd = int(s.indexOf(u'\\', 2));
        if (serverEnd < 0) {
            rootLength = int(s.size());
        } else {
            const int shareEnd = int(s.indexOf(u'\\', serverEnd + 1));
            rootLength = shareEnd < 0 ? int(s.size()) : shareEnd + 1;
        }
    } else if (s.size() >= 2 && s[1] == u':') {
        rootLength = (s.size() >= 3 && s[2] == u'\\') ? 3 : 2;
    } else if (s.startsWith(u'\\')) {
        rootLength = 1;
    }
    QString root = s.left(rootLength);
    QString rest = s.mid(rootLength);
    // The closing backslash comes off before the split, which would otherwise yield an extra empty
    // segment, and is put back at the end.
    const bool trailing = rest.endsWith(u'\\');
    if (trailing)
        rest.chop(1);
    QStringList kept;
    bool climbedOut = false;
    // A rest that was just one backslash still yields one empty segment, so a doubled backslash
    // after the root survives.
    if (!rest.isEmpty() || trailing) {
        for (const QString &segment : rest.split(u'\\')) {
            if (segment == QLatin1String("."))
                continue;
            if (segment == QLatin1String("..")) {
                if (!kept.isEmpty())
                    kept.removeLast();
                else
                    climbedOut = true;
                continue;
            }
            kept.append(segment);
        }
    }
    // "a\..\..\b" removes a, then finds nothing left to remove, and becomes "\b". "a\.." on its
    // own never climbs out and becomes empty text.
    if (root.isEmpty() && climbedOut)
        root = QStringLiteral("\\");
    // A bare drive gains its backslash, so "C:a\.." and "C:" both end as "C:\", the root and not
    // the drive's current folder.
    if (root.size() == 2 && root[1] == u':' && kept.isEmpty())
        root += u'\\';
    QString out = root + kept.join(u'\\');
    // With no segment kept the root already ends the path, so no second backslash is added.
    if (trailing && !kept.isEmpty())
        out += u'\\';
    return out;
}

// Tries the exact name first, then any spelling that differs only in letter case. The flag tells a
// variable that is set but empty from one that is not set, which the returned text alone cannot
// do.
QString environmentValue(const QString &name, bool *defined)
{
    *defined = false;
    if (name.isEmpty())
        return {};
    if (qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
        *defined = true;
        return qEnvironmentVariable(name.toLocal8Bit().constData());
    }
    // Variable names are not case-sensitive in the stored form.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &key : env.keys())
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            *defined = true;
            return env.value(key);
        }
    return {};
}

// "%NAME%" references become the variables' values; a reference to a variable
// that is not set stays as it is.
QString expandEnvironment(const QString &s)
{
    // Copies plain stretches and replaces each pair of percent signs from left to right. Inserted
    // values are not scanned again, so a value that holds "%" cannot start another expansion.
    QString out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const int percent = int(s.indexOf(u'%', i));
        if (percent < 0) {
            out += s.mid(i);
            break;
        }
        out += s.mid(i, percent - i);
        const int close = int(s.indexOf(u'%', percent + 1));
        // A percent sign without a partner is ordinary text, and the rest is copied with it.
        if (close < 0) {
            out += s.mid(percent);
            break;
        }
        bool defined = false;
        const QString value = environmentValue(s.mid(percent + 1, close - percent - 1), &defined);
        out += defined ? value : s.mid(percent, close - percent + 1);
        // Both percent signs are used up even when the variable is unknown; the closing one does
        // not open the next reference.
        i = close + 1;
    }
    return out;
}

// Arguments start at the first blank outside a leading quoted stretch.
QString removeArguments(const QString &s)
{
    // The quote must be the very first character to protect blanks, hence the left trim in
    // ApplyCleaning before this call. A quote that is never closed keeps the whole text.
    int from = 0;
    if (s.startsWith(u'"')) {
        const int close = int(s.indexOf(u'"', 1));
        from = close < 0 ? int(s.size()) : close + 1;
    }
    const int blank = int(s.indexOf(u' ', from));
    return blank < 0 ? s : s.left(blank);
}

// Cuts a trailing ",number" off; returns the number (0 when there is none).
int parseIconLocation(QString &s)
{
    // Anchored at the end, so commas inside the path do no harm: "a,b.dll,-5" gives -5 and leaves
    // "a,b.dll". The static object compiles the pattern once.
    static const QRegularExpression index(QStringLiteral(",[ \\t]*(-?[0-9]+)[ \\t]*$"));
    const QRegularExpressionMatch m = index.match(s);
    if (!m.hasMatch())
        return 0;
    s.truncate(m.capturedStart());
    return m.captured(1).toInt();
}

// Cuts the last segment but keeps the roots whole: "C:\a" gives "C:\", "\a" gives "\", "\\srv"
// gives "\\" and "C:a" gives "C:". A bare name leaves nothing.
QString removeFileSpec(const QString &s)
{
    const int slash = int(s.lastIndexOf(u'\\'));
    if (slash < 0)
        return (s.size() >= 2 && s[1] == u':') ? s.left(2) : QString();
    if (slash == 0 || (slash == 2 && s[1] == u':'))
        return s.left(slash + 1);
    if (slash == 1 && s.startsWith(QLatin1String("\\\\")))
        return s.left(2);
    return s.left(slash);
}

// Compares whole segments without regard to letter case and returns the shared part in the
// spelling of a. "C:\ab\x" and "C:\ac" agree up to index 2 and differ inside the next segment, so
// the result is "C:" with its backslash restored, "C:\".
QString commonPrefix(const QString &a, const QString &b)
{
    int match = -1;
    for (int i = 0;; ++i) {
        const bool aEnd = i == a.size() || a[i] == u'\\';
        const bool bEnd = i == b.size() || b[i] == u'\\';
        if (aEnd || bEnd) {
            if (!(aEnd && bEnd))
                break;
            match = i;
            // Leaving at the end of either text keeps the indexing below within both.
            if (i == a.size() || i == b.size())
                break;
        }
        if (a[i].toLower() != b[i].toLower())
            break;
    }
    // A match at 0 means that only a leading backslash, or nothing at all, is shared.
    if (match <= 0)
        return {};
    QString prefix = a.left(match);
    // two network paths on different servers share nothing
    if (a.startsWith(QLatin1String("\\\\")) && prefix.size() <= 2)
        return {};
    if (prefix.size() == 2 && prefix[1] == u':' && a.size() > 2 && a[2] == u'\\')
        prefix += u'\\';
    return prefix;
}

bool wildcardMatch(const QString &text, const QString &pattern)
{
    // iterative match of "*" and "?", letter case ignored
    qsizetype t = 0, p = 0, star = -1, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p].toLower() == text[t].toLower())) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // The star first covers no characters; its place and the text position are remembered
            // for a retry.
            star = p++;
            mark = t;
        } else if (star >= 0) {
            // On a mismatch the latest star takes one more character and matching resumes behind
            // it. For "abab" and "*ab" the first try uses up the pattern after two characters; the
            // star then grows to cover "ab" and the rest matches.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Stars left over match empty text.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// The held path as a path of this machine: backslashes become slashes. Drive
// and network paths, URLs and other paths with a scheme mean nothing here.
QString localPathOf(const QString &s)
{
    if (s.isEmpty())
        return {};
    int rootLength = 0;
    if (rootOf(s, rootLength) != CPathString::PRT_NONE)
        return {};
    const auto separator = [](QChar c) { return c == u'\\' || c == u'/'; };
    // Catches what rootOf reports as no root, such as "//srv/x" written with slashes or a bare
    // "\\".
    if (s.size() >= 2 && separator(s[0]) && separator(s[1]))
        return {};
    return QString(s).replace(u'\\', u'/');
}

// A path of this machine in the held form.
QString heldFormOf(const QString &local)
{
    return QString(local).replace(u'/', u'\\');
}

// The absolute form of a path: a path without a root is taken against the
// current folder; slashes become backslashes and "." and ".." steps fold, as the
// platform's full-path routine does.
QString fullPathOf(const QString &s)
{
    QString path = QString(s).replace(u'/', u'\\');
    const bool rooted = path.startsWith(u'\\') || (path.size() >= 2 && path[1] == u':');
    if (!rooted)
        path = addBackslash(heldFormOf(QDir::currentPath())) + path;
    return canonicalized(path);
}

// Builds the flags from what the local file system offers. The system flag is never set here, and
// Normal appears only when no other flag applies.
quint32 attributesOf(const QString &local)
{
    const QFileInfo info(local);
    if (local.isEmpty() || !info.exists())
        return FileAttributes::Invalid;
    quint32 attributes = 0;
    if (info.isDir())
        attributes |= FileAttributes::Directory;
    // This is the bit that MakeSystemFolder clears, so a folder marked there reads back as
    // read-only.
    if (!(info.permissions() & QFileDevice::WriteOwner))
        attributes |= FileAttributes::ReadOnly;
    // cleanPath drops a closing slash; without it the file name of "/a/.git/" would be empty and
    // the folder would not count as hidden.
    const QString name = QFileInfo(QDir::cleanPath(local)).fileName();
    if (name.startsWith(u'.') && name != QLatin1String(".") && name != QLatin1String(".."))
        attributes |= FileAttributes::Hidden;
    return attributes ? attributes : FileAttributes::Normal;
}

// One step back in s from i, never into the middle of a surrogate pair.
int previousBoundary(const QString &s, int i)
{
    // From 0 this returns -1, which ends the loops in compacted.
    --i;
    if (i > 0 && s[i].isLowSurrogate() && s[i - 1].isHighSurrogate())
        --i;
    return i;
}

// Shortens text until fits accepts it: first the folder part gives way to "..."
// (from its end, so that the start of the path stays), then the file name is cut
// and ends in "..."; when nothing of it fits, as many dots as fit.
QString compacted(const QString &text, const std::function<bool(const QString &)> &fits)
{
    // The width or length limit is known only to fits, so candidates are tried from long to short
    // and the first accepted one wins.
    if (fits(text))
        return text;
    const QString dots = QStringLiteral("...");
    const int nameStart = fileNameStart(text);
    if (nameStart > 0) {
        const QString tail = text.mid(nameStart - 1);  // with its separator
        // keep runs down to 0, so the last try is "..." followed by the separator and the full
        // name.
        for (int keep = nameStart - 1; keep >= 0; keep = previousBoundary(text, keep)) {
            const QString candidate = text.left(keep) + dots + tail;
            if (fits(candidate))
                return candidate;
        }
    }
    const QString name = text.mid(nameStart);
    const QString lead = nameStart > 0 ? dots + text[nameStart - 1] : QString();
    // Starts one character short of the full name, since the full name has already been refused
    // above.
    for (int keep = previousBoundary(name, int(name.size())); keep > 0; keep = previousBoundary(name, keep)) {
        const QString candidate = lead + name.left(keep) + dots;
        if (fits(candidate))
            return candidate;
    }
    for (int n = 3; n > 0; --n)
        if (fits(dots.left(n)))
            return dots.left(n);
    return {};
}

}  // namespace

long PathLastError()
{
    return lastError;
}

void SetPathLastError(long code)
{
    lastError = code;
}

CPathString::CPathString(const QString &text, unsigned flags) : path_(text)
{
    ApplyCleaning(flags);
}

// The bytes are read as UTF-8; a null pointer gives empty text.
CPathString::CPathString(const char *text, unsigned flags) : path_(QString::fromUtf8(text))
{
    ApplyCleaning(flags);
}

CPathString &CPathString::operator=(const QString &text)
{
    // When handed its own text the object stays as it is, so the default cleaning does not run
    // over a held path again.
    if (&text != &path_)
        Assign(text, PSC_DEFAULT);
    return *this;
}

CPathString &CPathString::operator=(const char *text)
{
    Assign(QString::fromUtf8(text), PSC_DEFAULT);
    return *this;
}

// For computed results that must not be changed by cleaning, such as a common prefix or a relative
// path.
CPathString CPathString::Raw(const QString &text)
{
    CPathString p;
    p.path_ = text;
    return p;
}

void CPathString::Assign(const QString &text, unsigned flags)
{
    path_ = text;
    ApplyCleaning(flags);
}

// The steps depend on their order. Arguments and the icon number go first, because they stand
// behind the closing quote and would keep the quotes from being the outermost characters.
// Variables expand before "." and ".." steps fold, so that steps inside a value fold too.
void CPathString::ApplyCleaning(unsigned flags)
{
    if (flags & PSC_REMOVE_ARGS) {
        if (flags & PSC_TRIM)
            path_ = trimmedLeft(path_);
        path_ = removeArguments(path_);
    }
    if (flags & PSC_REMOVE_ICON_INDEX)
        parseIconLocation(path_);
    if ((flags & PSC_TRIM) && !path_.isEmpty() && (isBlank(path_.front()) || isBlank(path_.back())))
        path_ = trimmedBoth(path_);
    if (flags & PSC_UNQUOTE) {
        // A lone quote is first and last character at once; the branch below needs two characters.
        if (path_ == QLatin1String("\"")) {
            path_.clear();
        } else if (path_.size() >= 2 && path_.front() == u'"' && path_.back() == u'"') {
            path_ = path_.mid(1, path_.size() - 2);
            if (flags & PSC_TRIM_QUOTED)
                path_ = trimmedBoth(path_);
        }
    }
    if ((flags & PSC_EXPAND_ENV) && path_.contains(u'%'))
        path_ = expandEnvironment(path_);
    // Merely a cheap test for whether there may be something to fold. "..\a" does not contain "\."
    // and so keeps its leading step.
    if ((flags & PSC_CANONICALIZE) && !path_.isEmpty() && path_.contains(QLatin1String("\\.")))
        path_ = canonicalized(path_);
    // "\\?\C:\x" loses 4 characters and becomes "C:\x". "\\?\UNC\srv\sh" loses the 6 after its
    // first two backslashes and becomes "\\srv\sh". The length test covers the indexes 4 and 5.
    if ((flags & PSC_STRIP_LONG_PREFIX) && path_.size() >= 6 && path_.startsWith(QLatin1String("\\\\?\\"))) {
        if (isAsciiLetter(path_[4]) && path_[5] == u':')
            path_.remove(0, 4);
        else if (path_.size() >= 8 && path_.mid(4, 4).compare(QLatin1String("UNC\\"), Qt::CaseInsensitive) == 0)
            path_.remove(2, 6);
    }
    if (flags & PSC_SLASH_TO_BACKSLASH)
        path_.replace(u'/', u'\\');
    // Only text without any lower-case letter changes: "C:\TEMP" becomes "c:\temp", "C:\Temp"
    // stays.
    if (flags & PSC_PRETTY) {
        bool hasLower = false;
        for (QChar c : std::as_const(path_))
            hasLower = hasLower || c.isLower();
        if (!hasLower)
            path_ = path_.toLower();
    }
}

QString CPathString::GetString(unsigned flags) const
{
    if (flags & PSO_FORWARD_SLASHES)
        return QString(path_).replace(u'\\', u'/');
    return path_;
}

// Returns the folder with its closing separator: "C:\a\b.txt" gives "C:\a\", or "a\" without the
// root.
CPathString CPathString::GetDirectory(bool withRoot) const
{
    const int name = fileNameStart(path_);
    int from = 0;
    if (!withRoot) {
        const int afterRoot = skipRoot(path_);
        // The root can reach past the start of the name, as in "\\srv\sh" with 8 against 6; taking
        // the smaller value keeps the length from going negative.
        if (afterRoot >= 0)
            from = std::min(afterRoot, name);
    }
    return CPathString(path_.mid(from, name - from));
}

QString CPathString::GetFileName() const
{
    // fileNameStart counts "x\" as a name, but a path that ends in a backslash names a folder and
    // has no file name here.
    if (path_.endsWith(u'\\'))
        return {};
    return path_.mid(fileNameStart(path_));
}

QString CPathString::GetTitle() const
{
    const int name = fileNameStart(path_);
    // A colon starts a name but does not reset the extension search, so the dot may lie before the
    // name; the larger value keeps the length at 0 or more.
    const int ext = std::max(extensionStart(path_), name);
    return path_.mid(name, ext - name);
}

QString CPathString::GetExtension() const
{
    const int ext = extensionStart(path_);
    return ext < path_.size() ? path_.mid(ext + 1) : QString();
}

// Knows only drive roots and shares; for "C:" or a URL it is empty, whereas GetRoot returns their
// root.
QString CPathString::GetRootPart() const
{
    const int afterRoot = skipRoot(path_);
    return afterRoot < 0 ? QString() : path_.left(afterRoot);
}

int CPathString::GetRootType(int *rootLength) const
{
    int length = 0;
    const int type = rootOf(path_, length);
    if (rootLength)
        *rootLength = length;
    return type;
}

QString CPathString::GetRoot(int *rootType) const
{
    int length = 0;
    const int type = rootOf(path_, length);
    if (rootType)
        *rootType = type;
    return path_.left(length);
}

int CPathString::GetDriveNumber() const
{
    if (path_.size() >= 2 && path_[1] == u':' && isAsciiLetter(path_[0]))
        return path_[0].toLower().unicode() - u'a';
    return -1;
}

// Upper case whatever the path uses, and 0 without a drive: "c:\x" has the number 2 and gives 'C'.
char CPathString::GetDriveLetter() const
{
    const int drive = GetDriveNumber();
    return drive < 0 ? 0 : char('A' + drive);
}

CPathString CPathString::GetCommonPrefix(const QString &other) const
{
    return Raw(commonPrefix(path_, other));
}

bool CPathString::IsRelative() const
{
    return isRelativeText(path_);
}

// Patterns are held against the whole path, not the file name. "*" runs across backslashes, so
// "*.txt" matches "C:\a\b.txt", while "b.txt" does not.
bool CPathString::MatchSpec(const QString &patterns) const
{
    // several patterns may be given, separated by semicolons
    for (const QString &part : patterns.split(u';')) {
        const QString pattern = trimmedLeft(part);
        if (pattern.isEmpty())
            continue;
        // "*.*" also accepts paths without a dot, which wildcardMatch would refuse.
        if (pattern == QLatin1String("*.*") || wildcardMatch(path_, pattern))
            return true;
    }
    return false;
}

QString CPathString::LocalPath() const
{
    return localPathOf(path_);
}

bool CPathString::Exists() const
{
    return GetAttributes() != FileAttributes::Invalid;
}

bool CPathString::IsDirectory() const
{
    const quint32 attributes = GetAttributes();
    return attributes != FileAttributes::Invalid && (attributes & FileAttributes::Directory);
}

bool CPathString::IsSystemFolder(quint32 attributeMask) const
{
    // An empty path asks about the mask the caller passes in, without touching the disk. Only such
    // a mask can bring the system flag, as attributesOf never sets it.
    const quint32 attributes = path_.isEmpty() ? attributeMask : GetAttributes();
    return attributes != FileAttributes::Invalid && (attributes & FileAttributes::Directory)
           && (attributes & (FileAttributes::ReadOnly | FileAttributes::System));
}

quint32 CPathString::GetAttributes() const
{
    return attributesOf(LocalPath());
}

bool CPathString::GetAttributesEx(FileAttributeData *data) const
{
    if (!data)
        return false;
    *data = {};
    const QString local = LocalPath();
    const quint32 attributes = attributesOf(local);
    if (attributes == FileAttributes::Invalid)
        return false;
    const QFileInfo info(local);
    data->attributes = attributes;
    // Not every file system records a birth time; the time of the last metadata change stands in
    // for it.
    data->creationTime = info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime();
    data->lastAccessTime = info.lastRead();
    data->lastWriteTime = info.lastModified();
    data->size = info.isDir() ? 0 : quint64(info.size());
    return true;
}

void CPathString::AddBackslash()
{
    path_ = addBackslash(path_);
}

void CPathString::RemoveBackslash()
{
    if (!path_.endsWith(u'\\'))
        return;
    // "\" and "C:\" keep their backslash, since without it they would no longer name a root.
    const bool root = path_.size() == 1 || (path_.size() == 3 && path_[1] == u':');
    if (!root)
        path_.chop(1);
}

void CPathString::Append(const QString &more)
{
    if (more.isEmpty()) {
        AddBackslash();
        return;
    }
    // Leading backslashes are dropped so that "\b" lands below the held path: "C:\a" and "\b" give
    // "C:\a\b". A tail that starts with two is a network path and keeps them, and like "D:\x" it
    // replaces the held path.
    QString tail = more;
    if (!tail.startsWith(QLatin1String("\\\\")))
        while (tail.startsWith(u'\\'))
            tail.remove(0, 1);
    QString joined;
    if (!isRelativeText(tail) || path_.isEmpty())
        joined = tail;
    else
        joined = addBackslash(path_) + tail;
    // Folding comes after joining, so "..\b" appended to "C:\a" gives "C:\b".
    path_ = canonicalized(joined);
}

CPathString CPathString::Combine(const CPathString &base, const QString &more)
{
    CPathString result(base);
    result.Append(more);
    return result;
}

void CPathString::AddExtension(const QString &extension)
{
    QString ext = extension;
    if (!ext.startsWith(u'.'))
        ext.prepend(u'.');
    if (extensionStart(path_) == path_.size())
        path_ += ext;
}

void CPathString::RemoveExtension()
{
    path_.truncate(extensionStart(path_));
}

void CPathString::RemoveFileSpec()
{
    path_ = removeFileSpec(path_);
}

void CPathString::RenameExtension(const QString &extension)
{
    if (extension.startsWith(u'.')) {
        path_.truncate(extensionStart(path_));
        path_ += extension;
    } else {
        RemoveExtension();
        AddExtension(extension);
    }
}

bool CPathString::MakeRelative(const CPathString &base)
{
    QString prefix = base.path_;
    // The closing backslash keeps "C:\ab" from passing as a path below "C:\a". The base itself is
    // not longer than the prefix, so it returns false and stays unchanged.
    if (!prefix.endsWith(u'\\'))
        prefix += u'\\';
    if (path_.size() > prefix.size() && path_.startsWith(prefix, Qt::CaseInsensitive)) {
        path_.remove(0, prefix.size());
        return true;
    }
    return false;
}

// An empty path counts as relative and becomes the base with a closing backslash.
bool CPathString::MakeAbsolute(const CPathString &base)
{
    if (!IsRelative())
        return false;
    path_ = Combine(base, path_).path_;
    return true;
}

// Takes one "..\" for each segment of the start folder beyond the common prefix, then the rest of
// the target. From the folder "C:\a\b" to "C:\a\c\d.txt" the prefix is "C:\a", one step goes up,
// and the result is "..\c\d.txt". Without a common prefix the result is empty.
CPathString CPathString::RelativePathTo(const QString &target, bool thisIsFolder) const
{
    if (target.isNull())
        return {};
    const QString from = thisIsFolder ? path_ : removeFileSpec(path_);
    const QString prefix = commonPrefix(from, target);
    if (prefix.isEmpty())
        return {};
    const QStringList up = from.mid(prefix.size()).split(u'\\', Qt::SkipEmptyParts);
    QString down = target.mid(prefix.size());
    while (down.startsWith(u'\\'))
        down.remove(0, 1);
    QString result = up.isEmpty() ? QStringLiteral(".\\") : QStringLiteral("..\\").repeated(up.size());
    // With nothing to append, the closing backslash goes and "." or ".." remains.
    if (down.isEmpty())
        result.chop(1);
    else
        result += down;
    return Raw(result);
}

bool CPathString::ReplaceEnvPrefix(const QString &variable)
{
    const QString value = GetEnvironmentText(variable);
    // An empty value would be a prefix of every path, so it is treated like a variable that is not
    // set. The lookup also overwrites the last error code.
    if (value.isEmpty())
        return false;
    if (path_.size() < value.size() || !path_.startsWith(value, Qt::CaseInsensitive))
        return false;
    path_ = u'%' + variable + u'%' + path_.mid(value.size());
    return true;
}

bool CPathString::SubstituteEnvFolders()
{
    // the more specific folders first
    static const char *const names[] = {"APPDATA",    "USERPROFILE", "ALLUSERSPROFILE", "ProgramFiles",
                                        "SystemRoot", "WinDir",      "SystemDrive"};
    for (const char *name : names)
        if (ReplaceEnvPrefix(QString::fromLatin1(name)))
            return true;
    return false;
}

// Leaves rooted paths alone, even with ".." steps inside; SearchAndQualify runs them through
// fullPathOf as well.
void CPathString::MakeFullPath()
{
    if (!path_.isEmpty() && IsRelative())
        path_ = fullPathOf(path_);
}

void CPathString::SearchAndQualify()
{
    if (!path_.isEmpty())
        path_ = fullPathOf(path_);
}

bool CPathString::FindOnPath(const QStringList &extraFolders)
{
    // only a bare file name is looked for
    const bool bareName = !path_.isEmpty() && !path_.contains(u'\\') && !path_.contains(u'/')
                          && !path_.contains(u':');
    if (bareName) {
        QStringList folders;
        // The extra folders are searched before PATH. They arrive in the held form and are
        // converted; those without a local form are skipped.
        for (const QString &extra : extraFolders) {
            const QString local = localPathOf(extra);
            if (!local.isEmpty())
                folders.append(local);
        }
        folders += qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
        for (const QString &folder : std::as_const(folders)) {
            const QString candidate = QDir::cleanPath(folder + u'/' + path_);
            // The first hit wins, and a folder of that name counts too. Without a hit the held
            // path stays unchanged.
            if (QFileInfo::exists(candidate)) {
                path_ = heldFormOf(candidate);
                SetPathLastError(PathError::Success);
                return true;
            }
        }
    }
    SetPathLastError(PathError::FileNotFound);
    return false;
}

bool CPathString::MakeSystemFolder(bool make) const
{
    const QByteArray local = QFile::encodeName(LocalPath());
    struct stat status {};
    if (local.isEmpty() || ::stat(local.constData(), &status) != 0) {
        SetPathLastError(PathError::FileNotFound);
        return false;
    }
    // The type is checked before the mode is touched, so a plain file never has its write bit
    // changed.
    if (!S_ISDIR(status.st_mode)) {
        SetPathLastError(PathError::NotADirectory);
        return false;
    }
    // only the owner's write bit: the folder's other mode bits stay as they are
    const mode_t mode = make ? (status.st_mode & ~mode_t(S_IWUSR)) : (status.st_mode | S_IWUSR);
    // The mask removes the file type bits that stat delivers along with the mode. Marking a folder
    // with mode 0755 gives 0555, unmarking brings 0755 back.
    if (::chmod(local.constData(), mode & 07777) != 0) {
        SetPathLastError(PathError::AccessDenied);
        return false;
    }
    SetPathLastError(PathError::Success);
    return true;
}

CPathString CPathString::SplitCommandLine(const QString &commandLine, QString *arguments, unsigned flags)
{
    const QString copy = (flags & PSC_TRIM) ? trimmedLeft(commandLine) : commandLine;
    // At first only the arguments are cut, so that the length of path_ still equals its length in
    // copy and marks where the arguments begin. For "C:\a.exe /s" that is 8, leaving "/s". The
    // other cleaning would change the length and therefore follows afterwards.
    CPathString path(copy, PSC_REMOVE_ARGS);
    if (arguments)
        *arguments = trimmedLeft(copy.mid(path.path_.size()));
    path.ApplyCleaning(flags & ~unsigned(PSC_REMOVE_ARGS));
    return path;
}

CPathString CPathString::SplitIconLocation(const QString &location, int *iconIndex, unsigned flags)
{
    QString copy = location;
    const int index = parseIconLocation(copy);
    if (iconIndex)
        *iconIndex = index;
    // The number is already off; leaving the flag in would cut a second one. "a.dll,1,2" gives the
    // index 2 and the path "a.dll,1".
    return CPathString(copy, flags & ~unsigned(PSC_REMOVE_ICON_INDEX));
}

// 0 gives "A:\" and 25 gives "Z:\"; other numbers give an empty path.
CPathString CPathString::BuildRoot(int driveNumber)
{
    if (driveNumber < 0 || driveNumber > 25)
        return {};
    return Raw(QString(QChar(u'A' + driveNumber)) + QStringLiteral(":\\"));
}

CPathString CPathString::GetModulePath()
{
    // On Linux this link leads to the running program; if it cannot be read the path is empty.
    const QString local = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (local.isEmpty())
        return {};
    return CPathString(heldFormOf(local));
}

CPathString CPathString::GetCurrentFolder()
{
    return CPathString(heldFormOf(QDir::currentPath()));
}

QString CPathString::CompactToWidth(const std::function<int(const QString &)> &textWidth, int width,
                                    unsigned outputFlags) const
{
    // The output form is chosen before measuring, so the width is that of the text actually shown.
    // Without a measuring function the text comes back uncut.
    const QString text = GetString(outputFlags);
    if (!textWidth)
        return text;
    return compacted(text, [&](const QString &candidate) { return textWidth(candidate) <= width; });
}

QString CPathString::CompactToLength(int maxChars, quint32 /*compactFlags*/, unsigned outputFlags) const
{
    // maxChars counts the terminating zero of the platform's buffer
    const qsizetype room = qsizetype(maxChars) - 1;
    // With maxChars 13 there is room for 12, and "C:\folder\a.txt" becomes "C:\...\a.txt". With 1
    // or less nothing fits and the result is empty.
    return compacted(GetString(outputFlags), [room](const QString &candidate) { return candidate.size() <= room; });
}

void CPathString::SetDlgItemPath(const std::function<void(const QString &)> &setText,
                                 const std::function<int(const QString &)> &textWidth, int width,
                                 unsigned outputFlags) const
{
    if (setText)
        setText(CompactToWidth(textWidth, width, outputFlags));
}

CPathString CPathString::ReadFromRegistry(RegistryHive root, const QString &subKey, const QString &valueName)
{
    // Set once up front; expanding variables during the cleaning below does not touch the code.
    SetPathLastError(PathError::Success);
    TRegistry reg(root);
    if (!reg.OpenKeyReadOnly(subKey) || !reg.ValueExists(valueName)) {
        SetPathLastError(PathError::FileNotFound);
        return {};
    }
    const QString text = reg.ReadString(valueName);
    const bool expandable = reg.ReadString(valueName + kTypeSuffix) == kExpandType;
    return CPathString(text, expandable ? PSC_DEFAULT : PSC_PLAIN_REGISTRY);
}

// The outcome is the return value. The thread's error code is not set to match it, and the lookups
// for an expandable value may overwrite that code.
long CPathString::WriteToRegistry(RegistryHive root, const QString &subKey, const QString &valueName,
                                  bool expandable) const
{
    TRegistry reg(root);
    if (!reg.OpenKey(subKey, true))
        return PathError::AccessDenied;
    QString text;
    if (expandable) {
        // The folder names are replaced in a copy, so the held path keeps its full text.
        CPathString copy(*this);
        copy.SubstituteEnvFolders();
        text = copy.GetString(3);
    } else {
        text = GetString(3);
    }
    if (!reg.WriteString(valueName, text))
        return PathError::AccessDenied;
    const QString typeName = valueName + kTypeSuffix;
    if (expandable) {
        // The text is already stored at this point, so a failure here leaves the value without its
        // new marker.
        if (!reg.WriteString(typeName, kExpandType))
            return PathError::AccessDenied;
    } else if (reg.ValueExists(typeName)) {
        // A marker left from an earlier expandable write would make the plain text expand on
        // reading.
        reg.DeleteValue(typeName);
    }
    return PathError::Success;
}

QString GetEnvironmentText(const QString &name)
{
    SetPathLastError(PathError::Success);
    bool defined = false;
    const QString value = environmentValue(name, &defined);
    // A variable that is set but empty leaves the code at success, so the code and not the text
    // tells whether it exists.
    if (!defined)
        SetPathLastError(PathError::EnvVarNotFound);
    return value;
}

char DriveLetterOfText(const QString &text)
{
    if (text.size() < 2 || text[1] != u':')
        return 0;
    return isAsciiLetter(text[0]) ? char(text[0].toUpper().unicode()) : 0;
}

QString LocalPathBesideProject(const QString &projectFile, const QString &storedPath)
{
    // Stored paths with a colon or a leading separator do not depend on the project's folder and
    // come back unchanged.
    if (projectFile.isEmpty() || storedPath.isEmpty() || storedPath.contains(u':') || storedPath.startsWith(u'\\')
        || storedPath.startsWith(u'/'))
        return storedPath;
    const int slash = int(projectFile.lastIndexOf(u'/'));
    // Unlike the held form, project paths use slashes. No slash means the current folder, and one
    // at 0 means the root. "/w/app/main.prj" with "..\img\a.png" gives "/w/img/a.png".
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : projectFile.left(slash);
    return QDir::cleanPath(folder + u'/' + QString(storedPath).replace(u'\\', u'/'));
}
