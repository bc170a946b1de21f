/*
 * Keeps one small button over the right end of a grid's current cell and opens that column's pick
 * on a click or on Return. Attach replaces any earlier helper, found through a property on the
 * grid, then connects cursor, model, header and scroll signals, which lead to place() directly or
 * queued through placeLater(). Clicks and keys both end in open(), which calls the form's callback
 * and then queues a new placement. On an empty grid the key path first has TGridRows begin a row.
 */
#include "grideditbutton.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

#include "gridrows.h"

namespace {
const char *const kProperty = "tavimoGridEditButton";
}

TGridEditButton::TGridEditButton(QAbstractItemView *grid, const QList<int> &columns, std::function<void(int)> pick)
    : QObject(grid), grid_(grid), columns_(columns), pick_(std::move(pick)), button_(new QToolButton(grid->viewport()))
{
    button_->setObjectName(QStringLiteral("gridEditButton"));
    button_->setText(QStringLiteral("..."));
    // The focus stays in the grid, so that the keys go on working there.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    button_->hide();
    connect(button_, &QToolButton::clicked, this, [this] {
        if (grid_ && grid_->currentIndex().isValid())
            open(grid_->currentIndex().column());
    });
}

TGridEditButton::~TGridEditButton()
{
    // The button belongs to the viewport, not to this object, so replacing the helper would
    // otherwise leave it behind. If the viewport has already deleted it, the QPointer is null and
    // the delete does nothing.
    delete button_;
}

TGridEditButton *TGridEditButton::Attach(QAbstractItemView *grid, const QList<int> &columns, std::function<void(int)> pick)
{
    if (TGridEditButton *old = Of(grid))
        delete old;
    auto *b = new TGridEditButton(grid, columns, std::move(pick));
    grid->setProperty(kProperty, QVariant::fromValue(static_cast<QObject *>(b)));
    grid->installEventFilter(b);
    grid->viewport()->installEventFilter(b);
    if (grid->selectionModel())
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, b, [b] { b->place(); });
    if (QAbstractItemModel *model = grid->model()) {
        // Queued, because the view may not have laid out its cells again when the model's signal
        // arrives. With b as context, the connections end when b is deleted.
        const auto later = [b] { b->placeLater(); };
        connect(model, &QAbstractItemModel::modelReset, b, later);
        connect(model, &QAbstractItemModel::layoutChanged, b, later);
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                            &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
            connect(model, signal, b, later);
    }
    if (auto *table = qobject_cast<QTableView *>(grid)) {
        for (QHeaderView *header : {table->horizontalHeader(), table->verticalHeader()}) {
            connect(header, &QHeaderView::sectionResized, b, [b] { b->placeLater(); });
            connect(header, &QHeaderView::sectionMoved, b, [b] { b->placeLater(); });
        }
    }
    for (QScrollBar *bar : {grid->horizontalScrollBar(), grid->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, b, [b] { b->placeLater(); });
    b->place();
    return b;
}

TGridEditButton *TGridEditButton::Of(const QAbstractItemView *grid)
{
    return grid ? static_cast<TGridEditButton *>(grid->property(kProperty).value<QObject *>()) : nullptr;
}

void TGridEditButton::placeLater()
{
    if (placing_)
        return;
    // One queued call serves a burst of signals: ten resized sections cause one place(). The flag
    // is cleared at the start of place(), so a change during placement can queue another.
    placing_ = true;
    QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
}

void TGridEditButton::place()
{
    placing_ = false;
    if (!grid_ || !button_)
        return;
    const QModelIndex current = grid_->currentIndex();
    // Looked up at each placement, so the two helpers may be attached to the grid in either order.
    const TGridRows *rows = TGridRows::Of(grid_);
    bool shown = grid_->isEnabled() && current.isValid() && columns_.contains(current.column())
                 && !(rows && rows->rows() == TGridRows::Rows::ReadOnly);
    const auto *table = qobject_cast<const QTableView *>(grid_.data());
    if (shown && table && table->isColumnHidden(current.column()))
        shown = false;
    const QRect cell = shown ? grid_->visualRect(current) : QRect();
    if (!shown || cell.isEmpty() || !grid_->viewport()->rect().intersects(cell)) {
        button_->hide();
        return;
    }
    // As wide as the cell is high, at least 16, but never wider than the cell. A cell 100 wide and
    // 24 high gives width 24 at left + 99 - 24 + 1 = left + 76, ending on the cell's last pixel.
    const int width = qMin(cell.width(), qMax(16, cell.height()));
    button_->setGeometry(cell.right() - width + 1, cell.top(), width, cell.height());
    button_->show();
    button_->raise();
}

void TGridEditButton::open(int column)
{
    if (opening_ || !grid_ || !columns_.contains(column))
        return;
    // A pick may run its own event loop, in which Return or a click could come back here; the flag
    // turns that second call away.
    opening_ = true;
    pick_(column);
    opening_ = false;
    placeLater();
}

bool TGridEditButton::eventFilter(QObject *watched, QEvent *event)
{
    if (!grid_)
        return QObject::eventFilter(watched, event);
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier, which must not make it count as a
        // modified key.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier) || !grid_->isEnabled())
            return QObject::eventFilter(watched, event);
        if (!grid_->currentIndex().isValid() && grid_->model() && grid_->model()->rowCount() == 0) {
            // An invoice not yet begun: its first row, as a double click begins it.
            TGridRows *rows = TGridRows::Of(grid_);
            if (!rows || !rows->AppendRow())
                return QObject::eventFilter(watched, event);
        }
        // Read again, since AppendRow has moved the cursor. If it landed on a column without a
        // pick, the new row stays and the key goes on to the grid.
        const QModelIndex current = grid_->currentIndex();
        if (!current.isValid() || !columns_.contains(current.column()))
            return QObject::eventFilter(watched, event);
        open(current.column());
        return true;
    }
    if ((watched == grid_ && (event->type() == QEvent::EnabledChange || event->type() == QEvent::Show))
        || (watched == grid_->viewport() && event->type() == QEvent::Resize))
        placeLater();
    return QObject::eventFilter(watched, event);
}
