#pragma once

#include <utility>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "mysqlquery.h"

// Statements sent to the server in one text, so that a save of many lines
// costs a few round trips instead of several per line. Every value gets a
// parameter of its own (bind returns its ":Vn"), so statements joined in one
// text never share a parameter by accident. A statement that fails stops the
// text there and raises DbError from run; the caller's transaction decides
// what stays.
class StatementBatch {
public:
    QString bind(const QVariant &value)
    {
        const QString name = QStringLiteral("V%1").arg(values_.size());
        values_.append({name, value});
        return QLatin1Char(':') + name;
    }
    void add(const QString &statement)
    {
        if (!sql_.isEmpty())
            sql_ += QLatin1Char(';');
        sql_ += statement;
    }
    // One INSERT of the rows (each "(...)") into table (columns); nothing
    // without rows.
    void addInsert(const QString &table, const QString &columns, const QStringList &rows)
    {
        if (!rows.isEmpty())
            add(QStringLiteral("insert into %1 (%2) values %3").arg(table, columns, rows.join(QLatin1Char(','))));
    }
    // A row of values for addInsert, each bound.
    QString row(const QList<QVariant> &values)
    {
        QStringList marks;
        for (const QVariant &v : values)
            marks << bind(v);
        return QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    bool isEmpty() const { return sql_.isEmpty(); }
    // Sends the statements (Open when the last one returns rows, so that its
    // rows stay on query) and empties the batch.
    void run(TMySQLQuery &query, bool open = false)
    {
        if (!sql_.isEmpty()) {
            query.Close();
            query.SetSQL(sql_);
            for (const auto &[name, value] : values_)
                query.SetParam(name, value);
            if (open)
                query.Open();
            else
                query.ExecSQL();
        }
        sql_.clear();
        values_.clear();
    }

private:
    QString sql_;
    QList<std::pair<QString, QVariant>> values_;
};
