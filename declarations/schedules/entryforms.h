#pragma once

#include <QSet>
#include <QWidget>

#include "clientdataset.h"
#include "entryrows.h"

class QModelIndex;
class QPushButton;
class QTableView;
class QTableWidget;
class ScheduleGridModel;
struct ScheduleColumn;

namespace Ui {
class TFrmjgcxx;
class TFrmsbjkxx;
}

// What the materials and equipment entry forms share: all listed rows in one
// editable grid (Insert or Down on the last row adds a row, Delete removes
// one), the project picked from the own unit's construction projects, and a
// save of the whole grid.
class EntryRowsForm : public QWidget {
    Q_OBJECT
public:
    TClientDataSet Rows;
    ScheduleGridModel *Model = nullptr;
    // The stored rows this form answers for: those it listed and those its
    // saves inserted.
    QSet<QString> Responsible;

    void LoadRows();
    int CheckRows();
    bool SaveRows(const QString &date, const QString &operatorId, const QString &stamp);
    void btnOKClick();

    // A text confirmed in a cell (row and column from 0).
    virtual void CellTyped(int row, int column, const QString &text);
    // The edit button of the project column.
    void dbgrdhWare_BDCEditButtonClick(int row);
    // The chosen row of the selection dialog ("|field|value..." pairs).
    void ProjectChosen(int row, const QString &result);
    void AppendRow();
    void DeleteCurrentRow();
    // Posts what is being edited: rows without a key get their placeholder.
    void PostPendingRows();

protected:
    EntryRowsForm(EntryKind kind, QWidget *parent);
    void Bind(QTableView *grid, QTableWidget *footer, QPushButton *ok, QPushButton *cancel,
              const QList<ScheduleColumn> &columns);
    void RefreshGrid();

    void showEvent(QShowEvent *event) override;

    EntryKind kind_;
    QTableView *grid_ = nullptr;
    QTableWidget *footer_ = nullptr;
    QPushButton *ok_ = nullptr;
};

// "甲供材录入": the materials that clients supplied to construction projects.
class TFrmjgcxx : public EntryRowsForm {
    Q_OBJECT
public:
    explicit TFrmjgcxx(QWidget *parent = nullptr);
    ~TFrmjgcxx() override;

    Ui::TFrmjgcxx *ui;
};

// "设备款项录入": equipment bought for construction projects and how much of
// it was used.
class TFrmsbjkxx : public EntryRowsForm {
    Q_OBJECT
public:
    explicit TFrmsbjkxx(QWidget *parent = nullptr);
    ~TFrmsbjkxx() override;

    void CellTyped(int row, int column, const QString &text) override;

    Ui::TFrmsbjkxx *ui;
};

extern TFrmjgcxx *Frmjgcxx;
extern TFrmsbjkxx *Frmsbjkxx;

// The main menu's openers of "甲供材信息" and "设备价款信息".
void RegisterEntryForms();
