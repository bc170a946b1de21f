#pragma once

#include <QtTest>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

// A grid pressed as a person presses it: a click on a cell, a cell typed into
// through its editor, keys on the grid.

inline QPoint GridCellCentre(QAbstractItemView *grid, int row, int column)
{
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    return grid->visualRect(index).center();
}

inline void ClickGridCell(QAbstractItemView *grid, int row, int column)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, GridCellCentre(grid, row, column));
}

inline void DoubleClickGridCell(QAbstractItemView *grid, int row, int column)
{
    const QPoint at = GridCellCentre(grid, row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// A double click where the first row of column would be, on a grid that may
// have no row yet.
inline void DoubleClickFirstRow(QTableView *grid, int column)
{
    const int h = grid->verticalHeader()->defaultSectionSize();
    const QPoint at(grid->columnViewportPosition(column) + grid->columnWidth(column) / 2, h / 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// The cell's editor opened by a double click, the text typed into it
// (replacing what it held) and Return pressed. False when no editor opened:
// the cell is not editable.
inline bool TypeIntoGridCell(QAbstractItemView *grid, int row, int column, const QString &text)
{
    DoubleClickGridCell(grid, row, column);
    QLineEdit *editor = nullptr;
    const auto editors = grid->viewport()->findChildren<QLineEdit *>();
    for (QLineEdit *e : editors) {
        if (e->isVisible() && (!editor || e->hasFocus()))
            editor = e;
    }
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    return true;
}

inline void PressOnGrid(QAbstractItemView *grid, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(grid, key, modifiers);
    QCoreApplication::processEvents();
}

// The current cell moved along its row to column by the arrow keys, as a
// person moves there; false when the column cannot be reached.
inline bool MoveToGridColumn(QAbstractItemView *grid, int column)
{
    for (int i = 0; i < 40 && grid->currentIndex().column() != column; ++i)
        PressOnGrid(grid, grid->currentIndex().column() < column ? Qt::Key_Right : Qt::Key_Left);
    return grid->currentIndex().column() == column;
}

// Whether the pick list stands against the grid's current cell: just under
// it (or just above it where the screen has no room below) and across it.
inline bool DropsFromCell(const QWidget *list, const QAbstractItemView *grid)
{
    const QRect local = grid->visualRect(grid->currentIndex());
    const QRect cell(grid->viewport()->mapToGlobal(local.topLeft()), local.size());
    const QRect at = list->geometry();
    const bool against = at.top() == cell.bottom() + 2 || at.bottom() == cell.top() - 1;
    return against && at.left() <= cell.right() && at.right() >= cell.left();
}
