/*
 * Gives the input controls of a form a name taken from the label beside them, so that
 * accessibility tools can announce them. NameEditsAfterLabels walks the form's widgets, and IsEdit
 * picks out the ones that take input. For each, the label is looked up through the parent's layout
 * structure, and by geometry only when no layout holds the control. The result is stored as the
 * label's buddy or, failing that, as the control's accessible name.
 */
#include "editnames.h"

#include <utility>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Null for an empty cell, a nested layout, a control, or a hidden or blank label; callers treat
// all of these as "no label here".
QLabel *usableLabel(QLayoutItem *item)
{
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    return label && !label->isHidden() && !label->text().trimmed().isEmpty() ? label : nullptr;
}

// The layouts from the parent's top layout down to the one that holds w,
// each with the index of its item on the way to w.
bool pathTo(QLayout *layout, const QWidget *w, QList<std::pair<QLayout *, int>> &path)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w) {
            path.append({layout, i});
            return true;
        }
        if (QLayout *inner = item->layout()) {
            path.append({layout, i});
            // The entry is appended before descending and removed when the branch fails, so a
            // successful path holds only the ancestors of w, outermost first.
            if (pathTo(inner, w, path))
                return true;
            path.removeLast();
        }
    }
    return false;
}

enum class Found { Label, Nothing, Up };

// The label the layout puts before its item index: Up when nothing stands
// before it at this level (the label is looked for around the enclosing
// layout), Nothing when another control stands before it.
Found labelBefore(QLayout *layout, int index, QLabel *&label)
{
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        int row = -1;
        QFormLayout::ItemRole role = QFormLayout::SpanningRole;
        form->getItemPosition(index, &row, &role);
        // A label-role or spanning item has no label of its own in the row, so the search moves
        // outwards.
        if (role != QFormLayout::FieldRole)
            return Found::Up;
        label = usableLabel(form->itemAt(row, QFormLayout::LabelRole));
        return label ? Found::Label : Found::Nothing;
    }
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        if (column == 0)
            return Found::Up;
        QLayoutItem *left = grid->itemAtPosition(row, column - 1);
        if (!left)
            return Found::Up;
        label = usableLabel(left);
        return label ? Found::Label : Found::Nothing;
    }
    if (qobject_cast<QBoxLayout *>(layout)) {
        for (int i = index - 1; i >= 0; --i) {
            QLayoutItem *item = layout->itemAt(i);
            // Spacers and hidden widgets take no part in what the user sees, so the label before
            // them still counts. A nested layout is not skipped and ends the search with Nothing.
            if (item->spacerItem() || (item->widget() && item->widget()->isHidden()))
                continue;
            label = usableLabel(item);
            return label ? Found::Label : Found::Nothing;
        }
    }
    return Found::Up;
}

// placedByLayout tells a control that a layout holds but leaves unlabelled from one no layout
// holds; only the latter may be matched by geometry.
QLabel *layoutLabel(const QWidget *w, bool &placedByLayout)
{
    placedByLayout = false;
    QWidget *parent = w->parentWidget();
    QList<std::pair<QLayout *, int>> path;
    if (!parent || !parent->layout() || !pathTo(parent->layout(), w, path))
        return nullptr;
    placedByLayout = true;
    // Goes from the innermost layout outwards. An edit that is first in a box inside a form row's
    // field gets Up from the box, then the row's label from the form layout.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        QLabel *label = nullptr;
        switch (labelBefore(path.at(i).first, path.at(i).second, label)) {
        case Found::Label: return label;
        case Found::Nothing: return nullptr;
        case Found::Up: break;
        }
    }
    return nullptr;
}

// A hand-placed edit: the nearest sibling label on its left on the same
// line, else the one right above it.
QLabel *placedLabel(const QWidget *w)
{
    const QRect at = w->geometry();
    QLabel *best = nullptr;
    int bestDistance = 0;
    for (QObject *o : w->parentWidget()->children()) {
        auto *label = qobject_cast<QLabel *>(o);
        if (!label || label->isHidden() || label->text().trimmed().isEmpty())
            continue;
        const QRect l = label->geometry();
        const int middle = l.center().y();
        // Allows 2 pixels of overlap and 3 of vertical slack: for an edit with top 20 and bottom
        // 43, the label's middle may lie from 17 to 46.
        if (l.right() <= at.left() + 2 && middle >= at.top() - 3 && middle <= at.bottom() + 3) {
            const int distance = at.left() - l.right();
            if (!best || distance < bestDistance) {
                best = label;
                bestDistance = distance;
            }
        }
    }
    if (best)
        return best;
    for (QObject *o : w->parentWidget()->children()) {
        auto *label = qobject_cast<QLabel *>(o);
        if (!label || label->isHidden() || label->text().trimmed().isEmpty())
            continue;
        const QRect l = label->geometry();
        const int gap = at.top() - l.bottom();
        // The label must overlap the edit horizontally and end at most 29 pixels above it.
        // bestDistance is first read once best is set, so nothing carries over from the first
        // pass.
        if (gap >= -2 && gap < 30 && l.left() < at.right() && l.right() > at.left() && (!best || gap < bestDistance)) {
            best = label;
            bestDistance = gap;
        }
    }
    return best;
}

// Drops mnemonic markers but keeps escaped ampersands, parked as character 1 meanwhile: "A && &B"
// becomes "A & B".
QString plainText(const QLabel *label)
{
    QString text = label->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    return text.trimmed();
}

}  // namespace

// Editors inside item views are left out, as is the inner line edit of a combo or spin box, since
// the outer control is the one to name.
bool IsEdit(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p))
            return false;
    if (qobject_cast<const QLineEdit *>(w))
        return !qobject_cast<const QComboBox *>(w->parentWidget()) && !qobject_cast<const QAbstractSpinBox *>(w->parentWidget());
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
        || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w);
}

void NameEditsAfterLabels(QWidget *form)
{
    if (!form)
        return;
    const QList<QLabel *> labels = form->findChildren<QLabel *>();
    QList<QWidget *> named;
    for (const QLabel *label : labels)
        if (label->buddy())
            named.append(label->buddy());
    for (QWidget *w : form->findChildren<QWidget *>()) {
        // Existing buddies and accessible names are kept, which also makes a repeated call
        // harmless.
        if (!IsEdit(w) || w->isHidden() || !w->accessibleName().isEmpty() || named.contains(w))
            continue;
        bool placedByLayout = false;
        QLabel *label = layoutLabel(w, placedByLayout);
        if (!label && !placedByLayout)
            label = placedLabel(w);
        if (!label)
            continue;
        // A label has a single buddy, so when a second edit finds the same label, it gets the text
        // as its accessible name instead of taking the buddy away from the first.
        if (label->parentWidget() == w->parentWidget() && !label->buddy()) {
            label->setBuddy(w);
            named.append(w);
        } else {
            w->setAccessibleName(plainText(label));
        }
    }
}
