#include "workbookreader.h"

#include <climits>
#include <cmath>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zlib.h>

#include "gbk.h"
#include "xmlscanner.h"

QString FormatGeneralNumber(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    // 'g' with 15 digits drops trailing zeros and switches to an exponent
    // where General does; Excel writes the exponent as "E+20".
    return QString::number(value, 'g', 15).toUpper();
}

namespace {

// The sheet's used range: rows and columns outside the cells that hold a
// value are dropped, and so is every row without a value (a merged title row
// left blank, a gap between records). Every row is padded to the width.
void finishSheet(QList<QStringList> &all, WorkbookSheet &sheet)
{
    auto rowHasValue = [](const QStringList &row) {
        for (const QString &cell : row)
            if (!cell.isEmpty())
                return true;
        return false;
    };
    all.removeIf([&](const QStringList &row) { return !rowHasValue(row); });
    int first = INT_MAX;
    int width = 0;
    for (const QStringList &row : all)
        for (int c = 0; c < row.size(); ++c)
            if (!row[c].isEmpty()) {
                first = qMin(first, c);
                width = qMax(width, c + 1);
            }
    if (all.isEmpty())
        first = 0;
    for (QStringList &row : all) {
        while (row.size() < width)
            row.append(QString());
        row = row.mid(first, width - first);
    }
    sheet.columnCount = width - first;
    sheet.heading = all.isEmpty() ? QStringList() : all.takeFirst();
    sheet.rows = std::move(all);
}

// ---- .xls through FreeXL ----------------------------------------------------

class XlsReader : public WorkbookReader {
public:
    explicit XlsReader(const void *handle) : handle_(handle)
    {
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            count = 0;
        for (unsigned int i = 0; i < count; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) == FREEXL_OK)
                names_.append(QString::fromUtf8(name ? name : ""));
        }
    }
    ~XlsReader() override { freexl_close(handle_); }

    QStringList sheetNames() const override { return names_; }

    bool readSheet(int index, WorkbookSheet &sheet, QString *error) override
    {
        auto fail = [&](const QString &text) {
            if (error)
                *error = text;
            return false;
        };
        if (index < 0 || index >= names_.size())
            return fail(QStringLiteral("no worksheet %1").arg(index));
        if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK)
            return fail(QStringLiteral("worksheet %1 cannot be selected").arg(index));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK)
            return fail(QStringLiteral("worksheet %1 has no dimensions").arg(index));
        QList<QStringList> all;
        all.reserve(rows);
        for (unsigned int r = 0; r < rows; ++r) {
            QStringList row;
            row.reserve(columns);
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(handle_, r, c, &value) != FREEXL_OK)
                    return fail(QStringLiteral("cell %1,%2 cannot be read").arg(r + 1).arg(c + 1));
                row.append(cellText(value));
            }
            all.append(row);
        }
        sheet = WorkbookSheet();
        sheet.name = names_[index];
        finishSheet(all, sheet);
        return true;
    }

private:
    static QString cellText(const FreeXL_CellValue &value)
    {
        switch (value.type) {
        case FREEXL_CELL_INT:
            return QString::number(value.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return FormatGeneralNumber(value.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: {
            const QString text = QString::fromUtf8(value.value.text_value ? value.value.text_value : "");
            return text.isEmpty() ? QString() : text;
        }
        default:
            return QString();
        }
    }

    const void *handle_;
    QStringList names_;
};


// ---- The zip container of an .xlsx -------------------------------------------
// A reader of the archive's central directory and its stored or deflated
// entries over zlib. (QuaZip cannot be used here: it exports its own variant
// of minizip's functions, and libxlsxwriter, in the same program, would call
// those in place of the system minizip it was built against and crash.)
class ZipArchive {
public:
    bool open(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > (qint64(1) << 31))
            return false;
        data_ = file.readAll();
        // The end-of-directory record: within the last 64 KiB + 22 bytes.
        const qsizetype floor = qMax<qsizetype>(0, data_.size() - 65557);
        qsizetype eocd = -1;
        for (qsizetype i = data_.size() - 22; i >= floor; --i)
            if (u32(i) == 0x06054b50) {
                eocd = i;
                break;
            }
        if (eocd < 0)
            return false;
        const quint16 count = u16(eocd + 10);
        qsizetype at = u32(eocd + 16);
        for (int n = 0; n < count; ++n) {
            if (at + 46 > data_.size() || u32(at) != 0x02014b50)
                return false;
            Entry e;
            e.flags = u16(at + 8);
            e.method = u16(at + 10);
            e.compressed = u32(at + 20);
            e.size = u32(at + 24);
            const quint16 nameLength = u16(at + 28);
            const quint16 extraLength = u16(at + 30);
            const quint16 commentLength = u16(at + 32);
            e.localHeader = u32(at + 42);
            if (at + 46 + nameLength > data_.size())
                return false;
            entries_.insert(QString::fromUtf8(data_.constData() + at + 46, nameLength).toLower(), e);
            at += 46 + nameLength + extraLength + commentLength;
        }
        return true;
    }

    // The content of an entry (names compare without case); false when it is
    // missing, encrypted, damaged or of an unknown compression.
    bool read(const QString &name, QByteArray &out) const
    {
        const auto it = entries_.constFind(name.toLower());
        if (it == entries_.constEnd())
            return false;
        const Entry &e = *it;
        if ((e.flags & 1) || e.localHeader + 30 > quint64(data_.size()) || u32(e.localHeader) != 0x04034b50)
            return false;
        const quint64 start = e.localHeader + 30 + u16(e.localHeader + 26) + u16(e.localHeader + 28);
        if (start + e.compressed > quint64(data_.size()) || e.size > (quint64(1) << 30))
            return false;
        const char *source = data_.constData() + start;
        if (e.method == 0) {
            out = QByteArray(source, qsizetype(e.compressed));
            return e.compressed == e.size;
        }
        if (e.method != 8)
            return false;
        out.resize(qsizetype(e.size));
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return false;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(source));
        z.avail_in = uInt(e.compressed);
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(e.size);
        const int rc = inflate(&z, Z_FINISH);
        const bool whole = rc == Z_STREAM_END && z.total_out == e.size;
        inflateEnd(&z);
        return whole;
    }

private:
    struct Entry {
        quint16 flags = 0;
        quint16 method = 0;
        quint64 compressed = 0;
        quint64 size = 0;
        quint64 localHeader = 0;
    };
    quint16 u16(qsizetype at) const
    {
        const auto *p = reinterpret_cast<const uchar *>(data_.constData() + at);
        return quint16(p[0] | (p[1] << 8));
    }
    quint32 u32(qsizetype at) const { return quint32(u16(at)) | (quint32(u16(at + 2)) << 16); }

    QByteArray data_;
    QHash<QString, Entry> entries_;
};

// ---- .xlsx: the small parts through QXmlStreamReader, the sheets and the
// shared strings through the scanner -------------------------------------------

class XlsxReader : public WorkbookReader {
public:
    explicit XlsxReader(const QString &path) : path_(path) {}

    bool load(QString *error)
    {
        if (!zip_.open(path_)) {
            if (error)
                *error = QStringLiteral("not a zip archive");
            return false;
        }
        QString workbook = QStringLiteral("xl/workbook.xml");
        for (const auto &rel : relationships(QStringLiteral("_rels/.rels"), QString()))
            if (rel.type.endsWith(QLatin1String("/officeDocument")))
                workbook = rel.target;
        QByteArray data;
        if (!entry(workbook, data)) {
            if (error)
                *error = QStringLiteral("no workbook part");
            return false;
        }
        const QString folder = workbook.contains(QLatin1Char('/')) ? workbook.section(QLatin1Char('/'), 0, -2) : QString();
        const QString relsPath = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/")
                                 + workbook.section(QLatin1Char('/'), -1) + QStringLiteral(".rels");
        QHash<QString, QString> targets;
        QString sharedStrings;
        for (const auto &rel : relationships(relsPath, folder)) {
            targets.insert(rel.id, rel.target);
            if (rel.type.endsWith(QLatin1String("/sharedStrings")))
                sharedStrings = rel.target;
        }
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
                const auto attributes = xml.attributes();
                QString id;
                for (const auto &a : attributes)
                    if (a.name() == QLatin1String("id"))  // r:id, whatever the prefix
                        id = a.value().toString();
                const QString target = targets.value(id);
                // Chart sheets and dialog sheets have no cells to import.
                if (!target.isEmpty() && target.contains(QLatin1String("worksheets/"), Qt::CaseInsensitive)) {
                    names_.append(attributes.value(QLatin1String("name")).toString());
                    sheetParts_.append(target);
                }
            }
        }
        if (xml.hasError()) {
            if (error)
                *error = xml.errorString();
            return false;
        }
        QByteArray probe;
        if (sharedStrings.isEmpty() && zip_.read(QStringLiteral("xl/sharedStrings.xml"), probe))
            sharedStrings = QStringLiteral("xl/sharedStrings.xml");
        return sharedStrings.isEmpty() || readSharedStrings(sharedStrings, error);
    }

    QStringList sheetNames() const override { return names_; }

    bool readSheet(int index, WorkbookSheet &sheet, QString *error) override
    {
        auto fail = [&](const QString &text) {
            if (error)
                *error = text;
            return false;
        };
        if (index < 0 || index >= names_.size())
            return fail(QStringLiteral("no worksheet %1").arg(index));
        QByteArray data;
        if (!entry(sheetParts_[index], data))
            return fail(QStringLiteral("worksheet part %1 is missing").arg(sheetParts_[index]));
        QList<QStringList> all;
        XmlScanner xml(std::move(data));
        int rowNo = 0;
        int colNo = 0;
        for (;;) {
            const XmlScanner::Token token = xml.next();
            if (token == XmlScanner::EndDocument)
                break;
            if (token == XmlScanner::Invalid)
                return fail(xml.errorString());
            if (token != XmlScanner::StartElement)
                continue;
            if (xml.name() == "row") {
                const int r = QByteArray(xml.rawAttribute("r").toByteArray()).trimmed().toInt();
                rowNo = r > 0 ? r : rowNo + 1;
                colNo = 0;
            } else if (xml.name() == "c") {
                const int c = columnOfReference(xml.rawAttribute("r"));
                colNo = c > 0 ? c : colNo + 1;
                const QString text = cellText(xml, xml.rawAttribute("t").toByteArray());
                if (rowNo <= 0 || rowNo > 1048576 || colNo > 16384)
                    return fail(QStringLiteral("cell outside the sheet"));
                if (text.isEmpty())
                    continue;
                while (all.size() < rowNo)
                    all.append(QStringList());
                QStringList &row = all[rowNo - 1];
                while (row.size() < colNo)
                    row.append(QString());
                row[colNo - 1] = text;
            }
        }
        sheet = WorkbookSheet();
        sheet.name = names_[index];
        finishSheet(all, sheet);
        return true;
    }

private:
    struct Relationship {
        QString id, type, target;
    };

    bool entry(const QString &name, QByteArray &data) { return zip_.read(name, data); }

    // The relationships of a part; targets made into paths inside the archive.
    QList<Relationship> relationships(const QString &relsPath, const QString &baseFolder)
    {
        QList<Relationship> list;
        QByteArray data;
        if (!entry(relsPath, data))
            return list;
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
                continue;
            const auto a = xml.attributes();
            QString target = a.value(QLatin1String("Target")).toString();
            if (target.startsWith(QLatin1Char('/')))
                target = target.mid(1);
            else if (!baseFolder.isEmpty())
                target = baseFolder + QLatin1Char('/') + target;
            list.append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                         QDir::cleanPath(target)});
        }
        return list;
    }

    // The text of an <si> or <is> element: its <t> runs, phonetic hints left out.
    static QString richText(XmlScanner &xml)
    {
        QString text;
        int depth = 1;
        int phonetic = 0;
        while (depth > 0) {
            switch (xml.next()) {
            case XmlScanner::StartElement:
                if (xml.name() == "t" && phonetic == 0) {
                    text += xml.readElementText();
                } else {
                    ++depth;
                    if (xml.name() == "rPh")
                        ++phonetic;
                }
                break;
            case XmlScanner::EndElement:
                --depth;
                if (xml.name() == "rPh")
                    --phonetic;
                break;
            case XmlScanner::Text:
                break;
            default:
                return text;  // the caller sees the fault on its next token
            }
        }
        return text;
    }

    bool readSharedStrings(const QString &part, QString *error)
    {
        QByteArray data;
        if (!entry(part, data)) {
            if (error)
                *error = QStringLiteral("shared strings part is missing");
            return false;
        }
        XmlScanner xml(std::move(data));
        for (;;) {
            const XmlScanner::Token token = xml.next();
            if (token == XmlScanner::EndDocument)
                return true;
            if (token == XmlScanner::Invalid) {
                if (error)
                    *error = xml.errorString();
                return false;
            }
            if (token == XmlScanner::StartElement && xml.name() == "si")
                shared_.append(richText(xml));
        }
    }

    static int columnOfReference(QByteArrayView reference)
    {
        int column = 0;
        for (char ch : reference) {
            const char u = (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch;
            if (u < 'A' || u > 'Z' || column > 16384)
                break;
            column = column * 26 + (u - 'A' + 1);
        }
        return column;
    }

    // The value of a <c> element, read up to its end.
    QString cellText(XmlScanner &xml, const QByteArray &type)
    {
        QString value;
        bool hasValue = false;
        QString inlineText;
        int depth = 1;
        while (depth > 0) {
            const XmlScanner::Token token = xml.next();
            if (token == XmlScanner::StartElement) {
                if (xml.name() == "v") {
                    value = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == "is") {
                    inlineText = richText(xml);
                } else {
                    xml.skipElement();  // the formula text, extensions
                }
            } else if (token == XmlScanner::EndElement) {
                --depth;
            } else if (token != XmlScanner::Text) {
                return QString();  // the caller sees the fault on its next token
            }
        }
        if (type == "inlineStr")
            return inlineText;
        if (!hasValue)
            return QString();
        if (type == "s") {
            bool ok = false;
            const int i = value.trimmed().toInt(&ok);
            return ok && i >= 0 && i < shared_.size() ? shared_[i] : QString();
        }
        if (type == "b")
            return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (type == "str" || type == "e" || type == "d")
            return value;
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        return ok ? FormatGeneralNumber(number) : value;
    }

    QString path_;
    ZipArchive zip_;
    QStringList names_;
    QStringList sheetParts_;
    QStringList shared_;
};

// A bare BIFF worksheet stream, with no compound document around it: what
// older programs (and this program's own person export) write. One sheet,
// named after the file as spreadsheet programs name it; text, number and RK
// cells are read, everything else is passed over.
class BareBiffReader : public WorkbookReader {
public:
    BareBiffReader(QString name, QByteArray data) : name_(std::move(name)), data_(std::move(data)) {}

    // A worksheet BOF record of any BIFF version at the start.
    static bool looksLikeOne(const QByteArray &head)
    {
        if (head.size() < 8)
            return false;
        const quint16 id = read16(head, 0);
        const quint16 length = read16(head, 2);
        const bool bof = id == 0x0009 || id == 0x0209 || id == 0x0409 || id == 0x0809;
        return bof && length >= 4 && length <= 20 && read16(head, 6) == 0x0010;
    }

    QStringList sheetNames() const override { return {name_}; }

    bool readSheet(int index, WorkbookSheet &sheet, QString *error) override
    {
        auto fail = [&](const QString &text) {
            if (error)
                *error = text;
            return false;
        };
        if (index != 0)
            return fail(QStringLiteral("no worksheet %1").arg(index));
        const bool biff8 = read16(data_, 4) == 0x0600;
        QList<QStringList> all;
        auto put = [&all](quint16 row, quint16 column, const QString &text) {
            while (all.size() <= row)
                all.append(QStringList());
            QStringList &cells = all[row];
            while (cells.size() <= column)
                cells.append(QString());
            cells[column] = text;
        };
        qsizetype at = 0;
        bool ended = false;
        while (at + 4 <= data_.size()) {
            const quint16 id = read16(data_, at);
            const quint16 length = read16(data_, at + 2);
            const qsizetype body = at + 4;
            if (body + length > data_.size())
                return fail(QStringLiteral("record at byte %1 runs past the end").arg(at));
            at = body + length;
            if (id == 0x000A) {
                ended = true;
                break;
            }
            if (length < 6)
                continue;
            const quint16 row = read16(data_, body);
            const quint16 column = read16(data_, body + 2);
            if (id == 0x0204 && length >= 8) {  // LABEL
                const quint16 count = read16(data_, body + 6);
                qsizetype text = body + 8;
                if (!biff8) {
                    if (8 + count > length)
                        return fail(QStringLiteral("text cell %1,%2 runs past its record").arg(row + 1).arg(column + 1));
                    put(row, column, gbk::decode(data_.constData() + text, count));
                    continue;
                }
                const bool wide = length > 8 && (quint8(data_[text]) & 0x01);
                ++text;
                const qsizetype bytes = wide ? qsizetype(count) * 2 : count;
                if (9 + bytes > length)
                    return fail(QStringLiteral("text cell %1,%2 runs past its record").arg(row + 1).arg(column + 1));
                put(row, column,
                    wide ? QString::fromUtf16(reinterpret_cast<const char16_t *>(data_.constData() + text), count)
                         : QString::fromLatin1(data_.constData() + text, count));
            } else if (id == 0x0203 && length >= 14) {  // NUMBER
                double value = 0;
                std::memcpy(&value, data_.constData() + body + 6, sizeof value);
                put(row, column, FormatGeneralNumber(value));
            } else if (id == 0x027E && length >= 10) {  // RK
                put(row, column, FormatGeneralNumber(rkValue(read32(data_, body + 6))));
            }
        }
        if (!ended)
            return fail(QStringLiteral("the worksheet has no end record"));
        sheet = WorkbookSheet();
        sheet.name = name_;
        finishSheet(all, sheet);
        return true;
    }

private:
    static quint16 read16(const QByteArray &d, qsizetype at)
    {
        return quint16(quint8(d[at]) | (quint8(d[at + 1]) << 8));
    }
    static quint32 read32(const QByteArray &d, qsizetype at) { return read16(d, at) | (quint32(read16(d, at + 2)) << 16); }
    static double rkValue(quint32 rk)
    {
        double value = 0;
        if (rk & 0x02) {
            value = double(qint32(rk) >> 2);
        } else {
            const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
            std::memcpy(&value, &bits, sizeof value);
        }
        return (rk & 0x01) ? value / 100 : value;
    }

    QString name_;
    QByteArray data_;
};

}  // namespace

std::unique_ptr<WorkbookReader> WorkbookReader::open(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    const QByteArray magic = file.read(8);
    if (BareBiffReader::looksLikeOne(magic)) {
        file.seek(0);
        const QByteArray data = file.readAll();
        return std::make_unique<BareBiffReader>(QFileInfo(path).completeBaseName(), data);
    }
    file.close();
    static const QByteArray compoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (magic == compoundFile) {
        const void *handle = nullptr;
        const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
        if (rc != FREEXL_OK) {
            if (handle)
                freexl_close(handle);
            if (error)
                *error = QStringLiteral("no Excel 97-2003 workbook (FreeXL error %1)").arg(rc);
            return nullptr;
        }
        return std::make_unique<XlsReader>(handle);
    }
    if (magic.startsWith("PK\x03\x04")) {
        auto reader = std::make_unique<XlsxReader>(path);
        if (!reader->load(error))
            return nullptr;
        return reader;
    }
    if (error)
        *error = QStringLiteral("no workbook");
    return nullptr;
}
