/*
 * Loads, saves and deletes operators and their roles, and changes passwords, with operators in
 * BM_CZY, their roles in BM_CZYQX and the roles on offer in BM_JSQX. The functions keep no state:
 * each works on the query passed in, and each new statement replaces its result, so values needed
 * later are copied out first. Writes run between begin and commit. Where a password hash is
 * written, commitPassword takes the place of the plain commit and reads the hash back first.
 */
#include "operators.h"

#include <QVariantMap>

#include "adminsql.h"
#include "login.h"
#include "mysqlquery.h"
#include "passwords.h"
#include "publicfunctions.h"
#include "systemsettings.h"

namespace {

const QString kLoginTaken = QStringLiteral("此登录名已经存在,请确认！");

// Expects a query already opened with JSBM and JSMC, and keeps the order of its rows.
QList<RoleEntry> readRoles(TMySQLQuery &query)
{
    QList<RoleEntry> roles;
    for (query.First(); !query.Eof(); query.Next())
        roles.append({query.FieldByName(QStringLiteral("JSBM")).AsInteger(),
                      query.FieldByName(QStringLiteral("JSMC")).AsString()});
    return roles;
}

// The result is false even when the rollback went through: it stands for the write that was given
// up.
bool rollback(TMySQLQuery &query)
{
    ExecSql(query, QStringLiteral("rollback;"), false);
    return false;
}

// Ends a transaction that wrote a password hash: committed only when the row
// reads it back whole.
bool commitPassword(TMySQLQuery &query, const QString &operatorId, const QString &stored)
{
    bool whole = false;
    try {
        // The check runs inside the open transaction, while the write can still be undone. A
        // database error during the check is treated like a hash that did not come back whole:
        // both roll back and tell the user.
        whole = PasswordStoredWhole(query, operatorId, stored);
    } catch (const DbError &e) {
        rollback(query);
        ShowError(SqlErrorText(e));
        return false;
    }
    if (!whole) {
        rollback(query);
        ShowError(PasswordNotStoredText());
        return false;
    }
    return ExecSql(query, QStringLiteral("commit;"));
}

// The operators holding a login name: their codes.
QStringList operatorsWithLogin(TMySQLQuery &query, const QString &login, bool &ok)
{
    // An empty list alone is ambiguous, so ok tells a free login name (true, no codes) from a
    // failed query (false).
    QStringList ids;
    ok = OpenBound(query, QStringLiteral("select CZYID from BM_CZY where CZYDLM=:DLM"), {{"DLM", login}}) >= 0;
    for (query.First(); ok && !query.Eof(); query.Next())
        ids.append(query.FieldByName(QStringLiteral("CZYID")).AsString());
    return ids;
}

}  // namespace

bool IsBuiltInAdministrator(const QString &operatorId)
{
    return operatorId == SystemOperatorCode();
}

QList<OperatorRow> LoadOperators(TMySQLQuery &query)
{
    QList<OperatorRow> rows;
    OpenSql(query, QStringLiteral("set names gbk;select CZYID,CZYNAME,CZYDLM,QYBJ from BM_CZY"));
    // The fields are filled by position, with the login before the name, which is the reverse of
    // their order in the select. An operator counts as enabled only when QYBJ is exactly 1.
    for (query.First(); !query.Eof(); query.Next())
        rows.append({query.FieldByName(QStringLiteral("CZYID")).AsString(),
                     query.FieldByName(QStringLiteral("CZYDLM")).AsString(),
                     query.FieldByName(QStringLiteral("CZYNAME")).AsString(),
                     query.FieldByName(QStringLiteral("QYBJ")).AsInteger() == 1});
    return rows;
}

QList<RoleEntry> OfferedRoles(TMySQLQuery &query)
{
    OpenSql(query, QStringLiteral("set names gbk;select distinct JSMC,JSBM from BM_JSQX where QYBJ=1 order by JSBM"));
    return readRoles(query);
}

void LoadOperatorRoles(TMySQLQuery &query, const QString &operatorId, QList<RoleEntry> &unassigned,
                       QList<RoleEntry> &assigned)
{
    // One text serves both lists: %1 becomes "not" for the roles still open and nothing for those
    // held. With enabled roles 1, 2 and 3 and an operator holding 2, unassigned gets 1 and 3 and
    // assigned gets 2. A held role that is no longer enabled appears in neither.
    const QString sql = QStringLiteral(
        "set names gbk;select distinct JSMC,JSBM from BM_JSQX where QYBJ=1 and JSBM %1 in "
        "(select JSBM from BM_CZYQX where CZYID=:CZYID) order by JSBM");
    OpenBound(query, sql.arg(QStringLiteral("not")), {{"CZYID", operatorId}});
    unassigned = readRoles(query);
    OpenBound(query, sql.arg(QString()), {{"CZYID", operatorId}});
    assigned = readRoles(query);
}

bool SaveOperatorRoles(TMySQLQuery &query, const QString &operatorId, const QList<RoleEntry> &assigned,
                       const QList<RoleEntry> &unassigned)
{
    const QVariantMap id{{"CZYID", operatorId}};
    if (!ExecSql(query, QStringLiteral("begin;")))
        return false;
    if (OpenBound(query, QStringLiteral("select JSBM,XH from BM_CZYQX where CZYID=:CZYID"), id) < 0)
        return false;
    // The held codes and the highest XH are copied out before any write reuses the query.
    QList<int> held;
    int counter = 0;
    for (query.First(); !query.Eof(); query.Next()) {
        held.append(query.FieldByName(QStringLiteral("JSBM")).AsInteger());
        counter = std::max(counter, query.FieldByName(QStringLiteral("XH")).AsInteger());
    }
    // With nothing assigned, one statement removes all the operator's roles, including held ones
    // that neither list names. Emptying held then leaves the last loop nothing to delete.
    if (assigned.isEmpty() && !held.isEmpty()) {
        if (!ExecBound(query, QStringLiteral("delete from BM_CZYQX where CZYID=:CZYID"), id))
            return false;
        held.clear();
    }
    // Only the differences are written. If the operator holds 1 and 2 with highest XH 4, and role
    // 3 is assigned while 2 is unassigned, role 3 is inserted with XH 5, role 2 is deleted and
    // role 1 keeps its row.
    for (const RoleEntry &role : assigned) {
        if (held.contains(role.code))
            continue;
        ++counter;
        if (!ExecBound(query, QStringLiteral("insert into BM_CZYQX(CZYID,XH,JSBM) values(:CZYID,:XH,:JSBM)"),
                       {{"CZYID", operatorId}, {"XH", counter}, {"JSBM", role.code}}))
            return false;
        // Noting the new code keeps a role listed twice from being inserted twice.
        held.append(role.code);
    }
    for (const RoleEntry &role : unassigned) {
        if (!held.contains(role.code))
            continue;
        if (!ExecBound(query, QStringLiteral("delete from BM_CZYQX where CZYID=:CZYID and JSBM=:JSBM"),
                       {{"CZYID", operatorId}, {"JSBM", role.code}}))
            return false;
    }
    return ExecSql(query, QStringLiteral("commit;"));
}

// An empty text means that the operator may be deleted; otherwise it is the message to show.
QString OperatorDeleteRefusal(const QString &operatorId)
{
    if (IsBuiltInAdministrator(operatorId))
        return QStringLiteral("超级用户不允许删除！");
    return QString();
}

bool DeleteOperator(TMySQLQuery &query, const QString &operatorId)
{
    // The stock check comes after the question, as the window asks first.
    const int stock = OpenBound(query, QStringLiteral("select count(*) as N from BDC_PJDT where KPYBM=:ID"),
                                {{"ID", operatorId}});
    // A failed count must not pass for a count of zero, so it stops the deletion.
    if (stock < 0)
        return false;
    if (query.FieldByName(QStringLiteral("N")).AsInteger() > 0) {
        ShowInfo(QStringLiteral("该用户有发放的票据未使用！请先退回再删除！"));
        return false;
    }
    const QVariantMap id{{"CZYID", operatorId}};
    // The chain stops at the first statement that fails, so the commit is reached only when both
    // the roles and the operator row have been deleted.
    return ExecSql(query, QStringLiteral("begin;"))
           && ExecBound(query, QStringLiteral("delete from BM_CZYQX where CZYID=:CZYID"), id)
           && ExecBound(query, QStringLiteral("delete from BM_CZY where CZYID=:CZYID"), id)
           && ExecSql(query, QStringLiteral("commit;"));
}

QString NextOperatorId(TMySQLQuery &query)
{
    // Codes are texts of digits: the largest is taken as a number, since the
    // text order would put "9" after "10" and hand out a taken code.
    if (OpenSql(query, QStringLiteral("select count(*) as N, max(cast(CZYID as unsigned)) as M from BM_CZY")) == 0)
        return QString();
    // On an empty table max() is null, so the count is tested first, and the first operator gets
    // the built-in administrator's code.
    if (query.FieldByName(QStringLiteral("N")).AsInteger() == 0)
        return SystemOperatorCode();
    // Codes "9" and "10" give a maximum of 10, so the next one is "11".
    return QString::number(query.FieldByName(QStringLiteral("M")).AsLargeInt() + 1);
}

// Mode 1 adds an operator, other modes update the one in input.id. A refusal the user can correct
// puts a text into message; saved is set only after the commit.
OperatorSaveResult SaveOperator(TMySQLQuery &query, const OperatorInput &input)
{
    OperatorSaveResult result;
    const QString login = input.login.trimmed();
    const QString name = input.name.trimmed();
    const QString password = input.password.trimmed();
    const QString newPassword = input.newPassword.trimmed();
    bool ok = false;
    const QStringList holders = operatorsWithLogin(query, login, ok);
    if (!ok)
        return result;
    if (input.mode == 1) {
        if (!holders.isEmpty()) {
            result.message = kLoginTaken;
            return result;
        }
        const QString id = NextOperatorId(query);
        const QString stored = HashPassword(password);
        // Without a code or a hash the work ends before a transaction is opened.
        if (id.isEmpty() || stored.isEmpty())
            return result;
        if (!ExecSql(query, QStringLiteral("begin;"))
            || !ExecBound(query,
                          QStringLiteral("set names gbk;insert into BM_CZY(CZYID,PWD,CZYNAME,CZYDLM,QYBJ) "
                                         "values(:CZYID,:PWD,:NAME,:DLM,:QYBJ)"),
                          {{"CZYID", id}, {"PWD", stored}, {"NAME", name}, {"DLM", login},
                           {"QYBJ", input.enabled ? 1 : 0}})
            || !commitPassword(query, id, stored))
            return result;
        result.saved = true;
        result.savedId = id;
        return result;
    }
    // The operator being edited normally turns up as a holder of its own login, so keeping the
    // name is no clash: with holder "5", saving operator "5" passes and saving "7" is refused.
    if (holders.size() == 1 && holders.first() != input.id) {
        result.message = kLoginTaken;
        return result;
    }
    QString stored;
    // The old password is asked for only when a new one is given. Blanks alone count as no new
    // password, and the stored hash then stays untouched.
    if (!newPassword.isEmpty()) {
        if (OpenBound(query, QStringLiteral("select PWD from BM_CZY where CZYID=:CZYID"), {{"CZYID", input.id}}) < 0)
            return result;
        // An operator row that has vanished gets the same answer as a wrong password.
        if (query.IsEmpty() || !CheckPassword(password, query.FieldByName(QStringLiteral("PWD")).AsString())) {
            result.message = QStringLiteral("原密码输入错误，请重新输入！");
            result.focus = OperatorField::Password;
            return result;
        }
        stored = HashPassword(newPassword);
        if (stored.isEmpty())
            return result;
    }
    QVariantMap params{{"CZYID", input.id}, {"NAME", name}, {"DLM", login}, {"QYBJ", input.enabled ? 1 : 0}};
    QString sql = QStringLiteral("set names gbk;update BM_CZY set CZYNAME=:NAME,CZYDLM=:DLM,QYBJ=:QYBJ");
    // The column and its parameter are added together, so the statement and the bound values match
    // in both cases.
    if (!stored.isEmpty()) {
        sql += QStringLiteral(",PWD=:PWD");
        params.insert(QStringLiteral("PWD"), stored);
    }
    sql += QStringLiteral(" where CZYID=:CZYID");
    if (!ExecSql(query, QStringLiteral("begin;")) || !ExecBound(query, sql, params))
        return result;
    // Without a new hash there is nothing to read back and a plain commit is enough.
    if (stored.isEmpty() ? !ExecSql(query, QStringLiteral("commit;")) : !commitPassword(query, input.id, stored))
        return result;
    result.saved = true;
    result.savedId = input.id;
    return result;
}

QString EmptyNewPasswordText()
{
    return QStringLiteral("新密码不能为空！");
}

PasswordChangeResult ChangeOwnPassword(TMySQLQuery &query, const QString &login, const QString &oldPassword,
                                       const QString &newPassword, const QString &confirmation)
{
    PasswordChangeResult result;
    if (OpenBound(query, QStringLiteral("select CZYID,PWD from BM_CZY where CZYDLM=:DLM"), {{"DLM", login}}) < 0)
        return result;
    // The codes are collected now because the update below reuses the query, and they are needed
    // afterwards to check the written rows.
    QStringList ids;
    bool matches = false;
    for (query.First(); !query.Eof(); query.Next()) {
        ids.append(query.FieldByName(QStringLiteral("CZYID")).AsString());
        if (ids.size() == 1)
            matches = CheckPassword(oldPassword.trimmed(), query.FieldByName(QStringLiteral("PWD")).AsString());
    }
    if (!matches) {
        result.message = QStringLiteral("旧密码输入错误！");
        return result;
    }
    // Both texts are compared trimmed, as the trimmed one is what gets hashed: "ab " and "ab"
    // agree.
    if (newPassword.trimmed() != confirmation.trimmed()) {
        result.message = QStringLiteral("新密码与确认密码不一致！");
        return result;
    }
    if (newPassword.trimmed().isEmpty()) {
        result.message = EmptyNewPasswordText();
        return result;
    }
    const QString stored = HashPassword(newPassword.trimmed());
    if (stored.isEmpty())
        return result;
    if (!ExecSql(query, QStringLiteral("begin;"))
        || !ExecBound(query, QStringLiteral("update BM_CZY set PWD=:PWD where CZYDLM=:DLM"),
                      {{"PWD", stored}, {"DLM", login}}))
        return result;
    // The update goes by login name, so each row it touched is read back. This loop takes all but
    // the last, which commitPassword checks before it commits: with three codes, the first two are
    // checked here and the third there.
    for (int i = 0; i + 1 < ids.size(); ++i) {
        try {
            if (!PasswordStoredWhole(query, ids[i], stored)) {
                rollback(query);
                ShowError(PasswordNotStoredText());
                return result;
            }
        } catch (const DbError &e) {
            rollback(query);
            ShowError(SqlErrorText(e));
            return result;
        }
    }
    // The old password can match only if a row was read, so ids has at least one entry and last()
    // is valid.
    if (!commitPassword(query, ids.last(), stored))
        return result;
    result.changed = true;
    result.message = QStringLiteral("密码修改成功！");
    return result;
}
