/*
 * Writes change-log rows and runs a save as one transaction. Callers open it with
 * RunSaveTransaction and log on the same query object inside the callback, so that changes and log
 * rows are committed or rolled back together. A save with many rows takes one stamp first and
 * passes it to each batch.
 */
#include "changelog.h"

#include "globals.h"
#include "servertime.h"

void WriteChangeLog(TMySQLQuery &query, const QString &table, const QString &key, int serialNo)
{
    WriteChangeLog(query, table, key, serialNo, GetServerDate(), GetServerTimeMs());
}

void WriteChangeLog(TMySQLQuery &query, const QString &table, const QString &key, int serialNo, const QString &date,
                    const QString &stamp)
{
    query.SetSQL(QStringLiteral("insert into BDC_DJBGQKB (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ)"
                                "values(:CZRQ,:CZYBM,:SBH,:XH,:BGBM,:NM,:CSBJ)"));
    query.SetParam(QStringLiteral("CZRQ"), date.toInt());
    query.SetParam(QStringLiteral("CZYBM"), OperatorId);
    query.SetParam(QStringLiteral("SBH"), stamp.toInt());
    query.SetParam(QStringLiteral("XH"), serialNo);
    query.SetParam(QStringLiteral("BGBM"), table);
    query.SetParam(QStringLiteral("NM"), key);
    query.SetParam(QStringLiteral("CSBJ"), 2);
    query.ExecSQL();
}

void RunSaveTransaction(TMySQLQuery &query, const std::function<void()> &writes)
{
    query.SetSQL(QStringLiteral("begin;"));
    query.ExecSQL();
    try {
        writes();
        query.SetSQL(QStringLiteral("commit;"));
        // The commit is inside the try block, so a commit that throws is also followed by a
        // rollback.
        query.ExecSQL();
    } catch (...) {
        // Whatever stopped the writes, the connection is shared: it must not
        // stay inside an open transaction.
        query.SetSQL(QStringLiteral("rollback;"));
        try {
            query.ExecSQL();
        } catch (const DbError &) {
            // the connection is gone; the server drops the open transaction itself
        }
        // Passes on the first exception; a DbError from the rollback has been swallowed and cannot
        // replace it.
        throw;
    }
}

ChangeLogStamp NewChangeLogStamp()
{
    ChangeLogStamp stamp;
    stamp.date = GetServerDate().toInt();
    stamp.time = GetServerTimeMs().toInt();
    return stamp;
}

void WriteChangeLogs(TMySQLQuery &query, const ChangeLogStamp &stamp, const QString &table,
                     const QStringList &keys, int firstSerial)
{
    // Limits the size of one statement: 1200 keys go out as 500, 500 and 200. An empty key list
    // sends nothing.
    constexpr int kRowsPerStatement = 500;
    for (qsizetype start = 0; start < keys.size(); start += kRowsPerStatement) {
        const qsizetype end = qMin(keys.size(), start + kRowsPerStatement);
        QString sql = QStringLiteral("insert into BDC_DJBGQKB (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ) values ");
        for (qsizetype i = start; i < end; ++i) {
            if (i > start)
                sql += QLatin1Char(',');
            // Only XH and NM differ from row to row and carry the index in their parameter names;
            // the other parameters are bound once for the whole statement.
            sql += QStringLiteral("(:CZRQ,:CZYBM,:SBH,:XH%1,:BGBM,:NM%1,2)").arg(i);
        }
        query.SetSQL(sql);
        query.SetParam(QStringLiteral("CZRQ"), stamp.date);
        query.SetParam(QStringLiteral("CZYBM"), OperatorId);
        query.SetParam(QStringLiteral("SBH"), stamp.time);
        query.SetParam(QStringLiteral("BGBM"), table);
        for (qsizetype i = start; i < end; ++i) {
            // The index runs on across batches: with firstSerial 1, the first row of the second
            // batch has index 500 and gets serial 501.
            query.SetParam(QStringLiteral("XH%1").arg(i), int(firstSerial + i));
            query.SetParam(QStringLiteral("NM%1").arg(i), keys[i]);
        }
        query.ExecSQL();
    }
}
