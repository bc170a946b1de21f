/*
 * Turns the builders and contractors named in construction projects into enterprise rows. The
 * caller opens the pending list with OpenPendingBuilders and passes it to InsertPendingBuilders
 * with the row of a walk-in account, from which the codes are copied. Names and numbers come from
 * the project, the key is newly made.
 */
#include "tempenterprises.h"

#include "enterprisesave.h"

void OpenPendingBuilders(TMySQLQuery &query)
{
    // The first half reads the builder columns, the second the contractor columns. UNION drops
    // rows equal in all four fields, so one number written with two names still gives two rows.
    query.SetSQL(QStringLiteral(
        "set names gbk; SELECT QYNM_JSDW AS QYNM,JSDW AS QYMC,NSRSBH_JSDW AS NSRSBH,'未添加' as zt  FROM BDC_JZXMDJB "
        "WHERE IFNULL(NSRSBH_JSDW,'')<>'' AND IFNULL(JSDW,'')<>'' AND NOT EXISTS(SELECT 1 FROM BDC_SWDJZB WHERE "
        "NSRSBH=NSRSBH_JSDW)  UNION  SELECT QYNM_SGDW AS QYNM,SGDW AS QYMC,NSRSBH_SGDW AS NSRSBH,'未添加' as zt  FROM "
        "BDC_JZXMDJB WHERE IFNULL(NSRSBH_SGDW,'')<>'' AND IFNULL(SGDW,'')<>'' AND NOT EXISTS(SELECT 1 FROM BDC_SWDJZB "
        "WHERE NSRSBH=NSRSBH_SGDW) "));
    query.Open();
}

int CountWalkInAccounts(TMySQLQuery &query)
{
    query.SetSQL(QStringLiteral("select count(*) from BDC_SWDJZB where mzhbj=1"));
    query.Open();
    return query.Fields(0).AsInteger();
}

int InsertPendingBuilders(TMySQLQuery &pending, TMySQLQuery &query, const TDynamicString &walkIn)
{
    // Reads one column of the walk-in account's row by name.
    auto account = [&walkIn](const char *name) {
        QString v;
        GetNamedValue(QLatin1String(name), walkIn, v);
        return v;
    };
    int added = 0;
    // pending and query must be separate objects: query runs new statements inside the loop while
    // pending keeps its position.
    for (pending.First(); !pending.Eof(); pending.Next()) {
        const QString number = pending.FieldByName(QStringLiteral("NSRSBH")).AsString().trimmed();
        // Asked again for each row, because an insert of this run may have taken the number since
        // the list was opened.
        if (number.isEmpty() || TaxpayerNumberExists(query, number))
            continue;
        // The key is made before the insert's text is set, as both steps use query.
        const QString key = NewEnterpriseKey(query);
        query.SetSQL(QStringLiteral(
            " insert into BDC_SWDJZB (QYNM,NSRSBH,QYID,DYQYNM,QYMC,DJZCLXBM,DZ,DEQYBJ,LXDH, CZFPBM,ZCZJ,MZHBJ,SWBMBM,"
            "CSBJ,JYM) VALUES (:QYNM,:NSRSBH,:QYID,:DYQYNM,:QYMC,:DJZCLXBM,:DZ,:DEQYBJ,:LXDH,:CZFPBM,:ZCZJ,:MZHBJ,"
            ":SWBMBM,:CSBJ,:JYM)"));
        query.SetParam(QStringLiteral("QYNM"), key);
        query.SetParam(QStringLiteral("NSRSBH"), pending.FieldByName(QStringLiteral("NSRSBH")).AsString());
        query.SetParam(QStringLiteral("QYID"), account("QYID"));
        // Ties the new row to the walk-in account by that account's own key, for example "W001".
        query.SetParam(QStringLiteral("DYQYNM"), account("QYNM"));
        query.SetParam(QStringLiteral("QYMC"), pending.FieldByName(QStringLiteral("QYMC")).AsString());
        query.SetParam(QStringLiteral("DJZCLXBM"), account("DJZCLXBM"));
        query.SetParam(QStringLiteral("DZ"), account("DZ"));
        query.SetParam(QStringLiteral("DEQYBJ"), account("DEQYBJ"));
        query.SetParam(QStringLiteral("LXDH"), QString());
        query.SetParam(QStringLiteral("CZFPBM"), account("CZFPBM"));
        query.SetParam(QStringLiteral("ZCZJ"), 0);
        // Kind 2 keeps the new row out of CountWalkInAccounts, which counts kind 1.
        query.SetParam(QStringLiteral("MZHBJ"), QStringLiteral("2"));
        query.SetParam(QStringLiteral("SWBMBM"), account("SWBMBM"));
        query.SetParam(QStringLiteral("CSBJ"), QStringLiteral("0"));
        query.SetParam(QStringLiteral("JYM"), QString());
        query.ExecSQL();
        ++added;
    }
    return added;
}
