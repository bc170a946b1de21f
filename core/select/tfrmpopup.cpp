/*
 * Shows the rows of a caller's open query in a pop-up list and hands the picked row's fields back
 * as strings. Each Select method describes its columns as TPopupColumn entries, lets the inherited
 * ShowAndWait run the list with the first value as key, and copies values out only when that
 * returns true. SelectSixMulti reads the grid's whole selection instead of the current row, and
 * also passes the rows to a shared callback. Typed letters can move the current row by pinyin
 * initial while LetterJump is on.
 */
#include "tfrmpopup.h"

#include <QItemSelectionModel>
#include <QTableView>

#include "texthelpers.h"
#include "ui_tfrmpopup.h"

TfrmPopup *frmPopup = nullptr;
std::function<void(const QList<std::array<QString, 6>> &)> TfrmPopup::OnSixMultiPicked;

namespace {

// N comes from the arrays, so fields, captions and widths of different lengths do not compile. The
// visible pointer carries no length: it must point to N flags, or be null to show every column.
template <std::size_t N>
QList<TPopupColumn> makeColumns(const std::array<QString, N> &fields, const std::array<QString, N> &captions,
                                const std::array<int, N> &widths, const bool *visible = nullptr)
{
    QList<TPopupColumn> columns;
    for (std::size_t i = 0; i < N; ++i)
        columns.append({fields[i], captions[i], widths[i], visible ? visible[i] : true});
    return columns;
}

// QStringList::value gives an empty string past the end, so a list shorter than N blanks the
// remaining entries instead of reading out of bounds.
template <std::size_t N>
void copyValues(const QStringList &from, std::array<QString, N> &to)
{
    for (std::size_t i = 0; i < N; ++i)
        to[i] = from.value(qsizetype(i));
}

}  // namespace

TfrmPopup::TfrmPopup(QWidget *parent) : TPopupListBase(parent), ui(new Ui::TfrmPopup)
{
    ui->setupUi(this);
    setupList(ui->DBGridEh1, ui->Panel1, ui->sbtnOK, ui->sbtnCancel);
}

TfrmPopup::~TfrmPopup()
{
    // Only the shared instance clears the global pointer; destroying another instance leaves it
    // alone.
    if (frmPopup == this)
        frmPopup = nullptr;
    delete ui;
}

bool TfrmPopup::SelectOne(QWidget *control, TMySQLQuery &query, const QString &field, const QString &caption,
                          int width, QString &value)
{
    const QList<TPopupColumn> columns{{field, caption, width, true}};
    if (!ShowAndWait(control, query, columns, 200, TKeyMatch::Partial, value))
        return false;
    value = CurrentValues(columns).value(0);
    return true;
}

bool TfrmPopup::SelectTwo(QWidget *control, TMySQLQuery &query, const std::array<QString, 2> &fields,
                          const std::array<QString, 2> &captions, const std::array<int, 2> &widths,
                          std::array<QString, 2> &values, bool filter)
{
    const auto columns = makeColumns(fields, captions, widths);
    if (!ShowAndWait(control, query, columns, 200, TKeyMatch::Partial, values[0], filter))
        return false;
    copyValues(CurrentValues(columns), values);
    return true;
}

bool TfrmPopup::SelectThree(QWidget *control, TMySQLQuery &query, const std::array<QString, 3> &fields,
                            const std::array<QString, 3> &captions, const std::array<int, 3> &widths,
                            std::array<QString, 3> &values)
{
    const auto columns = makeColumns(fields, captions, widths);
    // The row count is tested after the list closes, so confirming an empty list counts as no pick
    // and leaves the copy below undone.
    if (!ShowAndWait(control, query, columns, 250, TKeyMatch::Exact, values[0]) || Model()->rowCount() == 0)
        return false;
    copyValues(CurrentValues(columns), values);
    return true;
}

bool TfrmPopup::SelectFour(QWidget *control, TMySQLQuery &query, const std::array<QString, 4> &fields,
                           const std::array<QString, 4> &captions, const std::array<int, 4> &widths,
                           const std::array<bool, 4> &visible, std::array<QString, 4> &values)
{
    const auto columns = makeColumns(fields, captions, widths, visible.data());
    if (!ShowAndWait(control, query, columns, 250, TKeyMatch::Exact, values[0]))
        return false;
    copyValues(CurrentValues(columns), values);
    return true;
}

bool TfrmPopup::SelectSixMulti(QWidget *control, TMySQLQuery &query, const std::array<QString, 6> &fields,
                               const std::array<QString, 6> &captions, const std::array<int, 6> &widths,
                               std::array<QString, 6> &values)
{
    // The last two fields are hidden from the operator but still read for each picked row below.
    const std::array<bool, 6> visible{true, true, true, true, false, false};
    const auto columns = makeColumns(fields, captions, widths, visible.data());
    if (!ShowAndWait(control, query, columns, 250, TKeyMatch::Exact, values[0]))
        return false;
    // In the order the user selected the rows.
    PickedRows.clear();
    for (const QModelIndex &index : Grid()->selectionModel()->selection().indexes()) {
        // The selection holds one index per selected cell; taking column 0 alone counts each row
        // once.
        if (index.column() != 0)
            continue;
        std::array<QString, 6> row;
        for (std::size_t i = 0; i < 6; ++i) {
            row[i] = Model()->Value(index.row(), fields[i]);
            // Starting from an empty value, rows with "A1" and "A2" give "A1", then "A1 \r\nA2".
            // The separator goes in only when there is already text before it.
            values[i] = values[i].isEmpty() ? row[i] : values[i] + QStringLiteral(" \r\n") + row[i];
        }
        PickedRows << row;
    }
    // The callback is static and may be unset. It runs after PickedRows is complete, and also when
    // no row was selected, then with an empty list.
    if (OnSixMultiPicked)
        OnSixMultiPicked(PickedRows);
    return true;
}

bool TfrmPopup::SelectSeven(QWidget *control, TMySQLQuery &query, const std::array<QString, 7> &fields,
                            const std::array<QString, 7> &captions, const std::array<int, 7> &widths,
                            const std::array<bool, 7> &visible, std::array<QString, 7> &values)
{
    const auto columns = makeColumns(fields, captions, widths, visible.data());
    if (!ShowAndWait(control, query, columns, 250, TKeyMatch::Exact, values[0]))
        return false;
    copyValues(CurrentValues(columns), values);
    return true;
}

void TfrmPopup::JumpToInitial(QChar letter)
{
    // The letter is raised to upper case before the comparison, so "z" and "Z" find the same row.
    const int wanted = letter.toUpper().unicode();
    const int rows = Model()->rowCount();
    for (int r = 0; r < rows; ++r) {
        const QString text = Model()->data(Model()->index(r, 0)).toString();
        if (PinyinInitial(text) == wanted) {
            SetCurrentRow(r);
            return;
        }
    }
    SetCurrentRow(rows - 1);
}

bool TfrmPopup::letterKey(QChar key)
{
    // Only ASCII letters jump, and only with LetterJump on; for any other key the result is false
    // and the current row stays where it was.
    if (!LetterJump || key.unicode() > 127 || !key.isLetter())
        return false;
    JumpToInitial(key);
    return true;
}
