#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractItemView;
class QModelIndex;

// The row keys of the data grids of the original platform, for a grid whose
// rows belong to its form (the form's list or dataset stays the data; the
// grid only shows it):
// - Down on the last row and Insert append a row, refused while the current
//   row fails its checks (rowValid has said why);
// - Ctrl+Delete deletes the current row after the form's question (none when
//   the form has none); where the form's own Delete key deletes, so does Delete;
// - Esc cancels the current row's edit;
// - the current row is posted when the current cell leaves it or the focus
//   leaves the grid;
// - a double click on an empty grid first appends its first row and then goes
//   on to that row's cell, so a pick opens on an invoice not yet begun.
// A grid that takes no new rows from the keyboard (its Down is swallowed) is
// NoAppend; a read-only grid is ReadOnly: neither appends nor deletes. That is
// said here, once, not by each form's key filter.
class TGridRows : public QObject {
public:
    enum class Rows { Editable, NoAppend, ReadOnly };
    struct Hooks {
        std::function<void()> append;            // a new row at the end (its data)
        std::function<void(int row)> remove;     // the row's data deleted
        std::function<bool(int row)> rowValid;   // false: refused, the reason shown
        std::function<void(int row)> post;       // the row's edit posted
        std::function<void(int row)> cancel;     // the row's edit undone
        // Asked with ConfirmOkCancel before Ctrl+Delete deletes: the grid's
        // own question unless the form has another; empty: none.
        QString deleteQuestion = QStringLiteral("是否删除当前记录?");
        bool plainDelete = false;                // Delete alone deletes (without the question)
    };

    // Attaches the behaviour to grid (after its model is set); it lives as
    // long as the grid.
    static TGridRows *Attach(QAbstractItemView *grid, Rows rows, Hooks hooks);
    // The behaviour attached to grid, null when none.
    static TGridRows *Of(const QAbstractItemView *grid);

    Rows rows() const { return rows_; }
    void SetRows(Rows rows) { rows_ = rows; }
    bool CanAppend() const { return rows_ == Rows::Editable && hooks_.append; }
    bool CanDelete() const { return rows_ != Rows::ReadOnly && hooks_.remove; }

    // What Down on the last row and Insert do; true when a row was added
    // (it is then the current row).
    bool AppendRow();
    // What Ctrl+Delete does (ask: the form's question first); true when the
    // current row was deleted.
    bool DeleteRow(bool ask = true);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TGridRows(QAbstractItemView *grid, Rows rows, Hooks hooks);
    int rowCount() const;
    int currentRow() const;
    void commitEditor();
    void currentChanged(const QModelIndex &current, const QModelIndex &previous);

    QPointer<QAbstractItemView> grid_;
    Rows rows_;
    Hooks hooks_;
    bool busy_ = false;
};

class QTableView;
class QTableWidget;

// The footer row of a grid ("合计" and the sums under their columns), a
// one-row table of its own under the grid: it keeps the grid's column widths
// and follows the grid's horizontal scrolling, shows no scroll bar of its own
// (which would cover its row) and is exactly one row high.
void TieFooterToGrid(QTableView *grid, QTableWidget *footer);

// Widens each shown column of grid to what its title and its rows need, so
// that no number or code is cut short; a column never gets narrower than it
// is. The tied footer follows.
void WidenColumnsToContents(QTableView *grid);
