/*
 * Turns typed incomes and rates into exact values, reads the levy items, and loads, starts and
 * checks the levy lines of a project in a TClientDataSet that the caller owns. OpenLevyLines fills
 * that buffer and sets its table and key. AppendLevyLine adds lines with placeholder codes, and
 * LevyLinesRefusal later looks for those same placeholders. The new lines stay pending in the
 * buffer until its owner applies them.
 */
#include "levylines.h"

#include <QRegularExpression>

bool LevyIncomeFromText(const QString &text, Money &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        out = Money();
        return true;
    }
    static const QRegularExpression number(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = number.match(t);
    // Every part of the pattern is optional, so "-" or "." alone matches as well; at least one
    // digit is required here.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    // Half away from zero at cents depends only on the third decimal: the
    // places past it cannot change the result, so they are dropped before the
    // exact parse (which keeps four places at most).
    const QString fraction = m.captured(3).left(3);
    Money value;
    // "1.005" gives 1.01, "1.00499" is cut to 1.004 and gives 1.00, and ".5" is parsed as 0.5.
    if (!Money::tryParse(m.captured(1) + (m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2))
                             + QLatin1Char('.') + fraction,
                         value))
        return false;
    out = value.roundedToCents();
    return true;
}

bool LevyRateFromText(const QString &text, Rate &out)
{
    // A cleared text means rate 0 and is not reported as a bad number.
    if (text.trimmed().isEmpty()) {
        out = Rate();
        return true;
    }
    return Rate::tryParse(text, out);
}

Money LevyTaxDue(const Money &income, const Rate &rate)
{
    return income.times(rate);
}

QHash<QString, LevyItem> LoadLevyItems(TMySQLQuery &query)
{
    // The table is joined to itself: b is the row whose code equals the item's SZBM. An item whose
    // SZBM matches no row drops out of the result.
    query.SetSQL(QStringLiteral("select a.ZSPMBM,a.ZSPM,a.SL,a.SZBM,b.ZSPM as SZMC from BM_ZSPM as a,BM_ZSPM as b "
                                "where a.SZBM=b.ZSPMBM order by a.ZSPMBM"));
    query.Open();
    QHash<QString, LevyItem> items;
    for (query.First(); !query.Eof(); query.Next())
        items.insert(query.FieldByName(QStringLiteral("ZSPMBM")).AsString(),
                     {query.FieldByName(QStringLiteral("ZSPM")).AsString(),
                      query.FieldByName(QStringLiteral("SZMC")).AsString(),
                      query.FieldByName(QStringLiteral("SZBM")).AsString(),
                      query.FieldByName(QStringLiteral("SL")).AsString()});
    query.Close();
    return items;
}

void OpenLevyLines(TMySQLQuery &query, TClientDataSet &lines, const QString &projectKey, const LevyLineFilter &filter)
{
    QString sql = QStringLiteral("select * from ZS_BDC_FXMNSMX as a where XMNM=:XMNM ");
    // Each optional condition brings its own parameters, so the tests here must stay the same as
    // those around SetParam below.
    if (filter.byDate)
        sql += QStringLiteral(" and CZRQ >= :KSRQ and CZRQ <= :JSRQ");
    if (!filter.kindCode.isEmpty())
        sql += QStringLiteral(" and EXISTS (select 1 from BM_ZSPM d where d.ZSPMBM=a.ZSPMBM and d.SZBM=:SZBM)");
    // The sort column is one of two fixed texts; an orderBy other than FCLXBM sorts by CZRQ.
    sql += filter.orderBy == QLatin1String("FCLXBM") ? QStringLiteral(" order by FCLXBM") : QStringLiteral(" order by CZRQ");
    query.Close();
    query.SetSQL(sql);
    query.SetParam(QStringLiteral("XMNM"), projectKey);
    if (filter.byDate) {
        query.SetParam(QStringLiteral("KSRQ"), filter.fromDate);
        query.SetParam(QStringLiteral("JSRQ"), filter.toDate);
    }
    if (!filter.kindCode.isEmpty())
        query.SetParam(QStringLiteral("SZBM"), filter.kindCode.toLongLong());
    query.Open();
    lines.TableName = QStringLiteral("ZS_BDC_FXMNSMX");
    lines.KeyFields = {QStringLiteral("CZRQ"), QStringLiteral("CZYBM"), QStringLiteral("SBH"), QStringLiteral("XH")};
    lines.LoadFrom(query);
    query.Close();
}

void AppendLevyLine(TClientDataSet &lines, const LevyLineStart &start)
{
    if (lines.GetState() != TClientDataSet::State::Browse)
        lines.Post();
    lines.Append();
    // The date and operator go through toInt, which gives 0 for a text that is not a plain
    // integer, such as a date with dashes.
    auto set = [&lines](const char *name, const QVariant &value) { lines.SetFieldValue(QLatin1String(name), value); };
    set("CZRQ", start.date.toInt());
    set("CZYBM", start.operatorId.toInt());
    set("SBH", start.stamp);
    set("XH", start.lineNo);
    set("XMLB", start.projectClass);
    set("XMNM", start.projectKey);
    set("ZSPMBM", 0);
    for (const char *zero : {"KFDTMJ", "KSMJ", "BQWSMJ", "TDDJBM"})
        set(zero, QStringLiteral("0"));
    if (start.houseTypeZero)
        set("FCLXBM", 0);
    set("DKDJBM", -1);
    for (const char *zero : {"YSSR", "ZZL", "KCS", "YJS", "JMS", "DJS", "SL", "YZSJ"})
        set(zero, QStringLiteral("0"));
    set("JSBJ", 0);
    set("BLBJ", 1);
    set("CSBJ", 2);
    set("JYM", QString(""));
    lines.Post();
}

QString LevyLinesRefusal(TClientDataSet &lines, bool itemFirst)
{
    // An edit still open is posted first, so the check sees its values.
    if (lines.GetState() != TClientDataSet::State::Browse)
        lines.Post();
    const int keep = lines.RecNo();
    for (int r = 1; r <= lines.RecordCount(); ++r) {
        lines.SetRecNo(r);
        if (lines.RowUpdateStatus() == TClientDataSet::UpdateStatus::Unmodified)
            continue;
        const bool noItem = lines.FieldValue(QStringLiteral("ZSPMBM")).toLongLong() == 0;
        const bool noManner = lines.FieldValue(QStringLiteral("DKDJBM")).toLongLong() == -1;
        const QString item = QStringLiteral("征收品目不允许为空！");
        const QString manner = QStringLiteral("代扣代缴不允许为空！");
        // Both tests run on one line before the next line is looked at, so itemFirst decides which
        // message a line lacking both gets, not which line is reported.
        if (itemFirst ? noItem : noManner)
            return itemFirst ? item : manner;
        if (itemFirst ? noManner : noItem)
            return itemFirst ? manner : item;
    }
    // Reached only when no line was refused: the cursor goes back to where the caller had it.
    if (keep <= lines.RecordCount())
        lines.SetRecNo(keep);
    return {};
}
