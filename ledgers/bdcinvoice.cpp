/*
 * Checks a real-estate invoice before a save, then inserts, removes or corrects it through
 * statements on the caller's connection. The writers do not run CheckInvoiceForSave themselves, so
 * a caller has to do so first, and a refusal inside a writer comes before its first change to the
 * database. A sale line ties invoice and house together: InsertSupplementaryInvoice marks the
 * house sold and stores the same day in the house row and in its new owner rows.
 * RemoveSupplementaryInvoice later finds the owner rows by that shared day, so the two must change
 * together.
 */
#include "bdcinvoice.h"

#include <QUuid>

#include "changelog.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "parties.h"  // ShareFractionText
#include "publicfunctions.h"
#include "servertime.h"

namespace {

// A decimal text of at most four places as a four-place count; false otherwise.
bool fourPlaces(const QString &text, Money &out)
{
    return Money::tryParse(text, out);
}

}  // namespace

// Callers test only whether message is empty to tell a refusal from a pass, so the text given here
// must never be empty.
TSaveRefusal RefuseSave(const QString &message, int line, bool warning)
{
    TSaveRefusal refusal;
    refusal.message = message;
    refusal.line = line;
    refusal.warning = warning;
    return refusal;
}

// Several statements in this file write the placeholders in lower case (:fphm), so they rely on
// parameter names matching whatever their case. The text must be set before the call, since the
// values belong to the statement being prepared.
void BindInvoiceKeys(TMySQLQuery &query, const TInvoiceKeys &keys)
{
    query.SetParam(QStringLiteral("FPHM"), keys.FPHM.trimmed());
    query.SetParam(QStringLiteral("FPBM"), keys.FPBM.trimmed());
    query.SetParam(QStringLiteral("ZGBM"), keys.ZGBM.trimmed());
}

void BindInvoiceParty(TMySQLQuery &query, const Tkjlist &party, const QString &keyName, const QString &numberName,
                      const QString &typeName)
{
    // The two tests are independent: a party with an enterprise key and a full certificate stores
    // both, and one with neither stores null in all three columns. Null rather than an empty text
    // marks what is absent.
    query.SetParam(keyName, party.IsEnterprise() ? QVariant(party.QYNM) : QVariant());
    const bool person = !party.ZJH.isEmpty() && party.ZJLXBM != 0;
    query.SetParam(numberName, person ? QVariant(party.ZJH) : QVariant());
    query.SetParam(typeName, person ? QVariant(party.ZJLXBM) : QVariant());
}

QString UnitPriceText(const QString &amount, const QString &area)
{
    // Gives an empty text before any division when the area is zero, so den below is never 0.
    Money je, mj;
    if (!fourPlaces(amount, je) || !fourPlaces(area, mj) || mj.isZero())
        return QString();
    // both are counts of 1/10000; the price has six places
    __int128 num = static_cast<__int128>(je.units()) * 1000000;
    // The factor 1/10000 is in both counts and cancels out, so only the six price places are
    // multiplied in. The product needs 128 bits: an amount of 1,000,000,000.00 is 10^13 units, and
    // times 10^6 that is 10^19, above the 64-bit limit of about 9.22 x 10^18.
    __int128 den = mj.units();
    // Moves the sign into the numerator, because the rounding test below compares against a
    // positive divisor.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    const __int128 r = num % den;
    // C++ division cuts towards zero, so the quotient moves one step away from zero when the
    // remainder is at least half the divisor. 500.00 over 3 gives 5000000 x 1000000 / 30000 =
    // 166666666 with remainder 20000; twice that is 40000, not below 30000, so the result is
    // 166666667, shown as "166.666667".
    if (r != 0 && (r < 0 ? -r : r) * 2 >= den)
        q += num < 0 ? -1 : 1;
    // The sign is taken after rounding, so a tiny negative price that rounds to nothing reads
    // "0.000000" without a minus.
    const bool negative = q < 0;
    const qint64 v = static_cast<qint64>(negative ? -q : q);
    // The decimals are padded to six digits: 1.00 over 200 gives a count of 5000, which must read
    // "0.005000" and not "0.5000".
    return (negative ? QStringLiteral("-") : QString()) + QString::number(v / 1000000) + QLatin1Char('.')
           + QStringLiteral("%1").arg(v % 1000000, 6, 10, QLatin1Char('0'));
}

// The last percentage is not used, only its position, so shares that fall short of 100 leave the
// difference with the last party. 100.00 over three shares of 33.333333 gives 33.33, 33.33 and
// 33.34. An empty list gives an empty list.
QList<Money> ShareParts(const Money &amount, const QList<Rate> &percents)
{
    QList<Money> parts;
    Money running;
    for (int i = 0; i < percents.size(); ++i) {
        // The divisor is 100 times the rate scale because the shares are per cent and not
        // fractions. Each part is rounded before it joins running, so the rest is taken from what
        // was really handed out.
        if (i + 1 < percents.size()) {
            const Money part = amount.scaled(percents.at(i).millionths(), 100 * Rate::kScale);
            running += part;
            parts.append(part);
        } else {
            parts.append((amount - running).roundedToCents());
        }
    }
    return parts;
}

// "0.5" is 500000 millionths and becomes 50000000, which is 50 per cent. A text that cannot be
// read gives a default Rate instead of an error.
Rate PercentOfFraction(const QString &fraction)
{
    Rate r;
    if (!Rate::tryParse(fraction, r))
        return Rate();
    return Rate::fromMillionths(r.millionths() * 100);
}

// ---- Checks ---------------------------------------------------------------------------

TSaveRefusal CheckSaveOpening(const QString &blzq, bool hasLines, int &period)
{
    bool ok = false;
    // A failed toInt leaves period at 0, so a caller must look at the refusal before using the
    // number.
    period = blzq.trimmed().toInt(&ok);
    if (!ok)
        return RefuseSave(QStringLiteral("系统权限补录周期无效！"), -1, true);
    if (!hasLines)
        return RefuseSave(QStringLiteral("请新增发票明细记录！"));
    return {};
}

// An invalid date gets the same refusal as a future one. Only calendar days are compared, so an
// invoice dated today passes at any hour.
TSaveRefusal CheckSaveClosing(const QDate &invoiceDate, const QDateTime &serverNow, const QString &payerNames,
                              const QString &payeeNames)
{
    // The server's date: the workstation's clock may be wrong.
    if (!invoiceDate.isValid() || invoiceDate > serverNow.date())
        return RefuseSave(QStringLiteral("开票日期不能大于当前日期"));
    if (payerNames.isEmpty())
        return RefuseSave(QStringLiteral("付款方不能为空！"));
    if (payeeNames.isEmpty())
        return RefuseSave(QStringLiteral("收款方不能为空！"));
    return {};
}

// Stops at the first refusal, so the user sees one message at a time and the order of the tests
// decides which. The line index counts from 0 and lets the caller point at the row.
TSaveRefusal CheckInvoiceForSave(TMySQLQuery &query, const TInvoiceSaveInput &in)
{
    int period = 0;
    const TSaveRefusal opening = CheckSaveOpening(in.blzq, !in.lines.isEmpty(), period);
    if (!opening.message.isEmpty())
        return opening;
    if (in.issueMark.isEmpty())
        return RefuseSave(QStringLiteral("开票标记不能为空！"));
    // The nature test applies to new entries and to changes of an invoice whose supplementary mark
    // is 1; other saves skip its query for each line.
    const bool checkNature = in.entryMode || (in.modifyMode && in.supplementaryMark == 1);
    for (int i = 0; i < in.lines.size(); ++i) {
        const TBdcInvoiceLine &l = in.lines.at(i);
        bool dateOk = false;
        const int projectDate = l.XMCZRQ.trimmed().toInt(&dateOk);
        if (dateOk) {
            // Splits the yyyymmdd number: 20240301 gives 2024, 3 and 1. With a period of 30 the
            // limit is 31 March at 00:00, and any later moment is refused. A text that is no
            // number or no real day skips this test.
            QDate d = QDate(projectDate / 10000, projectDate / 100 % 100, projectDate % 100);
            if (d.isValid() && d.startOfDay().addDays(period) < in.serverNow)
                return RefuseSave(QStringLiteral("当前时间超过补录周期！不允许补录！"), i, true);
        }
        if (l.BDCXMNM.trimmed() == QLatin1String("0") || l.BDCXMNM.trimmed().isEmpty())
            return RefuseSave(QStringLiteral("【不动产项目】 不允许为空！"), i);
        if (l.BDCLPH == QStringLiteral("空") || l.BDCLPH.trimmed().isEmpty())
            return RefuseSave(QStringLiteral("【不动产楼牌号】 不允许为空！"), i);
        if (l.MJLXSX.trimmed().isEmpty())
            return RefuseSave(QStringLiteral("【面积属性】 不允许为空！"), i);
        if (l.MJ.trimmed().isEmpty())
            return RefuseSave(QStringLiteral("【面积】 不允许为空！"), i);
        if (l.KXXZBM.trimmed().isEmpty())
            return RefuseSave(QStringLiteral("【款项性质】 不允许为空！"), i);
        if (l.JE.trimmed().isEmpty())
            return RefuseSave(QStringLiteral("【金额】 不允许为空！"), i);
        Money je;
        // Grid amounts may carry thousands separators, so these go before parsing. Text that is no
        // amount gets the same refusal as zero or a negative value.
        if (!Money::tryParse(RemoveCommas(l.JE), je) || je <= Money())
            return RefuseSave(QStringLiteral("【金额】 不允许为零和负数！"), i);
        if (checkNature) {
            // Both CASE terms reduce a nature to its side of 30, so 10 against 20 passes while 10
            // against 30 is refused. Voided invoices do not count, and the three key comparisons
            // leave out the invoice being saved, which would otherwise block its own change.
            query.SetSQL(QStringLiteral(
                "select 1 from FP_BDC_PMMX A, FP_BDC_ZB B where A.FPHM=B.FPHM and A.FPBM=B.FPBM and A.ZGBM=B.ZGBM "
                "and B.ZFBJ<>1 and A.XMNM=:XMNM and A.FCNM=:FCNM "
                "and (B.FPHM<>:FPHM or B.FPBM<>:FPBM or B.ZGBM<>:ZGBM) "
                "and CASE WHEN A.KXXZBM<30 THEN 0 ELSE 1 END <> CASE WHEN :KXXZBM<30 THEN 0 ELSE 1 END limit 1"));
            query.SetParam(QStringLiteral("XMNM"), l.BDCXMNM);
            query.SetParam(QStringLiteral("FCNM"), l.FCNM);
            BindInvoiceKeys(query, in.keys);
            query.SetParam(QStringLiteral("KXXZBM"), l.KXXZBM.trimmed().toInt());
            query.Open();
            if (!query.IsEmpty())
                return RefuseSave(QStringLiteral("存在其他相关发票，不允许修改款项性质!"), i);
        }
    }
    return CheckSaveClosing(in.invoiceDate, in.serverNow, in.payerNames, in.payeeNames);
}

// ---- Writing steps -----------------------------------------------------------------------

bool CheckReceivedByUnit(TMySQLQuery &query, const TInvoiceKeys &keys, int issueIndex)
{
    // Both ends of a received run belong to it. The lookup runs for every issueIndex, but only
    // self-issued numbers (1) are refused when no run holds them.
    query.SetSQL(
        QStringLiteral("select 1 from BDC_LSFPLY where FPBM=:FPBM and ZGBM=:ZGBM and :FPHM between QSHM and ZZHM"));
    BindInvoiceKeys(query, keys);
    query.Open();
    if (query.IsEmpty() && issueIndex == 1) {
        ShowInfo(QStringLiteral("该发票非本企业领用，不允许补录！"));
        return false;
    }
    return true;
}

bool CheckInvoiceAbsent(TMySQLQuery &query, const TInvoiceKeys &keys)
{
    // There is no condition on ZFBJ, so a voided invoice also keeps its number taken.
    query.SetSQL(QStringLiteral("select 1 from FP_BDC_ZB where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM"));
    BindInvoiceKeys(query, keys);
    query.Open();
    if (!query.IsEmpty()) {
        ShowInfo(QStringLiteral("该发票已经存在，不允许补录！"));
        return false;
    }
    return true;
}

void InsertSupplementaryHeader(TMySQLQuery &query, const TInvoiceKeys &keys, int xmlb, int issueIndex,
                               const QDate &invoiceDate, const QString &stamp)
{
    // ZFBJ 0 with the far date 99991231 makes the header valid. BLBJ 1 is what
    // RemoveSupplementaryInvoice looks for, so a header written without it could not be removed
    // there.
    query.SetSQL(QStringLiteral(
        "insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,ZFRQ,ZFBJ,SKM,BLBJ,CZRQ,CZYBM,BZ,JBLSH,JYM,SBH) values "
        "(:FPHM,:FPBM,:ZGBM,:XMLB,:KPBJ,99991231,0,null,1,:CZRQ,:CZYBM,null,0,'',:SBH)"));
    BindInvoiceKeys(query, keys);
    query.SetParam(QStringLiteral("XMLB"), xmlb);
    // Maps issueIndex 0, 1 and 2 to the stored marks 1, 3 and 4; 2 is not produced here.
    query.SetParam(QStringLiteral("KPBJ"), issueIndex == 0 ? 1 : issueIndex + 2);
    query.SetParam(QStringLiteral("CZRQ"), DateToInt(invoiceDate));
    query.SetParam(QStringLiteral("CZYBM"), OperatorId);
    query.SetParam(QStringLiteral("SBH"), stamp);
    query.ExecSQL();
}

bool InsertSupplementaryInvoice(TMySQLQuery &query, const TSupplementaryInvoice &inv)
{
    // A second query on the same server object, so these statements belong to the caller's
    // transaction while the caller's own query keeps its text and rows.
    TMySQLQuery q(query.Server());
    if (!CheckReceivedByUnit(q, inv.keys, inv.issueIndex))
        return false;
    if (inv.keys.ZGBM.trimmed().isEmpty() || inv.keys.ZGBM.trimmed() == QLatin1String("0")) {
        ShowInfo(QStringLiteral("字轨编码为空！"));
        return false;
    }
    q.SetSQL(QStringLiteral("select MAX(XH) as MAXXH from FP_BDC_JYFXX where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM "));
    BindInvoiceKeys(q, inv.keys);
    q.Open();
    int maxPartyNo = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("MAXXH")).AsInteger();
    if (!CheckInvoiceAbsent(q, inv.keys))
        return false;

    // One stamp serves the header and the change-log rows. The house and owner rows take the
    // server's day from today, while the header's CZRQ is the invoice date, so the two can differ.
    const QString stamp = GetServerTimeMs();
    const QString today = GetServerDate();
    InsertSupplementaryHeader(q, inv.keys, 100, inv.issueIndex, inv.invoiceDate, stamp);

    // Payees take 1 upwards and payers follow the larger of the stored maximum and the payee
    // count. With nothing stored and two payees, the payers start at 3. Owner rows below reuse
    // this base, so a party has the same number in both tables.
    maxPartyNo = std::max(maxPartyNo, int(inv.payees.size()));
    auto partyRow = [&](const Tkjlist &p, int xh, bool payer) {
        q.SetSQL(QStringLiteral(
            " insert into FP_BDC_JYFXX(FPHM,FPBM,ZGBM,XH,QYNM_FKF,ZJH_FKF,ZJLXBM_FKF,MC,FKFBJ,ZBRBJ,BL,JYM) values "
            "(:FPHM,:FPBM,:ZGBM,:XH,:QYNM,:ZJH,:ZJLXBM,:MC,:FKFBJ,0,:BL,'')"));
        BindInvoiceKeys(q, inv.keys);
        q.SetParam(QStringLiteral("XH"), xh);
        BindInvoiceParty(q, p, QStringLiteral("QYNM"), QStringLiteral("ZJH"), QStringLiteral("ZJLXBM"));
        // Every row of a side stores that side's joined name text, not the single party's name;
        // the owner rows store p.Name instead.
        q.SetParam(QStringLiteral("MC"), payer ? inv.payerNames : inv.payeeNames);
        q.SetParam(QStringLiteral("FKFBJ"), payer ? 1 : 0);
        q.SetParam(QStringLiteral("BL"), ShareFractionText(p.Share));
        q.ExecSQL();
    };
    for (int i = 0; i < inv.payees.size(); ++i)
        partyRow(inv.payees.at(i), i + 1, false);
    for (int i = 0; i < inv.payers.size(); ++i)
        partyRow(inv.payers.at(i), maxPartyNo + i + 1, true);

    for (int i = 0; i < inv.lines.size(); ++i) {
        const TBdcInvoiceLine &l = inv.lines.at(i);
        q.SetSQL(QStringLiteral(
            " insert into FP_BDC_PMMX(FPHM,FPBM,ZGBM,XH,XMNM,FCNM,KXXZBM,MJLXSX,MJ,DJ,JE,FCSX,JYM) values "
            "(:FPHM,:FPBM,:ZGBM,:XH,:XMNM,:FCNM,:KXXZBM,:MJLXSX,:MJ,:DJ,:JE,:FCSX,null)"));
        BindInvoiceKeys(q, inv.keys);
        q.SetParam(QStringLiteral("XH"), i + 1);
        q.SetParam(QStringLiteral("XMNM"), l.BDCXMNM);
        q.SetParam(QStringLiteral("FCNM"), l.FCNM);
        q.SetParam(QStringLiteral("KXXZBM"), l.KXXZBM.trimmed());
        q.SetParam(QStringLiteral("MJLXSX"), l.MJLXSX.trimmed());
        q.SetParam(QStringLiteral("MJ"), RemoveCommas(l.MJ).trimmed());
        // An empty price is stored as 0, whereas an empty FCSX becomes null.
        q.SetParam(QStringLiteral("DJ"), RemoveCommas(l.DJ).trimmed().isEmpty() ? QStringLiteral("0")
                                                                                : RemoveCommas(l.DJ).trimmed());
        q.SetParam(QStringLiteral("JE"), RemoveCommas(l.JE).trimmed());
        q.SetParam(QStringLiteral("FCSX"), l.FCSX.trimmed().isEmpty() ? QVariant() : QVariant(l.FCSX.trimmed()));
        q.ExecSQL();
    }

    // Each sale line sells its own house; an advance or pre-sale line
    // changes no house.
    QList<Rate> payeeShares, payerShares;
    for (const Tkjlist &p : inv.payees)
        payeeShares << p.Share;
    for (const Tkjlist &p : inv.payers)
        payerShares << p.Share;
    for (int i = 0; i < inv.lines.size(); ++i) {
        const TBdcInvoiceLine &l = inv.lines.at(i);
        if (!l.IsSale())
            continue;
        // CZRQ_FCBGB must hold the same value as CZRQ in the owner rows written below, because the
        // removal deletes owner rows by comparing the two.
        q.SetSQL(QStringLiteral("update BDC_FCDJB set FCSX=:FCSX,CZRQ_FCBGB=:CZRQ_FCBGB,JZMJ=:JZMJ where FCNM=:FCNM"));
        q.SetParam(QStringLiteral("FCSX"), 2);
        q.SetParam(QStringLiteral("CZRQ_FCBGB"), today);
        q.SetParam(QStringLiteral("JZMJ"), RemoveCommas(l.MJ).trimmed());
        q.SetParam(QStringLiteral("FCNM"), l.FCNM);
        q.ExecSQL();
        WriteChangeLog(q, QStringLiteral("BDC_FCDJB"), l.FCNM, i + 1, today, stamp);
        const Money amount = Money::parseOrZero(RemoveCommas(l.JE).trimmed());
        // Each side shares out the full line amount by itself, so the payee parts and the payer
        // parts both add up to it.
        const QList<Money> payeeParts = ShareParts(amount, payeeShares);
        const QList<Money> payerParts = ShareParts(amount, payerShares);
        auto ownerRow = [&](const Tkjlist &p, int xh, int side, const Money &part) {
            q.SetSQL(QStringLiteral(
                " insert into BDC_FCBGB (CZRQ,FCNM,XH,QYNM,ZJH,ZJLXBM,HDCZFSBM,ZRFBJ,FCBL,HTLBBM,HTBH,ZRJG,CSBJ,JYM,MC) "
                "values (:CZRQ,:FCNM,:XH,:QYNM,:ZJH,:ZJLXBM,100,:ZRFBJ,:FCBL,null,null,:ZRJG,2,'',:MC)"));
            q.SetParam(QStringLiteral("CZRQ"), today);
            q.SetParam(QStringLiteral("FCNM"), l.FCNM);
            q.SetParam(QStringLiteral("XH"), xh);
            BindInvoiceParty(q, p, QStringLiteral("QYNM"), QStringLiteral("ZJH"), QStringLiteral("ZJLXBM"));
            q.SetParam(QStringLiteral("ZRFBJ"), side);
            q.SetParam(QStringLiteral("FCBL"), ShareFractionText(p.Share));
            q.SetParam(QStringLiteral("ZRJG"), part.toText());
            q.SetParam(QStringLiteral("MC"), p.Name);
            q.ExecSQL();
        };
        // Side 1 in ZRFBJ marks the payees, who give up the house, and side 2 the payers, who
        // receive it.
        for (int k = 0; k < inv.payees.size(); ++k)
            ownerRow(inv.payees.at(k), k + 1, 1, payeeParts.at(k));
        for (int k = 0; k < inv.payers.size(); ++k)
            ownerRow(inv.payers.at(k), maxPartyNo + k + 1, 2, payerParts.at(k));
    }
    return true;
}

bool RemoveSupplementaryInvoice(TMySQLQuery &query, const TInvoiceKeys &keys)
{
    // The rows stay open in their own query because the loop further down walks them again while
    // query runs other statements. Only a supplementary invoice (BLBJ 1) that is not voided is
    // found.
    const QString linesSql = QStringLiteral(
        "select a.XH, a.FCNM, a.KXXZBM, b.CSBJ, b.XMLB from fp_bdc_pmmx a,fp_bdc_zb b where a.fphm=b.fphm and "
        "a.fpbm=b.fpbm and a.zgbm=b.zgbm and b.fphm=:fphm and b.fpbm=:fpbm and b.zgbm=:zgbm and b.BLBJ=1 and "
        "b.ZFBJ<>1 order by a.XH");
    TMySQLQuery lines(query.Server());
    lines.SetSQL(linesSql);
    BindInvoiceKeys(lines, keys);
    lines.Open();
    if (lines.IsEmpty()) {
        ShowInfo(QStringLiteral("该发票找不到！请确认发票是否正确！"));
        return false;
    }
    lines.First();
    // CSBJ 0 counts as uploaded. CSBJ and XMLB come from the header joined to each line, so the
    // first row speaks for the whole invoice.
    const bool uploaded = lines.FieldByName(QStringLiteral("CSBJ")).AsInteger() == 0;
    const int xmlb = lines.FieldByName(QStringLiteral("XMLB")).AsInteger();

    // A negative line on the same project and house, in an invoice not voided, blocks the removal.
    query.SetSQL(QStringLiteral(
        "SELECT  COUNT(*) as rcount FROM FP_BDC_PMMX A WHERE A.FPHM=:FPHM AND A.FPBM=:FPBM AND A.ZGBM=:ZGBM  AND  "
        "EXISTS (SELECT 1 FROM FP_BDC_PMMX B,FP_BDC_ZB C WHERE A.XMNM=B.XMNM AND A.FCNM=B.FCNM AND B.JE<0 AND  "
        "B.FPHM=C.FPHM AND B.FPBM=C.FPBM AND B.ZGBM=C.ZGBM AND C.ZFBJ<>1) "));
    BindInvoiceKeys(query, keys);
    query.Open();
    if (query.FieldByName(QStringLiteral("rcount")).AsInteger() >= 1) {
        ShowInfo(QStringLiteral("该发票已被使用！有充红发票存在！"));
        return false;
    }
    if (xmlb < 200) {
        // The _YS columns name the advance invoice and the _XS columns the sale that used it up.
        // The link blocks the removal only while that sale invoice is not voided.
        query.SetSQL(QStringLiteral(
            "SELECT 1 FROM BDC_YSKZXSDYB A,FP_BDC_ZB B   WHERE  A.FPHM_YS=:FPHM AND A.FPBM_YS=:FPBM AND "
            "A.ZGBM_YS=:ZGBM  AND  A.FPHM_XS=B.FPHM AND A.FPBM_XS=B.FPBM AND A.ZGBM_XS=B.ZGBM AND B.ZFBJ <> 1 "));
        BindInvoiceKeys(query, keys);
        query.Open();
        if (!query.IsEmpty()) {
            ShowInfo(QStringLiteral("该发票已被使用！"));
            return false;
        }
    }

    // The houses this invoice sold become unsold, their last owner rows gone,
    // unless a sale line of another valid invoice still holds them.
    if (xmlb < 200) {
        for (lines.First(); !lines.Eof(); lines.Next()) {
            if (lines.FieldByName(QStringLiteral("KXXZBM")).AsInteger() < 30)
                continue;
            const QString fcnm = lines.FieldByName(QStringLiteral("FCNM")).AsString();
            query.SetSQL(QStringLiteral(
                "select 1 from FP_BDC_PMMX B, FP_BDC_ZB C where B.FPHM=C.FPHM and B.FPBM=C.FPBM and B.ZGBM=C.ZGBM "
                "and B.FCNM=:FCNM and B.KXXZBM>=30 and C.ZFBJ<>1 "
                "and (C.FPHM<>:FPHM or C.FPBM<>:FPBM or C.ZGBM<>:ZGBM) limit 1"));
            query.SetParam(QStringLiteral("FCNM"), fcnm);
            BindInvoiceKeys(query, keys);
            query.Open();
            if (!query.IsEmpty())
                continue;
            // Has to run before the update below: the join needs CZRQ_FCBGB to pick out the latest
            // owner rows, and the update sets it to null. Owner rows of earlier days stay.
            query.SetSQL(QStringLiteral(
                "delete A from BDC_FCBGB A, BDC_FCDJB B where A.FCNM=:FCNM and B.FCNM=A.FCNM and A.CZRQ=B.CZRQ_FCBGB"));
            query.SetParam(QStringLiteral("FCNM"), fcnm);
            query.ExecSQL();
            query.SetSQL(QStringLiteral("update BDC_FCDJB set CZRQ_FCBGB=null,FCSX=1 where fcnm=:fcnm"));
            query.SetParam(QStringLiteral("fcnm"), fcnm);
            query.ExecSQL();
        }
    }

    // Placeholders cannot stand for table names, so the name is put into the text; it comes from
    // this fixed list and not from input.
    for (const char *table : {"fp_bdc_zb", "fp_bdc_pmmx", "FP_BDC_JYFXX"}) {
        query.SetSQL(QStringLiteral("delete from %1 where fphm=:fphm and fpbm=:fpbm and zgbm=:zgbm")
                         .arg(QLatin1String(table)));
        BindInvoiceKeys(query, keys);
        query.ExecSQL();
    }

    // The header is gone by now, so this row is what still tells of the removed number. It uses
    // the xmlb read before the deletes.
    if (uploaded) {
        query.SetSQL(QStringLiteral(
            "insert into bdc_scfphm (guid,fpbm,zgbm,fphm,xmlb,csbj)values(:guid,:fpbm,:zgbm,:fphm,:xmlb,:csbj)"));
        query.SetParam(QStringLiteral("guid"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
        BindInvoiceKeys(query, keys);
        query.SetParam(QStringLiteral("xmlb"), xmlb);
        query.SetParam(QStringLiteral("csbj"), 2);
        query.ExecSQL();
    }
    return true;
}

void SaveAreaCorrection(TMySQLQuery &query, const TInvoiceKeys &keys, const QList<TBdcInvoiceLine> &lines,
                        bool uploaded)
{
    for (const TBdcInvoiceLine &l : lines) {
        const QString mj = RemoveCommas(l.MJ).trimmed();
        // The price is taken as the caller gives it and not recalculated from the new area, so
        // UnitPriceText has to be applied beforehand where it should follow.
        const QString dj = RemoveCommas(l.DJ).trimmed().isEmpty() ? QStringLiteral("0") : RemoveCommas(l.DJ).trimmed();
        // The statement set last, with the line's area, price and keys.
        auto writeCorrection = [&] {
            query.SetParam(QStringLiteral("mj"), mj);
            query.SetParam(QStringLiteral("dj"), dj);
            BindInvoiceKeys(query, keys);
            query.SetParam(QStringLiteral("xh"), l.XH);
            query.ExecSQL();
        };
        query.SetSQL(QStringLiteral(
            "update fp_bdc_pmmx set mj=:mj , dj=:dj where fphm=:fphm and fpbm=:fpbm and zgbm=:zgbm and xh=:xh"));
        writeCorrection();
        if (!uploaded)
            continue;
        query.SetSQL(QStringLiteral("select 1 from bdc_xgfphm where fphm=:fphm and fpbm=:fpbm and zgbm=:zgbm and xh=:xh"));
        BindInvoiceKeys(query, keys);
        query.SetParam(QStringLiteral("xh"), l.XH);
        query.Open();
        // A line has one correction row at a time: a second correction overwrites the first and
        // sets csbj back to 2, so it counts as pending again.
        if (query.IsEmpty())
            query.SetSQL(QStringLiteral("insert into bdc_xgfphm(fphm,fpbm,zgbm,xh,mj,dj,csbj) values "
                                        "(:fphm,:fpbm,:zgbm,:xh,:mj,:dj,2)"));
        else
            query.SetSQL(QStringLiteral("update bdc_xgfphm set mj=:mj , dj=:dj, csbj=2 where fphm=:fphm and "
                                        "fpbm=:fpbm and zgbm=:zgbm and xh=:xh"));
        writeCorrection();
    }
}

int InvoiceTransferState(TMySQLQuery &query, const TInvoiceKeys &keys)
{
    query.SetSQL(QStringLiteral("select CSBJ from FP_BDC_ZB where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM"));
    BindInvoiceKeys(query, keys);
    query.Open();
    // The -1 keeps a missing header apart from state 0, which the removal above reads as uploaded.
    return query.IsEmpty() ? -1 : query.FieldByName(QStringLiteral("CSBJ")).AsInteger();
}
