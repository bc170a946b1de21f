#pragma once

#include <array>
#include <functional>

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include "mysqlquery.h"

class QTableView;
class QLineEdit;

// One shown column of a pick list.
struct TPopupColumn {
    QString Field;
    QString Caption;  // empty: the field name
    int Width = -1;   // -1: leave the width
    bool Visible = true;
};

// How the key's in-value positions the list before it shows.
enum class TKeyMatch { Partial, Exact };

// The rows of the caller's open query (those its filter shows), the chosen
// fields as columns.
class TPopupListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetSource(TMySQLQuery *query, const QList<TPopupColumn> &columns);
    void Refresh();  // the query's rows again

    int SourceRow(int row) const { return rows_.value(row, -1); }
    int RowOf(int sourceRow) const { return int(rows_.indexOf(sourceRow)); }
    QString Value(int row, const QString &field) const;
    const QList<TPopupColumn> &Columns() const { return columns_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TMySQLQuery *query_ = nullptr;
    std::shared_ptr<const DbResult> result_;
    QList<TPopupColumn> columns_;
    QList<int> fieldIndex_;
    QList<int> rows_;
};

// Where a list of size opens for a control at controlRect (screen
// coordinates) inside the work area: below the control, moved inside the area,
// above the control when the room below is too small and there is more above.
// A null control rect: centred.
QRect PlacePopup(const QRect &controlRect, const QSize &size, const QRect &workArea);

// The shared part of the two pick lists: a borderless list over the caller's
// query with OK and cancel, shown without blocking the program's other windows
// until the user picks or cancels.
class TPopupListBase : public QDialog {
    Q_OBJECT
public:
    TPopupListBase(QWidget *parent = nullptr);

    TPopupListModel *Model() const { return model_; }
    QTableView *Grid() const { return grid_; }
    // The list is on screen, waiting for a pick.
    bool Waiting() const { return waiting_; }
    void Pick();    // OK (Enter, double-click, the OK button)
    void Cancel();  // Esc, the cancel button
    // Moves the list to the row (and makes it the only selected one).
    void SetCurrentRow(int row);

    // Shows the columns of query, positioned on keyValue, and waits; true on OK,
    // with the query moved to the chosen row. cap narrows wider columns.
    bool ShowAndWait(QWidget *control, TMySQLQuery &query, const QList<TPopupColumn> &columns, int cap,
                     TKeyMatch match, const QString &keyValue, bool filter = false);
    // The values of the fields in the current row (after ShowAndWait).
    QStringList CurrentValues(const QList<TPopupColumn> &columns) const;

signals:
    void hidden();

protected:
    void hideEvent(QHideEvent *event) override;
    void setupList(QTableView *grid, QWidget *panel, QWidget *okButton, QWidget *cancelButton);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    virtual bool letterKey(QChar) { return false; }
    void placeUnderControl(QWidget *control);
    void fitWidth();

    TPopupListModel *model_;
    QTableView *grid_ = nullptr;
    QWidget *panel_ = nullptr;
    TMySQLQuery *query_ = nullptr;
    QPointer<QWidget> owner_;  // the caller's window while the list waits
    bool waiting_ = false;
    bool picked_ = false;
};

// QuoteSqlText: the text with every "'" doubled.
QString QuoteSqlText(const QString &text);
