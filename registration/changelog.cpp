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
        query.ExecSQL();
    } catch (const DbError &) {
        query.SetSQL(QStringLiteral("rollback;"));
        try {
            query.ExecSQL();
        } catch (const DbError &) {
            // the connection is gone; the server drops the open transaction itself
        }
        throw;
    }
}
