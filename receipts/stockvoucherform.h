#pragma once

#include <QList>
#include <QWidget>

#include "stockvoucher.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// What the issue/return screen and the write-off screen share: the voucher
// header, the grid of ranges and its count/start/end rule.
class StockVoucherForm : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    int Mode = 0;      // FormStockOpKind read at creation
    int PZHM = 0;      // the voucher number shown
    QString CZSJ;      // the operation date "YYYYMMDD"

    // Appends a grid row (the stock pick dialog calls this).
    void AppendRow(const StockVoucherRow &row);
    QList<StockVoucherRow> Rows() const;
    void btnClearClick();
    // Keeps count, start and end of a row consistent after an edit of column.
    void GridCellEdited(int row, int column);
    // The start cell's edit button: the stock ranges of the row's kind and
    // series to pick from; true when a start was chosen into the row.
    bool PickStart(int row);


protected:
    void setupGrid(QTableWidget *grid, QLineEdit *voucher, QLineEdit *date);
    void showVoucherNo();
    // Shows a refusal or failure and moves to the cell it names.
    void showResult(const StockVoucherResult &r);

    QTableWidget *grid_ = nullptr;
    QLineEdit *voucher_ = nullptr;
    bool filling_ = false;
};
