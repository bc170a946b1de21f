#include "latengine.h"

#include <functional>
#include <map>
#include <stdexcept>

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include "datamodule.h"
#include "latcompute.h"
#include "messages.h"
#include "mysqlquery.h"
#include "sysparams.h"

namespace {

// Rows per bound statement: large enough to keep round trips few, small
// enough to keep one statement text modest.
constexpr int kRowsPerStatement = 400;

using Row = QList<QVariant>;

void run(TMySQLQuery &q, const QString &sql, const QList<QPair<QString, QVariant>> &params = {})
{
    q.Close();
    q.SetSQL(sql);
    for (const auto &[name, value] : params)
        q.SetParam(name, value);
    q.ExecSQL();
}

// INSERT of many rows, every value bound.
void insertRows(TMySQLQuery &q, const QString &table, const QStringList &columns, const QList<Row> &rows)
{
    for (qsizetype start = 0; start < rows.size(); start += kRowsPerStatement) {
        const qsizetype end = qMin(rows.size(), start + kRowsPerStatement);
        QStringList tuples;
        QList<QPair<QString, QVariant>> params;
        for (qsizetype i = start; i < end; ++i) {
            QStringList names;
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QString name = QStringLiteral("V%1_%2").arg(i - start).arg(c);
                names << QLatin1Char(':') + name;
                params.append({name, rows.at(i).at(c)});
            }
            tuples << QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        run(q, QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(table, columns.join(QLatin1Char(',')), tuples.join(QLatin1Char(','))),
            params);
    }
}

// UPDATE of many rows by ID: the new values join the table as one derived
// table, so each batch is one statement.
void updateById(TMySQLQuery &q, const QString &table, const QStringList &columns, const QList<QPair<int, QStringList>> &rows)
{
    QStringList sets;
    for (const QString &c : columns)
        sets << QStringLiteral("t.%1 = v.%1").arg(c);
    for (qsizetype start = 0; start < rows.size(); start += kRowsPerStatement) {
        const qsizetype end = qMin(rows.size(), start + kRowsPerStatement);
        QStringList selects;
        QList<QPair<QString, QVariant>> params;
        for (qsizetype i = start; i < end; ++i) {
            const QString id = QStringLiteral("I%1").arg(i - start);
            QStringList fields{QLatin1Char(':') + id + (i == start ? QStringLiteral(" AS ID") : QString())};
            params.append({id, rows.at(i).first});
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QString name = QStringLiteral("V%1_%2").arg(i - start).arg(c);
                fields << QLatin1Char(':') + name + (i == start ? QStringLiteral(" AS ") + columns.at(c) : QString());
                params.append({name, rows.at(i).second.at(c)});
            }
            selects << QStringLiteral("SELECT ") + fields.join(QLatin1Char(','));
        }
        run(q, QStringLiteral("UPDATE %1 t JOIN (%2) v ON v.ID = t.ID SET %3")
                   .arg(table, selects.join(QStringLiteral(" UNION ALL ")), sets.join(QStringLiteral(", "))),
            params);
    }
}

// The routines' common frame: a query of its own, and any failure shown.
template <typename Body>
bool guarded(TMySQLServer TDM::*server, Body body)
{
    if (!DM)
        return false;
    TMySQLQuery q(&(DM->*server));
    try {
        body(q);
        return true;
    } catch (const DbError &e) {
        ShowInfo(e.Message());
    } catch (const std::exception &e) {
        // a value in the work tables that is no number, or one out of range
        ShowInfo(QString::fromUtf8(e.what()));
    }
    return false;
}

Money amountOf(const TMySQLQuery &q, const char *field)
{
    return Money::parseOrZero(q.FieldByName(QLatin1String(field)).AsString());
}

// ---- One project's rows, read from the work tables ------------------------------

struct ProjectRows {
    LatProject project;
    std::map<int, int> ids;  // KCXMBM -> ID of the row
    std::map<int, LatItem> before;
    int resultId = 0;
    LatResult resultBefore;
};

using Projects = std::map<QString, ProjectRows>;

Projects loadProjects(TMySQLQuery &q)
{
    Projects projects;
    q.Close();
    q.SetSQL(QStringLiteral("SELECT ID, XMNM, KCXMBM, MJ, JE FROM temp_tdfxmnsmx_fb WHERE FLBM IN (2, 3, 4) ORDER BY ID"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        ProjectRows &p = projects[q.FieldByName(QStringLiteral("XMNM")).AsString()];
        const int code = q.FieldByName(QStringLiteral("KCXMBM")).AsInteger();
        if (p.ids.count(code))
            continue;  // the parcel rows share a code; the computation reads none of them
        p.ids[code] = q.FieldByName(QStringLiteral("ID")).AsInteger();
        p.project.items[code] = LatItem{amountOf(q, "MJ"), amountOf(q, "JE")};
    }
    q.SetSQL(QStringLiteral("SELECT ID, XMNM, SRE, ZJZMJ, KSMJ, YSMJ, KCE, ZZE, ZZL, SYSL, SSKCXS, YNSE, YYZSE, YBTSE, KCXMHJ "
                            "FROM temp_tdfxmnsmx_result_fb ORDER BY ID"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        ProjectRows &p = projects[q.FieldByName(QStringLiteral("XMNM")).AsString()];
        if (p.resultId)
            continue;
        p.resultId = q.FieldByName(QStringLiteral("ID")).AsInteger();
        LatResult &r = p.project.result;
        r.income = amountOf(q, "SRE");
        r.floorArea = amountOf(q, "ZJZMJ");
        r.saleableArea = amountOf(q, "KSMJ");
        r.soldArea = amountOf(q, "YSMJ");
        r.deduction = amountOf(q, "KCE");
        r.addedValue = amountOf(q, "ZZE");
        r.prelevied = amountOf(q, "YYZSE");
        r.deductionTotal = amountOf(q, "KCXMHJ");
    }
    for (auto &[xmnm, p] : projects) {
        p.before = p.project.items;
        p.resultBefore = p.project.result;
    }
    return projects;
}

// Sums per project: "XMNM, amount" rows.
void readSums(TMySQLQuery &q, const QString &sql, Projects &projects, const std::function<void(ProjectRows &, const Money &)> &set)
{
    q.Close();
    q.SetSQL(sql);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const auto it = projects.find(q.Fields(0).AsString());
        if (it != projects.end())
            set(it->second, Money::parseOrZero(q.Fields(1).AsString()));
    }
}

void writeItems(TMySQLQuery &q, const Projects &projects)
{
    QList<QPair<int, QStringList>> rows;
    for (const auto &[xmnm, p] : projects) {
        for (const auto &[code, item] : p.project.items) {
            const LatItem &old = p.before.at(code);
            if (item.area != old.area || item.amount != old.amount)
                rows.append({p.ids.at(code), {item.area.toText(), item.amount.toText()}});
        }
    }
    updateById(q, QStringLiteral("temp_tdfxmnsmx_fb"), {QStringLiteral("MJ"), QStringLiteral("JE")}, rows);
}

// Sets columns of the result rows from a SELECT of "XMNM, value, ..." per
// project: the sums are read set-based and written back by ID, which the
// server runs far faster than an UPDATE joined to the same grouped SELECT.
void setPerProject(TMySQLQuery &q, const QString &select, const QList<QPair<QString, QVariant>> &params, const QStringList &columns)
{
    q.Close();
    q.SetSQL(QStringLiteral("SELECT ID, XMNM FROM temp_tdfxmnsmx_result_fb"));
    q.Open();
    QHash<QString, int> ids;
    for (q.First(); !q.Eof(); q.Next())
        ids.insert(q.Fields(1).AsString(), q.Fields(0).AsInteger());
    q.Close();
    q.SetSQL(select);
    for (const auto &[name, value] : params)
        q.SetParam(name, value);
    q.Open();
    QList<QPair<int, QStringList>> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        const auto it = ids.constFind(q.Fields(0).AsString());
        if (it == ids.constEnd())
            continue;
        QStringList values;
        for (int c = 1; c <= columns.size(); ++c)
            values << Money::parseOrZero(q.Fields(c).AsString()).toText();
        rows.append({*it, values});
    }
    updateById(q, QStringLiteral("temp_tdfxmnsmx_result_fb"), columns, rows);
}

LatRatios readRatios()
{
    auto ratio = [](const char *code) {
        Rate r;
        // an unreadable value counts as 0, as the server would take it
        return Rate::tryParse(GetSysParamPlain(800, QLatin1String(code)), r) ? r : Rate();
    };
    return {ratio("QQGCKBL"), ratio("KFQJFYBL"), ratio("LXZCBL")};
}

}  // namespace

// ---- The routines ------------------------------------------------------------------

bool PrepareLatDeductionItems()
{
    return guarded(&TDM::mysqlsrvrUpdate, [](TMySQLQuery &q) {
        run(q, QStringLiteral("DELETE FROM temp_tdfxmnsmx_fb"));

        // The parcels of every listed project, in the order of their bureau keys.
        q.SetSQL(QStringLiteral(
            "SELECT x.XMNM, t.TDMC, d.TDMJ AS LINKMJ, t.TDMJ, t.CRJ FROM bdcjzy_xm_tmp x "
            "JOIN bdc_bdctddyb d ON d.BDCXMNM = x.XMNM JOIN bdc_tddjb t ON t.TDNM = d.TDNM "
            "WHERE x.DTYZBJ = 1 ORDER BY t.TDBM_CZRQ_DS, t.TDBM_SBH_DS, t.TDNM, x.XMNM"));
        q.Open();
        std::map<QString, QList<LatParcel>> parcels;
        QStringList order;  // project of each parcel, in parcel order
        for (q.First(); !q.Eof(); q.Next()) {
            const QString xmnm = q.FieldByName(QStringLiteral("XMNM")).AsString();
            parcels[xmnm].append({q.FieldByName(QStringLiteral("TDMC")).AsString(), amountOf(q, "LINKMJ"), amountOf(q, "TDMJ"),
                                  amountOf(q, "CRJ")});
            order << xmnm;
        }

        std::map<QString, LatLand> land;
        for (const auto &[xmnm, list] : parcels)
            land[xmnm] = ComputeLatLand(list);

        const QStringList columns{QStringLiteral("XH"),     QStringLiteral("FLBM"),   QStringLiteral("ZSPMBM"),
                                  QStringLiteral("XMNM"),   QStringLiteral("FCLXBM"), QStringLiteral("FCLX"),
                                  QStringLiteral("KCXMBM"), QStringLiteral("KCXMMC"), QStringLiteral("BiLi"),
                                  QStringLiteral("MJ"),     QStringLiteral("JE")};
        QList<Row> rows;
        auto add = [&rows](const QString &xmnm, int code, const QString &name, const QString &share, const Money &amount) {
            rows.append({int(rows.size() + 1), 2, 0, xmnm, 0, QString(), code, name, share, QStringLiteral("0"), amount.toText()});
        };
        for (const auto &[xmnm, l] : land)
            add(xmnm, LatCode::LandPrice, QStringLiteral("      土地价款"), QStringLiteral("比例   "), l.landPrice);
        std::map<QString, int> next;
        for (const QString &xmnm : order) {
            const LatParcelRow &p = land[xmnm].parcels.at(next[xmnm]++);
            add(xmnm, LatCode::Parcel, p.name, p.shareText, p.amount);
        }
        for (const auto &[xmnm, l] : land)
            add(xmnm, LatCode::LandOther, QStringLiteral("其他费用"), QStringLiteral("0"), l.other);
        insertRows(q, QStringLiteral("temp_tdfxmnsmx_fb"), columns, rows);

        // The cost and area items that the code table keeps active.
        const QString items = QStringLiteral(
            "SET @I:=(SELECT IFNULL(MAX(XH),0) FROM temp_tdfxmnsmx_fb);"
            "INSERT INTO temp_tdfxmnsmx_fb (XH, FLBM, ZSPMBM, XMNM, FCLXBM, FCLX, KCXMBM, KCXMMC, BiLi, MJ, JE) "
            "SELECT @I + ROW_NUMBER() OVER (ORDER BY x.XMNM, k.KCXMBM), %1, 0, x.XMNM, 0, '', k.KCXMBM, k.KCXM, '0', 0, 0 "
            "FROM bdcjzy_xm_tmp x JOIN bm_kcxm k ON k.KCXMBM DIV 1000000 = 11 AND k.QYBJ = 1 AND %2 "
            "WHERE x.DTYZBJ = 1 ORDER BY x.XMNM, k.KCXMBM");
        run(q, items.arg(QStringLiteral("3"), QStringLiteral("k.KCXMBM >= 11010200 AND k.KCXMSX = 1")));
        run(q, items.arg(QStringLiteral("4"), QStringLiteral("k.KCXMSX = 2")));
    });
}

bool PrepareLatResults(const QString &cutOff)
{
    return guarded(&TDM::mysqlsrvrUpdate, [&cutOff](TMySQLQuery &q) {
        run(q, QStringLiteral(
                   "DELETE FROM temp_tdfxmnsmx_result_fb;"
                   "INSERT INTO temp_tdfxmnsmx_result_fb "
                   "(XH, XMNM, SRE, TDJK, ZJZMJ, KSMJ, YSMJ, KCE, ZZE, ZZL, SYSL, SSKCXS, YNSE, YYZSE, YBTSE, KCXMHJ) "
                   "SELECT ROW_NUMBER() OVER (ORDER BY d.XMNM), d.XMNM, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 "
                   "FROM (SELECT DISTINCT XMNM FROM temp_tdfxmnsmx_fb) d ORDER BY d.XMNM"));

        // Income and sold area per house up to the cut-off: valid real-estate
        // invoices, lines written while the house was for sale, and no pre-sale
        // invoice that a valid sale invoice has already replaced. A house paid
        // only in advance (nature below 30) with a positive total counts whole.
        // The lines are read in the invoices' order and summed per house on the
        // house key alone; the house, its project and the project's listing are
        // looked up once per house afterwards, not once per line. The replaced
        // pre-sale invoices are few: rather than every invoice being checked
        // against them, their lines are summed apart, from the take-overs, and
        // taken off each house's sums before the house's sums are judged.
        const QString amount = QStringLiteral("SUM(m.JE)");
        const QString soldArea = QStringLiteral("SUM(ABS(m.MJ) * CASE WHEN m.KXXZBM < 30 THEN 0 WHEN m.JE < 0 THEN -1 ELSE 1 END)");
        const QString counted = QStringLiteral(
            "z.ZFBJ = 0 AND z.XMLB < 200 AND z.CZRQ <= :CUTOFF AND IFNULL(z.zfrq, 99991231) > :CUTOFF AND m.FCSX = 1");
        const QString income = QStringLiteral(
                   "SELECT f.BDCXMNM AS XMNM, SUM(h.JE) AS SRE,"
                   "  SUM(h.XSMJ + CASE WHEN h.JE > 0 AND h.XSMJ = 0 THEN f.JZMJ ELSE 0 END) AS YSMJ"
                   " FROM (SELECT u.FCNM, SUM(u.JE) AS JE, SUM(u.XSMJ) AS XSMJ FROM ("
                   "   SELECT m.FCNM, %1 AS JE, %2 AS XSMJ"
                   "   FROM fp_bdc_zb z STRAIGHT_JOIN fp_bdc_pmmx m ON m.FPHM = z.FPHM AND m.FPBM = z.FPBM AND m.ZGBM = z.ZGBM"
                   "   WHERE %3 GROUP BY m.FCNM"
                   "  UNION ALL"
                   "   SELECT m.FCNM, -%1, -%2"
                   "   FROM (SELECT DISTINCT y.FPHM_YS, y.FPBM_YS, y.ZGBM_YS FROM bdc_yskzxsdyb y JOIN fp_bdc_zb s"
                   "     ON s.FPHM = y.FPHM_XS AND s.FPBM = y.FPBM_XS AND s.ZGBM = y.ZGBM_XS WHERE s.ZFBJ <> 1) r"
                   "   STRAIGHT_JOIN fp_bdc_zb z ON z.FPHM = r.FPHM_YS AND z.FPBM = r.FPBM_YS AND z.ZGBM = r.ZGBM_YS"
                   "   STRAIGHT_JOIN fp_bdc_pmmx m ON m.FPHM = z.FPHM AND m.FPBM = z.FPBM AND m.ZGBM = z.ZGBM"
                   "   WHERE %3 GROUP BY m.FCNM) u"
                   "  GROUP BY u.FCNM) h"
                   " JOIN bdc_fcdjb f ON f.FCNM = h.FCNM JOIN bdcjzy_xm_tmp x ON x.XMNM = f.BDCXMNM"
                   " WHERE x.DTYZBJ = 1"
                   " GROUP BY f.BDCXMNM")
                                 .arg(amount, soldArea, counted);
        setPerProject(q, income, {{QStringLiteral("CUTOFF"), cutOff}}, {QStringLiteral("SRE"), QStringLiteral("YSMJ")});

        run(q, QStringLiteral("UPDATE temp_tdfxmnsmx_result_fb r JOIN temp_tdfxmnsmx_fb t ON t.XMNM = r.XMNM AND t.KCXMBM = 11010100 "
                              "SET r.TDJK = t.JE"));
        run(q, QStringLiteral("UPDATE temp_tdfxmnsmx_result_fb r JOIN bdc_bdcxmdjb p ON p.BDCXMNM = r.XMNM "
                              "SET r.ZJZMJ = p.JZMJ, r.KSMJ = p.KSMJ"));

        // Tax pre-levied, whatever its date, except levies on an invoice that
        // carries a void line of a house for sale or a line of a sold house.
        // Those few saves are found once and the levies looked up against
        // them, rather than every levy looking its invoice and lines up: the
        // void invoices from the invoices, the sold houses' lines from the
        // lines (each only then looking its invoice up). The levies are summed
        // per project before the project's listing is looked up.
        const QString prelevied = QStringLiteral(
                   "SELECT g.XMNM, g.YYZSE FROM (SELECT c.XMNM, SUM(c.YZSJ) AS YYZSE FROM zs_bdc_fxmnsmx c"
                   "  LEFT JOIN (SELECT z.CZRQ, z.czybm, z.SBH FROM fp_bdc_zb z JOIN fp_bdc_pmmx m"
                   "     ON m.FPHM = z.FPHM AND m.FPBM = z.FPBM AND m.ZGBM = z.ZGBM WHERE z.ZFBJ <> 0 AND m.FCSX = 1"
                   "    UNION SELECT z.CZRQ, z.czybm, z.SBH FROM fp_bdc_pmmx m STRAIGHT_JOIN fp_bdc_zb z"
                   "     ON z.FPHM = m.FPHM AND z.FPBM = m.FPBM AND z.ZGBM = m.ZGBM WHERE m.FCSX = 2) e"
                   "   ON e.CZRQ = c.CZRQ AND e.czybm = c.CZYBM AND e.SBH = c.SBH"
                   "  WHERE c.XMLB < 200 AND c.ZSPMBM BETWEEN 1080000 AND 1089999 AND e.CZRQ IS NULL"
                   "  GROUP BY c.XMNM) g"
                   " JOIN bdcjzy_xm_tmp x ON x.XMNM = g.XMNM AND x.XMLBBM < 200 AND x.DTYZBJ = 1");
        setPerProject(q, prelevied, {}, {QStringLiteral("YYZSE")});
    });
}

bool CalcLatDeductions(bool keepEntered)
{
    return guarded(&TDM::mysqlsrvrUpdate, [keepEntered](TMySQLQuery &q) {
        const LatRatios ratios = readRatios();
        Projects projects = loadProjects(q);

        // Linked construction projects of the listed real-estate projects:
        // budgets of those not deleted, materials of all of them.
        const QString linked = QStringLiteral(
            "FROM bdcjzy_xm_tmp x JOIN bdc_jsxmdjb s ON s.BDCXMNM = x.XMNM JOIN bdc_jzxmdjb j ON j.JSXMNM = s.JSXMNM ");
        readSums(q,
                 QStringLiteral("SELECT x.XMNM, IFNULL(SUM(CASE WHEN j.XMZTBM <> 4 THEN j.XMYS END), 0) ") + linked
                     + QStringLiteral("WHERE x.XMLBBM < 200 GROUP BY x.XMNM"),
                 projects, [](ProjectRows &p, const Money &m) { p.project.constructionBudgets = m; });
        readSums(q,
                 QStringLiteral("SELECT x.XMNM, IFNULL(SUM(g.JE), 0) ") + linked
                     + QStringLiteral("LEFT JOIN zs_bdc_jgcmxb g ON g.JZXMNM = j.JZXMNM WHERE x.XMLBBM < 200 GROUP BY x.XMNM"),
                 projects, [](ProjectRows &p, const Money &m) { p.project.suppliedMaterials = m; });
        readSums(q,
                 QStringLiteral("SELECT f.BDCXMNM, SUM(f.JZMJ) FROM (SELECT DISTINCT XMNM FROM temp_tdfxmnsmx_fb) d "
                                "JOIN bdc_fcdjb f ON f.BDCXMNM = d.XMNM WHERE f.FCSX = 3 GROUP BY f.BDCXMNM"),
                 projects, [](ProjectRows &p, const Area &a) { p.project.ownUseArea = a; });

        QList<QPair<int, QStringList>> totals;
        for (auto &[xmnm, p] : projects) {
            CalcLatProject(p.project, ratios, keepEntered);
            if (p.resultId && p.project.result.deductionTotal != p.resultBefore.deductionTotal)
                totals.append({p.resultId, {p.project.result.deductionTotal.toText()}});
        }
        writeItems(q, projects);
        updateById(q, QStringLiteral("temp_tdfxmnsmx_result_fb"), {QStringLiteral("KCXMHJ")}, totals);
    });
}

bool AllocateLatDeductions(bool settlement)
{
    return guarded(&TDM::mysqlsrvrSelect, [settlement](TMySQLQuery &q) {
        Projects projects = loadProjects(q);
        QList<QPair<int, QStringList>> results;
        for (auto &[xmnm, p] : projects) {
            AllocateLatProject(p.project, settlement);
            if (!p.resultId)
                continue;
            const LatResult &r = p.project.result;
            results.append({p.resultId,
                            {r.deduction.toText(), r.addedValue.toText(), r.addedRate.toText(), r.taxRate.toText(),
                             r.quickDeduction.toText(), r.taxDue.toText(), r.balance.toText()}});
        }
        writeItems(q, projects);
        updateById(q, QStringLiteral("temp_tdfxmnsmx_result_fb"),
                   {QStringLiteral("KCE"), QStringLiteral("ZZE"), QStringLiteral("ZZL"), QStringLiteral("SYSL"),
                    QStringLiteral("SSKCXS"), QStringLiteral("YNSE"), QStringLiteral("YBTSE")},
                   results);
    });
}
