#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "mysqlquery.h"

// An in-memory edit buffer over the rows of a query: forms edit, append and
// delete rows, and ApplyUpdates writes the changes to one table by its key
// columns, all or nothing on the given connection.
class TClientDataSet {
public:
    // Takes the columns and rows of the query's current result.
    void LoadFrom(const TMySQLQuery &query);
    // Empties the buffer but keeps the columns (for a fresh grid).
    void EmptyDataSet();

    QString TableName;      // the table changes are applied to
    QStringList KeyFields;  // its key columns; an update or delete matches them all
    // Runs before a row is posted (set defaults on the editing row).
    std::function<void(TClientDataSet &)> BeforePost;

    QStringList FieldNames() const;
    int RecordCount() const;
    bool Eof() const { return row_ >= RecordCount(); }
    void First() { row_ = 0; }
    void Next() { if (row_ < RecordCount()) ++row_; }
    int RecNo() const { return row_ + 1; }
    void SetRecNo(int recNo);

    // Reading: the editing values while a row is in edit or insert state.
    QVariant FieldValue(const QString &name) const;
    QString FieldString(const QString &name) const { return FieldValue(name).toString(); }
    bool FieldIsNull(const QString &name) const { return FieldValue(name).isNull(); }
    // Any row (1-based) without moving the cursor, as a grid draws it: the
    // editing values for the row being edited or inserted; null past the end.
    QVariant RowFieldValue(int recNo, const QString &name) const;

    // The change state of the current row since the last load or apply: a row
    // being inserted, or appended and posted, is Inserted.
    enum class UpdateStatus { Unmodified, Modified, Inserted };
    UpdateStatus RowUpdateStatus() const;

    void Append();  // a new empty row becomes current, in insert state
    void Edit();    // the current row enters edit state
    void SetFieldValue(const QString &name, const QVariant &value);  // enters edit state when browsing
    void Post();    // keeps the editing values (after BeforePost)
    void Cancel();  // drops them
    void Delete();  // removes the current row

    enum class State { Browse, Edit, Insert };
    State GetState() const { return state_; }
    int ChangeCount() const;

    // Writes every pending change: deletes and updates row by row, new rows
    // in multi-row inserts (one error refuses the whole statement, which the
    // transaction rolls back anyway). With no transaction open on the connection
    // it runs its own: "begin;", the changes, "commit;", and "rollback;" before
    // it throws DbError. Inside a caller's transaction (a save that wrote its
    // change-log rows first) the changes join it: no "begin;" (which would
    // commit the caller's rows), no commit, and on an error the DbError goes to
    // the caller, who rolls back. Either way a failure keeps the changes
    // pending so the save can be tried again. Changes applied inside a
    // transaction that the caller then rolls back count as applied here: the
    // caller reloads the buffer (or keeps its own copy) before a retry.
    void ApplyUpdates(TMySQLServer &server);
    // Inside the caller's open transaction only: each pending change on its
    // own behind a savepoint, so that a refused one is taken back alone and
    // counted while the others are still tried. Gives the number refused: 0
    // when every change was written (they are then merged); otherwise every
    // change stays pending and the caller rolls back. Throws DbError when no
    // transaction is open or the connection fails.
    int ApplyUpdatesCountingRefusals(TMySQLServer &server);
    void CancelUpdates();
    // Takes the rows as they stand as the loaded ones: no pending change is
    // left (nothing is written).
    void MergeChangeLog();

private:
    // Both applies; perRow: savepoint per change, refusals counted.
    int apply(TMySQLServer &server, bool perRow);
    enum class RowStatus { Unchanged, Modified, Inserted };
    struct Row {
        QList<QVariant> values;
        QList<QVariant> original;  // as loaded, for the key of an update
        RowStatus status = RowStatus::Unchanged;
    };
    int column(const QString &name) const;

    QList<DbColumn> columns_;
    QList<Row> rows_;
    QList<Row> loaded_;        // for CancelUpdates
    QList<Row> deleted_;
    QList<QVariant> editing_;
    State state_ = State::Browse;
    int row_ = 0;
};
