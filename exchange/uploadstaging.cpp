/*
 * Copies rows of the unit database into bdc_sjsc_temp, one staged row for each source row: the
 * record type, then the source values, each key column followed by the bureau's keys looked up for
 * it. The three entry points differ in where the select comes from: StageTableRows and
 * StageUploadTable build it from the registry bm_dmdyb and check its names against the real
 * columns, while StageQueryRows takes a finished statement. All end in copyRows with a KeyMapper,
 * inside one transaction, so a run is staged whole or not at all. Nothing here empties the staging
 * table first.
 */
#include "uploadstaging.h"

#include <QHash>
#include <QRegularExpression>

#include "datamodule.h"
#include "dictionary.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "texthelpers.h"

namespace {

// A staged row has 70 places: the record type, up to 50 source values and the keys looked up for
// them. With all 50 in use 19 places are left, enough for six project or house columns (3 each)
// and one enterprise column (1).
constexpr int kStagedColumns = 70;
constexpr int kSourceColumns = 50;

// Trimming and upper case make the later comparison independent of how the caller wrote the list:
// " qynm, ,Sbh" gives QYNM and SBH.
QStringList keyNames(const QString &list)
{
    QStringList names;
    for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = item.trimmed().toUpper();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// The bureau's keys behind the program's keys, looked up once per value.
class KeyMapper {
public:
    KeyMapper(TMySQLServer *server, const QString &enterpriseKeys, const QString &projectKeys,
              const QString &houseKeys)
        : query_(server), enterprise_(keyNames(enterpriseKeys)), project_(keyNames(projectKeys)),
          house_(keyNames(houseKeys))
    {
    }

    // The values that follow the column's own value (none for other columns).
    QStringList mapped(const QString &column, const QString &value)
    {
        // The first list that holds the column decides, in the order enterprise, house, project.
        // The number of values depends on the list alone (1 or 3), so the places of later columns
        // are the same in every row.
        const QString name = column.toUpper();
        if (enterprise_.contains(name))
            return lookup(enterpriseCache_, value, 1,
                          QStringLiteral("select DYQYNM from bdc_swdjzb where QYNM=:V limit 1"));
        if (house_.contains(name))
            return lookup(houseCache_, value, 3,
                          QStringLiteral("select FCBM_CZRQ_DS,FCBM_CZYBM_DS,FCBM_SBH_DS from bdc_fcdjb "
                                         "where FCNM=:V limit 1"));
        if (project_.contains(name)) {
            // The first character of the value chooses the table. Both selects can share one cache
            // because the same value always takes the same branch.
            if (value.startsWith(QLatin1Char('1')))
                return lookup(projectCache_, value, 3,
                              QStringLiteral("select BDCXMBM_CZRQ_DS,BDCXMBM_CZYBM_DS,BDCXMBM_SBH_DS "
                                             "from bdc_bdcxmdjb where BDCXMNM=:V limit 1"));
            return lookup(projectCache_, value, 3,
                          QStringLiteral("select JZXMBM_CZRQ_DS,JZXMBM_CZYBM_DS,JZXMBM_SBH_DS from bdc_jzxmdjb "
                                         "where JZXMNM=:V limit 1"));
        }
        return {};
    }

private:
    // An empty value, or one without a row, still gives width empty texts. Returning fewer would
    // move the later columns of the staged row to the left.
    QStringList lookup(QHash<QString, QStringList> &cache, const QString &value, int width, const QString &sql)
    {
        if (value.isEmpty())
            return QStringList(width, QString());
        auto it = cache.constFind(value);
        if (it != cache.constEnd())
            return *it;
        query_.Close();
        query_.SetSQL(QStringLiteral("set names gbk;") + sql);
        query_.SetParam(QStringLiteral("V"), value);
        query_.Open();
        QStringList values(width, QString());
        if (!query_.IsEmpty())
            for (int i = 0; i < width; ++i)
                values[i] = query_.Fields(i).AsString();
        query_.Close();
        // A value without a row is remembered too, so it is not asked for again. The caches live
        // as long as the mapper, which is one staging run.
        cache.insert(value, values);
        return values;
    }

    // A query object of its own, so that a lookup does not disturb the source query that copyRows
    // is walking through.
    TMySQLQuery query_;
    QStringList enterprise_, project_, house_;
    // Kept apart because the same text may occur as a key of more than one sort, with a different
    // result for each.
    QHash<QString, QStringList> enterpriseCache_, houseCache_, projectCache_;
};

// The names :ZD1 to :ZD70 must match those copyRows binds; both sides count up to kStagedColumns.
QString insertText()
{
    QStringList columns, params;
    for (int i = 1; i <= kStagedColumns; ++i) {
        columns << QStringLiteral("zd%1").arg(i);
        params << QStringLiteral(":ZD%1").arg(i);
    }
    return QStringLiteral("set names gbk;insert into bdc_sjsc_temp (") + columns.join(QLatin1Char(',')) +
           QStringLiteral(") values (") + params.join(QLatin1Char(',')) + QStringLiteral(")");
}

// Copies every row of the opened source into the staging table through
// insert, inside the transaction the caller opened. Raises on any error.
void copyRows(TMySQLQuery &source, TMySQLQuery &insert, const QString &recordType, KeyMapper &keys)
{
    // Source columns past the fiftieth are not copied.
    const int columns = qMin(source.FieldCount(), kSourceColumns);
    const QString text = insertText();
    for (source.First(); !source.Eof(); source.Next()) {
        // With source columns A, QYNM, B and QYNM listed as an enterprise key, zd1 to zd5 become
        // the type, A, QYNM, the DYQYNM found for it, and B.
        QStringList values{recordType};
        for (int c = 0; c < columns; ++c) {
            const QString value = source.Fields(c).AsString();
            values << value << keys.mapped(source.FieldName(c), value);
        }
        // A row that is too wide stops the whole run, where cutting it off would stage a record
        // without its end.
        if (values.size() > kStagedColumns)
            throw DbError(0, QStringLiteral("staged record has %1 values, more than %2 columns")
                              .arg(values.size())
                              .arg(kStagedColumns));
        insert.Close();
        insert.SetSQL(text);
        // The statement names all 70 parameters, so the places a row does not use are set to empty
        // text.
        for (int i = 0; i < kStagedColumns; ++i)
            insert.SetParam(QStringLiteral("ZD%1").arg(i + 1), i < values.size() ? values[i] : QString());
        insert.ExecSQL();
    }
}

// Runs the copy in one transaction of insertServer; false (rolled back) on
// any error.
bool stageRows(TMySQLQuery &source, TMySQLServer *insertServer, const QString &recordType,
               const QString &enterpriseKeys, const QString &projectKeys, const QString &houseKeys)
{
    // A source without rows counts as success, and no transaction is opened for it.
    if (source.IsEmpty())
        return true;
    TMySQLQuery insert(insertServer);
    try {
        insert.SetSQL(QStringLiteral("begin;"));
        insert.ExecSQL();
        // Lookups go to the server the rows come from, while the inserts go to insertServer, which
        // may be another connection.
        KeyMapper keys(source.Server(), enterpriseKeys, projectKeys, houseKeys);
        copyRows(source, insert, recordType, keys);
        insert.Close();
        insert.SetSQL(QStringLiteral("commit;"));
        insert.ExecSQL();
        return true;
    } catch (const std::exception &) {
        // A failing rollback is swallowed so that the caller still gets false instead of an
        // exception.
        try {
            insert.Close();
            insert.SetSQL(QStringLiteral("rollback;"));
            insert.ExecSQL();
        } catch (const std::exception &) {
        }
        return false;
    }
}

// Accepts a plain name or one with a single qualifier and captures the name alone: "c.FPHM" gives
// FPHM, while "count(*)" and "FPHM x" do not match. The pattern is built once and shared.
const QRegularExpression &identifierPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)$"));
    return pattern;
}

}  // namespace

namespace uploadstaging {

// Looks in the connection's current database and gives the names in upper case, which
// FieldListValid and GetKeyColumnList rely on when they compare. False means no columns were
// found, as for an unknown table.
bool TableColumns(TMySQLServer &server, const QString &table, QStringList &columns)
{
    columns.clear();
    TMySQLQuery q(&server);
    q.SetSQL(QStringLiteral("select COLUMN_NAME from information_schema.COLUMNS "
                            "where TABLE_SCHEMA=database() and TABLE_NAME=:T order by ORDINAL_POSITION"));
    q.SetParam(QStringLiteral("T"), table);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        columns << q.Fields(0).AsString().toUpper();
    return !columns.isEmpty();
}

// Only the name behind the qualifier is checked, not the qualifier itself. The split keeps empty
// parts, so "A,,B" or a comma at the end makes the whole list invalid.
bool FieldListValid(const QString &fieldList, const QStringList &columns)
{
    const QStringList items = fieldList.split(QLatin1Char(','));
    if (fieldList.trimmed().isEmpty())
        return false;
    for (const QString &item : items) {
        const auto match = identifierPattern().match(item.trimmed());
        if (!match.hasMatch() || !columns.contains(match.captured(1).toUpper()))
            return false;
    }
    return true;
}

}  // namespace uploadstaging

// The result fits inside CONCAT, such as "T.QYNM,T.CZRQ" for a table T. The order by xh matters
// because the joined values are compared with a stored key. Registered names the table does not
// have are left out, and an unknown table gives empty text.
QString GetKeyColumnList(const QString &table)
{
    QStringList columns;
    if (!uploadstaging::TableColumns(DM->mysqlsrvrTotal, table, columns))
        return QString();
    TMySQLQuery q(&DM->mysqlsrvrTotal);
    q.SetSQL(QStringLiteral("set names gbk;select name from bdjcb_zdlb where tablename=:T and upper(bj)='P' "
                            "order by xh"));
    q.SetParam(QStringLiteral("T"), table);
    q.Open();
    QStringList keys;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = q.Fields(0).AsString().trimmed();
        if (columns.contains(name.toUpper()))
            keys << table + QLatin1Char('.') + name;
    }
    return keys.join(QLatin1Char(','));
}

bool StageTableRows(const QString &table, const QString &condition, const QString &enterpriseKeys,
                    const QString &projectKeys, const QString &houseKeys)
{
    try {
        // The registry entry is taken apart at "|" into named values: DM is the record type and
        // FLIST the list of columns to select. If either is missing, nothing is staged.
        const TDynamicString row = SplitString(GetRowByKeys(QStringLiteral("bm_dmdyb"), QStringLiteral("bm"), table,
                                                            QStringLiteral("bj"), QStringLiteral("1")),
                                               QStringLiteral("|"));
        QString recordType, fieldList;
        if (!GetNamedValue(QStringLiteral("DM"), row, recordType) ||
            !GetNamedValue(QStringLiteral("FLIST"), row, fieldList))
            return false;
        // The registry's names reach the statement as text: only a table of
        // the unit database and its columns may.
        QStringList columns;
        if (!uploadstaging::TableColumns(DM->mysqlsrvrTotal, table, columns) ||
            !uploadstaging::FieldListValid(fieldList, columns))
            return false;
        const QString keyColumns = GetKeyColumnList(table);
        // The brackets keep an "or" inside the condition together once the EXISTS part is put in
        // front of it.
        QString where = QStringLiteral("(") + condition + QStringLiteral(")");
        // Rows entered in BDC_DJBGQKB with CSBJ=3 are staged even if they fail the caller's
        // condition. NM is compared with the key columns joined without a divider. CONCAT gives
        // null when one of them is null, and such a row can then come in only through the
        // condition.
        if (!keyColumns.isEmpty())
            where = QStringLiteral("(EXISTS (select 1 from BDC_DJBGQKB where BDC_DJBGQKB.CSBJ=3 and "
                                   "BDC_DJBGQKB.BGBM=:BGBM and BDC_DJBGQKB.NM=CONCAT(") +
                    keyColumns + QStringLiteral(") )) or ") + where;
        TMySQLQuery source(&DM->mysqlsrvrTotal);
        source.SetSQL(QStringLiteral("set names gbk;select ") + fieldList + QStringLiteral(" from ") + table +
                      QStringLiteral(" where ") + where);
        // The parameter is in the statement only when the EXISTS part was added.
        if (!keyColumns.isEmpty())
            source.SetParam(QStringLiteral("BGBM"), table);
        source.Open();
        return stageRows(source, &DM->mysqlsrvrUpdate, recordType, enterpriseKeys, projectKeys, houseKeys);
    } catch (const std::exception &) {
        return false;
    }
}

// selectSql runs as the caller wrote it, with no check against the registry, and its column order
// becomes the staged order. Rows are read and inserted on the same server, where StageTableRows
// uses two.
bool StageQueryRows(const QString &selectSql, const QString &recordType, const QString &enterpriseKeys,
                    const QString &projectKeys, const QString &houseKeys)
{
    try {
        TMySQLQuery source(&DM->mysqlsrvrTotal);
        source.SetSQL(QStringLiteral("set names gbk;") + selectSql);
        source.Open();
        return stageRows(source, &DM->mysqlsrvrTotal, recordType, enterpriseKeys, projectKeys, houseKeys);
    } catch (const std::exception &) {
        return false;
    }
}

namespace {

// The condition without a trailing order clause, for use inside a subquery.
QString withoutOrder(const QString &condition)
{
    // Cuts from "order by" to the end only when no ")" follows, so "a.ZT=0 order by a.XH" loses
    // its tail while an order inside a nested subquery stays. summaryInvoices needs this: it puts
    // the text into "and (...)", where an order clause would be a syntax error.
    static const QRegularExpression order(QStringLiteral("\\border\\s+by\\b[^)]*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString c = condition;
    c.remove(order);
    return c;
}

// The invoices (FPHM, FPBM, ZGBM) to upload: not yet sent, not void, with a
// levy line linked to a receipt line that meets the condition.
QString summaryInvoices(const QString &condition)
{
    // The condition is a truth expression here and may use the aliases a, b, d and e. Invoice d
    // leads to levy line e, e through its _ZS columns to b, and b by the same four keys to receipt
    // line a. Because of the exists, an invoice appears once however many lines match.
    return QStringLiteral(
               "select d.FPHM,d.FPBM,d.ZGBM from FP_BDC_ZB d where d.CSBJ=2 and ifnull(d.ZFBJ,0)<>1 and exists ("
               "select 1 from ZS_BDC_FXMNSMX e, BDC_ZSQK b, BDC_KP a where e.CZRQ=d.CZRQ and e.CZYBM=d.czybm and "
               "e.SBH=d.SBH and b.QYNM=e.QYNM_ZS and b.CZRQ=e.CZRQ_ZS and b.SBH=e.SBH_ZS and b.XH=e.XH_ZS and "
               "a.CZRQ=b.CZRQ and a.QYNM=b.QYNM and a.SBH=b.SBH and a.XH=b.XH and (") +
           withoutOrder(condition) + QStringLiteral("))");
}

// What condition has to be depends on kind. For 0, 1 and 2 it is the rest of a select, beginning
// with its "from" clause, and it must define alias a for kind 1 and alias b for kind 2. For 3 to 6
// and 12 it is a truth expression that is put in brackets.
QString uploadSelect(const QString &table, const QString &fields, const QString &condition, int kind)
{
    const QString select = QStringLiteral("set names gbk;select ") + fields;
    switch (kind) {
    case 0:
        return select + QLatin1Char(' ') + condition;
    case 1:
        return select + QStringLiteral(" from BDC_ZSQK_MZ c where (c.QYNM,c.CZRQ,c.SBH) in (select a.QYNM,a.CZRQ,a.SBH ") +
               withoutOrder(condition) + QLatin1Char(')');
    case 2:
        // The left join keeps a levy line that has no receipt row. The "not exists" part drops
        // lines whose invoice is void; an empty or null invoice number is compared as 0.
        return select +
               QStringLiteral(" from ZS_BDC_FXMNSMX c left join BDC_KP h on h.QYNM=c.QYNM_ZS and h.CZRQ=c.CZRQ_ZS "
                              "and h.SBH=c.SBH_ZS and h.XH=c.XH_ZS where (c.QYNM_ZS,c.CZRQ_ZS,c.SBH_ZS,c.XH_ZS) in "
                              "(select b.QYNM,b.CZRQ,b.SBH,b.XH ") +
               withoutOrder(condition) +
               QStringLiteral(") and not exists (select 1 from FP_BDC_ZB v where v.ZFBJ=1 and "
                              "v.FPHM=ifnull(nullif(c.FPHM,''),0) and v.FPBM=ifnull(nullif(c.FPBM,''),0) and "
                              "v.ZGBM=ifnull(nullif(c.ZGBM,''),0))");
    case 3:
        // Six computed columns follow the registry's list: with 20 listed fields they are source
        // columns 21 to 26. Row p is the FKFBJ=0 party with the lowest XH, so further parties do
        // not repeat the invoice, and an invoice without such a party drops out. If p has a
        // QYNM_FKF, the type is '80' and the number is the NSRSBH found in BDC_SWDJZB; otherwise
        // p's own type and number are used.
        return select +
               QStringLiteral(
                   ",(select max(j.MC) from FP_BDC_JYFXX j where j.FPHM=d.FPHM and j.FPBM=d.FPBM and j.ZGBM=d.ZGBM "
                   "and j.FKFBJ=1) as FKFMC,"
                   "ifnull((select sum(ifnull(m.JE,0)) from FP_BDC_PMMX m where m.FPHM=d.FPHM and m.FPBM=d.FPBM and "
                   "m.ZGBM=d.ZGBM),0) as HEJE,"
                   "ifnull((select sum(ifnull(y.YZSJ,0)) from ZS_BDC_FXMNSMX y where y.FPHM=d.FPHM and y.FPBM=d.FPBM "
                   "and y.ZGBM=d.ZGBM),0) as HJSK,"
                   "case when ifnull(p.QYNM_FKF,'')='' then p.ZJLXBM_FKF else '80' end as ZJLXBM_SKF,"
                   "case when ifnull(p.QYNM_FKF,'')='' then p.ZJH_FKF else (select s.NSRSBH from BDC_SWDJZB s "
                   "where s.QYNM=p.QYNM_FKF limit 1) end as ZJH_SKF,"
                   "p.MC as SKFMC from FP_BDC_ZB d join FP_BDC_JYFXX p on p.FPHM=d.FPHM and p.FPBM=d.FPBM and "
                   "p.ZGBM=d.ZGBM and p.FKFBJ=0 and p.XH=(select min(q.XH) from FP_BDC_JYFXX q where "
                   "q.FPHM=d.FPHM and q.FPBM=d.FPBM and q.ZGBM=d.ZGBM and q.FKFBJ=0) "
                   "where (d.FPHM,d.FPBM,d.ZGBM) in (") +
               summaryInvoices(condition) + QStringLiteral(") order by d.FPHM,d.FPBM,d.ZGBM");
    case 4:
    case 5:
        return select + QStringLiteral(" from ") + table + QStringLiteral(" c where (c.FPHM,c.FPBM,c.ZGBM) in (") +
               summaryInvoices(condition) + QLatin1Char(')');
    case 6:
        return select + QStringLiteral(" from BDC_YSKZXSDYB c where (c.FPHM_XS,c.FPBM_XS,c.ZGBM_XS) in (") +
               summaryInvoices(condition) + QLatin1Char(')');
    // The condition goes into the brackets unchanged, so for this kind it must not end in an order
    // clause.
    case 12:
        return select + QStringLiteral(" from BDC_KJBGB a where exists (select 1 from BDC_KP k where k.SPH=a.SPH "
                                       "and k.PZBM=a.PZBM and k.ZGBM=a.ZGBM and k.ZT=0) and a.PZBM<>99999 and "
                                       "a.CSBJ=2 and (") +
               condition + QLatin1Char(')');
    default:
        return QString();
    }
}

// The table each kind is made for: the registry's field list is checked
// against it, and the kind's own select names it.
bool kindFitsTable(int kind, const QString &table)
{
    // The cases must be kept in step with uploadSelect: a new kind is refused until it is entered
    // here too. The comparison ignores letter case.
    const QString t = table.toUpper();
    switch (kind) {
    case 0:
        return t == QLatin1String("BDC_KP") || t == QLatin1String("BDC_ZSQK");
    case 1:
        return t == QLatin1String("BDC_ZSQK_MZ");
    case 2:
        return t == QLatin1String("ZS_BDC_FXMNSMX");
    case 3:
        return t == QLatin1String("FP_BDC_ZB");
    case 4:
        return t == QLatin1String("FP_BDC_PMMX");
    case 5:
        return t == QLatin1String("FP_BDC_JYFXX");
    case 6:
        return t == QLatin1String("BDC_YSKZXSDYB");
    case 12:
        return t == QLatin1String("BDC_KJBGB");
    default:
        return false;
    }
}

// A failing rollback is ignored so that StageUploadTable can still return false or raise the error
// that led here.
void rollbackQuietly(TMySQLQuery &q)
{
    try {
        q.Close();
        q.SetSQL(QStringLiteral("rollback;"));
        q.ExecSQL();
    } catch (const std::exception &) {
    }
}

}  // namespace

// houseKeys comes before projectKeys here, the reverse of StageTableRows and StageQueryRows, and a
// swap would still compile. False means no usable registration, a table that does not fit the
// kind, or no rows; an error during the copy is raised instead.
bool StageUploadTable(const QString &table, const QString &condition, const QString &enterpriseKeys,
                      const QString &houseKeys, const QString &projectKeys, int kind)
{
    // A table may also carry a write-back registration without a field list
    // (700053, 700057): the staging takes the row that has one.
    QString recordType, fieldList;
    {
        // Reads the entries with bj = 2, where StageTableRows reads those with bj 1. If several
        // have a field list, the lowest ID wins.
        TMySQLQuery reg(&DM->mysqlsrvrTotal);
        reg.SetSQL(QStringLiteral("set names gbk;select DM, FLIST from bm_dmdyb where bm = :BM and bj = 2 and "
                                  "ifnull(FLIST, '') <> '' order by ID limit 1"));
        reg.SetParam(QStringLiteral("BM"), table);
        reg.Open();
        if (reg.IsEmpty())
            return false;
        recordType = reg.FieldByName(QStringLiteral("DM")).AsString();
        fieldList = reg.FieldByName(QStringLiteral("FLIST")).AsString();
    }
    QStringList columns;
    if (!kindFitsTable(kind, table) || !uploadstaging::TableColumns(DM->mysqlsrvrTotal, table, columns))
        return false;
    // The levy lines' list names the receipt line's number, kind and series
    // (h, the receipt row the line belongs to).
    QStringList receiptColumns;
    // For kind 2 a name passes if either table has it. A name found in both needs its c. or h. in
    // the list, or the select is ambiguous.
    if (kind == 2 && uploadstaging::TableColumns(DM->mysqlsrvrTotal, QStringLiteral("BDC_KP"), receiptColumns))
        columns += receiptColumns;
    if (!uploadstaging::FieldListValid(fieldList, columns))
        return false;
    TMySQLQuery insert(&DM->mysqlsrvrSelect);
    insert.SetSQL(QStringLiteral("begin;"));
    insert.ExecSQL();
    try {
        TMySQLQuery source(&DM->mysqlsrvrTotal);
        source.ParamCheck = false;  // the summary's condition is the program's own text
        source.SetSQL(uploadSelect(table, fieldList, condition, kind));
        source.Open();
        // Finding no rows gives false here, while stageRows counts it as success. The transaction
        // opened above has to be ended first, or it would stay open on the connection.
        if (source.IsEmpty()) {
            rollbackQuietly(insert);
            return false;
        }
        KeyMapper keys(source.Server(), enterpriseKeys, projectKeys, houseKeys);
        copyRows(source, insert, recordType, keys);
        insert.Close();
        insert.SetSQL(QStringLiteral("commit;"));
        insert.ExecSQL();
        return true;
    } catch (const std::exception &e) {
        rollbackQuietly(insert);
        // Only the message text is passed on. The new exception is a plain runtime_error, so a
        // caller cannot catch it as a DbError.
        throw std::runtime_error(e.what());
    }
}
