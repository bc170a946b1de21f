/*
 * Shows the rows of an open query as a pop-up list beside a control and waits until a row is
 * picked or the list is closed. ShowAndWait loads the model, may narrow it by a key prefix, sizes
 * and places the window, then runs a local event loop. Keys, double clicks and buttons end by
 * hiding the window, and hideEvent emits the signal that stops the loop. A pick moves the query's
 * current record, so the caller finds the row there or through CurrentValues. setupList must run
 * first.
 */
#include "popuplist.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTableView>

#include "publicfunctions.h"

// ---- Model ---------------------------------------------------------------------

void TPopupListModel::SetSource(TMySQLQuery *query, const QList<TPopupColumn> &columns)
{
    query_ = query;
    columns_ = columns;
    Refresh();
}

// Must run again whenever the query's rows change, as after a new filter, because the result and
// the column positions are held from here on. A field the result lacks gets position -1 and its
// cells stay blank.
void TPopupListModel::Refresh()
{
    beginResetModel();
    result_ = query_ && query_->Active() ? query_->Result() : nullptr;
    fieldIndex_.clear();
    for (const TPopupColumn &c : columns_)
        fieldIndex_ << (result_ ? result_->columnIndex(c.Field) : -1);
    rows_.clear();
    // The query's own filter decides which rows it shows.
    const int count = result_ ? int(result_->rows.size()) : 0;
    for (int r = 0; r < count; ++r)
        rows_ << r;
    endResetModel();
}

// Looks the field up in the result itself, so it also works for fields that are not among the
// list's columns. An unknown field or a row out of range gives an empty string.
QString TPopupListModel::Value(int row, const QString &field) const
{
    const int source = SourceRow(row);
    const int column = result_ ? result_->columnIndex(field) : -1;
    if (source < 0 || column < 0)
        return QString();
    return TField(&result_->columns[column], &result_->rows[source][column]).AsString();
}

int TPopupListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TPopupListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TPopupListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const int column = fieldIndex_.value(index.column(), -1);
    const int source = SourceRow(index.row());
    if (column < 0 || source < 0)
        return {};
    return TField(&result_->columns[column], &result_->rows[source][column]).AsString();
}

QVariant TPopupListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < columns_.size())
        return columns_[section].Caption.isEmpty() ? columns_[section].Field : columns_[section].Caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- Placing -------------------------------------------------------------------

QRect PlacePopup(const QRect &controlRect, const QSize &size, const QRect &workArea)
{
    QRect r(QPoint(0, 0), size);
    // Without a control the list is centered and returned at its full size; the limits below are
    // not applied.
    if (controlRect.isNull()) {
        r.moveCenter(workArea.center());
        return r;
    }
    r.moveTo(controlRect.left(), controlRect.top() + controlRect.height() + 1);
    if (r.width() > workArea.width())
        r.setWidth(workArea.width());
    // QRect's right edge is inclusive, hence the + 1: in an area from 0 to 1023 a list 300 wide
    // moves to 724 and ends at 1023.
    if (r.right() > workArea.right())
        r.moveLeft(workArea.right() - r.width() + 1);
    if (r.left() < workArea.left())
        r.moveLeft(workArea.left());
    // Take a control at top 700, 20 high, in an area 768 high, and a list 200 high. It would run
    // from 721 to 920; below is 767 - 719 = 48 and above is 700, so it moves to 500 and ends at
    // 699, right over the control.
    const int below = workArea.bottom() - controlRect.bottom();
    const int above = controlRect.top() - workArea.top();
    if (r.bottom() > workArea.bottom() && below < above)
        r.moveTop(controlRect.top() - r.height());
    // A list moved above the control loses height at its top, so its lower edge stays at the
    // control: top -50 with height 200 becomes top 0 with height 150.
    if (r.top() < workArea.top()) {
        const int overlap = workArea.top() - r.top();
        r.setHeight(r.height() - overlap);
        r.moveTop(workArea.top());
    }
    // Reached with too much height when there is at least as much room below as above; the list
    // stays under the control and is cut at the bottom.
    if (r.bottom() > workArea.bottom())
        r.setBottom(workArea.bottom());
    return r;
}

// ---- The list ------------------------------------------------------------------

TPopupListBase::TPopupListBase(QWidget *parent) : QDialog(parent), model_(new TPopupListModel(this))
{
}

// The buttons come as plain QWidget pointers, so their clicks are connected by signal name. They
// end in accept and reject, not in Pick and Cancel, which is why ShowAndWait looks at result() as
// well as picked_.
void TPopupListBase::setupList(QTableView *grid, QWidget *panel, QWidget *okButton, QWidget *cancelButton)
{
    grid_ = grid;
    panel_ = panel;
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    grid_->setModel(model_);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    // The grid has the focus while the list waits and would handle keys itself, so they are caught
    // before it sees them.
    grid_->installEventFilter(this);
    connect(grid_, &QTableView::doubleClicked, this, &TPopupListBase::Pick);
    connect(okButton, SIGNAL(clicked()), this, SLOT(accept()));
    connect(cancelButton, SIGNAL(clicked()), this, SLOT(reject()));
}

// Every way of closing the list passes through here, which makes this the one place that has to
// release the wait in ShowAndWait.
void TPopupListBase::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    emit hidden();
}

void TPopupListBase::Pick()
{
    picked_ = true;
    hide();
}

void TPopupListBase::Cancel()
{
    picked_ = false;
    hide();
}

// A row out of range is ignored, so an empty list ends up with no current row.
void TPopupListBase::SetCurrentRow(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex index = model_->index(row, 0);
    grid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(index);
}

bool TPopupListBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Pick();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            Cancel();
            return true;
        }
        const QString text = key->text();
        // Keys without text, such as the arrows, go on to the grid; a single character is offered
        // to letterKey first and stops here if that takes it.
        if (text.size() == 1 && letterKey(text.at(0)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Covers keys that arrive while something other than the grid has the focus, so that Return and
// Esc mean the same there.
void TPopupListBase::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        Pick();
    else if (event->key() == Qt::Key_Escape)
        Cancel();
    else
        QDialog::keyPressEvent(event);
}

void TPopupListBase::placeUnderControl(QWidget *control)
{
    QScreen *screen = control ? control->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect controlRect;
    if (control) {
        // The control's frame on the screen; PlacePopup puts the list one pixel below it.
        controlRect = QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
        // Under a grid (or its viewport) the list drops from the current cell,
        // as from the cell's edit button.
        auto *grid = qobject_cast<QAbstractItemView *>(control);
        // The control may be a grid's viewport, in which case the grid is its parent.
        if (!grid)
            grid = qobject_cast<QAbstractItemView *>(control->parentWidget());
        if (grid && (control == grid || control == grid->viewport()) && grid->currentIndex().isValid()) {
            // Only the visible part of the cell counts. A cell scrolled out of view leaves an
            // empty rectangle, and the list then drops from the control as a whole.
            const QRect cell = grid->visualRect(grid->currentIndex()).intersected(grid->viewport()->rect());
            if (!cell.isEmpty())
                controlRect = QRect(grid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
        }
    }
    // Changing a window flag hides a visible window, so this has to happen before show().
    setWindowFlag(Qt::FramelessWindowHint, control != nullptr);
    setGeometry(PlacePopup(controlRect, size(), area));
}

void TPopupListBase::fitWidth()
{
    // The difference between grid and viewport is what the frame, row header and scroll bar take
    // up; panel, margin and visible columns are added to it.
    int width = grid_->width() - grid_->viewport()->width() + panel_->width() + 3;
    for (int i = 0; i < model_->columnCount(); ++i)
        if (!grid_->isColumnHidden(i))
            width += grid_->columnWidth(i);
    resize(width, height());
}

// True means a row was accepted, false that the list was cancelled, the query was not open or the
// owner's window went away. With a keyValue, columns must not be empty, since its first entry
// names the field searched.
bool TPopupListBase::ShowAndWait(QWidget *control, TMySQLQuery &query, const QList<TPopupColumn> &columns, int cap,
                                 TKeyMatch match, const QString &keyValue, bool filter)
{
    if (!query.Active())
        return false;
    query_ = &query;
    model_->SetSource(&query, columns);
    if (filter && !keyValue.isEmpty()) {
        // The prefix filter stays on the caller's query until the next pick
        // switches it off.
        query.SetPrefixFilter(columns.first().Field, keyValue);
        // The model took its rows before the filter was set, so it has to read them again.
        model_->Refresh();
    }
    for (int i = 0; i < columns.size(); ++i) {
        grid_->setColumnHidden(i, !columns[i].Visible);
        // A width of -1 keeps the grid's present width, but the cap applies to that too.
        if (columns[i].Width != -1)
            grid_->setColumnWidth(i, columns[i].Width);
        if (grid_->columnWidth(i) > cap)
            grid_->setColumnWidth(i, cap);
    }
    int start = 0;
    if (!keyValue.isEmpty()) {
        // The first match wins and no match leaves row 0. For the values A1, B20, B21 and the key
        // "b2", a prefix match starts at row 1, while Exact respects case, finds nothing and
        // starts at row 0.
        for (int r = 0; r < model_->rowCount(); ++r) {
            const QString v = model_->Value(r, columns.first().Field);
            if (match == TKeyMatch::Exact ? v == keyValue : v.startsWith(keyValue, Qt::CaseInsensitive)) {
                start = r;
                break;
            }
        }
    }
    // The order matters: the width is summed from the column widths set above, and placing uses
    // the resulting size.
    fitWidth();
    placeUnderControl(control);
    // Where the keys went before: they go there again once the list is gone.
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    // The dialog is reused, so an earlier pick or OK would otherwise count for this call.
    picked_ = false;
    setResult(QDialog::Rejected);
    show();
    raise();
    SetCurrentRow(start);
    // The list takes the keys at once: Return picks the row, Esc cancels.
    activateWindow();
    grid_->setFocus();
    waiting_ = true;
    // The other windows stay usable while the list waits. When the caller's
    // window goes away meanwhile, the pick is cancelled and neither its query
    // nor its edits are touched again.
    owner_ = control ? control->window() : nullptr;
    // Remembered because a null owner_ after the wait could also mean that there was no control to
    // begin with.
    const bool hadOwner = owner_ != nullptr;
    const auto ownerGone = hadOwner ? connect(owner_, &QObject::destroyed, this, &TPopupListBase::Cancel)
                                    : QMetaObject::Connection();
    // If the list was already hidden again, its signal has passed and the loop would have nothing
    // left to end it.
    if (isVisible()) {
        QEventLoop loop;
        const auto done = connect(this, &TPopupListBase::hidden, &loop, &QEventLoop::quit);
        loop.exec();
        disconnect(done);
    }
    disconnect(ownerGone);
    waiting_ = false;
    // Checked before anything of the caller's is used; the model lets go of the query's result
    // too.
    if (hadOwner && !owner_) {
        query_ = nullptr;
        model_->SetSource(nullptr, {});
        return false;
    }
    if (focusBefore && focusBefore->isVisible()) {
        focusBefore->window()->activateWindow();
        focusBefore->setFocus();
    }
    const bool ok = picked_ || result() == QDialog::Accepted;
    if (ok) {
        // Record numbers start at 1, so source row 0 becomes record 1. Without a current row the
        // query's record stays where it was, though the result is still true.
        const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
        if (row >= 0 && model_->SourceRow(row) >= 0)
            query.SetRecNo(model_->SourceRow(row) + 1);
    }
    return ok;
}

// Gives one value per column in the order asked, empty strings when there is no current row, so
// the caller can index the list by column.
QStringList TPopupListBase::CurrentValues(const QList<TPopupColumn> &columns) const
{
    QStringList values;
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    for (const TPopupColumn &c : columns)
        values << (row >= 0 ? model_->Value(row, c.Field) : QString());
    return values;
}

// Doubles single quotes only and adds none around the text: O'Neil becomes O''Neil, and the caller
// supplies the outer quotes.
QString QuoteSqlText(const QString &text)
{
    QString quoted = text;
    return quoted.replace(QLatin1Char('\''), QLatin1String("''"));
}
