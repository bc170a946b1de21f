/*
 * Shows the rows of a TClientDataSet in a table view, turning codes into names where a column has
 * a key list. The nested model holds no row data: it reads each cell from the buffer when asked
 * and caches only the code-to-name tables. Changes to Columns or to the buffer's rows therefore
 * need a Refresh, which rebuilds those tables, resets the view and selects the row at the buffer's
 * cursor again.
 */
#include "datasetgrid.h"

#include <QHeaderView>

#include "gridrows.h"

class TDataSetGrid::Model : public QAbstractTableModel {
public:
    explicit Model(TDataSetGrid *grid) : QAbstractTableModel(grid), grid_(grid) {}

    // The begin and end calls make the view drop its old indexes and ask for the counts again. The
    // reset also clears the current row, which is why Refresh sets it afterwards.
    void reload()
    {
        beginResetModel();
        picks_.clear();
        for (const TDataSetGridColumn &c : grid_->Columns) {
            QHash<QString, QString> pick;
            // Stops at the shorter list, so a key without a name is left out and its cell shows
            // the code. If a key occurs twice, the later name wins.
            for (int i = 0; i < c.KeyList.size() && i < c.PickList.size(); ++i)
                pick.insert(c.KeyList[i], c.PickList[i]);
            picks_.append(pick);
        }
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !grid_->DataSet() ? 0 : grid_->DataSet()->RecordCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(grid_->Columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return text(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return section < grid_->Columns.size() ? grid_->Columns[section].Title : QString();
        return section + 1;
    }

    QString text(int row, int column) const
    {
        const TClientDataSet *ds = grid_->DataSet();
        if (!ds || column < 0 || column >= grid_->Columns.size())
            return {};
        const TDataSetGridColumn &c = grid_->Columns[column];
        QString value;
        try {
            // Buffer rows count from 1 and view rows from 0, hence the added 1.
            value = ds->RowFieldValue(row + 1, c.FieldName).toString();
        } catch (const DbError &) {
            // A field that cannot be read gives an empty cell, so the error does not escape into
            // Qt's painting code.
            return {};
        }
        // The size test covers a column added to Columns since the last reload, which has no table
        // yet.
        if (c.KeyList.isEmpty() || column >= picks_.size())
            return value;
        return picks_[column].value(value, value);
    }

private:
    TDataSetGrid *grid_;
    QList<QHash<QString, QString>> picks_;
};

TDataSetGrid::TDataSetGrid(QWidget *parent) : QTableView(parent), model_(new Model(this))
{
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(20);
    // The buffer's rows change through the form's buttons only.
    TGridRows::Attach(this, TGridRows::Rows::ReadOnly, {});
}

// Keeps only the pointer, so the buffer must outlive its use here. Null is accepted and shows no
// rows.
void TDataSetGrid::SetDataSet(TClientDataSet *dataSet)
{
    dataSet_ = dataSet;
    Refresh();
}

void TDataSetGrid::Refresh()
{
    model_->reload();
    if (dataSet_ && dataSet_->RecordCount() > 0) {
        // Limits the cursor to existing rows: with 3 rows, RecNo 3 selects row 2 and RecNo 0
        // selects row 0. The count check above keeps the upper bound from being -1.
        const int row = qBound(0, dataSet_->RecNo() - 1, dataSet_->RecordCount() - 1);
        setCurrentIndex(model_->index(row, 0));
    }
}

QString TDataSetGrid::CellText(int row, int column) const
{
    return model_->text(row, column);
}
