/*
 * Holds query rows in memory, tracks how each one differs from what was loaded, and turns the
 * differences into SQL. LoadFrom fills the rows; Append and Edit copy a row into a separate
 * editing list, and Post puts that list back and marks the row. Deleted rows that came from the
 * database move to a list of their own. Applying posts an open edit, writes deletes first and then
 * new and changed rows, and merges the change log only when nothing was refused. Until then the
 * change marks stay, so the work can be tried again.
 */
#include "clientdataset.h"

#include <mysql.h>

void TClientDataSet::LoadFrom(const TMySQLQuery &query)
{
    columns_.clear();
    rows_.clear();
    deleted_.clear();
    state_ = State::Browse;
    row_ = 0;
    const auto result = query.Result();
    if (!result)
        return;
    columns_ = result->columns;
    for (qsizetype r = 0; r < result->rows.size(); ++r) {
        Row row;
        for (qsizetype c = 0; c < columns_.size(); ++c) {
            // A DECIMAL stays its exact text: an amount never passes through a double.
            const TField f(&result->columns[c], &result->rows[r][c]);
            const int type = result->columns[c].type;
            const bool decimal = type == MYSQL_TYPE_NEWDECIMAL || type == MYSQL_TYPE_DECIMAL;
            row.values.append(decimal && !f.IsNull() ? QVariant(f.AsString()) : f.Value());
        }
        // The copy in original gives the key for updates and deletes, and the comparison that
        // finds changed columns.
        row.original = row.values;
        rows_.append(row);
    }
    loaded_ = rows_;
}

void TClientDataSet::EmptyDataSet()
{
    rows_.clear();
    loaded_.clear();
    deleted_.clear();
    state_ = State::Browse;
    row_ = 0;
}

QStringList TClientDataSet::FieldNames() const
{
    QStringList names;
    for (const DbColumn &c : columns_)
        names.append(c.name);
    return names;
}

// A row being inserted is not in rows_ until Post, so it is counted separately.
int TClientDataSet::RecordCount() const
{
    return int(rows_.size()) + (state_ == State::Insert ? 1 : 0);
}

// Posts first, since that may add a row and so change the limit. Positions are clamped: with 3
// rows, record 0 goes to the first row and record 10 to index 3, where Eof is true.
void TClientDataSet::SetRecNo(int recNo)
{
    if (state_ != State::Browse)
        Post();
    row_ = qBound(0, recNo - 1, RecordCount());
}

// Names compare without case, and the first column wins when two share a name. An unknown name
// throws instead of giving an empty value.
int TClientDataSet::column(const QString &name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw DbError(kClientSideError, QStringLiteral("字段 %1 不存在").arg(name));
}

QVariant TClientDataSet::FieldValue(const QString &name) const
{
    const int c = column(name);
    if (state_ != State::Browse)
        return editing_.value(c);
    if (row_ >= rows_.size())
        return {};
    return rows_[row_].values.value(c);
}

QVariant TClientDataSet::RowFieldValue(int recNo, const QString &name) const
{
    const int c = column(name);
    const int r = recNo - 1;
    if (state_ != State::Browse && r == row_)
        return editing_.value(c);
    if (r < 0 || r >= rows_.size())
        return {};
    return rows_[r].values.value(c);
}

// Edits not yet posted do not show here: an unchanged row in edit state stays Unmodified until
// Post.
TClientDataSet::UpdateStatus TClientDataSet::RowUpdateStatus() const
{
    if (state_ == State::Insert)
        return UpdateStatus::Inserted;
    if (row_ >= rows_.size())
        return UpdateStatus::Unmodified;
    switch (rows_[row_].status) {
    case RowStatus::Inserted: return UpdateStatus::Inserted;
    case RowStatus::Modified: return UpdateStatus::Modified;
    default: return UpdateStatus::Unmodified;
    }
}

void TClientDataSet::Append()
{
    if (state_ != State::Browse)
        Post();
    editing_ = QList<QVariant>(columns_.size());
    state_ = State::Insert;
    // This is the index at which Post will append the row, so the cursor already stands on it
    // afterwards.
    row_ = int(rows_.size());
}

void TClientDataSet::Edit()
{
    // A row already being edited or inserted keeps its editing values; copying again would lose
    // them.
    if (state_ != State::Browse)
        return;
    if (row_ >= rows_.size())
        throw DbError(kClientSideError, QStringLiteral("没有当前记录"));
    // Read through the shared rows: the rows as loaded share them, and a
    // write access would copy every row of a large buffer on each first edit.
    editing_ = rows_.at(row_).values;
    state_ = State::Edit;
}

void TClientDataSet::SetFieldValue(const QString &name, const QVariant &value)
{
    const int c = column(name);
    if (state_ == State::Browse)
        Edit();
    editing_[c] = value;
}

// The state changes only at the end, so BeforePost can call SetFieldValue and reach the editing
// values. For the same reason a handler must not call Post or anything that posts, or it would
// call itself without end.
void TClientDataSet::Post()
{
    if (state_ == State::Browse)
        return;
    if (BeforePost)
        BeforePost(*this);
    if (state_ == State::Insert) {
        Row row;
        row.values = editing_;
        // The row has no original values, as the database does not hold it yet.
        row.status = RowStatus::Inserted;
        rows_.append(row);
    } else if (rows_.at(row_).values != editing_) {
        Row &row = rows_[row_];
        row.values = editing_;
        // A new row that is edited again stays Inserted, so it is still written by an INSERT and
        // not by an UPDATE that would find nothing.
        if (row.status == RowStatus::Unchanged)
            row.status = RowStatus::Modified;
    }
    state_ = State::Browse;
}

void TClientDataSet::Cancel()
{
    // The row being inserted vanishes, so the cursor steps back to the last real row: with 3 rows
    // it goes from 3 to 2. In an empty buffer it stays at 0.
    if (state_ == State::Insert && row_ > 0 && row_ >= rows_.size())
        row_ = int(rows_.size()) - 1;
    state_ = State::Browse;
}

void TClientDataSet::Delete()
{
    if (state_ == State::Insert) {
        Cancel();
        return;
    }
    state_ = State::Browse;
    if (row_ >= rows_.size())
        return;
    Row row = rows_.takeAt(row_);
    // A row that was never written needs no DELETE, so it leaves no trace and lowers the change
    // count.
    if (row.status != RowStatus::Inserted)
        deleted_.append(row);
    // The following row slides into the same index and becomes current; only after deleting the
    // last row does the cursor move up.
    if (row_ >= rows_.size() && row_ > 0)
        --row_;
}

int TClientDataSet::ChangeCount() const
{
    int n = int(deleted_.size());
    for (const Row &row : rows_)
        n += row.status != RowStatus::Unchanged ? 1 : 0;
    return n;
}

void TClientDataSet::ApplyUpdates(TMySQLServer &server)
{
    apply(server, false);
}

int TClientDataSet::ApplyUpdatesCountingRefusals(TMySQLServer &server)
{
    // Savepoints work only inside a transaction, and the caller needs one to take back the changes
    // that did go through.
    if (!server.InTransaction())
        throw DbError(kClientSideError, QStringLiteral("没有打开的事务"));
    return apply(server, true);
}

int TClientDataSet::apply(TMySQLServer &server, bool perRow)
{
    if (state_ != State::Browse)
        Post();
    if (ChangeCount() == 0)
        return 0;
    // Changes are known to exist here, so key fields are required even when all of them are new
    // rows.
    if (TableName.isEmpty() || (KeyFields.isEmpty() && (!deleted_.isEmpty() || ChangeCount() > 0)))
        throw DbError(kClientSideError, QStringLiteral("没有指定更新的表或关键字段"));

    // Parameters are collected while a statement is built and set after its text.
    using Params = QList<QPair<QString, QVariant>>;
    auto keyWhere = [&](Params &params, const Row &row) {
        QStringList parts;
        for (int k = 0; k < KeyFields.size(); ++k) {
            const QString p = QStringLiteral("K%1").arg(k);
            // The loaded key is used, not the edited one: a row whose key went from 5 to 7 is
            // still found as 5.
            const QVariant v = row.original.value(column(KeyFields[k]));
            // In SQL a comparison with NULL by an equals sign is never true, so such a key needs
            // IS NULL and takes no parameter.
            if (v.isNull()) {
                parts.append(TMySQLServer::QuoteIdentifier(KeyFields[k]) + QStringLiteral(" IS NULL"));
            } else {
                parts.append(TMySQLServer::QuoteIdentifier(KeyFields[k]) + QStringLiteral("=:") + p);
                params.append({p, v});
            }
        }
        return parts.join(QStringLiteral(" AND "));
    };

    TMySQLQuery q(&server);
    int refused = 0;
    auto exec = [&q](const QString &sql, const Params &params) {
        q.SetSQL(sql);
        for (const auto &p : params)
            q.SetParam(p.first, p.second);
        q.ExecSQL();
    };
    auto run = [&](const QString &sql, const Params &params) {
        if (!perRow)
            return exec(sql, params);
        // Setting a savepoint under the same name replaces the earlier one, so the rollback below
        // undoes only this change.
        exec(QStringLiteral("SAVEPOINT tds_change"), {});
        try {
            exec(sql, params);
        } catch (const DbError &) {
            // a lost connection fails here too and goes to the caller
            exec(QStringLiteral("ROLLBACK TO SAVEPOINT tds_change"), {});
            ++refused;
        }
    };
    const QString table = TMySQLServer::QuoteIdentifier(TableName);
    // A second "begin;" would silently commit the caller's open transaction.
    const bool ownTransaction = !server.InTransaction();
    if (ownTransaction) {
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
    }
    try {
        // Deletes go first so that a new row may take over the key of a deleted one.
        for (const Row &row : deleted_) {
            Params params;
            const QString where = keyWhere(params, row);
            run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where), params);
        }
        // New rows (every column, so one column list) go in multi-row
        // statements: a grid of hundreds of new rows costs a few round trips.
        const int kRowsPerInsert = perRow ? 1 : 200;
        QString insertNames;
        QStringList insertRows;
        Params insertParams;
        auto flushInserts = [&] {
            if (insertRows.isEmpty())
                return;
            run(QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(table, insertNames, insertRows.join(QLatin1Char(','))),
                insertParams);
            insertRows.clear();
            insertParams.clear();
        };
        for (const Row &row : rows_) {
            if (row.status == RowStatus::Unchanged)
                continue;
            Params params;
            QStringList names, values;
            // The suffix keeps parameters of rows in one statement apart: column 0 is V0R0 in the
            // first row and V0R1 in the second. It starts again at R0 after a flush, when the
            // parameters are cleared too.
            const QString suffix = row.status == RowStatus::Inserted
                                       ? QStringLiteral("R%1").arg(insertRows.size())
                                       : QString();
            for (int c = 0; c < columns_.size(); ++c) {
                // New rows pass this test untouched and list every column. For a changed row, a
                // column is left out only if both its value and its being null are as loaded.
                if (row.status == RowStatus::Modified && row.values[c] == row.original[c]
                    && row.values[c].isNull() == row.original[c].isNull())
                    continue;
                const QString p = QStringLiteral("V%1").arg(c) + suffix;
                names.append(TMySQLServer::QuoteIdentifier(columns_[c].name));
                values.append(QLatin1Char(':') + p);
                params.append({p, row.values[c]});
            }
            if (row.status == RowStatus::Inserted) {
                insertNames = names.join(QLatin1Char(','));
                insertRows.append(QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')'));
                insertParams += params;
                if (insertRows.size() >= kRowsPerInsert)
                    flushInserts();
            } else {
                // a row edited back to what was loaded has nothing to write
                if (names.isEmpty())
                    continue;
                // Waiting new rows are sent before the update, so statements reach the server in
                // row order.
                flushInserts();
                QStringList sets;
                for (int i = 0; i < names.size(); ++i)
                    sets.append(names[i] + QLatin1Char('=') + values[i]);
                const QString where = keyWhere(params, row);
                run(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QLatin1Char(',')), where), params);
            }
        }
        flushInserts();
        if (ownTransaction) {
            q.SetSQL(QStringLiteral("commit;"));
            q.ExecSQL();
        }
    } catch (const DbError &) {
        // The caller began this transaction and must decide its end.
        if (!ownTransaction)
            throw;
        TMySQLQuery rollback(&server);
        rollback.SetSQL(QStringLiteral("rollback;"));
        // A failure of the rollback is swallowed so that the caller gets the error that caused it.
        try { rollback.ExecSQL(); } catch (const DbError &) {}
        throw;
    }
    // With even one refusal the caller rolls everything back, so all changes must stay pending,
    // including those that succeeded.
    if (refused == 0)
        MergeChangeLog();
    return refused;
}

void TClientDataSet::MergeChangeLog()
{
    if (state_ != State::Browse)
        Post();
    deleted_.clear();
    for (Row &row : rows_) {
        // From here on the current values are the key for the next update or delete.
        row.original = row.values;
        row.status = RowStatus::Unchanged;
    }
    loaded_ = rows_;
}

// Brings back the rows of the last load or merge and drops open edits and deletions. The cursor
// keeps its index unless fewer rows remain.
void TClientDataSet::CancelUpdates()
{
    rows_ = loaded_;
    deleted_.clear();
    state_ = State::Browse;
    row_ = qMin(row_, int(rows_.size()));
}

