#include "jzinvoice.h"

#include "globals.h"
#include "messages.h"
#include "money.h"
#include "mysqlquery.h"
#include "parties.h"  // ShareFractionText
#include "publicfunctions.h"
#include "servertime.h"
#include "supplementaryremoval.h"

namespace {

void bindKeys(TMySQLQuery &q, const TInvoiceKeys &keys)
{
    q.SetParam(QStringLiteral("FPHM"), keys.FPHM.trimmed());
    q.SetParam(QStringLiteral("FPBM"), keys.FPBM.trimmed());
    q.SetParam(QStringLiteral("ZGBM"), keys.ZGBM.trimmed());
}

}  // namespace

TSaveRefusal CheckJzInvoiceForSave(const TJzSaveInput &in)
{
    TSaveRefusal refusal;
    auto refuse = [&](const QString &text, int line = -1, bool warning = false) {
        refusal.message = text;
        refusal.line = line;
        refusal.warning = warning;
        return refusal;
    };
    bool ok = false;
    const int period = in.blzq.trimmed().toInt(&ok);
    if (!ok)
        return refuse(QStringLiteral("系统权限补录周期无效！"), -1, true);
    if (in.lines.isEmpty())
        return refuse(QStringLiteral("请新增发票明细记录！"));
    for (int i = 0; i < in.lines.size(); ++i) {
        const TJzInvoiceLine &l = in.lines.at(i);
        if (l.JZXMNM.trimmed().isEmpty() || l.JZXMNM.trimmed() == QLatin1String("0"))
            return refuse(QStringLiteral("【工程项目】 不允许为空！"), i);
        if (l.JE.trimmed().isEmpty())
            return refuse(QStringLiteral("【金额】 不允许为空！"), i);
        Money je;
        if (!Money::tryParse(RemoveCommas(l.JE).trimmed(), je) || je <= Money())
            return refuse(QStringLiteral("【金额】 不允许为零和负数！"), i);
        const int d = l.XMCZRQ.trimmed().toInt();
        const QDate projectDate(d / 10000, d / 100 % 100, d % 100);
        if (!projectDate.isValid() || projectDate.startOfDay().addDays(period) < in.serverNow)
            return refuse(QStringLiteral("当前时间超过补录周期！不允许补录！"), i, true);
    }
    // The server's date: the workstation's clock may be wrong.
    if (!in.invoiceDate.isValid() || in.invoiceDate > in.serverNow.date())
        return refuse(QStringLiteral("开票日期不能大于当前日期"));
    if (in.payerNames.isEmpty())
        return refuse(QStringLiteral("付款方不能为空！"));
    if (in.payeeNames.isEmpty())
        return refuse(QStringLiteral("收款方不能为空！"));
    return refusal;
}

bool InsertJzSupplementaryInvoice(TMySQLQuery &query, const TJzSupplementaryInvoice &inv)
{
    TMySQLQuery &q = query;
    q.SetSQL(QStringLiteral("select 1 from BDC_LSFPLY where FPBM=:FPBM and ZGBM=:ZGBM and :FPHM between QSHM and ZZHM"));
    bindKeys(q, inv.keys);
    q.Open();
    if (q.IsEmpty() && inv.issueIndex == 1) {
        ShowInfo(QStringLiteral("该发票非本企业领用，不允许补录！"));
        return false;
    }
    q.SetSQL(QStringLiteral("select 1 from FP_BDC_ZB where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM"));
    bindKeys(q, inv.keys);
    q.Open();
    if (!q.IsEmpty()) {
        ShowInfo(QStringLiteral("该发票已经存在，不允许补录！"));
        return false;
    }
    q.Close();

    q.SetSQL(QStringLiteral(
        "insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,ZFRQ,ZFBJ,SKM,BLBJ,CZRQ,CZYBM,BZ,JBLSH,JYM,SBH) values "
        "(:FPHM,:FPBM,:ZGBM,200,:KPBJ,99991231,0,null,1,:CZRQ,:CZYBM,null,0,'',:SBH)"));
    bindKeys(q, inv.keys);
    q.SetParam(QStringLiteral("KPBJ"), inv.issueIndex == 0 ? 1 : inv.issueIndex + 2);
    q.SetParam(QStringLiteral("CZRQ"), DateToInt(inv.invoiceDate));
    q.SetParam(QStringLiteral("CZYBM"), OperatorId);
    q.SetParam(QStringLiteral("SBH"), GetServerTimeMs());
    q.ExecSQL();

    auto partyRow = [&](const Tkjlist &p, int xh, bool payer) {
        q.SetSQL(QStringLiteral(
            "insert into FP_BDC_JYFXX (FPHM,FPBM,ZGBM,XH,QYNM_FKF,ZJH_FKF,ZJLXBM_FKF,MC,FKFBJ,ZBRBJ,BL,JYM) values "
            "(:FPHM,:FPBM,:ZGBM,:XH,:QYNM,:ZJH,:ZJLXBM,:MC,:FKFBJ,:ZBRBJ,:BL,'')"));
        bindKeys(q, inv.keys);
        q.SetParam(QStringLiteral("XH"), xh);
        q.SetParam(QStringLiteral("QYNM"), p.IsEnterprise() ? QVariant(p.QYNM) : QVariant());
        const bool person = !p.ZJH.isEmpty() && p.ZJLXBM != 0;
        q.SetParam(QStringLiteral("ZJH"), person ? QVariant(p.ZJH) : QVariant());
        q.SetParam(QStringLiteral("ZJLXBM"), person ? QVariant(p.ZJLXBM) : QVariant());
        q.SetParam(QStringLiteral("MC"), payer ? inv.payerNames : inv.payeeNames);
        q.SetParam(QStringLiteral("FKFBJ"), payer ? 1 : 0);
        q.SetParam(QStringLiteral("ZBRBJ"), payer && inv.primeContractor ? 1 : 0);
        q.SetParam(QStringLiteral("BL"), ShareFractionText(p.Share));
        q.ExecSQL();
    };
    for (int i = 0; i < inv.payees.size(); ++i)
        partyRow(inv.payees.at(i), i + 1, false);
    for (int i = 0; i < inv.payers.size(); ++i)
        partyRow(inv.payers.at(i), int(inv.payees.size()) + i + 1, true);

    for (int i = 0; i < inv.lines.size(); ++i) {
        const TJzInvoiceLine &l = inv.lines.at(i);
        q.SetSQL(QStringLiteral(
            "insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,XMNM,JSXMBM,MJLXSX,MJ,DJ,JE,JYM) values "
            "(:FPHM,:FPBM,:ZGBM,:XH,:XMNM,:JSXMBM,0,0,0,:JE,null)"));
        bindKeys(q, inv.keys);
        q.SetParam(QStringLiteral("XH"), i + 1);
        q.SetParam(QStringLiteral("XMNM"), l.JZXMNM);
        q.SetParam(QStringLiteral("JSXMBM"), l.JSXMBM.trimmed());
        q.SetParam(QStringLiteral("JE"), Money::parseOrZero(RemoveCommas(l.JE).trimmed()).toText());
        q.ExecSQL();
    }
    return true;
}

bool RemoveJzSupplementaryInvoice(TMySQLQuery &query, const TInvoiceKeys &keys, bool keepParties)
{
    const TSupplementaryFacts facts = ReadSupplementaryInvoice(query, keys);
    if (!facts.found) {
        ShowInfo(QStringLiteral("该发票找不到！请确认发票是否正确！"));
        return false;
    }
    if (ReversedByRedLetter(query, keys, facts)) {
        ShowInfo(QStringLiteral("该发票已被使用！有充红发票存在！"));
        return false;
    }
    DeleteSupplementaryRows(query, keys, facts, facts.Uploaded(), keepParties);
    return true;
}
