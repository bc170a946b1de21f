/*
 * Binds named values to a statement and passes it to the shared routines that run or open it.
 */
#include "adminsql.h"

#include "publicfunctions.h"

namespace {

void bind(TMySQLQuery &query, const QString &sql, const QVariantMap &params)
{
    query.Close();
    query.SetSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        query.SetParam(it.key(), it.value());
}

}  // namespace

bool ExecBound(TMySQLQuery &query, const QString &sql, const QVariantMap &params)
{
    bind(query, sql, params);
    return ExecSql(query, sql);
}

int OpenBound(TMySQLQuery &query, const QString &sql, const QVariantMap &params)
{
    bind(query, sql, params);
    const int count = OpenSql(query, sql);
    // The active state tells a failed open from an empty result, which returns 0.
    return query.Active() ? count : -1;
}
