/*
 * A tree widget in three layers: key bindings and guarded editing, then multiple selection, then
 * icon tooltips. A key press goes through HandleKey to the operation bound to it, which asks the
 * matching Can method before it changes the tree. Qt's current item serves as the caret, and Qt's
 * own selection mode is switched off in the second layer. Clicks, navigation keys and keyboard
 * search there meet in MoveCaret, which decides what stays selected. Walks over the selection go
 * in display order through open branches, so collapsing a branch must also deselect what it hides.
 */
#include "ctreectrlex.h"

#include <algorithm>

#include <QApplication>
#include <QHelpEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRubberBand>
#include <QSet>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// Packs a key and two modifiers into one number: the key shifted left by two, plus 2 for Ctrl and
// 1 for Shift. Ctrl+Shift+S, with key code 83, gives 332 + 3 = 335, while Ctrl+S gives 334.
quint64 bindingKey(int key, bool ctrl, bool shift)
{
    return (quint64(quint32(key)) << 2) | (ctrl ? 2 : 0) | (shift ? 1 : 0);
}

// Commits an edited label only when the tree allows the new text.
class LabelDelegate : public QStyledItemDelegate {
public:
    explicit LabelDelegate(CDragTreeCtrl *tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *edit = qobject_cast<QLineEdit *>(editor);
        HTREEITEM item = m_tree->itemFromIndex(index);
        // A refused text is simply not written to the model, so the item keeps its old label.
        if (edit && item && m_tree->CanSetLabel(item, edit->text()))
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    CDragTreeCtrl *m_tree;
};

const QString kNewItem = QStringLiteral("New Item");

}  // namespace

// ---------------------------------------------------------------------------

CDragTreeCtrl::CDragTreeCtrl(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Every row is one line of text and an icon. Told so, the view places a
    // row without adding up the heights of the rows above it, which a large
    // project's selection and scrolling did for every range they touched.
    setUniformRowHeights(true);
    // With Qt's triggers off, a click or key does not start editing by itself; EditItemLabel
    // starts it after its checks.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setItemDelegate(new LabelDelegate(this));
    // HandleKey passes the current item, which may be null, to these operations. Their result says
    // whether the key was used up; on false it goes on to the normal key handling.
    AddKeyBinding(Qt::Key_F2, false, false, [this](HTREEITEM i) { return EditItemLabel(i); });
    AddKeyBinding(Qt::Key_Insert, false, false, [this](HTREEITEM i) { return InsertSiblingItem(i); });
    AddKeyBinding(Qt::Key_Insert, true, false, [this](HTREEITEM i) { return InsertChildItem(i); });
    AddKeyBinding(Qt::Key_Insert, false, true, [this](HTREEITEM i) { return InsertRootItem(i); });
    AddKeyBinding(Qt::Key_Delete, false, false, [this](HTREEITEM i) { return DeleteItems(i); });
    AddKeyBinding(Qt::Key_S, true, false, [this](HTREEITEM i) { return SortItems(i); });
    AddKeyBinding(Qt::Key_S, true, true, [this](HTREEITEM i) { return SortItemsRecursive(i); });
}

// The base tree permits everything and ignores its notices. A derived tree narrows this by
// overriding, as CProjectTreeCtrl does to refuse its editing keys.
bool CDragTreeCtrl::CanEditLabel(HTREEITEM) { return true; }
bool CDragTreeCtrl::CanSetLabel(HTREEITEM, const QString &) { return true; }
bool CDragTreeCtrl::CanDeleteItem(HTREEITEM) { return true; }
bool CDragTreeCtrl::CanInsertItem(HTREEITEM) { return true; }
bool CDragTreeCtrl::CanSortItem(HTREEITEM) { return true; }
void CDragTreeCtrl::OnItemInserted(HTREEITEM) {}
void CDragTreeCtrl::OnTreeContextMenu(const QPoint &) {}

void CDragTreeCtrl::AddKeyBinding(int key, bool ctrl, bool shift, Operation operation)
{
    m_bindings.insert(bindingKey(key, ctrl, shift), std::move(operation));
}

// Looks at Ctrl and Shift and at no other modifier, so a key held with Alt finds the same binding
// as without it.
const CDragTreeCtrl::Operation *CDragTreeCtrl::FindBinding(int key, Qt::KeyboardModifiers modifiers) const
{
    const auto it = m_bindings.constFind(
        bindingKey(key, modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier)));
    return it == m_bindings.cend() ? nullptr : &it.value();
}

bool CDragTreeCtrl::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // While a label is being edited, keys such as Delete and Insert belong to the editor and must
    // not act on the tree.
    if (state() == QAbstractItemView::EditingState)
        return false;
    const Operation *operation = FindBinding(key, modifiers);
    return operation && (*operation)(currentItem());
}

bool CDragTreeCtrl::event(QEvent *event)
{
    // Bound keys reach the tree before any shortcut of the window around it.
    if (event->type() == QEvent::ShortcutOverride && state() != QAbstractItemView::EditingState) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver an ordinary key press, so Ctrl+S reaches the
        // tree even if the window uses it as a shortcut. The existence of a binding decides this,
        // before the operation has said whether it can act.
        if (FindBinding(key->key(), key->modifiers())) {
            event->accept();
            return true;
        }
    }
    return QTreeWidget::event(event);
}

void CDragTreeCtrl::keyPressEvent(QKeyEvent *event)
{
    if (HandleKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CDragTreeCtrl::mousePressEvent(QMouseEvent *event)
{
    // A right press is not passed to Qt, so caret and selection are unchanged when the receiver
    // looks at them. Over empty space the item is null.
    if (event->button() == Qt::RightButton) {
        emit itemRightClicked(itemAt(event->position().toPoint()), event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void CDragTreeCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    HTREEITEM item = itemAt(event->position().toPoint());
    // Sent before the branch opens or closes, and with null when the double click hit no item.
    emit itemDoubleClicked(item);
    if (item && item->childCount())
        item->setExpanded(!item->isExpanded());
}

void CDragTreeCtrl::contextMenuEvent(QContextMenuEvent *event)
{
    OnTreeContextMenu(event->globalPos());
    event->accept();
}

// Starts editing the label and returns true if an editor really opened.
bool CDragTreeCtrl::EditItemLabel(HTREEITEM item)
{
    if (!item || !m_bLabelEditing || !CanEditLabel(item))
        return false;
    // Qt refuses to edit an item without this flag. It stays set afterwards, which does not let a
    // click start editing because the edit triggers are off.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    editItem(item, 0);
    return state() == QAbstractItemView::EditingState;
}

// The new item goes to the end of the level that holds item, not directly after it. A top-level or
// null item leads to a new top-level item.
bool CDragTreeCtrl::InsertSiblingItem(HTREEITEM item)
{
    return InsertNewItem(item ? item->parent() : nullptr);
}

bool CDragTreeCtrl::InsertChildItem(HTREEITEM item)
{
    return InsertNewItem(item);
}

bool CDragTreeCtrl::InsertRootItem(HTREEITEM)
{
    return InsertNewItem(nullptr);
}

// Appends a new item under parent, or at the top level for null, makes it the caret and opens its
// label for editing. Returns true once the item exists, even if the label could not be edited.
bool CDragTreeCtrl::InsertNewItem(HTREEITEM parent)
{
    if (!CanInsertItem(parent))
        return false;
    auto *item = new QTreeWidgetItem(QStringList{kNewItem});
    // The item has to be in the tree before it can become the caret or be edited, so this comes
    // first.
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    SelectCaretItem(item);
    OnItemInserted(item);
    EditItemLabel(item);
    return true;
}

void CDragTreeCtrl::SelectCaretItem(HTREEITEM item)
{
    setCurrentItem(item);
}

bool CDragTreeCtrl::DeleteItems(HTREEITEM item)
{
    if (!item || !CanDeleteItem(item))
        return false;
    // Deleting the item takes it out of its parent and deletes its children with it.
    delete item;
    return true;
}

void CDragTreeCtrl::sortWithoutCase(QTreeWidgetItem *level)
{
    // Labels compare without regard to case, as the platform's tree sorts
    // them. Taking the children out forgets their expanded, selected and
    // current states, so those are put back afterwards.
    struct State {
        QTreeWidgetItem *item;
        bool expanded;
        bool selected;
    };
    QList<State> states;
    QList<QTreeWidgetItem *> walk;
    // The state of the whole subtree is gathered, not just of the level being sorted, because
    // deeper items lose theirs too when their parent is taken out. The order of this walk does not
    // matter.
    for (int i = 0; i < level->childCount(); ++i)
        walk << level->child(i);
    while (!walk.isEmpty()) {
        QTreeWidgetItem *item = walk.takeLast();
        states.append({item, item->isExpanded(), item->isSelected()});
        for (int i = 0; i < item->childCount(); ++i)
            walk << item->child(i);
    }
    QTreeWidgetItem *caret = currentItem();
    QList<QTreeWidgetItem *> children = level->takeChildren();
    if (children.isEmpty())
        return;
    // A stable sort leaves labels that differ only in case, such as "Sales" and "sales", in the
    // order they had.
    std::stable_sort(children.begin(), children.end(), [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return a->text(0).compare(b->text(0), Qt::CaseInsensitive) < 0;
    });
    level->addChildren(children);
    // NoUpdate moves the caret without touching the selection, which the loop below restores item
    // by item.
    if (caret && currentItem() != caret)
        setCurrentItem(caret, 0, QItemSelectionModel::NoUpdate);
    for (const State &s : std::as_const(states)) {
        s.item->setExpanded(s.expanded);
        s.item->setSelected(s.selected);
    }
    viewport()->update();
}

// Sorts the siblings of item, itself included, and not its children. Null stands for the current
// item, and with no current item the top level is sorted.
bool CDragTreeCtrl::SortLevel(HTREEITEM item)
{
    if (!item)
        item = currentItem();
    if (!CanSortItem(item))
        return false;
    QTreeWidgetItem *level = item && item->parent() ? item->parent() : invisibleRootItem();
    sortWithoutCase(level);
    return true;
}

// Sorts the level that holds item and then the levels below it. A level is named by one of its
// items, so the first child of each branch is passed down. CanSortItem is asked again per level,
// and a refusal at one level does not stop the walk to deeper ones.
void CDragTreeCtrl::SortLevelRecursive(HTREEITEM item)
{
    SortLevel(item);
    if (!item)
        item = currentItem();
    QTreeWidgetItem *level = item && item->parent() ? item->parent() : invisibleRootItem();
    for (int i = 0; i < level->childCount(); ++i)
        if (QTreeWidgetItem *child = level->child(i); child->childCount())
            SortLevelRecursive(child->child(0));
}

// Returns true even when sorting was refused, so the key counts as used and does not reach Qt's
// key handling.
bool CDragTreeCtrl::SortItems(HTREEITEM item)
{
    SortLevel(item);
    return true;
}

bool CDragTreeCtrl::SortItemsRecursive(HTREEITEM item)
{
    SortLevelRecursive(item);
    return true;
}

// The icon's place in viewport coordinates, centred vertically in its row. A cell at (40, 20) that
// is 22 high, with a 16-pixel icon, gives (43, 23). Empty for an item that is null, not shown or
// without an icon.
QRect CDragTreeCtrl::IconRect(HTREEITEM item) const
{
    const QRect cell = visualItemRect(item);
    if (!item || cell.isEmpty() || item->icon(0).isNull())
        return {};
    const QSize size = iconSize().isValid() ? iconSize() : QSize(16, 16);
    return QRect(cell.left() + 3, cell.top() + (cell.height() - size.height()) / 2, size.width(), size.height());
}

// As wide as the text rather than the row, which lets mousePressEvent tell the label from the
// empty space beside it. For an icon spanning 43 to 58 the label starts at 61, and a text 50
// pixels long makes it 56 wide.
QRect CDragTreeCtrl::LabelRect(HTREEITEM item) const
{
    const QRect cell = visualItemRect(item);
    if (!item || cell.isEmpty())
        return {};
    const QRect icon = IconRect(item);
    const int left = icon.isNull() ? cell.left() + 2 : icon.right() + 3;
    return QRect(left, cell.top(), fontMetrics().horizontalAdvance(item->text(0)) + 6, cell.height());
}

// ---------------------------------------------------------------------------

CMultiSelTreeCtrl::CMultiSelTreeCtrl(QWidget *parent) : CDragTreeCtrl(parent)
{
    // The selection rules are our own: Qt's view only draws the selection.
    setSelectionMode(QAbstractItemView::NoSelection);
    AddKeyBinding(Qt::Key_A, true, false, [this](HTREEITEM i) { return SelectAll(i); });
    // Selected items are expected to be in open branches, so closing a branch must clean up the
    // selection inside it.
    connect(this, &QTreeWidget::itemCollapsed, this, &CMultiSelTreeCtrl::onItemCollapsed);
}

// Goes to the first child of an open item, else to the next sibling of the item or of its nearest
// ancestor that has one. With A open over A1 and A2, followed by B, the walk is A, A1, A2, B, and
// then an invalid index ends it. Scrolling plays no part.
QModelIndex CMultiSelTreeCtrl::nextVisibleIndex(const QModelIndex &index) const
{
    const QAbstractItemModel *m = model();
    if (m->hasChildren(index) && isExpanded(index))
        return m->index(0, 0, index);
    for (QModelIndex i = index; i.isValid(); i = i.parent()) {
        const QModelIndex sibling = i.sibling(i.row() + 1, 0);
        if (sibling.isValid())
            return sibling;
    }
    return {};
}

HTREEITEM CMultiSelTreeCtrl::FirstVisible() const
{
    return topLevelItem(0);
}

HTREEITEM CMultiSelTreeCtrl::NextVisible(HTREEITEM item) const
{
    return item ? itemFromIndex(nextVisibleIndex(indexFromItem(item))) : nullptr;
}

int CMultiSelTreeCtrl::GetSelectedCount() const
{
    const QItemSelectionModel *sel = selectionModel();
    if (!sel->hasSelection())
        return 0;
    // Counted from the selection itself: an item counts when every ancestor
    // is expanded, and once even if ranges overlap. Plain indexes do: a
    // persistent index registers with the model, for every selected item.
    QSet<QModelIndex> seen;
    for (const QModelIndex &index : sel->selectedIndexes()) {
        if (index.column() != 0)
            continue;
        bool visible = true;
        for (QModelIndex p = index.parent(); p.isValid() && visible; p = p.parent())
            visible = isExpanded(p);
        if (visible)
            seen.insert(index);
    }
    return int(seen.size());
}

// Starts a walk over the selected items in display order, which GetNextSelectedItem continues from
// the item it is given. Items in closed branches are not met. Since each step starts from the
// previous item, that item must still exist; DeleteItems therefore collects first and deletes
// afterwards.
HTREEITEM CMultiSelTreeCtrl::GetFirstSelectedItem() const
{
    if (!selectionModel()->hasSelection())
        return nullptr;
    for (QModelIndex i = model()->index(0, 0); i.isValid(); i = nextVisibleIndex(i))
        if (selectionModel()->isSelected(i))
            return itemFromIndex(i);
    return nullptr;
}

HTREEITEM CMultiSelTreeCtrl::GetNextSelectedItem(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    for (QModelIndex i = nextVisibleIndex(indexFromItem(item)); i.isValid(); i = nextVisibleIndex(i))
        if (selectionModel()->isSelected(i))
            return itemFromIndex(i);
    return nullptr;
}

// Clears the selection but spares kept if it was already selected. It does not select an
// unselected kept, so a caller that needs it selected must do so itself.
void CMultiSelTreeCtrl::DeselectAll(HTREEITEM kept)
{
    const bool keep = kept && kept->isSelected();
    selectionModel()->clearSelection();
    if (keep)
        kept->setSelected(true);
}

// Selects the indexes (in display order) with one selection change, runs of
// neighbouring siblings as one range.
void CMultiSelTreeCtrl::selectIndexes(const QModelIndexList &indexes)
{
    QItemSelection selection;
    for (qsizetype i = 0; i < indexes.size();) {
        qsizetype j = i + 1;
        // Joins entries that are adjacent in the list, share a parent and have consecutive rows.
        // A, its children A1 and A2, and then B give three ranges: A, A1 to A2, and B.
        while (j < indexes.size() && indexes[j].parent() == indexes[i].parent()
               && indexes[j].row() == indexes[j - 1].row() + 1)
            ++j;
        selection.append(QItemSelectionRange(indexes[i], indexes[j - 1]));
        i = j;
    }
    // Adds to what is already selected, so callers wanting a fresh selection clear it first.
    selectionModel()->select(selection, QItemSelectionModel::Select);
}

// Takes the items in open branches; children of a collapsed item are left out. The caret stays
// where it is.
bool CMultiSelTreeCtrl::SelectAll(HTREEITEM)
{
    QModelIndexList all;
    for (QModelIndex i = model()->index(0, 0); i.isValid(); i = nextVisibleIndex(i))
        all.append(i);
    selectIndexes(all);
    return true;
}

void CMultiSelTreeCtrl::SelectRange(HTREEITEM a, HTREEITEM b)
{
    const QModelIndex ia = a ? indexFromItem(a) : QModelIndex();
    const QModelIndex ib = b ? indexFromItem(b) : QModelIndex();
    QModelIndexList range;
    bool inside = false;
    for (QModelIndex i = model()->index(0, 0); i.isValid(); i = nextVisibleIndex(i)) {
        // The two ends may come in either order: the first one met switches inside on and the
        // second switches it off. Testing end as well keeps the second in the range, so ends at
        // rows 5 and 2 select rows 2 to 5.
        const bool end = i == ia || i == ib;
        if (end)
            inside = !inside;
        if (inside || end)
            range.append(i);
    }
    selectIndexes(range);
}

// A label can be edited, or an item inserted, while at most one visible item is selected, since
// both act on a single item.
bool CMultiSelTreeCtrl::CanEditLabel(HTREEITEM)
{
    return GetSelectedCount() < 2;
}

bool CMultiSelTreeCtrl::CanInsertItem(HTREEITEM)
{
    return GetSelectedCount() < 2;
}

// Deletes the selected items, whatever item is passed. Where both a branch and something below it
// are selected, only the branch is deleted, because its children go with it and their pointers
// would then be dangling.
bool CMultiSelTreeCtrl::DeleteItems(HTREEITEM)
{
    QList<HTREEITEM> top;
    QSet<HTREEITEM> kept;
    for (HTREEITEM item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item)) {
        bool under = false;
        // Display order brings a parent before its children, so a selected ancestor is already in
        // kept when its descendants are tested.
        for (HTREEITEM a = item; a && !under; a = a->parent())
            under = kept.contains(a);
        if (!under) {
            kept.insert(item);
            top.append(item);
        }
    }
    for (HTREEITEM item : top)
        if (!CDragTreeCtrl::DeleteItems(item))
            return false;
    return true;
}

// Unknown marks a move made by code rather than by a plain click or key: item becomes the caret
// and joins the selection, and the old caret keeps the state it had.
void CMultiSelTreeCtrl::SelectCaretItem(HTREEITEM item)
{
    MoveCaret(item, CaretAction::Unknown, Qt::NoModifier);
}

// Moves the caret to item and adjusts the selection by how the move came about. A plain click or
// key leaves item alone selected. Ctrl+click adds it, Shift+click adds the range from the old
// caret, and Shift with a navigation key grows or shrinks the selection by the step. A move to the
// present caret does nothing, so ClickItem handles that case.
void CMultiSelTreeCtrl::MoveCaret(HTREEITEM item, CaretAction action, Qt::KeyboardModifiers modifiers)
{
    HTREEITEM old = currentItem();
    if (item == old)
        return;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool byMouse = action == CaretAction::ByMouse, byKeyboard = action == CaretAction::ByKeyboard;

    // Before the move.
    m_bPrevCaretSelected = old && old->isSelected();
    if (byMouse && ctrl) {
        if (item && item->isSelected()) {
            // Ctrl+click on a selected item that is not the caret deselects it.
            item->setSelected(false);
            return;
        }
    } else if (byKeyboard && shift) {
        if (item && item->isSelected())
            m_bPrevCaretSelected = false;
    }

    // The move itself: the selected state goes with the caret, and the new
    // caret is never hidden in a collapsed branch.
    for (HTREEITEM p = item ? item->parent() : nullptr; p; p = p->parent())
        if (!p->isExpanded())
            p->setExpanded(true);
    setCurrentItem(item);
    if (old)
        old->setSelected(false);
    if (item) {
        item->setSelected(true);
        scrollToItem(item);
    }

    // After it.
    if ((ctrl && byMouse) || (shift && byKeyboard)) {
        if (old && m_bPrevCaretSelected)
            old->setSelected(true);
    } else if (shift && byMouse) {
        SelectRange(old, item);
    } else if (byMouse || byKeyboard) {
        DeselectAll(item);
    } else if (m_bPrevCaretSelected && old) {
        old->setSelected(true);
    }
}

// Handles a click on the caret itself, which MoveCaret would ignore, and passes other clicks on.
// On the caret, Ctrl toggles its selection when the label is hit, and Shift changes nothing.
void CMultiSelTreeCtrl::ClickItem(HTREEITEM item, Qt::KeyboardModifiers modifiers, bool onLabel)
{
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    HTREEITEM caret = currentItem();
    if (item && item == caret) {
        if (ctrl) {
            if (onLabel)
                caret->setSelected(!caret->isSelected());
        } else if (!shift && onLabel) {
            // A plain click on the caret's label leaves it the only selected
            // item; on its icon the selection stays as it is.
            DeselectAll(caret);
            // Needed because DeselectAll spares the caret only if it was selected already.
            caret->setSelected(true);
        }
        return;
    }
    MoveCaret(item, CaretAction::ByMouse, modifiers);
}

void CMultiSelTreeCtrl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        CDragTreeCtrl::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    HTREEITEM item = itemAt(pos);
    // The row is split into zones from right to left: beyond the label starts a rubber band, left
    // of the cell is the branch area, and the rest is a click on the icon or label.
    if (!item || pos.x() > LabelRect(item).right()) {
        // Empty space: a rubber band.
        m_bBanding = true;
        m_bBandMoved = false;
        m_bandOrigin = pos;
        m_bandRemembered.clear();
        // The selection is remembered before it is cleared, so that a press without a drag can be
        // undone on release. Persistent indexes follow their items if rows move meanwhile.
        for (HTREEITEM s = GetFirstSelectedItem(); s; s = GetNextSelectedItem(s))
            m_bandRemembered.append(QPersistentModelIndex(indexFromItem(s)));
        DeselectAll(nullptr);
        event->accept();
        return;
    }
    if (pos.x() < visualItemRect(item).left()) {
        // The branch area opens and closes the item; the caret stays.
        if (item->childCount())
            item->setExpanded(!item->isExpanded());
        event->accept();
        return;
    }
    ClickItem(item, event->modifiers(), LabelRect(item).contains(pos));
    event->accept();
}

void CMultiSelTreeCtrl::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without a band are swallowed, so Qt's own drag handling does not run.
    if (!m_bBanding) {
        event->accept();
        return;
    }
    const QPoint pos = event->position().toPoint();
    // Small jitters of the hand stay below Qt's drag distance and still count as a click on empty
    // space.
    if (!m_bBandMoved && (pos - m_bandOrigin).manhattanLength() < QApplication::startDragDistance())
        return;
    m_bBandMoved = true;
    if (!m_band)
        m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
    // The drag may run up or left of its origin; normalizing gives a rectangle that can be drawn
    // and tested.
    const QRect band = QRect(m_bandOrigin, pos).normalized();
    m_band->setGeometry(band);
    m_band->show();
    OnChangedRect(band);
}

void CMultiSelTreeCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_bBanding) {
        event->accept();
        return;
    }
    m_bBanding = false;
    if (m_band)
        m_band->hide();
    if (!m_bBandMoved) {
        // No band drawn: the selection is as it was.
        DeselectAll(nullptr);
        QModelIndexList back;
        for (const QPersistentModelIndex &i : std::as_const(m_bandRemembered))
            if (i.isValid())
                back.append(i);
        selectIndexes(back);
    }
    m_bandRemembered.clear();
    event->accept();
}

// Makes the selection of the rows on screen match the band. Rows the band has left are deselected
// again, and the first row inside it becomes the caret. The walk starts at the top of the viewport
// and stops below it, so rows scrolled out of view are not examined.
void CMultiSelTreeCtrl::OnChangedRect(const QRect &band)
{
    const QRect client = viewport()->rect();
    bool caretSet = false;
    for (HTREEITEM item = itemAt(QPoint(0, 0)); item; item = NextVisible(item)) {
        const QRect label = LabelRect(item);
        if (label.top() > client.bottom())
            break;
        if (!client.contains(label.topLeft()) && !client.contains(label.bottomRight()))
            continue;
        // A row counts as inside when the band holds the top left or bottom right corner of its
        // label.
        const bool inside = band.contains(label.topLeft()) || band.contains(label.bottomRight());
        if (inside && !caretSet) {
            caretSet = true;
            SelectCaretItem(item);
        }
        item->setSelected(inside);
    }
}

void CMultiSelTreeCtrl::keyPressEvent(QKeyEvent *event)
{
    if (HandleKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    static const QHash<int, CursorAction> navigation = {
        {Qt::Key_Up, MoveUp},       {Qt::Key_Down, MoveDown},         {Qt::Key_Left, MoveLeft},
        {Qt::Key_Right, MoveRight}, {Qt::Key_Home, MoveHome},         {Qt::Key_End, MoveEnd},
        {Qt::Key_PageUp, MovePageUp}, {Qt::Key_PageDown, MovePageDown}};
    const auto it = navigation.constFind(event->key());
    if (it == navigation.cend() || state() == QAbstractItemView::EditingState) {
        CDragTreeCtrl::keyPressEvent(event);
        return;
    }
    HTREEITEM old = currentItem();
    // Asks Qt where the key leads without moving the caret there. Left and Right may close or open
    // the item instead, and then the target is the old caret and no move follows.
    const QModelIndex next = moveCursor(it.value(), event->modifiers());
    HTREEITEM target = itemFromIndex(next);
    // With Ctrl alone the caret moves and the selection stays as it is.
    const bool ctrlOnly = (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) == Qt::ControlModifier;
    if (target && target != old)
        MoveCaret(target, ctrlOnly ? CaretAction::Unknown : CaretAction::ByKeyboard,
                  ctrlOnly ? Qt::NoModifier : event->modifiers());
    event->accept();
}

// Qt's search sets the current item by itself, past the selection rules, so its result is replayed
// through MoveCaret as a plain key move.
void CMultiSelTreeCtrl::keyboardSearch(const QString &search)
{
    HTREEITEM old = currentItem();
    CDragTreeCtrl::keyboardSearch(search);
    HTREEITEM found = currentItem();
    if (found == old)
        return;
    // Without going back first, MoveCaret would find the caret already on the found item and
    // return at once.
    setCurrentItem(old);
    MoveCaret(found, CaretAction::ByKeyboard, Qt::NoModifier);
}

void CMultiSelTreeCtrl::onItemCollapsed(QTreeWidgetItem *item)
{
    QItemSelection hidden;
    // An explicit stack reaches every depth below the collapsed item. Each parent adds one range
    // from its first to its last child, so a folder of three reports needs a single range for rows
    // 0 to 2.
    QList<QTreeWidgetItem *> stack{item};
    while (!stack.isEmpty()) {
        QTreeWidgetItem *parent = stack.takeLast();
        const int n = parent->childCount();
        if (!n)
            continue;
        hidden.append(QItemSelectionRange(indexFromItem(parent->child(0)), indexFromItem(parent->child(n - 1))));
        for (int i = 0; i < n; ++i)
            if (parent->child(i)->childCount())
                stack.append(parent->child(i));
    }
    // Must come before the caret moves: MoveCaret puts back the old caret's selected state, and by
    // now that item is deselected, so it stays so.
    selectionModel()->select(hidden, QItemSelectionModel::Deselect);
    // A caret inside the closed branch moves up to the collapsed item.
    for (HTREEITEM p = currentItem() ? currentItem()->parent() : nullptr; p; p = p->parent())
        if (p == item) {
            SelectCaretItem(item);
            break;
        }
}

// ---------------------------------------------------------------------------

CTreeCtrlEx::CTreeCtrlEx(QWidget *parent) : CMultiSelTreeCtrl(parent) {}

// Counts the ancestors: 0 for a top-level item, 1 for its child, 2 below that. Null also gives 0.
int CTreeCtrlEx::GetItemLevel(HTREEITEM item)
{
    int level = 0;
    for (HTREEITEM p = item ? item->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

bool CTreeCtrlEx::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        HTREEITEM item = itemAt(help->pos());
        const QRect icon = IconRect(item);
        // The tip shows the label text, and only over the icon of an item below the top level.
        // Passing the icon's rectangle lets Qt hide the tip once the mouse leaves it.
        if (item && GetItemLevel(item) > 0 && icon.contains(help->pos()))
            QToolTip::showText(help->globalPos(), item->text(0), viewport(), icon);
        else
            QToolTip::hideText();
        // Reported as handled in both cases, so Qt's own item tooltips do not appear.
        return true;
    }
    return CMultiSelTreeCtrl::viewportEvent(event);
}
