#include "declarationcalc.h"

#include "datamodule.h"
#include "declarationsteps.h"

bool ZeroDeclaration = false;

namespace {

// Sum of the income rows r of a line's project (and house) with the signs of
// the formula: + for the added types, - for the subtracted ones. NULL when the
// project has no income row at all.
QString incomeSum(const QString &added, const QString &subtracted, const QString &match)
{
    return QStringLiteral("(SELECT SUM(CASE WHEN r.XMSRLXBM IN (%1) THEN r.JE WHEN r.XMSRLXBM IN (%2) THEN -r.JE "
                          "ELSE 0 END) FROM bdc_fpdyb_tmp r WHERE r.XMNM = h.XMNM AND r.XMLBBM = h.XMLBBM%3)")
        .arg(added, subtracted, match);
}

// The lines (h) that the row source picks get column := value, written only
// where that changes it: for a change that few lines take, a read that picks
// them and an update by their key cost less than an update that goes through
// every line of the table.
QString changedLines(const QString &value, const QString &source, const QString &column = QStringLiteral("SR"))
{
    return QStringLiteral("UPDATE bm_hymb_tmp t JOIN (SELECT h.XMLBBM, h.XMNM, h.DKDJBJ, h.XH, h.FCNM, h.%1 AS WAS, %2 AS BECOMES "
                          "FROM %3 HAVING NOT (WAS <=> BECOMES)) c ON c.XMLBBM = t.XMLBBM AND c.XMNM = t.XMNM "
                          "AND c.DKDJBJ = t.DKDJBJ AND c.XH = t.XH AND c.FCNM = t.FCNM SET t.%1 = c.BECOMES")
        .arg(column, value, source);
}

// The construction income rows r of one type get JE := the sum (NULL as 0).
// Their projects are found by a jump from project to project over the
// table's key rather than by reading every income row.
QString constructionRows(const QString &type, const QString &sum)
{
    return QStringLiteral("UPDATE bdc_fpdyb_tmp r JOIN (SELECT XMNM FROM bdc_fpdyb_tmp WHERE XMLBBM = 200 GROUP BY XMNM) p "
                          "ON p.XMNM = r.XMNM SET r.JE = IFNULL(%2, 0) WHERE r.XMLBBM = 200 AND r.XMSRLXBM = %1")
        .arg(type, sum);
}

// A line's base as it counts: NULL as 0, a flagged main line as 0.
const char *const kCountedBase = "IF(h.FLAG = 1, 0, IFNULL(h.SR, 0))";

QString stepSql(int step)
{
    switch (step) {
    case 1:
        // The lines' SR is a DECIMAL of 2 places already; the income amounts
        // have 4.
        return QStringLiteral("UPDATE bdc_fpdyb_tmp SET JE = ROUND(JE, 2);")
            + constructionRows(QStringLiteral("9"), QStringLiteral("(SELECT SUM(IFNULL(s.SYJE, 0)) FROM jzy_sbkx_tmp s "
                                                                   "WHERE s.JZXMNM = r.XMNM)"));
    case 2:
        return constructionRows(QStringLiteral("8"),
                                QStringLiteral("(SELECT SUM(s.JE) FROM jzy_jgc_tmp s WHERE s.JZXMNM = r.XMNM)"));
    case 3:
        return changedLines(QStringLiteral("0.00"), QStringLiteral("bm_hymb_tmp h WHERE h.SR IS NULL"));
    case 4:
        return QStringLiteral("UPDATE bm_hymb_tmp h SET h.SR = %1 WHERE h.XMLBBM < 200 AND h.XH = h.ZSXH "
                              "AND ((h.ZSPMBM DIV 10000 = 102 AND h.JSGSBM = 0) OR h.JSGSBM IN (5, 13))")
            .arg(incomeSum(QStringLiteral("1, 2, 3"), QStringLiteral("4, 5, 6, 10"), QStringLiteral(" AND r.FCNM = h.FCNM")));
    case 5: {
        // The business-tax formula 0 comes first: a 102 line of formula 13
        // takes the formula 13 set.
        const QString none;
        return QStringLiteral("UPDATE bm_hymb_tmp h SET h.SR = CASE WHEN h.JSGSBM = 13 THEN %3 WHEN h.JSGSBM = 5 THEN %2 "
                              "ELSE %1 END WHERE h.XMLBBM = 200 AND h.XH = h.ZSXH AND h.DKDJBJ = 0 "
                              "AND ((h.ZSPMBM DIV 10000 = 102 AND h.JSGSBM = 0) OR h.JSGSBM IN (5, 13))")
            .arg(incomeSum(QStringLiteral("7, 8, 3"), QStringLiteral("9, 6, 10, 12"), none),
                 incomeSum(QStringLiteral("7, 3"), QStringLiteral("6, 10"), none),
                 incomeSum(QStringLiteral("7, 3"), QStringLiteral("6, 10, 11, 12"), none));
    }
    case 6:
        // Withheld business tax: the income the general contractor collected.
        return QStringLiteral("UPDATE bm_hymb_tmp h SET h.SR = (SELECT SUM(r.JE) FROM bdc_fpdyb_tmp r WHERE r.XMNM = h.XMNM "
                              "AND r.XMLBBM = h.XMLBBM AND r.XMSRLXBM = 11) WHERE h.XMLBBM = 200 AND h.DKDJBJ = 1 "
                              "AND h.XH = h.ZSXH AND h.ZSPMBM DIV 10000 = 102");
    case 7:
        return QStringLiteral("DELETE FROM bdc_zsmb_tmp");
    case 8:
        return QStringLiteral("INSERT INTO bdc_zsmb_tmp (XMLBBM, XMNM, XH, DKDJBJ, SR) "
                              "SELECT h.XMLBBM, h.XMNM, h.XH, h.DKDJBJ, SUM(IF(IFNULL(x.FLAG, 0) = 0, 0, IFNULL(h.SR, 0))) "
                              "FROM bm_hymb_tmp h LEFT JOIN bdcjzy_xm_tmp x ON x.XMNM = h.XMNM AND x.XMLBBM = h.XMLBBM "
                              "WHERE h.XH = h.ZSXH GROUP BY h.XMLBBM, h.XMNM, h.XH, h.DKDJBJ");
    case 9:
        // Set both ways: a project corrected in a schedule since the last run
        // counts again.
        return changedLines(QStringLiteral("IF(IFNULL(z.SR, 0) < 0, 1, 0)"),
                            QStringLiteral("bm_hymb_tmp h LEFT JOIN bdc_zsmb_tmp z ON z.XMLBBM = h.XMLBBM AND z.XMNM = h.XMNM "
                                           "AND z.XH = h.XH AND z.DKDJBJ = h.DKDJBJ WHERE h.XH = h.ZSXH"),
                            QStringLiteral("FLAG"));
    case 10:
        // The main lines are read once into a keyed work set rather than
        // looked up line by line in the table being written.
        return QStringLiteral(
            "UPDATE bm_hymb_tmp h JOIN (SELECT XMLBBM, XMNM, XMMBBM, FCNM, DKDJBJ, XH, SR, SL, FLAG FROM bm_hymb_tmp "
            "WHERE XH = ZSXH) m ON m.XMLBBM = h.XMLBBM AND m.XMNM = h.XMNM AND m.XMMBBM <=> h.XMMBBM AND m.FCNM = h.FCNM "
            "AND m.DKDJBJ = h.DKDJBJ AND m.XH = h.ZSXH "
            "SET h.SR = CASE WHEN m.FLAG <> 0 THEN 0 "
            "WHEN h.JSGSBM = 1 THEN ROUND(IFNULL(m.SR, 0) * m.SL, 2) "
            "WHEN h.JSGSBM = 2 THEN IFNULL(m.SR, 0) "
            "WHEN h.JSGSBM = 12 THEN ROUND(IFNULL(m.SR, 0) * h.BL, 2) ELSE 0 END "
            "WHERE h.XH <> h.ZSXH");
    case 11:
        return QStringLiteral("DELETE FROM bdcjzy_zhsbzb_tmp");
    case 12:
        return QStringLiteral(
                   "INSERT INTO bdcjzy_zhsbzb_tmp (sz, sm, ssqsrq, ssjsrq, SL, czfpbm, SBXJRQ, YSJCBM, DKDJBJ, YYKKRQ, ZSPMBM,"
                   " sr, JSYJ, BQYNSE, BQYBSE, YJCXMJE, MSSL, BKBJSE, JMSEWX, JMSEX, PZHJSE, QQDJSE, JFRS) "
                   "SELECT g.sz, g.sm, g.SSQSRQ, g.SSJSRQ, g.SL, g.CZFP_BM, g.SBXJRQ, g.YSJCBM, g.DKDJBJ, g.YYKKRQ, g.ZSPMBM,"
                   " g.base, g.base, g.tax, g.tax, 0, 0, 0, 0, 0, 0, 0, 0 FROM ("
                   // The names follow from the item code: the lines are summed by
                   // the code and the names joined to the few sums, not carried
                   // through the grouping of every line.
                   "SELECT k.ZSPM AS sz, p.ZSPM AS sm, s.* FROM ("
                   "SELECT h.SSQSRQ, h.SSJSRQ, h.SL, x.CZFP_BM, h.SBXJRQ, h.YSJCBM, h.DKDJBJ,"
                   " h.YYKKRQ, h.ZSPMBM, SUM(%1) AS base, SUM(ROUND(%1 * h.SL, 2)) AS tax "
                   "FROM bm_hymb_tmp h JOIN bdcjzy_xm_tmp x ON x.XMNM = h.XMNM AND x.XMLBBM = h.XMLBBM AND x.FLAG > 0 "
                   "GROUP BY h.ZSPMBM, h.SSQSRQ, h.SSJSRQ, h.SL, x.CZFP_BM, h.SBXJRQ, h.YSJCBM, h.DKDJBJ, h.YYKKRQ) s "
                   "JOIN bm_zspm p ON p.ZSPMBM = s.ZSPMBM JOIN bm_zspm k ON k.ZSPMBM = p.SZBM) g ORDER BY g.ZSPMBM")
            .arg(QLatin1String(kCountedBase));
    case 13:
        return QStringLiteral(
            "INSERT INTO bdcjzy_zhsbzb_tmp (sz, sm, ssqsrq, ssjsrq, SL, czfpbm, SBXJRQ, YSJCBM, DKDJBJ, YYKKRQ, ZSPMBM,"
            " sr, JSYJ, BQYNSE, BQYBSE, YJCXMJE, MSSL, BKBJSE, JMSEWX, JMSEX, PZHJSE, QQDJSE, JFRS) "
            "SELECT k.ZSPM, p.ZSPM, h.SSQSRQ, h.SSJSRQ, h.SL, MAX(h.CZFPBM), h.SBXJRQ, MAX(h.YSJCBM), 0, h.YYKKRQ, h.ZSPMBM,"
            " 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 "
            "FROM bm_hymb_tmp h JOIN bdcjzy_xm_tmp x ON x.XMNM = h.XMNM AND x.XMLBBM = h.XMLBBM AND x.FLAG >= 0 "
            "JOIN bm_zspm p ON p.ZSPMBM = h.ZSPMBM JOIN bm_zspm k ON k.ZSPMBM = p.SZBM "
            "GROUP BY k.ZSPM, p.ZSPM, h.SSQSRQ, h.SSJSRQ, h.SL, h.SBXJRQ, h.YYKKRQ, h.ZSPMBM ORDER BY h.ZSPMBM");
    default:
        return {};
    }
}

}  // namespace

bool CalcDeclarationSummary(QString &ErrStep, QString *reason, const std::function<void(int)> &stepDone)
{
    if (!DM) {
        ErrStep = QStringLiteral("1");
        if (reason)
            *reason = QStringLiteral("数据库未连接");
        return false;
    }
    DeclarationStepRunner r(&DM->mysqlsrvrSelect, {});
    try {
        for (int step = 1; step <= 12; ++step) {
            r.exec(step, stepSql(step));
            if (stepDone)
                stepDone(step);
        }
        ZeroDeclaration = false;
        const bool empty = r.open(13, QStringLiteral("SELECT COUNT(*) FROM bdcjzy_zhsbzb_tmp")).Fields(0).AsInteger() == 0;
        if (empty) {
            r.exec(13, stepSql(13));
            ZeroDeclaration = true;
        }
        if (stepDone)
            stepDone(13);
    } catch (const StepFailed &f) {
        ErrStep = QString::number(f.step);
        if (reason)
            *reason = f.text;
        return false;
    }
    return true;
}
