#include "issuequeries.h"

#include <QDate>
#include <QHeaderView>
#include <QDialog>
#include <QTableView>
#include <QTableWidget>

#include "formopeners.h"
#include "gridexport.h"

#include "mysqlquery.h"
#include "publicfunctions.h"

// ---- QueryRowsModel -----------------------------------------------------------

void QueryRowsModel::SetColumns(const QList<QueryColumn> &columns)
{
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

void QueryRowsModel::Load(TMySQLQuery &query)
{
    beginResetModel();
    fields_.clear();
    numeric_.clear();
    rows_.clear();
    const auto result = query.Result();
    for (int c = 0; c < query.FieldCount(); ++c) {
        fields_ << query.FieldName(c).toUpper();
        numeric_ << (result && result->columns[c].numeric);
    }
    for (query.First(); !query.Eof(); query.Next()) {
        QStringList row;
        row.reserve(fields_.size());
        for (int c = 0; c < fields_.size(); ++c)
            row << query.Fields(c).AsString();
        rows_ << row;
    }
    endResetModel();
}

void QueryRowsModel::Clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

bool QueryRowsModel::HasField(const QString &field) const { return fields_.contains(field.toUpper()); }

QString QueryRowsModel::Value(int row, const QString &field) const
{
    const int c = fields_.indexOf(field.toUpper());
    if (c < 0 || row < 0 || row >= rows_.size())
        return QString();
    return rows_[row][c];
}

Money QueryRowsModel::Sum(const QString &field) const
{
    Money sum;
    for (int r = 0; r < rows_.size(); ++r)
        sum += Money::parseOrZero(Value(r, field));
    return sum;
}

QString QueryRowsModel::FooterText(int column) const
{
    const QueryColumn &col = columns_.value(column);
    switch (col.footer) {
    case QueryColumn::Footer::None:
        return QString();
    case QueryColumn::Footer::Text:
        return col.footerText;
    case QueryColumn::Footer::Count:
        return col.footerText.arg(rows_.size());
    case QueryColumn::Footer::Sum: {
        // A column of counts (shown without decimals) keeps its sum whole.
        QString text = GroupedMoneyText(Sum(col.field));
        if (!col.amount && text.endsWith(QLatin1String(".00")))
            text.chop(3);
        return text;
    }
    }
    return QString();
}

QString QueryRowsModel::cellText(int row, int column) const
{
    const QueryColumn &col = columns_[column];
    const QString v = Value(row, col.field);
    if (col.amount && !v.isEmpty()) {
        Money m;
        if (Money::tryParse(v, m))
            return GroupedMoneyText(m);
    }
    if (col.rate && v.contains(QLatin1Char('.'))) {
        QString t = v;
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
        return t;
    }
    return v;
}

QStringList QueryRowsModel::ShownTitles() const
{
    QStringList out;
    for (const QueryColumn &c : columns_)
        if (!c.hidden)
            out << c.title;
    return out;
}

QList<QStringList> QueryRowsModel::ShownRows() const
{
    QList<QStringList> out;
    for (int r = 0; r < rows_.size(); ++r) {
        QStringList row;
        for (int c = 0; c < columns_.size(); ++c)
            if (!columns_[c].hidden)
                row << cellText(r, c);
        out << row;
    }
    return out;
}

int QueryRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_.size(); }
int QueryRowsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : columns_.size(); }

QVariant QueryRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return cellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columns_[index.column()].align | Qt::AlignVCenter);
    if (role == GridFieldValueRole) {
        const QueryColumn &col = columns_[index.column()];
        const int field = fields_.indexOf(col.field.toUpper());
        const QString v = Value(index.row(), col.field);
        if (field < 0 || v.isEmpty())
            return {};
        return col.amount || col.rate || numeric_.value(field) ? GridNumberValue(v) : QVariant(v);
    }
    return {};
}

QVariant QueryRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns_[section].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    if (role == GridDisplayFormatRole && columns_[section].amount)
        return QStringLiteral("#,##0.00");
    if (role == GridFieldValueRole)
        return !columns_[section].field.isEmpty();
    if (role == GridFieldNumericRole) {
        const QueryColumn &col = columns_[section];
        return col.amount || col.rate || numeric_.value(fields_.indexOf(col.field.toUpper()));
    }
    return {};
}

void SetUpQueryGrid(QTableView *grid, QueryRowsModel *model)
{
    if (grid->model() != model)
        grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    const auto &cols = model->Columns();
    for (int c = 0; c < cols.size(); ++c) {
        grid->setColumnHidden(c, cols[c].hidden);
        grid->setColumnWidth(c, cols[c].width);
    }
}

// ---- Invoice issuing query ---------------------------------------------------

namespace {

QVariant nullable(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The conditions every kind and mode shares, on the invoices of the alias.
// A null parameter leaves its condition out; the layer puts the values into
// the text, so the server folds "NULL IS NULL" away and keeps the indexes
// usable.
QString invoiceConditions(const QString &invoice)
{
    return QStringLiteral("%1.BLBJ = CASE WHEN :BLBJ = 2 THEN %1.BLBJ ELSE :BLBJ END "
                          "AND %1.CZRQ BETWEEN :QSRQ AND :ZZRQ "
                          "AND %1.FPHM BETWEEN :QSHM AND :ZZHM "
                          "AND (:CZYBM IS NULL OR %1.czybm = :CZYBM) ")
        .arg(invoice);
}

}  // namespace

namespace {

// The summary of every invoice of a long period. Every invoice is numbered
// in one narrow pass in number order (its number, kind, series, state and
// whether it passes the filters), and the lines of those that pass join the
// numbered invoices afterwards: summing the lines in the numbering pass kept
// a wide row per invoice in the numbering's work table, which the invoices
// of a unit's years made the server write to disk. An invoice with no line
// that passes (or no registered house) drops out, after the numbering.
QString wholeTableSummarySql(bool realEstate, const QString &lineFilter)
{
    QString passes = invoiceConditions(QStringLiteral("r"));
    if (!realEstate)
        passes += QStringLiteral("AND r.XMLB = 200 ");
    QString sql = QStringLiteral(
                      "SELECT z.FPBM, MIN(p.PJDM) AS PJDM, MIN(z.FPHM) AS S_NUM, MAX(z.FPHM) AS E_NUM, "
                      "MAX(z.FPHM) - MIN(z.FPHM) + 1 AS FS, CAST(SUM(m.JE) AS DECIMAL(20,2)) AS JE, b.PJMC, "
                      "IF(z.ZFBJ = 1, '作废', '正常') AS CLLX "
                      "FROM (SELECT r.FPHM, r.FPBM, r.ZGBM, r.ZFBJ, (%1) AS PASS, "
                      "CAST(r.FPHM AS SIGNED) - ROW_NUMBER() OVER (PARTITION BY r.ZFBJ, r.FPBM, r.ZGBM ORDER BY r.FPHM) "
                      "AS CC FROM FP_BDC_ZB r) z "
                      "STRAIGHT_JOIN FP_BDC_PMMX m ON m.FPHM = z.FPHM AND m.FPBM = z.FPBM AND m.ZGBM = z.ZGBM ")
                      .arg(passes);
    if (realEstate)
        sql += QStringLiteral("STRAIGHT_JOIN BDC_FCDJB f ON f.FCNM = m.FCNM ");
    sql += QStringLiteral(
        "STRAIGHT_JOIN bm_pzzgb p ON p.PJBM = z.FPBM AND p.PJZGBM = z.ZGBM AND p.PJLXBM = 1 "
        "STRAIGHT_JOIN bm_pjbm b ON b.PJBM = z.FPBM AND b.PJLX = 1 "
        "WHERE z.PASS AND ");
    sql += lineFilter;
    sql += QStringLiteral(" GROUP BY z.FPBM, z.ZGBM, b.PJMC, z.ZFBJ, z.CC "
                          "ORDER BY z.FPBM, z.ZGBM, z.ZFBJ, S_NUM");
    return sql;
}

// The invoices of a few weeks, a project or a house that pass the filters,
// with the sum of their lines that pass.
QString chosenInvoicesSql(bool realEstate, const QString &lineFilter, InvoiceQueryReach reach)
{
    // A few weeks come through the date index; a project or a house from its
    // houses or lines, the way the server finds cheapest.
    QString sql = QStringLiteral("SELECT z.FPHM, z.FPBM, z.ZGBM, z.ZFBJ, SUM(m.JE) AS JE FROM FP_BDC_ZB z ");
    if (reach == InvoiceQueryReach::ShortPeriod)
        sql += QStringLiteral("IGNORE INDEX (PRIMARY) ");
    sql += QStringLiteral("JOIN FP_BDC_PMMX m ON m.FPHM = z.FPHM AND m.FPBM = z.FPBM AND m.ZGBM = z.ZGBM ");
    if (realEstate)
        sql += QStringLiteral("JOIN BDC_FCDJB f ON f.FCNM = m.FCNM ");
    sql += QStringLiteral("WHERE ") + invoiceConditions(QStringLiteral("z"));
    sql += QStringLiteral("AND ") + lineFilter + QLatin1Char(' ');
    if (!realEstate)
        sql += QStringLiteral("AND z.XMLB = 200 ");
    sql += QStringLiteral("GROUP BY z.FPHM, z.FPBM, z.ZGBM");
    return sql;
}

// The summary of a few weeks, a project or a house. Numbering the whole table
// to find the runs of a few invoices read every invoice; but two chosen
// invoices of one state, kind and series lie in one run exactly when every
// number between them is taken in that state, kind and series, so only the
// numbers around the chosen invoices are read.
//
// A few weeks are a stretch of numbers, as forms are issued in order: the
// invoices of each kind and series between the period's smallest and largest
// number are numbered, and a run key taken from that numbering differs from
// the whole table's by the same count for every invoice of a state, kind and
// series, so it groups them alike. The chosen invoices lead the join: left to
// itself the server looked each of them up among the numbered ones by kind
// and series alone.
//
// A project's or a house's invoices lie far apart: each is checked against
// the chosen one below it. The numbers up to 64 below it are counted first: a
// gap among them ends the run, and mostly a run ends soon (a void invoice
// ends it). Only when those are all taken and the neighbour lies further down
// is the whole stretch counted. The counts join each invoice's own bounds
// ("range checked for each record"), so they are inner joins: the invoice
// itself is always among the numbers counted.
QString chosenSummarySql(bool realEstate, const QString &lineFilter, InvoiceQueryReach reach)
{
    const QString chosen = chosenInvoicesSql(realEstate, lineFilter, reach);
    const QString head = QStringLiteral(
        "SELECT c.FPBM, MIN(p.PJDM) AS PJDM, MIN(c.FPHM) AS S_NUM, MAX(c.FPHM) AS E_NUM, "
        "MAX(c.FPHM) - MIN(c.FPHM) + 1 AS FS, CAST(SUM(c.JE) AS DECIMAL(20,2)) AS JE, b.PJMC, "
        "IF(c.ZFBJ = 1, '作废', '正常') AS CLLX FROM ");
    const QString tail = QStringLiteral(
        "STRAIGHT_JOIN bm_pzzgb p ON p.PJBM = c.FPBM AND p.PJZGBM = c.ZGBM AND p.PJLXBM = 1 "
        "STRAIGHT_JOIN bm_pjbm b ON b.PJBM = c.FPBM AND b.PJLX = 1 "
        "GROUP BY c.FPBM, c.ZGBM, b.PJMC, c.ZFBJ, c.RUN "
        "ORDER BY c.FPBM, c.ZGBM, c.ZFBJ, S_NUM");
    if (reach == InvoiceQueryReach::ShortPeriod) {
        return head + QStringLiteral(
                   "(SELECT s.FPHM, s.FPBM, s.ZGBM, s.ZFBJ, s.JE, w.RUN FROM (%1) s "
                   "STRAIGHT_JOIN (SELECT r.FPHM, r.FPBM, r.ZGBM, "
                   "CAST(r.FPHM AS SIGNED) - ROW_NUMBER() OVER (PARTITION BY r.ZFBJ, r.FPBM, r.ZGBM ORDER BY r.FPHM) AS RUN "
                   "FROM (SELECT d.FPBM, d.ZGBM, MIN(d.FPHM) AS LO, MAX(d.FPHM) AS HI FROM FP_BDC_ZB d "
                   "IGNORE INDEX (PRIMARY) WHERE d.CZRQ BETWEEN :QSRQ AND :ZZRQ AND d.FPHM BETWEEN :QSHM AND :ZZHM "
                   "GROUP BY d.FPBM, d.ZGBM) o "
                   "STRAIGHT_JOIN FP_BDC_ZB r FORCE INDEX (PRIMARY) "
                   "ON r.FPHM BETWEEN o.LO AND o.HI AND r.FPBM = o.FPBM AND r.ZGBM = o.ZGBM) w "
                   "ON w.FPHM = s.FPHM AND w.FPBM = s.FPBM AND w.ZGBM = s.ZGBM) c ")
                          .arg(chosen)
            + tail;
    }
    const QString sameSeries = QStringLiteral("%1.FPBM = %2.FPBM AND %1.ZGBM = %2.ZGBM AND %1.ZFBJ = %2.ZFBJ");
    return head + QStringLiteral(
               // Each invoice that starts a run among the chosen ones opens
               // the next run number of its series.
               "(SELECT k.FPHM, k.FPBM, k.ZGBM, k.ZFBJ, k.JE, "
               "SUM(IF(k.LONGCHECK, k.TAKEN <> k.FPHM - k.PREV + 1, k.NEWRUN)) "
               "OVER (PARTITION BY k.ZFBJ, k.FPBM, k.ZGBM ORDER BY k.FPHM ROWS UNBOUNDED PRECEDING) AS RUN "
               // The whole stretch down to the neighbour, where still open.
               "FROM (SELECT h.FPHM, h.FPBM, h.ZGBM, h.ZFBJ, h.JE, h.PREV, h.NEWRUN, h.LONGCHECK, COUNT(*) AS TAKEN "
               "FROM (SELECT n.FPHM, n.FPBM, n.ZGBM, n.ZFBJ, n.JE, n.PREV, "
               "n.PREV IS NULL OR (COUNT(*) <> n.FPHM - n.PREV + 1 AND (n.FPHM - n.PREV <= 64 OR COUNT(*) < 65)) "
               "AS NEWRUN, "
               "n.FPHM - n.PREV > 64 AND COUNT(*) = 65 AS LONGCHECK "
               // The numbers taken up to 64 below each invoice.
               "FROM (SELECT s.FPHM, s.FPBM, s.ZGBM, s.ZFBJ, s.JE, "
               "LAG(s.FPHM) OVER (PARTITION BY s.ZFBJ, s.FPBM, s.ZGBM ORDER BY s.FPHM) AS PREV FROM (%1) s) n "
               "STRAIGHT_JOIN FP_BDC_ZB x FORCE INDEX (PRIMARY) "
               "ON x.FPHM BETWEEN GREATEST(IFNULL(n.PREV, n.FPHM), n.FPHM - 64) AND n.FPHM AND %2 "
               "GROUP BY n.FPHM, n.FPBM, n.ZGBM) h "
               "STRAIGHT_JOIN FP_BDC_ZB y FORCE INDEX (PRIMARY) "
               "ON y.FPHM BETWEEN IF(h.LONGCHECK, h.PREV, h.FPHM) AND h.FPHM AND %3 "
               "GROUP BY h.FPHM, h.FPBM, h.ZGBM) k) c ")
                      .arg(chosen, sameSeries.arg(QStringLiteral("x"), QStringLiteral("n")),
                           sameSeries.arg(QStringLiteral("y"), QStringLiteral("h")))
        + tail;
}

}  // namespace

QString InvoiceQuerySql(InvoiceQueryMode mode, InvoiceKind kind, InvoiceQueryReach reach)
{
    const bool realEstate = kind == InvoiceKind::RealEstate;
    // The project and house filters test each line.
    const QString lineFilter = realEstate
        ? QStringLiteral("(:XMNM IS NULL OR f.BDCXMNM = :XMNM) AND (:FCNM IS NULL OR m.FCNM = :FCNM)")
        : QStringLiteral("(:XMNM IS NULL OR m.xmnm = :XMNM)");
    QString sql;
    if (mode == InvoiceQueryMode::Summary) {
        // Runs of consecutive numbers: within one invoice state (normal, void,
        // pre-sale), kind and series, numbers without a gap share fphm minus
        // their row number. The runs are formed over the whole table, before
        // the filters, and grouped by that state too: a pre-sale run shows as
        // "正常" like a normal one but must never join it.
        if (reach == InvoiceQueryReach::WholeTable)
            return wholeTableSummarySql(realEstate, lineFilter);
        return chosenSummarySql(realEstate, lineFilter, reach);
    }

    // One row per invoice and payer. The lines that pass are summed per
    // invoice first, in a narrow pass that carries the invoice's own fields
    // along, and the wide texts join the result afterwards: grouping the wide
    // rows made the server spill a work table of every line to disk. Payers
    // that share one identity on an invoice count as one row carrying their
    // lines' sum once per payer, and the first of them names it.
    QString lines = QStringLiteral(
        "(SELECT z.FPHM, z.FPBM, z.ZGBM, MIN(z.CZRQ) AS CZRQ, MIN(z.ZFBJ) AS ZFBJ, "
        "MIN(m.KXXZBM) AS KXXZBM, SUM(m.JE) AS JE, ");
    lines += realEstate ? QStringLiteral("MIN(f.FH) AS FH, MIN(f.BDCXMNM) AS XMNM ")
                        : QStringLiteral("MIN(m.JSXMBM) AS JSXMBM, MIN(m.xmnm) AS XMNM ");
    lines += QStringLiteral("FROM FP_BDC_ZB z ");
    // A long period is summed in number order without a work table; a short
    // one reads its few invoices through the date index and groups them in
    // memory; a chosen project or house leaves the way in to the server, which
    // starts from the project's houses or lines when they are the fewer.
    const char *join = "STRAIGHT_JOIN ";
    if (reach == InvoiceQueryReach::WholeTable)
        lines += QStringLiteral("FORCE INDEX (PRIMARY) ");
    else if (reach == InvoiceQueryReach::ShortPeriod)
        lines += QStringLiteral("IGNORE INDEX (PRIMARY) ");
    else
        join = "JOIN ";
    lines += QLatin1String(join)
        + QStringLiteral("FP_BDC_PMMX m ON m.FPHM = z.FPHM AND m.FPBM = z.FPBM AND m.ZGBM = z.ZGBM ");
    if (realEstate)
        lines += QLatin1String(join) + QStringLiteral("BDC_FCDJB f ON f.FCNM = m.FCNM ") + QLatin1String(join)
            + QStringLiteral("BDC_BDCXMDJB x ON x.BDCXMNM = f.BDCXMNM ");
    else
        lines += QLatin1String(join) + QStringLiteral("BDC_JZXMDJB x ON x.JZXMNM = m.xmnm ");
    lines += QStringLiteral("WHERE ") + invoiceConditions(QStringLiteral("z"));
    lines += QStringLiteral("AND ") + lineFilter + QStringLiteral(" GROUP BY z.FPHM, z.FPBM, z.ZGBM) g ");

    const QString payerJoins = QStringLiteral(
        "JOIN fp_bdc_jyfxx j ON j.FPHM = g.FPHM AND j.FPBM = g.FPBM AND j.ZGBM = g.ZGBM AND j.FKFBJ = 1 ")
        + (realEstate ? QStringLiteral("JOIN BDC_BDCXMDJB x ON x.BDCXMNM = g.XMNM ")
                      : QStringLiteral("JOIN BDC_JZXMDJB x ON x.JZXMNM = g.XMNM "))
        + QStringLiteral(
            "JOIN bm_pzzgb p ON p.PJBM = g.FPBM AND p.PJZGBM = g.ZGBM AND p.PJLXBM = 1 "
            "JOIN bm_pjbm b ON b.PJBM = g.FPBM AND b.PJLX = 1 "
            "LEFT JOIN bdc_zrrxxb r ON r.ZJH = j.ZJH_FKF AND r.ZJLXBM = j.ZJLXBM_FKF "
            "LEFT JOIN bdc_swdjzb s ON s.QYNM = j.QYNM_FKF "
            "WHERE (:QYNM IS NULL OR IFNULL(j.QYNM_FKF, '') = :QYNM) "
            "AND (:ZJH IS NULL OR IFNULL(j.ZJH_FKF, '') = :ZJH) "
            "AND (:ZJLXBM IS NULL OR IFNULL(j.ZJLXBM_FKF, '') = :ZJLXBM) ");

    // The switch is written as a comment that only MariaDB runs: a MySQL
    // server reads the plain statement.
    sql = QStringLiteral("/*M!SET STATEMENT optimizer_switch='split_materialized=off' FOR */ ");
    // Each payer row finds its namesakes on the invoice by key, which needs
    // no work table over the payer rows: grouping them by identity kept a
    // wide row per payer in a work table that a month of a large unit made
    // the server write to disk. One look-up counts the namesakes and tells
    // whether one of them comes first; such a row has no amount and is left
    // out (the lines of an invoice always have one).
    sql += QStringLiteral("SELECT g.KXXZBM, g.CZRQ, ");
    sql += realEstate ? QStringLiteral("x.BDCXMMC, x.BDCXMNM, g.FH, ") : QStringLiteral("x.JZXMMC, x.JZXMNM, ");
    sql += QStringLiteral(
        "g.FPHM, g.ZGBM, g.FPBM, j.MC AS FKFMC, "
        "IF(IFNULL(j.QYNM_FKF, '') IN ('', '0'), r.XM, s.QYMC) AS FKFMC1, "
        "IF(IFNULL(j.QYNM_FKF, '') IN ('', '0'), r.ZJH, s.NSRSBH) AS FKFBM, "
        "p.PJDM, g.FPHM AS S_NUM, g.FPHM AS E_NUM, 1 AS FS, "
        "CAST(g.JE * (SELECT IF(MIN(d.XH) < j.XH, NULL, COUNT(*)) FROM fp_bdc_jyfxx d WHERE d.FPHM = j.FPHM "
        "AND d.FPBM = j.FPBM AND d.ZGBM = j.ZGBM AND d.FKFBJ = 1 AND d.ZJH_FKF <=> j.ZJH_FKF "
        "AND d.ZJLXBM_FKF <=> j.ZJLXBM_FKF AND d.QYNM_FKF <=> j.QYNM_FKF) AS DECIMAL(20,2)) AS JE, b.PJMC, "
        "IF(g.ZFBJ = 1, '作废', '正常') AS CLLX, ");
    sql += realEstate ? QStringLiteral("IF(g.KXXZBM >= 30, '销售款', '预售款') AS KXXZ ")
                      : QStringLiteral("CASE g.JSXMBM WHEN 1 THEN '材料款' WHEN 2 THEN '人工费' "
                                       "WHEN 3 THEN '工程款' ELSE '其他' END AS JSXM ");
    sql += QStringLiteral("FROM ") + lines + payerJoins;
    sql += QStringLiteral("HAVING JE IS NOT NULL ORDER BY g.CZRQ, g.FPBM, g.ZGBM, g.FPHM, j.XH");
    return sql;
}

QList<QueryColumn> InvoiceQueryColumns(InvoiceQueryMode mode, InvoiceKind kind)
{
    using A = Qt::Alignment;
    const QList<QueryColumn> common = {
        {QStringLiteral("PJDM"), QStringLiteral("发票代码"), 90, A(Qt::AlignRight)},
        {QStringLiteral("PJMC"), QStringLiteral("发票名称"), 200, A(Qt::AlignLeft)},
        {QStringLiteral("CLLX"), QStringLiteral("处理类型"), 55, A(Qt::AlignHCenter)},
        {QStringLiteral("FS"), QStringLiteral("份数"), 50, A(Qt::AlignHCenter)},
        {QStringLiteral("S_NUM"), QStringLiteral("开始号码"), 80, A(Qt::AlignLeft)},
        {QStringLiteral("E_NUM"), QStringLiteral("结束号码"), 80, A(Qt::AlignLeft)},
        {QStringLiteral("JE"), QStringLiteral("金额"), 85, A(Qt::AlignRight), true},
    };
    if (mode == InvoiceQueryMode::Summary)
        return common;
    QList<QueryColumn> cols;
    if (kind == InvoiceKind::RealEstate) {
        cols << QueryColumn{QStringLiteral("BDCXMMC"), QStringLiteral("项目名称"), 120, A(Qt::AlignLeft)}
             << QueryColumn{QStringLiteral("FH"), QStringLiteral("房号"), 90, A(Qt::AlignLeft)};
    } else {
        cols << QueryColumn{QStringLiteral("JZXMMC"), QStringLiteral("项目名称"), 120, A(Qt::AlignLeft)};
    }
    cols << QueryColumn{QStringLiteral("FKFMC"), QStringLiteral("付款方名称"), 80, A(Qt::AlignLeft)}
         << QueryColumn{QStringLiteral("FKFBM"), QStringLiteral("付款方编码"), 90, A(Qt::AlignRight)};
    cols << common;
    cols << QueryColumn{QStringLiteral("CZRQ"), QStringLiteral("开票日期"), 80, A(Qt::AlignHCenter)};
    if (kind == InvoiceKind::RealEstate)
        cols << QueryColumn{QStringLiteral("KXXZ"), QStringLiteral("款项性质"), 80, A(Qt::AlignHCenter)};
    else
        cols << QueryColumn{QStringLiteral("JSXM"), QStringLiteral("结算项目"), 80, A(Qt::AlignHCenter)};
    return cols;
}

InvoiceQueryReach InvoiceQueryReachFor(InvoiceKind kind, const InvoiceQueryFilter &filter)
{
    if (!filter.projectKey.isEmpty() || (kind == InvoiceKind::RealEstate && !filter.houseKey.isEmpty()))
        return InvoiceQueryReach::ProjectOrHouse;
    const QDate from = QDate::fromString(QString::number(filter.dateFrom), QStringLiteral("yyyyMMdd"));
    const QDate to = QDate::fromString(QString::number(filter.dateTo), QStringLiteral("yyyyMMdd"));
    if (from.isValid() && to.isValid() && from.daysTo(to) <= 62)
        return InvoiceQueryReach::ShortPeriod;
    return InvoiceQueryReach::WholeTable;
}

void PrepareInvoiceQuery(TMySQLQuery &query, InvoiceQueryMode mode, InvoiceKind kind, const InvoiceQueryFilter &filter)
{
    query.Close();
    query.SetSQL(InvoiceQuerySql(mode, kind, InvoiceQueryReachFor(kind, filter)));
    query.SetParam(QStringLiteral("BLBJ"), filter.blbj);
    query.SetParam(QStringLiteral("QSRQ"), filter.dateFrom);
    query.SetParam(QStringLiteral("ZZRQ"), filter.dateTo);
    // Only digits reach the edits; a number compares as a number.
    query.SetParam(QStringLiteral("QSHM"), filter.numberFrom.isEmpty() ? qint64(0) : filter.numberFrom.toLongLong());
    query.SetParam(QStringLiteral("ZZHM"),
                   filter.numberTo.isEmpty() ? qint64(2099999999) : filter.numberTo.toLongLong());
    query.SetParam(QStringLiteral("CZYBM"), nullable(filter.operatorCode));
    query.SetParam(QStringLiteral("XMNM"), nullable(filter.projectKey));
    if (kind == InvoiceKind::RealEstate)
        query.SetParam(QStringLiteral("FCNM"), nullable(filter.houseKey));
    if (mode == InvoiceQueryMode::Detail) {
        query.SetParam(QStringLiteral("QYNM"), nullable(filter.payerQynm));
        query.SetParam(QStringLiteral("ZJH"), nullable(filter.payerZjh));
        query.SetParam(QStringLiteral("ZJLXBM"), nullable(filter.payerZjlxbm));
    }
}

int MarkInvoiceForReupload(TMySQLQuery &query, const QString &fphm, const QString &fpbm, const QString &zgbm)
{
    query.Close();
    query.SetSQL(QStringLiteral("Update FP_BDC_ZB SET CSBJ=:CSBJ WHERE FPHM=:FPHM AND FPBM=:FPBM AND ZGBM=:ZGBM;"));
    query.SetParam(QStringLiteral("CSBJ"), QStringLiteral("2"));
    query.SetParam(QStringLiteral("FPHM"), fphm);
    query.SetParam(QStringLiteral("FPBM"), fpbm);
    query.SetParam(QStringLiteral("ZGBM"), zgbm);
    query.ExecSQL();
    if (query.RowsAffected() > 0)
        return int(query.RowsAffected());
    // The server counts changed rows only: an invoice already marked is
    // found, not missing.
    query.SetSQL(QStringLiteral("SELECT COUNT(*) FROM FP_BDC_ZB WHERE FPHM=:FPHM AND FPBM=:FPBM AND ZGBM=:ZGBM"));
    query.SetParam(QStringLiteral("FPHM"), fphm);
    query.SetParam(QStringLiteral("FPBM"), fpbm);
    query.SetParam(QStringLiteral("ZGBM"), zgbm);
    query.Open();
    return query.Fields(0).AsInteger();
}

// ---- House stock ---------------------------------------------------------------

namespace {

// A house with its sales amount: the sum of its lines on invoices that are
// not void (NULL when there is none). Cancelled houses are left out: a house
// is in force with the open date or with none (0), as the invoice's house
// pick and the ledger read it, so the stock counts every house they offer. The
// houses are grouped, so that each sum is worked out once: as a sub-select
// the server worked it out again for every column that reads it.
const char *kHouseSales =
    "(SELECT f.FCNM, MIN(f.BDCXMNM) AS BDCXMNM, MIN(f.FCLXBM) AS FCLXBM, MIN(f.DZBM) AS DZBM, MIN(f.FH) AS FH, "
    "MIN(f.JZMJ) AS JZMJ, SUM(IF(v.FPHM IS NULL, NULL, m.JE)) AS XSJE "
    "FROM BDC_FCDJB f LEFT JOIN FP_BDC_PMMX m ON m.FCNM = f.FCNM "
    "LEFT JOIN FP_BDC_ZB v ON v.FPHM = m.FPHM AND v.FPBM = m.FPBM AND v.ZGBM = m.ZGBM AND v.ZFBJ = 0 "
    "WHERE (f.ZXRQ >= 99991231 OR f.ZXRQ = 0) %1 GROUP BY f.FCNM) h ";

}  // namespace

QString ProjectStockSql()
{
    return QStringLiteral(
               "SELECT x.BDCXMNM, x.BDCXMMC, '征收情况' AS ZSQK, COUNT(*) AS KSTS, MAX(x.KSMJ) AS KSMJ, "
               "SUM(IFNULL(h.XSJE, 0) > 0) AS YSTS, SUM(IF(IFNULL(h.XSJE, 0) > 0, h.JZMJ, 0)) AS YSMJ, "
               "SUM(IFNULL(h.XSJE, 0)) AS XSJE, SUM(IFNULL(h.XSJE, 0) <= 0) AS KCTS, "
               "SUM(IFNULL(h.XSJE, 0) <= 0) AS CLTS, SUM(IF(IFNULL(h.XSJE, 0) > 0, 0, h.JZMJ)) AS CLMJ "
               "FROM BDC_BDCXMDJB x JOIN ")
        + QString::fromLatin1(kHouseSales).arg(QString())
        + QStringLiteral("ON h.BDCXMNM = x.BDCXMNM WHERE x.XMZTBM <> 4 "
                         "GROUP BY x.BDCXMMC, x.BDCXMNM ORDER BY x.BDCXMMC");
}

QString HouseTypeStockSql()
{
    return QStringLiteral(
               "SELECT t.FCLX, COUNT(*) AS KSTS, SUM(h.JZMJ) AS KSMJ, "
               "SUM(IFNULL(h.XSJE, 0) > 0) AS YSTS, SUM(IF(IFNULL(h.XSJE, 0) > 0, h.JZMJ, 0)) AS YSMJ, "
               "SUM(IFNULL(h.XSJE, 0)) AS XSJE, "
               "CAST(IF(SUM(IF(IFNULL(h.XSJE, 0) > 0, h.JZMJ, 0)) > 0, "
               "SUM(IFNULL(h.XSJE, 0)) / SUM(IF(IFNULL(h.XSJE, 0) > 0, h.JZMJ, 0)), 0) AS DECIMAL(20,2)) AS XSJJ, "
               "SUM(IFNULL(h.XSJE, 0) <= 0) AS CLTS, SUM(IF(IFNULL(h.XSJE, 0) > 0, 0, h.JZMJ)) AS CLMJ, t.FCLXBM "
               "FROM ")
        + QString::fromLatin1(kHouseSales).arg(QStringLiteral("AND f.BDCXMNM = :BDCXMNM"))
        + QStringLiteral("JOIN BM_FCLX t ON t.FCLXBM = h.FCLXBM GROUP BY t.FCLXBM, t.FCLX ORDER BY t.FCLXBM");
}

QString HouseListSql()
{
    return QStringLiteral("SELECT * FROM (SELECT h.FCNM, d.DZ, h.FH, h.JZMJ, "
                          "IF(IFNULL(h.XSJE, 0) > 0, '已售', '未售') AS XSBJ, h.XSJE FROM ")
        + QString::fromLatin1(kHouseSales).arg(QStringLiteral("AND f.BDCXMNM = :BDCXMNM AND f.FCLXBM = :FCLXBM"))
        + QStringLiteral("LEFT JOIN BM_DZ d ON d.DZBM = h.DZBM) s "
                         "WHERE s.FH LIKE :FH ESCAPE '!' AND (:XSBJ IS NULL OR s.XSBJ = :XSBJ) ORDER BY s.DZ, s.FH");
}

QString ContainsPattern(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('!'), QStringLiteral("!!"));
    t.replace(QLatin1Char('%'), QStringLiteral("!%"));
    t.replace(QLatin1Char('_'), QStringLiteral("!_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

QList<QueryColumn> ProjectStockColumns()
{
    using F = QueryColumn::Footer;
    const auto num = Qt::Alignment(Qt::AlignRight);
    return {
        {QStringLiteral("BDCXMMC"), QStringLiteral("项目名称"), 200, Qt::AlignLeft, false, F::Text, QStringLiteral("合计")},
        {QStringLiteral("KSTS"), QStringLiteral("可售套数"), 80, num, false, F::Sum},
        {QStringLiteral("KSMJ"), QStringLiteral("可售面积"), 100, num, true, F::Sum},
        {QStringLiteral("YSTS"), QStringLiteral("已售套数"), 80, num, false, F::Sum},
        {QStringLiteral("YSMJ"), QStringLiteral("已售面积"), 100, num, true, F::Sum},
        {QStringLiteral("XSJE"), QStringLiteral("销售金额"), 110, num, true, F::Sum},
        {QStringLiteral("CLTS"), QStringLiteral("存量套数"), 80, num, false, F::Sum},
        {QStringLiteral("CLMJ"), QStringLiteral("存量面积"), 100, num, true, F::Sum},
        {QStringLiteral("BDCXMNM"), QString(), 0, Qt::AlignLeft, false, F::None, QString(), true},
    };
}

QList<QueryColumn> HouseTypeStockColumns()
{
    using F = QueryColumn::Footer;
    const auto num = Qt::Alignment(Qt::AlignRight);
    return {
        {QStringLiteral("FCLX"), QStringLiteral("房产类型"), 120, Qt::AlignLeft, false, F::Text, QStringLiteral("合计")},
        {QStringLiteral("KSTS"), QStringLiteral("可售套数"), 80, num, true, F::Sum},
        {QStringLiteral("KSMJ"), QStringLiteral("可售面积"), 90, num, true},
        {QStringLiteral("YSTS"), QStringLiteral("已售套数"), 80, num, true, F::Sum},
        {QStringLiteral("YSMJ"), QStringLiteral("已售面积"), 90, num, true},
        {QStringLiteral("XSJE"), QStringLiteral("销售金额"), 110, num, true, F::Sum},
        {QStringLiteral("XSJJ"), QStringLiteral("销售均价"), 80, num, true},
        {QStringLiteral("CLTS"), QStringLiteral("存量套数"), 80, num, true},
        {QStringLiteral("CLMJ"), QStringLiteral("存量面积"), 90, num, true, F::Sum},
        {QStringLiteral("FCLXBM"), QString(), 0, Qt::AlignLeft, false, F::None, QString(), true},
    };
}

QList<QueryColumn> HouseListColumns()
{
    using F = QueryColumn::Footer;
    return {
        {QStringLiteral("DZ"), QStringLiteral("房屋坐落"), 220, Qt::AlignLeft, false, F::Text, QStringLiteral("合计")},
        {QStringLiteral("FH"), QStringLiteral("房号"), 100, Qt::AlignLeft, false, F::Count, QStringLiteral("%1套")},
        {QStringLiteral("JZMJ"), QStringLiteral("面积"), 90, Qt::AlignRight, true, F::Sum},
        {QStringLiteral("XSBJ"), QStringLiteral("状态"), 60, Qt::AlignHCenter},
        {QStringLiteral("XSJE"), QStringLiteral("已收房款"), 110, Qt::AlignRight, true, F::Sum},
    };
}

// ---- Tax receipts -------------------------------------------------------------

ReceiptNumberFilter ParseReceiptNumber(const QString &text)
{
    ReceiptNumberFilter f;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return f;
    f.set = true;
    bool ok = false;
    f.value = t.toLongLong(&ok);
    f.valid = ok && f.value >= 0;
    return f;
}

QString ReceiptListSql()
{
    return QStringLiteral(
        "SELECT A.KPRQ, A.SPH, A.PZBM, A.ZGBM, MIN(pj.PJMC) AS PJMC, MIN(z.PJZGMC) AS PJZGMC, "
        "MIN(zb.JZXMMC) AS ZBMC, MIN(fb.JZXMMC) AS FBMC, CAST(SUM(A.YZSJ) AS DECIMAL(20,2)) AS DKSJ, "
        "IF(MAX(IFNULL(A.ZT, 0)) = 1, '作废', '正常') AS ZFBJ, "
        "IF(IFNULL(B.CSBJ, 2) <> 2 OR A.CSBJ <> 2, '已传送', '未传送') AS SCBJ "
        "FROM BDC_KJBGB A "
        "LEFT JOIN BDC_KP B ON B.SPH = A.SPH AND B.PZBM = A.PZBM AND B.ZGBM = A.ZGBM AND B.KPXH = A.XH "
        "LEFT JOIN BDC_JZXMDJB zb ON zb.JZXMNM = A.ZBGCNM "
        "LEFT JOIN BDC_JZXMDJB fb ON fb.JZXMNM = A.FBGCNM "
        "LEFT JOIN BM_PJBM pj ON pj.PJLX = 2 AND pj.PJBM = A.PZBM "
        "LEFT JOIN BM_PZZGB z ON z.PJLXBM = 2 AND z.PJBM = A.PZBM AND z.PJZGBM = A.ZGBM "
        "WHERE A.KPRQ BETWEEN :QSRQ AND :ZZRQ "
        "AND (:ZBGCNM IS NULL OR A.ZBGCNM = :ZBGCNM) AND (:FBGCNM IS NULL OR A.FBGCNM = :FBGCNM) "
        "AND (:SPH IS NULL OR A.SPH = :SPH) "
        "GROUP BY A.FBGCNM, A.ZBGCNM, A.KPRQ, A.SPH, A.PZBM, A.ZGBM, SCBJ "
        "ORDER BY A.KPRQ, A.SPH");
}

void PrepareReceiptQuery(TMySQLQuery &query, const ReceiptQueryFilter &filter)
{
    query.Close();
    query.SetSQL(ReceiptListSql());
    query.SetParam(QStringLiteral("QSRQ"), filter.dateFrom);
    query.SetParam(QStringLiteral("ZZRQ"), filter.dateTo);
    query.SetParam(QStringLiteral("ZBGCNM"), nullable(filter.mainProject));
    query.SetParam(QStringLiteral("FBGCNM"), nullable(filter.subProject));
    if (!filter.number.set)
        query.SetParam(QStringLiteral("SPH"), QVariant());
    else  // a number no receipt can carry matches nothing
        query.SetParam(QStringLiteral("SPH"), filter.number.valid ? filter.number.value : qint64(-1));
}

QList<QueryColumn> ReceiptListColumns()
{
    return {
        {QStringLiteral("KPRQ"), QStringLiteral("开票日期"), 70, Qt::AlignHCenter},
        {QStringLiteral("SPH"), QStringLiteral("税票号码"), 90, Qt::AlignHCenter},
        {QStringLiteral("PJMC"), QStringLiteral("税票名称"), 140, Qt::AlignLeft},
        {QStringLiteral("PJZGMC"), QStringLiteral("字规"), 110, Qt::AlignLeft},
        {QStringLiteral("ZBMC"), QStringLiteral("总包项目"), 119, Qt::AlignLeft},
        {QStringLiteral("FBMC"), QStringLiteral("分包项目"), 140, Qt::AlignLeft},
        {QStringLiteral("DKSJ"), QStringLiteral("代扣代缴金额"), 88, Qt::AlignRight, true},
        {QStringLiteral("ZFBJ"), QStringLiteral("作废标记"), 55, Qt::AlignHCenter},
        {QStringLiteral("SCBJ"), QStringLiteral("上传标记"), 50, Qt::AlignHCenter},
    };
}

QString ReceiptViewSql()
{
    return QStringLiteral(
        "SELECT A.ZT, A.KPRQ, A.SPH, s.NSRSBH, s.QYMC, s.DZ, c.ZCLX, w.SWBM, sz.ZSPM AS SZMC, pm.ZSPM AS SMMC, "
        "A.YSSR, A.SL, 0 AS YJS, A.YZSJ, A.SSQSRQ, A.SSZZRQ "
        "FROM BDC_KJBGB A "
        "LEFT JOIN BDC_JZXMDJB fb ON fb.JZXMNM = A.FBGCNM "
        "LEFT JOIN BDC_SWDJZB s ON s.QYNM = fb.QYNM_SGDW "
        "LEFT JOIN BM_QYZCLX c ON c.ZCLXBM = s.DJZCLXBM "
        "LEFT JOIN BM_SWBM w ON w.SWBMBM = s.SWBMBM "
        "LEFT JOIN BM_ZSPM sz ON sz.ZSPMBM = A.ZSPMBM DIV 10000 * 10000 "
        "LEFT JOIN BM_ZSPM pm ON pm.ZSPMBM = A.ZSPMBM "
        "WHERE A.SPH = :SPH AND A.PZBM = :PZBM AND A.ZGBM = :ZGBM ORDER BY A.XH");
}

QList<QueryColumn> ReceiptLineColumns()
{
    using F = QueryColumn::Footer;
    return {
        {QStringLiteral("SZMC"), QStringLiteral("税种"), 90, Qt::AlignLeft, false, F::Text, QStringLiteral("合计")},
        {QStringLiteral("SMMC"), QStringLiteral("品目名称"), 110, Qt::AlignLeft},
        {QStringLiteral("KSSL_EMPTY"), QStringLiteral("课税数量"), 70, Qt::AlignRight},
        {QStringLiteral("YSSR"), QStringLiteral("计税金额或销售收入"), 120, Qt::AlignRight, true, F::Sum},
        {QStringLiteral("SL"), QStringLiteral("税率或单位税额"), 90, Qt::AlignRight, false, F::None, QString(), false, true},
        {QStringLiteral("YJS"), QStringLiteral("已缴或扣除额"), 90, Qt::AlignRight, true, F::Text, QStringLiteral("0.00")},
        {QStringLiteral("YZSJ"), QStringLiteral("应纳金额"), 100, Qt::AlignRight, true, F::Sum},
    };
}

ReceiptTotalTexts ReceiptTotals(const Money &total)
{
    if (total <= Money())
        return {};
    return {MoneyToCapitalDigits(total) + QStringLiteral("整"), PlainMoneyText(total)};
}

void FillQueryFooter(QTableWidget *footer, QTableView *grid, const QueryRowsModel *model)
{
    footer->clear();
    footer->setRowCount(1);
    footer->setColumnCount(model->columnCount());
    footer->horizontalHeader()->hide();
    footer->verticalHeader()->hide();
    footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < model->columnCount(); ++c) {
        auto *item = new QTableWidgetItem(model->FooterText(c));
        item->setTextAlignment(model->Columns()[c].align | Qt::AlignVCenter);
        footer->setItem(0, c, item);
        footer->setColumnHidden(c, grid->isColumnHidden(c));
        footer->setColumnWidth(c, grid->columnWidth(c));
    }
}

