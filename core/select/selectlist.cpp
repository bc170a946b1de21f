/*
 * Turns the field dictionary into SQL and look-up data for a selection list. Rows from
 * ReadDictFields feed BuildSelectStatement, which assembles columns, joins and key columns and has
 * ParseCodeList split the code texts; GetDictFieldName and LikeContainsPattern supply pieces for a
 * search condition. Dictionary names become part of the statement text, where a bound parameter
 * cannot stand, so they are checked with IsPlainSqlName first.
 */
#include "selectlist.h"

#include <QRegularExpression>

#include "datamodule.h"

TFormInfo SelectParams;

namespace {

// The map is built on the first call, so an opener registered during another unit's static
// initialisation finds it ready whatever the order.
QHash<QString, SelectAddOpener> &addOpeners()
{
    static QHash<QString, SelectAddOpener> openers;
    return openers;
}

void requirePlainName(const QString &name)
{
    if (!IsPlainSqlName(name))
        throw DbError(kClientSideError, QStringLiteral("字段字典中的名称无效：") + name);
}

}  // namespace

// Only ASCII letters count, and a dot does not pass: "T.A" is refused, so both halves of a
// qualified name have to be checked separately.
bool IsPlainSqlName(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(text).hasMatch();
}

// Name, bj and the look-up names are trimmed because they are compared or built into SQL; captions
// and texts stay as stored. The id order decides the column order of the statement built from the
// result.
QList<TDictField> ReadDictFields(TMySQLQuery &query, const QString &table)
{
    QList<TDictField> fields;
    if (!IsPlainSqlName(table))
        return fields;
    query.Close();
    query.SetSQL(QStringLiteral("select * from bdjcb_zdlb where TableName = :T and showYN=1 order by id"));
    query.SetParam(QStringLiteral("T"), table);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        TDictField f;
        f.Name = query.FieldByName(QStringLiteral("Name")).AsString().trimmed();
        f.zwmc = query.FieldByName(QStringLiteral("zwmc")).AsString();
        f.type = query.FieldByName(QStringLiteral("type")).AsString();
        f.bj = query.FieldByName(QStringLiteral("bj")).AsString().trimmed();
        f.memo = query.FieldByName(QStringLiteral("memo")).AsString();
        f.GLTablename = query.FieldByName(QStringLiteral("GLTablename")).AsString().trimmed();
        f.GLFieldName = query.FieldByName(QStringLiteral("GLFieldName")).AsString().trimmed();
        f.JMXS = query.FieldByName(QStringLiteral("JMXS")).AsString().trimmed();
        f.JMXSTEXT = query.FieldByName(QStringLiteral("JMXSTEXT")).AsString();
        fields.append(f);
    }
    query.Close();
    return fields;
}

QList<TCodeText> ParseCodeList(const QString &memo, const QString &field)
{
    QList<TCodeText> list;
    const QString text = memo.trimmed();
    if (!text.startsWith(QLatin1String("JMXS")))
        return list;
    // "JMXS1,a|2,b,c||3" yields 1 with "a", 2 with "b,c" and 3 with an empty text: only the first
    // comma separates, and empty entries are dropped.
    for (const QString &entry : text.mid(4).split(QLatin1Char('|'))) {
        if (entry.isEmpty())
            continue;
        const qsizetype comma = entry.indexOf(QLatin1Char(','));
        list.append({field, comma < 0 ? entry : entry.left(comma), comma < 0 ? QString() : entry.mid(comma + 1)});
    }
    return list;
}

TSelectStatement BuildSelectStatement(const QString &table, const QList<TDictField> &fields, const QString &where)
{
    requirePlainName(table);
    TSelectStatement s;
    s.Table = table;
    QStringList columns;
    s.From = table + QLatin1Char(' ');
    for (const TDictField &f : fields) {
        requirePlainName(f.Name);
        // Only the last code list of a table is kept, as the grid draws one.
        if (f.memo.trimmed().startsWith(QLatin1String("JMXS")))
            s.CodeTexts = ParseCodeList(f.memo, f.Name);
        if (f.IsLookup()) {
            requirePlainName(f.GLTablename);
            requirePlainName(f.GLFieldName);
            requirePlainName(f.JMXS);
            columns << table + QLatin1Char('.') + f.Name << f.GLTablename + QLatin1Char('.') + f.JMXS;
            s.From += QStringLiteral(" LEFT JOIN ") + f.GLTablename + QStringLiteral(" on ") + table + QLatin1Char('.')
                + f.Name + QStringLiteral(" = ") + f.GLTablename + QLatin1Char('.') + f.GLFieldName + QLatin1Char(' ');
        } else {
            columns << table + QLatin1Char('.') + f.Name;
        }
        // These columns later decide whether TSelectListModel may read the list in pages; with
        // none it loads every row at once.
        if (f.bj.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0)
            s.KeyColumns << table + QLatin1Char('.') + f.Name;
    }
    s.Columns = columns.join(QLatin1Char(','));
    s.Where = where;
    return s;
}

// With count 3, "a,b" gives "a", "b" and an empty caption; with count 2, "a,b,c" loses "c".
QStringList SearchCaptionList(const QString &captions, int count)
{
    if (count < 2)
        return {captions};
    QStringList parts = captions.split(QLatin1Char(','));
    while (parts.size() < count)
        parts << QString();
    return parts.mid(0, count);
}

bool FieldListed(const QString &fields, const QString &name)
{
    if (fields == QLatin1String("all"))
        return true;
    return fields.contains(name + QLatin1Char(',')) || fields.contains(QLatin1Char(',') + name);
}

// The table's own captions win over look-up captions. Once the first query finds a row the second
// is not tried, even if the stored name is not plain and the result is empty. A result open on the
// shared query is closed.
QString GetDictFieldName(const QString &caption, const QString &table)
{
    TMySQLQuery &q = DM->mysqlqryh2;
    q.Close();
    q.SetSQL(QStringLiteral("select DISTINCT Name from bdjcb_zdlb where TableName=:T and zwmc=:C"));
    q.SetParam(QStringLiteral("T"), table);
    q.SetParam(QStringLiteral("C"), caption);
    q.Open();
    if (!q.IsEmpty()) {
        const QString name = q.FieldByName(QStringLiteral("Name")).AsString().trimmed();
        q.Close();
        return IsPlainSqlName(name) && IsPlainSqlName(table) ? table + QLatin1Char('.') + name : QString();
    }
    q.Close();
    q.SetSQL(QStringLiteral("select DISTINCT JMXS,GLTablename from bdjcb_zdlb where TableName=:T and JMXSTEXT=:C"));
    q.SetParam(QStringLiteral("T"), table);
    q.SetParam(QStringLiteral("C"), caption);
    q.Open();
    QString result;
    if (!q.IsEmpty()) {
        const QString column = q.FieldByName(QStringLiteral("JMXS")).AsString().trimmed();
        const QString lookup = q.FieldByName(QStringLiteral("GLTablename")).AsString().trimmed();
        if (IsPlainSqlName(column) && IsPlainSqlName(lookup))
            result = lookup + QLatin1Char('.') + column;
    }
    q.Close();
    return result;
}

QString LikeContainsPattern(const QString &text)
{
    QString escaped = text;
    // The backslash goes first; later it would also double the backslashes added for "%" and "_".
    // "50%" becomes "%50\%%".
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString NamedValueText(const QStringList &names, const QStringList &values)
{
    QString text;
    // value(i) gives an empty text past the end, so names A and B with the single value 1 give
    // "|A|1|B|".
    for (qsizetype i = 0; i < names.size(); ++i)
        text += QLatin1Char('|') + names.at(i) + QLatin1Char('|') + values.value(i);
    return text;
}

// Upper case here and in the getter makes the table name case-insensitive; a second opener for a
// table replaces the first.
void SetSelectAddOpener(const QString &table, SelectAddOpener opener)
{
    addOpeners().insert(table.toUpper(), std::move(opener));
}

// Without a registration this returns an empty function, which has to be tested before use, since
// calling it throws.
SelectAddOpener GetSelectAddOpener(const QString &table)
{
    return addOpeners().value(table.toUpper());
}
