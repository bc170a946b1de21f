/*
 * Reads a saved batch back from the database and turns it into the texts of the withholding
 * report. The three loaders run their selects on the caller's query and close whatever it held
 * first, so an earlier result is gone afterwards. SQL sums the batch per levy item or relief type,
 * and the code here adds those sums up to subtotals and totals in integers and Money, without
 * floating point. The loaders do not depend on each other and may run in any order.
 */
#include "vehicletaxsummary.h"

#include <QVariant>

#include "money.h"
#include "mysqlquery.h"

using namespace Qt::StringLiterals;

namespace {

// The SQL set before this call has to name all five parameters. The office code goes through
// VehicleTaxOfficeValue, so that a unit without an office finds the rows stored with 0.
void bindKey(TMySQLQuery &query, const VehicleTaxSummaryKey &key)
{
    query.SetParam(u"CZRQ"_s, key.CZRQ);
    query.SetParam(u"SBH"_s, key.SBH);
    query.SetParam(u"QYID"_s, key.unit.QYID);
    query.SetParam(u"QYNM"_s, key.unit.QYNM);
    query.SetParam(u"SWJBM"_s, VehicleTaxOfficeValue(key.unit.SWJBM));
}

QString field(TMySQLQuery &query, const QString &name) { return query.FieldByName(name).AsString(); }

// Curb weights in hundred-millionths of a ton (DECIMAL(14,8)), summed exactly.
qint64 parseWeight(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // The sign is taken off first because the whole part of "-0.5" is 0 and would lose it. The
    // fraction is cut or filled to eight digits: "12.5" gives 12 and "50000000", together
    // 1250000000.
    const bool negative = t.startsWith(u'-');
    const QString digits = negative ? t.mid(1) : t;
    const QString whole = digits.section(u'.', 0, 0);
    QString fraction = digits.section(u'.', 1, 1).left(8);
    fraction = fraction.leftJustified(8, u'0');
    const qint64 v = whole.toLongLong() * 100000000LL + fraction.toLongLong();
    return negative ? -v : v;
}

QString weightText(qint64 v)
{
    const bool negative = v < 0;
    const qint64 a = negative ? -v : v;
    QString text = QString::number(a / 100000000LL);
    // The remainder is padded on the left to eight digits before its trailing zeros go: 5000000
    // becomes "05000000" and then "0.05", where the unpadded number would end as 0.5. A whole
    // weight gets no point, and 0 gives "0".
    QString fraction = u"%1"_s.arg(a % 100000000LL, 8, 10, QChar(u'0'));
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return negative ? QLatin1Char('-') + text : text;
}

// Decides whether an item's line shows a number of vehicles or a weight. This list and the one in
// isWeighed do not overlap and together cover the items LoadVehicleTaxLines selects; an item added
// to that select needs a place in one of them, or both its columns stay empty.
bool isCounted(int item) { return (item >= 1116101 && item <= 1116107) || item == 1116211 || item == 1116212 || item == 1116400; }
bool isWeighed(int item) { return item == 1116220 || item == 1116300 || item == 1116501 || item == 1116502; }

// Running sums of one item, one category or the whole batch. Counted and weighed vehicles are kept
// apart from the number of vehicles because a subtotal can mix both sorts: 3 vehicles of 1116211
// and 2 of 1116220 weighing 10 tons give 5 vehicles, but the line shows count 3 and weight 10.
struct Totals {
    qint64 vehicles = 0, counted = 0, weighed = 0, weight = 0;
    Money due, offset, lateFee;
    void add(const Totals &o)
    {
        vehicles += o.vehicles;
        counted += o.counted;
        weighed += o.weighed;
        weight += o.weight;
        due += o.due;
        offset += o.offset;
        lateFee += o.lateFee;
    }
    VehicleTaxLine line(const QString &item, const QString &rate = QString()) const
    {
        VehicleTaxLine l{item, {}, {}, {}, {}, {}, {}, {}};
        if (vehicles == 0)
            return l;
        if (counted > 0)
            l.count = QString::number(counted);
        if (weighed > 0)
            l.weight = weightText(weight);
        l.rate = rate;
        l.due = PlainMoneyText(due);
        l.offset = PlainMoneyText(offset);
        // The late fee is not part of the collected amount; it stands in its own column.
        l.collected = PlainMoneyText(due + offset);
        l.lateFee = PlainMoneyText(lateFee);
        return l;
    }
};

}  // namespace

VehicleTaxHeading LoadVehicleTaxHeading(TMySQLQuery &query, const VehicleTaxSummaryKey &key,
                                        const QString &operatorId, const QDate &today)
{
    VehicleTaxHeading h;
    query.Close();
    query.SetSQL(u" select csbj from zs_ccdkdj  where CZRQ=:CZRQ and SBH=:SBH  and QYID=:QYID AND QYNM=:QYNM AND "
                 "SWJBM=:SWJBM"_s);
    bindKey(query, key);
    query.Open();
    if (query.IsEmpty())
        return h;
    // The first row's CSBJ speaks for the whole batch. A value other than 0 or 2 leaves the
    // heading empty and not printable.
    const QString csbj = field(query, u"csbj"_s).trimmed();
    query.Close();
    if (csbj == u"0"_s) {
        h.printable = true;
        query.SetSQL(u"  select * from zs_ccdkdjscjg  where CZRQ=:CZRQ and SBH=:SBH and CZYBM=:CZYBM"_s);
        query.SetParam(u"CZRQ"_s, key.CZRQ);
        query.SetParam(u"SBH"_s, key.SBH);
        query.SetParam(u"CZYBM"_s, operatorId);
        query.Open();
        if (!query.IsEmpty()) {
            h.taxCode = field(query, u"NSRSBH"_s);
            h.date = field(query, u"SBRQ"_s);
            h.name = field(query, u"NSRMC"_s);
            h.bank = field(query, u"KHYH"_s);
            h.account = field(query, u"YHZH"_s);
            h.periodStart = field(query, u"QSRQ"_s);
            h.periodEnd = field(query, u"ZZRQ"_s);
        }
        query.Close();
    } else if (csbj == u"2"_s) {
        query.SetSQL(u"SELECT NSRSBH,QYMC from bdc_swdjzb where MZHBJ = 5"_s);
        query.Open();
        if (!query.IsEmpty()) {
            h.taxCode = field(query, u"NSRSBH"_s);
            h.name = field(query, u"QYMC"_s);
        }
        h.date = today.toString(u"yyyyMMdd"_s);
        query.Close();
        query.SetSQL(u"SELECT YHMC,YHZH FROM bdc_qyyhzh "_s);
        query.Open();
        if (!query.IsEmpty()) {
            h.bank = field(query, u"YHMC"_s);
            h.account = field(query, u"YHZH"_s);
        }
        query.Close();
        // An aggregate without GROUP BY returns one row even when no row matches, with NULL in
        // both columns.
        query.SetSQL(u" select min(SSQSRQ) dmin, max(SSZZRQ) dMax from zs_ccdkdj  where CZRQ=:CZRQ and SBH=:SBH and "
                     "CZYBM=:CZYBM"_s);
        query.SetParam(u"CZRQ"_s, key.CZRQ);
        query.SetParam(u"SBH"_s, key.SBH);
        query.SetParam(u"CZYBM"_s, operatorId);
        query.Open();
        if (!query.IsEmpty()) {
            h.periodStart = field(query, u"dmin"_s);
            h.periodEnd = field(query, u"dMax"_s);
        }
        query.Close();
    }
    return h;
}

QList<VehicleTaxLine> LoadVehicleTaxLines(TMySQLQuery &query, const VehicleTaxSummaryKey &key)
{
    query.Close();
    // Starting from bm_zspm keeps an enabled item without vehicles as a blank line. The digits
    // leading LB put the categories in order, and PX moves two items from their numeric place:
    // 1116211 sorts as 1116219, after 1116212 and before 1116220, and 1116400 sorts as 1116999, at
    // the end.
    query.SetSQL(
        u"select p.ZSPMBM,"
        " case when p.ZSPMBM between 1116101 and 1116107 then '11乘用车'"
        "  when p.ZSPMBM in (1116211,1116212,1116220) then '12货车' else '13其他' end as LB,"
        " case p.ZSPMBM when 1116211 then 1116219 when 1116400 then 1116999 else p.ZSPMBM end as PX,"
        " a.LS, a.ZZ, a.DWSE, a.DNYJ, a.DBSE, a.ZNJ"
        " from bm_zspm p left join (select ZSPMBM, count(*) LS, sum(ZZDW) ZZ, max(DWSE) DWSE, sum(DNYJ) DNYJ,"
        " sum(DBSE) DBSE, sum(ZNJ) ZNJ from zs_ccdkdj where CZRQ=:CZRQ and SBH=:SBH and QYID=:QYID and QYNM=:QYNM"
        " and SWJBM=:SWJBM group by ZSPMBM) a on a.ZSPMBM=p.ZSPMBM"
        " where p.QYBJ=1 and (p.ZSPMBM between 1116101 and 1116107 or p.ZSPMBM in"
        " (1116211,1116212,1116220,1116300,1116400,1116501,1116502))"
        " order by LB, PX"_s);
    bindKey(query, key);
    query.Open();
    QList<VehicleTaxLine> lines;
    Totals category, grand;
    QString currentCategory;
    // Categories 11 and 12 get a subtotal line, yet category 13 is added to the grand total as
    // well. The sums are then reset for the next category. This works only because the rows arrive
    // sorted by LB.
    auto closeCategory = [&] {
        if (currentCategory.startsWith(u"11"_s) || currentCategory.startsWith(u"12"_s))
            lines << category.line(u"小计"_s);
        grand.add(category);
        category = Totals();
    };
    for (query.First(); !query.Eof(); query.Next()) {
        const QString lb = field(query, u"LB"_s);
        if (lb != currentCategory) {
            if (!currentCategory.isEmpty())
                closeCategory();
            currentCategory = lb;
        }
        const int item = field(query, u"ZSPMBM"_s).toInt();
        Totals t;
        t.vehicles = field(query, u"LS"_s).toLongLong();
        if (isCounted(item))
            t.counted = t.vehicles;
        if (isWeighed(item)) {
            t.weighed = t.vehicles;
            t.weight = parseWeight(field(query, u"ZZ"_s));
        }
        t.due = Money::parseOrZero(field(query, u"DNYJ"_s));
        t.offset = Money::parseOrZero(field(query, u"DBSE"_s));
        t.lateFee = Money::parseOrZero(field(query, u"ZNJ"_s));
        const QString rate = field(query, u"DWSE"_s);
        // The rate is handed to the item's own line and is not part of Totals, so subtotals and
        // the grand total leave that column empty.
        lines << t.line(QString::number(item), rate.isEmpty() ? QString() : PlainMoneyText(Money::parse(rate)));
        category.add(t);
    }
    query.Close();
    // No further change of category follows the last row, so the last category is closed here,
    // before the grand total is written.
    if (!currentCategory.isEmpty())
        closeCategory();
    lines << grand.line(u"合计"_s);
    return lines;
}

QList<VehicleTaxReliefLine> LoadVehicleTaxReliefLines(TMySQLQuery &query, const VehicleTaxSummaryKey &key)
{
    query.Close();
    // The batch conditions stand in the join and not in the where clause, where they would drop
    // the relief types without a vehicle. For such a type count(c.XH) gives 0, while count(*)
    // would count the unmatched row as 1.
    query.SetSQL(u"select y.YHXMBM, count(c.XH) LS, sum(c.JMSE) JM, sum(c.MZSE) MZ from bm_yhxm y"
                 " left join zs_ccdkdj c on c.YHXMBM=y.YHXMBM and c.CZRQ=:CZRQ and c.SBH=:SBH and c.QYID=:QYID"
                 " and c.QYNM=:QYNM and c.SWJBM=:SWJBM"
                 " where y.QYBJ=1 group by y.YHXMBM order by y.YHXMBM"_s);
    bindKey(query, key);
    query.Open();
    QList<VehicleTaxReliefLine> lines;
    qint64 vehicles = 0;
    Money reduced, exempt;
    // A type without vehicles shows its code alone, without zeros. The total line is built the
    // same way, so it too is blank when the batch has no relief.
    auto line = [](const QString &type, qint64 n, const Money &jm, const Money &mz) {
        if (n == 0)
            return VehicleTaxReliefLine{type, {}, {}, {}, {}};
        return VehicleTaxReliefLine{type, QString::number(n), PlainMoneyText(jm), PlainMoneyText(mz),
                                    PlainMoneyText(jm + mz)};
    };
    for (query.First(); !query.Eof(); query.Next()) {
        const qint64 n = field(query, u"LS"_s).toLongLong();
        const Money jm = Money::parseOrZero(field(query, u"JM"_s));
        const Money mz = Money::parseOrZero(field(query, u"MZ"_s));
        lines << line(field(query, u"YHXMBM"_s), n, jm, mz);
        vehicles += n;
        reduced += jm;
        exempt += mz;
    }
    query.Close();
    lines << line(u"合计"_s, vehicles, reduced, exempt);
    return lines;
}
