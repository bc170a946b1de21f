#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTreeWidget>

class QRubberBand;
using HTREEITEM = QTreeWidgetItem *;

// A tree whose items are edited from the keyboard: a table binds keys (with
// their exact Ctrl and Shift state) to operations on the caret item, and
// permission hooks let a subclass refuse an edit. A refused or failed
// operation passes its key on to the tree's own handling and its owner.
// Right-clicks and double-clicks go to the owner through the signals.
class CDragTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CDragTreeCtrl(QWidget *parent = nullptr);

    // Permission hooks.
    virtual bool CanEditLabel(HTREEITEM item);
    virtual bool CanSetLabel(HTREEITEM item, const QString &text);
    virtual bool CanDeleteItem(HTREEITEM item);
    virtual bool CanInsertItem(HTREEITEM parent);  // nullptr: the root level
    virtual bool CanSortItem(HTREEITEM item);

    // True when the key was consumed.
    virtual bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    virtual bool InsertNewItem(HTREEITEM parent);
    virtual void OnItemInserted(HTREEITEM item);
    virtual bool SortLevel(HTREEITEM item);
    virtual void SortLevelRecursive(HTREEITEM item);
    virtual void OnTreeContextMenu(const QPoint &globalPos);

    // Bound operations; each takes the caret item.
    virtual bool EditItemLabel(HTREEITEM item);
    virtual bool InsertSiblingItem(HTREEITEM item);
    virtual bool InsertChildItem(HTREEITEM item);
    virtual bool InsertRootItem(HTREEITEM item);
    virtual bool DeleteItems(HTREEITEM item);
    virtual bool SortItems(HTREEITEM item);
    virtual bool SortItemsRecursive(HTREEITEM item);

    // Makes item the caret as the program does (no click or key involved).
    virtual void SelectCaretItem(HTREEITEM item);
    HTREEITEM GetCaretItem() const { return currentItem(); }

    // Labels can be edited only when this is on (off by default).
    void SetLabelEditing(bool on) { m_bLabelEditing = on; }

    // The text part of an item's label and its icon, in viewport coordinates.
    QRect LabelRect(HTREEITEM item) const;
    QRect IconRect(HTREEITEM item) const;

signals:
    void itemRightClicked(QTreeWidgetItem *item, const QPoint &globalPos);
    void itemDoubleClicked(QTreeWidgetItem *item);

protected:
    using Operation = std::function<bool(HTREEITEM)>;
    void AddKeyBinding(int key, bool ctrl, bool shift, Operation operation);
    const Operation *FindBinding(int key, Qt::KeyboardModifiers modifiers) const;

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void sortWithoutCase(QTreeWidgetItem *level);

    QHash<quint64, Operation> m_bindings;
    bool m_bLabelEditing = false;
};

// Several items can be selected: Ctrl and Shift clicks, Shift with the arrow
// keys, a rubber band dragged over empty space and Ctrl+A. The selection is
// the items' own selected state; the caret is the current item. Every query
// walks the visible items in display order, and collapsing a branch deselects
// what it hides, so no hidden item is ever counted.
class CMultiSelTreeCtrl : public CDragTreeCtrl {
    Q_OBJECT
public:
    enum class CaretAction { ByMouse, ByKeyboard, Unknown };

    explicit CMultiSelTreeCtrl(QWidget *parent = nullptr);

    int GetSelectedCount() const;
    HTREEITEM GetFirstSelectedItem() const;
    HTREEITEM GetNextSelectedItem(HTREEITEM item) const;
    // Deselects every item, at all levels, except kept (which keeps its state).
    void DeselectAll(HTREEITEM kept = nullptr);
    virtual bool SelectAll(HTREEITEM item);
    // Selects the visible items from a to b (either order; a may be null: to the end).
    void SelectRange(HTREEITEM a, HTREEITEM b);

    bool CanEditLabel(HTREEITEM item) override;
    bool CanInsertItem(HTREEITEM parent) override;
    // Deletes every selected item once (a selected descendant goes with its
    // selected ancestor); stops at the first one refused.
    bool DeleteItems(HTREEITEM item) override;
    void SelectCaretItem(HTREEITEM item) override;

    // The selection rules of one caret move and of one left click.
    void MoveCaret(HTREEITEM item, CaretAction action, Qt::KeyboardModifiers modifiers);
    void ClickItem(HTREEITEM item, Qt::KeyboardModifiers modifiers, bool onLabel);

    // The next visible item in display order, or null.
    HTREEITEM NextVisible(HTREEITEM item) const;
    HTREEITEM FirstVisible() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &search) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // One change of the rubber band (viewport coordinates).
    void OnChangedRect(const QRect &band);

private:
    void onItemCollapsed(QTreeWidgetItem *item);
    QModelIndex nextVisibleIndex(const QModelIndex &index) const;
    void selectIndexes(const QModelIndexList &indexes);

    bool m_bPrevCaretSelected = false;
    bool m_bBanding = false;
    bool m_bBandMoved = false;
    QPoint m_bandOrigin;
    QList<QPersistentModelIndex> m_bandRemembered;
    QPointer<QRubberBand> m_band;
};

// The project manager's tree: tool tips with the label over the icons of items
// below the root level, and the depth of an item.
class CTreeCtrlEx : public CMultiSelTreeCtrl {
    Q_OBJECT
public:
    explicit CTreeCtrlEx(QWidget *parent = nullptr);
    // Number of ancestors: 0 for a root item and for null.
    static int GetItemLevel(HTREEITEM item);

protected:
    bool viewportEvent(QEvent *event) override;
};
