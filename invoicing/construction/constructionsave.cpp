#include "constructionsave.h"

#include <array>
#include <stdexcept>

#include <QHash>
#include <QUuid>

#include "balances.h"
#include "formstock.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "statementbatch.h"
#include "upublic.h"

namespace {

using Values = QList<std::pair<QString, QVariant>>;

// A rule that refuses the save; its text is shown to the operator.
class SaveRefused : public std::runtime_error {
public:
    explicit SaveRefused(const QString &text) : std::runtime_error(text.toStdString()) {}
};

void run(TMySQLQuery &q, const QString &sql, const Values &values = {})
{
    q.Close();
    q.SetSQL(sql);
    for (const auto &[name, value] : values)
        q.SetParam(name, value);
    q.ExecSQL();
}

void open(TMySQLQuery &q, const QString &sql, const Values &values = {})
{
    q.Close();
    q.SetSQL(sql);
    for (const auto &[name, value] : values)
        q.SetParam(name, value);
    q.Open();
}

// A rollback that cannot fail the caller again: on a lost connection the
// server has rolled back already.
void rollback(TMySQLQuery &q, const QString &sql = QStringLiteral("rollback;"))
{
    try {
        run(q, sql);
    } catch (const std::exception &) {
    }
}

qint64 integerOrZero(const QString &text, const char *what)
{
    if (text.trimmed().isEmpty())
        return 0;
    qint64 v = 0;
    if (!ParseInvoiceNumber(text, v))
        throw SaveRefused(QString::fromUtf8(what) + QStringLiteral("不是整数：") + text.trimmed());
    return v;
}

// A line amount; one that is no amount refuses the save with the system's message.
Money lineAmount(const QString &text)
{
    Money m;
    if (!Money::tryParse(RemoveCommas(text).trimmed(), m))
        throw SaveRefused(QStringLiteral("数据格式错误：") + text.trimmed());
    return m;
}

Money amountOrZero(const QString &text)
{
    return text.trimmed().isEmpty() ? Money() : lineAmount(text);
}

// The taxpayer numbers of the parties whose enterprise keys the party rows
// need (the payee's alone when the payer is a person), with the side each
// names in a refusal.
struct PartyNumbers {
    QStringList numbers, sides;
};

PartyNumbers partyNumbers(const TJzInvoice &inv)
{
    if (inv.payer.isPerson())
        return {{inv.payeeId.trimmed()}, {QStringLiteral("收款方")}};
    return {{inv.payerId.trimmed(), inv.payeeId.trimmed()}, {QStringLiteral("付款方"), QStringLiteral("收款方")}};
}

// The next serial numbers of the invoice's lines, parties and tax lines, and
// the enterprises of the parties' taxpayer numbers, read in one statement
// (one row per enterprise found, the numbers on each). Added to a batch as its
// last statement, so that they come back with the statements before it.
struct Serials {
    int lines = 1, parties = 1, taxes = 1;
    QHash<QString, QString> enterprises;  // taxpayerKey(NSRSBH) -> QYNM, the first row of each
};

// A taxpayer number as the database compares it: without regard to case or
// to trailing blanks. The read finds "payee1 " for "PAYEE1", and so must the
// look-up in what it found.
QString taxpayerKey(const QString &number)
{
    QString key = number;
    while (key.endsWith(QLatin1Char(' ')))
        key.chop(1);
    return key.toCaseFolded();
}

void addSerialsRead(StatementBatch &b, const TJzInvoice &inv, const QStringList &numbers)
{
    const QString fphm = b.bind(inv.FPHM), fpbm = b.bind(inv.FPBM), zgbm = b.bind(inv.ZGBM);
    QStringList marks;
    for (const QString &n : numbers)
        marks << b.bind(n);
    b.add(QStringLiteral("select S.L,S.P,S.T,E.NSRSBH,E.QYNM from (select (select ifnull(max(XH),0) from FP_BDC_PMMX "
                         "where FPHM=%1 and FPBM=%2 and ZGBM=%3) as L,(select ifnull(max(XH),0) from FP_BDC_JYFXX where "
                         "FPHM=%1 and FPBM=%2 and ZGBM=%3) as P,(select ifnull(max(XH),0) from ZS_BDC_FXMNSMX where "
                         "CZRQ=%4 and CZYBM=%5 and SBH=%6) as T) S left join BDC_SWDJZB E on E.NSRSBH in (%7)")
              .arg(fphm, fpbm, zgbm, b.bind(inv.CZRQ.toInt()), b.bind(inv.operatorId), b.bind(inv.SBH),
                   marks.isEmpty() ? QStringLiteral("null") : marks.join(QLatin1Char(','))));
}

Serials serialsRead(TMySQLQuery &q)
{
    const auto next = [&q](const char *name) {
        const qint64 highest = q.FieldByName(QLatin1String(name)).AsLargeInt();
        return highest <= 0 ? 1 : int(highest + 1);
    };
    Serials s;
    q.First();
    s.lines = next("L");
    s.parties = next("P");
    s.taxes = next("T");
    for (; !q.Eof(); q.Next()) {
        const QString nsrsbh = taxpayerKey(q.FieldByName(QStringLiteral("NSRSBH")).AsString());
        if (!q.FieldByName(QStringLiteral("NSRSBH")).IsNull() && !s.enterprises.contains(nsrsbh))
            s.enterprises.insert(nsrsbh, q.FieldByName(QStringLiteral("QYNM")).AsString());
    }
    q.Close();
    return s;
}

Serials nextSerials(TMySQLQuery &q, const TJzInvoice &inv)
{
    StatementBatch b;
    addSerialsRead(b, inv, partyNumbers(inv).numbers);
    b.run(q, true);
    return serialsRead(q);
}

int lastLineClass(const TJzInvoice &inv)
{
    bool ok = false;
    const int c = inv.lines.isEmpty() ? 0 : inv.lines.last().projectClass.trimmed().toInt(&ok);
    return ok ? c : 200;
}

void addHeader(StatementBatch &b, const TJzInvoice &inv, int xmlb, int kpbj)
{
    b.addInsert(QStringLiteral("FP_BDC_ZB"), QStringLiteral("FPHM,FPBM,ZGBM,XMLB,KPBJ,BLBJ,CZRQ,CZYBM,BZ,JBLSH,SBH"),
                {b.row({inv.FPHM, inv.FPBM, inv.ZGBM, xmlb, kpbj, 0, inv.CZRQ.toInt(), inv.operatorId, inv.BZ.trimmed(),
                        0, inv.SBH.toLongLong()})});
}

void insertHeader(TMySQLQuery &q, const TJzInvoice &inv, int xmlb, int kpbj)
{
    StatementBatch b;
    addHeader(b, inv, xmlb, kpbj);
    b.run(q);
}

// The lines in grid order, in one statement; withReceipt writes the
// collection receipt columns.
void addLines(StatementBatch &b, const TJzInvoice &inv, int kindCode, bool withReceipt, int first)
{
    QStringList rows;
    for (int i = 0; i < inv.lines.size(); ++i) {
        const TJzInvoiceLine &line = inv.lines[i];
        QList<QVariant> v = {inv.FPHM,
                             inv.FPBM,
                             inv.ZGBM,
                             first + i,
                             line.project.trimmed(),
                             integerOrZero(line.item, "结算项目"),
                             lineAmount(line.amount).toText(),
                             kindCode};
        if (withReceipt)
            v << integerOrZero(line.receiptNo, "税票号码") << integerOrZero(line.receiptKind, "票据编码")
              << integerOrZero(line.receiptSeries, "字轨编码") << amountOrZero(line.base).toText();
        rows << b.row(v);
    }
    b.addInsert(QStringLiteral("FP_BDC_PMMX"),
                withReceipt ? QStringLiteral("FPHM,FPBM,ZGBM,XH,XMNM,JSXMBM,JE,KXXZBM,SPH,PZBM,ZGBM_ZG,SE")
                            : QStringLiteral("FPHM,FPBM,ZGBM,XH,XMNM,JSXMBM,JE,KXXZBM"),
                rows);
}

void insertLines(TMySQLQuery &q, const TJzInvoice &inv, int kindCode, bool withReceipt, int first)
{
    StatementBatch b;
    addLines(b, inv, kindCode, withReceipt, first);
    b.run(q);
}

// The enterprise keys of the parties' taxpayer numbers; a number no
// enterprise has refuses the save rather than leave a party without its
// enterprise.
QStringList enterpriseKeys(const QHash<QString, QString> &found, const PartyNumbers &parties)
{
    QStringList keys;
    for (int i = 0; i < parties.numbers.size(); ++i) {
        const QString key = found.value(taxpayerKey(parties.numbers[i]));
        if (key.isEmpty())
            throw SaveRefused(parties.sides[i] + QStringLiteral("纳税人识别号 ") + parties.numbers[i] +
                              QStringLiteral(" 找不到对应的企业！"));
        keys << key;
    }
    return keys;
}

// The payer, then the payee: one row each, BL 1, added to the batch. The
// enterprises are those the serial-number read found.
void addParties(StatementBatch &b, const TJzInvoice &inv, const Serials &serials)
{
    const int xh = serials.parties;
    const QString payeeColumns = QStringLiteral("FPHM,FPBM,ZGBM,XH,QYNM_FKF,FKFBJ,ZBRBJ,BL,MC");
    if (inv.payer.isPerson()) {
        const qint64 zjlxbm = integerOrZero(inv.payer.ZJLXBM, "证件类型");
        const QString payeeKey = enterpriseKeys(serials.enterprises, partyNumbers(inv)).constFirst();
        b.addInsert(QStringLiteral("FP_BDC_JYFXX"), QStringLiteral("FPHM,FPBM,ZGBM,XH,ZJH_FKF,ZJLXBM_FKF,FKFBJ,ZBRBJ,BL,MC"),
                    {b.row({inv.FPHM, inv.FPBM, inv.ZGBM, xh, inv.payer.ZJH.trimmed(), zjlxbm, 1, 0, 1,
                            inv.payerName.trimmed()})});
        b.addInsert(QStringLiteral("FP_BDC_JYFXX"), payeeColumns,
                    {b.row({inv.FPHM, inv.FPBM, inv.ZGBM, xh + 1, payeeKey, 0, inv.subContractor ? 0 : 1, 1,
                            inv.payeeName.trimmed()})});
        return;
    }
    const QStringList keys = enterpriseKeys(serials.enterprises, partyNumbers(inv));
    b.addInsert(QStringLiteral("FP_BDC_JYFXX"), payeeColumns,
                {b.row({inv.FPHM, inv.FPBM, inv.ZGBM, xh, keys[0], 1, inv.primeContractor ? 1 : 0, 1,
                        inv.payerName.trimmed()}),
                 b.row({inv.FPHM, inv.FPBM, inv.ZGBM, xh + 1, keys[1], 0, inv.subContractor ? 0 : 1, 1,
                        inv.payeeName.trimmed()})});
}

void insertParties(TMySQLQuery &q, const TJzInvoice &inv, const Serials &serials)
{
    StatementBatch b;
    addParties(b, inv, serials);
    b.run(q);
}

void takeFromStock(TMySQLQuery &q, const TJzInvoice &inv)
{
    if (TakeRangeFromIssuerStock(q, inv.operatorId, kInvoiceClass, int(inv.FPBM), int(inv.ZGBM), int(inv.FPHM),
                                 int(inv.FPHM), -1)
        == -1)
        throw SaveRefused(QString());
}

// The remaining tax of a picked receipt's collection line of one item.
struct ReceiptLine {
    QString CZRQ, QYNM, SBH, XH, DKDJBM;
    Money SYJE;
};

// The first collection line of every picked receipt for each item (by
// receipt in pick order, then by item number) with what is left of its tax.
// The lines are locked first, so that a second invoice drawing on them waits
// for this one; what earlier invoices drew is read by a statement of its own
// once every lock is held, which under the save's READ COMMITTED sees a draw
// another workstation committed while this one waited.
using ReceiptKey = std::array<qint64, 3>;

QList<qint64> drawnItems(const QList<TJzTaxLine> &template_)
{
    QList<qint64> items;
    for (const TJzTaxLine &t : template_)
        if (t.YZSJ > Money() && !items.contains(t.ZSPMBM.toLongLong()))
            items << t.ZSPMBM.toLongLong();
    return items;
}

// Adds the lock and the read to the batch, two row-returning statements of
// which the read is the second; false (nothing added) when there is nothing
// to read.
bool addReceiptLinesRead(StatementBatch &b, const TSpinfoarr &receipts, const QList<qint64> &items,
                         QList<ReceiptKey> &keys)
{
    keys.clear();
    if (receipts.isEmpty() || items.isEmpty())
        return false;
    QStringList picked, itemMarks;
    for (const TSpinfo &r : receipts) {
        keys.append({integerOrZero(r.SPH, "税票号码"), integerOrZero(r.PJBM, "票证编码"),
                     integerOrZero(r.PJZGBM, "字轨编码")});
        picked << QStringLiteral("(A.SPH=%1 AND A.PZBM=%2 AND A.ZGBM=%3)")
                      .arg(b.bind(keys.last()[0]), b.bind(keys.last()[1]), b.bind(keys.last()[2]));
    }
    for (qint64 item : items)
        itemMarks << b.bind(item);
    const QString lines = QStringLiteral(
                              "FROM BDC_KP A,BDC_ZSQK B WHERE (%1) AND A.ZT=0 AND A.CZRQ=B.CZRQ AND A.QYNM=B.QYNM AND "
                              "A.SBH=B.SBH AND A.XH=B.XH AND B.ZSPMBM IN (%2) order by B.CZRQ,B.QYNM,B.SBH,B.XH")
                              .arg(picked.join(QStringLiteral(" OR ")), itemMarks.join(QLatin1Char(',')));
    b.add(QStringLiteral("SELECT B.XH ") + lines + QStringLiteral(" for update"));
    b.add(QStringLiteral(
              "SELECT A.SPH,A.PZBM,A.ZGBM,B.CZRQ,B.QYNM,B.SBH,B.XH,B.ZSPMBM,B.DKDJBM,cast(B.YZSJ-IFNULL((SELECT "
              "SUM(C.YZSJ) FROM ZS_BDC_FXMNSMX C WHERE C.CZRQ_ZS=B.CZRQ AND C.QYNM_ZS=B.QYNM AND C.SBH_ZS=B.SBH AND "
              "C.XH_ZS=B.XH AND EXISTS(SELECT 1 FROM FP_BDC_ZB D WHERE D.CZRQ=C.CZRQ AND D.CZYBM=C.CZYBM AND "
              "D.SBH=C.SBH AND D.ZFBJ<>1)),0) as decimal(20,4)) AS SYJE ")
          + lines);
    return true;
}

// The read's rows (the query's current result), by picked receipt.
QList<QHash<qint64, ReceiptLine>> receiptLinesOf(TMySQLQuery &q, const QList<ReceiptKey> &keys)
{
    QList<QHash<qint64, ReceiptLine>> out(keys.size());
    const auto text = [&q](const char *name) { return q.FieldByName(QLatin1String(name)).AsString(); };
    for (q.First(); !q.Eof(); q.Next()) {
        const ReceiptKey key = {q.FieldByName(QStringLiteral("SPH")).AsLargeInt(),
                                q.FieldByName(QStringLiteral("PZBM")).AsLargeInt(),
                                q.FieldByName(QStringLiteral("ZGBM")).AsLargeInt()};
        const qint64 item = q.FieldByName(QStringLiteral("ZSPMBM")).AsLargeInt();
        for (int i = 0; i < keys.size(); ++i) {
            if (keys.at(i) != key || out.at(i).contains(item))
                continue;
            out[i].insert(item, ReceiptLine{text("CZRQ"), text("QYNM"), text("SBH"), text("XH"), text("DKDJBM"),
                                            Money::parseOrZero(text("SYJE"))});
        }
    }
    return out;
}

// The project template's tax lines for a total: the total enters as an exact
// decimal (inline, not as a one-row derived table the server would build for
// every save); the server rounds each base and tax to cents half away from
// zero.
void addTemplateRead(StatementBatch &b, const QString &project, const Money &total)
{
    const QString t = QStringLiteral("cast(%1 as decimal(20,4))").arg(b.bind(total.toText()));
    b.add(QStringLiteral(
              "SELECT FS.ZSPMBM,cast(round(CASE FS.JSGSBM WHEN 0 THEN %1 WHEN 1 THEN ROUND(%1*ZS.SL,2) WHEN 2 THEN "
              "%1 WHEN 12 THEN %1*FS.BL END,2) as decimal(20,2)) AS JSYJ,FS.SL,cast(round(CASE FS.JSGSBM WHEN 0 "
              "THEN %1*FS.SL WHEN 1 THEN ROUND(%1*ZS.SL,2)*FS.SL WHEN 2 THEN %1*FS.SL WHEN 12 THEN "
              "%1*FS.BL*FS.SL END,2) as decimal(20,2)) AS YZSJ FROM BM_HYMB ZS,BM_HYMB FS WHERE ZS.XH=ZS.ZSXH AND "
              "ZS.ZSPMBM DIV 10000=102 AND ZS.MBBM=(SELECT XMMBBM FROM BDC_JZXMDJB A WHERE JZXMNM=%2) AND "
              "ZS.MBBM=FS.MBBM AND ZS.XH=FS.ZSXH order by FS.ZSPMBM,FS.XH")
              .arg(t, b.bind(project)));
}

QList<TJzTaxLine> templateLinesOf(TMySQLQuery &q)
{
    QList<TJzTaxLine> lines;
    for (q.First(); !q.Eof(); q.Next()) {
        TJzTaxLine t;
        t.ZSPMBM = q.FieldByName(QStringLiteral("ZSPMBM")).AsString();
        t.JSYJ = Money::parseOrZero(q.FieldByName(QStringLiteral("JSYJ")).AsString());
        Rate::tryParse(q.FieldByName(QStringLiteral("SL")).AsString(), t.SL);
        t.YZSJ = Money::parseOrZero(q.FieldByName(QStringLiteral("YZSJ")).AsString());
        lines << t;
    }
    return lines;
}

// Tax lines of an agent-issued invoice: each template line's tax is drawn on
// the picked receipts in pick order; a part drawn on a receipt gets the base
// its tax stands for and the last part the rest of the base, so the bases
// add up to the template's base. The rows join the batch.
void addTaxLines(StatementBatch &b, const TJzInvoice &inv, const QList<TJzTaxLine> &template_,
                 const QList<QHash<qint64, ReceiptLine>> &lines, int first)
{
    const QString project = inv.lines.isEmpty() ? QString() : inv.lines.last().project.trimmed();
    const int xmlb = lastLineClass(inv);
    int xh = first - 1;
    // What this invoice draws on a collection line counts against it for the
    // template's later lines of the same item.
    QHash<QString, Money> drawn;
    const auto lineKey = [](const ReceiptLine &l) { return QStringList{l.CZRQ, l.QYNM, l.SBH, l.XH}.join(QLatin1Char('|')); };
    QString dkdjbm = QStringLiteral("2");
    QStringList linked, unlinked;
    auto write = [&](const TJzTaxLine &t, const Money &base, const Money &tax, const ReceiptLine *link) {
        QList<QVariant> v = {inv.CZRQ.toInt(),  inv.operatorId, inv.SBH,         ++xh,        xmlb,
                             project,           t.ZSPMBM.toLongLong(), dkdjbm.toInt(), base.toText(), t.SL.toText(6),
                             0,                 0,              tax.toText(),    0,           0};
        if (link)
            v << link->CZRQ.toLongLong() << link->QYNM << link->SBH << link->XH.toLongLong();
        v << 0 << inv.FPHM << inv.FPBM << inv.ZGBM;
        (link ? linked : unlinked) << b.row(v);
    };
    for (const TJzTaxLine &t : template_) {
        if (t.YZSJ.isNegative()) {
            write(t, t.JSYJ, t.YZSJ, nullptr);
            continue;
        }
        Money tax = t.YZSJ;
        Money base = t.JSYJ;
        for (int i = 0; i < lines.size(); ++i) {
            if (tax <= Money())
                break;
            const auto found = lines.at(i).constFind(t.ZSPMBM.toLongLong());
            if (found == lines.at(i).constEnd())
                continue;
            ReceiptLine line = *found;
            line.SYJE -= drawn.value(lineKey(line));
            if (line.SYJE <= Money())
                continue;
            dkdjbm = line.DKDJBM;
            if (tax <= line.SYJE) {
                write(t, base, tax, &line);
                drawn[lineKey(line)] += tax;
                tax = Money();
            } else {
                const Money part = t.SL.isZero() ? Money() : line.SYJE.dividedBy(t.SL);
                write(t, part, line.SYJE, &line);
                drawn[lineKey(line)] += line.SYJE;
                tax -= line.SYJE;
                base -= part;
            }
        }
        // Another invoice may have drawn on the receipts since the check.
        if (tax > Money())
            throw SaveRefused(QStringLiteral("营业税及其附加税大于税票营业税及其附加税！"));
    }
    b.addInsert(QStringLiteral("ZS_BDC_FXMNSMX"),
                QStringLiteral("CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,YSSR,SL,KCS,YJS,YZSJ,JSBJ,BLBJ,CZRQ_ZS,QYNM_ZS,"
                               "SBH_ZS,XH_ZS,ZZL,FPHM,FPBM,ZGBM"),
                linked);
    b.addInsert(QStringLiteral("ZS_BDC_FXMNSMX"),
                QStringLiteral("CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,YSSR,SL,KCS,YJS,YZSJ,JSBJ,BLBJ,ZZL,FPHM,FPBM,ZGBM"),
                unlinked);
}

void balancesOnIssue(TMySQLQuery &q, int kindCode, const QString &project, const Money &total)
{
    const QString xmlb = QStringLiteral("200");
    if (kindCode == 92) {
        if (total > Money())
            ConsumeAuditBalance(xmlb, project, q, total);
        else
            RestoreAuditBalance(xmlb, project, q, total);
    } else if (kindCode == 91) {
        if (total > Money())
            ConsumeOtherNotInvoicedBalance(xmlb, project, q, total);
        else
            RestoreOtherNotInvoicedBalance(xmlb, project, q, total);
    }
}

bool fail(TMySQLQuery &q, QString &error, const QString &text, const QString &rollbackSql = QStringLiteral("rollback;"))
{
    rollback(q, rollbackSql);
    error = text;
    return false;
}

}  // namespace

bool ParseInvoiceNumber(const QString &text, qint64 &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 10)
        return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const qint64 v = t.toLongLong();
    if (v > 2147483647)  // the number columns are int
        return false;
    out = v;
    return true;
}

Money LinesTotal(const QList<TJzInvoiceLine> &lines)
{
    Money total;
    for (const TJzInvoiceLine &l : lines)
        total += lineAmount(l.amount);
    return total;
}

QList<TJzTaxLine> ReadTemplateTaxLines(TMySQLServer &server, const QString &project, const Money &total)
{
    StatementBatch b;
    addTemplateRead(b, project, total);
    TMySQLQuery q(&server);
    b.run(q, true);
    return templateLinesOf(q);
}

TBoundCondition PickedReceiptsCondition(const TSpinfoarr &receipts)
{
    TBoundCondition c;
    QStringList parts;
    for (int i = 0; i < receipts.size(); ++i) {
        qint64 sph = 0, pzbm = 0, zgbm = 0;
        if (!ParseInvoiceNumber(receipts[i].SPH, sph) || !ParseInvoiceNumber(receipts[i].PJBM, pzbm)
            || !ParseInvoiceNumber(receipts[i].PJZGBM, zgbm))
            throw std::invalid_argument("receipt number is no integer");
        parts << QStringLiteral("(A.SPH=:SPH%1 AND A.PZBM=:PZBM%1 AND A.ZGBM=:ZGBM%1)").arg(i);
        c.values << std::pair<QString, QVariant>{QStringLiteral("SPH%1").arg(i), sph}
                 << std::pair<QString, QVariant>{QStringLiteral("PZBM%1").arg(i), pzbm}
                 << std::pair<QString, QVariant>{QStringLiteral("ZGBM%1").arg(i), zgbm};
    }
    c.sql = parts.isEmpty() ? QStringLiteral("1=2") : QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
    return c;
}

bool SaveConstructionInvoice(TMySQLQuery &query, const TJzInvoice &inv, QString &error)
{
    error.clear();
    Money total;
    try {
        total = LinesTotal(inv.lines);
    } catch (const std::exception &) {
        error = QStringLiteral("请输入开票金额！");
        return false;
    }
    const QString project = inv.lines.isEmpty() ? QString() : inv.lines.last().project.trimmed();
    try {
        // The serial numbers, the parties' enterprises and the template's
        // tax lines come back with the header's insert; everything else the
        // save writes goes in, with the commit, in one last text.
        StatementBatch b;
        b.add(kBeginReadCommitted);
        addHeader(b, inv, lastLineClass(inv), inv.mode == 0 ? 3 : 2);
        addSerialsRead(b, inv, partyNumbers(inv).numbers);
        if (inv.mode == 1)
            addTemplateRead(b, project, total);
        b.run(query, true);
        QList<TJzTaxLine> template_;
        if (inv.mode == 1) {
            query.UseResult(1);
            template_ = templateLinesOf(query);
            query.UseResult(0);
        }
        const Serials serials = serialsRead(query);
        if (inv.mode == 0) {
            // Counted again under the limit's lock: two workstations cannot
            // together pass a limit their sum exceeds.
            if (!CheckMonthlyIssueLimit(2, total, &query))
                throw SaveRefused(QStringLiteral("本月建筑业开票金额已超过认定的每月限额！"));
            balancesOnIssue(query, inv.kindCode, project, total);
        }
        // The number is taken from the issuer's stock and the picked
        // receipts' lines are read and locked in one round trip; a number not
        // at the start of a segment is taken the general way after it.
        StatementBatch stock;
        AddIssuerSegmentStartTake(stock, inv.operatorId, kInvoiceClass, int(inv.FPBM), int(inv.ZGBM), int(inv.FPHM),
                                  int(inv.FPHM));
        QList<ReceiptKey> keys;
        const bool readsReceipts =
            inv.mode == 1 && addReceiptLinesRead(stock, inv.receipts, drawnItems(template_), keys);
        stock.run(query, true);
        query.UseResult(0);
        const bool taken = query.Fields(0).AsInteger() == 1;
        QList<QHash<qint64, ReceiptLine>> receiptLines;
        if (readsReceipts) {
            query.UseResult(2);  // after the take's count and the lock
            receiptLines = receiptLinesOf(query, keys);
        }
        query.Close();
        if (!taken)
            takeFromStock(query, inv);
        addLines(b, inv, inv.kindCode, inv.lineKind == 1, serials.lines);
        if (inv.mode == 1)
            addTaxLines(b, inv, template_, receiptLines, serials.taxes);
        addParties(b, inv, serials);
        b.add(QStringLiteral("commit"));
        b.run(query);
    } catch (const DbError &e) {
        return fail(query, error, SqlErrorText(e));
    } catch (const std::exception &e) {
        return fail(query, error, QString::fromStdString(e.what()));
    }
    return true;
}

bool VoidConstructionInvoice(TMySQLQuery &query, qint64 fphm, qint64 fpbm, qint64 zgbm, const QString &czrq,
                             const QString &operatorId, QString &error)
{
    error.clear();
    const Values key{{QStringLiteral("FPHM"), fphm}, {QStringLiteral("FPBM"), fpbm}, {QStringLiteral("ZGBM"), zgbm}};
    try {
        run(query, QStringLiteral("begin;"));
        // Only an invoice no upload has staged yet; an upload that staged it
        // since the form checked leaves nothing to change.
        run(query,
            QStringLiteral("update FP_BDC_ZB set ZFRQ=:ZFRQ,ZFR=:ZFR,ZFBJ=1 where FPHM=:FPHM and FPBM=:FPBM and "
                           "ZGBM=:ZGBM and ZFBJ=0 and CSBJ=2"),
            key + Values{{QStringLiteral("ZFRQ"), czrq.toInt()}, {QStringLiteral("ZFR"), operatorId.toInt()}});
        if (query.RowsAffected() != 1)
            throw SaveRefused(QStringLiteral("发票在传送状态，不允许作废！"));
        // The balance comes back by the kind its lines carry.
        TMySQLQuery lines(query.Server());
        open(lines,
             QStringLiteral("select ifnull(KXXZBM,-1) as KXXZBM,cast(JE as decimal(20,4)) as JE,XMNM from FP_BDC_PMMX "
                            "where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM order by XH"),
             key);
        Money audit, other;
        QString project;
        for (lines.First(); !lines.Eof(); lines.Next()) {
            const int kind = lines.FieldByName(QStringLiteral("KXXZBM")).AsInteger();
            const Money je = Money::parseOrZero(lines.FieldByName(QStringLiteral("JE")).AsString());
            if (kind == 92)
                audit += je;
            else if (kind == 91)
                other += je;
            project = lines.FieldByName(QStringLiteral("XMNM")).AsString();
        }
        const QString xmlb = QStringLiteral("200");
        if (audit > Money())
            RestoreAuditBalance(xmlb, project, query, audit);
        else if (audit < Money())  // a red-letter invoice gave it back: take it again
            ConsumeAuditBalance(xmlb, project, query, -audit);
        if (other > Money())
            RestoreOtherNotInvoicedBalance(xmlb, project, query, other);
        else if (other < Money())
            ConsumeOtherNotInvoicedBalance(xmlb, project, query, -other);
        run(query,
            QStringLiteral("update FP_BDC_ZB a,bdc_jzfpdeck b set a.ZFR=null,a.ZFBJ=0,a.zfrq=99991231 where "
                           "b.FPHM_X=:FPHM and b.FPBM_X=:FPBM and b.ZGBM_X=:ZGBM and a.FPHM=b.FPHM_Y and "
                           "a.FPBM=b.FPBM_Y and a.ZGBM=b.ZGBM_Y"),
            key);
        run(query,
            QStringLiteral("delete from bdc_jzfpdeck where FPHM_X=:FPHM and FPBM_X=:FPBM and ZGBM_X=:ZGBM"), key);
        run(query, QStringLiteral("commit;"));
    } catch (const DbError &e) {
        return fail(query, error, SqlErrorText(e));
    } catch (const std::exception &e) {
        return fail(query, error, QString::fromStdString(e.what()));
    }
    return true;
}

bool SaveEqualAmountReissue(TMySQLServer &server, const TJzInvoice &inv, const TReissueSource &source, QString &error)
{
    error.clear();
    TMySQLQuery q(&server);
    const QString undo = QStringLiteral("rollback;set autocommit=1;");
    Money total;
    try {
        total = LinesTotal(inv.lines);
    } catch (const std::exception &) {
        error = QStringLiteral("请输入开票金额！");
        return false;
    }
    try {
        run(q, QStringLiteral("set autocommit=0;begin;"));
        insertHeader(q, inv, 200, 2);
        const Serials serials = nextSerials(q, inv);
        insertLines(q, inv, 0, true, serials.lines);
        insertParties(q, inv, serials);
        run(q,
            QStringLiteral("INSERT INTO bdc_jzfpdeck(GUID,FPHM_Y,FPBM_Y,ZGBM_Y,FPHM_X,FPBM_X,ZGBM_X,CZRQ,CSBJ)VALUES(:GUID,"
                           ":FPHM_Y,:FPBM_Y,:ZGBM_Y,:FPHM_X,:FPBM_X,:ZGBM_X,:CZRQ,:CSBJ)"),
            {{QStringLiteral("GUID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper()},
             {QStringLiteral("FPHM_Y"), source.FPHM},
             {QStringLiteral("FPBM_Y"), source.FPBM},
             {QStringLiteral("ZGBM_Y"), source.ZGBM},
             {QStringLiteral("FPHM_X"), inv.FPHM},
             {QStringLiteral("FPBM_X"), inv.FPBM},
             {QStringLiteral("ZGBM_X"), inv.ZGBM},
             {QStringLiteral("CZRQ"), inv.CZRQ.toInt()},
             {QStringLiteral("CSBJ"), 2}});
        // The source must still be uploaded and valid: of two workstations
        // replacing it at once, the second finds nothing left to void.
        const Values sourceKey{{QStringLiteral("FPHM"), source.FPHM},
                               {QStringLiteral("FPBM"), source.FPBM},
                               {QStringLiteral("ZGBM"), source.ZGBM}};
        run(q,
            QStringLiteral("Update FP_BDC_ZB SET ZFBJ=1 WHERE FPHM=:FPHM AND FPBM=:FPBM AND ZGBM=:ZGBM AND ZFBJ=0 "
                           "AND CSBJ=0"),
            sourceKey);
        if (q.RowsAffected() != 1)
            throw SaveRefused(QStringLiteral("你输入的等额重开发票找不到！请重新输入！"));
        open(q,
             QStringLiteral("select cast(ifnull(sum(JE),0) as decimal(20,4)) as JE from FP_BDC_PMMX where FPHM=:FPHM "
                            "and FPBM=:FPBM and ZGBM=:ZGBM and not ifnull(KXXZBM,-1) in (91,92)"),
             sourceKey);
        if (Money::parseOrZero(q.FieldByName(QStringLiteral("JE")).AsString()).roundedToCents() != total.roundedToCents())
            throw SaveRefused(QStringLiteral("等额重开的发票金额不相等！"));
        takeFromStock(q, inv);
        run(q, QStringLiteral("commit;"));
    } catch (const DbError &e) {
        return fail(q, error, SqlErrorText(e), undo);
    } catch (const std::exception &e) {
        return fail(q, error, QString::fromStdString(e.what()), undo);
    }
    rollback(q, QStringLiteral("set autocommit=1;"));
    return true;
}
