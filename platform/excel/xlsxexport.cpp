/*
 * Writes a grid of values into one formatted worksheet through libxlsxwriter. WriteXlsxGrid first
 * checks the grid against the sheet limits, then has writeSheet fill a workbook under a temporary
 * name and moves the closed file to the target path. writeSheet goes from top to bottom: titles,
 * the column titles as rectangles from layoutTitles, data, footer, and last the column widths,
 * which need the longest text of everything before them. The cell formats come from a FormatCache
 * that lives as long as that one call, while the workbook owns the formats themselves.
 */
#include "xlsxexport.h"

#include <algorithm>
#include <map>
#include <tuple>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

namespace {

// Counted from 0, as the library does, so 3 is the row shown as 4.
constexpr int kFirstTableRow = 3;  // row 4: column titles always begin here
constexpr int kMaxTitles = 3;      // titles below row 3 would lie under the column titles
// The size of an .xlsx worksheet, 2^20 rows by 2^14 columns. WriteXlsxGrid checks both before it
// creates a file.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// A rectangle of the title block (rows relative to row 4) holding one text.
struct TitleRegion {
    // All four bounds are inclusive, so a region of one cell has equal first and last values.
    int firstRow, firstCol, lastRow, lastCol;
    QString text;
};

// The column titles as merged rectangles: group rows 0 … levels-1, the last
// level in row `levels`. Each cell belongs to exactly one rectangle, so the
// merges never overlap.
QList<TitleRegion> layoutTitles(const QList<XlsxGridColumn> &columns, int levels)
{
    // With levels = 1, the titles "编号", "销售|金额" and "销售|数量" give four regions: 编号 over rows 0-1 of
    // column 0, 销售 over columns 1-2 of row 0, then 金额 and 数量 alone in row 1. The list holds them
    // in the order they were begun, and `previous` refers to them by index because append may move
    // the elements.
    QList<TitleRegion> regions;
    // Per group row, the rectangle that ends at the previous column there.
    QList<int> previous(levels, -1);
    for (int b = 0; b < columns.size(); ++b) {
        // Entries stay -1 from the row where this column's title reaches down to the bottom, so
        // the next column cannot join a group across it.
        QList<int> current(levels, -1);
        QString rest = columns[b].title;
        bool done = false;
        if (!rest.contains(u'|')) {
            // A single title fills the column's whole title block.
            regions.append({0, b, levels, b, rest});
            done = true;
        }
        for (int k = 0; k < levels && !done; ++k) {
            // Each pass cuts one level off the front of the title. An empty level ("|金额") ends the
            // groups just as a missing one does, and the text after its bar fills the remaining
            // rows.
            const qsizetype bar = rest.indexOf(u'|');
            const QString level = bar < 0 ? QString() : rest.left(bar);
            if (level.isEmpty()) {
                // Fewer levels than the grid: the rest reaches down to the last row.
                regions.append({k, b, levels, b, bar < 0 ? rest : rest.mid(bar + 1)});
                done = true;
                break;
            }
            rest = rest.mid(bar + 1);
            const int p = previous[k];
            // Only the text on the same group row is compared, not the group above it: "A|X|1"
            // beside "B|X|2" gets separate A and B cells but one X cell over both columns.
            if (p >= 0 && regions[p].firstRow == k && regions[p].lastRow == k && regions[p].lastCol == b - 1
                && regions[p].text == level) {
                regions[p].lastCol = b;  // a group title over both columns
                current[k] = p;
            } else {
                regions.append({k, b, k, b, level});
                current[k] = int(regions.size() - 1);
            }
        }
        // All group rows are used up, so what is left goes into the last row, including any
        // further bars: with levels = 1, "a|b|c" shows "a" above "b|c".
        if (!done)
            regions.append({levels, b, levels, b, rest});
        previous = current;
    }
    return regions;
}

// Width in spreadsheet character units: wide (CJK) characters count two.
int textWidth(const QString &text)
{
    // Counts UTF-16 units: "销售" gives 4 and "AB" gives 2. A character outside the basic plane is
    // two surrogates and so counts four.
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() < 0x1100 ? 1 : 2;
    return width;
}

// Makes each distinct format once per workbook, since every workbook_add_format call adds another
// one to the file. The pointers belong to the workbook and are invalid after workbook_close.
class FormatCache {
public:
    explicit FormatCache(lxw_workbook *book) : book_(book) {}

    lxw_format *title(int size, int alignment)
    {
        // operator[] inserts a null pointer for a new key, which marks a format still to be made.
        auto &f = titles_[{size, alignment}];
        if (!f) {
            f = base();
            format_set_font_size(f, size);
            format_set_align(f, alignment == 1 ? LXW_ALIGN_LEFT : alignment == 3 ? LXW_ALIGN_RIGHT : LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        }
        return f;
    }

    // The font counts only on the first call, as the cached format is returned afterwards; cell()
    // likewise keys on the number format alone. Both rely on one font for the whole table.
    lxw_format *header(const QByteArray &font)
    {
        if (!header_) {
            header_ = table(font);
            format_set_align(header_, LXW_ALIGN_CENTER);
            format_set_align(header_, LXW_ALIGN_VERTICAL_CENTER);
        }
        return header_;
    }

    lxw_format *cell(const QByteArray &font, const QString &numberFormat)
    {
        auto &f = cells_[numberFormat];
        if (!f) {
            f = table(font);
            format_set_num_format(f, numberFormat.toUtf8().constData());
        }
        return f;
    }

private:
    // The white fill common to titles and table cells; table() adds the font and the borders,
    // which the titles go without.
    lxw_format *base()
    {
        lxw_format *f = workbook_add_format(book_);
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, LXW_COLOR_WHITE);
        return f;
    }

    lxw_format *table(const QByteArray &font)
    {
        lxw_format *f = base();
        if (!font.isEmpty())
            format_set_font_name(f, font.constData());
        format_set_border(f, LXW_BORDER_THIN);
        return f;
    }

    lxw_workbook *book_;
    std::map<std::pair<int, int>, lxw_format *> titles_;
    std::map<QString, lxw_format *> cells_;
    lxw_format *header_ = nullptr;
};

// Decides by the stored type, not by whether the text looks numeric: a QString "12" is no number
// here, and a bool is written as the text "true" or "false".
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

int titleSize(const QList<int> &sizes, int i)
{
    // A title without an entry in the list counts as size 0 and so gets 14.
    const int size = i < sizes.size() ? sizes[i] : 0;
    return size < 1 ? 14 : size > 40 ? 10 : size;
}

// Writes the sheet; the first failing call's error, else LXW_NO_ERROR.
lxw_error writeSheet(lxw_workbook *book, const XlsxGridExport &grid)
{
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    if (!sheet)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    worksheet_gridlines(sheet, LXW_HIDE_ALL_GRIDLINES);
    FormatCache formats(book);
    const QByteArray font = grid.fontName.toUtf8();
    const int columns = int(grid.columns.size());
    const int lastCol = columns - 1;
    const int levels = std::max(1, grid.titleLevels);
    lxw_error err = LXW_NO_ERROR;
    // Keeps the first error only, so later calls may still run without hiding the cause. The data
    // loop stops on it, and the caller then discards the file.
    auto check = [&err](lxw_error e) {
        if (err == LXW_NO_ERROR && e != LXW_NO_ERROR)
            err = e;
    };
    // The library refuses to merge a single cell, so a region of one cell, such as a title over a
    // one-column table, is written as a plain string.
    auto put = [&](int r1, int c1, int r2, int c2, const QString &text, lxw_format *f) {
        const QByteArray utf8 = text.toUtf8();
        if (r1 == r2 && c1 == c2)
            check(worksheet_write_string(sheet, r1, c1, utf8.constData(), f));
        else
            check(worksheet_merge_range(sheet, r1, c1, r2, c2, utf8.constData(), f));
    };
    int position = 0;
    auto advance = [&](int to) {
        position = to;
        if (grid.progress)
            grid.progress(position);
    };

    for (int i = 0; i < std::min<int>(kMaxTitles, int(grid.titles.size())) && !grid.titles[i].isEmpty(); ++i) {
        const int size = titleSize(grid.fontSizes, i);
        const int alignment = i < grid.alignments.size() ? grid.alignments[i] : 2;
        put(i, 0, i, lastCol, grid.titles[i], formats.title(size, alignment));
        // Row height in points follows the font size but never drops below 15: size 14 gives 21,
        // size 8 gives 15.
        check(worksheet_set_row(sheet, i, std::max(15.0, size * 1.5), nullptr));
    }

    QList<int> widths(columns, 0);
    lxw_format *header = formats.header(font);
    for (const TitleRegion &r : layoutTitles(grid.columns, levels)) {
        put(kFirstTableRow + r.firstRow, r.firstCol, kFirstTableRow + r.lastRow, r.lastCol, r.text, header);
        // A group title over several columns is left out, or its whole length would widen its
        // first column.
        if (r.firstCol == r.lastCol)
            widths[r.firstCol] = std::max(widths[r.firstCol], textWidth(r.text));
    }
    advance(columns);
    advance(2 * columns);

    // One format per column, looked up once here rather than for every cell. The || binds before
    // the ?:, so "@" applies to text columns and to those without a number format.
    QList<lxw_format *> cellFormats;
    for (const XlsxGridColumn &c : grid.columns)
        cellFormats.append(formats.cell(font, c.text || c.numberFormat.isEmpty() ? QStringLiteral("@") : c.numberFormat));
    // The title block takes levels + 1 rows from row 3, so with levels = 1 the data starts at
    // index 5, shown as row 6.
    int row = kFirstTableRow + levels + 1;
    for (int r = 0; r < grid.rowCount && err == LXW_NO_ERROR; ++r, ++row) {
        for (int b = 0; b < columns; ++b) {
            const QVariant value = grid.cell ? grid.cell(r, b) : QVariant();
            // A blank cell is still written, because it carries the border and fill of the table.
            if (value.isNull()) {
                check(worksheet_write_blank(sheet, row, b, cellFormats[b]));
                continue;
            }
            // The width is measured on the plain text, before the number format adds separators or
            // decimals.
            const QString text = value.toString();
            if (!grid.columns[b].text && isNumber(value))
                check(worksheet_write_number(sheet, row, b, value.toDouble(), cellFormats[b]));
            else
                check(worksheet_write_string(sheet, row, b, text.toUtf8().constData(), cellFormats[b]));
            widths[b] = std::max(widths[b], textWidth(text));
        }
        advance(position + 1);
    }
    if (!grid.footer.isEmpty()) {
        for (int b = 0; b < columns; ++b) {
            // A footer shorter than the table is filled up with empty texts, so its row keeps its
            // borders to the last column.
            const QString text = b < grid.footer.size() ? grid.footer[b] : QString();
            // A sum under a number column stays a number ("1,234.56" as shown).
            static const QRegularExpression shownNumber(QStringLiteral("^-?[0-9][0-9,]*(\\.[0-9]+)?$"));
            if (!grid.columns[b].text && shownNumber.match(text.trimmed()).hasMatch())
                check(worksheet_write_number(sheet, row, b, QString(text.trimmed()).remove(u',').toDouble(),
                                             cellFormats[b]));
            else
                check(worksheet_write_string(sheet, row, b, text.toUtf8().constData(), cellFormats[b]));
            widths[b] = std::max(widths[b], textWidth(text));
        }
    }
    // The library has no autofit: widths come from the longest text, with room
    // for the borders and a thousands separator or two.
    for (int b = 0; b < columns; ++b)
        check(worksheet_set_column(sheet, b, b, std::clamp(widths[b] + 2, 6, 80), nullptr));
    return err;
}

}  // namespace

QString SpreadsheetColumnName(int column)
{
    // The letters are digits from 1 to 26 with no zero, hence the n - 1. For 53: 52 % 26 = 0 gives
    // "A", n becomes 2, which prepends "B", and the result is "BA". Zero or a negative column
    // gives an empty name.
    QString name;
    for (int n = column; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

int XlsxGridProgressMaximum(const XlsxGridExport &grid)
{
    // writeSheet reports up to rowCount + 2 × columns; the last 2 are added by WriteXlsxGrid once
    // the file is in place.
    return grid.rowCount + 2 * int(grid.columns.size()) + 2;
}

bool WriteXlsxGrid(const QString &path, const XlsxGridExport &grid, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // writeSheet relies on this check: without columns its last column would be -1.
    if (grid.columns.isEmpty())
        return fail(QStringLiteral("没有可导出的列"));
    if (grid.columns.size() > kMaxColumns)
        return fail(QStringLiteral("列数超过工作表的上限 %1").arg(kMaxColumns));
    // Counts the three title rows, the group rows, the last-level row and one footer row, whether
    // or not there is a footer. With one level, 1048570 data rows just fit. The sum is made in 64
    // bits so that a huge rowCount cannot overflow.
    if (qint64(grid.rowCount) + kFirstTableRow + std::max(1, grid.titleLevels) + 2 > kMaxRows)
        return fail(QStringLiteral("行数超过工作表的上限 %1").arg(kMaxRows));

    // The workbook is made beside the target and moved over it only when
    // complete, so a failed export never costs the user an existing file.
    const QFileInfo target(path);
    // The same directory keeps the later rename within one file system. Automatic removal is off,
    // so each failure after this point has to delete the part file itself.
    QTemporaryFile part(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    part.setAutoRemove(false);
    // arg() with two arguments fills both places at once, so a "%2" within the path is not taken
    // for a placeholder.
    if (!part.open())
        return fail(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), part.errorString()));
    const QString partName = part.fileName();
    // Only the reserved name is needed from here on; the library opens the file itself by that
    // name.
    part.close();

    lxw_workbook *book = workbook_new(QFile::encodeName(partName).constData());
    lxw_error err = book ? writeSheet(book, grid) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    if (book) {
        // The library assembles and writes the .xlsx during this call, so a full disk may show
        // only here. An earlier error from writeSheet takes precedence.
        const lxw_error closed = workbook_close(book);  // frees the workbook in any case
        if (err == LXW_NO_ERROR)
            err = closed;
    }
    if (err != LXW_NO_ERROR) {
        QFile::remove(partName);
        return fail(QStringLiteral("无法写入文件 %1：%2")
                        .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(err))));
    }
    // The new file takes the old one's permissions, else the usual ones (a
    // temporary file is made readable by its owner only).
    const QFileDevice::Permissions permissions = QFile::exists(path)
        ? QFile::permissions(path)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(partName, permissions);
    if (QFile::exists(path) && !QFile::remove(path)) {
        QFile::remove(partName);
        return fail(QStringLiteral("无法替换文件 %1").arg(QDir::toNativeSeparators(path)));
    }
    if (!QFile::rename(partName, path)) {
        QFile::remove(partName);
        return fail(QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path)));
    }
    if (grid.progress)
        grid.progress(XlsxGridProgressMaximum(grid));
    return true;
}
