/*
 * Gives a grid its row keys and posts by filtering the events of the grid and its viewport and
 * calling the form's hooks, which own the data. Appending runs in a fixed order: commit the open
 * cell editor, post the current row, check it, append, then move the cursor. busy_ is shared by
 * these paths and by the cursor and focus handlers, so that a hook which moves the cursor or the
 * focus doesn't start another post. Two separate helpers line up a footer table with its grid and
 * widen columns.
 */
#include "gridrows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>

#include "messages.h"

namespace {
const char *const kProperty = "tavimoGridRows";
}

TGridRows::TGridRows(QAbstractItemView *grid, Rows rows, Hooks hooks)
    : QObject(grid), grid_(grid), rows_(rows), hooks_(std::move(hooks))
{
}

TGridRows *TGridRows::Attach(QAbstractItemView *grid, Rows rows, Hooks hooks)
{
    if (TGridRows *old = Of(grid))
        delete old;
    auto *g = new TGridRows(grid, rows, std::move(hooks));
    grid->setProperty(kProperty, QVariant::fromValue(static_cast<QObject *>(g)));
    grid->installEventFilter(g);
    grid->viewport()->installEventFilter(g);
    // The selection model is taken once, here; a model set on the grid later brings a new
    // selection model that isn't connected.
    if (grid->selectionModel())
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, g, &TGridRows::currentChanged);
    return g;
}

TGridRows *TGridRows::Of(const QAbstractItemView *grid)
{
    return grid ? static_cast<TGridRows *>(grid->property(kProperty).value<QObject *>()) : nullptr;
}

int TGridRows::rowCount() const
{
    return grid_ && grid_->model() ? grid_->model()->rowCount() : 0;
}

int TGridRows::currentRow() const
{
    const QModelIndex i = grid_ ? grid_->currentIndex() : QModelIndex();
    return i.isValid() ? i.row() : -1;
}

void TGridRows::commitEditor()
{
    // An open editor gives its text to the row before the row moves or goes.
    // Editors are children of the viewport; cell widgets (index widgets) are not.
    if (!grid_)
        return;
    QWidget *viewport = grid_->viewport();
    // An editor is a visible direct child of the viewport that isn't the index widget of the cell
    // under its centre.
    auto isEditor = [this, viewport](QWidget *w) {
        return w && w->parentWidget() == viewport && w->isVisible()
               && w != grid_->indexWidget(grid_->indexAt(w->geometry().center()));
    };
    // The focus may sit deep inside a compound editor, so climb to the viewport's direct child;
    // this ends at null when the focus is elsewhere.
    QWidget *editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != viewport)
        editor = editor->parentWidget();
    if (!isEditor(editor)) {
        editor = nullptr;
        const auto children = viewport->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *w : children) {
            if (isEditor(w))
                editor = w;
        }
    }
    if (!editor)
        return;
    // Both slots are protected in QAbstractItemView, so they are called by name. The commit comes
    // first, while the editor still holds the text.
    QMetaObject::invokeMethod(grid_, "commitData", Q_ARG(QWidget *, editor));
    QMetaObject::invokeMethod(grid_, "closeEditor", Q_ARG(QWidget *, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

bool TGridRows::AppendRow()
{
    if (!grid_ || !CanAppend() || busy_)
        return false;
    // Set before the editor closes, because closing it can move the focus and so trigger a post of
    // its own. Every way out below must clear it again.
    busy_ = true;
    commitEditor();
    const int row = currentRow();
    // Posting comes before the check, so rowValid judges the row with its latest edit. With no
    // current row both are skipped.
    if (row >= 0 && row < rowCount()) {
        if (hooks_.post)
            hooks_.post(row);
        if (hooks_.rowValid && !hooks_.rowValid(row)) {
            busy_ = false;
            return false;
        }
    }
    const int column = grid_->currentIndex().isValid() ? grid_->currentIndex().column() : 0;
    hooks_.append();
    busy_ = false;
    // The append hook returns nothing, so the new row is taken to be the last one: with 4 rows
    // after the call it is row 3. A grid still empty counts as a failure.
    const int last = rowCount() - 1;
    if (last < 0)
        return false;
    if (currentRow() == last)
        return true;  // the form has put the cursor on the new row itself
    int c = column;
    // Keeps the user's column but steps right over hidden ones: from column 2, with 2 and 3
    // hidden, the cursor goes to 4. The search stops at the last column, even if that is hidden.
    if (auto *table = qobject_cast<QTableView *>(grid_.data())) {
        while (c < grid_->model()->columnCount() - 1 && table->isColumnHidden(c))
            ++c;
    }
    grid_->setCurrentIndex(grid_->model()->index(last, c));
    return true;
}

bool TGridRows::DeleteRow(bool ask)
{
    if (!grid_ || !CanDelete() || busy_)
        return false;
    commitEditor();
    int row = currentRow();
    if (rowCount() == 0)
        return false;
    // Without a usable current row the last one is deleted: row 4 of 5.
    if (row < 0 || row >= rowCount())
        row = rowCount() - 1;
    if (ask && !hooks_.deleteQuestion.isEmpty() && !ConfirmOkCancel(hooks_.deleteQuestion))
        return false;
    // While the row disappears the cursor may jump; busy_ keeps currentChanged from posting by a
    // row number that no longer fits.
    busy_ = true;
    const int column = qMax(0, grid_->currentIndex().column());
    hooks_.remove(row);
    busy_ = false;
    // The cursor stays at the same row number, or moves up when the last row went: deleting row 4
    // of 5 gives min(4, 3) = 3. Deleting the sole row gives -1 and sets no cursor. A cursor
    // already valid is left alone.
    const int next = qMin(row, rowCount() - 1);
    if (next >= 0 && !grid_->currentIndex().isValid())
        grid_->setCurrentIndex(grid_->model()->index(next, column));
    return true;
}

void TGridRows::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Moving between cells of one row posts nothing; the row number has to change.
    if (busy_ || !hooks_.post || !previous.isValid() || previous.row() == current.row())
        return;
    // A previous row past the end has been removed, so there is nothing left to post.
    if (previous.row() < rowCount()) {
        busy_ = true;  // a post that redraws the grid moves the cursor again
        hooks_.post(previous.row());
        busy_ = false;
    }
}

bool TGridRows::eventFilter(QObject *watched, QEvent *event)
{
    if (!grid_)
        return QObject::eventFilter(watched, event);
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        switch (k->key()) {
        case Qt::Key_Down:
            // On an empty grid this compares -1 < -1, which is false, so Down begins the first
            // row. With rows but no current one, -1 is below the last row and the grid handles the
            // key.
            if (ctrl || currentRow() < rowCount() - 1)
                break;
            // Down on the last row: a new row, or nothing where none may come.
            if (rows_ != Rows::ReadOnly)
                AppendRow();
            return true;
        case Qt::Key_Insert:
            if (rows_ != Rows::ReadOnly)
                AppendRow();
            return true;
        case Qt::Key_Delete:
            if (ctrl) {
                DeleteRow(true);
                return true;
            }
            if (hooks_.plainDelete) {
                DeleteRow(false);
                return true;
            }
            break;
        case Qt::Key_Escape:
            // Without a cancel hook or a current row, Esc passes on, so the grid can still use it.
            if (hooks_.cancel && currentRow() >= 0 && rows_ != Rows::ReadOnly) {
                hooks_.cancel(currentRow());
                return true;
            }
            break;
        default:
            break;
        }
    } else if (watched == grid_ && event->type() == QEvent::FocusOut) {
        // Leaving the grid (not for its own cell editor) posts the row.
        QWidget *focus = QApplication::focusWidget();
        // A null focus widget, as when the whole application loses the focus, also counts as
        // leaving the grid.
        if (hooks_.post && !busy_ && !(focus && grid_->isAncestorOf(focus)) && currentRow() >= 0
            && currentRow() < rowCount()) {
            busy_ = true;
            hooks_.post(currentRow());
            busy_ = false;
        }
    } else if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonDblClick && rowCount() == 0
               && CanAppend() && grid_->isEnabled()) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        int column = 0;
        // Gives -1 right of the last column; the qMax below turns that into column 0.
        if (auto *table = qobject_cast<QTableView *>(grid_.data()))
            column = table->horizontalHeader()->logicalIndexAt(at.x());
        if (!AppendRow())
            return true;
        const QModelIndex cell = grid_->model()->index(0, qMax(0, column));
        grid_->setCurrentIndex(cell);
        // The event is consumed here, so the view won't report the double click itself; the signal
        // is sent by hand for the new cell.
        emit grid_->doubleClicked(cell);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TieFooterToGrid(QTableView *grid, QTableWidget *footer)
{
    footer->horizontalHeader()->hide();
    footer->verticalHeader()->hide();
    footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One row plus the frame's two edges: a row of 24 with a frame of 1 gives 26.
    footer->setFixedHeight(footer->verticalHeader()->defaultSectionSize() + 2 * footer->frameWidth());
    for (int c = 0; c < footer->columnCount(); ++c)
        footer->setColumnWidth(c, grid->columnWidth(c));
    // The hidden scroll bar still exists and still scrolls the footer when its value is set.
    QObject::connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, footer->horizontalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, footer,
                     [footer](int column, int, int size) { footer->setColumnWidth(column, size); });
}

void WidenColumnsToContents(QTableView *grid)
{
    QHeaderView *header = grid->horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        // QTableView makes sizeHintForColumn protected, while the base class has it public, hence
        // the cast. A title needing 60 and rows needing 85 widen a column of 70 to 85; one of 100
        // stays.
        const int needed = qMax(header->sectionSizeHint(c), static_cast<const QAbstractItemView *>(grid)->sizeHintForColumn(c));
        if (needed > grid->columnWidth(c))
            grid->setColumnWidth(c, needed);
    }
}
