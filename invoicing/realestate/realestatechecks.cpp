/*
 * Decides whether a real-estate invoice may be issued, first from the entered data alone, then
 * against project balances, saleable area, tax receipts and issued numbers in the database. The
 * functions share no state; those that query open their own query object and reuse it for
 * successive statements. CheckNatureAndBalances lets database errors reach the caller, while the
 * other querying checks turn them into an error code or the refusing answer.
 */
#include "realestatechecks.h"

#include "balances.h"
#include "datamodule.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"

namespace realestate {

namespace {

// Thousands separators are dropped first, so "1,200.50" counts as 1200.50. Text that is no amount
// counts as zero.
Money parsedOrZero(const QString &text)
{
    Money m;
    return Money::tryParse(RemoveCommas(text).trimmed(), m) ? m : Money();
}

// Surrounding blanks are accepted; empty text, decimals and values beyond 64 bits are not. On
// failure value is 0, so callers must look at the result first.
bool wholeNumber(const QString &text, qint64 &value)
{
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

}  // namespace

int CheckEntry(const TRealEstateInvoice &invoice)
{
    if (invoice.invoiceCode.trimmed().isEmpty())
        return 1;
    if (invoice.payerNames.trimmed().isEmpty())
        return 2;
    if (invoice.payeeNames.trimmed().isEmpty())
        return 3;
    if (invoice.lines.isEmpty())
        return 4;
    if (invoice.mode == 2)
        return 0;
    for (const TInvoiceLine &l : invoice.lines) {
        // The order of this table is tied to the codes: entry i reports 6 + i, and EntryMessage
        // has its texts in the same order. An empty mj is entry 3 and gives 9, the area message. A
        // field inserted in the middle shifts the codes after it.
        const QString *fields[] = {&l.projectName, &l.house, &l.mjlxsx, &l.mj, &l.dj,
                                   &l.je,          &l.kxxzbm, &l.wdysk, &l.ybyt};
        for (int i = 0; i < 9; ++i)
            if (fields[i]->trimmed().isEmpty())
                return 6 + i;
    }
    return 0;
}

QString EntryMessage(int code)
{
    switch (code) {
    case 1: return QStringLiteral("请选择发票号码信息！");
    case 2: return QStringLiteral("请输入付款方信息！");
    case 3: return QStringLiteral("请输入收款方信息！");
    case 4: return QStringLiteral("请输入明细信息！");
    case 6: return QStringLiteral("请输入不动产项目名称！");
    case 7: return QStringLiteral("请选择楼牌号！");
    case 8: return QStringLiteral("请选择面积类型属性！");
    case 9: return QStringLiteral("请输入面积！");
    case 10: return QStringLiteral("请输入单价！");
    case 11: return QStringLiteral("请输入金额！");
    case 12: return QStringLiteral("请输入款项性质编码！");
    case 13: return QStringLiteral("请输入未抵缴预售款！");
    case 14: return QStringLiteral("应补应退金额！");
    case -1: return QStringLiteral("出现异常信息！");
    // Codes without a text, 0 and 5 among them, give an empty string.
    default: return QString();
    }
}

QString PlainNumberText(const Money &amount)
{
    QString t = amount.toText();
    // Zeros are cut only behind a decimal point, so the zeros of a whole number stay. "1200.50"
    // becomes "1200.5", and "1200.00" first becomes "1200." and then loses the point.
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    // A negative amount that shows as "-0.00" is cut down to "-0", which would read oddly in a
    // message.
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

bool CheckNatureAndBalances(const TRealEstateInvoice &invoice, QString &message)
{
    Money sum;
    for (int i = 0; i < invoice.lines.size(); ++i) {
        // Comparing each line with the one before is enough, since equality of neighbours makes
        // all lines equal. This runs for every kind, before the balance is considered.
        if (i > 0 && invoice.lines.at(i).kxxzbm.trimmed() != invoice.lines.at(i - 1).kxxzbm.trimmed()) {
            message = QStringLiteral("款项性质必须保持一致！");
            return false;
        }
        sum += parsedOrZero(invoice.lines.at(i).je);
    }
    // A normal invoice draws on no balance and is done here without a query. The return also
    // protects the calls to last() below, which need at least one line.
    if (invoice.lines.isEmpty() || invoice.kind == TSupplementKind::Normal)
        return true;
    const QString project = invoice.lines.last().xmnm.trimmed();
    const QString projectClass = invoice.lines.last().xmlb.trimmed();
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    if (invoice.kind == TSupplementKind::OtherNotInvoiced) {
        const Money balance = GetOtherNotInvoicedBalance(q, project, projectClass);
        // A balance equal to the sum is enough: 1000.00 covers 1000.00 but not 1000.01.
        if (balance < sum) {
            message = QStringLiteral("其他未开票补开的金额是 ") + PlainNumberText(sum) + QStringLiteral("\r")
                      + QStringLiteral("允许其他未开票补开的余额是 ") + PlainNumberText(balance)
                      + QStringLiteral(" ，余额不足！");
            return false;
        }
    } else {
        // Every kind other than Normal and OtherNotInvoiced is held against the audit balance.
        const Money balance = GetAuditBalance(q, project, projectClass);
        if (balance < sum) {
            message = QStringLiteral("当前稽查补开的金额是 ") + PlainNumberText(sum) + QStringLiteral("\r")
                      + QStringLiteral("允许稽查补开的余额是 ") + PlainNumberText(balance)
                      + QStringLiteral(" ，稽查补开余额不足！");
            return false;
        }
    }
    return true;
}

int CheckSaleableArea(const TRealEstateInvoice &invoice)
{
    if (invoice.lines.isEmpty())
        return 0;
    try {
        const QString project = invoice.lines.first().xmnm.trimmed();
        Money area;
        for (const TInvoiceLine &l : invoice.lines)
            area += parsedOrZero(l.mj);
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("select cast(ksmj as decimal(20,4)) as ksmj from bdc_bdcxmdjb where bdcxmnm=:XMNM"));
        q.SetParam(QStringLiteral("XMNM"), project);
        q.Open();
        // A project without a register row counts as having no saleable area, so a positive area
        // on the invoice then gives 1.
        const Money saleable = q.IsEmpty() ? Money() : Money::parseOrZero(q.FieldByName(QStringLiteral("ksmj")).AsString());
        // The sign of the area follows the amount: a line with je -500 and mj 80 takes 80 off the
        // sold area, whatever sign mj was stored with. IFNULL makes the sum 0 when nothing was
        // sold yet.
        q.SetSQL(QStringLiteral(
            "select cast(IFNULL(sum(case when b.je<0 then (abs(b.mj)*-1.00) else abs(b.mj) end),0) as decimal(20,4)) as mj "
            "from fp_bdc_zb a,fp_bdc_pmmx b where a.fphm=b.fphm and a.fpbm=b.fpbm and a.zgbm=b.zgbm and a.zfbj=0 and "
            "b.kxxzbm>=30 and a.xmlb<200 and b.xmnm=:XMNM"));
        q.SetParam(QStringLiteral("XMNM"), project);
        q.Open();
        const Money sold = Money::parseOrZero(q.FieldByName(QStringLiteral("mj")).AsString());
        // Reaching the limit exactly is allowed. With 1000 saleable and 950 sold, 50 more gives 0
        // and 50.01 gives 1.
        return saleable < area + sold ? 1 : 0;
    } catch (const std::exception &) {
        return -1;
    }
}

bool ReceiptsBelongToPayee(const TRealEstateInvoice &invoice)
{
    if (invoice.receipts.isEmpty())
        return false;
    QStringList ids;
    // Takes apart the comma list in the form PartyBoxTexts builds. Blank parts are dropped, so
    // "A,,B," gives two ids.
    for (const QString &id : invoice.payeeIds.split(QLatin1Char(',')))
        if (!id.trimmed().isEmpty())
            ids << id.trimmed();
    if (ids.isEmpty())
        return false;
    try {
        QString idTerms;
        // Each id gets its own parameter, two ids giving ":ID0,:ID1", so the typed text never
        // becomes part of the statement. The loop that sets the values must use the same
        // numbering.
        for (int i = 0; i < ids.size(); ++i)
            idTerms += (i ? QStringLiteral(",") : QString()) + QStringLiteral(":ID%1").arg(i);
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        for (const TSpinfo &r : invoice.receipts) {
            qint64 sph = 0, pzbm = 0, zgbm = 0;
            // The keys are bound as numbers, and a receipt whose key is not a whole number refuses
            // the whole list.
            if (!wholeNumber(r.SPH, sph) || !wholeNumber(r.PJBM, pzbm) || !wholeNumber(r.PJZGBM, zgbm))
                return false;
            q.SetSQL(QStringLiteral("select count(*) as cnt from BDC_KP A,BDC_ZSQK B,bdc_swdjzb C where A.SPH=:SPH and "
                                    "A.PZBM=:PZBM and A.ZGBM=:ZGBM and C.NSRSBH in (%1) and A.ZT=0 and A.CZRQ=B.CZRQ "
                                    "and A.QYNM=B.QYNM and A.SBH=B.SBH and A.XH=B.XH and B.QYNM=C.QYNM")
                         .arg(idTerms));
            q.SetParam(QStringLiteral("SPH"), sph);
            q.SetParam(QStringLiteral("PZBM"), pzbm);
            q.SetParam(QStringLiteral("ZGBM"), zgbm);
            for (int i = 0; i < ids.size(); ++i)
                q.SetParam(QStringLiteral("ID%1").arg(i), ids.at(i));
            q.Open();
            // One matching collection line is enough for a receipt, but every receipt needs one.
            if (q.FieldByName(QStringLiteral("cnt")).AsInteger() <= 0)
                return false;
        }
        return true;
    } catch (const DbError &) {
        return false;
    }
}

// Works item by item: the remaining tax of all receipts carrying the item is added up and compared
// with the template's tax. Receipts of 20.00 and 10.00 cover a tax of 30.00, but not 30.01. The
// first item that fails decides the code.
int CheckReceiptsCoverTax(const TRealEstateInvoice &invoice, const Money &amount)
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        const QList<TTemplateTax> rows =
            TemplateTaxRows(q, invoice.mode, invoice.projectKey, invoice.templateCode, invoice.taxFree, amount);
        for (const TTemplateTax &row : rows) {
            // An item without positive tax needs no receipt, so a template with no such tax gives
            // 0 even when none were picked.
            if (row.tax <= Money())
                continue;
            bool found = false;
            Money remaining;
            for (const TSpinfo &r : invoice.receipts) {
                TReceiptTaxLine line;
                if (!ReceiptTaxLine(q, r, row.item, line))
                    continue;
                found = true;
                remaining += line.remaining;
            }
            // No receipt has this item at all, which is reported apart from an amount that is too
            // small.
            if (!found)
                return 2;
            if (row.tax > remaining.roundedToCents() || remaining.roundedToCents().isZero())
                return 1;
        }
        return 0;
    } catch (const std::exception &) {
        return -1;
    }
}

bool InvoiceAlreadyIssued(const TRealEstateInvoice &invoice)
{
    qint64 fphm = 0, fpbm = 0, zgbm = 0;
    // A number that cannot be read is reported as issued, so the answer false is given only after
    // a query found no header.
    if (!wholeNumber(invoice.fphm, fphm) || !wholeNumber(invoice.fpbm, fpbm) || !wholeNumber(invoice.zgbm, zgbm))
        return true;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // There is no condition on zfbj, so a header occupies its number whatever that flag says.
        q.SetSQL(QStringLiteral("select 1 from FP_BDC_ZB where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM"));
        q.SetParam(QStringLiteral("FPHM"), fphm);
        q.SetParam(QStringLiteral("FPBM"), fpbm);
        q.SetParam(QStringLiteral("ZGBM"), zgbm);
        q.Open();
        return !q.IsEmpty();
    } catch (const DbError &e) {
        // The operator sees the database error here, because the result true alone cannot be told
        // from a number really in use.
        ShowError(SqlErrorText(e));
        return true;
    }
}

}  // namespace realestate
