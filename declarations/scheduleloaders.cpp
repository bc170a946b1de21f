/*
 * Fills the edit buffers behind a tax declaration's main sheet and schedules by running SELECT
 * statements over work tables. A loader puts its statement together, often from the fragment
 * builders for income sums or main tax lines, and hands it with a buffer and a Kind to load, which
 * does the database work and the error handling. Statement texts can pass through several rounds
 * of QString::arg, and one "%1" must be left over for load to fill. The key filter at the end
 * stands apart: it decides from text, caret and key alone whether an amount editor takes a
 * keystroke.
 */
#include "scheduleloaders.h"

#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QVariant>

#include "clientdataset.h"
#include "datamodule.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"

namespace {

using Params = QList<QPair<QString, QVariant>>;

// Copying runs the statement twice and turns each non-null value into text; Direct runs it once
// and leaves the values to LoadFrom.
enum class Kind { Copying, Direct };

// Income sums of the work table's rows r, grouped by the columns given:
// s1 .. s12, one per income type, 0 for a type without rows.
QString incomeSums(const QString &groupBy, const QString &where)
{
    // For t = 3 the column reads CAST(SUM(IF(r.XMSRLXBM = 3, r.JE, 0)) AS DECIMAL(18, 2)) AS s3,
    // so a single grouped read turns the types into columns. sumOf refers to them by these names.
    QStringList sums;
    for (int t = 1; t <= 12; ++t)
        sums << QStringLiteral("CAST(SUM(IF(r.XMSRLXBM = %1, r.JE, 0)) AS DECIMAL(18, 2)) AS s%1").arg(t);
    // The outer parentheses make this a derived table; the callers give it the alias i, which
    // sumOf relies on.
    return QStringLiteral("(SELECT %1, %2 FROM bdc_fpdyb_tmp r WHERE %3 GROUP BY %1)")
        .arg(groupBy, sums.join(QStringLiteral(", ")), where);
}

// sum over the types, each 0 when the alias i has no row
QString sumOf(std::initializer_list<int> types)
{
    // {4, 5} gives "IFNULL(i.s4, 0) + IFNULL(i.s5, 0)" without outer parentheses. A statement that
    // subtracts the result must therefore write "- (%9)", or only the first type would be
    // subtracted and the others added.
    QStringList parts;
    for (int t : types)
        parts << QStringLiteral("IFNULL(i.s%1, 0)").arg(t);
    return parts.join(QStringLiteral(" + "));
}

// The statement of a loader holds "%1" for a condition: the copying loaders
// first open it with a false one to get the fields alone.
void load(TClientDataSet &ds, const QString &sql, const Params &params, Kind kind)
{
    // Without the data module there is no connection to ask, and the buffer keeps the rows it had.
    if (!DM)
        return;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    QString text;
    // text is declared outside the lambda so that the catch block can show the statement that was
    // running when the error came.
    auto open = [&](bool rows) {
        text = sql.arg(rows ? QStringLiteral("1 = 1") : QStringLiteral("1 = 0"));
        q.SetSQL(text);
        for (const auto &[name, value] : params)
            q.SetParam(name, value);
        q.Open();
    };
    try {
        if (kind == Kind::Direct) {
            open(true);
            ds.LoadFrom(q);
            return;
        }
        // The result without rows gives ds its fields. The second run has the same select list, so
        // column c of q belongs to names[c].
        open(false);
        ds.LoadFrom(q);
        open(true);
        const QStringList names = ds.FieldNames();
        for (q.First(); !q.Eof(); q.Next()) {
            ds.Append();
            for (int c = 0; c < names.size(); ++c) {
                // A null stays null instead of turning into an empty text.
                const TField f = q.Fields(c);
                ds.SetFieldValue(names[c], f.IsNull() ? QVariant() : QVariant(f.AsString()));
            }
            ds.Post();
        }
        ds.First();
    } catch (const DbError &e) {
        // Rows posted before the error go as well. Only DbError is handled here; another exception
        // passes on to the caller.
        ds.EmptyDataSet();
        ShowError(SqlErrorText(e.Number(), e.Message(), text));
    }
}

// A tax's main lines of the declaration with their project.
QString mainLinesOf(const QString &fields, int group, const QString &projects)
{
    // The DIV picks the item group: a ZSPMBM of 1080100 gives 108. fields must come with its own
    // markers already filled, because the next arg call takes the lowest marker left and would put
    // the group number there. The last call sets %4 to a literal "%1" for load. The inner join
    // drops a line without a project row, while a missing bm_zspm row only leaves the item name
    // null.
    return QStringLiteral("SELECT %1 FROM bm_hymb_tmp h JOIN bdcjzy_xm_tmp x ON x.XMNM = h.XMNM AND x.XMLBBM = h.XMLBBM "
                          "LEFT JOIN bm_zspm p ON p.ZSPMBM = h.ZSPMBM WHERE h.ZSPMBM DIV 10000 = %2 AND h.XH = h.ZSXH "
                          "AND h.DKDJBJ = 0%3 AND %4 ORDER BY h.XMNM, h.ZSPMBM, h.FCNM")
        .arg(fields)
        .arg(group)
        .arg(projects, QStringLiteral("%1"));
}

// An SR of 1234.56 at an SL of 0.05 gives 61.728 and so 61.73. A null in either factor makes the
// tax null.
const char *const kTaxOfLine = "CAST(ROUND(h.SR * h.SL, 2) AS DECIMAL(16, 2))";

}  // namespace

void LoadMainSheetRows(TClientDataSet &CxgAqy_ZHSBNS_DataSet)
{
    CxgAqy_ZHSBNS_DataSet.TableName = QStringLiteral("bdcjzy_zhsbzb_tmp");
    CxgAqy_ZHSBNS_DataSet.KeyFields = QStringList{QStringLiteral("ROWID")};
    // The parentheses around the OR are needed: AND binds tighter, so without them load's
    // condition would apply to the second half alone.
    load(CxgAqy_ZHSBNS_DataSet,
         QStringLiteral("SELECT * FROM bdcjzy_zhsbzb_tmp WHERE (DKDJBJ <> 1 OR (DKDJBJ = 1 AND sr > 0)) AND %1 "
                        "ORDER BY ZSPMBM, ROWID"),
         {}, Kind::Direct);
}

// The left join keeps a project without income rows, with zero sums. jzmj is the largest YSMJ
// among the project's lines, or the project's own YSMJ when there is none, and dj divides type 1
// income by it; NULLIF makes dj null for an area of 0. yssr is types 1, 2 and 3 less types 4, 5, 6
// and 10: with s1 = 1000, s2 = 500, s4 = 200 and s10 = 100, srhj is 1500 and yssr 1200.
void LoadSchedule1Rows()
{
    // The first arg call fills %1 to %9 in one go. The second takes the lowest markers left, %10
    // and %11, and puts a literal "%1" in the latter for load. Changing the number of arguments in
    // either call shifts the markers of the other.
    const QString sql =
        QStringLiteral(
            "SELECT x.XMMC AS xmmc, x.XMNM AS xmnm, IFNULL((SELECT MAX(l.YSMJ) FROM bm_hymb_tmp l WHERE l.XMNM = x.XMNM "
            "AND l.XMLBBM = x.XMLBBM), x.YSMJ) AS jzmj, IF(x.FLAG = 1, '√', '×') AS sbbj, "
            "CAST(IFNULL(i.s1, 0) / NULLIF(IFNULL((SELECT MAX(l.YSMJ) FROM bm_hymb_tmp l WHERE l.XMNM = x.XMNM "
            "AND l.XMLBBM = x.XMLBBM), x.YSMJ), 0) AS DECIMAL(18, 2)) AS dj, "
            "%1 AS xssr, 0 AS yskmj, 0 AS yksdj, %2 AS ysksr, %3 AS qtwkpsr, %4 AS srhj, %4 AS heiji, %5 AS yskzxs, "
            "%6 AS yskdsth, %7 AS FPZF, %8 AS BKFP, %4 - (%9) AS yssr "
            "FROM bdcjzy_xm_tmp x LEFT JOIN %10 i ON i.XMNM = x.XMNM AND i.XMLBBM = x.XMLBBM "
            "WHERE x.XMLBBM < 200 AND %11 ORDER BY x.XMNM")
            .arg(sumOf({1}), sumOf({2}), sumOf({3}), sumOf({1, 2, 3}), sumOf({4}), sumOf({5}), sumOf({6}), sumOf({10}),
                 sumOf({4, 5, 6, 10}))
            .arg(incomeSums(QStringLiteral("r.XMNM, r.XMLBBM"), QStringLiteral("r.XMLBBM < 200")), QStringLiteral("%1"));
    load(DM->CxgAqy_ZHSB_DataSet1, sql, {}, Kind::Copying);
}

// Starts from the income sums grouped by house, so a house without income is absent, and the inner
// join to bdc_fcdjb also drops sums whose FCNM is not registered there. The type and address
// tables are left-joined and cost no row. XMNM is bound inside the derived table, which keeps
// other projects out of the grouping.
void LoadSchedule11Rows(const QString &XMNM)
{
    const QString sql =
        QStringLiteral(
            "SELECT i.XMLBBM AS xmlbbm, i.XMNM AS xmnm, i.FCNM AS fcnm, t.FCLX AS fclx, f.FCLXBM AS fclxBM, "
            "f.DZBM AS dzbm, d.DZ AS dz, f.FH AS fh, f.JZMJ AS jzmj, "
            "CAST(i.s1 / NULLIF(f.JZMJ, 0) AS DECIMAL(18, 2)) AS dj, %1 AS xssr, %2 AS ysksr, %3 AS qtwkpsr, "
            "%3 AS qtwkpsrfalse, %4 AS srhj, %5 AS yskzxs, %6 AS yskdsth, %7 AS FPZF, %8 AS BKFP, %4 - (%9) AS yssr "
            "FROM %10 i JOIN bdc_fcdjb f ON f.FCNM = i.FCNM LEFT JOIN bm_fclx t ON t.FCLXBM = f.FCLXBM "
            "LEFT JOIN bm_dz d ON d.DZBM = f.DZBM WHERE %11 ORDER BY f.FH, i.FCNM")
            .arg(sumOf({1}), sumOf({2}), sumOf({3}), sumOf({1, 2, 3}), sumOf({4}), sumOf({5}), sumOf({6}), sumOf({10}),
                 sumOf({4, 5, 6, 10}))
            .arg(incomeSums(QStringLiteral("r.XMNM, r.XMLBBM, r.FCNM"), QStringLiteral("r.XMLBBM < 200 AND r.XMNM = :XMNM")),
                 QStringLiteral("%1"));
    load(DM->CxgAqy_ZHSB_DataSet1_1, sql, {{QStringLiteral("XMNM"), XMNM.trimmed()}}, Kind::Copying);
}

// srhj and yssr add up different types: srhj is 3, 7, 8 and 11, while yssr is 3, 7 and 8 less 6, 9
// and 10. With s7 = 1000, s11 = 300 and s6 = 100, srhj is 1300 and yssr 900. Types 8 and 9 have no
// column of their own. A FLAG other than 0 and 1 shows "√" here but "×" in schedule 1.
void LoadSchedule2Rows()
{
    // The materials and equipment totals are scalar subqueries: joined as tables, several such
    // rows would repeat the project's row.
    const QString sql =
        QStringLiteral(
            "SELECT x.XMNM AS xmnm, x.XMMC AS xmmc, IF(x.FLAG = 0, '×', '√') AS sbbj, %1 AS kpsr, %2 AS dkdjsr, "
            "CAST(IFNULL((SELECT SUM(g.JE) FROM jzy_jgc_tmp g WHERE g.JZXMNM = x.XMNM), 0) AS DECIMAL(18, 2)) AS jgcsr, "
            "%3 AS qtwkpsr, %4 AS srhj, "
            "CAST(IFNULL((SELECT SUM(s.SYJE) FROM jzy_sbkx_tmp s WHERE s.JZXMNM = x.XMNM), 0) AS DECIMAL(18, 2)) AS sbjk, "
            "%5 AS fpzf, %6 AS ykpdkdj, %7 AS bkfp, %8 - (%9) AS yssr, x.SFCZFBGC "
            "FROM bdcjzy_xm_tmp x JOIN %10 i ON i.XMNM = x.XMNM AND i.XMLBBM = x.XMLBBM "
            "WHERE x.XMLBBM = 200 AND %11 ORDER BY x.FLAG DESC, x.XMNM")
            .arg(sumOf({7}), sumOf({11}), sumOf({3}), sumOf({3, 7, 8, 11}), sumOf({6}), sumOf({12}), sumOf({10}),
                 sumOf({3, 7, 8}), sumOf({6, 9, 10}))
            .arg(incomeSums(QStringLiteral("r.XMNM, r.XMLBBM"), QStringLiteral("r.XMLBBM = 200")), QStringLiteral("%1"));
    TClientDataSet &ds = DM->CxgAqy_ZHSB_DataSet2;
    load(ds, sql, {}, Kind::Copying);
    ds.MergeChangeLog();
}

// The rows of exactly the project given: a save of these schedules deletes
// the project's rows that the grid no longer holds, so a row of another
// project must never be shown here.
void LoadSchedule21Rows(const QString &XMNM)
{
    // The project is left-joined, so a row without a matching project of type 200 still appears
    // with an empty name instead of being hidden and then lost at the save.
    load(DM->CxgAqy_ZHSB_DataSet2_1,
         QStringLiteral("SELECT s.JZXMNM AS xmnm, x.XMMC AS xmmc, s.GRSBMC AS grsbmc, s.FPDM AS fpdm, s.FPHM AS fphm, "
                        "s.GRRQ AS grrq, s.JE AS je, s.SYJE AS syje, s.JE - s.SYJE AS shenje, s.CZRQ AS czrq, "
                        "s.CZYBM AS czybm, s.SBH AS sbh, s.XH AS xh FROM jzy_sbkx_tmp s "
                        "LEFT JOIN bdcjzy_xm_tmp x ON x.XMNM = s.JZXMNM AND x.XMLBBM = 200 "
                        "WHERE s.JZXMNM = :XMNM AND %1 ORDER BY s.CZRQ, s.CZYBM, s.SBH, s.XH"),
         {{QStringLiteral("XMNM"), XMNM.trimmed()}}, Kind::Copying);
}

void LoadSchedule22Rows(const QString &XMNM)
{
    load(DM->CxgAqy_ZHSB_DataSet2_2,
         QStringLiteral("SELECT g.JZXMNM AS xmnm, x.XMMC AS xmmc, g.CLMC AS clmc, g.JE AS je, g.CZRQ, g.CZYBM, g.SBH, g.XH "
                        "FROM jzy_jgc_tmp g LEFT JOIN bdcjzy_xm_tmp x ON x.XMNM = g.JZXMNM AND x.XMLBBM = 200 "
                        "WHERE g.JZXMNM = :XMNM AND %1 ORDER BY g.CZRQ, g.CZYBM, g.SBH, g.XH"),
         {{QStringLiteral("XMNM"), XMNM.trimmed()}}, Kind::Direct);
}

void LoadSchedule3Rows()
{
    // bqynse and bqybytse both start as the line's computed tax; the one arg call fills both
    // markers.
    load(DM->CxgAqy_ZHSB_DataSet3,
         mainLinesOf(QStringLiteral("x.DTYZBJ AS dtyzbj, h.XMNM AS xmnm, x.XMMC AS xmmc, p.ZSPM AS zspm, h.DKDJBJ, "
                                    "h.XH AS xh, h.FCNM AS fcnm, h.XMLBBM AS xmlbbm, h.ZSPMBM AS zspmbm, h.SL AS sl, "
                                    "h.SR AS sr, %1 AS bqynse, %1 AS bqybytse")
                         .arg(QLatin1String(kTaxOfLine)),
                     108, QStringLiteral(" AND h.XMLBBM < 200")),
         {}, Kind::Copying);
}

void LoadSchedule4Rows()
{
    // The column named ysmj carries SR, the base of the tax, not YSMJ. With KSMJ = 300 and YSMJ =
    // 100, wsmj is 200 and bl 0.666667; a KSMJ of 0 gives a null bl.
    load(DM->CxgAqy_ZHSB_DataSet4,
         mainLinesOf(QStringLiteral("h.XMNM AS xmnm, x.XMMC AS xmmc, x.JZMJ AS kptdmj, h.KSMJ AS ksmj, "
                                    "h.KSMJ - h.YSMJ AS wsmj, "
                                    // the share is shown with six places, rounded once by the server
                                    "CAST((h.KSMJ - h.YSMJ) / NULLIF(h.KSMJ, 0) AS DECIMAL(20,6)) AS bl, "
                                    "h.SR AS ysmj, x.TDDJ AS tddj, h.SL AS sl, %1 AS ynse")
                         .arg(QLatin1String(kTaxOfLine)),
                     115, QStringLiteral(" AND h.XMLBBM < 200")),
         {}, Kind::Direct);
}

void LoadSchedule5Rows()
{
    // The empty project condition admits every XMLBBM, where schedules 3 and 4 stop below 200.
    load(DM->CxgAqy_ZHSB_DataSet5,
         mainLinesOf(QStringLiteral("h.XMNM AS xmnm, x.XMMC AS xmmc, h.XMLBBM AS xmlbbm, h.DKDJBJ, h.XH AS xh, "
                                    "h.FCNM AS fcnm, p.ZSPM AS zspm, h.ZSPMBM AS zspmbm, h.SL AS sl, h.SR AS sr, "
                                    "%1 AS bqynse, %1 AS bqybytse")
                         .arg(QLatin1String(kTaxOfLine)),
                     114, QString()),
         {}, Kind::Copying);
}

QChar FilterAmountKey(const QString &text, int caret, QChar key)
{
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    if (!digit && key != QChar(kBackspace) && key != QChar(kEnter) && key != QLatin1Char('.'))
        return QChar(0);
    // A second point is dropped wherever the caret stands.
    if (key == QLatin1Char('.'))
        return text.contains(QLatin1Char('.')) ? QChar(0) : key;
    // the point at p (1-based): the text from p on holds the point and the decimals
    const qsizetype p = text.indexOf(QLatin1Char('.')) + 1;
    // In "12.34" p is 3 and 5 - 3 + 1 = 3, so a digit at caret 3 or later is refused; "12.3" gives
    // 2 and takes one more. Before the point digits pass freely, since they add no decimals. p is
    // 0 when there is no point.
    if (digit && p > 0 && caret >= p && text.size() - p + 1 > 2)
        return QChar(0);
    return key;
}

QChar FilterAmountKey(QWidget *edit, QChar key)
{
    auto *line = qobject_cast<QLineEdit *>(edit);
    // For a null pointer or another kind of widget the text counts as empty, so only the kind of
    // key decides.
    return line ? FilterAmountKey(line->text(), line->cursorPosition(), key) : FilterAmountKey(QString(), 0, key);
}

