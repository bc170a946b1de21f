/*
 * Checks the dates of a construction project, inserts or updates its row in BDC_JSXMDJB, and
 * supplies the statement that lists its works. Insert and update differ in their SQL but bind
 * their common columns through one helper, so a column added to both has to be bound there. The
 * insert draws a fresh key and returns it; the update keeps the key and adds a change-log row in
 * the same transaction.
 */
#include "investmentregistration.h"

#include "changelog.h"
#include "globals.h"
#include "projectsave.h"
#include "servertime.h"

namespace {

// Lets an optional field be stored as NULL instead of as an empty text.
QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The columns both the insert and the update write; the amounts are converted
// before anything is sent.
void bindInvestmentFields(TMySQLQuery &query, const QString &key, const InvestmentInput &in, const QString &budget,
                          const QString &accounts)
{
    // The insert stores this as the new key; in the update it fills the where clause and picks the
    // row.
    query.SetParam(QStringLiteral("JSXMNM"), key);
    query.SetParam(QStringLiteral("JSXMMC"), in.JSXMMC);
    query.SetParam(QStringLiteral("XMLXBM"), in.XMLXBM);
    query.SetParam(QStringLiteral("XMZTBM"), in.XMZTBM);
    query.SetParam(QStringLiteral("SGDZ"), in.SGDZ);
    query.SetParam(QStringLiteral("DWBM_PZDW"), in.DWBM_PZDW);
    query.SetParam(QStringLiteral("PZWH"), in.PZWH);
    query.SetParam(QStringLiteral("PZRQ"), in.PZRQ);
    query.SetParam(QStringLiteral("BDCXMNM"), orNull(in.BDCXMNM));
    query.SetParam(QStringLiteral("QYNM_JSDW"), in.QYNM_JSDW);
    query.SetParam(QStringLiteral("JSDWLXR"), orNull(in.JSDWLXR));
    query.SetParam(QStringLiteral("JSDWLXDH"), orNull(in.JSDWLXDH));
    // With no ZJSXMNM_SJ given, the row refers to itself by its own key.
    query.SetParam(QStringLiteral("ZJSXMNM_SJ"), in.ZJSXMNM_SJ.isEmpty() ? key : in.ZJSXMNM_SJ);
    query.SetParam(QStringLiteral("KGSJ"), in.KGSJ);
    query.SetParam(QStringLiteral("JHJGSJ"), in.JHJGSJ);
    query.SetParam(QStringLiteral("XMYTBM"), in.XMYTBM);
    query.SetParam(QStringLiteral("ZXMYS"), budget);
    // An empty area is written as 0 because the column is bound as a number in text form.
    query.SetParam(QStringLiteral("JZMJ"), in.JZMJ.isEmpty() ? QStringLiteral("0") : in.JZMJ);
    query.SetParam(QStringLiteral("ZXMJS"), accounts);
    query.SetParam(QStringLiteral("CZYBM"), OperatorId);
    query.SetParam(QStringLiteral("CZRQ"), GetServerDate().toInt());
    query.SetParam(QStringLiteral("JYM"), QString());
    query.SetParam(QStringLiteral("JSDW"), in.JSDW);
    query.SetParam(QStringLiteral("NSRSBH_JSDW"), in.NSRSBH_JSDW);
}

}  // namespace

// A check runs only when both of its dates are given, and equal dates pass. With a start of 10
// May, a completion on 9 May or an approval on 11 May is refused. Completion is checked first, so
// its warning wins when both are wrong.
QString CheckInvestmentDates(const std::optional<QDate> &start, const std::optional<QDate> &plannedCompletion,
                             const std::optional<QDate> &approval)
{
    if (start && plannedCompletion && *plannedCompletion < *start)
        return QStringLiteral("计划竣工时间必须大于开工时间！");
    if (start && approval && *approval > *start)
        return QStringLiteral("审批时间必须小于开工时间！");
    return QString();
}

QString InsertInvestment(TMySQLQuery &query, const InvestmentInput &in)
{
    const QString budget = WanYuanToAmount(in.ZXMYS);
    const QString accounts = WanYuanToAmount(in.ZXMJS);
    // The key is checked against the projects themselves: only they can hold it.
    QString key;
    // Draws serial numbers until one is found that no project holds.
    do {
        key = NewSerialNo(QStringLiteral("02"), 1);
        query.SetSQL(QStringLiteral("select 1 from BDC_JSXMDJB where JSXMNM=:JSXMNM"));
        query.SetParam(QStringLiteral("JSXMNM"), key);
        query.Open();
    } while (!query.IsEmpty());

    query.SetSQL(QStringLiteral(
        "insert into BDC_JSXMDJB (JSXMNM,JSXMMC,XMLXBM,XMZTBM,SGDZ,DWBM_PZDW,PZWH,PZRQ,BDCXMNM,QYNM_JSDW,JSDWLXR,"
        "JSDWLXDH,ZJSXMNM_SJ,KGSJ,JHJGSJ,XMYTBM,ZXMYS,JZMJ,ZXMJS,ZFRQ,CZYBM,CZRQ,CSBJ,JYM,JSDW,NSRSBH_JSDW)"
        "values(:JSXMNM,:JSXMMC,:XMLXBM,:XMZTBM,:SGDZ,:DWBM_PZDW,:PZWH,:PZRQ,:BDCXMNM,:QYNM_JSDW,:JSDWLXR,"
        ":JSDWLXDH,:ZJSXMNM_SJ,:KGSJ,:JHJGSJ,:XMYTBM,:ZXMYS,:JZMJ,:ZXMJS,:ZFRQ,:CZYBM,:CZRQ,:CSBJ,:JYM,:JSDW,"
        ":NSRSBH_JSDW)"));
    // Must follow SetSQL, since it binds to the statement just set; that statement's remaining
    // parameters, ZFRQ and CSBJ, are bound below.
    bindInvestmentFields(query, key, in, budget, accounts);
    // ZFRQ and CSBJ are written by the insert alone; the update does not name them, so an edited
    // project keeps its stored values.
    query.SetParam(QStringLiteral("ZFRQ"), kNoDate);
    query.SetParam(QStringLiteral("CSBJ"), 2);
    query.ExecSQL();
    return key;
}

void UpdateInvestment(TMySQLQuery &query, const QString &key, const InvestmentInput &in)
{
    // Converted before the transaction opens, so a failure here leaves nothing to roll back.
    const QString budget = WanYuanToAmount(in.ZXMYS);
    const QString accounts = WanYuanToAmount(in.ZXMJS);
    RunSaveTransaction(query, [&] {
        query.SetSQL(QStringLiteral(
            "update BDC_JSXMDJB set JSXMMC=:JSXMMC,XMLXBM=:XMLXBM,XMZTBM=:XMZTBM,SGDZ=:SGDZ,DWBM_PZDW=:DWBM_PZDW,"
            "PZWH=:PZWH,PZRQ=:PZRQ,BDCXMNM=:BDCXMNM,QYNM_JSDW=:QYNM_JSDW,JSDWLXR=:JSDWLXR,JSDWLXDH=:JSDWLXDH,"
            "ZJSXMNM_SJ=:ZJSXMNM_SJ,KGSJ=:KGSJ,JHJGSJ=:JHJGSJ,XMYTBM=:XMYTBM,ZXMYS=:ZXMYS,JZMJ=:JZMJ,ZXMJS=:ZXMJS,"
            "CZYBM=:CZYBM,CZRQ=:CZRQ,JYM=:JYM,JSDW=:JSDW,NSRSBH_JSDW=:NSRSBH_JSDW where JSXMNM=:JSXMNM"));
        bindInvestmentFields(query, key, in, budget, accounts);
        query.ExecSQL();
        // Uses the default serial 1, as this save logs a single row.
        WriteChangeLog(query, QStringLiteral("BDC_JSXMDJB"), key);
    });
}

QString InvestmentWorksSql()
{
    // The caller has to bind JSXMNM before opening it. Works whose XMZTBM or XMYTBM has no match
    // in its code table are left out by the inner joins.
    return QStringLiteral("select a.*,b.XMZT,c.XMYT from BDC_JZXMDJB as a,BM_XMZT as b,BM_XMYT as c where "
                          "a.XMZTBM=b.XMZTBM and a.XMYTBM=c.XMYTBM and JSXMNM=:JSXMNM");
}
