/*
 * Keeps a grid, its footer and a work table in step while the operator edits. Typed cells, added
 * rows and deleted rows go into the dataset first, then set the changed mark and redraw the grid
 * and the footer. A derived page has to call Bind before anything else here is used, because the
 * other methods rely on the model and grid it sets. SaveRows checks the rows, writes them and
 * clears the mark.
 */
#include "workrowsschedule.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTableView>
#include <QTableWidget>

#include "clientdataset.h"
#include "datamodule.h"
#include "gridrows.h"
#include "messages.h"
#include "money.h"
#include "schedulegrid.h"
#include "tfrmmainshen.h"

WorkRowsSchedulePage::WorkRowsSchedulePage(TClientDataSet &rows, WorkRows kind, QWidget *parent)
    : QWidget(parent), rows_(&rows), kind_(kind)
{
}

void WorkRowsSchedulePage::Bind(QTableView *grid, QTableWidget *footer, const QList<ScheduleColumn> &columns)
{
    grid_ = grid;
    footer_ = footer;
    model_ = new ScheduleGridModel(rows_, columns, this);
    model_->CellEntered = [this](int row, int column, const QString &text) { CellTyped(row, column, text); };
    SetUpScheduleGrid(grid, footer, model_);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    TGridRows::Hooks rows;
    rows.append = [this] { AppendRow(); };
    rows.remove = [this](int) { DeleteCurrentRow(); };
    rows.plainDelete = true;
    TGridRows::Attach(grid, TGridRows::Rows::ReadOnly, rows);
}

// The opener sets this on every opening, after the rows were loaded.
void WorkRowsSchedulePage::SetEditable(bool editable)
{
    // The model decides whether cells can be edited and the row handler whether rows can be added
    // or removed, so both are switched together.
    model_->Editable = editable;
    TGridRows::Of(grid_)->SetRows(editable ? TGridRows::Rows::Editable : TGridRows::Rows::ReadOnly);
    RefreshGrid();
    changed_ = false;
}

bool WorkRowsSchedulePage::Editable() const { return model_->Editable; }

void WorkRowsSchedulePage::RefreshGrid()
{
    model_->Refresh();
    RefreshScheduleFooter(footer_, model_);
}

void WorkRowsSchedulePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimized window.
    // Clearing the mark on those would lose track of unsaved edits.
    if (!event->spontaneous()) {
        RefreshGrid();
        changed_ = false;
    }
}

void WorkRowsSchedulePage::CellTyped(int row, int column, const QString &text)
{
    const QString value = text.trimmed();
    // Blank text leaves the cell as it was.
    if (!Editable() || value.isEmpty() || row < 0 || row >= rows_->RecordCount())
        return;
    const QString field = model_->Columns()[column].field;
    const bool amount = model_->Columns()[column].format == ScheduleColumn::Format::Amount;
    Money typed;
    if (amount && !Money::tryParse(value, typed))
        return;
    // Tested against the typed value before anything is stored, so a refused amount leaves the
    // record untouched. Grid rows count from 0 and records from 1, hence row + 1.
    if (kind_ == WorkRows::Equipment && amount && !EquipmentAmountAllowed(*rows_, row + 1, field, value)) {
        ShowWarning(QStringLiteral("使用金额应小于金额！"));
        return;
    }
    rows_->SetRecNo(row + 1);
    rows_->SetFieldValue(field, value);
    // AppendRow posts a row without filling any field; the project is handed to the row here, with
    // the first accepted entry.
    FillRowProject(*rows_, row + 1, ProjectCode, ProjectName);
    if (kind_ == WorkRows::Equipment && amount) {
        // Example: je 1000 and syje 300 give shenje 700. If either amount does not parse, shenje
        // keeps its value.
        Money je, syje;
        if (Money::tryParse(rows_->FieldString(QStringLiteral("je")), je) &&
            Money::tryParse(rows_->FieldString(QStringLiteral("syje")), syje))
            rows_->SetFieldValue(QStringLiteral("shenje"), (je - syje).toText());
    }
    rows_->Post();
    changed_ = true;
    model_->RowChanged(row);
    RefreshScheduleFooter(footer_, model_);
}

void WorkRowsSchedulePage::AppendRow()
{
    if (!Editable())
        return;
    rows_->Append();
    rows_->Post();
    changed_ = true;
    RefreshGrid();
    // Columns 0 and 1 hold the project, so the cursor goes to column 2, the equipment or material
    // name.
    grid_->setCurrentIndex(model_->index(model_->rowCount() - 1, 2));
}

void WorkRowsSchedulePage::DeleteCurrentRow()
{
    const QModelIndex current = grid_->currentIndex();
    if (!Editable() || !current.isValid() || rows_->RecordCount() == 0)
        return;
    rows_->SetRecNo(current.row() + 1);
    rows_->Delete();
    changed_ = true;
    RefreshGrid();
    // The row below moves up into the freed place and is selected. Deleting the last of five rows,
    // row 4, leaves four, so row 3 is taken; an emptied grid gives -1 and no selection.
    const int row = qMin(current.row(), model_->rowCount() - 1);
    if (row >= 0)
        grid_->setCurrentIndex(model_->index(row, current.column()));
}

bool WorkRowsSchedulePage::SaveRows()
{
    const int code = CheckWorkRows(*rows_, kind_);
    if (code != 0) {
        ShowWarning(WorkRowsCheckMessage(kind_, code));
        return false;
    }
    TMySQLQuery own(&DM->mysqlsrvrSelect);
    // The local query serves only when there is no declaration page to lend its own.
    TMySQLQuery &query = Frmmainshen ? Frmmainshen->cxgaqy_updatedata : own;
    grid_->setUpdatesEnabled(false);
    const bool saved = SaveWorkRows(query, *rows_, kind_, ProjectCode);
    grid_->setUpdatesEnabled(true);
    // After a failed save the changed mark stays set, so the rows still count as unsaved.
    if (saved) {
        changed_ = false;
        RefreshGrid();
    }
    return saved;
}
