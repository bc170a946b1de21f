#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "mysqlquery.h"
#include "selectlist.h"

// One column of the selection grid: the field it shows, its title, width and
// alignment. The field "ulsh" is the drawn "临时户" column.
struct TGridColumn {
    QString Field;
    QString Caption;
    int Width = 70;
    bool AlignRight = false;
    bool Centered = false;
    bool Visible = true;
};

// The rows of a list statement, read a page at a time as the grid asks for
// them, so a list of any length opens with one page and a count. Paging is
// stable because the rows are ordered by the search field and then by the
// table's key columns; a table without key columns is read whole.
class TSelectListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSelectListModel(TMySQLServer *server, QObject *parent = nullptr);

    static constexpr int kPageRows = 200;

    // Runs the statement: the first page and, when it is full, the count.
    // params are bound to the ":NAME" parameters of where. Throws DbError.
    void Open(const TSelectStatement &statement, const QString &where, const QHash<QString, QVariant> &params,
              const QString &orderField);
    void Reopen();  // the same statement again
    void Clear();

    void SetColumns(const QList<TGridColumn> &columns);
    const QList<TGridColumn> &Columns() const { return columns_; }
    void SetCodeTexts(const QList<TCodeText> &list) { codeTexts_ = list; }
    void SetTempHouseKeys(const QSet<QString> &keys) { tempHouseKeys_ = keys; }

    // All fields of the statement, as the server names them.
    const QStringList &FieldNames() const { return fieldNames_; }
    // The row's values; none when its page could not be read.
    QStringList RowValues(int row) const;
    QString Value(int row, const QString &field) const;
    // Why the row's page could not be read ("" when it was). A failed page
    // shows empty rows and is read again only when the list is opened again.
    QString RowError(int row) const;
    // The row of the list whose field has value, -1 when none. Throws DbError.
    int FindRow(const QString &field, const QString &value);
    // The statement last run, without paging (for tests and the benchmark).
    QString StatementText() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A page could not be read (sent once per page, after the drawing that met it).
    void pageFailed(const QString &message);

private:
    using Page = QList<QStringList>;
    const Page &page(int number) const;
    QString orderClause() const;
    void runPage(TMySQLQuery &query, int number, Page &rows) const;
    void mapColumns();  // the field of each grid column

    TMySQLServer *server_;
    mutable TMySQLQuery query_;
    TSelectStatement statement_;
    QString where_;
    QHash<QString, QVariant> params_;
    QString orderField_;
    int rows_ = 0;
    bool paged_ = true;
    mutable QStringList fieldNames_;
    mutable QHash<int, Page> pages_;
    mutable QList<int> recent_;
    mutable QHash<int, QString> failedPages_;  // page number → the error that stopped it
    QList<TGridColumn> columns_;
    QList<int> columnIndex_;  // field index of each grid column, -1 when none
    QList<TCodeText> codeTexts_;
    QSet<QString> tempHouseKeys_;
};
