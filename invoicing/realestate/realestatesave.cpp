/*
 * Writes one real-estate invoice, or its voiding, to the database as a single transaction.
 * SaveInvoice takes a stamp of server date, server time and operator, begins the transaction and
 * hands over to voidInvoice in mode 2 and to issue otherwise. The issue takes the number from
 * stock, reads its serial numbers together and gathers most rows in one StatementBatch that runs
 * at its end, whereas the void works statement by statement. Both divide amounts among the parties
 * with SplitOverParties. A step that cannot go on throws, and SaveInvoice turns the exception into
 * a rollback and a false result.
 */
#include "realestatesave.h"

#include <stdexcept>

#include <QHash>
#include <QRegularExpression>

#include "balances.h"
#include "changelog.h"
#include "formstock.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "servertime.h"
#include "statementbatch.h"
#include "upublic.h"

namespace realestate {

namespace {

// A save step that refuses: its message is shown, then everything rolls back.
struct SaveRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Empty text is refused like any other non-number, so callers with an optional code must test for
// empty before they come here. The exception leaves the whole save, not just the current row.
qint64 wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw SaveRefused((QStringLiteral("数据格式错误：") + text.trimmed()).toStdString());
    return v;
}

// A line's amount; one that is no amount refuses the save in the system's words.
Money amountOf(const QString &text)
{
    // Grouping commas go first, so "1,250.00" is read as 1250.00. Empty text skips the parse and
    // leaves the default amount, which the sums treat as zero.
    const QString t = RemoveCommas(text).trimmed();
    Money m;
    if (!t.isEmpty() && !Money::tryParse(t, m))
        throw SaveRefused((QStringLiteral("数据格式错误：") + t).toStdString());
    return m;
}

// Area and unit price go into DECIMAL columns as the exact text typed.
QString decimalText(const QString &text)
{
    const QString t = RemoveCommas(text).trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    // Both runs of digits are optional in the pattern, so ".5" and "12." pass; a bare "-" or "."
    // would pass as well and is turned away separately.
    static const QRegularExpression re(QStringLiteral("^-?[0-9]*\\.?[0-9]*$"));
    if (!re.match(t).hasMatch() || t == QLatin1String("-") || t == QLatin1String("."))
        throw SaveRefused((QStringLiteral("数据格式错误：") + t).toStdString());
    return t;
}

// Parameters are bound by name, so their order in the list is free. A DbError is not caught here
// and travels up to SaveInvoice.
void exec(TMySQLQuery &q, const QString &sql, const QList<std::pair<QString, QVariant>> &params)
{
    q.SetSQL(sql);
    for (const auto &[name, value] : params)
        q.SetParam(name, value);
    q.ExecSQL();
}

// One stamp serves the whole save. The invoice header and its tax lines carry the same date,
// operator and SBH, and those three values are how the receipt queries find the invoice a tax line
// belongs to. The parts stay text and are converted where a column needs a number.
struct Stamp {
    QString czrq, sbh, czybm;
};

// The owner rows of a house: a person's rows leave the enterprise key empty
// and an enterprise's the certificate, so that all go in one INSERT.
const QString kOwnerColumns = QStringLiteral("CZRQ,FCNM,XH,HDCZFSBM,ZRFBJ,FCBL,ZRJG,MC,ZJH,ZJLXBM,QYNM,HTLBBM,HTBH");

// The house's owner row of one party (kOwnerColumns); without a contract the
// contract columns stay empty.
QString ownerRow(StatementBatch &b, const Stamp &s, const QString &fcnm, int xh, const Tjyfinfo &party, int zrfbj,
                 const TPartyPart &part, const QString *htlbbm, const QString *htbh)
{
    const bool person = party.isPerson();
    // The thirteen values stand in the order of kOwnerColumns; a column added there needs its
    // value at the same place here. The contract columns know two kinds of nothing: a null pointer
    // binds an empty variant, while a contract that is given but blank binds 0 and "0".
    const QStringList values = {
        b.bind(s.czrq.toLongLong()),
        b.bind(fcnm),
        b.bind(xh),
        QStringLiteral("100"),
        b.bind(zrfbj),
        b.bind(part.share.toText(6)),
        b.bind(part.amount.toText()),
        b.bind(person ? party.XM.trimmed() : party.QYMC.trimmed()),
        b.bind(person ? QVariant(party.ZJH.trimmed()) : QVariant()),
        b.bind(person ? QVariant(wholeNumber(party.ZJLXBM)) : QVariant()),
        b.bind(person ? QVariant() : QVariant(party.QYNM.trimmed())),
        b.bind(!htlbbm ? QVariant() : htlbbm->trimmed().isEmpty() ? QVariant(0) : QVariant(wholeNumber(*htlbbm))),
        b.bind(!htbh ? QVariant() : htbh->trimmed().isEmpty() ? QVariant(QStringLiteral("0")) : QVariant(htbh->trimmed()))};
    return QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Runs a batch of one row at once. The void uses this, one owner at a time; the issue collects its
// owner rows and inserts them together.
void insertOwner(TMySQLQuery &q, const Stamp &s, const QString &fcnm, int xh, const Tjyfinfo &party, int zrfbj,
                 const TPartyPart &part, const QString *htlbbm, const QString *htbh)
{
    StatementBatch b;
    b.addInsert(QStringLiteral("BDC_FCBGB"), kOwnerColumns, {ownerRow(b, s, fcnm, xh, party, zrfbj, part, htlbbm, htbh)});
    b.run(q);
}

// The change-log row that tells the upload the house changed.
void addChangeLogRow(TMySQLQuery &q, const Stamp &s, const QString &fcnm)
{
    // The number is asked for anew on each call, under the date, operator and SBH of this save,
    // because a void calls this once for each sale line.
    const int xh = GetNextSerialNo(*q.Server(), QStringLiteral("XH"), QStringLiteral("BDC_DJBGQKB"),
                                   {{QStringLiteral("CZRQ"), s.czrq.toLongLong()},
                                    {QStringLiteral("CZYBM"), s.czybm.toLongLong()},
                                    {QStringLiteral("SBH"), s.sbh.toLongLong()}});
    WriteChangeLog(q, QStringLiteral("bdc_fcdjb"), fcnm, xh, s.czrq, s.sbh);
}

// The kind picks which balance is drawn on; a Normal invoice matches neither branch and moves no
// balance. The work goes through the caller's query, so it belongs to the save's transaction.
void consumeBalance(TSupplementKind kind, const QString &project, TMySQLQuery &q, const Money &amount)
{
    if (kind == TSupplementKind::Audit)
        ConsumeAuditBalance(QStringLiteral("100"), project, q, amount);
    else if (kind == TSupplementKind::OtherNotInvoiced)
        ConsumeOtherNotInvoicedBalance(QStringLiteral("100"), project, q, amount);
}

// The counterpart of consumeBalance, with the same choice by kind; a kind added to one needs its
// branch in the other.
void restoreBalance(TSupplementKind kind, const QString &project, TMySQLQuery &q, const Money &amount)
{
    if (kind == TSupplementKind::Audit)
        RestoreAuditBalance(QStringLiteral("100"), project, q, amount);
    else if (kind == TSupplementKind::OtherNotInvoiced)
        RestoreOtherNotInvoicedBalance(QStringLiteral("100"), project, q, amount);
}

// The tax line columns; a red-letter row leaves the receipt link empty.
const QString kTaxColumns = QStringLiteral(
    "CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,YSSR,SL,KCS,YJS,YZSJ,JSBJ,BLBJ,ZZL,CZRQ_ZS,QYNM_ZS,SBH_ZS,XH_ZS");

QString taxRow(StatementBatch &b, const Stamp &s, int xh, const QString &xmlb, const QString &project, const QString &item,
               const QString &dkdjbm, const TTaxPart &part, const Rate &rate, const TReceiptTaxLine *link)
{
    // Seventeen entries fill the twenty columns of kTaxColumns: the first literal covers KCS and
    // YJS, the second JSBJ, BLBJ and ZZL. Moving a column means moving its place in these grouped
    // zeros too. Without a link the last four columns bind empty variants.
    const QStringList values = {b.bind(s.czrq.toLongLong()),
                                b.bind(s.czybm.toLongLong()),
                                b.bind(s.sbh),
                                b.bind(xh),
                                b.bind(wholeNumber(xmlb)),
                                b.bind(project),
                                b.bind(wholeNumber(item)),
                                b.bind(wholeNumber(dkdjbm)),
                                b.bind(part.base.toText()),
                                b.bind(rate.toText(6)),
                                QStringLiteral("0,0"),
                                b.bind(part.tax.toText()),
                                QStringLiteral("0,0,0"),
                                b.bind(link ? QVariant(wholeNumber(link->czrq)) : QVariant()),
                                b.bind(link ? QVariant(link->qynm) : QVariant()),
                                b.bind(link ? QVariant(wholeNumber(link->sbh)) : QVariant()),
                                b.bind(link ? QVariant(wholeNumber(link->xh)) : QVariant())};
    return QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The current row of a read of receipts' collection lines with their
// remaining tax (SYJE).
TReceiptTaxLine receiptTaxLineOf(const TMySQLQuery &q)
{
    // Both receipt queries must select these seven columns under these names, SYJE being the
    // computed remainder.
    const auto text = [&q](const char *f) { return q.FieldByName(QString::fromLatin1(f)).AsString(); };
    TReceiptTaxLine line;
    line.czrq = text("CZRQ");
    line.qynm = text("QYNM");
    line.sbh = text("SBH");
    line.xh = text("XH");
    line.item = text("ZSPMBM");
    line.dkdjbm = text("DKDJBM");
    line.remaining = Money::parseOrZero(text("SYJE"));
    return line;
}

// The first collection line of every picked receipt for each item (by
// receipt in pick order, then by item number) with what is left of its tax.
// The lines are locked first (FOR UPDATE), for the rest of the transaction;
// what earlier invoices drew on them is read by a statement of its own once
// every lock is held, which under the save's READ COMMITTED sees each draw
// another workstation committed while this one waited for the lock.
QList<QHash<qint64, TReceiptTaxLine>> receiptTaxLines(TMySQLQuery &q, const TSpinfoarr &receipts,
                                                      const QList<qint64> &items)
{
    // One table for each receipt, at the receipt's own index, and it stays empty when the receipt
    // has none of the items. addTaxLines relies on this matching order.
    QList<QHash<qint64, TReceiptTaxLine>> out(receipts.size());
    // Without receipts or items the condition would come out as an empty bracket or an empty IN
    // list, which is no valid SQL.
    if (receipts.isEmpty() || items.isEmpty())
        return out;
    QList<std::pair<QString, QVariant>> p;
    QStringList picked, itemMarks;
    struct Key {
        qint64 sph, pzbm, zgbm;
    };
    QList<Key> keys;
    for (int i = 0; i < receipts.size(); ++i) {
        const TSpinfo &r = receipts.at(i);
        keys.append({wholeNumber(r.SPH), wholeNumber(r.PJBM), wholeNumber(r.PJZGBM)});
        picked << QStringLiteral("(A.SPH=:SPH%1 AND A.PZBM=:PZBM%1 AND A.ZGBM=:ZGBM%1)").arg(i);
        p.append({QStringLiteral("SPH%1").arg(i), keys.last().sph});
        p.append({QStringLiteral("PZBM%1").arg(i), keys.last().pzbm});
        p.append({QStringLiteral("ZGBM%1").arg(i), keys.last().zgbm});
    }
    for (int i = 0; i < items.size(); ++i) {
        itemMarks << QStringLiteral(":ITEM%1").arg(i);
        p.append({QStringLiteral("ITEM%1").arg(i), items.at(i)});
    }
    const QString lines = QStringLiteral(
        "FROM BDC_KP A,BDC_ZSQK B WHERE (%1) AND A.ZT=0 AND A.CZRQ=B.CZRQ AND A.QYNM=B.QYNM AND A.SBH=B.SBH AND "
        "A.XH=B.XH AND B.ZSPMBM IN (%2) ORDER BY B.CZRQ,B.QYNM,B.SBH,B.XH")
                              .arg(picked.join(QStringLiteral(" OR ")), itemMarks.join(QLatin1Char(',')));
    // Two statements go out together, and the fields read below are those of the second. SYJE is
    // the collected tax less what invoices have drawn on that line, leaving out draws of voided
    // ones (ZFBJ 1). With 500 collected, a live draw of 120 and a voided draw of 80, it is 380.
    q.SetSQL(QStringLiteral("SELECT B.XH ") + lines + QStringLiteral(" FOR UPDATE;") + QStringLiteral(
                 "SELECT A.SPH,A.PZBM,A.ZGBM,B.CZRQ,B.QYNM,B.SBH,B.XH,B.ZSPMBM,B.DKDJBM, CAST(B.YZSJ-IFNULL((SELECT "
                 "SUM(C.YZSJ) FROM ZS_BDC_FXMNSMX C WHERE C.CZRQ_ZS=B.CZRQ AND C.QYNM_ZS=B.QYNM AND C.SBH_ZS=B.SBH AND "
                 "C.XH_ZS=B.XH AND EXISTS(SELECT 1 FROM FP_BDC_ZB D WHERE D.CZRQ=C.CZRQ AND D.CZYBM=C.CZYBM AND "
                 "D.SBH=C.SBH AND D.ZFBJ<>1)),0) AS DECIMAL(20,4)) AS SYJE ") + lines);
    for (const auto &[name, value] : p)
        q.SetParam(name, value);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const qint64 sph = q.FieldByName(QStringLiteral("SPH")).AsLargeInt();
        const qint64 pzbm = q.FieldByName(QStringLiteral("PZBM")).AsLargeInt();
        const qint64 zgbm = q.FieldByName(QStringLiteral("ZGBM")).AsLargeInt();
        const qint64 item = q.FieldByName(QStringLiteral("ZSPMBM")).AsLargeInt();
        for (int i = 0; i < keys.size(); ++i) {
            // The rows come sorted, so the first hit for an item is the first collection line; the
            // contains test keeps later lines of the same item from replacing it.
            if (keys.at(i).sph != sph || keys.at(i).pzbm != pzbm || keys.at(i).zgbm != zgbm || out.at(i).contains(item))
                continue;
            out[i].insert(item, receiptTaxLineOf(q));
        }
    }
    return out;
}

// The tax lines of an agent-issued invoice, drawn on the picked receipts,
// added to the batch numbered on from xh.
void addTaxLines(TMySQLQuery &q, StatementBatch &b, const Stamp &s, const TRealEstateInvoice &inv, const QString &xmlb,
                 const QString &project, int xh)
{
    // Mode 3 is taxed on the balance the caller worked out, mode 1 on the invoice total.
    const Money amount = inv.mode == 3 ? inv.taxableBalance : inv.total;
    const QList<TTemplateTax> rows = TemplateTaxRows(q, inv.mode, project, inv.templateCode, inv.taxFree, amount);
    // Only rows with tax above zero need a receipt, so only their items are looked up and locked.
    // Each item is listed once even when several template rows share it.
    QList<qint64> items;
    for (const TTemplateTax &row : rows)
        if (!row.tax.isNegative() && !row.tax.isZero() && !items.contains(wholeNumber(row.item)))
            items << wholeNumber(row.item);
    // The receipts are read under lock: what another workstation drew on them
    // meanwhile is gone, and a receipt that no longer covers the template's
    // tax refuses the save rather than writing less tax.
    const QList<QHash<qint64, TReceiptTaxLine>> lines = receiptTaxLines(q, inv.receipts, items);
    // What this invoice draws on a collection line counts against it for the
    // template's later rows of the same item.
    QHash<QString, Money> drawn;
    // The separator keeps keys apart that would otherwise run together, such as 1 and 23 against
    // 12 and 3.
    const auto lineKey = [](const TReceiptTaxLine &l) {
        return QStringList{l.czrq, l.qynm, l.sbh, l.xh}.join(QLatin1Char('|'));
    };
    QStringList taxRows;
    // Carried from row to row: a negative row has no receipt line to take DKDJBM from and uses
    // that of the last linked line, or "2" when none came before it. The order of the template
    // rows therefore matters.
    QString dkdjbm = QStringLiteral("2");
    for (const TTemplateTax &row : rows) {
        // A negative row is written whole and without a receipt link; it neither draws on a
        // receipt nor gives anything back to one.
        if (row.tax.isNegative()) {
            TTaxPart part{row.base, row.tax, -1};
            taxRows << taxRow(b, s, ++xh, xmlb, project, row.item, dkdjbm, part, row.rate, nullptr);
            continue;
        }
        if (row.tax.isZero())
            continue;
        const qint64 item = wholeNumber(row.item);
        // The three lists get one entry for every receipt, also for those lacking the item, so
        // that a part's receiptIndex can be used directly on found.
        QList<TReceiptTaxLine> found;
        QList<Money> remaining;
        QList<bool> has;
        for (int i = 0; i < inv.receipts.size(); ++i) {
            const bool ok = lines.at(i).contains(item);
            TReceiptTaxLine line = lines.at(i).value(item);
            // An example: a collection line has 300 left and two template rows of the same item
            // need 200 and 150. The first row draws 200, so the second sees 100 and needs another
            // receipt for the missing 50.
            if (ok)
                line.remaining -= drawn.value(lineKey(line));
            found << line;
            remaining << line.remaining;
            has << ok;
        }
        // Tells a receipt set that lacks the item altogether from one that has it with too little
        // left; the second case is caught after the spreading.
        if (!has.contains(true))
            throw SaveRefused("税票品目不全！");
        const QList<TTaxPart> parts = SpreadTaxOverReceipts(row, remaining, has);
        Money covered;
        for (const TTaxPart &part : parts)
            covered += part.tax;
        // SpreadTaxOverReceipts returns what it could place and reports no shortage itself, so the
        // sum of its parts has to be compared with the tax.
        if (covered < row.tax)
            throw SaveRefused("营业税及其附加税大于税票营业税及其附加税");
        // A template row spread over two receipts becomes two tax lines, each with its own number
        // and its own link.
        for (const TTaxPart &part : parts) {
            const TReceiptTaxLine &link = found.at(part.receiptIndex);
            dkdjbm = link.dkdjbm.trimmed().isEmpty() ? dkdjbm : link.dkdjbm;
            drawn[lineKey(link)] += part.tax;
            taxRows << taxRow(b, s, ++xh, xmlb, project, link.item, dkdjbm, part, row.rate, &link);
        }
    }
    b.addInsert(QStringLiteral("ZS_BDC_FXMNSMX"), kTaxColumns, taxRows);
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

// The next serial numbers the issue writes under, read together at its start:
// the invoice's lines and parties, the tax lines and change-log rows under the
// save's stamp, and for each house sold the owner rows of today. The invoice
// is held by this transaction and the stamp is the save's own, so nobody else
// numbers under them meanwhile.
struct IssueSerials {
    int lines = 0, parties = 0, taxes = 0, changes = 0;  // the highest so far, 0 for none
    QList<int> owners;                                   // per house asked for
};

IssueSerials readSerials(TMySQLQuery &q, const Stamp &s, qint64 fphm, qint64 fpbm, qint64 zgbm,
                         const QStringList &houses)
{
    // A select made of scalar subqueries gives one row even when the tables hold nothing for the
    // invoice, and ifnull turns a missing maximum into 0. The first number written is then 1.
    QString sql = QStringLiteral(
        "select (select ifnull(max(XH),0) from FP_BDC_PMMX where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM) as L,"
        "(select ifnull(max(XH),0) from FP_BDC_JYFXX where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM) as P,"
        "(select ifnull(max(XH),0) from ZS_BDC_FXMNSMX where CZRQ=:CZRQ and CZYBM=:CZYBM and SBH=:SBH) as T,"
        "(select ifnull(max(XH),0) from BDC_DJBGQKB where CZRQ=:CZRQ and CZYBM=:CZYBM and SBH=:STAMP) as C");
    // The same stamp is bound twice, as text under SBH and as a number under STAMP, matching how
    // the tax rows and the change-log rows are written.
    QList<std::pair<QString, QVariant>> p = {
        {QStringLiteral("FPHM"), fphm},          {QStringLiteral("FPBM"), fpbm},
        {QStringLiteral("ZGBM"), zgbm},          {QStringLiteral("CZRQ"), s.czrq.toLongLong()},
        {QStringLiteral("CZYBM"), s.czybm.toLongLong()}, {QStringLiteral("SBH"), s.sbh},
        {QStringLiteral("STAMP"), s.sbh.toLongLong()}};
    for (int i = 0; i < houses.size(); ++i) {
        // Each house adds a column O0, O1 and so on, in list order, which is how the results find
        // their way back to the right house.
        sql += QStringLiteral(",(select ifnull(max(XH),0) from BDC_FCBGB where CZRQ=:CZRQ and FCNM=:FCNM%1) as O%1").arg(i);
        p.append({QStringLiteral("FCNM%1").arg(i), houses.at(i)});
    }
    q.SetSQL(sql);
    for (const auto &[name, value] : p)
        q.SetParam(name, value);
    q.Open();
    const auto highest = [&q](const QString &field) {
        const qint64 n = q.FieldByName(field).AsLargeInt();
        return n <= 0 ? 0 : int(n);
    };
    IssueSerials serials;
    serials.lines = highest(QStringLiteral("L"));
    serials.parties = highest(QStringLiteral("P"));
    serials.taxes = highest(QStringLiteral("T"));
    serials.changes = highest(QStringLiteral("C"));
    for (int i = 0; i < houses.size(); ++i)
        serials.owners << highest(QStringLiteral("O%1").arg(i));
    return serials;
}

void issue(TMySQLQuery &q, const TRealEstateInvoice &inv, const Stamp &s)
{
    const qint64 fphm = wholeNumber(inv.fphm), fpbm = wholeNumber(inv.fpbm), zgbm = wholeNumber(inv.zgbm);
    // The header's XMLB, the balance movement and the tax lines all use the last line's project.
    // Without lines XMLB is 0 and the project is empty.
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
    // Only mode 0 touches a supplement balance. The amount is added up from the lines here and not
    // taken from the invoice total.
    if (inv.mode == 0) {
        Money sum;
        for (const TInvoiceLine &l : inv.lines)
            sum += amountOf(l.je);
        if (sum > Money())
            consumeBalance(inv.kind, project, q, sum);
        else
            restoreBalance(inv.kind, project, q, sum);
    }
    // The range has the same first and last number, so exactly this form is taken. A refusal here
    // also undoes the header row and the balance movement above, as they share the transaction.
    if (TakeRangeFromIssuerStock(q, s.czybm, 1, int(fpbm), int(zgbm), int(fphm), int(fphm)) < 0)
        throw SaveRefused("该发票号码不存在，请重新选择！");

    // The houses sold, each once, in the order of their first line.
    QStringList houses;
    // Numbers are trimmed before they are compared, so one house with stray spaces is not listed
    // twice. The position in this list is the index for serials.owners, ownerRows and ownerXh.
    for (const TInvoiceLine &l : inv.lines)
        if (IsSaleNature(l.kxxzbm) && !houses.contains(l.fcnm.trimmed()))
            houses << l.fcnm.trimmed();
    const IssueSerials serials = readSerials(q, s, fphm, fpbm, zgbm, houses);

    // Advance money is offset line by line, each line seeing what the lines
    // before it marked; an invoice whose houses have no open advance lines
    // (the usual case) learns that from one look-up.
    if (HasOpenAdvanceLines(q, houses)) {
        for (int i = 0; i < inv.lines.size(); ++i) {
            const TInvoiceLine &l = inv.lines.at(i);
            // A false result is thrown as a DbError with number 0, which SaveInvoice rolls back
            // without showing a text of its own.
            if (IsSaleNature(l.kxxzbm)
                && !OffsetPreSaleDeposits(q, l.fcnm.trimmed(), fphm, fpbm, zgbm, i + 1, amountOf(l.je),
                                          amountOf(l.wdysk)))
                throw DbError(0, QStringLiteral("offset failed"), QString());
        }
    }

    // The houses' sale state, and the change log that tells the upload.
    StatementBatch b;
    // Statements added to this batch reach the server only when it runs at the end of the
    // function. The template and receipt reads of addTaxLines go through q directly and therefore
    // run before them.
    QStringList changed;
    for (const TInvoiceLine &l : inv.lines) {
        if (!IsSaleNature(l.kxxzbm))
            continue;
        const QString fcnm = l.fcnm.trimmed();
        // A negative line gives the house back: FCSX returns to 1 and the area is left alone. Any
        // other amount, zero included, sets FCSX 2 and stores the line's area as the house's JZMJ.
        if (amountOf(l.je).isNegative())
            b.add(QStringLiteral("update bdc_fcdjb set FCSX=1,CZRQ_FCBGB=%1 where fcnm=%2")
                      .arg(b.bind(s.czrq.toLongLong()), b.bind(fcnm)));
        else
            b.add(QStringLiteral("update bdc_fcdjb set FCSX=2,JZMJ=%1,CZRQ_FCBGB=%2 where fcnm=%3")
                      .arg(b.bind(decimalText(l.mj)), b.bind(s.czrq.toLongLong()), b.bind(fcnm)));
        changed << fcnm;
    }
    // The numbers continue after the highest one read at the start, so nothing else may write
    // change-log rows under this stamp in between.
    WriteChangeLogs(q, ChangeLogStamp{s.czrq.toInt(), s.sbh.toInt()}, QStringLiteral("bdc_fcdjb"), changed,
                    serials.changes + 1);

    // Then the lines, and for a sale line the house's new owner rows. A sale
    // line drops every earlier owner row of its house, so of a house on
    // several lines only the last line's rows stay, numbered on after the
    // rows of the lines before it.
    QStringList lineRows;
    QList<QStringList> ownerRows(houses.size());
    QList<int> ownerXh = serials.owners;
    int lineXh = serials.lines;
    for (const TInvoiceLine &l : inv.lines) {
        const QString code = WrittenNatureCode(inv.kind, l.kxxzbm);
        const Money je = amountOf(l.je);
        // The first arg call fills %1 to %8 and the second %9 to %12; a new column has to respect
        // that split. An empty MJLXSX is stored as 0, since wholeNumber would refuse it. The last
        // value, FCSX, is 2 in mode 3 and 1 otherwise, and a later void reads it back to decide
        // whether the house's own state must change.
        lineRows << QStringLiteral("(%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12)")
                        .arg(b.bind(fphm), b.bind(fpbm), b.bind(zgbm), b.bind(++lineXh), b.bind(l.xmnm.trimmed()),
                             b.bind(l.fcnm.trimmed()), b.bind(wholeNumber(code)),
                             b.bind(l.mjlxsx.trimmed().isEmpty() ? 0 : wholeNumber(l.mjlxsx)))
                        .arg(b.bind(decimalText(l.mj)), b.bind(decimalText(l.dj)), b.bind(je.toText()),
                             b.bind(inv.mode == 3 ? 2 : 1));
        if (!IsSaleNature(code))
            continue;
        // The index is always found: WrittenNatureCode may change the code but keeps it on the
        // same side of 30, so a line that counts as a sale here was also collected into houses
        // above.
        const int house = houses.indexOf(l.fcnm.trimmed());
        QStringList &rows = ownerRows[house];
        // With one payee and one payer and no rows today, the first line of a house takes numbers
        // 1 and 2. A second line of that house throws those rows away and writes its own as 3 and
        // 4.
        rows.clear();
        int next = ownerXh.at(house);
        // In a sale the payees get ZRFBJ 1 and the payers 2. A negative line swaps the two,
        // because the house goes back the other way.
        const bool reversal = je.isNegative();
        const QList<TPartyPart> payeeParts = SplitOverParties(inv.payees, je);
        for (int i = 0; i < inv.payees.size(); ++i)
            rows << ownerRow(b, s, l.fcnm.trimmed(), ++next, inv.payees.at(i), reversal ? 2 : 1, payeeParts.at(i),
                             &l.htlbbm, &l.htbh);
        const QList<TPartyPart> payerParts = SplitOverParties(inv.payers, je);
        for (int i = 0; i < inv.payers.size(); ++i)
            rows << ownerRow(b, s, l.fcnm.trimmed(), ++next, inv.payers.at(i), reversal ? 1 : 2, payerParts.at(i),
                             &l.htlbbm, &l.htbh);
        // The delete before the next line of this house leaves today's rows
        // of this line only (none without parties).
        ownerXh[house] = rows.isEmpty() ? 0 : next;
    }
    b.addInsert(QStringLiteral("FP_BDC_PMMX"), QStringLiteral("FPHM,FPBM,ZGBM,XH,XMNM,FCNM,KXXZBM,MJLXSX,MJ,DJ,JE,FCSX"),
                lineRows);
    if (!houses.isEmpty()) {
        QStringList marks;
        QStringList rows;
        for (int i = 0; i < houses.size(); ++i) {
            marks << b.bind(houses.at(i));
            rows << ownerRows.at(i);
        }
        // Takes away the owner rows of every date, unlike the void, which removes only those of
        // its own day. It has to be queued ahead of the insert, or the new rows would be deleted
        // with the old.
        b.add(QStringLiteral("delete from BDC_FCBGB where FCNM in (%1)").arg(marks.join(QLatin1Char(','))));
        b.addInsert(QStringLiteral("BDC_FCBGB"), kOwnerColumns, rows);
    }

    // The tax rows join the same batch and must be added before it runs. A refusal inside leaves
    // the batch unsent and rolls back what already went through q.
    if (inv.mode == 1 || inv.mode == 3)
        addTaxLines(q, b, s, inv, xmlb, project, serials.taxes);

    // The parties: payers, then payees, numbered on across both sides.
    QStringList partyRows;
    int xh = serials.parties;
    // The side is also the value of FKFBJ: 1 for payers, 0 for payees. Running downwards puts the
    // payers first, and xh is not reset between the sides.
    for (int side = 1; side >= 0; --side) {
        const Tjyfinfoarr &parties = side == 1 ? inv.payers : inv.payees;
        // Split with a zero amount because only the shares are wanted for these rows.
        const QList<TPartyPart> parts = SplitOverParties(parties, Money());
        for (int i = 0; i < parties.size(); ++i) {
            const Tjyfinfo &p = parties.at(i);
            const bool person = p.isPerson();
            // The literal 0 between %6 and %7 is ZBRBJ, so the placeholders after it sit one
            // column further on than their number says. MC holds the joined names of the whole
            // side, the same text in each of its rows.
            partyRows << QStringLiteral("(%1,%2,%3,%4,%5,%6,0,%7,%8,%9,%10)")
                             .arg(b.bind(fphm), b.bind(fpbm), b.bind(zgbm), b.bind(++xh),
                                  b.bind((side == 1 ? inv.payerNames : inv.payeeNames).trimmed()), b.bind(side),
                                  b.bind(parts.at(i).share.toText(6)),
                                  b.bind(person ? QVariant(p.ZJH.trimmed()) : QVariant()))
                             .arg(b.bind(person ? QVariant(wholeNumber(p.ZJLXBM)) : QVariant()),
                                  b.bind(person ? QVariant() : QVariant(p.QYNM.trimmed())));
        }
    }
    b.addInsert(QStringLiteral("FP_BDC_JYFXX"), QStringLiteral("FPHM,FPBM,ZGBM,XH,MC,FKFBJ,ZBRBJ,BL,ZJH_FKF,ZJLXBM_FKF,QYNM_FKF"),
                partyRows);
    // Until here the queued rows exist only in memory; an error in any of them still undoes the
    // stock and balance changes made earlier.
    b.run(q);
}

// Works on the invoice as the caller loaded it: the header update comes first and acts as the
// gate, then each sale line's house is handed back, then the balance and the linked advance
// invoices are restored. A house on several lines is handled once per line, and the delete at the
// start of each round clears the rows of the round before.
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
    // The conditions sit in the update itself, so the test and the change are one step. Zero rows
    // means that the invoice was already voided, is no longer at CSBJ 2 or does not exist, and
    // nothing further is touched.
    if (q.RowsAffected() != 1)
        throw SaveRefused("发票在传送状态，不允许作废！");
    // State 1 is what the issue stores in every mode but 3. For other invoices the house's FCSX is
    // left as it is and only the date of the owner change moves.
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
        // One is taken off because the loop below counts up before it writes; the first owner row
        // thus gets exactly the next free number. It must be read after the delete, which frees
        // the numbers of today.
        int next = GetNextSerialNo(*q.Server(), QStringLiteral("XH"), QStringLiteral("BDC_FCBGB"),
                                   {{QStringLiteral("CZRQ"), s.czrq.toLongLong()}, {QStringLiteral("FCNM"), fcnm}})
                   - 1;
        // The reverse of the issue: an ordinary sale had set FCSX 2 and goes back to 1, a negative
        // line had set 1 and goes back to 2.
        if (newHouse)
            exec(q, QStringLiteral("update BDC_FCDJB set fcsx=:FCSX,CZRQ_FCBGB=:CZRQ where fcnm=:FCNM"),
                 {{QStringLiteral("FCSX"), je.isNegative() ? 2 : 1},
                  {QStringLiteral("CZRQ"), s.czrq.toLongLong()},
                  {QStringLiteral("FCNM"), fcnm}});
        else
            exec(q, QStringLiteral("update BDC_FCDJB set CZRQ_FCBGB=:CZRQ where fcnm=:FCNM"),
                 {{QStringLiteral("CZRQ"), s.czrq.toLongLong()}, {QStringLiteral("FCNM"), fcnm}});
        // The payees are written with ZRFBJ 2, the mark the issue gives the payers of an ordinary
        // sale, and without contract data.
        const QList<TPartyPart> parts = SplitOverParties(inv.payees, je);
        for (int i = 0; i < inv.payees.size(); ++i)
            insertOwner(q, s, fcnm, ++next, inv.payees.at(i), 2, parts.at(i), nullptr, nullptr);
        addChangeLogRow(q, s, fcnm);
    }

    // Undo what the issue did to the balance: a sale consumed it, a
    // red-letter invoice gave its amount back.
    const QString project = inv.lines.isEmpty() ? QString() : inv.lines.last().xmnm.trimmed();
    // A total of exactly zero moves nothing. For a red-letter invoice the sign is turned, so that
    // consumeBalance is given a positive amount.
    if (sum > Money())
        restoreBalance(inv.kind, project, q, sum);
    else if (sum.isNegative())
        consumeBalance(inv.kind, project, q, -sum);

    // Advance invoices tied to this one in bdc_yskzxsdyb go from ZFBJ 2 back to 0. The condition
    // on 2 protects an advance invoice that was itself voided and stands at 1.
    exec(q, QStringLiteral("update fp_bdc_zb a, bdc_yskzxsdyb b set a.zfbj=0 where a.zfbj=2 and a.fphm=b.fphm_ys "
                           "and a.fpbm=b.fpbm_ys and a.zgbm=b.zgbm_ys and b.fphm_xs=:FPHM and b.fpbm_xs=:FPBM and "
                           "b.zgbm_xs=:ZGBM"),
         {{QStringLiteral("FPHM"), fphm}, {QStringLiteral("FPBM"), fpbm}, {QStringLiteral("ZGBM"), zgbm}});
}

}  // namespace

// Text that is empty or no number is no sale. The limit belongs to the sale side: "30" is one,
// "29" is not.
bool IsSaleNature(const QString &code)
{
    bool ok = false;
    const int c = code.trimmed().toInt(&ok);
    return ok && c >= 30;
}

// A supplement invoice keeps only the distinction between sale and no sale; the finer code the
// operator chose is not written. The replacements 91 and 93 still count as a sale for
// IsSaleNature, 11 and 12 do not, and the issue depends on that. A Normal invoice keeps its own
// code.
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

// The last party receives whatever the others leave, so shares add up to one whole and amounts to
// the full sum whatever the rounding. With 1000 and shares of 0.25 for the first two of three,
// they get 250 each and the last gets 500 and a share of 0.5. Its own BL is never read, and a
// single party gets everything. An unreadable BL counts as zero and so falls to the last party.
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
    // Mode 1 finds the template through the project, mode 3 by the chosen code. A tax-free invoice
    // and any other mode get a condition that is never true, so the query still runs and returns
    // no rows.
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
    // ZS is the template's main row and FS every row that hangs on it, the main row included.
    // JSGSBM picks the base: the amount itself for 0 and 2, the main row's rounded tax for 1, the
    // amount times FS.BL for 12. For an amount of 10000, a main rate of 0.05 and a row of kind 1
    // at 0.07, the base is 500.00 and the tax 35.00.
    query.SetSQL(QStringLiteral(
                     "SELECT FS.ZSPMBM, ROUND(CASE FS.JSGSBM WHEN 0 THEN %1 WHEN 1 THEN ROUND(%1*ZS.SL,2) WHEN 2 THEN %1 "
                     "WHEN 12 THEN %1*FS.BL END,2) AS JSYJ, FS.SL, ROUND(CASE FS.JSGSBM WHEN 0 THEN %1*FS.SL "
                     "WHEN 1 THEN ROUND(%1*ZS.SL,2)*FS.SL WHEN 2 THEN %1*FS.SL WHEN 12 THEN %1*FS.BL*FS.SL END,2) AS YZSJ "
                     "FROM BM_HYMB ZS, BM_HYMB FS WHERE ZS.XH=ZS.ZSXH AND ZS.ZSPMBM DIV 10000=102 %2 "
                     "AND ZS.MBBM=FS.MBBM AND ZS.XH=FS.ZSXH ORDER BY FS.MBBM, FS.XH")
                     .arg(t, condition));
    query.SetParam(QStringLiteral("T"), amount.toText());
    // These branches must follow those that chose the condition, since each parameter exists only
    // in its own variant of the SQL.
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
    // The form for one receipt and one item, with the same remainder rule as receiptTaxLines.
    // LIMIT 1 after the sort gives the first collection line, and FOR UPDATE holds it only as long
    // as the caller's transaction is open.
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
    // Without a matching line out keeps what it held, so the caller must look at the result first.
    if (query.IsEmpty())
        return false;
    out = receiptTaxLineOf(query);
    return true;
}

// Fills the receipts in order until the tax is used up. With a tax of 100 on a base of 2000 at
// 0.05 and receipts holding 60 and 80, the first part is 60 on 1200 and the second the remaining
// 40 on 800.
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
        // The receipt that covers the rest takes the whole remaining base instead of a recomputed
        // one, so the bases of the parts add up to the row's base without a rounding gap.
        if (tax <= left) {
            parts.append({base, tax, i});
            return parts;
        }
        // A receipt that is used up or overdrawn adds no part, so no tax line of zero or less is
        // linked to it.
        if (!left.isNegative() && !left.isZero()) {
            // At rate zero there is no base to work back from the tax, and the check avoids
            // dividing by it.
            const Money partBase = row.rate.isZero() ? Money() : left.dividedBy(row.rate);
            parts.append({partBase, left, i});
            tax -= left;
            base -= partBase;
        }
    }
    // Reached when the receipts run out first: the parts then add up to less than the row's tax,
    // which the caller has to check.
    return parts;
}

// Reads the FCSX that the issue wrote into the invoice's lines, taking the line with the lowest XH
// for the whole invoice. An invoice without lines gives an empty text, which the void treats like
// any state other than 1.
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
        // Date, time and operator are fixed before the transaction starts and used for every row,
        // so a save that runs past midnight still carries a single date.
        s.czrq = GetServerDate();
        s.sbh = GetServerTimeMs();
        s.czybm = OperatorId.trimmed();
        // READ COMMITTED matters to receiptTaxLines: its second read has to see draws that were
        // committed while it waited for the locks.
        q.SetSQL(kBeginReadCommitted);
        q.ExecSQL();
        if (invoice.mode == 2)
            voidInvoice(q, invoice, s);
        else
            issue(q, invoice, s);
        // The commit lies inside the try, so a failure here is handled like any other: rollback,
        // message and false. True is returned only once it has gone through.
        q.SetSQL(QStringLiteral("commit;"));
        q.ExecSQL();
        return true;
    } catch (const SaveRefused &e) {
        // The rollback comes before the message, so the row locks are released and not held while
        // the operator reads it. This handler also has to precede the one for std::exception, from
        // which SaveRefused derives.
        rollback(server, q);
        ShowWarning(QString::fromStdString(e.what()));
    } catch (const DbError &e) {
        rollback(server, q);
        // Number 0 marks the failed offset thrown by the issue; it is rolled back like the rest,
        // but there is no server error to show.
        if (e.Number() != 0)
            ShowError(SqlErrorText(e));
    } catch (const std::exception &e) {
        rollback(server, q);
        ShowWarning(QString::fromUtf8(e.what()));
    }
    return false;
}

}  // namespace realestate
