/*
 * Runs one complete pick: takes the current key from an edit, decides whether a list is needed at
 * all, shows it and writes the choice back. The public functions go through checkRows first, and
 * only its Show outcome opens a list; the values written come from the query's current row on
 * Taken, or from what the list hands back. The list windows are created once and reused, so
 * LastPicked on the shared one carries over between calls.
 */
#include "popuppick.h"

#include <array>

#include <QLineEdit>
#include <QPointer>

#include "tfrmcxgpopup.h"
#include "tfrmpopup.h"

namespace {

TfrmPopup *sharedPopup()
{
    if (!frmPopup)
        frmPopup = new TfrmPopup;
    return frmPopup;
}

// Other windows stay usable while the list waits, so the edit can be destroyed meanwhile; its
// QPointer then turns null and the write is skipped. An edit passed as null ends the same way.
void setText(const QPointer<QLineEdit> &edit, const QString &text)
{
    if (edit)
        edit->setText(text);
}

// Steps 3-5 of every wrapper: the filter off; false without rows; the one row
// equal to the key value taken as it is.
enum class Shortcut { Empty, Taken, Show };
Shortcut checkRows(TMySQLQuery &query, const QString &keyField, const QString &keyValue)
{
    // Done before counting, so that a filter left on the query cannot make several rows look like
    // one or none.
    query.ClearFilter();
    if (!query.Active() || query.IsEmpty())
        return Shortcut::Empty;
    if (query.RecordCount() == 1) {
        // Moves onto the only row before reading it; on Taken the query stays there, and the
        // callers read their other fields from it.
        query.First();
        if (query.FieldByName(keyField).AsString() == keyValue)
            return Shortcut::Taken;
    }
    return Shortcut::Show;
}

}  // namespace

bool PopupPickOne(TMySQLQuery &query, const QString &field, const QString &caption, QLineEdit *edit, int width,
                  bool filter)
{
    Q_UNUSED(filter);  // one column: nothing to filter by
    TfrmPopup *list = sharedPopup();
    list->LetterJump = true;
    const QPointer<QLineEdit> keyEdit(edit);
    // Goes into SelectOne as the current value and is read afterwards as the chosen one.
    QString key = edit ? edit->text() : QString();
    switch (checkRows(query, field, key)) {
    case Shortcut::Empty:
        return false;
    case Shortcut::Taken:
        setText(keyEdit, query.FieldByName(field).AsString());
        return true;
    case Shortcut::Show:
        break;
    }
    if (!list->SelectOne(edit, query, field, caption, width, key))
        return false;
    // A non-empty value here makes the next PopupPickTwo start with an empty key.
    list->LastPicked = key;
    setText(keyEdit, key);
    return true;
}

bool PopupPickTwo(TMySQLQuery &query, const QString &keyField, const QString &secondField, const QString &keyCaption,
                  const QString &secondCaption, QLineEdit *keyEdit, QLineEdit *secondEdit, int keyWidth,
                  int secondWidth, bool filter)
{
    TfrmPopup *list = sharedPopup();
    const QPointer<QLineEdit> edit1(keyEdit), edit2(secondEdit);
    // After an earlier pick the list opens without positioning or filtering.
    const QString key = list->LastPicked.isEmpty() && keyEdit ? keyEdit->text() : QString();
    switch (checkRows(query, keyField, key)) {
    case Shortcut::Empty:
        return false;
    case Shortcut::Taken:
        setText(edit1, query.FieldByName(keyField).AsString());
        setText(edit2, query.FieldByName(secondField).AsString());
        return true;
    case Shortcut::Show:
        break;
    }
    // Slot 0 carries the key in; after OK both slots are read as the chosen row's values.
    std::array<QString, 2> values{key, QString()};
    if (!list->SelectTwo(keyEdit, query, {keyField, secondField}, {keyCaption, secondCaption}, {keyWidth, secondWidth},
                         values, filter))
        return false;
    list->LastPicked = values[0];
    setText(edit1, values[0]);
    setText(edit2, values[1]);
    return true;
}

namespace {

// One body for both list classes, which only need a SelectThree taking these arguments. With
// address set, a pick from the list leaves the third edit and LastPicked untouched, whereas the
// Taken path fills all three edits in either mode.
template <typename List>
bool pickThree(List *list, bool address, TMySQLQuery &query, const std::array<QString, 3> &fields,
               const std::array<QString, 3> &captions, QLineEdit *keyEdit, QLineEdit *secondEdit,
               QLineEdit *thirdEdit, const std::array<int, 3> &widths, QWidget *under)
{
    const QPointer<QLineEdit> edit1(keyEdit), edit2(secondEdit), edit3(thirdEdit);
    const QString key = keyEdit ? keyEdit->text() : QString();
    switch (checkRows(query, fields[0], key)) {
    case Shortcut::Empty:
        return false;
    case Shortcut::Taken:
        setText(edit1, query.FieldByName(fields[0]).AsString());
        setText(edit2, query.FieldByName(fields[1]).AsString());
        setText(edit3, query.FieldByName(fields[2]).AsString());
        return true;
    case Shortcut::Show:
        break;
    }
    std::array<QString, 3> values{key, QString(), QString()};
    if (!list->SelectThree(under ? under : keyEdit, query, fields, captions, widths, values))
        return false;
    setText(edit1, values[0]);
    setText(edit2, values[1]);
    // frmPopup is dereferenced only when address is false, where sharedPopup has already created
    // it; the address path creates frmcxgPopup alone and cannot count on frmPopup existing.
    if (!address) {
        frmPopup->LastPicked = values[0];
        setText(edit3, values[2]);
    }
    return true;
}

}  // namespace

bool PopupPickThree(TMySQLQuery &query, const QString &field1, const QString &field2, const QString &field3,
                    const QString &caption1, const QString &caption2, const QString &caption3, QLineEdit *keyEdit,
                    QLineEdit *secondEdit, QLineEdit *thirdEdit, int width1, int width2, int width3)
{
    return pickThree(sharedPopup(), false, query, {field1, field2, field3}, {caption1, caption2, caption3}, keyEdit,
                     secondEdit, thirdEdit, {width1, width2, width3}, nullptr);
}

bool PopupPickAddress(TMySQLQuery &query, const QString &field1, const QString &field2, const QString &field3,
                      const QString &caption1, const QString &caption2, const QString &caption3, QLineEdit *keyEdit,
                      QLineEdit *secondEdit, QLineEdit *thirdEdit, int width1, int width2, int width3, QWidget *under)
{
    if (!frmcxgPopup)
        frmcxgPopup = new TfrmcxgPopup;
    return pickThree(frmcxgPopup, true, query, {field1, field2, field3}, {caption1, caption2, caption3}, keyEdit,
                     secondEdit, thirdEdit, {width1, width2, width3}, under);
}
