/*
 * Keeps tax templates and their lines: BDC_XMMBDYB holds the templates, BM_HYMB the lines, tied to
 * a template by MBBM. Both template kinds share one table: a nonzero HYBM is the code of a
 * withholding template, while HYBM 0 marks a project template, known by XMMBBM. Within a template,
 * a main tax line has its own number in ZSXH and a surcharge line has the number of its main tax
 * there; the checks on deleting and changing lines rest on this. A line goes through
 * CheckTemplateLine first, since SaveTemplateLine does not repeat those checks.
 */
#include "taxtemplates.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>

#include "adminsql.h"
#include "globals.h"
#include "mysqlquery.h"
#include "publicfunctions.h"

namespace {

// Template codes come from the database; "" stands for none (0).
qint64 codeOf(const QString &text)
{
    // Text that is not a whole number also gives 0, so callers treat 0 as no template or no
    // filter.
    return text.trimmed().toLongLong();
}

// A column the select did not return reads as empty text instead of being asked for, which lets
// readLines serve selects with different columns.
QString field(const TMySQLQuery &query, const char *name)
{
    const QString f = QString::fromLatin1(name);
    return query.HasField(f) ? query.FieldByName(f).AsString() : QString();
}

// The code column differs by template kind: HYBM for withholding, XMMBBM for project templates. A
// failed select gives an empty list, just as a table without matches does.
QList<TaxTemplate> readTemplates(TMySQLQuery &query, const char *codeField)
{
    QList<TaxTemplate> templates;
    if (!query.Active())
        return templates;
    for (query.First(); !query.Eof(); query.Next())
        templates.append({field(query, codeField), field(query, "XMMB")});
    return templates;
}

// Project lines come without YSJCBM, so their levelCode stays empty; withholding lines come
// without NSQX, so their periodName does.
QList<TemplateLine> readLines(TMySQLQuery &query)
{
    QList<TemplateLine> lines;
    if (!query.Active())
        return lines;
    for (query.First(); !query.Eof(); query.Next()) {
        TemplateLine l;
        l.xh = field(query, "XH");
        l.zsxh = field(query, "ZSXH");
        l.fsxh = field(query, "FSXH");
        l.itemCode = field(query, "ZSPMBM");
        l.itemName = field(query, "ZSPM");
        l.kindCode = field(query, "SZBM");
        l.kindName = field(query, "SZMC");
        l.rate = field(query, "SL");
        l.formulaCode = field(query, "JSGSBM");
        l.formulaName = field(query, "JSGS");
        l.levelCode = field(query, "YSJCBM");
        l.levelName = field(query, "YSJC");
        l.withholding = field(query, "DKDJBJ");
        l.periodName = field(query, "NSQX");
        lines.append(l);
    }
    return lines;
}

QList<CodeName> readCodeNames(TMySQLQuery &query)
{
    QList<CodeName> list;
    if (!query.Active())
        return list;
    for (query.First(); !query.Eof(); query.Next())
        list.append({query.Fields(0).AsString(), query.Fields(1).AsString()});
    return list;
}

}  // namespace

QList<TaxTemplate> LoadWithholdingTemplates(TMySQLQuery &query)
{
    OpenSql(query, QStringLiteral("set names gbk;select XMMB,HYBM from BDC_XMMBDYB where HYBM<>0 order by HYBM"));
    return readTemplates(query, "HYBM");
}

QList<TemplateLine> LoadTemplateLines(TMySQLQuery &query, const QString &templateCode)
{
    const QString sql = QStringLiteral(
        "set names gbk;select a.XH,a.ZSXH,a.FSXH,a.ZSPMBM,a.SL,a.JSGSBM,a.YSJCBM,a.DKDJBJ,"
        "ifnull(p.ZSPM,'') as ZSPM,ifnull(p.SZMC,'') as SZMC,ifnull(i.SZBM,'') as SZBM,"
        "ifnull(j.JSGS,'') as JSGS,ifnull(y.YSJC,'') as YSJC from BM_HYMB a "
        "left join (select i.ZSPMBM,i.ZSPM,k.ZSPM as SZMC from BM_ZSPM i join BM_ZSPM k on k.ZSPMBM=i.SZBM "
        "where i.QYBJ=1 and k.QYBJ=1) p on p.ZSPMBM=a.ZSPMBM "
        "left join BM_ZSPM i on i.ZSPMBM=a.ZSPMBM "
        "left join BDC_JSGSB j on j.JSGSBM=a.JSGSBM left join BM_YSJC y on y.YSJCBM=a.YSJCBM "
        "where a.MBBM=:MBBM order by cast(a.XH as unsigned),a.XH");
    OpenBound(query, sql, {{"MBBM", codeOf(templateCode)}});
    return readLines(query);
}

QList<TaxTemplate> LoadProjectTemplates(TMySQLQuery &query)
{
    OpenSql(query, QStringLiteral("set names gbk;select XMMB,XMMBBM from BDC_XMMBDYB where HYBM=0 and QYBJ=1 "
                                  "order by XMMBBM"));
    return readTemplates(query, "XMMBBM");
}

QList<TemplateLine> LoadProjectTemplateLines(TMySQLQuery &query, const QString &templateCode)
{
    // Unlike the withholding select, the item and its enabled kind are inner joins, so a line
    // lacking either is left out, as is a line whose own QYBJ is not 1. The item's own QYBJ is not
    // tested.
    const QString sql = QStringLiteral(
        "set names gbk;select a.XH,a.ZSXH,a.FSXH,a.ZSPMBM,i.ZSPM,k.ZSPMBM as SZBM,k.ZSPM as SZMC,"
        "ifnull(y.YSJC,'') as YSJC,a.DKDJBJ,a.SL,ifnull(n.NSQX,'') as NSQX,a.JSGSBM,ifnull(j.JSGS,'') as JSGS "
        "from BM_HYMB a join BM_ZSPM i on i.ZSPMBM=a.ZSPMBM join BM_ZSPM k on k.ZSPMBM=i.SZBM and k.QYBJ=1 "
        "left join BM_YSJC y on y.YSJCBM=a.YSJCBM left join BDC_NSQXB n on n.NSQXBM=a.NSQXBM "
        "left join BDC_JSGSB j on j.JSGSBM=a.JSGSBM "
        "where a.MBBM=:MBBM and a.QYBJ=1 order by cast(a.XH as unsigned),a.XH");
    OpenBound(query, sql, {{"MBBM", codeOf(templateCode)}});
    return readLines(query);
}

qint64 CreateWithholdingTemplate(TMySQLQuery &query, const QString &name)
{
    // The new code goes into HYBM and XMMBBM is set to 0, which is what makes the row a
    // withholding template. The caller gets the code back, or 0 when the insert failed.
    const qint64 code = NextTemplateCode();
    const bool ok = ExecBound(query,
                              QStringLiteral("set names gbk;insert into BDC_XMMBDYB(HYBM,XMMBBM,XMMB,XMLBBM,SWJBM,CZRQ,"
                                             "CZYBM) values(:HYBM,0,:XMMB,0,0,:CZRQ,:CZYBM)"),
                              {{"HYBM", code},
                               {"XMMB", name.trimmed()},
                               {"CZRQ", DateToInt(QDate::currentDate())},
                               {"CZYBM", codeOf(OperatorId)}});
    return ok ? code : 0;
}

bool RenameWithholdingTemplate(TMySQLQuery &query, const QString &templateCode, const QString &name)
{
    // Without this test a blank code would become HYBM 0, and the update would rename every
    // project template at once.
    if (codeOf(templateCode) == 0)
        return false;
    return ExecBound(query, QStringLiteral("set names gbk;update BDC_XMMBDYB set XMMB=:XMMB where HYBM=:HYBM"),
                     {{"HYBM", codeOf(templateCode)}, {"XMMB", name.trimmed()}});
}

bool DeleteWithholdingTemplate(TMySQLQuery &query, const QString &templateCode)
{
    // HYBM 0 marks every project template: never a withholding one to delete.
    const qint64 code = codeOf(templateCode);
    if (code == 0)
        return false;
    // The lines and the template go together: the chain stops at the first failure, so the commit
    // is not reached unless both deletes succeeded.
    return ExecSql(query, QStringLiteral("begin;"))
           && ExecBound(query, QStringLiteral("delete from BM_HYMB where MBBM=:HYBM"), {{"HYBM", code}})
           && ExecBound(query, QStringLiteral("delete from BDC_XMMBDYB where HYBM=:HYBM"), {{"HYBM", code}})
           && ExecSql(query, QStringLiteral("commit;"));
}

bool LineHasSurcharges(TMySQLQuery &query, const QString &templateCode, const QString &xh)
{
    if (OpenBound(query, QStringLiteral("select count(*) as N from BM_HYMB where MBBM=:MBBM and ZSXH=:XH and XH<>:XH"),
                  {{"MBBM", codeOf(templateCode)}, {"XH", xh}})
        <= 0)
        return false;
    return query.FieldByName(QStringLiteral("N")).AsInteger() > 0;
}

bool DeleteTemplateLine(TMySQLQuery &query, const QString &templateCode, const QString &xh)
{
    // Deleting a main line first would leave surcharge lines whose ZSXH names a line that is gone,
    // so its surcharges have to be removed or pointed elsewhere beforehand.
    if (LineHasSurcharges(query, templateCode, xh)) {
        ShowWarning(QStringLiteral("当前主税存在附加税，请先把附加税的主税是当前税种的附加税先清除掉！"));
        return false;
    }
    return ExecBound(query, QStringLiteral("delete from BM_HYMB where MBBM=:MBBM and XH=:XH"),
                     {{"MBBM", codeOf(templateCode)}, {"XH", xh}});
}

int NextTemplateLineNo(TMySQLQuery &query, const QString &templateCode)
{
    if (OpenBound(query, QStringLiteral("select max(cast(XH as unsigned)) as N from BM_HYMB where MBBM=:MBBM"),
                  {{"MBBM", codeOf(templateCode)}})
        <= 0)
        return 1;
    return query.FieldByName(QStringLiteral("N")).AsInteger() + 1;
}

// The list must hold at least one code, since MySQL rejects "in ()". The formulas come back sorted
// by code, not in the order asked for.
QList<CodeName> LoadFormulas(TMySQLQuery &query, const QList<int> &codes)
{
    QStringList list;
    for (int code : codes)
        list.append(QString::number(code));
    OpenSql(query, QStringLiteral("set names gbk;select JSGSBM,JSGS from BDC_JSGSB where JSGSBM in (%1) order by JSGSBM")
                       .arg(list.join(',')));
    return readCodeNames(query);
}

QList<CodeName> LoadTaxKinds(TMySQLQuery &query)
{
    // Kinds and items share BM_ZSPM, and a kind is a code divisible by 10000: 30000 is a kind,
    // 30001 an item. This text must not be passed through QString::arg, which would take the "%10"
    // in it for a place marker.
    OpenSql(query, QStringLiteral("set names gbk;select ZSPMBM,ZSPM from BM_ZSPM where QYBJ=1 and ZSPMBM%10000=0 "
                                  "order by ZSPMBM"));
    return readCodeNames(query);
}

QList<TaxItem> LoadTaxItems(TMySQLQuery &query, const QString &kindCode)
{
    // A blank kind code becomes 0, which switches the kind filter off and lists the items of every
    // enabled kind. Items under a disabled kind are dropped by the join.
    const QString sql = QStringLiteral(
        "set names gbk;select a.ZSPMBM,a.ZSPM,a.SZBM,a.SL,a.YSJCBM from BM_ZSPM a "
        "join BM_ZSPM k on k.ZSPMBM=a.SZBM and k.QYBJ=1 and k.ZSPMBM%10000=0 "
        "where a.ZSPMBM%10000<>0 and (:SZBM=0 or a.SZBM=:SZBM) order by a.ZSPMBM");
    OpenBound(query, sql, {{"SZBM", codeOf(kindCode)}});
    QList<TaxItem> items;
    if (!query.Active())
        return items;
    for (query.First(); !query.Eof(); query.Next())
        items.append({field(query, "ZSPMBM"), field(query, "ZSPM"), field(query, "SZBM"), field(query, "SL"),
                      field(query, "YSJCBM")});
    return items;
}

QString BudgetLevelName(TMySQLQuery &query, const QString &levelCode)
{
    // An unknown level and a database error both give an empty name; the field is read only once a
    // row is known to be there.
    if (OpenBound(query, QStringLiteral("set names gbk;select YSJC from BM_YSJC where YSJCBM=:YSJCBM"),
                  {{"YSJCBM", codeOf(levelCode)}})
        <= 0)
        return QString();
    return query.FieldByName(QStringLiteral("YSJC")).AsString();
}

// Returns the first failed check as the message and the name of the control concerned; an empty
// result means the line may be saved. The check that needs the database comes last, after the
// cheap ones on the input.
LineCheck CheckTemplateLine(TMySQLQuery &query, const TemplateLineInput &line)
{
    if (line.kindCode.isEmpty())
        return {QStringLiteral("税种名称不允许为空！"), QStringLiteral("cbb_SZMC")};
    if (line.itemCode.isEmpty())
        return {QStringLiteral("税目名称不允许为空！"), QStringLiteral("cbb_SMMC")};
    if (line.formulaCode.isEmpty())
        return {QStringLiteral("计算公式不允许为空！"), QStringLiteral("cbb_JSGS")};
    if (line.rate.trimmed().isEmpty())
        return {QStringLiteral("税率不允许为空！"), QStringLiteral("edt_SL")};
    if (line.levelName.trimmed().isEmpty())
        return {QStringLiteral("预算级次不允许为空！"), QStringLiteral("edt_ysjc")};
    if (!line.main && line.mainXh.trimmed().isEmpty())
        return {QStringLiteral("主税序号不允许为空！"), QStringLiteral("cbb_ZSXH")};
    // A main tax that surcharges point at stays a main tax.
    if (line.mode == 2 && !line.main && LineHasSurcharges(query, line.templateCode, line.xh))
        return {QStringLiteral("当前主税存在附加税，请先把附加税的主税是当前税种的附加税先清除掉！"),
                QStringLiteral("cbb_ZSZBJ")};
    return {};
}

bool SaveTemplateLine(TMySQLQuery &query, const TemplateLineInput &line)
{
    // Mode 1 takes the next free number; any other mode keeps the number given, which the update
    // uses to find its row.
    const QString xh =
        line.mode == 1 ? QString::number(NextTemplateLineNo(query, line.templateCode)) : line.xh.trimmed();
    QVariantMap values{{"MBBM", codeOf(line.templateCode)},
                       {"XH", xh},
                       {"ZSPMBM", line.itemCode},
                       {"YSJCBM", line.levelCode},
                       {"SL", line.rate.trimmed()},
                       {"JSGSBM", line.formulaCode},
                       {"DFJSBJ", line.main ? 1 : 0},
                       {"ZSXH", line.main ? xh : FirstWord(line.mainXh)},
                       {"FSXH", line.main ? QStringLiteral("0") : xh}};
    // Both statements use the same nine bound values. The insert also sets NSQXBM and BL to 1,
    // which the update leaves as stored, while DKDJBJ is put to 0 by either.
    const QString sql =
        line.mode == 1
            ? QStringLiteral("insert into BM_HYMB(MBBM,XH,ZSPMBM,YSJCBM,DKDJBJ,SL,JSGSBM,DFJSBJ,ZSXH,FSXH,NSQXBM,BL) "
                             "values(:MBBM,:XH,:ZSPMBM,:YSJCBM,0,:SL,:JSGSBM,:DFJSBJ,:ZSXH,:FSXH,1,'1')")
            : QStringLiteral("update BM_HYMB set ZSPMBM=:ZSPMBM,YSJCBM=:YSJCBM,DKDJBJ=0,SL=:SL,JSGSBM=:JSGSBM,"
                             "DFJSBJ=:DFJSBJ,ZSXH=:ZSXH,FSXH=:FSXH where MBBM=:MBBM and XH=:XH");
    return ExecBound(query, sql, values);
}
