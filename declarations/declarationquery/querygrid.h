#pragma once

#include <memory>
#include <utility>

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include "mysqlquery.h"

class QTableView;
class QTableWidget;
struct ExportGrid;

// One column of a read-only result grid: the field it shows (empty for a
// column without a field), its title ("group|title" with a group title above),
// its display format for numbers ("#,##0.00", "0.00", "0.000000"; empty shows
// the text as it is) and its footer: a fixed text, or the exact sum of the
// column in a format of its own.
struct QueryGridColumn {
    QueryGridColumn(QString field, QString title, QString format = {}, QString footerText = {},
                    QString footerSumFormat = {}, bool hidden = false)
        : field(std::move(field)), title(std::move(title)), format(std::move(format)),
          footerText(std::move(footerText)), footerSumFormat(std::move(footerSumFormat)), hidden(hidden)
    {
    }
    QString field;
    QString title;
    QString format;
    QString footerText;
    QString footerSumFormat;  // non-empty: the footer is the column's sum in this format
    bool hidden = false;
};

// A number text in a display format of the grids: "0" before the point only
// when the format has one ("###,###.00" shows 0 as ".00"), "," groups
// thousands, the places after the point as the format has them. Amounts are
// read exactly and rounded half away from zero; a text that is no number
// stays as it is.
QString FormatGridNumber(const QString &text, const QString &format);

// The rows of a query's result under fixed columns. It keeps its own copy of
// the result, so the query may be closed or reused afterwards.
class QueryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    QueryGridModel(QList<QueryGridColumn> columns, QObject *parent = nullptr);

    void SetColumns(QList<QueryGridColumn> columns);
    const QList<QueryGridColumn> &Columns() const { return columns_; }
    // Shows the query's current rows (none when it is not open).
    void Load(const TMySQLQuery &query);
    void Clear();
    bool IsOpen() const { return result_ != nullptr; }

    // The text of a field of a row (from 0); "" for a missing field or row.
    QString Value(int row, const QString &field) const;
    QString FooterText(int column) const;
    // The field of a column; "" for none.
    QString FieldOf(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QueryGridColumn> columns_;
    std::shared_ptr<const DbResult> result_;
};

// A grid and its one-row footer over a model: read-only, whole rows
// selected, hidden columns hidden in both, the footer following the widths.
void BindQueryGrid(QTableView *grid, QTableWidget *footer, QueryGridModel *model);
// Rewrites the footer from the model (after a load).
void RefreshQueryGridFooter(QTableWidget *footer, const QueryGridModel *model);
// What the export reads: the grid, its title levels and the footer of the
// shown columns.
ExportGrid QueryExportGrid(QTableView *grid, const QueryGridModel *model);
