#pragma once

#include <functional>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QToolButton>

class QAbstractItemView;

// The edit button of a data grid's picked columns, as the grids of the
// original platform show it: a "..." button at the right of the current cell
// when that cell's column takes its value from a pick list. The button opens
// the column's pick, and so do the keys: Ctrl+Return (the grid's key for its
// edit button) and Return on a picked cell (Return elsewhere keeps its meaning
// for the grid). On an empty grid that takes new rows (TGridRows) the keys
// first begin the first row, as a double click does. The button is hidden
// while the grid is disabled or read-only.
class TGridEditButton : public QObject {
public:
    // Attaches the button to grid (after its model is set) for the columns;
    // pick opens the column's pick for the current row. It lives as long as
    // the grid.
    static TGridEditButton *Attach(QAbstractItemView *grid, const QList<int> &columns, std::function<void(int column)> pick);
    // The button attached to grid, null when none.
    static TGridEditButton *Of(const QAbstractItemView *grid);
    ~TGridEditButton() override;

    QToolButton *Button() const { return button_.data(); }
    bool IsPicked(int column) const { return columns_.contains(column); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TGridEditButton(QAbstractItemView *grid, const QList<int> &columns, std::function<void(int)> pick);
    // Puts the button over the right end of the current cell, or hides it.
    void place();
    void placeLater();
    void open(int column);

    QPointer<QAbstractItemView> grid_;
    QList<int> columns_;
    std::function<void(int)> pick_;
    QPointer<QToolButton> button_;  // a child of the grid's viewport
    bool placing_ = false;  // a place() is queued
    bool opening_ = false;  // a pick is open: no second one from the keys
};
