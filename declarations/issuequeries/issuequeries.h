#pragma once

#include <optional>

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "money.h"

class TMySQLQuery;

// ---- A read-only result grid ------------------------------------------------

// One column of a query grid.
struct QueryColumn {
    enum class Footer { None, Text, Sum, Count };
    QString field;
    QString title;
    int width = 80;
    Qt::Alignment align = Qt::AlignLeft;
    bool amount = false;  // shown "#,##0.00"
    Footer footer = Footer::None;
    QString footerText;   // Text: shown as it is; Count: "%1" is the row count ("%1套")
    bool hidden = false;
    bool rate = false;    // shown "0.######"
};

// The rows of one query result, kept as texts, with the columns the form
// chose; any field of the result can be read by name, shown or not.
class QueryRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetColumns(const QList<QueryColumn> &columns);
    const QList<QueryColumn> &Columns() const { return columns_; }
    // Reads every row of an open query.
    void Load(TMySQLQuery &query);
    void Clear();

    int Rows() const { return rows_.size(); }
    // The value of a field of a row ("" when the field is not in the result).
    QString Value(int row, const QString &field) const;
    bool HasField(const QString &field) const;
    // Footer text of a shown column; sums are exact.
    QString FooterText(int column) const;
    Money Sum(const QString &field) const;
    // The shown columns' titles and texts, as an export writes them.
    QStringList ShownTitles() const;
    QList<QStringList> ShownRows() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString cellText(int row, int column) const;
    QList<QueryColumn> columns_;
    QStringList fields_;
    QList<bool> numeric_;  // per field: a numeric column of the result
    QList<QStringList> rows_;
};

// Sets a table view up for the model: widths, hidden columns, read-only,
// whole-row selection.
class QTableView;
void SetUpQueryGrid(QTableView *grid, QueryRowsModel *model);

// ---- Invoice issuing query --------------------------------------------------

enum class InvoiceKind { RealEstate, Construction };
enum class InvoiceQueryMode { Summary, Detail };

struct InvoiceQueryFilter {
    int blbj = 2;        // 2 all, 1 supplementary, 0 normal
    int dateFrom = 0;    // yyyymmdd
    int dateTo = 0;
    QString numberFrom;  // empty: 0
    QString numberTo;    // empty: 2099999999
    QString operatorCode;  // empty: any
    QString projectKey;
    QString houseKey;    // real estate only
    QString payerQynm;   // detail only
    QString payerZjh;
    QString payerZjlxbm;
};

// How the statement reaches the invoices that pass the filter: the whole
// table in number order, a period of a few weeks through the date index, or,
// when a project or a house is chosen, the way the server finds cheapest.
enum class InvoiceQueryReach { WholeTable, ShortPeriod, ProjectOrHouse };
InvoiceQueryReach InvoiceQueryReachFor(InvoiceKind kind, const InvoiceQueryFilter &filter);
QString InvoiceQuerySql(InvoiceQueryMode mode, InvoiceKind kind,
                        InvoiceQueryReach reach = InvoiceQueryReach::WholeTable);
QList<QueryColumn> InvoiceQueryColumns(InvoiceQueryMode mode, InvoiceKind kind);
// Puts the text into the query and binds the filter.
void PrepareInvoiceQuery(TMySQLQuery &query, InvoiceQueryMode mode, InvoiceKind kind, const InvoiceQueryFilter &filter);
// Marks one invoice to be sent again; the number of invoices changed.
int MarkInvoiceForReupload(TMySQLQuery &query, const QString &fphm, const QString &fpbm, const QString &zgbm);

// ---- House stock ------------------------------------------------------------

QString ProjectStockSql();
QString HouseTypeStockSql();   // :BDCXMNM
QString HouseListSql();        // :BDCXMNM, :FCLXBM, :FH (LIKE pattern), :XSBJ (null: any)
// "%text%" with the LIKE wildcards of text taken literally (escape "!").
QString ContainsPattern(const QString &text);
QList<QueryColumn> ProjectStockColumns();
QList<QueryColumn> HouseTypeStockColumns();
QList<QueryColumn> HouseListColumns();

// ---- Tax receipts -----------------------------------------------------------

// The receipt number filter as typed: empty is no filter; a number beyond
// the column's range matches nothing.
struct ReceiptNumberFilter {
    bool set = false;
    bool valid = true;
    qint64 value = 0;
};
ReceiptNumberFilter ParseReceiptNumber(const QString &text);

struct ReceiptQueryFilter {
    int dateFrom = 0;
    int dateTo = 0;
    QString mainProject;
    QString subProject;
    ReceiptNumberFilter number;
};
QString ReceiptListSql();
void PrepareReceiptQuery(TMySQLQuery &query, const ReceiptQueryFilter &filter);
QList<QueryColumn> ReceiptListColumns();

QString ReceiptViewSql();  // :SPH, :PZBM, :ZGBM
QList<QueryColumn> ReceiptLineColumns();
// The two total boxes of the receipt view: the amount in capitals + "整" and
// the plain amount, both empty unless the total is above 0.
struct ReceiptTotalTexts {
    QString capitals;
    QString plain;
};
ReceiptTotalTexts ReceiptTotals(const Money &total);

class QTableWidget;
// Writes the footer row under a grid: one cell per column, same widths.
void FillQueryFooter(QTableWidget *footer, QTableView *grid, const QueryRowsModel *model);
