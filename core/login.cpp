/*
 * Carries out the database and clock rules of a login: a usable administrator row, passwords
 * stored whole, the clock difference and the mark of who is logged in where. The methods work on
 * the caller's query object and replace its SQL and result. EnsureBuiltInAdministrator turns
 * database errors into false, while PasswordStoredWhole and the two mark methods let DbError
 * through.
 */
#include "login.h"

#include <cmath>

#include "mysqlquery.h"
#include "passwords.h"
#include "publicfunctions.h"
#include "systemsettings.h"

bool EnsureBuiltInAdministrator(TMySQLQuery &query)
{
    // An existing row only gets its two flags set again; its password is not touched.
    if (OpenSql(query, QStringLiteral("set names gbk;SELECT * FROM BM_CZY WHERE CZYDLM = 'admin'")) > 0)
        return ExecSql(query, QStringLiteral("update BM_CZY set SXBJ=1, QYBJ=1 where CZYDLM = 'admin'"));
    // A count of 0 or less can mean a missing row or a failed read. Only an open result proves
    // that the row is missing and may be inserted.
    if (!query.Active())
        return false;  // the read failed and has been reported
    // Hashed before the transaction begins, so a failure here leaves nothing to roll back.
    const QString stored = HashPassword(AdminDefaultPassword());
    if (stored.isEmpty())
        return false;
    const QString insert = QStringLiteral("set names gbk;insert into BM_CZY(CZYID,PWD,CZYNAME,CZYDLM,SXBJ,QYBJ,IP) "
                                          "values(:CZYID,:PWD,'管理员','admin',1,1,'')");
    // The row counts as written only once its password reads back whole: a
    // cut hash would lock the administrator out for good.
    if (!ExecSql(query, QStringLiteral("begin;")))
        return false;
    query.Close();
    query.SetSQL(insert);
    query.SetParam(QStringLiteral("CZYID"), SystemOperatorCode());
    query.SetParam(QStringLiteral("PWD"), stored);
    if (!ExecSql(query, insert))
        return false;  // rolled back and reported
    bool whole = false;
    try {
        whole = PasswordStoredWhole(query, SystemOperatorCode(), stored);
    } catch (const DbError &e) {
        // Rolled back before the error box, so that the transaction does not stay open while the
        // user reads it.
        ExecSql(query, QStringLiteral("rollback;"));
        ShowError(SqlErrorText(e));
        return false;
    }
    if (!whole) {
        ExecSql(query, QStringLiteral("rollback;"));
        ShowError(PasswordNotStoredText());
        return false;
    }
    // The read-back ran inside the transaction and saw the uncommitted row; only now does it
    // become permanent.
    return ExecSql(query, QStringLiteral("commit;"));
}

bool PasswordStoredWhole(TMySQLQuery &query, const QString &operatorId, const QString &stored)
{
    query.Close();
    query.SetSQL(QStringLiteral("select PWD from bm_czy where CZYID=:CZYID"));
    query.SetParam(QStringLiteral("CZYID"), operatorId);
    query.Open();
    // A missing row fails as well as a cut hash, since exactly one row has to match.
    return query.RecordCount() == 1 && query.FieldByName(QStringLiteral("PWD")).AsString() == stored;
}

QString PasswordNotStoredText()
{
    return QStringLiteral("操作员密码没有完整保存！请检查数据库结构（BM_CZY.PWD）。");
}

qint64 ClockDifferenceMinutes(const QDateTime &server, const QDateTime &local)
{
    // The sign is dropped, so it does not matter which clock is ahead. 90 seconds are 1.5 minutes
    // and give 2; 29 seconds give 0.
    const double minutes = std::abs(double(local.msecsTo(server))) / 60000.0;
    return qint64(std::llround(minutes));
}

bool ClaimOperatorMark(TMySQLQuery &query, const QString &operatorId, const QString &address)
{
    query.Close();
    // The if() keeps an HDZT of 2 and turns any other value, null included, into 1.
    query.SetSQL(QStringLiteral(
        "update bm_czy set IP=:IP, HDZT=if(HDZT=2,2,1) where CZYID=:CZYID "
        "and (IP is null or IP='' or IP=:IP or HDZT is null or HDZT=0)"));
    query.SetParam(QStringLiteral("IP"), address);
    query.SetParam(QStringLiteral("CZYID"), operatorId);
    query.ExecSQL();
    if (query.RowsAffected() > 0)
        return true;
    // No row changed: either the mark is another machine's, or the row holds
    // this address and state already (the server counts only changed rows).
    query.SetSQL(QStringLiteral("select IP from bm_czy where CZYID=:CZYID"));
    query.SetParam(QStringLiteral("CZYID"), operatorId);
    query.Open();
    // False for a missing row as well as for another machine's address.
    return !query.IsEmpty() && query.FieldByName(QStringLiteral("IP")).AsString() == address;
}

void ReleaseOperatorMark(TMySQLQuery &query, const QString &operatorId)
{
    query.Close();
    // There is no condition on IP: the mark is cleared whichever machine holds it, so call this
    // only for an operator whose mark may go.
    query.SetSQL(QStringLiteral("update bm_czy set ip = '', HDZT = 0 where czyid = :CZYID"));
    query.SetParam(QStringLiteral("CZYID"), operatorId);
    query.ExecSQL();
}

QString LoginHelpText()
{
    // The password comes from the function whose result EnsureBuiltInAdministrator hashes, so the
    // text matches a newly inserted row.
    return QStringList{QStringLiteral("您如果是第一次使用本软件，你可以用以下操作员编号和密码登录："),
                       QStringLiteral("    编号： admin"),
                       QStringLiteral("    密码： ") + AdminDefaultPassword() + QStringLiteral(" "),
                       QStringLiteral("请在登录以后修改密码，以防止被他人误用！"),
                       QString(),
                       QStringLiteral("当前版本Drava车船税1.0.1。最新修改内容："),
                       QStringLiteral(" 1、新增作废发票的上传。"),
                       QStringLiteral(" 2、完善数据Drava迁移。"),
                       QStringLiteral(" 3、完善征收情况查询。     ")}
        .join(QLatin1Char('\n'));
}
