#pragma once

#include <QDialog>
#include <QList>
#include <QPair>

#include "mysqlquery.h"
#include "querygrid.h"

class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;
class TFrmProgressBar;

// What the declaration's schedule views share: a title, one or two label
// pairs (a caption and its value), a read-only grid with a footer of sums over
// the view's own query on the report connection, "导出" and "退出". The
// views are modal, made without owner into their global, and free
// themselves on close.
class DeclarationScheduleView : public QDialog {
    Q_OBJECT
public:
    ~DeclarationScheduleView() override;

    QLabel *lblTitle = nullptr;
    QLabel *Label1 = nullptr, *Value1 = nullptr;  // the first caption and value
    QLabel *Label2 = nullptr, *Value2 = nullptr;  // the second pair, where the view has one
    QTableView *DBGridEh1 = nullptr;
    QTableWidget *DBGridEh1Footer = nullptr;
    QPushButton *btnExport = nullptr;  // 导出
    QPushButton *btnExit = nullptr;    // 退出
    QueryGridModel *Model = nullptr;
    TMySQLQuery Query;

    // The export dialog made and filled for this grid, not yet shown.
    TFrmProgressBar *PrepareExport();
    void btnExportClick();
    void btnExitClick();
    virtual void DBGridEh1DblClick() {}

    // The value of a field in the grid's current row; "" without one.
    QString CurrentValue(const QString &field) const;
    // The field of the grid's current column; "" without one.
    QString CurrentField() const;

protected:
    explicit DeclarationScheduleView(QWidget *parent = nullptr);
    // Binds the controls of the view's form to the grid columns; a view with
    // one label pair hides the second.
    void BindControls(QList<QueryGridColumn> columns, bool secondPair);
    // Runs the view's statement with its parameters and shows the rows.
    void OpenLines(const QString &sql, const QList<QPair<QString, QString>> &params);
    // Sets the labels and loads, when the view is shown.
    virtual void FormShow() {}
    void showEvent(QShowEvent *event) override;

private:
    bool shown_ = false;
};

// Opens a view modally.
void ExecScheduleView(QDialog *view);
