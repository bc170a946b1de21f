/*
 * Loads, edits and stores which menu items a role may use; BM_JSQX links roles to items and
 * BM_XTCD holds the menu itself. Loading fills two lists, the moves between them happen in memory,
 * and nothing reaches the database until SaveRoleRights writes both lists back. Saving only
 * switches rows that exist already, so the items a role can be given are settled when CreateRole
 * inserts them. The functions work on the caller's query, so a result is read out before the next
 * statement runs on it.
 */
#include "roles.h"

#include <algorithm>

#include <QVariantMap>

#include "adminsql.h"
#include "mysqlquery.h"
#include "publicfunctions.h"

namespace {

// MenuEntry compares by code alone, so a second row with the same code is dropped even if its name
// differs. The select behind this has no order, hence the sort.
QList<MenuEntry> readMenus(TMySQLQuery &query)
{
    QList<MenuEntry> items;
    for (query.First(); !query.Eof(); query.Next()) {
        MenuEntry item{query.FieldByName(QStringLiteral("CDBM")).AsInteger(),
                       query.FieldByName(QStringLiteral("CDMC")).AsString(),
                       query.FieldByName(QStringLiteral("CDX")).AsInteger()};
        if (!items.contains(item))
            items.append(item);
    }
    std::sort(items.begin(), items.end(), [](const MenuEntry &a, const MenuEntry &b) { return a.code < b.code; });
    return items;
}

// The role's items whose QYBJ matches the condition, with every top-level
// item; none when the role has no row.
QList<MenuEntry> roleMenus(TMySQLQuery &query, int roleCode, const QString &condition)
{
    // The condition lands in the first half only, so a top-level item comes back from the second
    // half whatever its own QYBJ is. It is pasted in as SQL text and must stay a fixed fragment;
    // the role code is bound.
    const QString sql = QStringLiteral(
        "set names gbk;select b.CDBM,b.CDMC,b.CDX from BM_JSQX a join BM_XTCD b on a.CDBM=b.CDBM "
        "where a.JSBM=:JSBM %1 "
        "union select CDBM,CDMC,CDX from BM_XTCD where CDX=CDBM and exists(select 1 from BM_JSQX where JSBM=:JSBM)");
    OpenBound(query, sql.arg(condition), {{"JSBM", roleCode}});
    return readMenus(query);
}

QString codeList(const QList<MenuEntry> &items)
{
    QStringList codes;
    for (const MenuEntry &item : items)
        codes.append(QString::number(item.code));
    return codes.join(',');
}

}  // namespace

QList<RoleRow> LoadRoles(TMySQLQuery &query)
{
    QList<RoleRow> roles;
    // A role spans several rows that repeat its name, and distinct folds them into one. A role
    // whose rows all have QYBJ 0 is not listed.
    OpenSql(query, QStringLiteral("set names gbk;select distinct JSBM,JSMC from BM_JSQX where QYBJ=1 order by JSBM"));
    for (query.First(); !query.Eof(); query.Next())
        roles.append({query.FieldByName(QStringLiteral("JSBM")).AsInteger(),
                      query.FieldByName(QStringLiteral("JSMC")).AsString()});
    return roles;
}

void LoadRoleMenus(TMySQLQuery &query, int roleCode, QList<MenuEntry> &notGranted, QList<MenuEntry> &granted)
{
    notGranted = roleMenus(query, roleCode, QStringLiteral("and a.QYBJ<>1"));
    granted = roleMenus(query, roleCode, QStringLiteral("and a.QYBJ=1"));
}

void LoadRoleMenusAllOneSide(TMySQLQuery &query, int roleCode, bool grant, QList<MenuEntry> &notGranted,
                             QList<MenuEntry> &granted)
{
    // The empty condition takes rows of either QYBJ. For a role with top-level item 10 and
    // children 11 and 12, granting gives 10, 11, 12 on the granted side and 10 on the other.
    QList<MenuEntry> all = roleMenus(query, roleCode, QString());
    QList<MenuEntry> tops;
    std::copy_if(all.begin(), all.end(), std::back_inserter(tops), [](const MenuEntry &m) { return m.isTop(); });
    granted = grant ? all : tops;
    notGranted = grant ? tops : all;
}

void MoveMenuItem(QList<MenuEntry> &from, QList<MenuEntry> &to, int index)
{
    if (index < 0 || index >= from.size())
        return;
    const MenuEntry item = from[index];
    // The items are collected first, because removing from the list while looping over it would
    // upset the loop. Choosing top-level item 10 collects its children 11 and 12 but not 10
    // itself.
    QList<MenuEntry> moving;
    if (item.isTop()) {
        for (const MenuEntry &m : from)
            if (!m.isTop() && m.top == item.code)
                moving.append(m);
    } else {
        moving.append(item);
    }
    for (const MenuEntry &m : moving) {
        from.removeAll(m);
        if (!to.contains(m))
            to.append(m);
    }
    std::sort(to.begin(), to.end(), [](const MenuEntry &a, const MenuEntry &b) { return a.code < b.code; });
}

bool SaveRoleRights(TMySQLQuery &query, int roleCode, const QString &name, const QList<MenuEntry> &notGranted,
                    const QList<MenuEntry> &granted)
{
    if (name.isEmpty()) {
        ShowInfo(QStringLiteral("角色名称不允许为空！"));
        return false;
    }
    const QVariantMap role{{"JSBM", roleCode}};
    // Codes are whole numbers of the lists, written as numbers.
    const QString setFlag = QStringLiteral("update BM_JSQX set QYBJ=%1 where JSBM=:JSBM and CDBM in (%2)");
    // The chain stops at the first failure, so the commit is reached only after the updates
    // succeed. An empty list is skipped because MySQL rejects "in ()". The granted update must
    // come second: a top-level item in both lists is set to 0, then to 1.
    if (!ExecSql(query, QStringLiteral("begin;"))
        || !ExecBound(query, QStringLiteral("set names gbk;update BM_JSQX set JSMC=:JSMC where JSBM=:JSBM"),
                      {{"JSBM", roleCode}, {"JSMC", name}})
        || (!notGranted.isEmpty() && !ExecBound(query, setFlag.arg(0).arg(codeList(notGranted)), role))
        || (!granted.isEmpty() && !ExecBound(query, setFlag.arg(1).arg(codeList(granted)), role))
        || !ExecSql(query, QStringLiteral("commit;")))
        return false;
    ShowInfo(QStringLiteral("保存成功"));
    return true;
}

QList<int> ParseMenuTags(const QString &tagList)
{
    QList<int> tags;
    // ",2000, 2100,2000,x" gives 2000 and 2100: empty parts are skipped, blanks trimmed, repeats
    // and non-numbers dropped.
    for (const QString &part : tagList.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int tag = part.trimmed().toInt(&ok);
        if (ok && !tags.contains(tag))
            tags.append(tag);
    }
    return tags;
}

int CreateRole(TMySQLQuery &query, const QString &name, const QString &unitTagList)
{
    const int code = NextRoleCode();
    QStringList codes{QStringLiteral("1"), QStringLiteral("2")};
    for (int tag : ParseMenuTags(unitTagList))
        codes.append(QString::number(tag));
    if (!ExecSql(query, QStringLiteral("begin;")))
        return 0;
    // A result of 0 has two meanings: with an active query no item matched and the work goes on,
    // with an inactive one the select failed.
    if (OpenSql(query, QStringLiteral("select CDBM from BM_XTCD where CDBM in (%1) order by CDBM").arg(codes.join(',')))
            == 0
        && !query.Active())
        return 0;
    // The codes are copied out before the inserts, which run on the same query object. If BM_XTCD
    // holds 1, 2 and 2000 but not 2100, they get XH 1, 2 and 3.
    QList<int> items;
    for (query.First(); !query.Eof(); query.Next())
        items.append(query.FieldByName(QStringLiteral("CDBM")).AsInteger());
    for (int i = 0; i < items.size(); ++i) {
        if (!ExecBound(query,
                       QStringLiteral("set names gbk;insert into BM_JSQX(JSBM,XH,JSMC,CDBM,QYBJ) "
                                      "values(:JSBM,:XH,:JSMC,:CDBM,1)"),
                       {{"JSBM", code}, {"XH", i + 1}, {"JSMC", name}, {"CDBM", items[i]}}))
            return 0;
    }
    return ExecSql(query, QStringLiteral("commit;")) ? code : 0;
}

bool RenameRole(TMySQLQuery &query, int roleCode, const QString &name)
{
    return ExecSql(query, QStringLiteral("begin;"))
           && ExecBound(query, QStringLiteral("set names gbk;update BM_JSQX set JSMC=:JSMC where JSBM=:JSBM"),
                        {{"JSBM", roleCode}, {"JSMC", name}})
           && ExecSql(query, QStringLiteral("commit;"));
}

bool DeleteRole(TMySQLQuery &query, int roleCode)
{
    if (OpenBound(query, QStringLiteral("select count(*) as N from BM_CZYQX where JSBM=:JSBM"), {{"JSBM", roleCode}})
        < 0)
        return false;
    if (query.FieldByName(QStringLiteral("N")).AsInteger() > 0) {
        ShowInfo(QStringLiteral("此角色已经被使用，不允许删除！请先去掉与操作员的关联关系！"));
        return false;
    }
    return ExecBound(query, QStringLiteral("delete from BM_JSQX where JSBM=:JSBM"), {{"JSBM", roleCode}});
}
