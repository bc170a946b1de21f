#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>

#include "clientdataset.h"

// One column of a grid over an edit buffer. With a key list, the cell shows
// the pick-list entry at the index of its value in the key list (a name for a
// code), else the value itself.
struct TDataSetGridColumn {
    QString FieldName;
    QString Title;
    QStringList KeyList;
    QStringList PickList;
};

// A read-only grid that selects whole rows over an edit buffer. It never
// moves the buffer's cursor to draw; the caller calls Refresh after changing
// the rows and moves the grid's current row with the cursor.
class TDataSetGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDataSetGrid(QWidget *parent = nullptr);

    QList<TDataSetGridColumn> Columns;

    void SetDataSet(TClientDataSet *dataSet);
    TClientDataSet *DataSet() const { return dataSet_; }
    // Re-reads rows, columns and pick lists; the current row follows the
    // buffer's cursor.
    void Refresh();
    // The text a cell shows (row and column from 0).
    QString CellText(int row, int column) const;

private:
    class Model;
    Model *model_;
    TClientDataSet *dataSet_ = nullptr;
};
