/*
 * Checks, writes and removes the construction invoices of the ledger. The check works on the typed
 * input alone and gets no query, while the insert and the removal run on the caller's query.
 * Neither of these two begins or commits a transaction here, so the caller decides which steps
 * succeed or fail together. Replacing an invoice means removing it first, since the insert refuses
 * keys that are already present.
 */
#include "jzinvoice.h"

#include "globals.h"
#include "messages.h"
#include "money.h"
#include "mysqlquery.h"
#include "parties.h"  // ShareFractionText
#include "publicfunctions.h"
#include "servertime.h"
#include "supplementaryremoval.h"

// Returns the first refusal met, so the order of the tests decides which message the user sees.
// Refusals about a line carry its index, counted from 0.
TSaveRefusal CheckJzInvoiceForSave(const TJzSaveInput &in)
{
    int period = 0;
    const TSaveRefusal opening = CheckSaveOpening(in.blzq, !in.lines.isEmpty(), period);
    if (!opening.message.isEmpty())
        return opening;
    for (int i = 0; i < in.lines.size(); ++i) {
        const TJzLedgerLine &l = in.lines.at(i);
        // A new line starts with project key "0", so a line whose project was never chosen is
        // refused like an empty one.
        if (l.JZXMNM.trimmed().isEmpty() || l.JZXMNM.trimmed() == QLatin1String("0"))
            return RefuseSave(QStringLiteral("【工程项目】 不允许为空！"), i);
        if (l.JE.trimmed().isEmpty())
            return RefuseSave(QStringLiteral("【金额】 不允许为空！"), i);
        // Thousands separators are removed first, so "1,200.50" is read as 1200.50. Text that is
        // no number gets the same refusal as zero or a negative amount.
        Money je;
        if (!Money::tryParse(RemoveCommas(l.JE).trimmed(), je) || je <= Money())
            return RefuseSave(QStringLiteral("【金额】 不允许为零和负数！"), i);
        // Splits yyyymmdd by arithmetic: 20240315 gives 2024, 3 and 15. Empty or non-numeric text
        // becomes 0, which is no valid date and is refused like an expired one.
        const int d = l.XMCZRQ.trimmed().toInt();
        const QDate projectDate(d / 10000, d / 100 % 100, d % 100);
        // With a period of 30, a project dated 20240315 passes up to 00:00 on 14 April 2024 by the
        // server's clock and is refused after that moment.
        if (!projectDate.isValid() || projectDate.startOfDay().addDays(period) < in.serverNow)
            return RefuseSave(QStringLiteral("当前时间超过补录周期！不允许补录！"), i, true);
    }
    return CheckSaveClosing(in.invoiceDate, in.serverNow, in.payerNames, in.payeeNames);
}

bool InsertJzSupplementaryInvoice(TMySQLQuery &query, const TJzSupplementaryInvoice &inv)
{
    TMySQLQuery &q = query;
    // Both tests come before the first insert, so a false result means that no row was written.
    if (!CheckReceivedByUnit(q, inv.keys, inv.issueIndex) || !CheckInvoiceAbsent(q, inv.keys))
        return false;
    q.Close();

    InsertSupplementaryHeader(q, inv.keys, 200, inv.issueIndex, inv.invoiceDate, GetServerTimeMs());

    // MC takes the joined names of the whole side, so the rows of one side share it; what tells
    // them apart is XH and the values bound from the party itself.
    auto partyRow = [&](const Tkjlist &p, int xh, bool payer) {
        q.SetSQL(QStringLiteral(
            "insert into FP_BDC_JYFXX (FPHM,FPBM,ZGBM,XH,QYNM_FKF,ZJH_FKF,ZJLXBM_FKF,MC,FKFBJ,ZBRBJ,BL,JYM) values "
            "(:FPHM,:FPBM,:ZGBM,:XH,:QYNM,:ZJH,:ZJLXBM,:MC,:FKFBJ,:ZBRBJ,:BL,'')"));
        BindInvoiceKeys(q, inv.keys);
        q.SetParam(QStringLiteral("XH"), xh);
        BindInvoiceParty(q, p, QStringLiteral("QYNM"), QStringLiteral("ZJH"), QStringLiteral("ZJLXBM"));
        q.SetParam(QStringLiteral("MC"), payer ? inv.payerNames : inv.payeeNames);
        q.SetParam(QStringLiteral("FKFBJ"), payer ? 1 : 0);
        q.SetParam(QStringLiteral("ZBRBJ"), payer && inv.primeContractor ? 1 : 0);
        q.SetParam(QStringLiteral("BL"), ShareFractionText(p.Share));
        q.ExecSQL();
    };
    for (int i = 0; i < inv.payees.size(); ++i)
        partyRow(inv.payees.at(i), i + 1, false);
    // Numbering goes on after the payees: with two payees, the first payer gets XH 3.
    for (int i = 0; i < inv.payers.size(); ++i)
        partyRow(inv.payers.at(i), int(inv.payees.size()) + i + 1, true);

    for (int i = 0; i < inv.lines.size(); ++i) {
        const TJzLedgerLine &l = inv.lines.at(i);
        q.SetSQL(QStringLiteral(
            "insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,XMNM,JSXMBM,MJLXSX,MJ,DJ,JE,JYM) values "
            "(:FPHM,:FPBM,:ZGBM,:XH,:XMNM,:JSXMBM,0,0,0,:JE,null)"));
        BindInvoiceKeys(q, inv.keys);
        q.SetParam(QStringLiteral("XH"), i + 1);
        q.SetParam(QStringLiteral("XMNM"), l.JZXMNM);
        q.SetParam(QStringLiteral("JSXMBM"), l.JSXMBM.trimmed());
        // An unreadable amount is stored as 0 instead of being refused, so the lines need to have
        // passed CheckJzInvoiceForSave beforehand.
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
    // Tested before the deletion, so after either refusal the stored invoice is still complete.
    if (ReversedByRedLetter(query, keys, facts)) {
        ShowInfo(QStringLiteral("该发票已被使用！有充红发票存在！"));
        return false;
    }
    DeleteSupplementaryRows(query, keys, facts, facts.Uploaded(), keepParties);
    return true;
}
