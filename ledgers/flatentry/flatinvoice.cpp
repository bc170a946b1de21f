/*
 * Decides whether a supplementary invoice may be stored and writes its rows. CheckFlatBdcInvoice
 * gives an early answer without locks; WriteFlatInvoice repeats the tests on the existing invoice
 * and the house under row locks, since the data may have changed in between. It then writes header
 * and parties for a new number, owner rows for a sale, the invoice line, and finally the house's
 * new state. All steps share the caller's query object, so a result must be read before the next
 * SetSQL replaces it.
 */
#include "flatinvoice.h"

#include "changelog.h"
#include "globals.h"
#include "mysqlquery.h"
#include "parties.h"  // ShareFractionText
#include "publicfunctions.h"

namespace {

QVariant textOrNull(const QString &text)
{
    // Blank text gives an invalid QVariant, which stands for NULL, so that no empty string is
    // stored.
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed());
}

// A sale may not join a pre-sale invoice, nor the reverse.
QString natureRefusal(const TExistingInvoice &existing, const TFlatInvoice &inv)
{
    // A header without lines has no nature yet, so either kind may join it.
    if (!existing.found || existing.firstNature < 0)
        return QString();
    // If the first line has nature 30 and the entry 10, the second refusal applies; with 10 there
    // and 30 typed, the first one does.
    const bool saleThere = existing.firstNature >= 30;
    if (!saleThere && inv.IsSale())
        return QStringLiteral("该发票已经开具预售发票，不允许补录销售发票！");
    if (saleThere && !inv.IsSale())
        return QStringLiteral("该发票已经开具销售发票，不允许补录预售发票！");
    return QString();
}

int maxSerial(TMySQLQuery &q, const QString &table, const TInvoiceKeys &keys)
{
    // A table name cannot be a bound parameter, so it is put into the text; callers pass fixed
    // names. Without matching rows max still returns one row, holding NULL.
    q.SetSQL(QStringLiteral("select max(XH) as MAXXH from %1 where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM")
                 .arg(table));
    BindInvoiceKeys(q, keys);
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("MAXXH")).AsInteger();
}

// An invoice not voided already has a line on the house. Inside a save
// (locked) the house row is locked first, so a second workstation saving a
// sale of the same house waits for the first and then reads its lines.
bool houseInvoiced(TMySQLQuery &q, const QString &houseCode, bool locked)
{
    if (locked) {
        q.SetSQL(QStringLiteral("select FCNM from BDC_FCDJB where FCNM=:FCNM for update"));
        q.SetParam(QStringLiteral("FCNM"), houseCode);
        q.Open();
    }
    // Lines of voided invoices (ZFBJ 1) do not count. Under the lock the share-mode read sees the
    // latest committed rows; a plain select under repeatable read could answer from an older
    // snapshot and miss the line the other workstation has just saved.
    q.SetSQL(QStringLiteral("select 1 from FP_BDC_PMMX A, FP_BDC_ZB B where A.FPHM=B.FPHM and A.FPBM=B.FPBM and "
                            "A.ZGBM=B.ZGBM and A.FCNM=:FCNM and B.ZFBJ<>1 limit 1")
             + (locked ? QStringLiteral(" lock in share mode") : QString()));
    q.SetParam(QStringLiteral("FCNM"), houseCode);
    q.Open();
    return !q.IsEmpty();
}

}  // namespace

QString SideNames(const Tkjlistarr &parties, bool construction)
{
    QStringList names;
    for (const Tkjlist &p : parties)
        names << p.Name;
    // An empty side must not turn into a lone comma.
    if (construction)
        return names.isEmpty() ? QString() : names.join(QLatin1Char(',')) + QLatin1Char(',');
    return names.join(QLatin1Char(','));
}

QString FlatUnitPrice(const QString &amount, const QString &area)
{
    const QString je = amount.trimmed(), mj = area.trimmed();
    // Only the literal 0 is caught here; other spellings of zero such as 0.00 are left to
    // UnitPriceText.
    if (je.isEmpty() || mj.isEmpty() || je == QLatin1String("0") || mj == QLatin1String("0"))
        return QString();
    QString price = UnitPriceText(je, mj);
    // Zeros are cut only behind a decimal point, otherwise 1200 would shrink to 12. 1200.500000
    // becomes 1200.5, and 1200.000000 first becomes 1200. and then loses the point.
    if (price.contains(QLatin1Char('.'))) {
        while (price.endsWith(QLatin1Char('0')))
            price.chop(1);
        if (price.endsWith(QLatin1Char('.')))
            price.chop(1);
    }
    return price;
}

TExistingInvoice ReadExistingInvoice(TMySQLQuery &query, const TInvoiceKeys &keys, bool lock)
{
    TExistingInvoice e;
    // The row lock lasts until the transaction ends, so lock is of use only inside one.
    query.SetSQL(QStringLiteral("select CSBJ from FP_BDC_ZB where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM")
                 + (lock ? QStringLiteral(" for update") : QString()));
    BindInvoiceKeys(query, keys);
    query.Open();
    if (query.IsEmpty())
        return e;
    e.found = true;
    e.transferState = query.FieldByName(QStringLiteral("CSBJ")).AsInteger();
    // The line with the lowest XH speaks for the whole invoice, which works because natureRefusal
    // keeps sales and pre-sales from sharing a number.
    query.SetSQL(QStringLiteral(
        "select KXXZBM from FP_BDC_PMMX where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM order by XH limit 1"));
    BindInvoiceKeys(query, keys);
    query.Open();
    if (!query.IsEmpty())
        e.firstNature = query.FieldByName(QStringLiteral("KXXZBM")).AsInteger();
    return e;
}

QString ExistingInvoiceRefusal(const TExistingInvoice &existing)
{
    if (existing.found && existing.transferState != 2)
        return QStringLiteral("该发票已经存在并且已上报，不允许添加！");
    return QString();
}

QString CheckReceivedRuns(TMySQLQuery &query, const TInvoiceKeys &keys, int issueIndex)
{
    if (issueIndex != 1)
        return QString();
    // The range includes both ends, so a run from 100 to 199 covers 100 and 199 as well.
    query.SetSQL(QStringLiteral(
        "select 1 from BDC_LSFPLY where FPBM=:FPBM and ZGBM=:ZGBM and :FPHM between QSHM and ZZHM limit 1"));
    BindInvoiceKeys(query, keys);
    query.Open();
    return query.IsEmpty() ? QStringLiteral("该发票非本企业领用，不允许补录！") : QString();
}

QString CheckFlatBdcInvoice(TMySQLQuery &query, const TFlatInvoice &inv)
{
    QString refusal = CheckReceivedRuns(query, inv.keys, inv.issueIndex);
    if (!refusal.isEmpty())
        return refusal;
    // This test takes no lock and serves as an early answer only; WriteFlatInvoice asks again with
    // the house row locked.
    if (inv.IsSale() && houseInvoiced(query, inv.houseCode, false))
        return QStringLiteral("该房产存在预售或销售发票！不允许补录！");
    const TExistingInvoice existing = ReadExistingInvoice(query, inv.keys);
    refusal = ExistingInvoiceRefusal(existing);
    if (refusal.isEmpty())
        refusal = natureRefusal(existing, inv);
    return refusal;
}

// Must run inside a transaction, or the row locks would be released at once. The locked header
// read stays first: under repeatable read the first plain select fixes the snapshot, and one
// placed ahead of the lock could make the later max(XH) reads miss rows.
QString WriteFlatInvoice(TMySQLQuery &q, const TFlatInvoice &inv, const QString &stamp, const QString &serverDate)
{
    // Read again under the lock: another workstation may have written the
    // number since the checks.
    const TExistingInvoice existing = ReadExistingInvoice(q, inv.keys, true);
    QString refusal = ExistingInvoiceRefusal(existing);
    // Construction lines are written without KXXZBM and without a house, so the nature and house
    // tests concern real estate only.
    if (refusal.isEmpty() && !inv.construction)
        refusal = natureRefusal(existing, inv);
    if (refusal.isEmpty() && !inv.construction && inv.IsSale() && houseInvoiced(q, inv.houseCode, true))
        refusal = QStringLiteral("该房产存在预售或销售发票！不允许补录！");
    if (!refusal.isEmpty())
        return refusal;
    const bool adding = existing.found;
    // Both numbers are read after the lock and before any insert. An invoice with 3 party rows and
    // 2 lines gives partyBase 3 and lineNo 3; a new number gives 0 and 1.
    const int partyBase = adding ? maxSerial(q, QStringLiteral("FP_BDC_JYFXX"), inv.keys) : 0;
    const int lineNo = (adding ? maxSerial(q, QStringLiteral("FP_BDC_PMMX"), inv.keys) : 0) + 1;
    const int payeeCount = int(inv.payees.size());

    // An existing invoice keeps its header and party rows unchanged.
    if (!adding) {
        q.SetSQL(QStringLiteral(
            "insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,ZFRQ,ZFBJ,SKM,BLBJ,SBH,CZRQ,CZYBM,BZ,JBLSH,JYM) values "
            "(:FPHM,:FPBM,:ZGBM,:XMLB,:KPBJ,99991231,0,:SKM,1,:SBH,:CZRQ,:CZYBM,:BZ,0,'')"));
        BindInvoiceKeys(q, inv.keys);
        q.SetParam(QStringLiteral("XMLB"), inv.construction ? 200 : 100);
        // Index 0 is stored as 1, index 1 as 3 and index 2 as 4; the value 2 is not produced here.
        q.SetParam(QStringLiteral("KPBJ"), inv.issueIndex == 0 ? 1 : inv.issueIndex + 2);
        q.SetParam(QStringLiteral("SKM"), textOrNull(inv.taxCode));
        q.SetParam(QStringLiteral("SBH"), stamp);
        q.SetParam(QStringLiteral("CZRQ"), DateToInt(inv.invoiceDate));
        q.SetParam(QStringLiteral("CZYBM"), OperatorId);
        q.SetParam(QStringLiteral("BZ"), textOrNull(inv.remark));
        q.ExecSQL();
        const QString payeeNames = SideNames(inv.payees, inv.construction);
        const QString payerNames = SideNames(inv.payers, inv.construction);
        // Every row of a side carries the joined names of the whole side in MC, while identity and
        // share are the party's own. XH runs on across the sides: two payees take 1 and 2, the
        // first payer 3.
        auto partyRow = [&](const Tkjlist &p, int xh, bool payer) {
            q.SetSQL(QStringLiteral(
                "insert into FP_BDC_JYFXX (FPHM,FPBM,ZGBM,XH,QYNM_FKF,ZJH_FKF,ZJLXBM_FKF,MC,FKFBJ,ZBRBJ,BL,JYM) "
                "values (:FPHM,:FPBM,:ZGBM,:XH,:QYNM,:ZJH,:ZJLXBM,:MC,:FKFBJ,:ZBRBJ,:BL,'')"));
            BindInvoiceKeys(q, inv.keys);
            q.SetParam(QStringLiteral("XH"), xh);
            BindInvoiceParty(q, p, QStringLiteral("QYNM"), QStringLiteral("ZJH"), QStringLiteral("ZJLXBM"));
            q.SetParam(QStringLiteral("MC"), payer ? payerNames : payeeNames);
            q.SetParam(QStringLiteral("FKFBJ"), payer ? 1 : 0);
            // The prime contractor mark goes on the rows of both sides alike.
            q.SetParam(QStringLiteral("ZBRBJ"), inv.construction && inv.primeContractor ? 1 : 0);
            q.SetParam(QStringLiteral("BL"), ShareFractionText(p.Share));
            q.ExecSQL();
        };
        for (int i = 0; i < payeeCount; ++i)
            partyRow(inv.payees.at(i), i + 1, false);
        for (int j = 0; j < inv.payers.size(); ++j)
            partyRow(inv.payers.at(j), payeeCount + j + 1, true);
    }

    if (inv.IsSale()) {
        // The owner rows: the transferors, then the buyers, each with its
        // part of the amount; the parts of a side add up to the amount.
        const Money amount = Money::parse(RemoveCommas(inv.amount).trimmed());
        auto ownerRows = [&](const Tkjlistarr &side, int firstXh, int mark) {
            QList<Rate> shares;
            for (const Tkjlist &p : side)
                shares << p.Share;
            // parts is read by the same index as side, so it needs one amount per owner in the
            // same order.
            const QList<Money> parts = ShareParts(amount, shares);
            for (int i = 0; i < side.size(); ++i) {
                const Tkjlist &p = side.at(i);
                // The contract number is stored only along with a contract type; without a type
                // both columns get NULL.
                const bool contract = !inv.contractType.trimmed().isEmpty();
                q.SetSQL(QStringLiteral(
                    "insert into BDC_FCBGB (CZRQ,FCNM,XH,QYNM,ZJH,ZJLXBM,MC,HDCZFSBM,ZRFBJ,FCBL,HTLBBM,HTBH,ZRJG,"
                    "CSBJ,JYM) values (:CZRQ,:FCNM,:XH,:QYNM,:ZJH,:ZJLXBM,:MC,:HDCZFSBM,:ZRFBJ,:FCBL,:HTLBBM,:HTBH,"
                    ":ZRJG,2,'')"));
                q.SetParam(QStringLiteral("CZRQ"), serverDate);
                q.SetParam(QStringLiteral("FCNM"), inv.houseCode);
                q.SetParam(QStringLiteral("XH"), firstXh + i);
                BindInvoiceParty(q, p, QStringLiteral("QYNM"), QStringLiteral("ZJH"), QStringLiteral("ZJLXBM"));
                // Here MC is the single owner's name, unlike the joined names in the party rows.
                q.SetParam(QStringLiteral("MC"), p.Name);
                q.SetParam(QStringLiteral("HDCZFSBM"), inv.disposal.trimmed());
                q.SetParam(QStringLiteral("ZRFBJ"), mark);
                q.SetParam(QStringLiteral("FCBL"), ShareFractionText(p.Share));
                q.SetParam(QStringLiteral("HTLBBM"), contract ? QVariant(inv.contractType.trimmed()) : QVariant());
                q.SetParam(QStringLiteral("HTBH"), contract ? QVariant(inv.contractNo.trimmed()) : QVariant());
                q.SetParam(QStringLiteral("ZRJG"), parts.at(i).toText());
                q.ExecSQL();
            }
        };
        // Transferors are marked 1 and buyers 2. For a new invoice the numbers match the party
        // rows' XH; with partyBase 3 and two payees, the transferors take 4 and 5 and the buyers
        // start at 6.
        ownerRows(inv.payees, partyBase + 1, 1);
        ownerRows(inv.payers, partyBase + payeeCount + 1, 2);
    }

    // The branches differ in columns and bind only their own parameters. Construction stores area
    // kind, area and unit price as 0.
    if (inv.construction) {
        q.SetSQL(QStringLiteral(
            "insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,XMNM,JSXMBM,MJLXSX,MJ,DJ,JE) values "
            "(:FPHM,:FPBM,:ZGBM,:XH,:XMNM,:JSXMBM,0,0,0,:JE)"));
        q.SetParam(QStringLiteral("JSXMBM"), inv.settlement.trimmed());
    } else {
        q.SetSQL(QStringLiteral(
            "insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,XMNM,FCNM,KXXZBM,MJLXSX,MJ,DJ,JE,FCSX) values "
            "(:FPHM,:FPBM,:ZGBM,:XH,:XMNM,:FCNM,:KXXZBM,:MJLXSX,:MJ,:DJ,:JE,:FCSX)"));
        q.SetParam(QStringLiteral("FCNM"), inv.houseCode);
        q.SetParam(QStringLiteral("KXXZBM"), inv.nature.trimmed());
        q.SetParam(QStringLiteral("MJLXSX"), inv.areaKind);
        q.SetParam(QStringLiteral("MJ"), RemoveCommas(inv.area).trimmed());
        q.SetParam(QStringLiteral("DJ"), RemoveCommas(inv.unitPrice).trimmed());
        q.SetParam(QStringLiteral("FCSX"), textOrNull(inv.houseAttr));
    }
    // Parameters common to both statements are bound here, after either branch has set its SQL.
    BindInvoiceKeys(q, inv.keys);
    q.SetParam(QStringLiteral("XH"), lineNo);
    q.SetParam(QStringLiteral("XMNM"), inv.projectCode);
    // The amount passes through Money after its commas are removed, so 1,200.50 is parsed as
    // 1200.50; area and unit price above go in as plain text.
    q.SetParam(QStringLiteral("JE"), Money::parse(RemoveCommas(inv.amount).trimmed()).toText());
    q.ExecSQL();

    // The house changes state only after houseInvoiced has tested and locked it. The update and
    // its log entry belong to the same transaction as the invoice, so a failure in either one lets
    // the whole save be rolled back.
    if (inv.IsSale()) {
        q.SetSQL(QStringLiteral("update BDC_FCDJB set FCSX=2, CZRQ_FCBGB=:CZRQ where FCNM=:FCNM"));
        q.SetParam(QStringLiteral("CZRQ"), serverDate);
        q.SetParam(QStringLiteral("FCNM"), inv.houseCode);
        q.ExecSQL();
        WriteChangeLog(q, QStringLiteral("BDC_FCDJB"), inv.houseCode, 1, serverDate, stamp);
    }
    return QString();
}
