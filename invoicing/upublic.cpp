/*
 * Answers invoice questions from the database and prepares texts and amounts. Several lookups open
 * their own query on DM's select connection and give a missing DM or a database error the same
 * answer as nothing found. Functions that are handed a query or a server stay on that connection,
 * so within a save they see its uncommitted rows. The advance payment functions build on one
 * statement that defines which lines are open, so total, check and offsetting start from the same
 * rule.
 */
#include "upublic.h"

#include <algorithm>
#include <stdexcept>

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include "datamodule.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "servertime.h"
#include "sysparams.h"

namespace {

bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// Column and table names cannot be bound as parameters, so GetNextSerialNo writes them into the
// SQL text; anything but a plain ASCII name throws before it gets there.
QString identifier(const QString &name)
{
    if (!isIdentifier(name))
        throw std::invalid_argument("not a column or table name: " + name.toStdString());
    return name;
}

// "8", "12": a trimmed whole number, so it can be bound as one.
bool wholeNumber(const QString &text, qint64 &value)
{
    bool ok = false;
    // Empty text and numbers beyond 64 bits also clear ok, so neither passes as 0.
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

}  // namespace

// Tests that number lies in the segment beginning at segmentStart, both ends included. For a
// segment from 1000 to 1099, number 1050 gives true and zzhm 1099. On false zzhm is left alone,
// and a database error looks the same as a number outside.
bool CheckInvoiceNoInStock(const QString &pjlx, const QString &pjbm, const QString &zgbm, const QString &segmentStart,
                           const QString &number, QString &zzhm)
{
    if (!DM)
        return false;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("select ZZHM from BDC_PJDT where PJLX=:PJLX and PJBM=:PJBM and ZGBM=:ZGBM and QSHM=:QSHM "
                                "and QSHM<=:HM and ZZHM>=:HM"));
        q.SetParam(QStringLiteral("PJLX"), pjlx.trimmed());
        q.SetParam(QStringLiteral("PJBM"), pjbm.trimmed());
        q.SetParam(QStringLiteral("ZGBM"), zgbm.trimmed());
        q.SetParam(QStringLiteral("QSHM"), segmentStart.trimmed());
        q.SetParam(QStringLiteral("HM"), number.trimmed());
        q.Open();
        if (q.IsEmpty())
            return false;
        zzhm = q.FieldByName(QStringLiteral("ZZHM")).AsString();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

// Kind 1 sums headers with XMLB below 200, kind 2 those with exactly 200, each against its own
// parameter. An exact fit passes: with a limit of 100000 and 80000 issued, 20000 is accepted and
// 20000.01 refused.
bool CheckMonthlyIssueLimit(int kind, const Money &amount, TMySQLQuery *inTransaction)
{
    if (!DM || (kind != 1 && kind != 2))
        return false;
    const QString key = kind == 1 ? QStringLiteral("bdczkje") : QStringLiteral("jzyzkje");
    try {
        TMySQLQuery own(&DM->mysqlsrvrSelect);
        TMySQLQuery q(inTransaction ? inTransaction->Server() : &DM->mysqlsrvrSelect);
        if (inTransaction) {
            // The row lock makes saves on the same key wait for each other. It has to come before
            // the sum; otherwise two saves could read the same total and together exceed the
            // limit.
            q.SetSQL(QStringLiteral("select BLZ from BM_XTQXKZ where MKBM=400 and BLBM=:BLBM for update"));
            q.SetParam(QStringLiteral("BLBM"), key);
            q.Open();
        }
        // The year and month, yyyymm, are compared with the start of CZRQ. A shorter text gives no
        // month to sum, so the amount is refused.
        const QString month = GetServerDate().left(6);
        if (month.size() != 6)
            return false;
        // a missing limit reads as 0 and refuses every positive amount
        Money limit;
        if (!Money::tryParse(GetSysParam(400, key), limit))
            return false;
        q.SetSQL(QStringLiteral("select cast(ifnull(sum(m.JE),0) as decimal(20,4)) as JE from FP_BDC_PMMX m "
                                "join FP_BDC_ZB z on z.FPHM=m.FPHM and z.FPBM=m.FPBM and z.ZGBM=m.ZGBM "
                                "where z.KPBJ=3 and z.ZFBJ=0 and ")
                 + (kind == 1 ? QStringLiteral("z.XMLB<200") : QStringLiteral("z.XMLB=200"))
                 + QStringLiteral(" and left(z.CZRQ,6)=:YM"));
        q.SetParam(QStringLiteral("YM"), month);
        q.Open();
        const Money total = Money::parseOrZero(q.FieldByName(QStringLiteral("JE")).AsString());
        return total + amount <= limit;
    } catch (const DbError &) {
        // Inside a save, a database error (a lock wait that timed out) is the
        // save's failure, not an amount over the limit.
        if (inTransaction)
            throw;
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

// Returns the highest number under the given keys plus one: 4 gives 5, while no rows or a highest
// number of 0 or less gives 1. It reserves nothing; the number is taken only when the caller
// inserts its row.
int GetNextSerialNo(TMySQLServer &server, const QString &field, const QString &table, const KeyValues &keys)
{
    QString sql = QStringLiteral("select ifnull(max(%1),0) as N from %2").arg(identifier(field), identifier(table));
    for (int i = 0; i < keys.size(); ++i)
        sql += (i == 0 ? QStringLiteral(" where ") : QStringLiteral(" and "))
               + QStringLiteral("%1=:K%2").arg(identifier(keys[i].first)).arg(i);
    TMySQLQuery q(&server);
    q.SetSQL(sql);
    for (int i = 0; i < keys.size(); ++i)
        q.SetParam(QStringLiteral("K%1").arg(i), keys[i].second);
    q.Open();
    const qint64 highest = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("N")).AsLargeInt();
    return highest <= 0 ? 1 : int(highest + 1);
}

namespace {

// The invoice key bound as three whole numbers; false when one is no number.
bool bindInvoiceKey(TMySQLQuery &q, const QString &fphm, const QString &fpbm, const QString &zgbm)
{
    qint64 a = 0, b = 0, c = 0;
    // All three texts are parsed before the first is bound, so a false result leaves the query's
    // parameters untouched.
    if (!wholeNumber(fphm, a) || !wholeNumber(fpbm, b) || !wholeNumber(zgbm, c))
        return false;
    q.SetParam(QStringLiteral("FPHM"), a);
    q.SetParam(QStringLiteral("FPBM"), b);
    q.SetParam(QStringLiteral("ZGBM"), c);
    return true;
}

}  // namespace

// Here -1 covers a missing DM, a key part that is no whole number, an unknown invoice and a
// database error.
int GetInvoiceTransferState(const QString &fphm, const QString &fpbm, const QString &zgbm)
{
    if (!DM)
        return -1;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("select CSBJ from FP_BDC_ZB where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM"));
        if (!bindInvoiceKey(q, fphm, fpbm, zgbm))
            return -1;
        q.Open();
        return q.IsEmpty() ? -1 : q.FieldByName(QStringLiteral("CSBJ")).AsInteger();
    } catch (const DbError &) {
        return -1;
    }
}

// Turns a CZRQ of 20240315 into 2024年03月15日; a bad key, a missing invoice or a date of another
// length gives an empty string. DM must exist here, and a DbError goes on to the caller.
QString GetInvoiceDateText(const QString &fphm, const QString &fpbm, const QString &zgbm)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    q.SetSQL(QStringLiteral("select CZRQ from FP_BDC_ZB where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM"));
    if (!bindInvoiceKey(q, fphm, fpbm, zgbm))
        return QString();
    q.Open();
    if (q.IsEmpty())
        return QString();
    const QString d = q.FieldByName(QStringLiteral("CZRQ")).AsString();
    if (d.size() != 8)
        return QString();
    return d.left(4) + QStringLiteral("年") + d.mid(4, 2) + QStringLiteral("月") + d.mid(6, 2) + QStringLiteral("日");
}

QString GetEnterpriseRegType(const QString &qynm)
{
    if (!DM)
        return QString();
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("select DJZCLXBM from BDC_SWDJZB where QYNM=:QYNM"));
        q.SetParam(QStringLiteral("QYNM"), qynm);
        q.Open();
        return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("DJZCLXBM")).AsString();
    } catch (const DbError &) {
        return QString();
    }
}

QString GetCompetentTaxOfficeName()
{
    if (!DM)
        return QString();
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("select SWBM from BM_SWBM where SWBMBM=:SWBMBM"));
        // The system parameter gives only the code of the office; BM_SWBM supplies the name for
        // it.
        q.SetParam(QStringLiteral("SWBMBM"), GetSysParam(100, QStringLiteral("glswbmbm")).trimmed());
        q.Open();
        return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("SWBM")).AsString();
    } catch (const DbError &) {
        return QString();
    }
}

// Only the separator comes from the locale, read off a printed sample date; the order stays year,
// month, day. With slashes 20240315 becomes 2024/03/15. Text under eight characters, or a locale
// with none of the three separators, returns ymd unchanged.
QString YmdToLocalDateStr(const QString &ymd)
{
    const QString printed = QLocale().toString(QDate(2000, 1, 2), QLocale::ShortFormat);
    QString sep;
    if (printed.contains(QLatin1Char('/')))
        sep = QStringLiteral("/");
    else if (printed.contains(QLatin1Char('-')))
        sep = QStringLiteral("-");
    else if (printed.contains(QLatin1Char('.')))
        sep = QStringLiteral(".");
    if (sep.isEmpty() || ymd.size() < 8)
        return ymd;
    return ymd.left(4) + sep + ymd.mid(4, 2) + sep + ymd.mid(6, 2);
}

// Appends without clearing strings. Empty parts are kept: split at |, a||b adds three strings, and
// an empty text adds one empty string.
bool SplitToStrings(QChar separator, const QString &text, QStringList &strings)
{
    strings += text.split(separator);
    return true;
}

// Returns the key when it may go in at the caret and 0 when it must be dropped.
QChar FilterSignedAmountKey(const QString &text, int caret, int decimals, QChar key)
{
    const QChar none(0);
    if (key == QChar(kBackspace) || key == QChar(kEnter))
        return key;
    if (key == QLatin1Char('-'))
        return caret == 0 && !text.contains(QLatin1Char('-')) ? key : none;
    const int point = text.indexOf(QLatin1Char('.'));
    if (key == QLatin1Char('.'))
        return point < 0 ? key : none;
    // isDigit() also accepts digits of other scripts, hence the second test for ASCII.
    if (!key.isDigit() || key.unicode() > 127)
        return none;
    // The difference counts the point too. With two decimals, 12.3 gives 4-2=2 and takes another
    // digit, while 12.34 gives 5-2=3 and takes none; digits left of the point stay allowed.
    if (point >= 0 && caret > point && text.size() - point > decimals)
        return none;
    return key;
}

namespace {

// The open advance lines of the houses the condition on m.FCNM names, oldest first.
QString openAdvanceLinesSql(const QString &extra, const QString &houses = QStringLiteral("=:FCNM"))
{
    // A line is open while its house has no line with KXXZBM of 30 or more on a later header with
    // ZFBJ 0; later goes by CZRQ, then SBH. An advance header at ZFBJ 2 still qualifies, so its
    // lines can be open again once that later header leaves 0. Both arguments go in as raw SQL and
    // may hold only fixed text and parameter names.
    return QStringLiteral(
               "select m.FPHM, m.FPBM, m.ZGBM, m.XH, cast(m.JE as decimal(20,4)) as JE from FP_BDC_PMMX m "
               "join FP_BDC_ZB z on z.FPHM=m.FPHM and z.FPBM=m.FPBM and z.ZGBM=m.ZGBM "
               "where m.FCNM%2 and z.ZFBJ<>1 and m.KXXZBM<30 %1 and not exists (select 1 from FP_BDC_PMMX s "
               "join FP_BDC_ZB sz on sz.FPHM=s.FPHM and sz.FPBM=s.FPBM and sz.ZGBM=s.ZGBM "
               "where s.FCNM=m.FCNM and s.KXXZBM>=30 and sz.ZFBJ=0 and (sz.CZRQ>z.CZRQ or (sz.CZRQ=z.CZRQ and sz.SBH>z.SBH))) "
               "order by z.CZRQ, z.SBH, m.FPHM, m.FPBM, m.ZGBM, m.XH")
        .arg(extra, houses);
}

}  // namespace

// Counts only open lines with FCSX=1. Any failure returns 0 as text; a DbError is shown to the
// user first.
QString GetHouseOpenAdvanceTotal(const QString &fcnm)
{
    if (!DM)
        return QStringLiteral("0");
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(openAdvanceLinesSql(QStringLiteral("and m.FCSX=1")));
        q.SetParam(QStringLiteral("FCNM"), fcnm);
        q.Open();
        Money total;
        for (q.First(); !q.Eof(); q.Next())
            total += Money::parseOrZero(q.FieldByName(QStringLiteral("JE")).AsString());
        return total.roundedToCents().toText();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    } catch (const std::exception &) {
    }
    return QStringLiteral("0");
}

// Each house gets its own parameter: two houses give in (:FCNM0,:FCNM1). An empty list returns
// early because in () is not valid SQL. The caller's query is reused, so its former statement and
// result are lost.
bool HasOpenAdvanceLines(TMySQLQuery &query, const QStringList &houses)
{
    if (houses.isEmpty())
        return false;
    QStringList marks;
    for (int i = 0; i < houses.size(); ++i)
        marks << QStringLiteral(":FCNM%1").arg(i);
    query.SetSQL(openAdvanceLinesSql(QString(), QStringLiteral(" in (%1)").arg(marks.join(QLatin1Char(','))))
                 + QStringLiteral(" limit 1"));
    for (int i = 0; i < houses.size(); ++i)
        query.SetParam(QStringLiteral("FCNM%1").arg(i), houses.at(i));
    query.Open();
    return !query.IsEmpty();
}

// Spreads the advance money over the house's open lines, oldest first, with a link row for each.
// With lineAmount 500, openAdvance 800 and open lines of 300 and 400, the links carry 300 and 200.
// The loop does not end when remaining reaches 0; later lines are still marked and linked. On
// false some statements may already have run, so the caller has to undo its transaction.
bool OffsetPreSaleDeposits(TMySQLQuery &query, const QString &fcnm, qint64 fphmXs, qint64 fpbmXs, qint64 zgbmXs,
                           qint64 xhXs, const Money &lineAmount, const Money &openAdvance)
{
    try {
        // A reversal line (negative amount) offsets nothing: a negative offset
        // would reopen advance money that no sale took.
        Money remaining = std::min(lineAmount, openAdvance);
        if (remaining.isNegative())
            remaining = Money();
        // One is taken off the next free XH because the loop counts up before each insert.
        int n = GetNextSerialNo(*query.Server(), QStringLiteral("XH"), QStringLiteral("BDC_YSKZXSDYB"),
                                {{QStringLiteral("FPHM_XS"), fphmXs},
                                 {QStringLiteral("FPBM_XS"), fpbmXs},
                                 {QStringLiteral("ZGBM_XS"), zgbmXs},
                                 {QStringLiteral("XH_XS"), xhXs}})
                - 1;
        // Same connection as the save, so the save's own rows are seen.
        TMySQLQuery lines(query.Server());
        lines.SetSQL(openAdvanceLinesSql(QString()));
        lines.SetParam(QStringLiteral("FCNM"), fcnm);
        lines.Open();
        for (lines.First(); !lines.Eof(); lines.Next()) {
            ++n;
            const Money je = Money::parseOrZero(lines.FieldByName(QStringLiteral("JE")).AsString());
            const Money amount = std::min(je, remaining);
            const qint64 fphm = lines.FieldByName(QStringLiteral("FPHM")).AsLargeInt();
            const qint64 fpbm = lines.FieldByName(QStringLiteral("FPBM")).AsLargeInt();
            const qint64 zgbm = lines.FieldByName(QStringLiteral("ZGBM")).AsLargeInt();
            const QString mark = QStringLiteral("update FP_BDC_ZB set ZFBJ=2 where FPHM=:FPHM and FPBM=:FPBM "
                                                "and ZGBM=:ZGBM and ZFBJ=0");
            // query carries both writes of a round while lines holds the list being walked, so
            // they must stay separate objects. The ZFBJ=0 condition leaves a header already at 2
            // as it is.
            query.SetSQL(mark);
            query.SetParam(QStringLiteral("FPHM"), fphm);
            query.SetParam(QStringLiteral("FPBM"), fpbm);
            query.SetParam(QStringLiteral("ZGBM"), zgbm);
            if (!ExecSqlNoRollback(query, mark))
                return false;
            const QString insert = QStringLiteral(
                "insert into BDC_YSKZXSDYB (FPHM_XS, FPBM_XS, ZGBM_XS, XH_XS, XH, FPHM_YS, FPBM_YS, ZGBM_YS, XH_YS, JE) "
                "values (:FPHM_XS, :FPBM_XS, :ZGBM_XS, :XH_XS, :XH, :FPHM, :FPBM, :ZGBM, :XH_YS, :JE)");
            query.SetSQL(insert);
            query.SetParam(QStringLiteral("FPHM_XS"), fphmXs);
            query.SetParam(QStringLiteral("FPBM_XS"), fpbmXs);
            query.SetParam(QStringLiteral("ZGBM_XS"), zgbmXs);
            query.SetParam(QStringLiteral("XH_XS"), xhXs);
            query.SetParam(QStringLiteral("XH"), n);
            query.SetParam(QStringLiteral("FPHM"), fphm);
            query.SetParam(QStringLiteral("FPBM"), fpbm);
            query.SetParam(QStringLiteral("ZGBM"), zgbm);
            query.SetParam(QStringLiteral("XH_YS"), lines.FieldByName(QStringLiteral("XH")).AsLargeInt());
            query.SetParam(QStringLiteral("JE"), amount.toText());
            if (!ExecSqlNoRollback(query, insert))
                return false;
            remaining -= amount;
        }
        return true;
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

// Picks the issuer's matching segment with the lowest QSHM, then PJBM and ZGBM. kindPrefix is
// compared with PJBM without its last four digits: 12 fits 120003. out is filled only when a row
// is found.
bool GetIssuerCurrentInvoiceNo(const QString &issuer, const QString &kindPrefix, TIssuerInvoiceNo &out)
{
    if (!DM)
        return false;
    qint64 kpybm = 0, prefix = 0;
    if (!wholeNumber(issuer, kpybm) || !wholeNumber(kindPrefix, prefix))
        return false;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    const QString sql = QStringLiteral(
        "select a.PJMC, b.DQSYHM, c.PJDM, c.PJLXBM, b.PJBM, b.ZGBM, b.ZZHM, b.QSHM "
        "from BM_PJBM a, BDC_PJDT b, BM_PZZGB c "
        "where a.QYBJ=1 and c.QYBJ=1 and a.PJLX=1 and a.PJLX=b.PJLX and a.PJBM=b.PJBM "
        "and c.PJLXBM=b.PJLX and c.PJBM=b.PJBM and c.PJZGBM=b.ZGBM "
        "and b.PJBM div 10000=:PREFIX and b.KPYBM=:KPYBM and b.ZZSYBJ=1 "
        "order by b.QSHM, b.PJBM, b.ZGBM limit 1");
    q.SetSQL(QStringLiteral("set names gbk;") + sql);
    q.SetParam(QStringLiteral("PREFIX"), prefix);
    q.SetParam(QStringLiteral("KPYBM"), kpybm);
    if (OpenSqlGbk(q, sql) == 0)
        return false;
    const auto text = [&q](const char *name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); };
    out.DQSYHM = text("DQSYHM");
    out.PJDM = text("PJDM");
    out.PJLXBM = text("PJLXBM");
    out.PJBM = text("PJBM");
    out.ZGBM = text("ZGBM");
    out.QSHM = text("QSHM");
    out.PJMC = text("PJMC");
    return true;
}

// A text that does not parse after its commas are removed is skipped, so the sum does not reveal a
// bad entry.
Money SumAmountList(const QStringList &texts)
{
    Money total;
    for (const QString &text : texts) {
        Money m;
        if (Money::tryParse(RemoveCommas(text).trimmed(), m))
            total += m;
    }
    return total;
}
