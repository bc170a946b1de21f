#pragma once

#include <QWidget>

#include "schedulesaves.h"

class QTableView;
class QTableWidget;
class ScheduleGridModel;
class TClientDataSet;
struct ScheduleColumn;

// What the equipment (2-1) and materials (2-2) pages share: a grid over one
// construction project's rows of a work table that the operator corrects,
// extends (Insert, or Down on the last row) and shortens (Delete), and the
// save that writes the rows back under their keys.
class WorkRowsSchedulePage : public QWidget {
    Q_OBJECT
public:
    // Set by the opener before the page is shown; new rows take them.
    QString ProjectCode;
    QString ProjectName;

    void SetEditable(bool editable);
    bool Editable() const;
    // Changed since it was shown or last saved.
    bool Changed() const { return changed_; }
    void RefreshGrid();
    ScheduleGridModel *Model() const { return model_; }
    TClientDataSet &Rows() const { return *rows_; }

    // A text confirmed in a cell (row and column from 0).
    void CellTyped(int row, int column, const QString &text);
    void AppendRow();
    void DeleteCurrentRow();

protected:
    WorkRowsSchedulePage(TClientDataSet &rows, WorkRows kind, QWidget *parent);
    // After setupUi: binds the grid.
    void Bind(QTableView *grid, QTableWidget *footer, const QList<ScheduleColumn> &columns);
    // Check, then the save on the declaration page's query; false keeps the
    // page open (the message was shown).
    bool SaveRows();

    void showEvent(QShowEvent *event) override;

private:
    TClientDataSet *rows_;
    WorkRows kind_;
    ScheduleGridModel *model_ = nullptr;
    QTableView *grid_ = nullptr;
    QTableWidget *footer_ = nullptr;
    bool changed_ = false;
};
