#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "mysqlserver.h"

// One column of a result.
struct DbColumn {
    QString name;
    int type = 0;         // the client library's field type
    bool binary = false;  // bytes, not text
    bool numeric = false;
};

// Rows of a result held in memory: one optional byte string per cell, null
// when the server sent NULL. Shared by the query and the edit buffer.
struct DbResult {
    QList<DbColumn> columns;
    QList<QList<std::optional<QByteArray>>> rows;
    int columnIndex(const QString &name) const;  // -1 when missing; names compare without case
};

// The value of one field of the current row. Texts are decoded from GBK.
class TField {
public:
    TField() = default;
    TField(const DbColumn *column, const std::optional<QByteArray> *cell) : column_(column), cell_(cell) {}

    QString FieldName() const;
    bool IsNull() const;
    QString AsString() const;    // "" for NULL
    int AsInteger() const;       // 0 for NULL or a text that is no number
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;  // the raw bytes (for binary columns)
    QVariant Value() const;      // null QVariant for NULL; int64, double or QString otherwise

private:
    const DbColumn *column_ = nullptr;
    const std::optional<QByteArray> *cell_ = nullptr;
};

// A query object: a statement text (several statements separated by ";" are
// allowed, and the result of the last one that returns rows is kept), named
// parameters ":NAME" filled by escaping, the rows of the result in memory, and
// navigation over them. Errors raise DbError; nothing of a text is sent when a
// parameter is unset or a character has no GBK form.
class TMySQLQuery {
public:
    explicit TMySQLQuery(TMySQLServer *server = nullptr) : server_(server) {}

    TMySQLServer *Server() const { return server_; }
    void SetServer(TMySQLServer *server) { Close(); server_ = server; }

    // A text that differs from the current one clears the parameter values:
    // set the text first, then its parameters. Setting the same text again
    // keeps them (the SQL routines set the text they are given once more).
    void SetSQL(const QString &sql);
    const QString &SQL() const { return sql_; }
    // When false, ":" is never taken as a parameter (scripts that may hold one).
    bool ParamCheck = true;

    // The client-side filter of the pick lists: while it is on, the query
    // shows only the rows whose field begins with the prefix (without regard
    // to case); the record count, the navigation, the fields and Result see
    // those rows only, also after the text is run again. ClearFilter switches
    // it off; a new, different text does too. A field the result lacks
    // filters nothing.
    void SetPrefixFilter(const QString &field, const QString &prefix);
    void ClearFilter();
    // The filter as an expression ("FIELD like 'prefix%'", quotes doubled); "" while off.
    const QString &Filter() const { return filter_; }

    // Parameter values: a null QVariant sends NULL; numbers go as numbers, texts
    // and dates as escaped literals, QByteArray as a hex literal.
    void SetParam(const QString &name, const QVariant &value);
    QVariant Param(const QString &name) const;
    void ClearParams() { params_.clear(); }

    // The text as it would be sent, with its parameters filled in.
    QString ExpandedSQL() const;

    void Open();      // runs the text; the result of the last row-returning statement is kept
    void ExecSQL();   // runs the text; any result is kept as well
    void Close();
    bool Active() const { return active_; }

    int RecordCount() const { return result_ ? int(result_->rows.size()) : 0; }
    bool IsEmpty() const { return RecordCount() == 0; }
    bool Eof() const { return row_ >= RecordCount(); }
    bool Bof() const { return row_ <= 0; }
    void First() { row_ = 0; }
    void Last() { row_ = RecordCount() > 0 ? RecordCount() - 1 : 0; }
    void Next() { if (row_ < RecordCount()) ++row_; }
    void Prior() { if (row_ > 0) --row_; }
    int RecNo() const { return row_ + 1; }  // 1-based, as the grids show it
    void SetRecNo(int recNo) { row_ = qBound(0, recNo - 1, RecordCount()); }

    int FieldCount() const { return result_ ? int(result_->columns.size()) : 0; }
    QString FieldName(int index) const;
    bool HasField(const QString &name) const;
    TField Fields(int index) const;
    // Throws DbError when the result has no such field or there is no current row.
    TField FieldByName(const QString &name) const;

    quint64 RowsAffected() const { return rowsAffected_; }
    quint64 LastInsertId() const { return lastInsertId_; }

    // The whole result (for copying into an edit buffer or a grid model).
    std::shared_ptr<const DbResult> Result() const { return result_; }

    // A text that reads several things in one round trip keeps the result of
    // each row-returning statement, in order; UseResult makes one of them
    // current, at its first row.
    int ResultCount() const { return int(results_.size()); }
    void UseResult(int index);

private:
    void run();
    void applyFilter();

    TMySQLServer *server_;
    QString sql_;
    QHash<QString, QVariant> params_;
    std::shared_ptr<DbResult> result_;
    std::shared_ptr<DbResult> unfiltered_;  // every row of the result while a filter is on
    QList<std::shared_ptr<DbResult>> results_;  // every row-returning statement's result of the last run
    QString filter_, filterField_, filterPrefix_;
    int row_ = 0;
    bool active_ = false;
    quint64 rowsAffected_ = 0;
    quint64 lastInsertId_ = 0;
};
