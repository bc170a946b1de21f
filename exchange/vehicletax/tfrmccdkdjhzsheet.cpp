/*
 * Draws a ruled table from column and row tracks and a list of cells that may span several of
 * them. SetTracks turns sizes into edge positions and must come before the cells and before
 * FitGrid, since drawing, hit testing and grid placement all take their rectangles from CellRect.
 * Cells are kept in the order they were added and are painted in that order.
 */
#include "tfrmccdkdjhzsheet.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableWidget>

namespace {

// Gives the running edges of the tracks: widths 24, 56, 300 become 0, 24, 80, 380. An empty list
// still gives the single edge 0.
QList<int> starts(const QList<int> &sizes)
{
    QList<int> result{0};
    for (int size : sizes)
        result.append(result.last() + size);
    return result;
}

}  // namespace

VehicleTaxSheet::VehicleTaxSheet(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void VehicleTaxSheet::SetTracks(const QList<int> &columnWidths, const QList<int> &rowHeights)
{
    columnStarts_ = starts(columnWidths);
    rowStarts_ = starts(rowHeights);
    // Cells refer to tracks by index, so they would mean other places once the tracks change.
    cells_.clear();
    setFixedSize(sizeHint());
    update();
}

void VehicleTaxSheet::AddCell(int row, int column, int rowSpan, int columnSpan, const QString &text,
                              Qt::Alignment alignment, bool vertical)
{
    cells_.append({row, column, rowSpan, columnSpan, text, alignment, vertical});
    update();
}

void VehicleTaxSheet::AddBlank(int row, int column, int rows, int columns)
{
    for (int r = row; r < row + rows; ++r)
        for (int c = column; c < column + columns; ++c)
            AddCell(r, c, 1, 1, QString());
}

QRect VehicleTaxSheet::CellRect(int row, int column, int rowSpan, int columnSpan) const
{
    // In the tax table, column 3 with a span of 2 starts at 380 and ends at 535, so it is 155
    // wide. value() yields 0 for an index past the last edge, so a span beyond the table gives a
    // wrong rectangle and no failure.
    const int x = columnStarts_.value(column), y = rowStarts_.value(row);
    return QRect(x, y, columnStarts_.value(column + columnSpan) - x, rowStarts_.value(row + rowSpan) - y);
}

QString VehicleTaxSheet::TextAt(const QPoint &point) const
{
    // If cells overlap, the one added first gives the text.
    for (const Cell &c : cells_) {
        const QRect r = CellRect(c.row, c.column, c.rowSpan, c.columnSpan);
        // The cell's own area: its right and bottom lines belong to the next.
        if (point.x() >= r.left() && point.x() < r.left() + r.width() && point.y() >= r.top() &&
            point.y() < r.top() + r.height())
            return c.text;
    }
    return QString();
}

// The sheet becomes the grid's parent. Sizes are copied once from the current tracks, so a later
// SetTracks needs another FitGrid.
void VehicleTaxSheet::FitGrid(QTableWidget *grid, int row, int column, int rows, int columns)
{
    grid->setParent(this);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setShowGrid(false);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QHeaderView *header : {grid->horizontalHeader(), grid->verticalHeader()}) {
        header->setVisible(false);
        // The style's own minimum section size could exceed a narrow track and push the rows off
        // the ruled lines.
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setStretchLastSection(false);
    }
    grid->setColumnCount(columns);
    grid->setRowCount(rows);
    for (int c = 0; c < columns; ++c)
        grid->setColumnWidth(c, CellRect(row, column + c).width());
    for (int r = 0; r < rows; ++r)
        grid->setRowHeight(r, CellRect(row + r, column).height());
    // The sheet's lines show through: the grid paints its texts alone.
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    grid->setPalette(palette);
    grid->setAutoFillBackground(false);
    grid->viewport()->setAutoFillBackground(false);
    grid->setGeometry(CellRect(row, column, rows, columns));
}

QSize VehicleTaxSheet::sizeHint() const
{
    // A layout asks before the sheet is laid (the scroll area that holds the
    // report does, as the form is set up): nothing to show yet.
    if (columnStarts_.isEmpty() || rowStarts_.isEmpty())
        return QWidget::sizeHint();
    // One pixel more for the far lines.
    return QSize(columnStarts_.last() + 1, rowStarts_.last() + 1);
}

void VehicleTaxSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    for (const Cell &c : cells_) {
        const QRect r = CellRect(c.row, c.column, c.rowSpan, c.columnSpan);
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, so neighbouring cells share a line instead of drawing a double one.
        painter.drawRect(r);
        if (c.text.isEmpty())
            continue;
        QString text = c.text;
        if (c.vertical) {
            // A line break between the characters stacks them: a caption of four characters
            // becomes four lines.
            QStringList characters;
            for (const QChar ch : c.text)
                characters.append(ch);
            text = characters.join(u'\n');
        }
        // The text is kept a few pixels off the border and wraps at the cell's width.
        painter.drawText(r.adjusted(4, 1, -3, 0), int(c.alignment) | Qt::TextWordWrap, text);
    }
}
