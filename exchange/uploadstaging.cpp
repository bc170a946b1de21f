#include "uploadstaging.h"

#include <QHash>
#include <QRegularExpression>

#include "datamodule.h"
#include "dictionary.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "texthelpers.h"

namespace {

constexpr int kStagedColumns = 70;
constexpr int kSourceColumns = 50;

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
        const QString name = column.toUpper();
        if (enterprise_.contains(name))
            return lookup(enterpriseCache_, value, 1,
                          QStringLiteral("select DYQYNM from bdc_swdjzb where QYNM=:V limit 1"));
        if (house_.contains(name))
            return lookup(houseCache_, value, 3,
                          QStringLiteral("select FCBM_CZRQ_DS,FCBM_CZYBM_DS,FCBM_SBH_DS from bdc_fcdjb "
                                         "where FCNM=:V limit 1"));
        if (project_.contains(name)) {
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
        cache.insert(value, values);
        return values;
    }

    TMySQLQuery query_;
    QStringList enterprise_, project_, house_;
    QHash<QString, QStringList> enterpriseCache_, houseCache_, projectCache_;
};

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
    const int columns = qMin(source.FieldCount(), kSourceColumns);
    const QString text = insertText();
    for (source.First(); !source.Eof(); source.Next()) {
        QStringList values{recordType};
        for (int c = 0; c < columns; ++c) {
            const QString value = source.Fields(c).AsString();
            values << value << keys.mapped(source.FieldName(c), value);
        }
        if (values.size() > kStagedColumns)
            throw DbError(0, QStringLiteral("staged record has %1 values, more than %2 columns")
                              .arg(values.size())
                              .arg(kStagedColumns));
        insert.Close();
        insert.SetSQL(text);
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
    if (source.IsEmpty())
        return true;
    TMySQLQuery insert(insertServer);
    try {
        insert.SetSQL(QStringLiteral("begin;"));
        insert.ExecSQL();
        KeyMapper keys(source.Server(), enterpriseKeys, projectKeys, houseKeys);
        copyRows(source, insert, recordType, keys);
        insert.Close();
        insert.SetSQL(QStringLiteral("commit;"));
        insert.ExecSQL();
        return true;
    } catch (const std::exception &) {
        try {
            insert.Close();
            insert.SetSQL(QStringLiteral("rollback;"));
            insert.ExecSQL();
        } catch (const std::exception &) {
        }
        return false;
    }
}

const QRegularExpression &identifierPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)$"));
    return pattern;
}

}  // namespace

namespace uploadstaging {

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
        QString where = QStringLiteral("(") + condition + QStringLiteral(")");
        if (!keyColumns.isEmpty())
            where = QStringLiteral("(EXISTS (select 1 from BDC_DJBGQKB where BDC_DJBGQKB.CSBJ=3 and "
                                   "BDC_DJBGQKB.BGBM=:BGBM and BDC_DJBGQKB.NM=CONCAT(") +
                    keyColumns + QStringLiteral(") )) or ") + where;
        TMySQLQuery source(&DM->mysqlsrvrTotal);
        source.SetSQL(QStringLiteral("set names gbk;select ") + fieldList + QStringLiteral(" from ") + table +
                      QStringLiteral(" where ") + where);
        if (!keyColumns.isEmpty())
            source.SetParam(QStringLiteral("BGBM"), table);
        source.Open();
        return stageRows(source, &DM->mysqlsrvrUpdate, recordType, enterpriseKeys, projectKeys, houseKeys);
    } catch (const std::exception &) {
        return false;
    }
}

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
