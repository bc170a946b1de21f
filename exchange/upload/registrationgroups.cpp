/*
 * Builds the SQL that lists and detects registration data waiting for upload, applies the rules
 * for ticking its groups, and stages one group at a time. listParts describes groups 0 to 6 as
 * table, text and condition, and both the list and the pending check are put together from it.
 * stagers gives groups 0 to 7 an ordered list of functions, which StageRegistrationGroup runs
 * until one returns false. Before that it moves the change log from state 2 to state 3, and the
 * selects that look into the log depend on this.
 */
#include "registrationgroups.h"

#include <functional>
#include <memory>

#include <QStringList>

#include "datamodule.h"
#include "mysqlquery.h"
#include "uploadstaging.h"

namespace {

// One table's share of a pending list: the rows of from that meet where, shown
// by text.
struct ListPart {
    // from may carry an alias and joins, and then text and where have to use those names. where
    // may hold a bare "or", so it has to stand alone: an "and" put behind it would bind to its
    // last term only.
    QString from;
    QString text;
    QString where;
};

// The change log still holds the row of table (state 2 or 3 when waiting, 3
// when staged). The row key is the concatenation of the table's key columns.
QString inChangeLog(const QString &table, const QString &logName, const QString &states)
{
    // A table without key columns cannot be matched with the log. The condition "0" is false, so
    // "CSBJ=2 or 0" leaves just the row's own state to decide.
    const QString keys = GetKeyColumnList(table);
    if (keys.isEmpty())
        return QStringLiteral("0");
    // The log name is passed apart from the table name because some entries are written in another
    // case, such as 'bdc_swdjzb' for BDC_SWDJZB. With key columns A and B, the row matches a log
    // entry whose NM is concat(A,B).
    return QStringLiteral("exists(select 1 from BDC_DJBGQKB g where g.BGBM='%1' and g.CSBJ in (%2) and g.NM=concat(%3))")
        .arg(logName, states, keys);
}

// The invoices to send: issued (KPBJ 3) or supplementary (BLBJ 1), waiting
// (CSBJ 2), and not the old invoice of a re-issue link.
const QString kInvoicesToSend = QStringLiteral(
    "z.CSBJ=2 and (z.KPBJ=3 or z.BLBJ=1) and not exists(select 1 from bdc_jzfpdeck d where d.FPHM_Y=z.FPHM and "
    "d.FPBM_Y=z.FPBM and d.ZGBM_Y=z.ZGBM)");

// The list and the pending check both come from these parts, so a condition changed here changes
// both. It should stay in step with what stagers sends for the same group. A number outside 0 to 6
// gives no parts.
QList<ListPart> listParts(int group)
{
    switch (group) {
    case 0:
        return {{QStringLiteral("BDC_SWDJZB"), QStringLiteral("concat('企业:',BDC_SWDJZB.QYMC)"),
                 QStringLiteral("BDC_SWDJZB.CSBJ=2 or ") +
                     inChangeLog(QStringLiteral("BDC_SWDJZB"), QStringLiteral("bdc_swdjzb"), QStringLiteral("2,3"))},
                {QStringLiteral("BDC_ZRRXXB"), QStringLiteral("concat('自然人:',BDC_ZRRXXB.XM)"),
                 QStringLiteral("BDC_ZRRXXB.CSBJ=2 or ") +
                     inChangeLog(QStringLiteral("BDC_ZRRXXB"), QStringLiteral("bdc_zrrxxb"), QStringLiteral("2,3"))}};
    // State 3 is listed along with 2, so rows that were staged but have not moved on still show as
    // waiting.
    case 1:
        return {{QStringLiteral("bdc_scfphm"), QStringLiteral("concat('删除发票: ',FPHM)"), QStringLiteral("CSBJ in (2,3)")},
                {QStringLiteral("bdc_xgfphm"), QStringLiteral("concat('修改发票: ',FPHM)"), QStringLiteral("CSBJ in (2,3)")}};
    case 2:
        return {{QStringLiteral("BDC_JZXMDJB"), QStringLiteral("concat('建设项目:',BDC_JZXMDJB.JZXMMC)"),
                 QStringLiteral("BDC_JZXMDJB.CSBJ=2 or ") +
                     inChangeLog(QStringLiteral("BDC_JZXMDJB"), QStringLiteral("BDC_JZXMDJB"), QStringLiteral("2,3"))}};
    // The log is matched by xmnm alone, so each plan row of a logged project gives its own line
    // with the same text.
    case 3:
        return {{QStringLiteral("bdc_xmskjhqkb a"), QStringLiteral("'项目收款计划'"),
                 QStringLiteral("exists(select 1 from BDC_DJBGQKB g where g.BGBM='bdc_xmskjhqkb' and g.CSBJ in (2,3) "
                                "and g.NM=a.xmnm)")}};
    case 4:
        return {{QStringLiteral("BDC_FCDJB"), QStringLiteral("concat('房产:',BDC_FCDJB.FH)"),
                 QStringLiteral("BDC_FCDJB.CSBJ=2 or ") +
                     inChangeLog(QStringLiteral("BDC_FCDJB"), QStringLiteral("BDC_FCDJB"), QStringLiteral("2,3"))}};
    // The left joins keep an invoice in the list even when its type or code is not in the lookup
    // tables. ifnull is needed there because concat gives NULL as soon as one part is NULL; with
    // it the brackets are just empty.
    case 5:
        return {{QStringLiteral("FP_BDC_ZB z left join bm_pjbm k on k.PJLX=1 and k.PJBM=z.FPBM "
                                "left join bm_pzzgb s on s.PJLXBM=1 and s.PJBM=z.FPBM and s.PJZGBM=z.ZGBM"),
                 QStringLiteral("concat('发票 [',ifnull(k.PJMC,''),'] 代码 [',ifnull(s.PJDM,''),']号码 [',z.FPHM,']')"),
                 kInvoicesToSend},
                {QStringLiteral("bdc_jzfpdeck"), QStringLiteral("concat('等额重开发票',FPHM_Y)"), QStringLiteral("CSBJ in (2,3)")},
                {QStringLiteral("JC_WTLRD_BD"), QStringLiteral("'稽查补开信息'"), QStringLiteral("CSBJ in (2,3)")},
                {QStringLiteral("BDC_QTWKPBKYE"), QStringLiteral("'其他未开票补开信息'"), QStringLiteral("CSBJ in (2,3)")}};
    // Only state 2 counts here, the same condition that the staging of group 6 uses.
    case 6:
        return {{QStringLiteral("ZS_BDC_FXMNSMX"), QStringLiteral("'征收补录信息'"), QStringLiteral("BLBJ=1 and CSBJ=2")}};
    default:
        return {};
    }
}

// The invoice of a row of table (its FPHM, FPBM, ZGBM) is one of z's.
QString invoiceOf(const QString &row)
{
    // The argument is the alias of the inner table, and the surrounding statement has to call the
    // invoice header z. For "m" the result starts with m.FPHM=z.FPHM. All three columns together
    // identify the invoice.
    return QStringLiteral("%1.FPHM=z.FPHM and %1.FPBM=z.FPBM and %1.ZGBM=z.ZGBM").arg(row);
}

// The new invoice z of a staged re-issue link d.
const QString kReissueLink = QStringLiteral(
    "exists(select 1 from bdc_jzfpdeck d where d.CSBJ=3 and d.FPHM_X=z.FPHM and d.FPBM_X=z.FPBM and d.ZGBM_X=z.ZGBM)");

// The invoice header record: hjsk is the tax the record carries.
QString invoiceHeaderSelect(const QString &hjsk, const QString &from, const QString &where)
{
    // Gives one record for each invoice, however many lines or parties it has: the total and the
    // name for FKFBJ 1 come from subqueries, and the join on the FKFBJ 0 party is held to its
    // lowest XH. The total is 0 when there are no lines. When that party has a QYNM_FKF, the
    // record takes '80' and the NSRSBH from BDC_SWDJZB; otherwise it takes the party's own
    // ZJLXBM_FKF and ZJH_FKF. from has to name the header table z.
    return QStringLiteral(
               "select z.FPHM,z.FPBM,z.ZGBM,z.XMLB,z.KPBJ,z.ZFRQ,z.ZFR,z.ZFBJ,z.SKM,z.BLBJ,z.CZRQ,z.CZYBM,z.SBH,"
               "(select max(f.MC) from FP_BDC_JYFXX f where %1 and f.FKFBJ=1) FKFMC,"
               "(select ifnull(sum(ifnull(m.JE,0)),0) from fp_bdc_pmmx m where %2) HEJE,"
               "%3 HJSK,"
               "if(ifnull(p.QYNM_FKF,'')<>'','80',p.ZJLXBM_FKF) ZJLXBM_SKF,"
               "if(ifnull(p.QYNM_FKF,'')<>'',(select s.NSRSBH from BDC_SWDJZB s where s.QYNM=p.QYNM_FKF limit 1),"
               "p.ZJH_FKF) ZJH_SKF,"
               "p.MC SKFMC "
               "from %4 left join FP_BDC_JYFXX p on %5 and p.FKFBJ=0 and p.XH=(select min(q.XH) from FP_BDC_JYFXX q "
               "where %6 and q.FKFBJ=0) where %7 order by z.FPBM,z.ZGBM,z.FPHM")
        .arg(invoiceOf(QStringLiteral("f")), invoiceOf(QStringLiteral("m")), hjsk, from, invoiceOf(QStringLiteral("p")),
             invoiceOf(QStringLiteral("q")), where);
}

// Shared by both 700054 selects of group 5, so their records have the same columns in the same
// order. The line table has to be called m.
const QString kLineColumns = QStringLiteral(
    "m.FPHM,m.FPBM,m.ZGBM,m.XH,m.XMNM,m.FCNM,m.JSXMBM,m.KXXZBM,m.MJLXSX,m.MJ,m.DJ,m.JE,m.SPH,m.PZBM,m.ZGBM_ZG,m.SE,m.FCSX");
// The same for the two 700055 selects; the party table has to be called f.
const QString kPartyColumns =
    QStringLiteral("f.FPHM,f.FPBM,f.ZGBM,f.XH,f.QYNM_FKF,f.ZJH_FKF,f.ZJLXBM_FKF,f.MC,f.FKFBJ,f.ZBRBJ,f.BL");

// Ends with "where ", so that groups 4 and 7 can each add their own condition. The '' columns keep
// places in the record that no house column fills.
const QString kHouseSelect = QStringLiteral(
    "select FCNM,'','','',FCLXBM,DZBM,FH,JZMJ,ZXRQ,CZYBM_ZX,'',BDCXMNM,'','','',CZRQ_FCBGB,'','',FCSX,CZYBM,CZRQ "
    "from BDC_FCDJB where ");
const QString kHouseChangeSelect =
    QStringLiteral("select CZRQ,FCNM,XH,QYNM,ZJH,ZJLXBM,HDCZFSBM,ZRFBJ,FCBL,HTLBBM,HTBH,ZRJG,MC from BDC_FCBGB where ");

using Stager = std::function<bool()>;

// Only prepares the work; the select runs when the returned function is called. The SQL is copied
// into the function, but the other arguments are kept as bare pointers, so they have to be string
// literals. enterprise, project and house name result columns, several of them separated by
// commas, as in "QYNM_JSDW,QYNM_SGDW".
Stager bySelect(const QString &select, const char *type, const char *enterprise = "", const char *project = "",
             const char *house = "")
{
    return [=] {
        return StageQueryRows(select, QString::fromLatin1(type), QString::fromLatin1(enterprise),
                              QString::fromLatin1(project), QString::fromLatin1(house));
    };
}

// For tables staged under their own name; only rows in state 2 are taken.
Stager byTable(const char *name, const char *enterprise = "", const char *project = "")
{
    return [=] {
        return StageTableRows(QString::fromLatin1(name), QStringLiteral("CSBJ=2"), QString::fromLatin1(enterprise),
                              QString::fromLatin1(project), QString());
    };
}

// The query is held by reference, so it has to live until the function has run. The function
// returns true or throws, so a failing statement ends the staging through the exception handlers.
Stager statement(TMySQLQuery &q, const QString &sql)
{
    return [&q, sql] {
        q.Close();
        q.SetSQL(sql);
        q.ExecSQL();
        return true;
    };
}

// Building the list touches no data; the order in the list is the order of execution. Where a
// statement moves rows from state 2 to 3, it has to stand before the select that reads state 3, or
// that select would miss the new rows.
QList<Stager> stagers(int group, TMySQLQuery &q)
{
    switch (group) {
    case 0:
        return {byTable("BDC_SWDJZB"), byTable("BDC_ZRRXXB")};
    case 1:
        // Both tables are moved to state 3 in one call, ahead of the two selects that read them.
        return {statement(q, QStringLiteral("update bdc_scfphm set csbj=3 where csbj=2;update bdc_xgfphm set csbj=3 where csbj=2 ")),
                bySelect(QStringLiteral("SELECT FPBM,ZGBM,FPHM,XMLB from bdc_scfphm where CSBJ=3"), "500051"),
                bySelect(QStringLiteral("SELECT fphm,fpbm,zgbm,xh,mj,dj from bdc_xgfphm where csbj=3"), "500012")};
    case 2:
        return {byTable("BDC_JZXMDJB", "QYNM_JSDW,QYNM_SGDW", "JZXMNM_ZBGC,JZXMNM_SJ,JSXMNM")};
    case 3:
        // Depends on the log having been moved to state 3 before the stagers run. Entries left at
        // 3 by an earlier run are picked up again.
        return {bySelect(QStringLiteral("select xmnm,CZRQ_DS,CZYBM_DS,SBH_DS,XH,XMLBBM,FKRQ,JE,CZRQ,CZYBM,SBH,ZXRQ,ZXRBM "
                                     "from bdc_xmskjhqkb a where exists(select 1 from BDC_DJBGQKB g where g.NM=a.xmnm "
                                     "and g.CSBJ=3 and g.BGBM='bdc_xmskjhqkb')"),
                      "500010")};
    case 4:
        // Houses are sent first, then their change records. The log key of a change record is
        // CZRQ, FCNM and XH joined without a separator, so the concat has to keep that order.
        return {bySelect(kHouseSelect + QStringLiteral("CSBJ=2 or exists(select 1 from BDC_DJBGQKB g where "
                                                    "g.BGBM='BDC_FCDJB' and g.CSBJ=3 and g.NM=BDC_FCDJB.FCNM)"),
                      "500006"),
                bySelect(kHouseChangeSelect +
                          QStringLiteral("CSBJ=2 or exists(select 1 from BDC_DJBGQKB g where g.BGBM='BDC_FCBGB' and "
                                         "g.CSBJ=3 and g.NM=concat(BDC_FCBGB.CZRQ,BDC_FCBGB.FCNM,BDC_FCBGB.XH))"),
                      "500009", "QYNM", "", "FCNM")};
    case 5: {
        // The %1 is left open here and filled further down with the match for m or f. This way the
        // lines and parties sent are those of the invoices chosen by kInvoicesToSend in the header
        // select.
        const QString toSend = QStringLiteral("exists(select 1 from FP_BDC_ZB z where %1 and ") + kInvoicesToSend +
                               QStringLiteral(")");
        // The same pattern for the new invoices of re-issue links. kReissueLink asks for a link in
        // state 3, so selects built on it find newly entered links only after the update of
        // bdc_jzfpdeck in the list below.
        const QString reissued = QStringLiteral("exists(select 1 from FP_BDC_ZB z where %1 and ") + kReissueLink +
                                 QStringLiteral(")");
        // The invoices of kInvoicesToSend go first as header, lines and parties, followed by the
        // BDC_YSKZXSDYB rows. Then the re-issue links are moved to state 3 and sent, and the new
        // invoices of those links follow under the same three record types. JC_WTLRD_BD and
        // BDC_QTWKPBKYE come last, each moved to state 3 just before it is read.
        return {
            bySelect(invoiceHeaderSelect(QStringLiteral("0"), QStringLiteral("FP_BDC_ZB z"), kInvoicesToSend), "700053"),
            bySelect(QStringLiteral("select ") + kLineColumns + QStringLiteral(" from fp_bdc_pmmx m where ") +
                      toSend.arg(invoiceOf(QStringLiteral("m"))) + QStringLiteral(" order by m.FPBM,m.ZGBM,m.FPHM,m.XH"),
                  "700054", "", "XMNM", "FCNM"),
            bySelect(QStringLiteral("select ") + kPartyColumns + QStringLiteral(" from FP_BDC_JYFXX f where ") +
                      toSend.arg(invoiceOf(QStringLiteral("f"))) + QStringLiteral(" order by f.FPBM,f.ZGBM,f.FPHM,f.XH"),
                  "700055", "QYNM_FKF"),
            bySelect(QStringLiteral("select y.FPHM_XS,y.FPBM_XS,y.ZGBM_XS,y.XH_XS,y.XH,y.FPHM_YS,y.FPBM_YS,y.ZGBM_YS,"
                                 "y.XH_YS,y.JE from BDC_YSKZXSDYB y where exists(select 1 from fp_bdc_pmmx m join "
                                 "FP_BDC_ZB z on m.FPHM=z.FPHM and m.FPBM=z.FPBM and m.ZGBM=z.ZGBM where "
                                 "m.FPHM=y.FPHM_XS and m.FPBM=y.FPBM_XS and m.ZGBM=y.ZGBM_XS and m.XH=y.XH_XS and "
                                 "m.KXXZBM>=30 and z.ZFBJ<>1 and (z.KPBJ=3 or z.BLBJ=1) and z.CSBJ=2)"),
                  "700056"),
            statement(q, QStringLiteral("update bdc_jzfpdeck set csbj=3 where csbj=2;")),
            bySelect(QStringLiteral("select fphm_y,fpbm_y,zgbm_y,czrq,fphm_x,fpbm_x,zgbm_x from bdc_jzfpdeck where csbj=3"),
                  "500011"),
            // The tax of a re-issued invoice is the levy of the invoice it replaces.
            bySelect(invoiceHeaderSelect(
                      QStringLiteral("(select ifnull(sum(ifnull(n.YZSJ,0)),0) from ZS_BDC_FXMNSMX n join bdc_jzfpdeck d "
                                     "on n.FPHM=d.FPHM_Y and n.FPBM=d.FPBM_Y and n.ZGBM=d.ZGBM_Y where d.CSBJ=3 and "
                                     "d.FPHM_X=z.FPHM and d.FPBM_X=z.FPBM and d.ZGBM_X=z.ZGBM)"),
                      QStringLiteral("FP_BDC_ZB z"),
                      QStringLiteral("z.CSBJ=2 and z.ZFBJ<>1 and ") + kReissueLink),
                  "700053"),
            bySelect(QStringLiteral("select ") + kLineColumns + QStringLiteral(" from fp_bdc_pmmx m where ") +
                      reissued.arg(invoiceOf(QStringLiteral("m"))) +
                      QStringLiteral(" order by m.FPBM,m.ZGBM,m.FPHM,m.XH"),
                  "700054", "", "XMNM", "FCNM"),
            bySelect(QStringLiteral("select ") + kPartyColumns + QStringLiteral(" from FP_BDC_JYFXX f where ") +
                      reissued.arg(invoiceOf(QStringLiteral("f"))) +
                      QStringLiteral(" order by f.FPBM,f.ZGBM,f.FPHM,f.XH"),
                  "700055", "QYNM_FKF"),
            statement(q, QStringLiteral("update JC_WTLRD_BD set csbj=3 where csbj=2;")),
            bySelect(QStringLiteral("SELECT XLH_FZBH,XH,XMLBBM,XLH_BDBH,XMJE,XMYE,ZFRQ,CZYBM_ZFR FROM JC_WTLRD_BD WHERE CSBJ=3"),
                  "500015"),
            statement(q, QStringLiteral("update BDC_QTWKPBKYE set csbj=3 where csbj=2;")),
            bySelect(QStringLiteral("SELECT CZRQ_MX,CZYBM_MX,SBH_MX,XH_MX,XH,XMLBBM,XMNM,XMJE,XMYE,ZFRQ,CZYBM_ZFR FROM "
                                 "BDC_QTWKPBKYE WHERE CSBJ=3"),
                  "500016")};
    }
    case 6:
        return {bySelect(QStringLiteral("select CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,FCLXBM,KFDTMJ,KSMJ,BQWSMJ,TDDJBM,"
                                     "YSSR,ZZL,SL,SSKCXS,KCS,YJS,YZSJ,JMS,DJS,CZRQ_ZS,QYNM_ZS,SBH_ZS,XH_ZS,JSBJ,BLBJ "
                                     "from ZS_BDC_FXMNSMX where BLBJ=1 and CSBJ=2"),
                      "700057", "QYNM_ZS", "XMNM")};
    // This group has no entry in listParts, so it gives no list text and no pending check; it can
    // only be staged. It takes the projects with GCLXBM 2 that occur on a line of an invoice in
    // state 2, then houses and house changes by their own state alone, without the change log that
    // group 4 also looks at.
    case 7:
        return {bySelect(QStringLiteral(
                          "select JZXMNM,CZRQ,JZXMBM_CZYBM_DS,JZXMBM_SBH_DS,JZXMMC,XMLXBM,XMZTBM,DZ,CZFPBM,KGSJ,JGSJ,"
                          "XMYTBM,XMYS,JZMJ,GCLXBM,CBFSBM,JZXMNM_ZBGC,JZXMNM_SJ,QYNM_JSDW,QYNM_SGDW,WJZFFDW,WJZHM,"
                          "DWBM_SGXKZ,SGZBH,JSXMNM,GCJSHZWH,JGGCJK,SWJBM,XMLBBM,XMMBBM,XMMBZZRQ,JSFSBM,NSRSBH_JSDW,"
                          "JSDW,NSRSBH_SGDW,SGDW from BDC_JZXMDJB j where j.GCLXBM=2 and exists(select 1 from "
                          "fp_bdc_pmmx m join FP_BDC_ZB z on m.FPHM=z.FPHM and m.FPBM=z.FPBM and m.ZGBM=z.ZGBM "
                          "where m.XMNM=j.JZXMNM and z.CSBJ=2)"),
                      "500005", "QYNM_JSDW,QYNM_SGDW", "JZXMNM_ZBGC,JZXMNM_SJ,JSXMNM"),
                bySelect(kHouseSelect + QStringLiteral("CSBJ=2"), "500006"),
                bySelect(kHouseChangeSelect + QStringLiteral("CSBJ=2"), "500009", "QYNM", "", "FCNM")};
    default:
        return {};
    }
}

}  // namespace

// Joins the selects of the group's parts into one list with the column QYBG. "union all" keeps
// equal texts, so rows with a fixed text each stay a line of their own. A group without parts
// gives an empty string.
QString RegistrationGroupListSql(int group)
{
    QStringList selects;
    for (const ListPart &part : listParts(group))
        selects << QStringLiteral("select %1 QYBG from %2 where %3").arg(part.text, part.from, part.where);
    return selects.join(QStringLiteral(" union all "));
}

// Asks with exists, so the server can stop at the first row found. For group 6 the result is
// "select (exists(select 1 from ZS_BDC_FXMNSMX where BLBJ=1 and CSBJ=2)) PENDING", which gives one
// row with 1 or 0.
QString RegistrationGroupPendingSql(int group)
{
    QStringList checks;
    for (const ListPart &part : listParts(group))
        checks << QStringLiteral("exists(select 1 from %1 where %2)").arg(part.from, part.where);
    // Without this the text would become "select () PENDING", which is not valid SQL.
    if (checks.isEmpty())
        return QString();
    return QStringLiteral("select (") + checks.join(QStringLiteral(") or (")) + QStringLiteral(") PENDING");
}

namespace {

// The group needs at least one entry in listParts, since an empty statement would be opened
// otherwise. The query is closed before and after, so it can be used again for the next group.
bool groupPending(TMySQLQuery &query, int group)
{
    query.Close();
    query.SetSQL(RegistrationGroupPendingSql(group));
    query.Open();
    const bool pending = !query.IsEmpty() && query.Fields(0).AsInteger() != 0;
    query.Close();
    return pending;
}

}  // namespace

// Checks each list group, one query for each, and sets its flag to 1 when something waits.
RegistrationGroupFlags PendingRegistrationFlags(TMySQLQuery &query)
{
    RegistrationGroupFlags flags{};
    for (int g = 0; g < kRegistrationListGroups; ++g)
        flags[g] = groupPending(query, g) ? 1 : 0;
    return flags;
}

// Stops at the first group with something waiting. If that is group 2, flags 0 and 1 have been set
// to 0, and the flags from 2 on keep what the caller had in them. When nothing waits, each list
// group's flag is 0 and the result is false.
bool PendingRegistrationFound(TMySQLQuery &query, RegistrationGroupFlags &flags)
{
    for (int g = 0; g < kRegistrationListGroups; ++g) {
        if (groupPending(query, g))
            return true;
        flags[g] = 0;
    }
    return false;
}

// Keeps the ticked groups a run without gaps from group 0. Ticking a group also ticks the ones
// before it, and a group is not unticked while a later one among 0 to 5 is ticked.
GroupToggle ToggleRegistrationGroup(RegistrationGroupFlags &flags, int group)
{
    if (group < 0 || group >= kRegistrationListGroups)
        return GroupToggle::Unchanged;
    int last = 0;
    // Finds the highest ticked group, looking at 0 to 5 only, so a tick beyond 5 does not hold the
    // earlier ones. When none is ticked, last stays 0, which refuses nothing.
    for (int g = 0; g <= 5; ++g)
        if (flags[g] == 1)
            last = g;
    if (flags[group] == 1) {
        // With groups 0 to 3 ticked, last is 3: unticking 1 is refused, while unticking 3 goes
        // through and leaves 0 to 2.
        if (group < last)
            return GroupToggle::Refused;
        flags[group] = 0;
        return GroupToggle::Changed;
    }
    // Ticks the earlier groups too, whatever their flags were: ticking 3 sets 0, 1, 2 and 3.
    for (int g = 0; g <= group; ++g)
        flags[g] = 1;
    return GroupToggle::Changed;
}

// Stages one group on the given query, or on one of its own when none is passed. message is set
// only when an exception is caught; a stager that returns false leaves it as it was. Work done by
// the stagers before a failure is not undone here.
bool StageRegistrationGroup(int group, QString &message, TMySQLQuery *query)
{
    if (group < 0 || group > 7)
        return false;
    try {
        // Declared outside the if so that the query made there lives until the stagers, which hold
        // a reference to it, have run.
        std::unique_ptr<TMySQLQuery> own;
        if (!query) {
            own = std::make_unique<TMySQLQuery>(&DM->mysqlsrvrSelect);
            query = own.get();
        }
        query->Close();
        // Moves the waiting log entries of all tables, not just those of this group. A later call
        // for another group therefore finds its entries already in state 3, which is why the
        // selects look for 3 and the list conditions accept both 2 and 3.
        query->SetSQL(QStringLiteral("update bdc_djbgqkb set csbj=3 where csbj=2 "));
        query->ExecSQL();
        bool result = true;
        // The first stager that returns false ends the loop, so the ones after it, including their
        // state changes, do not run.
        for (const Stager &stage : stagers(group, *query)) {
            result = stage();
            if (!result)
                break;
        }
        return result;
    } catch (const DbError &e) {
        message = e.Message();
        return false;
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
        return false;
    }
}
