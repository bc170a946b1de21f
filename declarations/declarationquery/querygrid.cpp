/*
 * Turns query results into read-only grids with a one-row footer. The model holds a shared result
 * and a column list that are joined only by field name at each read, and every displayed or summed
 * number passes through FormatGridNumber, which works on decimal text and so avoids binary
 * floating point. BindQueryGrid ties grid, footer and model together once; after each later Load
 * or Clear the caller must run RefreshQueryGridFooter, because the footer is a separate table that
 * does not listen to the model.
 */
#include "querygrid.h"

#include <algorithm>

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>

#include "gridexport.h"
#include "money.h"

namespace {

// Expects bare digits without a sign. A comma goes before digit i when the count of digits left is
// a multiple of three: "1234567" gets them at i = 1 and i = 4, giving "1,234,567".
QString groupThousands(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

// "#,##0.00" has its point at index 5 of 8 characters, so 8 - 5 - 1 = 2 places; a format without a
// point has none.
int placesOf(const QString &format)
{
    const int dot = int(format.indexOf(QLatin1Char('.')));
    return dot < 0 ? 0 : int(format.size()) - dot - 1;
}

// An exact decimal text rounded half away from zero to places.
QString roundedDecimal(const QString &text, int places, bool &ok)
{
    QString t = text.trimmed();
    ok = false;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    const int dot = int(t.indexOf(QLatin1Char('.')));
    QString whole = dot < 0 ? t : t.left(dot);
    QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    // "", "-" and "." hold no digit and are refused with ok still false, while ".5" and "5." pass.
    if (whole.isEmpty() && fraction.isEmpty())
        return {};
    for (const QString &part : {whole, fraction})
        for (QChar c : part)
            if (!c.isDigit())
                return {};
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // The first dropped digit settles the rounding, since the sign is already set aside and a half
    // always goes up in size: 2.345 at two places drops a 5, so 234 becomes 235 and the result is
    // 2.35.
    const bool roundUp = fraction.size() > places && fraction[places] >= QLatin1Char('5');
    fraction = fraction.left(places).leftJustified(places, QLatin1Char('0'));
    QString digits = whole + fraction;
    if (roundUp) {
        // The carry runs over whole part and fraction as one digit string. 9.995 at two places
        // starts as 999, turns to 000 and gets a 1 in front; splitting 1000 from the right then
        // yields 10 and 00.
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        }
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits[i].unicode() + 1);
    }
    whole = digits.left(digits.size() - places);
    fraction = digits.right(places);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    ok = true;
    // A value that rounds to nothing loses its sign, so -0.004 at two places gives 0.00 and not
    // -0.00.
    const bool zero = QString(whole + fraction).count(QLatin1Char('0')) == whole.size() + fraction.size();
    // The point is written even for zero places ("5."), because FormatGridNumber splits the result
    // at it.
    return (negative && !zero ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + fraction;
}

}  // namespace

QString FormatGridNumber(const QString &text, const QString &format)
{
    if (format.isEmpty() || text.isEmpty())
        return text;
    const int places = placesOf(format);
    bool ok = false;
    QString r = roundedDecimal(text, places, ok);
    if (!ok)
        return text;
    const bool negative = r.startsWith(QLatin1Char('-'));
    if (negative)
        r.remove(0, 1);
    const int dot = int(r.indexOf(QLatin1Char('.')));
    QString whole = r.left(dot);
    const QString fraction = r.mid(dot + 1);
    const int formatDot = int(format.indexOf(QLatin1Char('.')));
    const QString wholeFormat = formatDot < 0 ? format : format.left(formatDot);
    // Only a lone zero is dropped, and only when the format has no 0 before its point: 0.5 in
    // "###,###.00" becomes ".50", in "#,##0.00" it stays "0.50".
    if (whole == QLatin1String("0") && !wholeFormat.contains(QLatin1Char('0')))
        whole.clear();
    else if (wholeFormat.contains(QLatin1Char(',')))
        whole = groupThousands(whole);
    QString out = (negative ? QStringLiteral("-") : QString()) + whole;
    if (places > 0)
        out += QLatin1Char('.') + fraction;
    return out;
}

QueryGridModel::QueryGridModel(QList<QueryGridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
}

// Loaded rows stay usable under the new columns because fields are looked up by name at each read.
// Hidden flags and the footer are not renewed here; BindQueryGrid and RefreshQueryGridFooter apply
// those.
void QueryGridModel::SetColumns(QList<QueryGridColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

void QueryGridModel::Load(const TMySQLQuery &query)
{
    beginResetModel();
    result_ = query.Active() ? query.Result() : nullptr;
    // An open query without a result object gets an empty one, so that IsOpen, which only tests
    // the pointer, still tells it from a closed query.
    if (query.Active() && !result_)
        result_ = std::make_shared<DbResult>();
    endResetModel();
}

void QueryGridModel::Clear()
{
    beginResetModel();
    result_.reset();
    endResetModel();
}

QString QueryGridModel::Value(int row, const QString &field) const
{
    if (!result_ || row < 0 || row >= result_->rows.size())
        return {};
    const int c = result_->columnIndex(field);
    if (c < 0)
        return {};
    return TField(&result_->columns[c], &result_->rows[row][c]).AsString();
}

QString QueryGridModel::FieldOf(int column) const
{
    return column >= 0 && column < columns_.size() ? columns_[column].field : QString();
}

QString QueryGridModel::FooterText(int column) const
{
    if (column < 0 || column >= columns_.size())
        return {};
    const QueryGridColumn &c = columns_[column];
    if (c.footerSumFormat.isEmpty())
        return c.footerText;
    // The sum takes the field values and not the displayed texts, so rounding happens once, on the
    // total.
    Money sum;
    for (int r = 0; r < rowCount(); ++r)
        sum += Money::parseOrZero(Value(r, c.field));
    return FormatGridNumber(sum.toText(), c.footerSumFormat);
}

int QueryGridModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, hence 0 under any valid parent; columnCount does the same.
    return parent.isValid() || !result_ ? 0 : int(result_->rows.size());
}

int QueryGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant QueryGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QueryGridColumn &c = columns_[index.column()];
    if (role == Qt::DisplayRole) {
        if (c.field.isEmpty())
            return QString();
        return FormatGridNumber(Value(index.row(), c.field), c.format);
    }
    if (role == GridFieldValueRole) {
        const int field = result_ && !c.field.isEmpty() ? result_->columnIndex(c.field) : -1;
        // A cell without a value yields an invalid variant, which keeps it apart from a cell
        // holding an empty text.
        if (field < 0 || index.row() >= result_->rows.size() || !result_->rows[index.row()][field])
            return {};
        const QString text = Value(index.row(), c.field);
        // A column with a number format shows a numeric field (also one the
        // query computes as text).
        return result_->columns[field].numeric || !c.format.isEmpty() ? GridNumberValue(text) : QVariant(text);
    }
    if (role == Qt::TextAlignmentRole && !c.format.isEmpty())
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant QueryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return {};
    // The group title stands above the column's own, as two title lines.
    if (role == Qt::DisplayRole)
        return QString(columns_[section].title).replace(QLatin1Char('|'), QLatin1Char('\n'));
    if (role == GridDisplayFormatRole && !columns_[section].format.isEmpty())
        return columns_[section].format;
    // For a header, this role answers whether the column has a field at all, not a value.
    if (role == GridFieldValueRole)
        return !columns_[section].field.isEmpty();
    if (role == GridFieldNumericRole) {
        const QueryGridColumn &c = columns_[section];
        const int field = result_ && !c.field.isEmpty() ? result_->columnIndex(c.field) : -1;
        // Before a load only the display format can mark a column as numeric; the field's own type
        // counts once there is a result.
        return !c.format.isEmpty() || (field >= 0 && result_->columns[field].numeric);
    }
    return {};
}

void BindQueryGrid(QTableView *grid, QTableWidget *footer, QueryGridModel *model)
{
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    footer->horizontalHeader()->hide();
    footer->verticalHeader()->hide();
    // The footer is one whole row under the grid: it scrolls with the grid's
    // bar instead of showing its own, which would cover the row.
    footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer->setFixedHeight(footer->verticalHeader()->defaultSectionSize() + 2 * footer->frameWidth());
    QObject::connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, footer->horizontalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, footer,
                     [footer](int column, int, int size) { footer->setColumnWidth(column, size); });
    for (int c = 0; c < model->columnCount(); ++c)
        grid->setColumnHidden(c, model->Columns()[c].hidden);
    // This also creates the footer's row and columns, which do not exist until the first refresh.
    RefreshQueryGridFooter(footer, model);
}

void RefreshQueryGridFooter(QTableWidget *footer, const QueryGridModel *model)
{
    footer->setRowCount(1);
    footer->setColumnCount(model->columnCount());
    for (int c = 0; c < model->columnCount(); ++c) {
        footer->setColumnHidden(c, model->Columns()[c].hidden);
        auto *item = new QTableWidgetItem(model->FooterText(c));
        if (!model->Columns()[c].footerSumFormat.isEmpty())
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table widget owns its items and deletes the one it held in this cell, so repeated
        // refreshes do not pile up.
        footer->setItem(0, c, item);
    }
}

ExportGrid QueryExportGrid(QTableView *grid, const QueryGridModel *model)
{
    int levels = 1;
    QStringList footer;
    for (int c = 0; c < model->columnCount(); ++c) {
        // One title with a group is enough to make the whole header two levels: "group|title"
        // holds one bar, so 1 + 1 = 2. Hidden columns count here but add no footer text, which
        // keeps the footer entries in step with the columns shown.
        levels = std::max(levels, int(model->Columns()[c].title.count(QLatin1Char('|'))) + 1);
        if (!grid->isColumnHidden(c))
            footer << model->FooterText(c);
    }
    return {grid, levels, footer};
}
