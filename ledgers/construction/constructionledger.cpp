/*
 * Builds and runs the SQL of the construction ledger on a query the caller lends, and turns raw
 * codes and amounts into display text. The Open and Search functions leave that query open on its
 * rows for the caller to walk and close, while the Read functions take what they need and close it
 * themselves. Invoice parties are gathered once into a hash, and a caller finds an invoice's entry
 * by building the key with the same function.
 */
#include "constructionledger.h"

#include "money.h"
#include "projectledger.h"
#include "selectlist.h"

namespace {

// Ends in "where ", so each user must go on with a condition at once. The inner join drops a
// project whose GCLXBM is not in BM_GCLX.
const QString kListFrom = QStringLiteral(
    "select a.JZXMNM,a.JZXMMC,b.GCLX,a.CSBJ from BDC_JZXMDJB a join BM_GCLX b on b.GCLXBM=a.GCLXBM where ");

// An invoice is matched on number, FPBM and ZGBM together. The total and the line list share this
// text, so both see the same pairs of line and invoice.
const QString kInvoiceJoin = QStringLiteral(
    " from FP_BDC_PMMX a join FP_BDC_ZB z on z.FPHM=a.FPHM and z.FPBM=a.FPBM and z.ZGBM=a.ZGBM ");

}  // namespace

void OpenConstructionProjects(TMySQLQuery &query, const QString &projectKey)
{
    query.Close();
    query.SetSQL(kListFrom + QStringLiteral("a.CSBJ in (0,1,2) and a.XMZTBM<>4")
                 + EnterpriseKindCondition(QStringLiteral("a.QYNM_SGDW"))
                 + (projectKey.isEmpty() ? QString() : QStringLiteral(" and a.JZXMNM=:JZXMNM"))
                 + QStringLiteral(" order by a.JZXMMC"));
    // The placeholder is in the SQL only when a key was given, so the parameter is set under the
    // same test.
    if (!projectKey.isEmpty())
        query.SetParam(QStringLiteral("JZXMNM"), projectKey);
    query.Open();
}

void SearchConstructionProjects(TMySQLQuery &query, const QString &text)
{
    query.Close();
    query.SetSQL(kListFrom + QStringLiteral("a.CSBJ in (0,2)") + EnterpriseKindCondition(QStringLiteral("a.QYNM_SGDW"))
                 + QStringLiteral(" and a.JZXMMC like :JZXMMC order by a.JZXMMC"));
    query.SetParam(QStringLiteral("JZXMMC"), LikeContainsPattern(text));
    query.Open();
}

void OpenSubContracts(TMySQLQuery &query, const QString &key)
{
    query.Close();
    query.SetSQL(QStringLiteral(
        "select a.JZXMMC,a.XMYS,b.QYID,b.QYMC,b.NSRSBH,c.GCLX,d.XMZT from BDC_JZXMDJB a "
        "join BDC_SWDJZB b on b.QYNM=a.QYNM_SGDW join BM_GCLX c on c.GCLXBM=a.GCLXBM "
        "join BM_XMZT d on d.XMZTBM=a.XMZTBM where a.JZXMNM_ZBGC=:JZXMNM and a.JZXMNM<>:JZXMNM order by a.JZXMMC"));
    query.SetParam(QStringLiteral("JZXMNM"), key);
    query.Open();
}

QString ReadInvoiceTotal(TMySQLQuery &query, const QString &key)
{
    query.Close();
    // sum() over no rows is null, which coalesce turns into 0. Amounts 100 and 50.5 with a void 30
    // add up to 150.5.
    query.SetSQL(QStringLiteral("select CAST(coalesce(sum(a.JE),0) AS DECIMAL(20,4)) as JE") + kInvoiceJoin
                 + QStringLiteral("where a.xmnm=:XMNM and z.ZFBJ<>1"));
    query.SetParam(QStringLiteral("XMNM"), key);
    query.Open();
    const QString total = query.IsEmpty() ? QString() : query.Fields(0).AsString();
    query.Close();
    return total.isEmpty() ? QStringLiteral("0") : Money::parseOrZero(total).toText();
}

void OpenConstructionInvoiceLines(TMySQLQuery &query, const QString &key)
{
    query.Close();
    // Void lines are listed here though ReadInvoiceTotal leaves them out, so the rows need not add
    // up to the footer.
    query.SetSQL(QStringLiteral(
                     "select c.PJMC,b.PJDM,a.FPHM,a.FPBM,a.ZGBM,a.XH,d.JZXMMC,e.JSXM,z.CZRQ,a.JE,z.KPBJ,"
                     "case z.ZFBJ when 0 then '正常' when 1 then '作废' when 2 then '预售' else '' end as ZFBJ")
                 + kInvoiceJoin
                 + QStringLiteral(
                     "join BM_PZZGB b on b.PJLXBM=1 and b.PJBM=a.FPBM and b.PJZGBM=a.ZGBM "
                     "join BM_PJBM c on c.PJLX=1 and c.PJBM=a.FPBM join BDC_JZXMDJB d on d.JZXMNM=a.xmnm "
                     "join BM_JSXM e on e.JSXMBM=a.JSXMBM where a.xmnm=:XMNM order by c.PJMC,b.PJDM,a.FPHM,a.XH"));
    query.SetParam(QStringLiteral("XMNM"), key);
    query.Open();
}

QString InvoicePartyKey(const QString &fphm, const QString &fpbm, const QString &zgbm)
{
    // Trimming makes padded column values match, and the separator keeps "12" + "3" apart from "1"
    // + "23".
    return fphm.trimmed() + QLatin1Char('|') + fpbm.trimmed() + QLatin1Char('|') + zgbm.trimmed();
}

InvoicePartyMap ReadInvoiceParties(TMySQLQuery &query)
{
    query.Close();
    query.SetSQL(QStringLiteral(
        "select a.FPHM,a.FPBM,a.ZGBM,a.QYNM_FKF,a.FKFBJ,b.QYMC,c.XM from FP_BDC_JYFXX a "
        "left join BDC_SWDJZB b on b.QYNM=a.QYNM_FKF "
        "left join BDC_ZRRXXB c on c.ZJH=a.ZJH_FKF and c.ZJLXBM=a.ZJLXBM_FKF order by a.FPHM,a.FPBM,a.ZGBM,a.XH"));
    query.Open();
    InvoicePartyMap parties;
    for (query.First(); !query.Eof(); query.Next()) {
        auto v = [&query](const char *name) { return query.FieldByName(QLatin1String(name)).AsString(); };
        // The first row of an invoice creates its entry; later rows add to it in XH order.
        InvoiceParties &p = parties[InvoicePartyKey(v("FPHM"), v("FPBM"), v("ZGBM"))];
        const QString name = v("QYNM_FKF").trimmed().isEmpty() ? v("XM") : v("QYMC");
        // Only mark 1 makes a payer; any other value, blank included, counts as a payee.
        QString &names = v("FKFBJ").trimmed() == QLatin1String("1") ? p.payers : p.payees;
        names += (names.isEmpty() ? QString() : QStringLiteral(",")) + name;
    }
    query.Close();
    return parties;
}

QString IssueKindText(const QString &kpbj)
{
    const QString k = kpbj.trimmed();
    if (k == QLatin1String("1"))
        return QStringLiteral("税务机关代开");
    if (k == QLatin1String("3"))
        return QStringLiteral("企业自开");
    if (k == QLatin1String("4"))
        return QStringLiteral("企业代开");
    return {};
}

QString InvoiceTotalText(const QString &total)
{
    return GroupedMoneyText(Money::parseOrZero(total.trimmed()));
}

bool IsWholeAmount(const QString &text)
{
    bool ok = false;
    // The whole text must parse as a 64-bit integer, so empty text, "100.00" and an overflowing
    // number all fail.
    text.trimmed().toLongLong(&ok);
    return ok;
}
