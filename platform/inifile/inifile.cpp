/*
 * Reads and rewrites INI files line by line, with the file itself as the only store of values.
 * Each reading method calls load to parse the whole file into Line records and then searches them;
 * each writing method loads, changes the list and hands it to save, which replaces the file. Lines
 * that are not touched keep their text, so comments and blank lines survive a write. The object
 * keeps just the file name, the encoding and the last error between calls. Nothing locks the file
 * between load and save, so when two writers overlap, the later save decides the content.
 */
#include "inifile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "gbk.h"

// Only text is written back by save; section, key and value exist for searching. Code that changes
// a value must therefore rebuild text as well.
struct TIniFile::Line {
    enum Kind { Other, Section, Entry } kind = Other;
    QString text;     // the whole line as read, written back unchanged
    QString section;  // for Section lines
    QString key;      // for Entry lines
    QString value;
};

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the section header, or -1.
qsizetype findSection(const QList<TIniFile::Line> &lines, const QString &section);

}  // namespace

TIniFile::TIniFile(QString fileName, Encoding encoding)
    : fileName_(std::move(fileName)), encoding_(encoding)
{
}

// Gives false only when an existing file cannot be opened or read. A missing file gives true with
// no lines, so reads fall back to their defaults and a write creates the file.
bool TIniFile::load(QList<Line> &lines) const
{
    lines.clear();
    // Every access reads the file, so it is read with as few calls as possible:
    // one open (a missing file is an empty one), reads to its end, one close.
    const int fd = ::open(QFile::encodeName(fileName_).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    QByteArray data;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            data.append(buffer, n);
        } else if (n == 0) {
            // A read of zero bytes is the end of the file. A read interrupted by a signal (EINTR)
            // falls through both branches and is tried again.
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    const QString text = encoding_ == Encoding::Gbk ? gbk::decode(data) : QString::fromUtf8(data);
    QString current;
    for (QString raw : text.split(QLatin1Char('\n'))) {
        // Splitting at the line feed and dropping one carriage return accepts both Windows and
        // Unix line ends.
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        Line line;
        line.text = raw;
        const QString trimmed = raw.trimmed();
        // Headers are tested before entries, so "[a=b]" is a section. The name is trimmed inside
        // the brackets too: "[ General ]" gives "General".
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            line.kind = Line::Section;
            current = trimmed.mid(1, trimmed.size() - 2).trimmed();
            line.section = current;
        } else if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char(';'))
                   && trimmed.contains(QLatin1Char('='))) {
            line.kind = Line::Entry;
            // The first equals sign divides the line, so "a=b=c" is key "a" with value "b=c".
            // Spaces around key and value are dropped here but stay in text.
            const qsizetype eq = raw.indexOf(QLatin1Char('='));
            line.key = raw.left(eq).trimmed();
            line.value = raw.mid(eq + 1).trimmed();
            line.section = current;
        }
        // Comments and blank lines carry the section they stand in as well. Lines before the first
        // header have an empty section name.
        line.section = current;
        lines.append(line);
    }
    // split() leaves one empty line after a final line break
    if (!lines.isEmpty() && lines.last().kind == Line::Other && lines.last().text.isEmpty())
        lines.removeLast();
    return true;
}

// Encodes the whole text before it touches the disk, so a character that GBK cannot hold leaves
// the old file as it was. Every line gets a CRLF end, whatever end it was read with.
bool TIniFile::save(const QList<Line> &lines)
{
    QString text;
    for (const Line &line : lines) {
        text += line.text;
        text += QLatin1String("\r\n");
    }
    QByteArray data;
    if (encoding_ == Encoding::Gbk) {
        QString bad;
        auto bytes = gbk::encode(text, &bad);
        if (!bytes) {
            lastError_ = gbk::outsideGbkMessage(bad);
            return false;
        }
        data = *bytes;
    } else {
        data = text.toUtf8();
    }
    // The folder is made first because QSaveFile does not create missing folders.
    const QFileInfo info(fileName_);
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath())) {
        lastError_ = QStringLiteral("cannot create folder %1").arg(info.absolutePath());
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves the previous file there.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        lastError_ = file.errorString();
        return false;
    }
    lastError_.clear();
    return true;
}

namespace {

qsizetype findSection(const QList<TIniFile::Line> &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].kind == TIniFile::Line::Section && sameName(lines[i].section, section))
            return i;
    return -1;
}

}  // namespace

// The first matching entry in file order wins, also when a section name occurs twice. A key with
// nothing after its equals sign gives an empty string, not the default.
QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    QList<Line> lines;
    if (!load(lines))
        return defaultValue;
    for (const Line &line : lines)
        if (line.kind == Line::Entry && sameName(line.section, section) && sameName(line.key, key))
            return line.value;
    return defaultValue;
}

// Tries decimal first and then hexadecimal after a 0x prefix: "0x1F" fails as decimal, then "1F"
// in base 16 gives 31. A number too large for an int fails both ways and gives the default.
int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString text = ReadString(section, key, QString()).trimmed();
    bool ok = false;
    int value = text.toInt(&ok);
    if (!ok && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    return ok ? value : defaultValue;
}

// Any number except 0 is true. A word such as "yes" is not a number, so it gives the default.
bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    QList<Line> lines;
    if (!load(lines)) {
        lastError_ = QStringLiteral("cannot read %1").arg(fileName_);
        return false;
    }
    Line entry;
    entry.kind = Line::Entry;
    entry.section = section;
    entry.key = key;
    entry.value = value;
    entry.text = key + QLatin1Char('=') + value;

    // Only the first section of that name is searched and extended. ReadString also takes the
    // first match, so it finds the value written here.
    qsizetype sectionAt = findSection(lines, section);
    if (sectionAt < 0) {
        // A blank line sets the new section off from the text before it, unless the file is empty
        // or already ends in one.
        if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty())
            lines.append(Line{});
        Line header;
        header.kind = Line::Section;
        header.section = section;
        header.text = QLatin1Char('[') + section + QLatin1Char(']');
        lines.append(header);
        lines.append(entry);
        return save(lines);
    }
    // insertAt follows the last line of the section that is not blank, so a new key lands before
    // the blank lines that separate it from the next header. With the header at 1, entries at 2
    // and 3 and a blank at 4, it goes in at 4.
    qsizetype insertAt = sectionAt + 1;
    for (qsizetype i = sectionAt + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
        if (lines[i].kind == Line::Entry && sameName(lines[i].key, key)) {
            // The key keeps the spelling it has in the file, but spaces around the equals sign go:
            // "LastLogin = admin" becomes "LastLogin=" and the new value.
            entry.key = lines[i].key;
            entry.text = entry.key + QLatin1Char('=') + value;
            lines[i] = entry;
            return save(lines);
        }
        if (!lines[i].text.trimmed().isEmpty())
            insertAt = i + 1;
    }
    lines.insert(insertAt, entry);
    return save(lines);
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString &section) const
{
    QList<Line> lines;
    return load(lines) && findSection(lines, section) >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    QList<Line> lines;
    if (!load(lines))
        return false;
    for (const Line &line : lines)
        if (line.kind == Line::Entry && sameName(line.section, section) && sameName(line.key, key))
            return true;
    return false;
}

QStringList TIniFile::ReadSections() const
{
    QList<Line> lines;
    QStringList result;
    if (!load(lines))
        return result;
    for (const Line &line : lines)
        if (line.kind == Line::Section)
            result.append(line.section);
    return result;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QList<Line> lines;
    QStringList result;
    if (!load(lines))
        return result;
    for (const Line &line : lines)
        if (line.kind == Line::Entry && sameName(line.section, section))
            result.append(line.key);
    return result;
}

// Removes the header and all lines up to the next header, comments included. A section that is not
// there counts as success, and the file is not rewritten.
bool TIniFile::EraseSection(const QString &section)
{
    QList<Line> lines;
    if (!load(lines))
        return false;
    const qsizetype at = findSection(lines, section);
    if (at < 0)
        return true;
    qsizetype end = at + 1;
    while (end < lines.size() && lines[end].kind != Line::Section)
        ++end;
    lines.remove(at, end - at);
    return save(lines);
}

// Takes out the first matching entry and leaves its section header, even when no key remains. A
// missing key is success without a write.
bool TIniFile::DeleteKey(const QString &section, const QString &key)
{
    QList<Line> lines;
    if (!load(lines))
        return false;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Entry && sameName(lines[i].section, section) && sameName(lines[i].key, key)) {
            lines.removeAt(i);
            return save(lines);
        }
    return true;
}
