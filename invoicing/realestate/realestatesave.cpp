#include "realestatesave.h"

#include <stdexcept>

#include <QRegularExpression>

#include "balances.h"
#include "changelog.h"
#include "formstock.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "servertime.h"
#include "upublic.h"

namespace realestate {

namespace {

// A save step that refuses: its message is shown, then everything rolls back.
struct SaveRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

qint64 wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw SaveRefused((QStringLiteral("数据格式错误：") + text.trimmed()).toStdString());
    return v;
}

Money amountOf(const QString &text) { return Money::parseOrZero(RemoveCommas(text).trimmed()); }

// Area and unit price go into DECIMAL columns as the exact text typed.
QString decimalText(const QString &text)
{
    const QString t = RemoveCommas(text).trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    static const QRegularExpression re(QStringLiteral("^-?[0-9]*\\.?[0-9]*$"));
    if (!re.match(t).hasMatch() || t == QLatin1String("-") || t == QLatin1String("."))
        throw SaveRefused((QStringLiteral("数据格式错误：") + t).toStdString());
    return t;
}

void exec(TMySQLQuery &q, const QString &sql, const QList<std::pair<QString, QVariant>> &params)
{
    q.SetSQL(sql);
    for (const auto &[name, value] : params)
        q.SetParam(name, value);
    q.ExecSQL();
}

struct Stamp {
    QString czrq, sbh, czybm;
};

// The house's owner row of one party.
void insertOwner(TMySQLQuery &q, const Stamp &s, const QString &fcnm, int xh, const Tjyfinfo &party,
                 int zrfbj, const TPartyPart &part, const QString *htlbbm, const QString *htbh)
{
    QList<std::pair<QString, QVariant>> p = {
        {QStringLiteral("CZRQ"), s.czrq.toLongLong()}, {QStringLiteral("FCNM"), fcnm},
        {QStringLiteral("XH"), xh},                    {QStringLiteral("ZRFBJ"), zrfbj},
        {QStringLiteral("FCBL"), part.share.toText(6)}, {QStringLiteral("ZRJG"), part.amount.toText()},
        {QStringLiteral("MC"), party.isPerson() ? party.XM.trimmed() : party.QYMC.trimmed()}};
    QString columns = QStringLiteral("CZRQ,FCNM,XH,HDCZFSBM,ZRFBJ,FCBL,ZRJG,MC");
    QString values = QStringLiteral(":CZRQ,:FCNM,:XH,100,:ZRFBJ,:FCBL,:ZRJG,:MC");
    if (party.isPerson()) {
        columns += QStringLiteral(",ZJH,ZJLXBM");
        values += QStringLiteral(",:ZJH,:ZJLXBM");
        p.append({QStringLiteral("ZJH"), party.ZJH.trimmed()});
        p.append({QStringLiteral("ZJLXBM"), wholeNumber(party.ZJLXBM)});
    } else {
        columns += QStringLiteral(",QYNM");
        values += QStringLiteral(",:QYNM");
        p.append({QStringLiteral("QYNM"), party.QYNM.trimmed()});
    }
    if (htlbbm) {
        columns += QStringLiteral(",HTLBBM,HTBH");
        values += QStringLiteral(",:HTLBBM,:HTBH");
        p.append({QStringLiteral("HTLBBM"), htlbbm->trimmed().isEmpty() ? 0 : wholeNumber(*htlbbm)});
        p.append({QStringLiteral("HTBH"), htbh->trimmed().isEmpty() ? QStringLiteral("0") : htbh->trimmed()});
    }
    exec(q, QStringLiteral("insert into BDC_FCBGB (%1) values (%2)").arg(columns, values), p);
}

// The change-log row that tells the upload the house changed.
void addChangeLogRow(TMySQLQuery &q, const Stamp &s, const QString &fcnm)
{
    const int xh = GetNextSerialNo(*q.Server(), QStringLiteral("XH"), QStringLiteral("BDC_DJBGQKB"),
                                   {{QStringLiteral("CZRQ"), s.czrq.toLongLong()},
                                    {QStringLiteral("CZYBM"), s.czybm.toLongLong()},
                                    {QStringLiteral("SBH"), s.sbh.toLongLong()}});
    WriteChangeLog(q, QStringLiteral("bdc_fcdjb"), fcnm, xh, s.czrq, s.sbh);
}

void consumeBalance(TSupplementKind kind, const QString &project, TMySQLQuery &q, const Money &amount)
{
    if (kind == TSupplementKind::Audit)
        ConsumeAuditBalance(QStringLiteral("100"), project, q, amount);
    else if (kind == TSupplementKind::OtherNotInvoiced)
        ConsumeOtherNotInvoicedBalance(QStringLiteral("100"), project, q, amount);
}

void restoreBalance(TSupplementKind kind, const QString &project, TMySQLQuery &q, const Money &amount)
{
    if (kind == TSupplementKind::Audit)
        RestoreAuditBalance(QStringLiteral("100"), project, q, amount);
    else if (kind == TSupplementKind::OtherNotInvoiced)
        RestoreOtherNotInvoicedBalance(QStringLiteral("100"), project, q, amount);
}

void insertTaxLine(TMySQLQuery &q, const Stamp &s, int xh, const QString &xmlb, const QString &project,
                   const QString &item, const QString &dkdjbm, const TTaxPart &part, const Rate &rate,
                   const TReceiptTaxLine *link)
{
    QList<std::pair<QString, QVariant>> p = {
        {QStringLiteral("CZRQ"), s.czrq.toLongLong()}, {QStringLiteral("CZYBM"), s.czybm.toLongLong()},
        {QStringLiteral("SBH"), s.sbh},                {QStringLiteral("XH"), xh},
        {QStringLiteral("XMLB"), wholeNumber(xmlb)},   {QStringLiteral("XMNM"), project},
        {QStringLiteral("ZSPMBM"), wholeNumber(item)}, {QStringLiteral("DKDJBM"), wholeNumber(dkdjbm)},
        {QStringLiteral("YSSR"), part.base.toText()},  {QStringLiteral("SL"), rate.toText(6)},
        {QStringLiteral("YZSJ"), part.tax.toText()}};
    QString columns = QStringLiteral("CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,YSSR,SL,KCS,YJS,YZSJ,JSBJ,BLBJ,ZZL");
    QString values = QStringLiteral(":CZRQ,:CZYBM,:SBH,:XH,:XMLB,:XMNM,:ZSPMBM,:DKDJBM,:YSSR,:SL,0,0,:YZSJ,0,0,0");
    if (link) {
        columns += QStringLiteral(",CZRQ_ZS,QYNM_ZS,SBH_ZS,XH_ZS");
        values += QStringLiteral(",:CZRQ_ZS,:QYNM_ZS,:SBH_ZS,:XH_ZS");
        p.append({QStringLiteral("CZRQ_ZS"), wholeNumber(link->czrq)});
        p.append({QStringLiteral("QYNM_ZS"), link->qynm});
        p.append({QStringLiteral("SBH_ZS"), wholeNumber(link->sbh)});
        p.append({QStringLiteral("XH_ZS"), wholeNumber(link->xh)});
    }
    exec(q, QStringLiteral("insert into ZS_BDC_FXMNSMX(%1) values (%2)").arg(columns, values), p);
}

// The tax lines of an agent-issued invoice, drawn on the picked receipts.
void writeTaxLines(TMySQLQuery &q, const Stamp &s, const TRealEstateInvoice &inv, const QString &xmlb,
                   const QString &project)
{
    const Money amount = inv.mode == 3 ? inv.taxableBalance : inv.total;
    int xh = GetNextSerialNo(*q.Server(), QStringLiteral("XH"), QStringLiteral("ZS_BDC_FXMNSMX"),
                             {{QStringLiteral("CZRQ"), s.czrq.toLongLong()},
                              {QStringLiteral("CZYBM"), s.czybm.toLongLong()},
                              {QStringLiteral("SBH"), s.sbh}})
             - 1;
    TMySQLQuery read(q.Server());
    const QList<TTemplateTax> rows = TemplateTaxRows(read, inv.mode, project, inv.templateCode, inv.taxFree, amount);
    QString dkdjbm = QStringLiteral("2");
    for (const TTemplateTax &row : rows) {
        if (row.tax.isNegative()) {
            TTaxPart part{row.base, row.tax, -1};
            insertTaxLine(q, s, ++xh, xmlb, project, row.item, dkdjbm, part, row.rate, nullptr);
            continue;
        }
        if (row.tax.isZero())
            continue;
        QList<TReceiptTaxLine> found;
        QList<Money> remaining;
        QList<bool> has;
        for (const TSpinfo &r : inv.receipts) {
            TReceiptTaxLine line;
            const bool ok = ReceiptTaxLine(read, r, row.item, line);
            found << line;
            remaining << line.remaining;
            has << ok;
        }
        // The receipts were read under lock: what another workstation drew on
        // them meanwhile is gone, and a receipt that no longer covers the
        // template's tax refuses the save rather than writing less tax.
        if (!has.contains(true))
            throw SaveRefused("税票品目不全！");
        const QList<TTaxPart> parts = SpreadTaxOverReceipts(row, remaining, has);
        Money covered;
        for (const TTaxPart &part : parts)
            covered += part.tax;
        if (covered < row.tax)
            throw SaveRefused("营业税及其附加税大于税票营业税及其附加税");
        for (const TTaxPart &part : parts) {
            const TReceiptTaxLine &link = found.at(part.receiptIndex);
            dkdjbm = link.dkdjbm.trimmed().isEmpty() ? dkdjbm : link.dkdjbm;
            insertTaxLine(q, s, ++xh, xmlb, project, link.item, dkdjbm, part, row.rate, &link);
        }
    }
}

void rollback(TMySQLServer &server, TMySQLQuery &q)
{
    try {
        q.SetSQL(QStringLiteral("rollback;"));
        q.ExecSQL();
    } catch (const DbError &) {
        // The connection is gone and with it the open transaction; connect
        // again so that the operator can retry from the same entry.
        try {
            server.Disconnect();
            server.Connect();
        } catch (const DbError &) {
        }
    }
}

void issue(TMySQLQuery &q, const TRealEstateInvoice &inv, const Stamp &s)
{
    const qint64 fphm = wholeNumber(inv.fphm), fpbm = wholeNumber(inv.fpbm), zgbm = wholeNumber(inv.zgbm);
    const QString xmlb = inv.lines.isEmpty() ? QStringLiteral("0") : inv.lines.last().xmlb;
    const QString project = inv.lines.isEmpty() ? QString() : inv.lines.last().xmnm.trimmed();

    if (inv.mode == 0 && !CheckMonthlyIssueLimit(1, inv.total, &q))
        throw SaveRefused("本月不动产开票金额已超过认定的每月限额！");
    exec(q, QStringLiteral("insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,BLBJ,CZRQ,CZYBM,BZ,JBLSH,SBH) values "
                           "(:FPHM,:FPBM,:ZGBM,:XMLB,:KPBJ,0,:CZRQ,:CZYBM,:BZ,0,:SBH)"),
         {{QStringLiteral("FPHM"), fphm},
          {QStringLiteral("FPBM"), fpbm},
          {QStringLiteral("ZGBM"), zgbm},
          {QStringLiteral("XMLB"), wholeNumber(xmlb)},
          {QStringLiteral("KPBJ"), inv.mode == 0 ? 3 : 2},
          {QStringLiteral("CZRQ"), s.czrq.toLongLong()},
          {QStringLiteral("CZYBM"), s.czybm},
          {QStringLiteral("BZ"), inv.remark.trimmed()},
          {QStringLiteral("SBH"), s.sbh.toLongLong()}});
    if (inv.mode == 0) {
        Money sum;
        for (const TInvoiceLine &l : inv.lines)
            sum += amountOf(l.je);
        if (sum > Money())
            consumeBalance(inv.kind, project, q, sum);
        else
            restoreBalance(inv.kind, project, q, sum);
    }
    if (TakeRangeFromIssuerStock(q, s.czybm, 1, int(fpbm), int(zgbm), int(fphm), int(fphm)) < 0)
        throw SaveRefused("该发票号码不存在，请重新选择！");

    // Houses first: offsets, sale state and the change log.
    for (int i = 0; i < inv.lines.size(); ++i) {
        const TInvoiceLine &l = inv.lines.at(i);
        if (!IsSaleNature(l.kxxzbm))
            continue;
        const Money je = amountOf(l.je);
        if (!OffsetPreSaleDeposits(q, l.fcnm.trimmed(), fphm, fpbm, zgbm, i + 1, je, amountOf(l.wdysk)))
            throw DbError(0, QStringLiteral("offset failed"), QString());
        if (je.isNegative())
            exec(q, QStringLiteral("update bdc_fcdjb set FCSX=1,CZRQ_FCBGB=:CZRQ where fcnm=:FCNM"),
                 {{QStringLiteral("CZRQ"), s.czrq.toLongLong()}, {QStringLiteral("FCNM"), l.fcnm.trimmed()}});
        else
            exec(q, QStringLiteral("update bdc_fcdjb set FCSX=2,JZMJ=:MJ,CZRQ_FCBGB=:CZRQ where fcnm=:FCNM"),
                 {{QStringLiteral("MJ"), decimalText(l.mj)},
                  {QStringLiteral("CZRQ"), s.czrq.toLongLong()},
                  {QStringLiteral("FCNM"), l.fcnm.trimmed()}});
        addChangeLogRow(q, s, l.fcnm.trimmed());
    }

    // Then the lines, and for a sale line the house's new owner rows.
    const KeyValues invoiceKey = {{QStringLiteral("FPHM"), fphm}, {QStringLiteral("FPBM"), fpbm},
                                  {QStringLiteral("ZGBM"), zgbm}};
    // The lines are numbered on from the invoice's last one, read once: the
    // invoice is held by this transaction, so nobody else numbers its lines.
    int lineXh = GetNextSerialNo(*q.Server(), QStringLiteral("XH"), QStringLiteral("FP_BDC_PMMX"), invoiceKey) - 1;
    for (const TInvoiceLine &l : inv.lines) {
        const int xh = ++lineXh;
        const QString code = WrittenNatureCode(inv.kind, l.kxxzbm);
        const Money je = amountOf(l.je);
        exec(q, QStringLiteral("insert into FP_BDC_PMMX(FPHM,FPBM,ZGBM,XH,XMNM,FCNM,KXXZBM,MJLXSX,MJ,DJ,JE,FCSX) values "
                               "(:FPHM,:FPBM,:ZGBM,:XH,:XMNM,:FCNM,:KXXZBM,:MJLXSX,:MJ,:DJ,:JE,:FCSX)"),
             {{QStringLiteral("FPHM"), fphm},
              {QStringLiteral("FPBM"), fpbm},
              {QStringLiteral("ZGBM"), zgbm},
              {QStringLiteral("XH"), xh},
              {QStringLiteral("XMNM"), l.xmnm.trimmed()},
              {QStringLiteral("FCNM"), l.fcnm.trimmed()},
              {QStringLiteral("KXXZBM"), wholeNumber(code)},
              {QStringLiteral("MJLXSX"), l.mjlxsx.trimmed().isEmpty() ? 0 : wholeNumber(l.mjlxsx)},
              {QStringLiteral("MJ"), decimalText(l.mj)},
              {QStringLiteral("DJ"), decimalText(l.dj)},
              {QStringLiteral("JE"), je.toText()},
              {QStringLiteral("FCSX"), inv.mode == 3 ? 2 : 1}});
        if (!IsSaleNature(code))
            continue;
        const QString fcnm = l.fcnm.trimmed();
        const int n = GetNextSerialNo(*q.Server(), QStringLiteral("XH"), QStringLiteral("BDC_FCBGB"),
                                      {{QStringLiteral("CZRQ"), s.czrq.toLongLong()}, {QStringLiteral("FCNM"), fcnm}})
                      - 1;
        exec(q, QStringLiteral("delete from BDC_FCBGB where FCNM=:FCNM"), {{QStringLiteral("FCNM"), fcnm}});
        int next = n;
        const bool reversal = je.isNegative();
        const QList<TPartyPart> payeeParts = SplitOverParties(inv.payees, je);
        for (int i = 0; i < inv.payees.size(); ++i)
            insertOwner(q, s, fcnm, ++next, inv.payees.at(i), reversal ? 2 : 1, payeeParts.at(i), &l.htlbbm, &l.htbh);
        const QList<TPartyPart> payerParts = SplitOverParties(inv.payers, je);
        for (int i = 0; i < inv.payers.size(); ++i)
            insertOwner(q, s, fcnm, ++next, inv.payers.at(i), reversal ? 1 : 2, payerParts.at(i), &l.htlbbm, &l.htbh);
    }

    if (inv.mode == 1 || inv.mode == 3)
        writeTaxLines(q, s, inv, xmlb, project);

    // The parties: payers, then payees, numbered on across both sides.
    int xh = GetNextSerialNo(*q.Server(), QStringLiteral("XH"), QStringLiteral("FP_BDC_JYFXX"), invoiceKey) - 1;
    for (int side = 1; side >= 0; --side) {
        const Tjyfinfoarr &parties = side == 1 ? inv.payers : inv.payees;
        const QList<TPartyPart> parts = SplitOverParties(parties, Money());
        for (int i = 0; i < parties.size(); ++i) {
            const Tjyfinfo &p = parties.at(i);
            QList<std::pair<QString, QVariant>> params = {
                {QStringLiteral("FPHM"), fphm},          {QStringLiteral("FPBM"), fpbm},
                {QStringLiteral("ZGBM"), zgbm},          {QStringLiteral("XH"), ++xh},
                {QStringLiteral("FKFBJ"), side},         {QStringLiteral("BL"), parts.at(i).share.toText(6)},
                {QStringLiteral("MC"), (side == 1 ? inv.payerNames : inv.payeeNames).trimmed()}};
            QString columns = QStringLiteral("FPHM,FPBM,ZGBM,XH,MC,FKFBJ,ZBRBJ,BL");
            QString values = QStringLiteral(":FPHM,:FPBM,:ZGBM,:XH,:MC,:FKFBJ,0,:BL");
            if (p.isPerson()) {
                columns += QStringLiteral(",ZJH_FKF,ZJLXBM_FKF");
                values += QStringLiteral(",:ZJH,:ZJLXBM");
                params.append({QStringLiteral("ZJH"), p.ZJH.trimmed()});
                params.append({QStringLiteral("ZJLXBM"), wholeNumber(p.ZJLXBM)});
            } else {
                columns += QStringLiteral(",QYNM_FKF");
                values += QStringLiteral(",:QYNM");
                params.append({QStringLiteral("QYNM"), p.QYNM.trimmed()});
            }
            exec(q, QStringLiteral("insert into FP_BDC_JYFXX (%1) values (%2)").arg(columns, values), params);
        }
    }
}

void voidInvoice(TMySQLQuery &q, const TRealEstateInvoice &inv, const Stamp &s)
{
    const qint64 fphm = wholeNumber(inv.fphm), fpbm = wholeNumber(inv.fpbm), zgbm = wholeNumber(inv.zgbm);
    // Only a valid invoice not yet staged for the upload: an upload that
    // staged it after the pick makes this change nothing.
    exec(q, QStringLiteral("update FP_BDC_ZB set ZFRQ=:ZFRQ,ZFR=:ZFR,ZFBJ=1 where FPHM=:FPHM and FPBM=:FPBM and "
                           "ZGBM=:ZGBM and ZFBJ=0 and CSBJ=2"),
         {{QStringLiteral("ZFRQ"), s.czrq.toLongLong()},
          {QStringLiteral("ZFR"), wholeNumber(s.czybm)},
          {QStringLiteral("FPHM"), fphm},
          {QStringLiteral("FPBM"), fpbm},
          {QStringLiteral("ZGBM"), zgbm}});
    if (q.RowsAffected() != 1)
        throw SaveRefused("发票在传送状态，不允许作废！");
    const bool newHouse = GetInvoiceHouseState(q, fphm, fpbm, zgbm) == QLatin1String("1");

    Money sum;
    for (const TInvoiceLine &l : inv.lines) {
        const Money je = amountOf(l.je);
        sum += je;
        if (!IsSaleNature(l.kxxzbm))
            continue;
        const QString fcnm = l.fcnm.trimmed();
        // The sellers become the current owners again: a same-day issue's
        // rows share this date and would otherwise stay in the current set.
        exec(q, QStringLiteral("delete from BDC_FCBGB where CZRQ=:CZRQ and FCNM=:FCNM"),
             {{QStringLiteral("CZRQ"), s.czrq.toLongLong()}, {QStringLiteral("FCNM"), fcnm}});
        int next = GetNextSerialNo(*q.Server(), QStringLiteral("XH"), QStringLiteral("BDC_FCBGB"),
                                   {{QStringLiteral("CZRQ"), s.czrq.toLongLong()}, {QStringLiteral("FCNM"), fcnm}})
                   - 1;
        if (newHouse)
            exec(q, QStringLiteral("update BDC_FCDJB set fcsx=:FCSX,CZRQ_FCBGB=:CZRQ where fcnm=:FCNM"),
                 {{QStringLiteral("FCSX"), je.isNegative() ? 2 : 1},
                  {QStringLiteral("CZRQ"), s.czrq.toLongLong()},
                  {QStringLiteral("FCNM"), fcnm}});
        else
            exec(q, QStringLiteral("update BDC_FCDJB set CZRQ_FCBGB=:CZRQ where fcnm=:FCNM"),
                 {{QStringLiteral("CZRQ"), s.czrq.toLongLong()}, {QStringLiteral("FCNM"), fcnm}});
        const QList<TPartyPart> parts = SplitOverParties(inv.payees, je);
        for (int i = 0; i < inv.payees.size(); ++i)
            insertOwner(q, s, fcnm, ++next, inv.payees.at(i), 2, parts.at(i), nullptr, nullptr);
        addChangeLogRow(q, s, fcnm);
    }

    // Undo what the issue did to the balance: a sale consumed it, a
    // red-letter invoice gave its amount back.
    const QString project = inv.lines.isEmpty() ? QString() : inv.lines.last().xmnm.trimmed();
    if (sum > Money())
        restoreBalance(inv.kind, project, q, sum);
    else if (sum.isNegative())
        consumeBalance(inv.kind, project, q, -sum);

    exec(q, QStringLiteral("update fp_bdc_zb a, bdc_yskzxsdyb b set a.zfbj=0 where a.zfbj=2 and a.fphm=b.fphm_ys "
                           "and a.fpbm=b.fpbm_ys and a.zgbm=b.zgbm_ys and b.fphm_xs=:FPHM and b.fpbm_xs=:FPBM and "
                           "b.zgbm_xs=:ZGBM"),
         {{QStringLiteral("FPHM"), fphm}, {QStringLiteral("FPBM"), fpbm}, {QStringLiteral("ZGBM"), zgbm}});
}

}  // namespace

bool IsSaleNature(const QString &code)
{
    bool ok = false;
    const int c = code.trimmed().toInt(&ok);
    return ok && c >= 30;
}

QString WrittenNatureCode(TSupplementKind kind, const QString &code)
{
    const bool sale = IsSaleNature(code);
    switch (kind) {
    case TSupplementKind::OtherNotInvoiced: return sale ? QStringLiteral("91") : QStringLiteral("11");
    case TSupplementKind::Audit: return sale ? QStringLiteral("93") : QStringLiteral("12");
    case TSupplementKind::Normal: break;
    }
    return code.trimmed();
}

QList<TPartyPart> SplitOverParties(const Tjyfinfoarr &parties, const Money &amount)
{
    QList<TPartyPart> out;
    Rate shareSum;
    Money amountSum;
    for (int i = 0; i < parties.size(); ++i) {
        TPartyPart part;
        if (i + 1 < parties.size()) {
            if (!Rate::tryParse(parties.at(i).BL, part.share))
                part.share = Rate();
            part.amount = amount.times(part.share);
            shareSum = Rate::fromMillionths(shareSum.millionths() + part.share.millionths());
            amountSum += part.amount;
        } else {
            part.share = Rate::fromMillionths(Rate::kScale - shareSum.millionths());
            part.amount = amount - amountSum;
        }
        out << part;
    }
    return out;
}

QList<TTemplateTax> TemplateTaxRows(TMySQLQuery &query, int mode, const QString &project, const QString &templateCode,
                                    bool taxFree, const Money &amount)
{
    QString condition;
    if (mode == 1)
        condition = QStringLiteral(" AND ZS.MBBM=(SELECT XMMBBM FROM BDC_BDCXMDJB A WHERE BDCXMNM=:PROJECT)");
    else if (mode == 3 && !taxFree)
        condition = QStringLiteral(" AND ZS.MBBM=:MBBM");
    else
        condition = QStringLiteral(" AND 1=2");
    // T enters as an exact decimal; the server rounds base and tax to cents
    // half away from zero.
    const QString t = QStringLiteral("CAST(:T AS DECIMAL(20,4))");
    query.SetSQL(QStringLiteral(
                     "SELECT FS.ZSPMBM, ROUND(CASE FS.JSGSBM WHEN 0 THEN %1 WHEN 1 THEN ROUND(%1*ZS.SL,2) WHEN 2 THEN %1 "
                     "WHEN 12 THEN %1*FS.BL END,2) AS JSYJ, FS.SL, ROUND(CASE FS.JSGSBM WHEN 0 THEN %1*FS.SL "
                     "WHEN 1 THEN ROUND(%1*ZS.SL,2)*FS.SL WHEN 2 THEN %1*FS.SL WHEN 12 THEN %1*FS.BL*FS.SL END,2) AS YZSJ "
                     "FROM BM_HYMB ZS, BM_HYMB FS WHERE ZS.XH=ZS.ZSXH AND ZS.ZSPMBM DIV 10000=102 %2 "
                     "AND ZS.MBBM=FS.MBBM AND ZS.XH=FS.ZSXH ORDER BY FS.MBBM, FS.XH")
                     .arg(t, condition));
    query.SetParam(QStringLiteral("T"), amount.toText());
    if (mode == 1)
        query.SetParam(QStringLiteral("PROJECT"), project.trimmed());
    else if (mode == 3 && !taxFree)
        query.SetParam(QStringLiteral("MBBM"), wholeNumber(templateCode));
    query.Open();
    QList<TTemplateTax> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        TTemplateTax r;
        r.item = query.FieldByName(QStringLiteral("ZSPMBM")).AsString();
        r.base = Money::parseOrZero(query.FieldByName(QStringLiteral("JSYJ")).AsString());
        r.rate = Rate::parse(query.FieldByName(QStringLiteral("SL")).AsString());
        r.tax = Money::parseOrZero(query.FieldByName(QStringLiteral("YZSJ")).AsString());
        rows << r;
    }
    return rows;
}

bool ReceiptTaxLine(TMySQLQuery &query, const TSpinfo &receipt, const QString &item, TReceiptTaxLine &out)
{
    query.SetSQL(QStringLiteral(
        "SELECT B.CZRQ,B.QYNM,B.SBH,B.XH,B.ZSPMBM,B.DKDJBM, CAST(B.YZSJ-IFNULL((SELECT SUM(C.YZSJ) FROM ZS_BDC_FXMNSMX C "
        "WHERE C.CZRQ_ZS=B.CZRQ AND C.QYNM_ZS=B.QYNM AND C.SBH_ZS=B.SBH AND C.XH_ZS=B.XH AND EXISTS(SELECT 1 FROM "
        "FP_BDC_ZB D WHERE D.CZRQ=C.CZRQ AND D.CZYBM=C.CZYBM AND D.SBH=C.SBH AND D.ZFBJ<>1)),0) AS DECIMAL(20,4)) AS SYJE "
        "FROM BDC_KP A,BDC_ZSQK B WHERE A.SPH=:SPH AND A.PZBM=:PZBM AND A.ZGBM=:ZGBM AND A.ZT=0 AND A.CZRQ=B.CZRQ AND "
        "A.QYNM=B.QYNM AND A.SBH=B.SBH AND A.XH=B.XH AND B.ZSPMBM=:ITEM ORDER BY B.CZRQ,B.QYNM,B.SBH,B.XH LIMIT 1 FOR UPDATE"));
    query.SetParam(QStringLiteral("SPH"), wholeNumber(receipt.SPH));
    query.SetParam(QStringLiteral("PZBM"), wholeNumber(receipt.PJBM));
    query.SetParam(QStringLiteral("ZGBM"), wholeNumber(receipt.PJZGBM));
    query.SetParam(QStringLiteral("ITEM"), wholeNumber(item));
    query.Open();
    if (query.IsEmpty())
        return false;
    const auto text = [&query](const char *f) { return query.FieldByName(QString::fromLatin1(f)).AsString(); };
    out.czrq = text("CZRQ");
    out.qynm = text("QYNM");
    out.sbh = text("SBH");
    out.xh = text("XH");
    out.item = text("ZSPMBM");
    out.dkdjbm = text("DKDJBM");
    out.remaining = Money::parseOrZero(text("SYJE"));
    return true;
}

QList<TTaxPart> SpreadTaxOverReceipts(const TTemplateTax &row, const QList<Money> &remaining,
                                      const QList<bool> &hasItem)
{
    QList<TTaxPart> parts;
    Money tax = row.tax;
    Money base = row.base;
    for (int i = 0; i < remaining.size(); ++i) {
        if (!hasItem.value(i))
            continue;
        const Money left = remaining.at(i);
        if (tax <= left) {
            parts.append({base, tax, i});
            return parts;
        }
        if (!left.isNegative() && !left.isZero()) {
            const Money partBase = row.rate.isZero() ? Money() : left.dividedBy(row.rate);
            parts.append({partBase, left, i});
            tax -= left;
            base -= partBase;
        }
    }
    return parts;
}

QString GetInvoiceHouseState(TMySQLQuery &query, qint64 fphm, qint64 fpbm, qint64 zgbm)
{
    query.SetSQL(QStringLiteral("select fcsx from fp_bdc_pmmx where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM order by XH"));
    query.SetParam(QStringLiteral("FPHM"), fphm);
    query.SetParam(QStringLiteral("FPBM"), fpbm);
    query.SetParam(QStringLiteral("ZGBM"), zgbm);
    query.Open();
    return query.IsEmpty() ? QString() : query.FieldByName(QStringLiteral("fcsx")).AsString();
}

bool SaveInvoice(TMySQLServer &server, const TRealEstateInvoice &invoice)
{
    TMySQLQuery q(&server);
    Stamp s;
    try {
        s.czrq = GetServerDate();
        s.sbh = GetServerTimeMs();
        s.czybm = OperatorId.trimmed();
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        if (invoice.mode == 2)
            voidInvoice(q, invoice, s);
        else
            issue(q, invoice, s);
        q.SetSQL(QStringLiteral("commit;"));
        q.ExecSQL();
        return true;
    } catch (const SaveRefused &e) {
        rollback(server, q);
        ShowWarning(QString::fromStdString(e.what()));
    } catch (const DbError &e) {
        rollback(server, q);
        if (e.Number() != 0)
            ShowError(SqlErrorText(e));
    } catch (const std::exception &e) {
        rollback(server, q);
        ShowWarning(QString::fromUtf8(e.what()));
    }
    return false;
}

}  // namespace realestate
