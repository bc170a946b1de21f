/*
 * Presents the rows of a client data set as a table in which one column can be edited. Number
 * texts are turned into scaled 64-bit integers and back into text, so neither rounding nor footer
 * sums pass through binary floating point. Cells, headers and footer are all driven by the same
 * column list. The row count is cached by Refresh, which has to run after the buffer gains or
 * loses rows.
 */
#include "mainsheetmodel.h"

#include "clientdataset.h"

namespace {

// A decimal text as a whole count of 10^-places units, rounded half away from
// zero; false for a text that is no decimal number.
bool scaled(const QString &text, int places, qint64 &out)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    const int point = t.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    // A lone sign or a lone point stops here, while ".5" and "5." go on as valid numbers.
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    for (QChar c : whole + fraction)
        if (!c.isDigit())
            return false;
    // The first digit to be dropped is looked at before the cut below. With two places, "2.345"
    // has the fraction "345": its third digit 5 asks for rounding up, 234 is built and becomes
    // 235. The sign is applied last, so "-2.345" gives -235.
    const bool roundUp = fraction.size() > places && fraction[places] >= QLatin1Char('5');
    fraction = fraction.left(places).leftJustified(places, QLatin1Char('0'));
    bool ok = true;
    qint64 value = whole.isEmpty() ? 0 : whole.toLongLong(&ok);
    if (!ok)
        return false;
    for (QChar c : fraction)
        value = value * 10 + c.digitValue();
    if (roundUp)
        ++value;
    out = negative ? -value : value;
    return true;
}

QString formatScaled(qint64 value, int places, bool zeroInteger)
{
    const bool negative = value < 0;
    const quint64 magnitude = negative ? quint64(-value) : quint64(value);
    quint64 divisor = 1;
    for (int i = 0; i < places; ++i)
        divisor *= 10;
    const QString whole = QString::number(magnitude / divisor);
    QString grouped;
    for (int i = 0; i < whole.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: for 1234567
        // that is before the 2 (six left) and before the 5 (three left).
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += whole[i];
    }
    // Without zeroInteger, 50 at two places becomes ".50" and -50 becomes "-.50".
    if (grouped == QLatin1String("0") && !zeroInteger)
        grouped.clear();
    // Padding on the left keeps leading zeros: a remainder of 5 at two places has to read "05".
    const QString fraction = QString::number(magnitude % divisor).rightJustified(places, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + grouped + QLatin1Char('.') + fraction;
}

// Count never gets here, since FormatSheetNumber handles it beforehand with zero places.
int placesOf(MainSheetColumn::Format format) { return format == MainSheetColumn::Format::Rate ? 6 : 2; }

}  // namespace

const QList<MainSheetColumn> &MainSheetColumns()
{
    using F = MainSheetColumn::Format;
    // The position in this list is the model's column number, so kDebitDateColumn has to follow if
    // entries are added or moved.
    static const QList<MainSheetColumn> columns{
        {QStringLiteral("sz"), QStringLiteral("税(费)种")},
        {QStringLiteral("sm"), QStringLiteral("税(费)目")},
        {QStringLiteral("ssqsrq"), QStringLiteral("所属时期|起始日期")},
        {QStringLiteral("ssjsrq"), QStringLiteral("所属时期|终止日期")},
        {QStringLiteral("sr"), QStringLiteral("应税收入"), F::Amount, true},
        {QStringLiteral("YJCXMJE"), QStringLiteral("应税减除项目金额"), F::Amount},
        {QStringLiteral("JSYJ"), QStringLiteral("计税依据(金额或数量)"), F::Amount, true},
        {QStringLiteral("MSSL"), QStringLiteral("免税收入"), F::Amount},
        {QStringLiteral("SL"), QStringLiteral("税(费)率或单位税(费)额"), F::Rate},
        {QStringLiteral("BQYNSE"), QStringLiteral("本期应纳税(费)额"), F::Amount, true},
        {QStringLiteral("BKBJSE"), QStringLiteral("被扣缴税额"), F::Amount},
        {QStringLiteral("JMSEWX"), QStringLiteral("减免税(费)额|无需审批"), F::Amount},
        {QStringLiteral("JMSEX"), QStringLiteral("减免税(费)额|审批类"), F::Amount},
        {QStringLiteral("PZHJSE"), QStringLiteral("批准缓缴税额"), F::Amount, true},
        {QStringLiteral("QQDJSE"), QStringLiteral("前期多缴税额"), F::Amount},
        {QStringLiteral("BQYBSE"), QStringLiteral("本期应补(退)税额"), F::Amount, true},
        {QStringLiteral("JFRS"), QStringLiteral("缴费人数"), F::Count},
        {QStringLiteral("YYKKRQ"), QStringLiteral("预约扣款日期")},
    };
    return columns;
}

QString FormatSheetNumber(const QString &text, MainSheetColumn::Format format)
{
    if (format == MainSheetColumn::Format::Plain || text.trimmed().isEmpty())
        return text;
    qint64 value = 0;
    // A count stored as "12.00" shows as 12. As with the other formats, a text that cannot be
    // parsed is shown unchanged rather than blanked.
    if (format == MainSheetColumn::Format::Count)
        return scaled(text, 0, value) ? QString::number(value) : text;
    if (!scaled(text, placesOf(format), value))
        return text;
    return formatScaled(value, placesOf(format), format == MainSheetColumn::Format::Rate);
}

// The data set is borrowed and must outlive the model. The table stays empty until the first
// Refresh.
MainSheetModel::MainSheetModel(TClientDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), dataSet_(dataSet)
{
}

void MainSheetModel::Refresh()
{
    beginResetModel();
    rows_ = dataSet_->RecordCount();
    endResetModel();
}

QString MainSheetModel::FooterText(int column) const
{
    if (column == 0)
        return QStringLiteral("合计：");
    const auto &columns = MainSheetColumns();
    if (column < 0 || column >= columns.size() || !columns[column].summed)
        return {};
    // Each cell is rounded to hundredths before it is added, so the footer equals the sum of the
    // figures shown: three cells of 0.005 give .03. Blank or unparsable cells add nothing.
    qint64 sum = 0;
    for (int r = 1; r <= rows_; ++r) {
        qint64 v = 0;
        if (scaled(dataSet_->RowFieldValue(r, columns[column].field).toString(), 2, v))
            sum += v;
    }
    return formatScaled(sum, 2, false);
}

int MainSheetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int MainSheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(MainSheetColumns().size());
}

QVariant MainSheetModel::data(const QModelIndex &index, int role) const
{
    // Model rows count from 0 and data set records from 1, hence the + 1 below.
    if (!index.isValid() || index.row() >= rows_)
        return {};
    const MainSheetColumn &c = MainSheetColumns()[index.column()];
    const QVariant value = dataSet_->RowFieldValue(index.row() + 1, c.field);
    switch (role) {
    case Qt::DisplayRole:
        return value.isNull() ? QString() : FormatSheetNumber(value.toString(), c.format);
    case Qt::EditRole:
        return value.isNull() ? QString() : value.toString();
    case Qt::TextAlignmentRole:
        return c.format == MainSheetColumn::Format::Plain ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant MainSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= MainSheetColumns().size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const MainSheetColumn &c = MainSheetColumns()[section];
    // The replacement works on a copy because the column list is shared; it puts the group title
    // on a line above the column's own.
    if (role == Qt::DisplayRole)
        return QString(c.title).replace(QLatin1Char('|'), QLatin1Char('\n'));
    return {};
}

Qt::ItemFlags MainSheetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // With no DebitDateEditable callback set, the whole table is read-only.
    if (index.isValid() && index.column() == kDebitDateColumn && DebitDateEditable && DebitDateEditable(index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool MainSheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != kDebitDateColumn || !DebitDateEntered)
        return false;
    const bool taken = DebitDateEntered(index.row(), value.toString().trimmed());
    // Sent for a refused date too, so that the view reads the stored value again. The model itself
    // stores nothing; that is left to the callback.
    emit dataChanged(index, index);
    return taken;
}
