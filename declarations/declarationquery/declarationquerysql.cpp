/*
 * Builds the SQL that lists tax declarations and shows their lines and schedules, nearly all of it
 * read from the levy table zs_bdc_fxmnsmx. LoadDeclarationTreeRows runs its query and yields a
 * three-part key and a kind for each declaration; DeclarationLinesSql picks its rows by that kind,
 * and the schedule builders filter by the same key. Most functions only return text with named
 * placeholders, so the caller has to bind every name that text contains before opening it. The
 * fragments at the top are shared, so changing one changes several grids at once. No state is kept
 * between calls.
 */
#include "declarationquerysql.h"

#include <QDate>

#include "mysqlquery.h"

namespace {

// The first and last day of the month before a levy date, as yyyymmdd.
const QString kPeriodStart = QStringLiteral(
    "cast(date_format(date_sub(str_to_date(concat(m.CZRQ div 100, '01'), '%Y%m%d'), interval 1 month), '%Y%m%d') "
    "as unsigned)");
// Going to the first of the month before stepping back keeps the day from mattering: 20240315
// becomes 20240301, then 20240201, and last_day gives 20240229. A January date such as 20240110
// gives 20231231.
const QString kPeriodEnd = QStringLiteral(
    "cast(date_format(last_day(date_sub(str_to_date(concat(m.CZRQ div 100, '01'), '%Y%m%d'), interval 1 month)), "
    "'%Y%m%d') as unsigned)");
// The taxable amount of a settlement row: the tax over the rate, 0 at rate 0.
const QString kSettlementBase =
    QStringLiteral("case when m.SL = 0 then 0 else cast(m.YZSJ / m.SL as decimal(20,2)) end");

// The enterprise of a levy row, through its declaring unit or (supplementary
// rows) through the operator code the entry was stamped with.
QString enterpriseJoin(bool byOperator)
{
    // The operator code is cast to text before it is compared with the enterprise keys. The left
    // join keeps a levy row that finds no enterprise, with its s columns null. Sums built on this
    // join count a levy row once only while its key matches a single row of s.
    const QString key = byOperator ? QStringLiteral("cast(m.CZYBM as char)") : QStringLiteral("m.QYNM_ZS");
    return QStringLiteral(" left join bdc_swdjzb s on (s.QYNM = %1 or s.DYQYNM = %1)").arg(key);
}

// One grid row per levy row with the columns of the declaration grid.
QString lineRows(const QString &base, bool byOperator, const QString &where, bool levyKey = false)
{
    // SR is the caller's base expression, because ordinary and settlement rows derive it
    // differently. The parent item comes from zeroing the last four digits: 1080020 div 10000 is
    // 108, times 10000 is 1080000. The where text goes in last and unescaped, so it must be fixed
    // SQL with placeholders, and a caller may append an order by. The extra levyKey columns suit
    // ungrouped use only, since grouped() does not carry them on.
    return QStringLiteral("select s.QYNM, s.QYID, s.QYMC, s.DZ, t.ZCLX, m.ZSPMBM, p0.ZSPM as SZ, p.ZSPM as SM, ") +
           kPeriodStart + QStringLiteral(" as SSQSRQ, ") + kPeriodEnd + QStringLiteral(" as SSZZRQ, ") + base +
           QStringLiteral(" as SR, 0 as JCXMS, 0 as JMS, m.SL, m.DJS as KJS, 0 as BKJSE, m.YZSJ as BQYNSE") +
           (levyKey ? QStringLiteral(", m.XMNM, m.XMLB, m.CZRQ, m.CZYBM, m.SBH, m.XH, m.YJS, m.YSSR") : QString()) +
           QStringLiteral(" from zs_bdc_fxmnsmx m") + enterpriseJoin(byOperator) +
           QStringLiteral(" left join bm_qyzclx t on t.ZCLXBM = s.DJZCLXBM"
                          " left join bm_zspm p on p.ZSPMBM = m.ZSPMBM"
                          " left join bm_zspm p0 on p0.ZSPMBM = (m.ZSPMBM div 10000) * 10000 where ") +
           where;
}

// Serves as both the select list and the group by list in grouped(), so the two cannot drift
// apart. A column added here must also be produced by lineRows.
const QString kGroupColumns =
    QStringLiteral("QYNM, QYID, QYMC, DZ, ZSPMBM, SZ, SM, ZCLX, JCXMS, JMS, SL, KJS, BKJSE");

// Merges levy rows that agree in all the group columns, so one item taxed at two rates stays on
// two lines. The period widens to the earliest start and latest end among the merged rows, while
// base and tax are added up.
QString grouped(const QString &rows)
{
    return QStringLiteral("select ") + kGroupColumns +
           QStringLiteral(", min(SSQSRQ) as ssqsrq, max(SSZZRQ) as sszzrq, sum(SR) as SR, sum(BQYNSE) as BQYNSE "
                          "from (") +
           rows + QStringLiteral(") r group by ") + kGroupColumns +
           // rows of a known enterprise first: the header shows the first row's
           QStringLiteral(" order by QYID is null, QYID, ZSPMBM, SL");
}

// Identifies one declaration by the _ZS columns, which are separate from the entry's own CZRQ,
// CZYBM, SBH and XH. Each query using it needs :CZRQ, :QYNM and :SBH bound.
const QString kDeclaration =
    QStringLiteral("m.CZRQ_ZS = :CZRQ and m.QYNM_ZS = :QYNM and m.SBH_ZS = :SBH");
const QString kEnterpriseColumns = QStringLiteral("s.QYID, s.QYMC, s.DZ");

// A sum over the business tax detail rows of the given income codes.
QString kindSum(const QString &codes, const QString &alias)
{
    // Other codes count as 0 instead of being filtered out, so one pass over the detail rows can
    // fill many columns side by side. The codes go straight into the in list, for example "1,2,3".
    return QStringLiteral("sum(case when f.XMSRLXBM in (%1) then f.JE else 0 end) as %2").arg(codes, alias);
}
QString taxableSum(const QString &added, const QString &subtracted)
{
    // Subtracted codes are expected as positive amounts, since the sign is turned here. With 1000
    // under code 1, 200 under code 4 and 100 under code 6, schedule 1 gets yssr 700.
    return QStringLiteral("sum(case when f.XMSRLXBM in (%1) then f.JE when f.XMSRLXBM in (%2) then -f.JE "
                          "else 0 end) as yssr")
        .arg(added, subtracted);
}
// The income columns of schedules 1 and 1-1.
QString realEstateIncome()
{
    // The totals are summed again from the codes, not from the columns beside them. A code moved
    // to another column must therefore also be changed in srhj (1,2,3) and in the added or
    // subtracted list of yssr.
    return QStringList{kindSum(QStringLiteral("1"), QStringLiteral("xssr")),
                       kindSum(QStringLiteral("2"), QStringLiteral("YSkSR")),
                       kindSum(QStringLiteral("3"), QStringLiteral("qtwkpsr")),
                       kindSum(QStringLiteral("1,2,3"), QStringLiteral("srhj")),
                       kindSum(QStringLiteral("4"), QStringLiteral("yszxs")),
                       kindSum(QStringLiteral("5"), QStringLiteral("YSKTH")),
                       kindSum(QStringLiteral("6"), QStringLiteral("HZFPJE")),
                       kindSum(QStringLiteral("10"), QStringLiteral("WKPSRBK")),
                       taxableSum(QStringLiteral("1,2,3"), QStringLiteral("4,5,6,10"))}
        .join(QStringLiteral(", "));
}
// An inner join on the entry key: a levy row without detail rows drops out of the schedules that
// use it, and one with several is repeated. Only f amounts may be summed behind this join; a sum
// over m would count the levy row once per detail row.
const QString kDetailJoin = QStringLiteral(
    " join zs_bdc_yys_fb f on f.CZRQ_MX = m.CZRQ and f.CZYBM_MX = m.CZYBM and f.SBH_MX = m.SBH and f.XH_MX = m.XH");

}  // namespace

// Gives one row per declaration and kind, and a declaration may appear under more than one kind.
// Both dates are inclusive and are compared with the entry date CZRQ, not with CZRQ_ZS.
QList<DeclarationTreeRow> LoadDeclarationTreeRows(TMySQLServer &server, const QString &start, const QString &end)
{
    const QString range = QStringLiteral("m.CZRQ between :KSSJ and :JSSJ");
    // The casts give these columns the same text type in every branch of the union. The final
    // order by therefore sorts them as text, with "10" before "9".
    const QString levyKey = QStringLiteral("m.CZRQ_ZS as CZRQ_ZS, cast(m.QYNM_ZS as char) as QYNM_ZS, "
                                           "cast(m.SBH_ZS as char) as SBH_ZS");
    // The first branch names the columns for all the others. For kind 3 the CZRQ_ZS column carries
    // the entry date m.CZRQ, which is what DeclarationLinesSql compares for that kind. The last
    // branch looks at the whole entry (CZRQ, CZYBM, SBH), so a zero line beside a taxed one does
    // not make the entry a zero declaration. The outer select splits the date: 20240315 gives SBYF
    // 2024 and SBNF 3.
    const QString sql =
        QStringLiteral("select CZRQ_ZS div 10000 as SBYF, (CZRQ_ZS div 100) mod 100 as SBNF, CZRQ_ZS, QYNM_ZS, "
                       "SBH_ZS, SBZL from (") +
        // comprehensive declarations with tax
        QStringLiteral("select distinct ") + levyKey +
        QStringLiteral(", '1' as SBZL from zs_bdc_fxmnsmx m where ifnull(m.CZRQ_ZS, '') <> '' and ") + range +
        QStringLiteral(" and m.BLBJ = 0 and m.JSBJ = 0 and m.YZSJ <> 0"
                       " union select distinct ") +
        levyKey + QStringLiteral(", '2' from zs_bdc_fxmnsmx m where ") + range +
        QStringLiteral(" and m.BLBJ = 0 and m.JSBJ = 1"
                       " union select distinct m.CZRQ, cast(m.QYNM_ZS as char), cast(m.SBH_ZS as char), '3' "
                       "from zs_bdc_fxmnsmx m where ifnull(m.CZRQ_ZS, '') <> '' and m.BLBJ = 1 and ") +
        range +
        // collections declared as zero without any levy row behind them
        QStringLiteral(" union select distinct z.CZRQ, cast(z.QYNM as char), cast(z.SBH as char), '4' from bdc_zsqk z "
                       "where z.KPS = 0 and z.CZRQ between :KSSJ and :JSSJ and not exists (select 1 from "
                       "zs_bdc_fxmnsmx n where n.CZRQ_ZS = z.CZRQ and n.QYNM_ZS = z.QYNM and n.SBH_ZS = z.SBH "
                       "and n.XH_ZS = z.XH)"
                       // levy records without any tax
                       " union select distinct ") +
        levyKey + QStringLiteral(", '4' from zs_bdc_fxmnsmx m where ") + range +
        QStringLiteral(" and m.BLBJ = 0 and m.JSBJ = 0 and m.YZSJ = 0 and not exists (select 1 from zs_bdc_fxmnsmx n "
                       "where n.CZRQ = m.CZRQ and n.CZYBM = m.CZYBM and n.SBH = m.SBH and n.YZSJ <> 0)"
                       ") d order by CZRQ_ZS, SBZL, QYNM_ZS, SBH_ZS");
    TMySQLQuery q(&server);
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("KSSJ"), start);
    q.SetParam(QStringLiteral("JSSJ"), end);
    q.Open();
    QList<DeclarationTreeRow> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        const auto f = [&q](const char *name) { return q.FieldByName(QLatin1String(name)).AsString(); };
        // The values fill DeclarationTreeRow by position, so their order here must follow the
        // order of its fields.
        rows.append({f("SBYF"), f("SBNF"), f("CZRQ_ZS"), f("QYNM_ZS"), f("SBH_ZS"), f("SBZL")});
    }
    return rows;
}

QString PeriodSummarySql()
{
    const QString range = QStringLiteral("m.CZRQ between :KSSJ and :JSSJ");
    // The three conditions exclude each other, so no levy row is counted twice. union all is
    // needed because plain union would drop one of two identical rows and lower the sums. Grouping
    // happens outside the union, so ordinary, settlement and supplementary rows with equal group
    // columns end up on one line.
    return grouped(lineRows(QStringLiteral("m.YSSR"), false, range + QStringLiteral(" and m.BLBJ = 0 and m.JSBJ = 0")) +
                   QStringLiteral(" union all ") +
                   lineRows(kSettlementBase, false, range + QStringLiteral(" and m.BLBJ = 0 and m.JSBJ = 1")) +
                   QStringLiteral(" union all ") +
                   lineRows(QStringLiteral("m.YSSR"), true, range + QStringLiteral(" and m.BLBJ = 1")));
}

QString DeclarationLinesSql(const QString &kind)
{
    // Settlement lines stay ungrouped and carry the raw levy key. Their base is worked back from
    // the tax: 500 at rate 0.05 shows 10000.00.
    if (kind == QLatin1String("2"))
        return lineRows(kSettlementBase, false, kDeclaration, true) + QStringLiteral(" order by m.CZRQ, m.XH");
    // Supplementary entries are gathered by entry date alone, across all enterprises of that day,
    // so this text has only :CZRQ to bind.
    if (kind == QLatin1String("3"))
        return grouped(lineRows(QStringLiteral("m.YSSR"), true, QStringLiteral("m.BLBJ = 1 and m.CZRQ = :CZRQ")));
    // Any other kind, including "1" and "4", is read by the declaration key.
    return grouped(lineRows(QStringLiteral("m.YSSR"), false, kDeclaration));
}

QString Schedule1Sql()
{
    // One row per project. XMLB below 200 selects the projects named in bdc_bdcxmdjb, and ZSPMBM
    // div 10000 = 102 takes the items 1020000 to 1029999.
    return QStringLiteral("select ") + kEnterpriseColumns + QStringLiteral(", m.XMNM, x.BDCXMMC as xmmc, ") +
           realEstateIncome() + QStringLiteral(" from zs_bdc_fxmnsmx m") + kDetailJoin +
           QStringLiteral(" left join bdc_bdcxmdjb x on x.BDCXMNM = m.XMNM") + enterpriseJoin(false) +
           QStringLiteral(" where ") + kDeclaration +
           QStringLiteral(" and m.XMLB < 200 and m.ZSPMBM div 10000 = 102"
                          " group by s.QYID, s.QYMC, s.DZ, m.XMNM, x.BDCXMMC order by m.XMNM");
}

QString Schedule11Sql()
{
    // Breaks one project's schedule 1 row down by FCNM with the same income columns and filters,
    // so :XMNM is needed besides the declaration key. Detail rows with a null FCNM share one row,
    // which sorts first. Filters changed here must be changed in Schedule1Sql too, or the parts no
    // longer add up to the project.
    return QStringLiteral("select s.QYID, s.QYMC, m.XMNM, f.FCNM, h.FH as fh, t.FCLX as fclx, d.DZ as dz, ") +
           realEstateIncome() + QStringLiteral(" from zs_bdc_fxmnsmx m") + kDetailJoin +
           QStringLiteral(" left join bdc_fcdjb h on h.FCNM = f.FCNM left join bm_fclx t on t.FCLXBM = h.FCLXBM"
                          " left join bm_dz d on d.DZBM = h.DZBM") +
           enterpriseJoin(false) + QStringLiteral(" where ") + kDeclaration +
           QStringLiteral(" and m.XMNM = :XMNM and m.XMLB < 200 and m.ZSPMBM div 10000 = 102"
                          " group by s.QYID, s.QYMC, m.XMNM, f.FCNM, h.FH, t.FCLX, d.DZ order by f.FCNM");
}

QString Schedule2Sql()
{
    // Works like realEstateIncome with the codes for construction: 7, 8 and 3 add up, while 9, 6,
    // 12 and 10 are taken off. With 1000 under 7, 200 under 8, 50 under 9 and 300 under 12, srhj
    // is 1200 and yssr 850.
    const QString income =
        QStringList{kindSum(QStringLiteral("7"), QStringLiteral("XSSR")),
                    kindSum(QStringLiteral("8"), QStringLiteral("JGC")),
                    kindSum(QStringLiteral("3"), QStringLiteral("qtwkpsr")),
                    kindSum(QStringLiteral("7,8,3"), QStringLiteral("srhj")),
                    kindSum(QStringLiteral("9"), QStringLiteral("sbjk")),
                    kindSum(QStringLiteral("6"), QStringLiteral("HZFPJE")),
                    kindSum(QStringLiteral("12"), QStringLiteral("YKPDKDJSR")),
                    kindSum(QStringLiteral("10"), QStringLiteral("WKPSRBK")),
                    taxableSum(QStringLiteral("7,8,3"), QStringLiteral("9,6,12,10"))}
            .join(QStringLiteral(", "));
    // Grouping by CZRQ, CZYBM and SBH as well gives a project one row per entry. Those three
    // values are the ones EquipmentSql and MaterialsSql ask for, so they have to stay in the
    // select list.
    return QStringLiteral("select ") + kEnterpriseColumns +
           QStringLiteral(", m.XMNM, j.JZXMMC as xmmc, m.CZRQ, m.CZYBM, m.SBH, ") + income +
           QStringLiteral(" from zs_bdc_fxmnsmx m") + kDetailJoin +
           QStringLiteral(" left join bdc_jzxmdjb j on j.JZXMNM = m.XMNM") + enterpriseJoin(false) +
           QStringLiteral(" where ") + kDeclaration +
           QStringLiteral(" and m.XMLB = 200 and m.ZSPMBM div 10000 = 102"
                          " group by s.QYID, s.QYMC, s.DZ, m.XMNM, j.JZXMMC, m.CZRQ, m.CZYBM, m.SBH"
                          " order by m.XMNM, m.CZRQ, m.SBH");
}

QString EquipmentSql()
{
    // Filters by entry and not by project, so an entry covering several projects returns the
    // equipment of all of them, sorted by project.
    return QStringLiteral("select j.JZXMMC as xmmc, b.GRSBMC as grsbmc, b.FPDM as fpdm, b.FPHM as fphm, "
                          "b.GRRQ as grrq, b.JE as je, b.SYJE as syje from zs_bdc_sbjkmxb b "
                          "left join bdc_jzxmdjb j on j.JZXMNM = b.JZXMNM "
                          "where b.CZRQ = :CZRQ and b.CZYBM = :CZYBM and b.SBH = :SBH order by b.JZXMNM, b.XH");
}

QString MaterialsSql()
{
    return QStringLiteral("select j.JZXMMC, b.CLMC, b.JE from zs_bdc_jgcmxb b "
                          "left join bdc_jzxmdjb j on j.JZXMNM = b.JZXMNM "
                          "where b.CZRQ = :CZRQ and b.CZYBM = :CZYBM and b.SBH = :SBH order by b.JZXMNM, b.XH");
}

namespace {

// Schedules 3-5: the declaration's rows of one levy group per project,
// levy item name and rate.
QString projectItemSql(bool construction, int item, const QString &sums)
{
    // XMNM is looked up in a different register for each project type, so the join, the name
    // column and the XMLB filter must all follow the same flag.
    const QString project = construction
                                ? QStringLiteral(" left join bdc_jzxmdjb x on x.JZXMNM = m.XMNM")
                                : QStringLiteral(" left join bdc_bdcxmdjb x on x.BDCXMNM = m.XMNM");
    const QString name = construction ? QStringLiteral("x.JZXMMC") : QStringLiteral("x.BDCXMMC");
    // The detail table is left out on purpose of the sums: each levy row appears once, so the m
    // columns can be added directly. The sums text may hold only aggregates or constants, because
    // anything else would have to join the group by list.
    return QStringLiteral("select ") + kEnterpriseColumns + QStringLiteral(", m.XMNM, ") + name +
           QStringLiteral(" as XMMC, p.ZSPM as zspm, m.ZSPMBM as zspmbm, m.SL as sl, ") + sums +
           QStringLiteral(" from zs_bdc_fxmnsmx m") + project +
           QStringLiteral(" left join bm_zspm p on p.ZSPMBM = m.ZSPMBM") + enterpriseJoin(false) +
           QStringLiteral(" where ") + kDeclaration + QStringLiteral(" and m.XMLB ") +
           (construction ? QStringLiteral("= 200") : QStringLiteral("< 200")) +
           QStringLiteral(" and m.ZSPMBM div 10000 = %1 group by s.QYID, s.QYMC, s.DZ, m.XMNM, %2, p.ZSPM, "
                          "m.ZSPMBM, m.SL order by m.XMNM, m.ZSPMBM")
               .arg(item)
               .arg(name);
}

}  // namespace

QString Schedule3Sql()
{
    // A group can cover several levy rows, so XH and CZYBM are reduced to one value each; the two
    // minimums are taken independently.
    return projectItemSql(false, 108,
                          QStringLiteral("sum(m.YSSR) as YSSR, sum(m.YZSJ) as YZSJ, min(m.XH) as XH, "
                                         "min(m.CZYBM) as CZYBM"));
}

// The share is the ratio of the summed areas, not an average of each row's share: 1000 sold of
// 3000 saleable gives 0.333333.
QString Schedule4Sql()
{
    // Without saleable area the share stays empty.
    return projectItemSql(false, 115,
                          QStringLiteral("sum(m.KFDTMJ) as KFDTMJ, sum(m.KSMJ) as ksmj, sum(m.BQWSMJ) as BQWSMJ, "
                                         "sum(m.YSSR) as YSSR, sum(m.YZSJ) as YZSJ, case when sum(m.KSMJ) = 0 then "
                                         "null else round(sum(m.BQWSMJ) / sum(m.KSMJ), 6) end as BL"));
}

QString Schedule5Sql()
{
    return projectItemSql(true, 114,
                          QStringLiteral("sum(m.YSSR) as YSSR, sum(m.YZSJ) as YZSJ, 0 as BQNSE"));
}

QString SupplementaryProjectsSql()
{
    // Two branches are needed because the names come from two registers. The XMLB conditions do
    // not overlap, so union all cannot list a project row twice, and sorting by XMLB puts the real
    // estate projects before construction.
    return QStringLiteral(
        "select m.XMNM, x.BDCXMMC as XMMC, m.XMLB, '不动产项目' as XMLBMC, sum(m.YZSJ) as BQYNSE "
        "from zs_bdc_fxmnsmx m left join bdc_bdcxmdjb x on x.BDCXMNM = m.XMNM "
        "where m.BLBJ = 1 and m.CZRQ = :CZRQ and m.XMLB < 200 group by m.XMNM, x.BDCXMMC, m.XMLB "
        "union all "
        "select m.XMNM, x.JZXMMC, m.XMLB, '建筑业项目', sum(m.YZSJ) "
        "from zs_bdc_fxmnsmx m left join bdc_jzxmdjb x on x.JZXMNM = m.XMNM "
        "where m.BLBJ = 1 and m.CZRQ = :CZRQ and m.XMLB = 200 group by m.XMNM, x.JZXMMC, m.XMLB "
        "order by XMLB, XMNM");
}

// projectKind only decides which register and filter apply. Kinds below 200 are not told apart, so
// 100 and 150 give the same text. Unlike the grouped supplementary lines of DeclarationLinesSql,
// each levy row keeps its own line, in entry order.
QString SupplementaryLinesSql(int projectKind)
{
    const bool construction = projectKind >= 200;
    const QString project = construction
                                ? QStringLiteral(" left join bdc_jzxmdjb x on x.JZXMNM = m.XMNM")
                                : QStringLiteral(" left join bdc_bdcxmdjb x on x.BDCXMNM = m.XMNM");
    return QStringLiteral("select s.QYID, s.QYMC, s.DZ, t.ZCLX, m.XMNM, ") +
           (construction ? QStringLiteral("x.JZXMMC") : QStringLiteral("x.BDCXMMC")) +
           QStringLiteral(" as XMMC, m.ZSPMBM, ") + kPeriodStart + QStringLiteral(" as SSQSRQ, ") + kPeriodEnd +
           QStringLiteral(" as SSZZRQ, m.YSSR as SR, m.SL, m.YZSJ as BQYNSE, m.DJS as KJS, p0.ZSPM as SZ, "
                          "p.ZSPM as SM from zs_bdc_fxmnsmx m") +
           project + enterpriseJoin(true) +
           QStringLiteral(" left join bm_qyzclx t on t.ZCLXBM = s.DJZCLXBM"
                          " left join bm_zspm p on p.ZSPMBM = m.ZSPMBM"
                          " left join bm_zspm p0 on p0.ZSPMBM = (m.ZSPMBM div 10000) * 10000"
                          " where m.BLBJ = 1 and m.XMNM = :XMNM and m.CZRQ = :CZRQ and m.XMLB ") +
           (construction ? QStringLiteral("= 200") : QStringLiteral("< 200")) +
           QStringLiteral(" order by m.CZYBM, m.SBH, m.XH");
}

// All four keys are strings, so swapped arguments would still compile and merely find nothing. The
// order is line number, serial, operator, date.
bool HasLatDeductionRows(TMySQLServer &server, const QString &xh, const QString &serial, const QString &czybm,
                         const QString &date)
{
    TMySQLQuery q(&server);
    // Only existence matters, so limit 1 stops at the first match.
    q.SetSQL(QStringLiteral("select 1 from zs_bdc_fxmnsmx_fb where XH_MX = :XH_MX and SBH_MX = :SBH_MX and "
                            "CZYBM_MX = :CZYBM_MX and CZRQ_MX = :CZRQ_MX limit 1"));
    q.SetParam(QStringLiteral("XH_MX"), xh);
    q.SetParam(QStringLiteral("SBH_MX"), serial);
    q.SetParam(QStringLiteral("CZYBM_MX"), czybm);
    q.SetParam(QStringLiteral("CZRQ_MX"), date);
    q.Open();
    return !q.IsEmpty();
}

QString ChineseDateText(const QString &yyyymmdd)
{
    // Text that is no real date, such as an empty string, "0" or 20240230, is returned unchanged,
    // including any spaces around it. A valid 20240305 becomes 2024年03月05日.
    const QDate d = QDate::fromString(yyyymmdd.trimmed(), QStringLiteral("yyyyMMdd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy年MM月dd日")) : yyyymmdd;
}
