#pragma once

#include <functional>
#include <utility>

#include <QAbstractTableModel>
#include <QList>
#include <QStyledItemDelegate>
#include <QString>

class QTableView;
class QTableWidget;
class TClientDataSet;

// One column of a schedule grid over an edit buffer.
struct ScheduleColumn {
    enum class Format { Plain, Amount };
    enum class Footer { None, Sum, Count };
    ScheduleColumn(QString field, QString title, Format format = Format::Plain, Footer footer = Footer::None,
                   QString footerText = {}, bool hidden = false, bool editable = false)
        : field(std::move(field)), title(std::move(title)), format(format), footer(footer),
          footerText(std::move(footerText)), hidden(hidden), editable(editable)
    {
    }
    QString field;  // empty: a column without a field (the hidden "备注")
    QString title;  // "group|title" where a group title stands above it
    Format format;  // Amount shows "0.00"
    Footer footer;
    QString footerText;  // a fixed footer text ("合   计：")
    bool hidden = false;
    bool editable = false;
};

// The grid of a schedule page over one edit buffer. It never moves the
// buffer's cursor to draw. Cells of editable columns may be typed while the
// grid is editable; what a typed text does is the page's (CellEntered): the
// model stores nothing itself.
class ScheduleGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ScheduleGridModel(TClientDataSet *dataSet, QList<ScheduleColumn> columns, QObject *parent = nullptr);

    bool Editable = false;
    // A text typed into a cell (row and column from 0); the page applies it.
    std::function<void(int row, int column, const QString &text)> CellEntered;

    const QList<ScheduleColumn> &Columns() const { return columns_; }
    TClientDataSet *DataSet() const { return dataSet_; }
    void Refresh();
    // Redraws one row (0-based) after its values changed.
    void RowChanged(int row);
    QString FooterText(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    TClientDataSet *dataSet_;
    QList<ScheduleColumn> columns_;
    int rows_ = 0;
};

// The "0.00" text of an amount text (rounded to cents); an empty or
// unreadable text stays as it is.
QString ScheduleAmountText(const QString &text);

// Cell editors of amount columns drop the keys FilterAmountKey refuses.
class AmountKeyDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Binds the grid and its footer row to the model: hidden columns, the
// amount columns' key filter, the footer following the column widths.
void SetUpScheduleGrid(QTableView *grid, QTableWidget *footer, ScheduleGridModel *model);
// Rewrites the footer row from the model.
void RefreshScheduleFooter(QTableWidget *footer, const ScheduleGridModel *model);

// "EXCEL导出" of the business-tax schedules: the grid's shown columns under
// the declaration's title, with the footer sums, through the export dialog.
void ExportBusinessTaxSchedule(QWidget *owner, QTableView *grid, const ScheduleGridModel *model);
