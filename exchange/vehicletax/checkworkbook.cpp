/*
 * Turns a checked load into an .xlsx file: a title row, then one sheet row for each dataset row,
 * with the cells named by that row's error entry filled red. WriteCheckWorkbookFile walks the
 * dataset and the entry list in step, fetches fields through gridColumns, and lets redColumns and
 * isNotANumber decide the fill. Sheet columns are counted from 1 in the code, with the serial
 * number in 1 and the grid fields in 2 to 31, and are lowered by one when handed to libxlsxwriter.
 * Writer owns the open workbook, which has to be closed before the temporary file can be renamed
 * to its final name.
 */
#include "checkworkbook.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#include <xlsxwriter.h>

#include "clientdataset.h"

using namespace Qt::StringLiterals;

namespace {

// Excel's colour values name blue as 16711680 and red as 255 (blue, green,
// red order); the writer takes them as RGB.
constexpr lxw_color_t kTitleFill = 0x0000FF;
constexpr lxw_color_t kErrorFill = 0xFF0000;

// Grid column (1 BXDH ... 30 ZNJ) of each workbook column from 2.
const QStringList &gridColumns()
{
    // The position fixes the sheet column: workbook column n reads names.at(n - 2), so 2 gives
    // BXDH and 31 gives ZNJ. A change of order here must be matched in CheckWorkbookTitles and in
    // the column numbers of the writing switch.
    static const QStringList names = {
        u"BXDH"_s,   u"NSRSBH"_s, u"ZJBM"_s,   u"ZJBH"_s,   u"NSRMC"_s,  u"CCH"_s,    u"CJH"_s,    u"FDJHM"_s,
        u"CPXH"_s,   u"BXBLRQ"_s, u"CCLXBM"_s, u"ZSPMBM"_s, u"PL"_s,     u"HDZKRS"_s, u"ZZDW"_s,   u"JSRQ"_s,
        u"SSQSRQ"_s, u"SSZZRQ"_s, u"DWSE"_s,   u"YNSE"_s,   u"YHXMBM"_s, u"MZSE"_s,   u"JMSE"_s,   u"JMSPZH"_s,
        u"YJSE"_s,   u"SPH"_s,    u"DNYJ"_s,   u"DBSE"_s,   u"DSSKYZNJ"_s, u"ZNJ"_s};
    return names;
}

// An unknown or empty code gives the error text, not an empty string, so the vehicle kind cell is
// filled on every row.
QString vehicleKindName(const QString &code)
{
    static const QHash<QString, QString> names = {{u"251"_s, u"乘用车"_s}, {u"252"_s, u"商用客车"_s},
                                                  {u"253"_s, u"商用货车"_s}, {u"254"_s, u"挂车"_s},
                                                  {u"255"_s, u"其他车辆"_s}, {u"242"_s, u"摩托车"_s}};
    return names.value(code.trimmed(), u"车船类型错误"_s);
}

// The load's marker for a cell that is no number, also as a decimal ("-999999.00").
bool isNotANumber(const QString &text)
{
    QString t = text.trimmed();
    // Zeros are cut only behind a decimal point: "-999999.00" becomes "-999999." and then
    // "-999999", while a whole number such as "100" keeps its zeros.
    if (t.contains(u'.')) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.'))
            t.chop(1);
    }
    return t == u"-999999";
}

// The columns (workbook numbering) an entry "n|c~c~" marks red.
QSet<int> redColumns(const QString &entry)
{
    // The entry counts the 30 grid columns from 1, the sheet has the serial number in front, hence
    // the + 1: "3|4~11~" gives {5, 12}. The number before the bar is not read, as the caller pairs
    // entries with rows by position. Without a bar the set is empty, and parts that are not
    // numbers from 1 to 30 are skipped.
    QSet<int> columns;
    const int bar = entry.indexOf(u'|');
    if (bar < 0)
        return columns;
    for (const QString &part : entry.mid(bar + 1).split(u'~', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int c = part.trimmed().toInt(&ok);
        if (ok && c >= 1 && c <= 30)
            columns.insert(c + 1);
    }
    return columns;
}

struct Formats {
    lxw_format *title, *text, *textRed, *red;
};

// Owns the libxlsxwriter workbook until close() is called. The library writes the file while
// closing, so an early return must close first and remove the file afterwards, which the
// destructor does in that order.
class Writer {
public:
    explicit Writer(const QString &path) : path_(path), book_(workbook_new(QFile::encodeName(path).constData())) {}
    ~Writer()
    {
        if (book_) {  // given up: the unfinished file goes
            workbook_close(book_);
            QFile::remove(path_);
        }
    }
    lxw_workbook *book() { return book_; }
    lxw_error close()
    {
        // book_ is cleared before closing because workbook_close frees the workbook even when it
        // reports an error; the destructor must not close it a second time.
        lxw_workbook *b = book_;
        book_ = nullptr;
        return workbook_close(b);
    }

private:
    QString path_;
    lxw_workbook *book_;
};

// BXDH, ZJBH and JMSPZH, the columns that carry Excel's text format "@" so that long digit strings
// are kept as typed when the operator edits them.
bool isTextColumn(int column) { return column == 2 || column == 5 || column == 25; }

}  // namespace

const QStringList &CheckWorkbookTitles()
{
    static const QStringList titles = {
        u"序号"_s,        u"保单号"_s,       u"纳税人识别号"_s, u"证件编码"_s,     u"证件号码"_s,
        u"纳税人名称"_s,  u"号牌号码"_s,     u"车辆识别代码（车架号）"_s,          u"发动机号码"_s,
        u"厂牌型号"_s,    u"登记日期"_s,     u"机动车种类"_s,   u"税目代码"_s,     u"排气量"_s,
        u"核定载客人数"_s, u"整备质量"_s,    u"缴税日期"_s,     u"税款所属期始"_s, u"税款所属期止"_s,
        u"年税额标准"_s,  u"年应缴税额"_s,   u"减免类型"_s,     u"免征税额"_s,     u"减征税额"_s,
        u"减免税凭证号"_s, u"已缴税额"_s,    u"完税凭证号"_s,   u"当年应缴"_s,     u"抵补税额"_s,
        u"实际代收税款"_s, u"滞纳金"_s};
    return titles;
}

QString CheckWorkbookFileName(const QDateTime &when)
{
    // Local time to the second on a 24-hour clock: 5 March 2024, 14:07:09 gives the digits
    // 20240305140709. Two workbooks made within the same second share a name.
    return u"车船税校验结果"_s + when.toString(u"yyyyMMddHHmmss"_s) + u".xlsx"_s;
}

QString CheckWorkbookFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder;
}

bool WriteCheckWorkbookFile(const QString &path, TClientDataSet &rows, const QStringList &entries, QString *error,
                            bool *started)
{
    if (started)
        *started = true;
    const QFileInfo target(path);
    // The temporary file lies in the target's own folder so that the final rename stays on one
    // file system; the UUID keeps it from clashing with other files there.
    const QString temporary = target.absolutePath() + u"/."_s + QUuid::createUuid().toString(QUuid::Id128)
                              + u".xlsx"_s;
    // Inside the block below, this runs before Writer's destructor. After an early return the
    // destructor then closes the workbook, which may write the file, and removes it again.
    const auto fail = [&](const QString &reason) {
        QFile::remove(temporary);
        if (error)
            *error = reason;
        return false;
    };
    {
        Writer writer(temporary);
        lxw_workbook *book = writer.book();
        if (!book) {
            if (started)
                *started = false;
            return fail(u"无法创建文件 "_s + path);
        }
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        Formats f{};
        f.title = workbook_add_format(book);
        format_set_pattern(f.title, LXW_PATTERN_SOLID);
        format_set_bg_color(f.title, kTitleFill);
        f.text = workbook_add_format(book);
        format_set_num_format(f.text, "@");
        f.textRed = workbook_add_format(book);
        format_set_num_format(f.textRed, "@");
        format_set_pattern(f.textRed, LXW_PATTERN_SOLID);
        format_set_bg_color(f.textRed, kErrorFill);
        f.red = workbook_add_format(book);
        format_set_pattern(f.red, LXW_PATTERN_SOLID);
        format_set_bg_color(f.red, kErrorFill);

        const QStringList &titles = CheckWorkbookTitles();
        for (int c = 0; c < titles.size(); ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), titles.at(c).toUtf8().constData(), f.title);
        // The format is set for the whole column, so cells that get no value, also below the last
        // row, are text cells too.
        for (int c : {2, 5, 25})
            worksheet_set_column(sheet, lxw_col_t(c - 1), lxw_col_t(c - 1), LXW_DEF_COL_WIDTH, f.text);

        const QStringList &names = gridColumns();
        lxw_row_t r = 1;
        int index = 0;
        for (rows.First(); !rows.Eof(); rows.Next(), ++r, ++index) {
            // Entry 0 belongs to the first dataset row, which lands in sheet row 1 below the
            // titles. value() returns an empty string past the end of the list, so a row without
            // an entry has no red cells from it.
            const QSet<int> red = redColumns(entries.value(index));
            // Red comes from the entry or from the marker of the value itself. Text columns need
            // their own red format, since a cell format replaces the column's; an unmarked cell
            // elsewhere gets none.
            const auto format = [&](int column, bool marker) {
                const bool isRed = marker || red.contains(column);
                if (isTextColumn(column))
                    return isRed ? f.textRed : f.text;
                return isRed ? f.red : static_cast<lxw_format *>(nullptr);
            };
            lxw_error status = LXW_NO_ERROR;
            const auto text = [&](int column, const QString &value, bool marker = false) {
                const lxw_error e = worksheet_write_string(sheet, r, lxw_col_t(column - 1), value.toUtf8().constData(),
                                                           format(column, marker));
                if (e != LXW_NO_ERROR)
                    status = e;
            };
            const auto number = [&](int column, double value) {
                const lxw_error e = worksheet_write_number(sheet, r, lxw_col_t(column - 1), value, format(column, false));
                if (e != LXW_NO_ERROR)
                    status = e;
            };
            const auto blank = [&](int column) {
                // An empty cell is written only when it has a format to show, so an empty field
                // named by the entry still appears red.
                if (lxw_format *fm = format(column, false))
                    worksheet_write_blank(sheet, r, lxw_col_t(column - 1), fm);
            };
            const auto value = [&](int column) {
                const QVariant v = rows.FieldValue(names.at(column - 2));
                return v.isNull() ? QString() : v.toString();
            };

            number(1, rows.FieldValue(u"XH"_s).toLongLong());
            for (int column = 2; column <= 31; ++column) {
                const QString v = value(column);
                switch (column) {
                // ZJBM carries check results as negative codes: -1 is written as an error and
                // filled red by itself, -2 gets its text but turns red only through the entry. A
                // positive code is kept as text, "0" becomes the number 0, and an empty field or
                // another negative code is left blank.
                case 4: {
                    const qint64 code = v.toLongLong();
                    if (code > 0)
                        text(column, v.trimmed());
                    else if (code == 0 && !v.isEmpty())
                        number(column, 0);
                    else if (code == -1)
                        text(column, u"非法"_s, true);
                    else if (code == -2)
                        text(column, u"应为空"_s);
                    else
                        blank(column);
                    break;
                }
                case 12:
                    text(column, vehicleKindName(v));
                    break;
                // In YHXMBM, MZSE, JMSE and DBSE the load's marker is replaced by a readable
                // message, red even when the entry does not name the column.
                case 22: case 23: case 24: case 29:
                    if (isNotANumber(v))
                        text(column, u"必须为数字或不填"_s, true);
                    else if (v.isEmpty())
                        blank(column);
                    else
                        text(column, v);
                    break;
                default:
                    if (v.isEmpty())
                        blank(column);
                    else
                        text(column, v);
                }
            }
            // The lambdas keep the latest error in status, and it is checked once per row.
            // Returning here gives up the whole workbook.
            if (status != LXW_NO_ERROR)
                return fail(QString::fromUtf8(lxw_strerror(status)));
        }
        const lxw_error closed = writer.close();
        if (closed != LXW_NO_ERROR)
            return fail(QString::fromUtf8(lxw_strerror(closed)));
    }
    // QFile::rename does not overwrite an existing file, so an earlier workbook of this name has
    // to go first. If it cannot be removed, for instance because it is open in Excel, the new file
    // is dropped.
    if (QFile::exists(path) && !QFile::remove(path))
        return fail(u"无法替换文件 "_s + path);
    if (!QFile::rename(temporary, path))
        return fail(u"无法保存文件 "_s + path);
    return true;
}
