/*
 * Gathers receipts into summary documents, hands them to a stager for upload and writes the
 * outcome back; withholding receipts take the same staging and write-back path. The steps are tied
 * together by SQL conditions held in global strings, which name BDC_KP as a and BDC_ZSQK as b, so
 * a query that uses them must keep those aliases. SetSummaryConditions therefore has to run before
 * WriteSummaryRows and StageAgentSummaryRows. The write-back methods find their rows through the
 * keys staged in bdc_sjsc_temp, so those rows must still be there when the answer is handled.
 */
#include "summarydocuments.h"

#include <stdexcept>

#include "formstock.h"
#include "globals.h"
#include "servertime.h"
#include "sysparams.h"

// This and the next three strings are filled by SetSummaryConditions. They are pasted into larger
// statements as they stand, so an empty one leaves a broken statement.
QString SummaryListCondition;
QString SummaryLinkCondition;
QString SummaryReceiptCondition;
QString SummaryInvoiceCondition;
bool SummaryChosen = false;
// Read with toLongLong, so text that is no number counts as 0 and StageAgentSummaryRows then
// stages nothing. WriteSummaryRows stores the value in each document.
QString SummaryReceiptCount;
// Written for BDC_KJBGB under the alias a; DetailReceiptsSql changes the alias for its own query.
QString WithholdingCondition;

namespace {

SummaryStager &stager()
{
    // A static inside the function is built on first use, so it does not depend on the order in
    // which globals are set up. It stays empty until SetSummaryStager fills it.
    static SummaryStager s;
    return s;
}

QString intDate(const QDate &d)
{
    // Dates go into the SQL as plain numbers: 5 March 2024 becomes 20240305. An invalid date gives
    // empty text and would break the statement.
    return d.toString(QStringLiteral("yyyyMMdd"));
}

// A receipt joined to its line.
const char *const kReceiptLineJoin = "a.CZRQ = b.CZRQ and a.QYNM = b.QYNM and a.SBH = b.SBH and a.XH = b.XH";

// The period and stock-range parts shared by the conditions.
QString periodAndRanges(const SummaryChoice &choice)
{
    // The result is empty or starts with " and ", so it can follow a finished condition directly.
    QString c;
    // A line must lie wholly inside the period. For 20240101 to 20240331, a line of 20240201 to
    // 20240229 passes and one of 20240301 to 20240430 does not.
    if (choice.UsePeriod)
        c += QStringLiteral(" and b.SSQSRQ >= %1 and b.SSZZRQ <= %2").arg(intDate(choice.PeriodFrom), intDate(choice.PeriodTo));
    QStringList ranges;
    for (const SummaryStockRange &r : choice.Ranges) {
        bool ok[4];
        const qint64 kind = r.PJBM.trimmed().toLongLong(&ok[0]), series = r.ZGBM.trimmed().toLongLong(&ok[1]),
                     first = r.QSHM.trimmed().toLongLong(&ok[2]), last = r.ZZHM.trimmed().toLongLong(&ok[3]);
        // One field that is no number drops the whole range. Only parsed integers reach the SQL,
        // not the typed text. When no range remains, the condition has no range part.
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3])
            continue;
        ranges << QStringLiteral("(a.PZBM = %1 and a.ZGBM = %2 and a.SPH between %3 and %4)")
                      .arg(kind).arg(series).arg(first).arg(last);
    }
    // The outer brackets are needed because "and" binds tighter than "or" in SQL.
    if (!ranges.isEmpty())
        c += QStringLiteral(" and (") + ranges.join(QStringLiteral(" or ")) + QLatin1Char(')');
    return c;
}

QString numberList(const QList<qint64> &numbers)
{
    // MySQL rejects an empty "in ()", so an empty list still needs a number in it.
    if (numbers.isEmpty())
        return QStringLiteral("-1");  // matches no receipt
    QStringList n;
    for (qint64 v : numbers)
        n << QString::number(v);
    return n.join(QLatin1Char(','));
}

void exec(TMySQLQuery &q, const QString &sql, const QList<QPair<QString, QVariant>> &params = {})
{
    q.Close();
    q.SetSQL(sql);
    for (const auto &p : params)
        q.SetParam(p.first, p.second);
    q.ExecSQL();
}

void open(TMySQLQuery &q, const QString &sql, const QList<QPair<QString, QVariant>> &params = {})
{
    q.Close();
    q.SetSQL(sql);
    for (const auto &p : params)
        q.SetParam(p.first, p.second);
    q.Open();
}

// Both group queries end here, so each must deliver these nine column names. Amounts are read as
// text into Money and do not pass through floating point. The query is closed before the list is
// returned.
QList<SummaryGroup> readGroups(TMySQLQuery &q)
{
    QList<SummaryGroup> groups;
    for (q.First(); !q.Eof(); q.Next()) {
        SummaryGroup g;
        g.ZSPMBM = q.FieldByName(QStringLiteral("ZSPMBM")).AsInteger();
        g.ZSPMMC = q.FieldByName(QStringLiteral("ZSPMMC")).AsString();
        g.SKSRLX = q.FieldByName(QStringLiteral("SKSRLX")).AsString();
        g.YSJCBM = q.FieldByName(QStringLiteral("YSJCBM")).AsInteger();
        g.YSJCMC = q.FieldByName(QStringLiteral("YSJCMC")).AsString();
        g.SSQSRQ = q.FieldByName(QStringLiteral("SSQSRQ")).AsInteger();
        g.SSZZRQ = q.FieldByName(QStringLiteral("SSZZRQ")).AsInteger();
        g.YZSJ = Money::parseOrZero(q.FieldByName(QStringLiteral("YZSJ")).AsString());
        g.YSSR = Money::parseOrZero(q.FieldByName(QStringLiteral("YSSR")).AsString());
        groups << g;
    }
    q.Close();
    return groups;
}

// The staged rows of one record type as a derived table to join the business
// table to. A joined UPDATE changes each row once however many staged rows
// match it, so the rows are not made distinct first: that only forced the
// server to build and scan a temporary table of them.
QString staged(const QString &type, const QStringList &columns)
{
    // ZD1 holds the record type and the columns after it the keys. The callers add the alias t,
    // which MySQL demands for a derived table.
    return QStringLiteral("(select %1 from bdc_sjsc_temp where ZD1 = '%2')").arg(columns.join(QLatin1Char(',')), type);
}

}  // namespace

void SetSummaryStager(SummaryStager s)
{
    stager() = std::move(s);
}

QString CheckSummaryChoice(const SummaryChoice &choice)
{
    // Equal dates pass, so a single day is a valid choice. The period dates are compared only when
    // the period is in use, and the first failure decides the message.
    if (choice.IssueTo < choice.IssueFrom)
        return QStringLiteral("开票日期条件中终止日期不能小于起始日期！");
    if (choice.UsePeriod && choice.PeriodTo < choice.PeriodFrom)
        return QStringLiteral("所属日期条件中终止日期不能小于起始日期！");
    return QString();
}

QString BuildListCondition(const SummaryChoice &choice)
{
    return QStringLiteral("a.KPRQ between %1 and %2").arg(intDate(choice.IssueFrom), intDate(choice.IssueTo)) +
           periodAndRanges(choice);
}

void SetSummaryConditions(const SummaryChoice &choice, const QList<qint64> &numbers, const QDate &today)
{
    SummaryListCondition = BuildListCondition(choice);
    // Receipts issued today pass even if the chosen dates end earlier. The brackets keep the "or"
    // from splitting off the parts added behind it.
    const QString withToday = QStringLiteral("(a.KPRQ between %1 and %2 or a.KPRQ = %3)")
                                  .arg(intDate(choice.IssueFrom), intDate(choice.IssueTo), intDate(today)) +
                              periodAndRanges(choice);
    // The number list narrows this further: a receipt of today still has to be in it.
    SummaryLinkCondition = withToday + QStringLiteral(" and a.SPH in (") + numberList(numbers) + QStringLiteral(")");
    // WriteSummaryRows sets HZBJ to 1 on the receipts it links. The text can be built earlier, but
    // the staging conditions match rows only after that.
    const QString gathered = QStringLiteral(" and a.CSBJ = 2 and a.HZBJ = 1 and b.DKDJBM = 2");
    // The receipts gathered and the documents they link to: the write-back
    // of an accepted upload sets a document's state from its staged row.
    SummaryReceiptCondition =
        QStringLiteral(" from BDC_KP a , BDC_ZSQK b where ") + kReceiptLineJoin + gathered +
        QStringLiteral(" and ((a.ZT = 0 and a.PZBM <> 99999 and ") + SummaryLinkCondition +
        QStringLiteral(") or (a.PZBM = 99999 and a.ZGBM = 1000000000 and a.SPH in (select a.SPH_HZJKS from BDC_KP a, "
                       "BDC_ZSQK b where ") +
        kReceiptLineJoin + gathered + QStringLiteral(" and a.ZT = 0 and a.PZBM <> 99999 and ") + SummaryLinkCondition +
        QStringLiteral("))) order by a.sph,a.kpxh ");
    // This is a bare condition, whereas the receipt condition carries its own "from" and "order
    // by". It is also not limited to the number list.
    SummaryInvoiceCondition = withToday + gathered + QStringLiteral(" and a.ZT = 0 and a.PZBM <> 99999");
}

// Count and list can differ. The count is of distinct SPH, PZBM and ZGBM together, while the list
// holds each SPH once: number 500 found in two series gives a count of 2 and one entry.
QList<qint64> FindSummaryReceipts(TMySQLQuery &query, const QString &listCondition, int &count)
{
    open(query, QStringLiteral("select distinct a.SPH, a.PZBM, a.ZGBM from BDC_KP a, BDC_ZSQK b where ") +
                    kReceiptLineJoin +
                    QStringLiteral(" and a.ZT = 0 and a.CSBJ = 2 and a.PZBM <> 99999 and b.DKDJBM = 2 and ") +
                    listCondition + QStringLiteral(" order by a.SPH"));
    QList<qint64> numbers;
    count = query.RecordCount();
    for (query.First(); !query.Eof(); query.Next()) {
        const qint64 n = query.FieldByName(QStringLiteral("SPH")).AsLargeInt();
        // Comparing with the last entry is enough to drop duplicates because the rows are sorted
        // by SPH.
        if (numbers.isEmpty() || numbers.last() != n)
            numbers << n;
    }
    query.Close();
    return numbers;
}

bool InvoicesWaitForSupplement(TMySQLQuery &query)
{
    // The first part looks for an invoice whose levy row is still at CSBJ 2 while the receipt it
    // points to is already at 1. The second looks for an invoice without any levy row. ifnull
    // makes an unset flag count as not set to 1. The outer select has no table, so it gives one
    // row even when nothing is waiting.
    open(query, QStringLiteral(
                    "select (exists (select 1 from FP_BDC_ZB f join ZS_BDC_FXMNSMX e on e.CZRQ = f.CZRQ and e.CZYBM = "
                    "f.czybm and e.SBH = f.SBH join BDC_KP a on a.CZRQ = e.CZRQ_ZS and a.QYNM = e.QYNM_ZS and a.SBH = "
                    "e.SBH_ZS and a.XH = e.XH_ZS where ifnull(f.ZFBJ, 0) <> 1 and e.CSBJ = 2 and ifnull(e.BLBJ, 0) <> 1 "
                    "and a.CSBJ = 1 and a.ZT = 0 and a.PZBM <> 99999) or exists (select 1 from FP_BDC_ZB f where "
                    "f.CSBJ = 2 and f.KPBJ = 2 and f.ZFBJ = 0 and ifnull(f.BLBJ, 0) <> 1 and not exists (select 1 "
                    "from ZS_BDC_FXMNSMX e where e.CZRQ = f.CZRQ and e.CZYBM = f.czybm and e.SBH = f.SBH))) as W"));
    const bool waiting = query.FieldByName(QStringLiteral("W")).AsInteger() != 0;
    query.Close();
    return waiting;
}

// The next number is one above the larger of the setting and the highest stored document. With a
// setting of 5000 and a highest row of 4200 the result is 5001. Nothing is reserved or written
// back: the number moves on only when the document is inserted, so each one must be stored before
// the next number is asked for.
qint64 NextSummaryNumber(TMySQLQuery &query)
{
    const QString setting = GetSysParam(100, QStringLiteral("hzjkshm")).trimmed();
    qint64 fromSetting = 0;
    if (!setting.isEmpty()) {
        bool ok = false;
        fromSetting = setting.toLongLong(&ok);
        // A setting that is filled but unreadable stops the build instead of being taken as 0,
        // which could start the numbers too low.
        if (!ok)
            throw std::invalid_argument("hzjkshm is no number");
    }
    open(query, QStringLiteral("select Max(SPH) as HZJKS_SPH from BDC_KP where PZBM = 99999 and ZGBM = 1000000000"));
    const qint64 fromRows = query.FieldByName(QStringLiteral("HZJKS_SPH")).AsLargeInt();
    query.Close();
    return qMax(fromSetting, fromRows) + 1;
}

// Makes one group per item, budget level and tax period, the same four columns by which
// WriteSummaryRows later links the receipts. If the grouping changes, that update has to change
// with it.
QList<SummaryGroup> LoadSummaryGroups(TMySQLQuery &query, const QString &listCondition)
{
    // The inner joins drop lines whose item or parent item is not marked QYBJ = 1. The left joins
    // keep lines without a matching YSJCBM or KXSRLXBM, with those names empty.
    open(query, QStringLiteral(
                    "select b.ZSPMBM, p.ZSPM as ZSPMMC, max(k.SKSRLX) as SKSRLX, b.YSJCBM, y.YSJC as YSJCMC, "
                    "b.SSQSRQ, b.SSZZRQ, sum(b.YZSJ) as YZSJ, sum(b.YSSR) as YSSR from BDC_KP a join BDC_ZSQK b on ") +
                    kReceiptLineJoin +
                    QStringLiteral(" join BM_ZSPM p on p.ZSPMBM = b.ZSPMBM and p.QYBJ = 1 join BM_ZSPM s on s.ZSPMBM = "
                                   "p.SZBM and s.QYBJ = 1 left join BM_YSJC y on y.YSJCBM = b.YSJCBM left join "
                                   "BM_SKSRLX k on k.SKSRLXBM = b.KXSRLXBM where a.ZT = 0 and a.CSBJ = 2 and a.PZBM <> "
                                   "99999 and b.DKDJBM = 2 and ") +
                    listCondition +
                    QStringLiteral(" group by b.ZSPMBM, p.ZSPM, b.YSJCBM, y.YSJC, b.SSQSRQ, b.SSZZRQ "
                                   "order by b.ZSPMBM, b.YSJCBM, b.SSQSRQ, b.SSZZRQ"));
    return readGroups(query);
}

Money GroupsTotal(const QList<SummaryGroup> &groups)
{
    Money total;
    for (const SummaryGroup &g : groups)
        total = total + g.YZSJ;
    return total;
}

namespace {

// A build before the upload of an earlier one gathers the same receipts
// again: the earlier unsent documents of those receipts go, and every
// receipt they held is free to be gathered, so no document is left without
// receipts and none is sent twice.
void releaseUnsentDocuments(TMySQLQuery &query)
{
    // Looks among the receipts now chosen for those that already belong to a document.
    open(query, QStringLiteral("select distinct a.SPH_HZJKS from BDC_KP a join BDC_ZSQK b on ") + kReceiptLineJoin +
                    QStringLiteral(" where a.ZT = 0 and a.CSBJ = 2 and a.HZBJ = 1 and b.DKDJBM = 2 and a.PZBM <> 99999 "
                                   "and a.SPH_HZJKS is not null and ") +
                    SummaryLinkCondition);
    QList<qint64> documents;
    for (query.First(); !query.Eof(); query.Next())
        documents << query.FieldByName(QStringLiteral("SPH_HZJKS")).AsLargeInt();
    query.Close();
    // Nothing was gathered before, so there is nothing to undo.
    if (documents.isEmpty())
        return;
    const QString list = numberList(documents);
    // Receipts are freed by document number, not by the present choice. If document 700 held
    // receipts 1, 2 and 3 and only 2 and 3 are chosen now, all three become free, since the
    // document is deleted next.
    exec(query, QStringLiteral("update BDC_KP set SPH_HZJKS = null, PZBM_HZJKS = null, ZGBM_HZJKS = null, HZBJ = 0 "
                               "where PZBM <> 99999 and CSBJ = 2 and PZBM_HZJKS = 99999 and SPH_HZJKS in (") +
                        list + QStringLiteral(")"));
    // Header and line go in one joined delete, because once the header is gone the join could no
    // longer find the line. CSBJ = 2 leaves accepted documents alone.
    exec(query, QStringLiteral("delete b, a from BDC_KP a join BDC_ZSQK b on ") + kReceiptLineJoin +
                    QStringLiteral(" where a.PZBM = 99999 and a.ZGBM = 1000000000 and a.CSBJ = 2 and a.SPH in (") + list +
                    QStringLiteral(")"));
    query.Close();
}

}  // namespace

// Frees the receipts of earlier unsent documents, then stores one document per group with a
// positive amount and links that group's receipts to it. Returns the new numbers in group order.
QList<qint64> WriteSummaryRows(TMySQLQuery &query, const QList<SummaryGroup> &groups, const QDate &summaryDate)
{
    // UnitInfo.QYNM becomes part of each document's key below, so the unit has to be loaded first.
    LoadUnitInfo();
    // This must come before the inserts. It clears the old links, and NextSummaryNumber then
    // counts from the documents that are left, so the number of a deleted document can be given
    // out again.
    releaseUnsentDocuments(query);
    const QDateTime now = QDateTime::currentDateTime();
    const int today = intDate(now.date()).toInt();
    // Two dates are stored. Today goes into the key and the header, while the chosen summary date
    // goes into KPRQ and RKRQ of the line.
    const int shown = intDate(summaryDate).toInt();
    // KPJE carries the total of the whole build and YZSJ the amount of the document's own group.
    // With groups of 100 and 50, both documents have KPJE 150.
    const QString total = GroupsTotal(groups).toText();
    QList<qint64> made;
    qint64 lastSbh = 0;
    for (const SummaryGroup &g : groups) {
        // A group that adds up to zero or less gets no document, and its receipts stay unlinked.
        if (g.YZSJ.isNegative() || g.YZSJ.isZero())
            continue;
        const qint64 number = NextSummaryNumber(query);
        // Documents of one build share a second: each line key stays unique.
        const qint64 sbh = qMax(GetServerTimeMs().toLongLong(), lastSbh + 1);
        lastSbh = sbh;
        // The list serves both statements below. The linking update uses five of the values: the
        // document number and the four that define the group.
        const QList<QPair<QString, QVariant>> row = {
            {QStringLiteral("SPH"), number},
            {QStringLiteral("KPRQ"), today},
            {QStringLiteral("KPSJ"), now.toString(QStringLiteral("HHmmsszzz")).toInt()},
            {QStringLiteral("KPJE"), total},
            {QStringLiteral("QYNM"), UnitInfo.QYNM},
            {QStringLiteral("SBH"), sbh},
            {QStringLiteral("CZY"), OperatorId.toLongLong()},
            {QStringLiteral("FS"), SummaryReceiptCount.toLongLong()},
            {QStringLiteral("SSQSRQ"), g.SSQSRQ},
            {QStringLiteral("SSZZRQ"), g.SSZZRQ},
            {QStringLiteral("ZSPMBM"), g.ZSPMBM},
            {QStringLiteral("YSJCBM"), g.YSJCBM},
            {QStringLiteral("YZSJ"), g.YZSJ.toText()},
            {QStringLiteral("SHOWN"), shown},
        };
        // Header and line get the same CZRQ, QYNM, SBH and XH, which is what the receipt join
        // matches on. ZT starts at 2, so searches for ZT = 0 pass the document over until
        // WriteBackAgentSummary sets it to 0 on acceptance.
        exec(query,
             QStringLiteral(
                 "insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, KPRQ, KPSJ, KPJE, CZRQ, QYNM, SBH, XH, ZT, HZBJ, CSBJ, "
                 "CZYBM_KPY, HZJKSFS, YHBM, YHZH) values (1, :SPH, 99999, 1000000000, :KPRQ, :KPSJ, :KPJE, :KPRQ, "
                 ":QYNM, :SBH, 1, 2, 1, 2, :CZY, :FS, 0, 0);"
                 "insert into BDC_ZSQK (CZRQ, QYNM, SBH, XH, CZYBM, DJZCLXBM, CZFPBM, SSQSRQ, SSZZRQ, ZSPMBM, YSJCBM, "
                 "SZBM, DKDJBM, YSSR, SL, KJS, YZSJ, KPS, KPRQ, RKRQ, HM_JKD, KPR_JKD, KPRQ_JKD, KPJE, CSBJ) values "
                 "(:KPRQ, :QYNM, :SBH, 1, :CZY, 0, 0, :SSQSRQ, :SSZZRQ, :ZSPMBM, :YSJCBM, 0, 2, 0, 0, 0, :YZSJ, "
                 ":YZSJ, :SHOWN, :SHOWN, 0, 0, 0, :KPJE, 2)"),
             row);
        made << number;
        // The receipts of this group only: one levy item may make several
        // documents (budget levels, tax periods).
        exec(query,
             QStringLiteral("update BDC_KP a join BDC_ZSQK b on ") + kReceiptLineJoin +
                 QStringLiteral(" set a.SPH_HZJKS = :SPH, a.PZBM_HZJKS = 99999, a.ZGBM_HZJKS = 1000000000, a.HZBJ = 1 "
                                "where a.ZT = 0 and a.CSBJ = 2 and b.DKDJBM = 2 and a.PZBM <> 99999 and ") +
                 SummaryLinkCondition +
                 QStringLiteral(" and b.ZSPMBM = :ZSPMBM and b.YSJCBM = :YSJCBM and b.SSQSRQ = :SSQSRQ and "
                                "b.SSZZRQ = :SSZZRQ"),
             row);
    }
    query.Close();
    return made;
}

bool StageAgentSummaryRows()
{
    // With no receipts there is nothing to send, which counts as success even when no stager is
    // set.
    if (SummaryReceiptCount.toLongLong() <= 0)
        return true;
    const SummaryStager &stage = stager();
    if (!stage)
        return false;
    try {
        // The receipt tables take the condition with its own "from" and the invoice tables the
        // bare one; the two cannot be swapped.
        const QString r = SummaryReceiptCondition, i = SummaryInvoiceCondition, none;
        // A table with nothing to send is no failure: only errors are.
        stage(QStringLiteral("BDC_KP"), r, QStringLiteral("QYNM"), none, none, 0);
        stage(QStringLiteral("BDC_ZSQK"), r, QStringLiteral("QYNM"), none, none, 0);
        stage(QStringLiteral("BDC_ZSQK_MZ"), r, QStringLiteral("QYNM"), none, none, 1);
        stage(QStringLiteral("ZS_BDC_FXMNSMX"), r, QStringLiteral("QYNM_ZS"), none, QStringLiteral("XMNM"), 2);
        stage(QStringLiteral("FP_BDC_ZB"), i, none, none, none, 3);
        stage(QStringLiteral("FP_BDC_PMMX"), i, none, QStringLiteral("FCNM"), QStringLiteral("XMNM"), 4);
        stage(QStringLiteral("FP_BDC_JYFXX"), i, QStringLiteral("QYNM_FKF"), none, none, 5);
        stage(QStringLiteral("BDC_YSKZXSDYB"), i, none, none, none, 6);
        return true;
    } catch (const std::exception &) {
        // The first table that throws ends the run, and later ones are not tried. The caller
        // learns that staging failed but not why.
        return false;
    }
}

// State "1" marks the staged rows as accepted and state "2" opens them again. Another state
// changes nothing and returns false, as does a database error.
bool WriteBackAgentSummary(const QString &state, TMySQLQuery &query)
{
    const QStringList key3 = {QStringLiteral("ZD2"), QStringLiteral("ZD3"), QStringLiteral("ZD4")};
    // The staged keys are matched by position: ZD2 is the number, ZD3 the kind and ZD4 the series.
    // Type 600001 covers receipts and summary documents alike.
    const QString receipts = QStringLiteral(" BDC_KP a join ") + staged(QStringLiteral("600001"), key3) +
                             QStringLiteral(" t on a.SPH = t.ZD2 and a.PZBM = t.ZD3 and a.ZGBM = t.ZD4");
    const QString levies =
        QStringLiteral(" ZS_BDC_FXMNSMX c join ") +
        staged(QStringLiteral("600004"), key3 + QStringList{QStringLiteral("ZD5")}) +
        QStringLiteral(" t on c.CZRQ = t.ZD2 and c.CZYBM = t.ZD3 and c.SBH = t.ZD4 and c.XH = t.ZD5");
    const QString invoices = QStringLiteral(" FP_BDC_ZB d join ") + staged(QStringLiteral("600005"), key3) +
                             QStringLiteral(" t on d.FPHM = t.ZD2 and d.FPBM = t.ZD3 and d.ZGBM = t.ZD4");
    try {
        if (state == QLatin1String("1")) {
            // A summary document, known by kind 99999, goes from ZT 2 to 0 and so becomes valid;
            // an ordinary receipt keeps its ZT.
            exec(query, QStringLiteral("update") + receipts +
                            QStringLiteral(" set a.ZT = if(t.ZD3 = '99999', 0, a.ZT), a.CSBJ = 1"));
            // Summary documents are left out of this journal. If it fails, the method ends here
            // and the levy and invoice rows below keep their marks.
            if (!JournalUsedNumberRuns(query,
                                       QStringLiteral(" select ZD2 as SPH,ZD3 as PZBM,ZD4 as ZGBM,ZD21 as CZYBM "
                                                      " from bdc_sjsc_temp where zd1 = '600001' and ZD3 <> '99999' "),
                                       QStringLiteral("2")))
                return false;
            // Accepted levy and invoice rows get 0, while receipts get 1. The searches for open
            // rows test for 2, so the two values must not be mixed up.
            exec(query, QStringLiteral("update") + levies + QStringLiteral(" set c.CSBJ = 0"));
            exec(query, QStringLiteral("update") + invoices + QStringLiteral(" set d.CSBJ = 0"));
            // The operator stands in ZD13 for invoices but in ZD21 for receipts. The column
            // aliases give the journal the same four names in both cases.
            return JournalUsedNumberRuns(query,
                                         QStringLiteral("select ZD2 as SPH,ZD3 as PZBM,ZD4 as ZGBM,ZD13 as CZYBM "
                                                        "from bdc_sjsc_temp where zd1 = '600005'"),
                                         QStringLiteral("1"));
        }
        if (state == QLatin1String("2")) {
            // Clearing HZBJ takes the rows out of the staging conditions. A document, known here
            // by its series, goes back to ZT 2 and a receipt to 0.
            exec(query, QStringLiteral("update") + receipts +
                            QStringLiteral(" set a.HZBJ = 0, a.ZT = if(a.ZGBM = 1000000000, 2, 0), a.CSBJ = 2"));
            exec(query, QStringLiteral("update") + levies + QStringLiteral(" set c.CSBJ = 2"));
            exec(query, QStringLiteral("update") + invoices + QStringLiteral(" set d.CSBJ = 2"));
            return true;
        }
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

// The text "a.KPRQ" must stay exactly so, because DetailReceiptsSql searches for it. For 29
// February 2024 the limit reads 20240229, with that day included.
QString WithholdingConditionFor(const QDate &lastDayOfLastMonth)
{
    return QStringLiteral(" a.KPRQ  <=  ") + intDate(lastDayOfLastMonth);
}

QList<SummaryGroup> LoadWithholdingGroups(TMySQLQuery &query, const QString &condition, int &receiptCount)
{
    // The parent item is worked out from the code: 123456 div 10000 * 10000 gives 120000. The
    // joins are all inner here, so a row without a match in one of the code tables falls out of
    // the groups.
    open(query, QStringLiteral(
                    "select a.ZSPMBM, p.ZSPM as ZSPMMC, max(k.SKSRLX) as SKSRLX, a.YSJCBM, y.YSJC as YSJCMC, "
                    "a.SSQSRQ, a.SSZZRQ, sum(a.YZSJ) as YZSJ, sum(a.YSSR) as YSSR from BDC_KJBGB a join BDC_KP r on "
                    "r.SPH = a.SPH and r.PZBM = a.PZBM and r.ZGBM = a.ZGBM and r.KPXH = a.XH and r.ZT = 0 join "
                    "BM_PZZGB z on z.PJLXBM = 2 and z.PJBM = a.PZBM and z.PJZGBM = a.ZGBM join BM_SKSRLX k on "
                    "k.SKSRLXBM = a.SKSRLXBM join BM_YSJC y on y.YSJCBM = a.YSJCBM join BM_ZSPM p on p.ZSPMBM = "
                    "a.ZSPMBM join BM_ZSPM s on s.ZSPMBM = a.ZSPMBM div 10000 * 10000 where a.CSBJ = 2 and a.PZBM <> 99999 and ") +
                    condition +
                    QStringLiteral(" group by a.ZSPMBM, p.ZSPM, a.YSJCBM, y.YSJC, a.SSQSRQ, a.SSZZRQ "
                                   "order by a.ZSPMBM, a.YSJCBM, a.SSQSRQ, a.SSZZRQ"));
    const QList<SummaryGroup> groups = readGroups(query);
    // The receipts are counted separately because one receipt can have lines in several groups, so
    // the groups cannot tell how many there are. A receipt with three lines counts once.
    open(query, QStringLiteral("select count(distinct a.PZBM, a.ZGBM, a.SPH) as N from BDC_KJBGB a where a.CSBJ = 2 and "
                               "a.PZBM <> 99999 and exists (select 1 from BDC_KP r where r.SPH = a.SPH and r.PZBM = "
                               "a.PZBM and r.ZGBM = a.ZGBM and r.ZT = 0) and ") +
                    condition);
    receiptCount = query.FieldByName(QStringLiteral("N")).AsInteger();
    query.Close();
    return groups;
}

bool StageWithholdingRows()
{
    // WithholdingCondition must be set before this runs, as it is the only limit passed to the
    // stager.
    const SummaryStager &stage = stager();
    if (!stage)
        return false;
    try {
        stage(QStringLiteral("BDC_KJBGB"), WithholdingCondition, QString(), QString(),
              QStringLiteral("FBGCNM,ZBGCNM"), 12);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool WriteBackWithholding(const QString &state, TMySQLQuery &query)
{
    // The fragment leaves out the table to update. Each statement below puts its own table in
    // front under the alias a, so one join serves both.
    const QString rows = staged(QStringLiteral("600009"), {QStringLiteral("ZD2"), QStringLiteral("ZD3"), QStringLiteral("ZD4")}) +
                         QStringLiteral(" t on a.SPH = t.ZD2 and a.PZBM = t.ZD3 and a.ZGBM = t.ZD4");
    try {
        if (state == QLatin1String("1")) {
            // Both tables are marked, and only then are the used numbers journalled, whose result
            // decides the return value.
            exec(query, QStringLiteral("update BDC_KJBGB a join ") + rows + QStringLiteral(" set a.CSBJ = 1"));
            exec(query, QStringLiteral("update BDC_KP a join ") + rows + QStringLiteral(" set a.CSBJ = 1"));
            return JournalUsedNumberRuns(query,
                                         QStringLiteral("select ZD2 as SPH,ZD3 as PZBM,ZD4 as ZGBM,ZD25  as CZYBM "
                                                        "  from bdc_sjsc_temp where zd1 = '600009' "),
                                         QStringLiteral("2"));
        }
        if (state == QLatin1String("2")) {
            // Resetting BDC_KJBGB is enough for the rows to be gathered again:
            // LoadWithholdingGroups tests CSBJ there and looks only at ZT in BDC_KP.
            exec(query, QStringLiteral("update BDC_KJBGB a join ") + rows + QStringLiteral(" set a.CSBJ = 2"));
            return true;
        }
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

// Builds the list of single receipts behind the groups: kind 2 for withholding, any other value
// for the summary choice. The condition for that kind must have been set before.
QString DetailReceiptsSql(int kind)
{
    // The left joins keep a receipt whose names are missing from the code tables. max() picks one
    // name per receipt, since the names are not part of the grouping.
    const QString head = QStringLiteral(
        "select a.SPH, a.PZBM, a.ZGBM, max(j.PJMC) as PJMC, max(z.PJZGMC) as PJZGMC, max(a.KPRQ) as KPRQ, "
        "max(e.QYMC) as QYMC, max(e.QYID) as QYID, max(o.CZYNAME) as KPYMC, sum(a.KPJE) as KPJE from BDC_KP a "
        "left join BM_PJBM j on j.PJLX = 2 and j.PJBM = a.PZBM left join BM_PZZGB z on z.PJLXBM = 2 and "
        "z.PJBM = a.PZBM and z.PJZGBM = a.ZGBM left join BDC_SWDJZB e on e.QYNM = a.QYNM left join BM_CZY o on "
        "o.CZYID = a.CZYBM_KPY ");
    const QString tail = QStringLiteral(" group by a.SPH, a.PZBM, a.ZGBM order by a.SPH, a.PZBM, a.ZGBM");
    // Here a is BDC_KP and the withholding lines are w, so the condition's alias is replaced to
    // test the date on the line. Using exists keeps a receipt row from being repeated, and its
    // KPJE from being added twice, when several lines match.
    if (kind == 2)
        return head + QStringLiteral(
                          "where a.ZT = 0 and a.PZBM <> 99999 and exists (select 1 from BDC_KJBGB w join BM_ZSPM p on "
                          "p.ZSPMBM = w.ZSPMBM and p.QYBJ = 1 join BM_ZSPM s on s.ZSPMBM = p.SZBM and s.QYBJ = 1 "
                          "where w.SPH = a.SPH and w.PZBM = a.PZBM and w.ZGBM = a.ZGBM and w.XH = a.KPXH and "
                          "w.CSBJ = 2 and ") +
               WithholdingCondition.trimmed().replace(QStringLiteral("a.KPRQ"), QStringLiteral("w.KPRQ")) +
               QLatin1Char(')') + tail;
    // The flags and item tests are the same as in LoadSummaryGroups, so the list shows the
    // receipts that the groups were added up from.
    return head + QStringLiteral("join BDC_ZSQK b on ") + kReceiptLineJoin +
           QStringLiteral(" join BM_ZSPM p on p.ZSPMBM = b.ZSPMBM and p.QYBJ = 1 join BM_ZSPM s on s.ZSPMBM = p.SZBM "
                          "and s.QYBJ = 1 where a.ZT = 0 and a.CSBJ = 2 and a.PZBM <> 99999 and b.DKDJBM = 2 and ") +
           SummaryListCondition + tail;
}

// Gives the lines of one receipt, which the caller names through SPH, PZBM and ZGBM. Both variants
// return the same nine columns in the same order, so a reader need not know the kind; a column
// added to one belongs in the other too.
QString DetailLinesSql(int kind)
{
    if (kind == 2)
        return QStringLiteral(
            "select a.XH, s.ZSPM as SZMC, p.ZSPM as ZSPMMC, a.SSQSRQ, a.SSZZRQ, a.YSSR, a.SL, a.KJS, a.YZSJ from "
            "BDC_KJBGB a left join BM_ZSPM p on p.ZSPMBM = a.ZSPMBM left join BM_ZSPM s on s.ZSPMBM = p.SZBM "
            "where a.SPH = :SPH and a.PZBM = :PZBM and a.ZGBM = :ZGBM order by a.XH");
    // The left joins keep a line whose item is missing, with its names empty. Items are not
    // filtered by QYBJ here, unlike in the receipt list.
    return QStringLiteral(
        "select b.XH, s.ZSPM as SZMC, p.ZSPM as ZSPMMC, b.SSQSRQ, b.SSZZRQ, b.YSSR, b.SL, b.KJS, b.YZSJ from "
        "BDC_KP a join BDC_ZSQK b on ") +
           QString::fromLatin1(kReceiptLineJoin) +
           QStringLiteral(" left join BM_ZSPM p on p.ZSPMBM = b.ZSPMBM left join BM_ZSPM s on s.ZSPMBM = p.SZBM "
                          "where a.SPH = :SPH and a.PZBM = :PZBM and a.ZGBM = :ZGBM order by b.XH");
}
