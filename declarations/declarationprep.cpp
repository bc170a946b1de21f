#include "declarationprep.h"

#include <map>
#include <stdexcept>

#include <QDate>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>

#include "datamodule.h"
#include "declarationsteps.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "servertime.h"
#include "taxperiods.h"

namespace {

// Columns of the two work tables that steps copy rows of, in table order.
const QStringList kLineColumns{
    "XMLBBM",   "XMNM",     "JZMJ",   "KSMJ",        "XMMBBM",      "ZSPMBM",    "DKDJBJ", "SL",     "JSGSBM",
    "DFJSBJ",   "ZSXH",     "FSXH",   "NSQXBM",      "BL",          "SSQSRQ",    "SSJSRQ", "XH",     "SBXJRQ",
    "FCLXBM",   "FCNM",     "FCMJ",   "DZBM",        "FH",          "YSMJ",      "SR",     "CZFPBM", "YYKKRQ",
    "YSJCBM",   "CZRQ_ZJ",  "CZYBM_ZJ", "SBH_ZJ",    "XH_ZJ",       "CZRQ_ZS",   "QYNM_ZS", "SBH_ZS", "XH_ZS",
    "CZRQ_DS",  "CZYBM_DS", "SBH_DS", "CZRQ_DS_XM",  "CZYBM_DS_XM", "SBH_DS_XM", "YYE",    "JFE",    "FLAG"};
const QStringList kIncomeColumns{"XMNM",    "XMLBBM",  "FCNM",       "FCLXBM",   "DZBM",    "FH",     "MJ",
                                 "JE",      "DJ",      "XMSRLXBM",   "FPHM",     "FPBM",    "ZGBM",   "XH",
                                 "SBLB",    "BLBJ",    "KPBJ",       "CZRQ",     "CZYBM",   "SBH",    "SXZYSJE",
                                 "MAX_XH_JGC", "CZRQ_ZJ", "CZYBM_ZJ", "SBH_ZJ", "XH_ZJ", "BH_ZJ", "MAX_XH_SB"};

// INSERT of copies of a table's own rows: every column as it stands except
// the overridden ones. Row source and filter follow "FROM".
QString copyRows(const QString &table, const QStringList &columns, const std::map<QString, QString> &overrides,
                 const QString &alias, const QString &fromWhere)
{
    QStringList values;
    for (const QString &c : columns) {
        const auto it = overrides.find(c);
        values << (it != overrides.end() ? it->second : alias + QLatin1Char('.') + c);
    }
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
        .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), fromWhere);
}

// Income rows of an invoice line: the line m of the invoice z joined in the
// statement. A pre-sale that a sale took over adds its lines' amounts (0
// when none: written at once rather than by step 18 row by row afterwards).
const char *const kPresaleSum =
    "(SELECT IFNULL(SUM(p.JE), 0) FROM bdc_yskzxsdyb y JOIN fp_bdc_pmmx p ON p.FPHM = y.FPHM_YS AND p.FPBM = y.FPBM_YS "
    "AND p.ZGBM = y.ZGBM_YS AND p.XH = y.XH_YS "
    "WHERE y.FPHM_XS = m.FPHM AND y.FPBM_XS = m.FPBM AND y.ZGBM_XS = m.ZGBM AND y.XH_XS = m.XH)";
// Declared is a mark of the invoice z: tested on it, a declared invoice is
// passed over before its lines are read.
const char *const kNotDeclared =
    "NOT EXISTS (SELECT 1 FROM zs_bdc_yys_fb d WHERE d.FPHM = z.FPHM AND d.FPBM = z.FPBM AND d.ZGBM = z.ZGBM)";

// The construction income rows r of one type get JE := the sum (NULL as 0),
// as one statement ending in ";".
QString constructionIncome(const QString &type, const QString &sum)
{
    return QStringLiteral("UPDATE bdc_fpdyb_tmp r JOIN (SELECT XMNM FROM bdc_fpdyb_tmp WHERE XMLBBM = 200 GROUP BY XMNM) p "
                          "ON p.XMNM = r.XMNM SET r.JE = IFNULL(%2, 0) WHERE r.XMLBBM = 200 AND r.XMSRLXBM = %1;")
        .arg(type, sum);
}

// The steps that are one statement or batch each; 9 to 12 are the period
// loops and run in between. Steps 5 and 6 give the lines' period 0 until
// step 10 sets it for every code the lines carry: a NULL that becomes a
// number lengthens the record, and InnoDB then moves every line where it
// would otherwise write the two numbers in place.
QString stepSql(int step)
{
    switch (step) {
    case 1:
        return QStringLiteral(
            "INSERT INTO bdcjzy_xm_tmp (XMNM, XMLBBM, XMMC, XMMBBM, JZMJ, KSMJ, FLAG, CZFP_BM, DTYZBJ) "
            "SELECT x.BDCXMNM, 100, x.BDCXMMC, x.XMMBBM, "
            "IFNULL((SELECT SUM(IFNULL(t.TDMJ, 0)) FROM bdc_bdctddyb t WHERE t.BDCXMNM = x.BDCXMNM), 0), "
            "x.KSMJ - IFNULL((SELECT SUM(f.JZMJ) FROM bdc_fcdjb f WHERE f.BDCXMNM = x.BDCXMNM AND f.FCSX = 3 "
            "AND (f.ZXRQ IS NULL OR f.ZXRQ >= 99991231)), 0), 0, x.CZFPBM, x.DTYZBJ "
            "FROM bdc_bdcxmdjb x WHERE x.QYNM_KFDW = :in_qynm AND x.XMZTBM < 5");
    case 2:
        return QStringLiteral("INSERT INTO bdcjzy_xm_tmp (XMNM, XMLBBM, XMMC, XMMBBM, FLAG, CZFP_BM) "
                              "SELECT JZXMNM, 200, JZXMMC, XMMBBM, 0, CZFPBM FROM bdc_jzxmdjb "
                              "WHERE QYNM_SGDW = :in_qynm AND XMZTBM < 5");
    case 3:
        return QStringLiteral("UPDATE bdcjzy_xm_tmp x SET x.SFCZFBGC = 1 WHERE EXISTS (SELECT 1 FROM bdc_jzxmdjb j "
                              "WHERE j.JZXMNM_SJ = x.XMNM AND j.JZXMNM <> j.JZXMNM_SJ)");
    case 4:
        return QStringLiteral("UPDATE bdcjzy_xm_tmp x JOIN bdc_bdctddyb d ON d.BDCXMNM = x.XMNM "
                              "JOIN bdc_tddjb t ON t.TDNM = d.TDNM JOIN bm_tddj g ON g.TDDJBM = t.TDDJBM "
                              "SET x.TDDJ = g.TDDJ WHERE x.XMLBBM = 100");
    case 5: {
        // The business-tax group (the ZSXH of the template's enabled 102 line)
        // gets a row per house; the other lines one row carrying the house
        // with the highest FCNM. No 102 line: no rows for the project.
        const QString columns = QStringLiteral(
            "INSERT INTO bm_hymb_tmp (XMLBBM, XMNM, JZMJ, KSMJ, XMMBBM, CZFPBM, ZSPMBM, DKDJBJ, SL, JSGSBM, DFJSBJ, ZSXH, FSXH, "
            "NSQXBM, BL, XH, YSJCBM, FCNM, FCLXBM, FCMJ, DZBM, FH, SBXJRQ, YYKKRQ, FLAG, SSQSRQ, SSJSRQ) ");
        const QString values = QStringLiteral(
            "SELECT x.XMLBBM, x.XMNM, x.JZMJ, x.KSMJ, x.XMMBBM, x.CZFP_BM, l.ZSPMBM, l.DKDJBJ, l.SL, l.JSGSBM, l.DFJSBJ, "
            "l.ZSXH, l.FSXH, l.NSQXBM, l.BL, l.XH, l.YSJCBM, f.FCNM, f.FCLXBM, f.JZMJ, f.DZBM, f.FH, 0, :V_CURRQ, 0, 0, 0 ");
        const QString due = QStringLiteral(
            "JOIN bm_hymb l ON l.MBBM = x.XMMBBM AND l.QYBJ = 1 "
            "JOIN bdc_nsqxb n ON n.NSQXBM = l.NSQXBM AND SUBSTRING(n.NSBJ, :V_CURRQ_M, 1) = '1' ");
        const QString group = QStringLiteral(
            "(SELECT b.ZSXH FROM bm_hymb b WHERE b.MBBM = x.XMMBBM AND b.QYBJ = 1 AND b.ZSPMBM DIV 10000 = 102)");
        return columns + values + QStringLiteral("FROM bdcjzy_xm_tmp x ") + due
            + QStringLiteral("JOIN bdc_fcdjb f ON f.BDCXMNM = x.XMNM WHERE x.XMLBBM = 100 AND l.ZSXH IN ") + group
            + QStringLiteral(" UNION ALL ") + values
            + QStringLiteral("FROM bdcjzy_xm_tmp x JOIN (SELECT h.BDCXMNM, MAX(h.FCNM) AS FCNM FROM bdc_fcdjb h "
                             "JOIN bdcjzy_xm_tmp p ON p.XMNM = h.BDCXMNM AND p.XMLBBM = 100 GROUP BY h.BDCXMNM) hi "
                             "ON hi.BDCXMNM = x.XMNM JOIN bdc_fcdjb f ON f.FCNM = hi.FCNM ")
            + due + QStringLiteral("WHERE x.XMLBBM = 100 AND l.ZSXH NOT IN ") + group + QStringLiteral(" AND EXISTS ")
            + group;
    }
    case 6:
        return QStringLiteral(
            "INSERT INTO bm_hymb_tmp (XMLBBM, XMNM, JZMJ, KSMJ, XMMBBM, CZFPBM, ZSPMBM, DKDJBJ, SL, JSGSBM, DFJSBJ, ZSXH, FSXH, "
            "NSQXBM, BL, XH, YSJCBM, FCNM, SBXJRQ, YYKKRQ, FLAG, SSQSRQ, SSJSRQ) "
            "SELECT x.XMLBBM, x.XMNM, x.JZMJ, x.KSMJ, x.XMMBBM, x.CZFP_BM, l.ZSPMBM, l.DKDJBJ, l.SL, l.JSGSBM, l.DFJSBJ, "
            "l.ZSXH, l.FSXH, l.NSQXBM, l.BL, l.XH, l.YSJCBM, '0', 0, :V_CURRQ, 0, 0, 0 FROM bdcjzy_xm_tmp x "
            "JOIN bm_hymb l ON l.MBBM = x.XMMBBM AND l.QYBJ = 1 "
            "JOIN bdc_nsqxb n ON n.NSQXBM = l.NSQXBM AND SUBSTRING(n.NSBJ, :V_CURRQ_M, 1) = '1' WHERE x.XMLBBM = 200");
    case 7:
        return QStringLiteral("UPDATE bdcjzy_xm_tmp x SET x.FLAG = 1 WHERE EXISTS (SELECT 1 FROM bm_hymb_tmp h "
                              "WHERE h.XMNM = x.XMNM AND h.XMLBBM = x.XMLBBM)");
    case 8:
        return QStringLiteral("DELETE FROM bdcjzy_xm_tmp WHERE FLAG = 0");
    case 13:
        return QStringLiteral(
            "INSERT INTO jzy_sbkx_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, XH_ZS, FPHM, FPDM, GRSBMC, GRRQ, JE, SYJE) "
            "SELECT s.CZRQ, s.CZYBM, s.SBH, s.XH, s.JZXMNM, s.XH_ZS, s.FPHM, s.FPDM, s.GRSBMC, s.GRRQ, s.JE, s.SYJE "
            "FROM zs_bdc_sbjkmxb_tmp s WHERE s.XH_ZS IS NULL AND s.JZXMNM IN (SELECT XMNM FROM bdcjzy_xm_tmp)");
    case 14:
        return QStringLiteral("UPDATE zs_bdc_sbjkmxb_tmp s JOIN jzy_sbkx_tmp j ON j.CZRQ = s.CZRQ AND j.CZYBM = s.CZYBM "
                              "AND j.SBH = s.SBH AND j.XH = s.XH SET s.XH_ZS = 99991231 WHERE s.XH_ZS IS NULL");
    case 15:
        return QStringLiteral("INSERT INTO jzy_jgc_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, CLMC, JE, XH_ZS) "
                              "SELECT s.CZRQ, s.CZYBM, s.SBH, s.XH, s.JZXMNM, s.CLMC, s.JE, s.XH_ZS FROM zs_bdc_jgcmxb_tmp s "
                              "WHERE s.XH_ZS IS NULL AND s.JZXMNM IN (SELECT XMNM FROM bdcjzy_xm_tmp)");
    case 16:
        return QStringLiteral("UPDATE zs_bdc_jgcmxb_tmp s JOIN jzy_jgc_tmp j ON j.CZRQ = s.CZRQ AND j.CZYBM = s.CZYBM "
                              "AND j.SBH = s.SBH AND j.XH = s.XH SET s.XH_ZS = 99991231 WHERE s.XH_ZS IS NULL");
    case 17:
        // One row per house even when a template holds several business-tax
        // main lines for it.
        return QStringLiteral(
                   "INSERT INTO bdc_fpdyb_tmp (XMNM, XMLBBM, FCNM, FCLXBM, DZBM, FH, FPHM, FPBM, ZGBM, XH, KPBJ, XMSRLXBM, JE, "
                   "SXZYSJE, MJ) "
                   "SELECT h.XMNM, h.XMLBBM, h.FCNM, h.FCLXBM, h.DZBM, h.FH, m.FPHM, m.FPBM, m.ZGBM, m.XH, z.KPBJ, "
                   "CASE WHEN m.JE < 0 THEN 6 WHEN m.KXXZBM IN (11, 12) THEN 111 WHEN m.KXXZBM IN (91, 93) THEN 121 "
                   "WHEN m.KXXZBM BETWEEN 30 AND 90 THEN 1 WHEN m.KXXZBM BETWEEN 0 AND 29 THEN 2 ELSE 10 END, "
                   "ABS(m.JE), %1, m.MJ "
                   "FROM (SELECT DISTINCT XMNM, XMLBBM, FCNM, FCLXBM, DZBM, FH FROM bm_hymb_tmp "
                   "WHERE XMLBBM = 100 AND XH = ZSXH AND ZSPMBM DIV 10000 = 102) h "
                   "JOIN fp_bdc_pmmx m ON m.FCNM = h.FCNM AND m.FCSX = 1 "
                   "JOIN fp_bdc_zb z ON z.FPHM = m.FPHM AND z.FPBM = m.FPBM AND z.ZGBM = m.ZGBM "
                   "WHERE z.CZRQ <= :V_CURRQ_M_QS AND z.ZFBJ <> 1 AND z.BLBJ = 0 AND z.KPBJ = 3 AND %2")
            .arg(QLatin1String(kPresaleSum), QLatin1String(kNotDeclared));
    case 18:
        return QStringLiteral("UPDATE bdc_fpdyb_tmp SET SXZYSJE = 0 WHERE SXZYSJE IS NULL");
    case 19:
        return copyRows(QStringLiteral("bdc_fpdyb_tmp"), kIncomeColumns,
                        {{"XMSRLXBM", "4"}, {"JE", "LEAST(r.SXZYSJE, r.JE)"}, {"SXZYSJE", "0"}}, QStringLiteral("r"),
                        QStringLiteral("bdc_fpdyb_tmp r WHERE r.JE > 0"));
    case 20:
        return copyRows(QStringLiteral("bdc_fpdyb_tmp"), kIncomeColumns,
                        {{"XMSRLXBM", "5"}, {"JE", "r.SXZYSJE - r.JE"}, {"SXZYSJE", "0"}}, QStringLiteral("r"),
                        QStringLiteral("bdc_fpdyb_tmp r WHERE r.SXZYSJE > r.JE"));
    case 21:
        return QStringLiteral(
            "UPDATE bdcjzy_xm_tmp x LEFT JOIN (SELECT f.BDCXMNM, SUM(IF(m.JE >= 0, ABS(m.MJ), -ABS(m.MJ))) AS MJ "
            "FROM bdc_fcdjb f JOIN fp_bdc_pmmx m ON m.FCNM = f.FCNM "
            "JOIN fp_bdc_zb z ON z.FPHM = m.FPHM AND z.FPBM = m.FPBM AND z.ZGBM = m.ZGBM "
            "WHERE m.KXXZBM >= 30 AND m.FCSX = 1 AND z.CZRQ < :V_CURRQ_M_QS AND IFNULL(z.zfrq, 99991231) > :V_CURRQ_M_QS "
            "GROUP BY f.BDCXMNM) s ON s.BDCXMNM = x.XMNM SET x.YSMJ = IFNULL(s.MJ, 0) WHERE x.XMLBBM = 100");
    case 22:
        return QStringLiteral("UPDATE bm_hymb_tmp h JOIN bdcjzy_xm_tmp x ON x.XMNM = h.XMNM AND x.XMLBBM = h.XMLBBM "
                              "SET h.YSMJ = x.YSMJ WHERE h.XMLBBM = 100");
    case 23:
        return QStringLiteral("UPDATE bm_hymb_tmp SET YSMJ = 0.00 WHERE YSMJ IS NULL");
    case 24:
        // Land use tax base: land area x unsold share / 12, multiplied
        // before dividing so that DECIMAL keeps every place. Then the
        // dynamic pre-levy line in place of the project's 108 lines: base x
        // rate is the land appreciation tax still to pay (a rate of 0 leaves
        // the base empty).
        return QStringLiteral(
                   "UPDATE bm_hymb_tmp h LEFT JOIN (SELECT DISTINCT XMNM FROM zs_bdc_fxmnsmx WHERE CZRQ > :V_CURRQ_M_QS "
                   "AND XMLB < 200 AND ZSPMBM DIV 10000 = 115) v ON v.XMNM = h.XMNM "
                   "SET h.SR = CASE WHEN IFNULL(h.KSMJ, 0) = 0 OR v.XMNM IS NOT NULL THEN 0 "
                   "ELSE h.JZMJ * (h.KSMJ - h.YSMJ) / h.KSMJ / 12 END "
                   "WHERE h.XMLBBM = 100 AND h.XH = h.ZSXH AND h.ZSPMBM DIV 10000 = 115;")
            + copyRows(QStringLiteral("bm_hymb_tmp"), kLineColumns,
                       {{"ZSPMBM", "1080020"}, {"ZSXH", "99"}, {"FSXH", "99"}, {"XH", "99"}}, QStringLiteral("h"),
                       QStringLiteral(
                           "bm_hymb_tmp h JOIN bdc_bdcxmdjb r ON r.BDCXMNM = h.XMNM AND r.DTYZBJ = 1 "
                           "WHERE h.XMLBBM = 100 AND h.ZSPMBM = (SELECT MAX(g.ZSPMBM) FROM bm_hymb_tmp g WHERE g.XMLBBM = 100 "
                           "AND g.XMNM = h.XMNM AND g.ZSPMBM DIV 10000 = 108) "
                           "AND NOT EXISTS (SELECT 1 FROM bm_hymb_tmp e WHERE e.XMLBBM = 100 AND e.XMNM = h.XMNM "
                           "AND e.ZSPMBM = 1080020);"))
            + QStringLiteral(
                  "UPDATE bm_hymb_tmp h JOIN bdcjzy_xm_tmp x ON x.XMNM = h.XMNM AND x.XMLBBM = h.XMLBBM AND x.DTYZBJ = 1 "
                  "JOIN temp_tdfxmnsmx_result_fb r ON r.XMNM = h.XMNM "
                  "SET h.SR = CASE WHEN r.YBTSE <= 0 THEN 0 ELSE r.YBTSE / r.SYSL END, h.SL = r.SYSL "
                  "WHERE h.ZSPMBM = 1080020 AND h.XH = h.ZSXH;"
                  "DELETE h FROM bm_hymb_tmp h JOIN bdcjzy_xm_tmp x ON x.XMNM = h.XMNM AND x.XMLBBM = h.XMLBBM "
                  "AND x.DTYZBJ = 1 WHERE h.ZSPMBM DIV 10000 = 108 AND h.ZSPMBM <> 1080020");
    case 25:
        return QStringLiteral(
                   "INSERT INTO bdc_fpdyb_tmp (XMNM, XMLBBM, FCNM, FPHM, FPBM, ZGBM, XH, KPBJ, XMSRLXBM, JE, MJ) "
                   "SELECT DISTINCT h.XMNM, h.XMLBBM, '0', m.FPHM, m.FPBM, m.ZGBM, m.XH, z.KPBJ, "
                   "CASE WHEN m.JE < 0 THEN 6 WHEN m.KXXZBM IN (91, 92) THEN 120 ELSE 7 END, ABS(m.JE), m.MJ "
                   "FROM bm_hymb_tmp h JOIN fp_bdc_pmmx m ON m.xmnm = h.XMNM "
                   "JOIN fp_bdc_zb z ON z.FPHM = m.FPHM AND z.FPBM = m.FPBM AND z.ZGBM = m.ZGBM "
                   "WHERE h.XMLBBM = 200 AND h.XH = h.ZSXH AND h.ZSPMBM DIV 10000 = 102 "
                   "AND z.CZRQ <= :V_CURRQ_M_QS AND z.zfrq = 99991231 AND z.BLBJ = 0 AND z.KPBJ = 3 "
                   "AND (m.SE IS NULL OR m.SE = 0) AND %1")
            .arg(QLatin1String(kNotDeclared));
    case 26:
    case 27:
        // The places of the materials and the equipment amounts.
        return QStringLiteral("INSERT INTO bdc_fpdyb_tmp (XMNM, XMLBBM, FCNM, FPHM, FPBM, ZGBM, XH, KPBJ, XMSRLXBM, JE) "
                              "SELECT DISTINCT h.XMNM, h.XMLBBM, '0', 0, 0, 0, 0, 0, %1, 0.00 FROM bm_hymb_tmp h "
                              "WHERE h.XMLBBM = 200 AND h.XH = h.ZSXH AND h.ZSPMBM DIV 10000 = 102")
            .arg(step == 26 ? 8 : 9);
    case 28:
        // A project with sub-contracts declares every line once more as
        // withheld by the sub-contractors. A line already withheld has its
        // key taken and stays once.
        return copyRows(QStringLiteral("bm_hymb_tmp"), kLineColumns, {{"DKDJBJ", "1"}, {"FCNM", "'0'"}, {"SR", "0.00"}},
                        QStringLiteral("h"),
                        QStringLiteral("bm_hymb_tmp h JOIN bdcjzy_xm_tmp x ON x.XMNM = h.XMNM AND x.XMLBBM = h.XMLBBM "
                                       "AND x.SFCZFBGC = 1 WHERE h.XMLBBM = 200 AND h.DKDJBJ = 0;"))
            // Work codes: the amount counts once as income and once as
            // income invoiced afterwards.
            + copyRows(QStringLiteral("bdc_fpdyb_tmp"), kIncomeColumns,
                       {{"XMSRLXBM", "CASE r.XMSRLXBM WHEN 111 THEN 2 WHEN 121 THEN 1 ELSE 7 END"}}, QStringLiteral("r"),
                       QStringLiteral("bdc_fpdyb_tmp r WHERE r.XMSRLXBM IN (111, 120, 121);"))
            // The lines' SR is a DECIMAL of 2 places already; the income
            // amounts have 4. The construction projects are found by a jump
            // from project to project over the income table's key, and each
            // project's income is summed over its own part of that key.
            + QStringLiteral(
                  "UPDATE bdc_fpdyb_tmp SET XMSRLXBM = 10 WHERE XMSRLXBM IN (111, 120, 121);"
                  "UPDATE bdc_fpdyb_tmp SET JE = ROUND(JE, 2);")
            + constructionIncome(QStringLiteral("9"), QStringLiteral("(SELECT SUM(IFNULL(s.SYJE, 0)) FROM jzy_sbkx_tmp s "
                                                                     "WHERE s.JZXMNM = r.XMNM)"))
            + constructionIncome(QStringLiteral("8"),
                                 QStringLiteral("(SELECT SUM(s.JE) FROM jzy_jgc_tmp s WHERE s.JZXMNM = r.XMNM)"))
            + QStringLiteral(
                  "UPDATE bdcjzy_xm_tmp x SET x.FLAG = IF((SELECT SUM(IFNULL(r.JE, 0)) FROM bdc_fpdyb_tmp r "
                  "WHERE r.XMNM = x.XMNM AND r.XMLBBM = x.XMLBBM) > 0, 1, 0) "
                  "WHERE EXISTS (SELECT 1 FROM bdc_fpdyb_tmp e WHERE e.XMNM = x.XMNM AND e.XMLBBM = x.XMLBBM)");
    default:
        return {};
    }
}

void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

}  // namespace

bool ClearDeclarationData(QString *reason)
{
    if (!DM) {
        setReason(reason, QStringLiteral("数据库未连接"));
        return false;
    }
    DeclarationStepRunner r(&DM->mysqlsrvrSelect, {});
    try {
        r.exec(0, QStringLiteral("UPDATE zs_bdc_jgcmxb_tmp SET XH_ZS = NULL WHERE XH_ZS = 99991231;"
                                 "UPDATE zs_bdc_sbjkmxb_tmp SET XH_ZS = NULL WHERE XH_ZS = 99991231;"
                                 "DELETE FROM bdcjzy_xm_tmp; DELETE FROM bm_hymb_tmp; DELETE FROM bdc_fpdyb_tmp;"
                                 "DELETE FROM jzy_sbkx_tmp; DELETE FROM jzy_jgc_tmp"));
        return true;
    } catch (const StepFailed &f) {
        setReason(reason, f.text);
        return false;
    }
}

bool PrepareDeclarationData(const QString &QYNM, QString &ErrStep, QString *reason, const std::function<void(int)> &stepDone)
{
    if (!ClearDeclarationData(reason))
        return false;

    QDate today;
    try {
        today = StrToDateCompact(GetServerDate());
    } catch (const DbError &e) {
        setReason(reason, SqlErrorText(e));
        ErrStep = QStringLiteral("1");
        return false;
    } catch (const std::invalid_argument &e) {
        setReason(reason, QString::fromUtf8(e.what()));
        ErrStep = QStringLiteral("1");
        return false;
    }
    const int todayInt = DateToInt(today);
    // Every date up to the end of the previous month is <= yyyymm00, and an
    // invoice not void at the start of the month has a void date above it.
    const int monthStart = today.year() * 10000 + today.month() * 100;
    DeclarationStepRunner r(&DM->mysqlsrvrSelect, {{QStringLiteral("in_qynm"), QYNM},
                                    {QStringLiteral("V_CURRQ"), QString::number(todayInt)},
                                    {QStringLiteral("V_CURRQ_M"), today.month()},
                                    {QStringLiteral("V_CURRQ_M_QS"), monthStart}});
    auto done = [&stepDone](int step) {
        if (stepDone)
            stepDone(step);
    };

    try {
        for (int step = 1; step <= 8; ++step) {
            r.exec(step, stepSql(step));
            done(step);
        }

        // Steps 9 and 10: the period of each code; a write that fails counts as step 9.
        QList<int> codes;
        for (TMySQLQuery &q = r.open(9, QStringLiteral("SELECT DISTINCT NSQXBM FROM bm_hymb_tmp")); !q.Eof(); q.Next())
            codes << q.Fields(0).AsInteger();
        for (int code : codes) {
            int start = 0, end = 0;
            if (!GetTaxPeriod(todayInt, code, start, end, reason))
                return false;
            r.exec(9, QStringLiteral("UPDATE bm_hymb_tmp SET SSQSRQ = :S, SSJSRQ = :E WHERE NSQXBM = :C"),
                   {{QStringLiteral("S"), start}, {QStringLiteral("E"), end}, {QStringLiteral("C"), code}});
        }
        done(9);
        done(10);

        // Steps 11 and 12: the deadline of each period; the debit date never
        // lies after it.
        struct Period {
            int start, end, code;
        };
        QList<Period> periods;
        for (TMySQLQuery &q = r.open(11, QStringLiteral("SELECT DISTINCT SSQSRQ, SSJSRQ, NSQXBM FROM bm_hymb_tmp")); !q.Eof();
             q.Next())
            periods.append({q.Fields(0).AsInteger(), q.Fields(1).AsInteger(), q.Fields(2).AsInteger()});
        for (const Period &p : periods) {
            QDate deadline;
            if (!GetDeclarationDeadline(p.end, p.code, today, deadline, reason))
                return false;
            r.exec(11,
                   QStringLiteral("UPDATE bm_hymb_tmp SET SBXJRQ = :D, YYKKRQ = IF(YYKKRQ > :D, :D, YYKKRQ) "
                                  "WHERE SSQSRQ = :S AND SSJSRQ = :E AND NSQXBM = :C"),
                   {{QStringLiteral("D"), DateToInt(deadline)},
                    {QStringLiteral("S"), p.start},
                    {QStringLiteral("E"), p.end},
                    {QStringLiteral("C"), p.code}});
        }
        done(11);
        done(12);

        for (int step = 13; step <= 28; ++step) {
            r.exec(step, stepSql(step));
            done(step);
        }
    } catch (const StepFailed &f) {
        ErrStep = QString::number(f.step);
        setReason(reason, f.text);
        return false;
    }
    return true;
}
