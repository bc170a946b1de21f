/*
 * Works out a project's tax settlement from the invoice and levy tables. The span read by
 * ReadInvoiceSpan feeds SettlementPeriod, which widens it to whole months, while
 * LoadSettlementLines builds one line per levy item with just the tax paid filled in. From there
 * the work is in memory: CheckTypedAmount turns typed text into an amount, RecalcSettlementLine
 * refreshes tax due and balance, and ApplyLatResultToLines spreads the tax sheet's result over the
 * lines of item group 108. Rebuilding the land appreciation project list stands apart and writes
 * its two work tables.
 */
#include "settlement.h"

#include <algorithm>

#include <QDate>
#include <QRegularExpression>

#include "mysqlquery.h"
#include "publicfunctions.h"

namespace {

// Anything that is no calendar date in this form, such as "20240230" or an empty text, gives an
// invalid QDate; SettlementPeriod tests for that.
QDate compactDate(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd"));
}

QString compactText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// Income = tax due over the rate, to the cent; a rate of 0 has no income.
Money incomeOf(const Money &taxDue, const Rate &rate)
{
    return rate.isZero() ? Money() : taxDue.dividedBy(rate);
}

}  // namespace

// start and end are written once both dates have proved valid, so a false result leaves the
// caller's values as they were. Example: 20240115 and 20240210 give 20240101 to 20240229.
bool SettlementPeriod(const QString &firstInvoice, const QString &lastInvoice, const QString &today, QString &start,
                      QString &end)
{
    QDate first = compactDate(firstInvoice);
    QDate last = compactDate(lastInvoice);
    // One empty side replaces both dates, so a period never mixes an invoice date with today's.
    if (firstInvoice.trimmed().isEmpty() || lastInvoice.trimmed().isEmpty()) {
        first = last = compactDate(today);
    }
    if (!first.isValid() || !last.isValid())
        return false;
    start = compactText(QDate(first.year(), first.month(), 1));
    end = compactText(QDate(last.year(), last.month(), last.daysInMonth()));
    return true;
}

void ReadInvoiceSpan(TMySQLQuery &query, const QString &xmnm, const QString &xmlb, QString &first, QString &last)
{
    query.Close();
    // MIN and MAX without GROUP BY return one row even when no invoice matches, with NULL in both
    // columns, so that case does not show up as an empty result.
    query.SetSQL(QStringLiteral(
        "SELECT MIN(z.CZRQ) AS FIRSTDAY, MAX(z.CZRQ) AS LASTDAY FROM fp_bdc_zb z WHERE z.XMLB = :XMLB "
        "AND EXISTS (SELECT 1 FROM fp_bdc_pmmx m WHERE m.FPHM = z.FPHM AND m.FPBM = z.FPBM AND m.ZGBM = z.ZGBM "
        "AND m.xmnm = :XMNM)"));
    query.SetParam(QStringLiteral("XMLB"), xmlb.toInt());
    query.SetParam(QStringLiteral("XMNM"), xmnm);
    query.Open();
    first = query.IsEmpty() ? QString() : query.FieldByName(QStringLiteral("FIRSTDAY")).AsString();
    last = query.IsEmpty() ? QString() : query.FieldByName(QStringLiteral("LASTDAY")).AsString();
}

// Both inserts use the same XMZTBM filter, so the two work tables list the same projects; XH
// numbers them from 1 in BDCXMNM order. The text only adds rows, which is why
// RebuildLatProjectList puts its deletes in front.
QString LatProjectListInsertSql()
{
    // A project without a category is a real-estate project (100) here as in
    // the declaration, or the chain's construction budgets and pre-levied tax
    // (which test the category) would leave it out.
    return QStringLiteral(
        "INSERT INTO bm_hymb_tmp (XMLBBM, XMNM, DKDJBJ, XH, FCNM, YYE, JFE, FLAG) "
        "SELECT IFNULL(p.XMLBBM, 100), p.BDCXMNM, 0, ROW_NUMBER() OVER (ORDER BY p.BDCXMNM), '', 0, 0, 1 "
        "FROM bdc_bdcxmdjb p WHERE p.XMZTBM <> 4;"
        "INSERT INTO bdcjzy_xm_tmp (XMNM, XMLBBM, DTYZBJ) "
        "SELECT p.BDCXMNM, IFNULL(p.XMLBBM, 100), 1 FROM bdc_bdcxmdjb p WHERE p.XMZTBM <> 4");
}

void RebuildLatProjectList(TMySQLQuery &query)
{
    query.Close();
    query.SetSQL(QStringLiteral("DELETE FROM BDCJZY_XM_TMP;DELETE FROM bm_hymb_tmp;") + LatProjectListInsertSql());
    query.ExecSQL();
}

QList<SettlementLine> LoadSettlementLines(TMySQLQuery &query, const QString &mbbm, const QString &xmlb,
                                          const QString &xmnm, const QString &today)
{
    // The tax paid on a template item leaves out the levies of an invoice
    // that is void or that carries a line of a house not for sale; the items
    // levied outside the template count every levy of the project.
    query.Close();
    // The levies are summed per item before they are joined, so a template item without any levy
    // still comes out, with a NULL YINSE. The second half skips items the template holds, which
    // keeps an item from appearing in both halves.
    query.SetSQL(QStringLiteral(
        "SELECT h.ZSPMBM, h.YSJCBM, h.SL, p.ZSPM, s.ZSPM AS SZ, t.YINSE FROM bm_hymb h "
        "LEFT JOIN bm_zspm p ON p.ZSPMBM = h.ZSPMBM LEFT JOIN bm_zspm s ON s.ZSPMBM = p.SZBM "
        "LEFT JOIN (SELECT c.ZSPMBM, SUM(c.YZSJ) AS YINSE FROM zs_bdc_fxmnsmx c "
        " WHERE c.XMNM = :XMNM AND c.XMLB = :XMLB"
        " AND NOT EXISTS (SELECT 1 FROM fp_bdc_zb z WHERE z.CZRQ = c.CZRQ AND z.czybm = c.CZYBM AND z.SBH = c.SBH"
        "  AND (z.ZFBJ <> 0 OR EXISTS (SELECT 1 FROM fp_bdc_pmmx m WHERE m.FPHM = z.FPHM AND m.FPBM = z.FPBM"
        "   AND m.ZGBM = z.ZGBM AND m.FCSX <> 1)))"
        " GROUP BY c.ZSPMBM) t ON t.ZSPMBM = h.ZSPMBM "
        "WHERE h.MBBM = :MBBM "
        "UNION ALL "
        "SELECT c.ZSPMBM, p.YSJCBM, MAX(c.SL), p.ZSPM, s.ZSPM, SUM(c.YZSJ) FROM zs_bdc_fxmnsmx c "
        "LEFT JOIN bm_zspm p ON p.ZSPMBM = c.ZSPMBM LEFT JOIN bm_zspm s ON s.ZSPMBM = p.SZBM "
        "WHERE c.XMNM = :XMNM AND c.YZSJ <> 0 "
        "AND NOT EXISTS (SELECT 1 FROM bm_hymb h WHERE h.MBBM = :MBBM AND h.ZSPMBM = c.ZSPMBM) "
        "GROUP BY c.ZSPMBM, p.YSJCBM, p.ZSPM, s.ZSPM"));
    // Without a template the parameter is NULL and "MBBM = NULL" matches nothing: the first half
    // is empty and every item levied on the project comes from the second.
    query.SetParam(QStringLiteral("MBBM"), mbbm.isEmpty() ? QVariant() : QVariant(mbbm.toLongLong()));
    query.SetParam(QStringLiteral("XMLB"), xmlb.toInt());
    query.SetParam(QStringLiteral("XMNM"), xmnm);
    query.Open();

    QList<SettlementLine> lines;
    for (query.First(); !query.Eof(); query.Next()) {
        SettlementLine line;
        line.ZSPMBM = query.FieldByName(QStringLiteral("ZSPMBM")).AsInteger();
        line.ZSPM = query.FieldByName(QStringLiteral("ZSPM")).AsString();
        line.SZ = query.FieldByName(QStringLiteral("SZ")).AsString();
        line.SL = Rate::parse(query.FieldByName(QStringLiteral("SL")).AsString());
        line.YSJCBM = query.FieldByName(QStringLiteral("YSJCBM")).AsInteger();
        const TField paid = query.FieldByName(QStringLiteral("YINSE"));
        // A NULL sum means nothing was levied on the item, and paid and balance stay 0. Otherwise
        // the balance starts as minus the paid tax because the tax due is still 0.
        if (!paid.IsNull()) {
            line.YINSE = Money::parse(paid.AsString());
            line.YBTSE = -line.YINSE;
        }
        line.YYKKRQ = today;
        line.BZ = QStringLiteral("无");
        lines.append(line);
    }
    // The UNION promises no order, and ApplyLatResultToLines takes refunds from the lines in the
    // order they have here.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const SettlementLine &a, const SettlementLine &b) { return a.ZSPMBM < b.ZSPMBM; });
    return lines;
}

bool CheckTypedAmount(const QString &text, Money &amount, QString &message)
{
    amount = Money();
    message.clear();
    if (text.isEmpty())
        return true;
    // Counts the text as typed, with sign, point and blanks, before anything is parsed.
    if (text.size() >= 17) {
        message = QStringLiteral("数字越界");
        return false;
    }
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        message = QStringLiteral("只能输入数字");
        return false;
    }
    if (text.startsWith(QLatin1Char('.')) || text.count(QLatin1Char('.')) > 1) {
        message = QStringLiteral("小数输入格式不正确");
        return false;
    }
    static const QRegularExpression number(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    if (!m.hasMatch()) {
        message = QStringLiteral("只能输入数字");
        return false;
    }
    // The columns hold 14 places before the point.
    const QString whole = m.captured(2);
    if (whole.size() > 14) {
        message = QStringLiteral("数字越界");
        return false;
    }
    // Padding to three digits gives two cent digits and one that decides the rounding: "12.345"
    // has fraction "345", so 1234 cents become 1235, and "12." has "000". The sign is applied
    // afterwards, so "-12.345" becomes -12.35.
    const QString fraction = (m.captured(3) + QStringLiteral("000")).left(3);
    qint64 cents = whole.toLongLong() * 100 + fraction.left(2).toLongLong();
    if (fraction.at(2) >= QLatin1Char('5'))
        ++cents;  // half away from zero, as the server rounds
    amount = Money::fromCents(m.captured(1).isEmpty() ? cents : -cents);
    return true;
}

// The balance comes from income times rate for either field, not from the stored YNSE, which
// changes only with the income. Example: income 1000.00 at 0.03 with 10.00 paid gives tax due
// 30.00 and balance 20.00.
void RecalcSettlementLine(SettlementLine &line, SettlementField field)
{
    const Money due = line.YSSR.times(line.SL);
    if (field == SettlementField::Income)
        line.YNSE = due;
    line.YBTSE = due - line.YINSE;
}

void ApplyLatResultToLines(QList<SettlementLine> &lines, const LatSheetResult &result)
{
    // Works on a copy that replaces the caller's list in the last step, so an exception on the way
    // leaves the lines untouched.
    QList<SettlementLine> changed = lines;
    Money rest = result.balance;
    for (SettlementLine &line : changed) {
        if (!IsLatLine(line.ZSPMBM) || line.ZSPMBM == kLatSettlementItem)
            continue;
        const Money paid = line.YINSE;
        // Example with a balance of -100 and two lines that paid 30 and 50: they give back 30 and
        // 50, and -20 is left for the settlement item. With -60 the first gives back 30, the
        // second 30 of its 50, and nothing is left.
        if (rest.isNegative() && -rest > paid) {
            // more to refund than this line paid: all of it goes back
            line.YBTSE = -paid;
            line.YNSE = Money();
            line.YSSR = Money();
            rest += paid;
        } else if (rest.isNegative()) {
            line.YBTSE = rest;
            line.YNSE = paid + rest;
            line.YSSR = incomeOf(line.YNSE, line.SL);
            rest = Money();
        } else {
            line.YBTSE = Money();
            line.YNSE = paid;
            line.YSSR = incomeOf(line.YNSE, line.SL);
        }
    }
    // Needs its own pass: the rest is final only after all other lines of the group have been
    // visited, wherever the settlement item stands in the list.
    for (SettlementLine &line : changed) {
        if (line.ZSPMBM != kLatSettlementItem)
            continue;
        line.kcs = result.deduction;
        line.zzl = result.addedRate;
        line.sskcxs = result.quickDeduction;
        line.YBTSE = rest;
        line.YNSE = line.YINSE + rest;
        // The sheet's rate must be in place before the income is derived from it in the next step.
        line.SL = result.taxRate;
        line.YSSR = incomeOf(line.YNSE, line.SL);
        break;
    }
    lines = changed;
}
