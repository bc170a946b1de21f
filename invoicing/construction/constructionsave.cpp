#include "constructionsave.h"

#include <stdexcept>

#include <QHash>
#include <QUuid>

#include "balances.h"
#include "formstock.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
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

Values invoiceKey(const TJzInvoice &inv)
{
    return {{QStringLiteral("FPHM"), inv.FPHM}, {QStringLiteral("FPBM"), inv.FPBM}, {QStringLiteral("ZGBM"), inv.ZGBM}};
}

// The next serial numbers of the invoice's lines, parties and tax lines,
// read in one round trip at the start of a save.
struct Serials {
    int lines = 1, parties = 1, taxes = 1;
};

Serials nextSerials(TMySQLQuery &q, const TJzInvoice &inv)
{
    open(q,
         QStringLiteral("select (select ifnull(max(XH),0) from FP_BDC_PMMX where FPHM=:FPHM and FPBM=:FPBM and "
                        "ZGBM=:ZGBM) as L,(select ifnull(max(XH),0) from FP_BDC_JYFXX where FPHM=:FPHM and FPBM=:FPBM "
                        "and ZGBM=:ZGBM) as P,(select ifnull(max(XH),0) from ZS_BDC_FXMNSMX where CZRQ=:CZRQ and "
                        "CZYBM=:CZYBM and SBH=:SBH) as T"),
         invoiceKey(inv) + Values{{QStringLiteral("CZRQ"), inv.CZRQ.toInt()},
                                  {QStringLiteral("CZYBM"), inv.operatorId},
                                  {QStringLiteral("SBH"), inv.SBH}});
    const auto next = [&q](const char *name) {
        const qint64 highest = q.FieldByName(QLatin1String(name)).AsLargeInt();
        return highest <= 0 ? 1 : int(highest + 1);
    };
    Serials s;
    s.lines = next("L");
    s.parties = next("P");
    s.taxes = next("T");
    q.Close();
    return s;
}

int lastLineClass(const TJzInvoice &inv)
{
    bool ok = false;
    const int c = inv.lines.isEmpty() ? 0 : inv.lines.last().projectClass.trimmed().toInt(&ok);
    return ok ? c : 200;
}

void insertHeader(TMySQLQuery &q, const TJzInvoice &inv, int xmlb, int kpbj)
{
    run(q,
        QStringLiteral("insert into FP_BDC_ZB(FPHM,FPBM,ZGBM,XMLB,KPBJ,BLBJ,CZRQ,CZYBM,BZ,JBLSH,SBH) values "
                       "(:FPHM,:FPBM,:ZGBM,:XMLB,:KPBJ,0,:CZRQ,:CZYBM,:BZ,0,:SBH)"),
        invoiceKey(inv) + Values{{QStringLiteral("XMLB"), xmlb},
                                 {QStringLiteral("KPBJ"), kpbj},
                                 {QStringLiteral("CZRQ"), inv.CZRQ.toInt()},
                                 {QStringLiteral("CZYBM"), inv.operatorId},
                                 {QStringLiteral("BZ"), inv.BZ.trimmed()},
                                 {QStringLiteral("SBH"), inv.SBH.toLongLong()}});
}

// The lines in grid order, in one statement; withReceipt writes the
// collection receipt columns.
void insertLines(TMySQLQuery &q, const TJzInvoice &inv, int kindCode, bool withReceipt, int first)
{
    QString sql = withReceipt ? QStringLiteral("insert into FP_BDC_PMMX(FPHM,FPBM,ZGBM,XH,XMNM,JSXMBM,JE,KXXZBM,SPH,PZBM,"
                                               "ZGBM_ZG,SE) values ")
                              : QStringLiteral("insert into FP_BDC_PMMX(FPHM,FPBM,ZGBM,XH,XMNM,JSXMBM,JE,KXXZBM) values ");
    Values v = invoiceKey(inv) + Values{{QStringLiteral("KXXZBM"), kindCode}};
    for (int i = 0; i < inv.lines.size(); ++i) {
        const TJzInvoiceLine &line = inv.lines[i];
        const QString n = QString::number(i);
        sql += (i ? QStringLiteral(",") : QString())
               + QStringLiteral("(:FPHM,:FPBM,:ZGBM,:XH%1,:XMNM%1,:JSXMBM%1,:JE%1,:KXXZBM").arg(n)
               + (withReceipt ? QStringLiteral(",:SPH%1,:PZBM%1,:ZGBMZG%1,:SE%1)").arg(n) : QStringLiteral(")"));
        v << std::pair<QString, QVariant>{QStringLiteral("XH") + n, first + i}
          << std::pair<QString, QVariant>{QStringLiteral("XMNM") + n, line.project.trimmed()}
          << std::pair<QString, QVariant>{QStringLiteral("JSXMBM") + n, integerOrZero(line.item, "结算项目")}
          << std::pair<QString, QVariant>{QStringLiteral("JE") + n, lineAmount(line.amount).toText()};
        if (withReceipt)
            v << std::pair<QString, QVariant>{QStringLiteral("SPH") + n, integerOrZero(line.receiptNo, "税票号码")}
              << std::pair<QString, QVariant>{QStringLiteral("PZBM") + n, integerOrZero(line.receiptKind, "票据编码")}
              << std::pair<QString, QVariant>{QStringLiteral("ZGBMZG") + n,
                                              integerOrZero(line.receiptSeries, "字轨编码")}
              << std::pair<QString, QVariant>{QStringLiteral("SE") + n, amountOrZero(line.base).toText()};
    }
    if (!inv.lines.isEmpty())
        run(q, sql, v);
}

// The enterprise keys of the payer's and the payee's taxpayer numbers, read
// together; a number no enterprise has refuses the save rather than leave a
// party without its enterprise.
QStringList enterpriseKeys(TMySQLQuery &q, const QStringList &numbers, const QStringList &sides)
{
    Values v;
    QStringList marks;
    for (int i = 0; i < numbers.size(); ++i) {
        marks << QStringLiteral(":N%1").arg(i);
        v << std::pair<QString, QVariant>{QStringLiteral("N%1").arg(i), numbers[i].trimmed()};
    }
    open(q, QStringLiteral("select NSRSBH,QYNM from BDC_SWDJZB where NSRSBH in (%1)").arg(marks.join(QLatin1Char(','))), v);
    QHash<QString, QString> found;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString nsrsbh = q.FieldByName(QStringLiteral("NSRSBH")).AsString();
        if (!found.contains(nsrsbh))
            found.insert(nsrsbh, q.FieldByName(QStringLiteral("QYNM")).AsString());
    }
    q.Close();
    QStringList keys;
    for (int i = 0; i < numbers.size(); ++i) {
        const QString key = found.value(numbers[i].trimmed());
        if (key.isEmpty())
            throw SaveRefused(sides[i] + QStringLiteral("纳税人识别号 ") + numbers[i].trimmed() +
                              QStringLiteral(" 找不到对应的企业！"));
        keys << key;
    }
    return keys;
}

// The payer, then the payee: one row each, BL 1, written in one round trip.
void insertParties(TMySQLQuery &q, const TJzInvoice &inv, int xh)
{
    const QString payee = QStringLiteral("insert into FP_BDC_JYFXX(FPHM,FPBM,ZGBM,XH,QYNM_FKF,FKFBJ,ZBRBJ,BL,MC) values "
                                         "(:FPHM,:FPBM,:ZGBM,:XH2,:QYNM2,0,:ZBRBJ2,1,:MC2)");
    Values v = invoiceKey(inv) + Values{{QStringLiteral("XH"), xh},
                                        {QStringLiteral("XH2"), xh + 1},
                                        {QStringLiteral("ZBRBJ2"), inv.subContractor ? 0 : 1},
                                        {QStringLiteral("MC"), inv.payerName.trimmed()},
                                        {QStringLiteral("MC2"), inv.payeeName.trimmed()}};
    if (inv.payer.isPerson()) {
        v << std::pair<QString, QVariant>{QStringLiteral("ZJH"), inv.payer.ZJH.trimmed()}
          << std::pair<QString, QVariant>{QStringLiteral("ZJLXBM"), integerOrZero(inv.payer.ZJLXBM, "证件类型")}
          << std::pair<QString, QVariant>{
                 QStringLiteral("QYNM2"),
                 enterpriseKeys(q, {inv.payeeId}, {QStringLiteral("收款方")}).constFirst()};
        run(q,
            QStringLiteral("insert into FP_BDC_JYFXX(FPHM,FPBM,ZGBM,XH,ZJH_FKF,ZJLXBM_FKF,FKFBJ,ZBRBJ,BL,MC) values "
                           "(:FPHM,:FPBM,:ZGBM,:XH,:ZJH,:ZJLXBM,1,0,1,:MC);") +
                payee,
            v);
        return;
    }
    const QStringList keys =
        enterpriseKeys(q, {inv.payerId, inv.payeeId}, {QStringLiteral("付款方"), QStringLiteral("收款方")});
    v << std::pair<QString, QVariant>{QStringLiteral("QYNM"), keys[0]}
      << std::pair<QString, QVariant>{QStringLiteral("QYNM2"), keys[1]}
      << std::pair<QString, QVariant>{QStringLiteral("ZBRBJ"), inv.primeContractor ? 1 : 0};
    run(q,
        QStringLiteral("insert into FP_BDC_JYFXX(FPHM,FPBM,ZGBM,XH,QYNM_FKF,FKFBJ,ZBRBJ,BL,MC) values "
                       "(:FPHM,:FPBM,:ZGBM,:XH,:QYNM,1,:ZBRBJ,1,:MC);") +
            payee,
        v);
}

void takeFromStock(TMySQLQuery &q, const TJzInvoice &inv)
{
    if (TakeRangeFromIssuerStock(q, inv.operatorId, kInvoiceClass, int(inv.FPBM), int(inv.ZGBM), int(inv.FPHM),
                                 int(inv.FPHM), -1)
        == -1)
        throw SaveRefused(QString());
}

// The remaining tax of the picked receipt's collection line of one item,
// locked so that a second invoice drawing on it waits for this one.
struct ReceiptLine {
    bool found = false;
    QString CZRQ, QYNM, SBH, XH, DKDJBM;
    Money SYJE;
};

ReceiptLine readReceiptLine(TMySQLQuery &q, const TSpinfo &receipt, const QString &zspmbm)
{
    open(q,
         QStringLiteral(
             "SELECT B.CZRQ,B.QYNM,B.SBH,B.XH,B.ZSPMBM,B.DKDJBM,cast(B.YZSJ-IFNULL((SELECT SUM(C.YZSJ) FROM "
             "ZS_BDC_FXMNSMX C WHERE C.CZRQ_ZS=B.CZRQ AND C.QYNM_ZS=B.QYNM AND C.SBH_ZS=B.SBH AND C.XH_ZS=B.XH AND "
             "EXISTS(SELECT 1 FROM FP_BDC_ZB D WHERE D.CZRQ=C.CZRQ AND D.CZYBM=C.CZYBM AND D.SBH=C.SBH AND "
             "D.ZFBJ<>1)),0) as decimal(20,4)) AS SYJE FROM BDC_KP A,BDC_ZSQK B WHERE A.SPH=:SPH AND A.PZBM=:PZBM "
             "AND A.ZGBM=:ZGBM AND A.ZT=0 AND A.CZRQ=B.CZRQ AND A.QYNM=B.QYNM AND A.SBH=B.SBH AND A.XH=B.XH AND "
             "B.ZSPMBM=:ZSPMBM order by B.CZRQ,B.QYNM,B.SBH,B.XH limit 1 for update"),
         {{QStringLiteral("SPH"), integerOrZero(receipt.SPH, "税票号码")},
          {QStringLiteral("PZBM"), integerOrZero(receipt.PJBM, "票证编码")},
          {QStringLiteral("ZGBM"), integerOrZero(receipt.PJZGBM, "字轨编码")},
          {QStringLiteral("ZSPMBM"), zspmbm.toLongLong()}});
    ReceiptLine r;
    if (q.IsEmpty())
        return r;
    r.found = true;
    r.CZRQ = q.FieldByName(QStringLiteral("CZRQ")).AsString();
    r.QYNM = q.FieldByName(QStringLiteral("QYNM")).AsString();
    r.SBH = q.FieldByName(QStringLiteral("SBH")).AsString();
    r.XH = q.FieldByName(QStringLiteral("XH")).AsString();
    r.DKDJBM = q.FieldByName(QStringLiteral("DKDJBM")).AsString();
    r.SYJE = Money::parseOrZero(q.FieldByName(QStringLiteral("SYJE")).AsString());
    return r;
}

// Tax lines of an agent-issued invoice: each template line's tax is drawn on
// the picked receipts in pick order; a part drawn on a receipt gets the base
// its tax stands for and the last part the rest of the base, so the bases
// add up to the template's base.
void insertTaxLines(TMySQLQuery &q, const TJzInvoice &inv, const Money &total, int first)
{
    const QString project = inv.lines.isEmpty() ? QString() : inv.lines.last().project.trimmed();
    const int xmlb = lastLineClass(inv);
    int xh = first - 1;
    const QList<TJzTaxLine> template_ = ReadTemplateTaxLines(*q.Server(), project, total);
    QString dkdjbm = QStringLiteral("2");
    auto write = [&](const TJzTaxLine &t, const Money &base, const Money &tax, const ReceiptLine *link) {
        Values v{{QStringLiteral("CZRQ"), inv.CZRQ.toInt()},
                 {QStringLiteral("CZYBM"), inv.operatorId},
                 {QStringLiteral("SBH"), inv.SBH},
                 {QStringLiteral("XH"), ++xh},
                 {QStringLiteral("XMLB"), xmlb},
                 {QStringLiteral("XMNM"), project},
                 {QStringLiteral("ZSPMBM"), t.ZSPMBM.toLongLong()},
                 {QStringLiteral("DKDJBM"), dkdjbm.toInt()},
                 {QStringLiteral("YSSR"), base.toText()},
                 {QStringLiteral("SL"), t.SL.toText(6)},
                 {QStringLiteral("YZSJ"), tax.toText()}};
        v << invoiceKey(inv);
        if (link) {
            v << std::pair<QString, QVariant>{QStringLiteral("CZRQ_ZS"), link->CZRQ.toLongLong()}
              << std::pair<QString, QVariant>{QStringLiteral("QYNM_ZS"), link->QYNM}
              << std::pair<QString, QVariant>{QStringLiteral("SBH_ZS"), link->SBH}
              << std::pair<QString, QVariant>{QStringLiteral("XH_ZS"), link->XH.toLongLong()};
            run(q,
                QStringLiteral("insert into ZS_BDC_FXMNSMX(CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,YSSR,SL,KCS,YJS,"
                               "YZSJ,JSBJ,BLBJ,CZRQ_ZS,QYNM_ZS,SBH_ZS,XH_ZS,ZZL,FPHM,FPBM,ZGBM) values (:CZRQ,:CZYBM,"
                               ":SBH,:XH,:XMLB,:XMNM,:ZSPMBM,:DKDJBM,:YSSR,:SL,0,0,:YZSJ,0,0,:CZRQ_ZS,:QYNM_ZS,"
                               ":SBH_ZS,:XH_ZS,0,:FPHM,:FPBM,:ZGBM)"),
                v);
        } else {
            run(q,
                QStringLiteral("insert into ZS_BDC_FXMNSMX(CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,YSSR,SL,KCS,YJS,"
                               "YZSJ,JSBJ,BLBJ,ZZL,FPHM,FPBM,ZGBM) values (:CZRQ,:CZYBM,:SBH,:XH,:XMLB,:XMNM,:ZSPMBM,"
                               ":DKDJBM,:YSSR,:SL,0,0,:YZSJ,0,0,0,:FPHM,:FPBM,:ZGBM)"),
                v);
        }
    };
    TMySQLQuery read(q.Server());
    for (const TJzTaxLine &t : template_) {
        if (t.YZSJ.isNegative()) {
            write(t, t.JSYJ, t.YZSJ, nullptr);
            continue;
        }
        Money tax = t.YZSJ;
        Money base = t.JSYJ;
        for (const TSpinfo &receipt : inv.receipts) {
            if (tax <= Money())
                break;
            const ReceiptLine line = readReceiptLine(read, receipt, t.ZSPMBM);
            if (!line.found || line.SYJE <= Money())
                continue;
            dkdjbm = line.DKDJBM;
            if (tax <= line.SYJE) {
                write(t, base, tax, &line);
                tax = Money();
            } else {
                const Money part = t.SL.isZero() ? Money() : line.SYJE.dividedBy(t.SL);
                write(t, part, line.SYJE, &line);
                tax -= line.SYJE;
                base -= part;
            }
        }
        // Another invoice may have drawn on the receipts since the check.
        if (tax > Money())
            throw SaveRefused(QStringLiteral("营业税及其附加税大于税票营业税及其附加税！"));
    }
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
    // The total is bound once as a decimal; the server rounds each base and
    // tax to cents half away from zero.
    TMySQLQuery q(&server);
    open(q,
         QStringLiteral(
             "SELECT FS.ZSPMBM,cast(round(CASE FS.JSGSBM WHEN 0 THEN T.V WHEN 1 THEN ROUND(T.V*ZS.SL,2) WHEN 2 THEN "
             "T.V WHEN 12 THEN T.V*FS.BL END,2) as decimal(20,2)) AS JSYJ,FS.SL,cast(round(CASE FS.JSGSBM WHEN 0 "
             "THEN T.V*FS.SL WHEN 1 THEN ROUND(T.V*ZS.SL,2)*FS.SL WHEN 2 THEN T.V*FS.SL WHEN 12 THEN "
             "T.V*FS.BL*FS.SL END,2) as decimal(20,2)) AS YZSJ FROM BM_HYMB ZS,BM_HYMB FS,(select cast(:T as "
             "decimal(20,4)) as V) T WHERE ZS.XH=ZS.ZSXH AND ZS.ZSPMBM DIV 10000=102 AND ZS.MBBM=(SELECT XMMBBM "
             "FROM BDC_JZXMDJB A WHERE JZXMNM=:XMNM) AND ZS.MBBM=FS.MBBM AND ZS.XH=FS.ZSXH order by FS.ZSPMBM,FS.XH"),
         {{QStringLiteral("T"), total.toText()}, {QStringLiteral("XMNM"), project}});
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
        run(query, QStringLiteral("begin;"));
        insertHeader(query, inv, lastLineClass(inv), inv.mode == 0 ? 3 : 2);
        if (inv.mode == 0) {
            // Counted again under the limit's lock: two workstations cannot
            // together pass a limit their sum exceeds.
            if (!CheckMonthlyIssueLimit(2, total, &query))
                throw SaveRefused(QStringLiteral("本月建筑业开票金额已超过认定的每月限额！"));
            balancesOnIssue(query, inv.kindCode, project, total);
        }
        takeFromStock(query, inv);
        const Serials serials = nextSerials(query, inv);
        insertLines(query, inv, inv.kindCode, inv.lineKind == 1, serials.lines);
        if (inv.mode == 1)
            insertTaxLines(query, inv, total, serials.taxes);
        insertParties(query, inv, serials.parties);
        run(query, QStringLiteral("commit;"));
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
        insertParties(q, inv, serials.parties);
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
