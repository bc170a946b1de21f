/*
 * Loads and saves the lists of the data dictionary editor. A table gives each kind its texts,
 * columns and query, and the loaders turn a result into rows of text keyed by field name,
 * including fields no column shows, such as QYNM and XH, which the saves need as keys. A save runs
 * begin, its bound statements and commit on one query, and changes the rows in memory only after
 * the commit. The shared routines roll back when a statement fails; a save calls rollback itself
 * when it stops for another reason.
 */
#include "datadictionary.h"

#include <QVariantMap>

#include "adminsql.h"
#include "mysqlquery.h"
#include "publicfunctions.h"

namespace {

struct KindSource {
    DictionaryKindInfo info;
    // Empty for kind 11, whose rows depend on the operator and come from
    // LoadOperatorPrintStyleRows.
    QString sql;
};

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Built on the first call and kept until the program ends, so pointers into it stay valid for
// callers. Each column's field name must match a name or alias in the select list, since rows are
// looked up by it. A query may select more than the columns show: kind 6 also reads QYNM and XH.
const QList<KindSource> &kindSources()
{
    static const QList<KindSource> kinds = {
        {{1, s("项目状态信息"), s("项目状态信息"),
          {{s("项目状态编码"), "XMZTBM", 120}, {s("项目状态代码"), "XMZTDM", 120}, {s("项目状态"), "XMZT", 500}}},
         "select XMZTBM,XMZTDM,XMZT from BM_XMZT where QYBJ=1 order by XMZTBM"},
        {{2, s("项目用途信息"), s("项目用途信息"),
          {{s("项目用途编码"), "XMYTBM", 120},
           {s("项目用途代码"), "XMYTDM", 120},
           {s("项目用途"), "XMYT", 340},
           {s("项目类别"), "XMLBDM", 160}}},
         "select a.XMYTBM,a.XMYTDM,a.XMYT,ifnull(b.XMLBDM,'') as XMLBDM from BM_XMYT a "
         "left join BM_XMLB b on b.XMLBBM=a.XMLBBM where a.QYBJ=1 order by a.XMYTBM"},
        {{3, s("房产类型信息"), s("房产类型信息"),
          {{s("房产类型编码"), "FCLXBM", 120}, {s("房产类型代码"), "FCLXDM", 120}, {s("房产类型"), "FCLX", 500}}},
         "select FCLXBM,FCLXDM,FCLX from BM_FCLX where QYBJ=1 order by FCLXBM"},
        {{5, s("证件类型信息"), s("证件类型信息"), {{s("证件类型编码"), "ZJLXBM", 160}, {s("证件类型"), "ZJLX", 570}}},
         "select ZJLXBM,ZJLX from BM_ZJLX where QYBJ=1 order by ZJLXBM"},
        {{6, s("企业银行帐号信息"), s("企业银行帐号信息"),
          {{s("地税编码"), "QYID", 100},
           {s("企业名称"), "QYMC", 260},
           {s("银行名称"), "YHMC", 200},
           {s("银行帐号"), "YHZH", 180}}},
         // an account whose enterprise is gone is not listed
         "select b.QYID,b.QYMC,a.YHMC,a.YHZH,a.QYNM,a.XH from BDC_QYYHZH a "
         "join BDC_SWDJZB b on b.QYNM=a.QYNM order by b.QYID,a.QYNM,a.XH"},
        {{7, s("征收品目信息"), s("征收品目信息"),
          {{s("征收品目编码"), "ZSPMBM", -1},
           {s("征收品目"), "ZSPM", 400},
           {s("税率"), "SL", 90},
           {s("预算级次编码"), "YSJC", 120}}},
         "select a.ZSPMBM,a.ZSPM,a.SL,ifnull(b.YSJC,'') as YSJC from BM_ZSPM a "
         "left join BM_YSJC b on b.YSJCBM=a.YSJCBM where a.QYBJ=1 order by a.ZSPMBM"},
        {{8, s("仓库信息"), s("仓库信息列表"),
          {{s("仓库编码"), "CKBM", 160}, {s("仓库名称"), "CKMC", 480}, {s("总仓库标记"), "ZCKBJ", 100}}},
         "select CKBM,CKMC,ZCKBJ from BM_CKBM where QYBJ=1 order by CKBM"},
        {{9, s("票证字轨信息"), s("票证字轨信息"),
          {{s("票据类型"), "PJLXMC", 80},
           {s("票据名称"), "PJMC", 300},
           {s("票据字轨名称"), "PJZGMC", 240},
           {s("票据代码"), "PJDM", 120}}},
         "select ifnull(c.PJLXMC,'') as PJLXMC,b.PJMC,a.PJZGMC,a.PJDM from BM_PZZGB a "
         "join BM_PJBM b on b.PJBM=a.PJBM and b.PJLX=a.PJLXBM and b.QYBJ=1 "
         "left join BM_BM c on c.PJLXBM=a.PJLXBM where a.QYBJ=1 order by a.PJLXBM,a.PJBM,a.PJZGBM"},
        {{11, s("票据打印样式设置"), s("开票员:"),
          {{s("票据类型"), "PJLXMC", 60},
           {s("票据名称"), "PJMC", 260},
           {s("票据字轨(代码)"), "PJZGMC", 200},
           {s("打印样式"), "DYSY", 240}}},
         QString()},
        {{14, s("处置方式信息"), s("处置方式列表"),
          {{s("处置方式编码"), "CZFSBM", 135}, {s("处置方式代码"), "CZFSDM", 135}, {s("处置方式"), "CZFS", 460}}},
         "select CZFSBM,CZFSDM,CZFS from BM_CZFS where QYBJ=1 order by CZFSBM"},
        {{15, s("承包方式信息"), s("承包方式列表"),
          {{s("承包方式编码"), "CBFSBM", 135}, {s("承包方式代码"), "CBFSDM", 135}, {s("承包方式"), "CBFS", 465}}},
         "select CBFSBM,CBFSDM,CBFS from BM_CBFS where QYBJ=1 order by CBFSBM"},
        {{16, s("打印样式信息"), s("打印样式列表"),
          {{s("打印式样编码"), "DYSYBM", 135}, {s("打印式样名称"), "DYSY", 135}, {s("打印式样描述"), "DYSYMS", 460}}},
         "select DYSYBM,DYSY,DYSYMS from BM_DYSY where QYBJ=1 order by DYSYBM"},
    };
    return kinds;
}

const KindSource *findSource(int kind)
{
    for (const KindSource &k : kindSources())
        if (k.info.kind == kind)
            return &k;
    return nullptr;
}

// A query left inactive by a failed open gives an empty list. The rows need no marking, since a
// new DictionaryRow already counts as stored and unedited.
QList<DictionaryRow> readRows(TMySQLQuery &query)
{
    QList<DictionaryRow> rows;
    if (!query.Active())
        return rows;
    for (query.First(); !query.Eof(); query.Next()) {
        DictionaryRow row;
        for (int i = 0; i < query.FieldCount(); ++i)
            row.values.insert(query.FieldName(i), query.Fields(i).AsString());
        rows.append(row);
    }
    return rows;
}

// Returns false so that a save can undo its work and report failure in one return statement.
bool rollback(TMySQLQuery &query)
{
    ExecSql(query, QStringLiteral("rollback;"), false);
    return false;
}

// Blank text becomes "0" and other text loses its outer spaces: "  " gives "0", " 12 " gives "12".
// Loading and saving must both use it for the same code, or they would look for different rows.
QString orZero(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
}

}  // namespace

const DictionaryKindInfo *FindDictionaryKind(int kind)
{
    const KindSource *source = findSource(kind);
    return source ? &source->info : nullptr;
}

QList<DictionaryRow> LoadDictionaryRows(TMySQLQuery &query, int kind)
{
    const KindSource *source = findSource(kind);
    // An unknown kind and one without a query of its own both end here, before the database is
    // touched.
    if (!source || source->sql.isEmpty())
        return {};
    OpenSql(query, QStringLiteral("set names gbk;") + source->sql);
    return readRows(query);
}

// Stock is held in lots, so distinct folds several lots of one form and series into one row. The
// operator condition on BM_CZYDYGSDYB stands in the join and not in the where clause, because
// there it would drop forms that have no style yet. Those keep their row, with DYSYBM and DYSY
// empty.
QList<DictionaryRow> LoadOperatorPrintStyleRows(TMySQLQuery &query, const QString &operatorId)
{
    const QString sql = QStringLiteral(
        "set names gbk;select distinct case when a.PJLX=1 then '发票' else '税票' end as PJLXMC,"
        "a.PJLX,a.PJBM,a.ZGBM,ifnull(b.PJMC,'') as PJMC,ifnull(c.PJZGMC,'') as PJZGMC,"
        "ifnull(d.DYSYBM,'') as DYSYBM,ifnull(e.DYSY,'') as DYSY from BDC_PJDT a "
        "left join BM_PJBM b on b.PJBM=a.PJBM and b.PJLX=a.PJLX "
        "left join BM_PZZGB c on c.PJBM=a.PJBM and c.PJZGBM=a.ZGBM and c.PJLXBM=a.PJLX "
        "left join BM_CZYDYGSDYB d on d.CZYBM=:CZYBM and d.PJLXBM=a.PJLX and d.PJBM=a.PJBM and d.PJZGBM=a.ZGBM "
        "left join BM_DYSY e on e.DYSYBM=d.DYSYBM "
        "where a.KPYBM=:CZYBM order by a.PJLX,a.PJBM,a.ZGBM");
    OpenBound(query, sql, {{"CZYBM", orZero(operatorId)}});
    return readRows(query);
}

// The left join keeps an enterprise without accounts, whose XH then reads as empty and becomes
// "1". With accounts 2 and 3 the sort gives "2". This number is a starting value for the screen;
// SaveBankAccounts assigns the real one.
bool FirstEnterpriseForAccount(TMySQLQuery &query, DictionaryRow &row)
{
    const QString sql = QStringLiteral(
        "set names gbk;select a.QYID,a.QYMC,a.QYNM,b.XH from BDC_SWDJZB a "
        "left join BDC_QYYHZH b on b.QYNM=a.QYNM order by a.QYID,a.QYNM,b.XH limit 1");
    if (OpenSql(query, sql) <= 0)
        return false;
    query.First();
    row.values.insert(QStringLiteral("QYID"), query.FieldByName(QStringLiteral("QYID")).AsString());
    row.values.insert(QStringLiteral("QYMC"), query.FieldByName(QStringLiteral("QYMC")).AsString());
    row.values.insert(QStringLiteral("QYNM"), query.FieldByName(QStringLiteral("QYNM")).AsString());
    const QString xh = query.FieldByName(QStringLiteral("XH")).AsString();
    row.values.insert(QStringLiteral("XH"), xh.isEmpty() ? QStringLiteral("1") : xh);
    return true;
}

// Fills only cells that are blank after trimming, so typed text stays. The enterprise fields are
// filled for added rows alone; a stored account keeps what the database gave. Kinds other than 6
// and 16 are left as they are, and firstEnterprise is read only for kind 6.
void ApplyRowDefaults(int kind, DictionaryRow &row, const DictionaryRow &firstEnterprise)
{
    auto fill = [&row](const char *field, const QString &value) {
        const QString name = QString::fromLatin1(field);
        if (row.value(name).trimmed().isEmpty())
            row.values.insert(name, value);
    };
    if (kind == 6) {
        if (!row.stored) {
            for (const char *field : {"QYID", "QYMC", "QYNM"})
                fill(field, firstEnterprise.value(QString::fromLatin1(field)));
            fill("XH", QStringLiteral("1"));
        }
        fill("YHMC", QStringLiteral("银行名称"));
        fill("YHZH", QStringLiteral("0"));
    } else if (kind == 16) {
        fill("DYSYBM", QStringLiteral("0"));
        fill("DYSY", QStringLiteral("打印式样"));
    }
}

// Every pass of the loop either returns or appends one number, so numbers[i] belongs to rows[i].
// The rows are written back after the commit; until then a failure leaves them as the user had
// them, added rows still unsaved, and the save can be repeated.
bool SaveBankAccounts(TMySQLQuery &query, QList<DictionaryRow> &rows)
{
    // The numbers of added accounts are read on the same connection inside
    // the transaction, so two accounts of one enterprise follow each other.
    QList<int> numbers;
    if (!ExecSql(query, QStringLiteral("begin;")))
        return false;
    for (const DictionaryRow &row : rows) {
        const QString bank = row.value(QStringLiteral("YHMC")).trimmed();
        const QString account = row.value(QStringLiteral("YHZH")).trimmed();
        const QString enterprise = row.value(QStringLiteral("QYNM"));
        if (row.stored) {
            // QYNM and XH are the key and are not changed here, so a stored account cannot move to
            // another enterprise.
            if (!ExecBound(query,
                           QStringLiteral("set names gbk;update BDC_QYYHZH set YHMC=:YHMC,YHZH=:YHZH "
                                          "where QYNM=:QYNM and XH=:XH"),
                           {{"YHMC", bank}, {"YHZH", account}, {"QYNM", enterprise},
                            {"XH", row.value(QStringLiteral("XH"))}}))
                return false;
            numbers.append(row.value(QStringLiteral("XH")).toInt());
            continue;
        }
        // Asked anew for each added row, after the one before it was inserted. With account 1
        // stored, two added rows so get 2 and 3.
        const int number = NextBankAccountNo(enterprise);
        // No statement of this save has failed at this point, so the open transaction has to be
        // ended here.
        if (number <= 0)
            return rollback(query);
        if (!ExecBound(query,
                       QStringLiteral("set names gbk;insert into BDC_QYYHZH(QYNM,XH,YHMC,YHZH) "
                                      "values(:QYNM,:XH,:YHMC,:YHZH)"),
                       {{"QYNM", enterprise}, {"XH", number}, {"YHMC", bank}, {"YHZH", account}}))
            return false;
        numbers.append(number);
    }
    if (!ExecSql(query, QStringLiteral("commit;")))
        return false;
    // Brings the rows in line with what was written: the final number and the trimmed texts. A
    // second save then updates them and inserts nothing.
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].values.insert(QStringLiteral("XH"), QString::number(numbers[i]));
        rows[i].values.insert(QStringLiteral("YHMC"), rows[i].value(QStringLiteral("YHMC")).trimmed());
        rows[i].values.insert(QStringLiteral("YHZH"), rows[i].value(QStringLiteral("YHZH")).trimmed());
        rows[i].stored = true;
        rows[i].edited = false;
    }
    return true;
}

// For stored rows only: the XH of an added row is a default and may be the number of another
// account of that enterprise.
bool DeleteBankAccount(TMySQLQuery &query, const DictionaryRow &row)
{
    return ExecBound(query, QStringLiteral("delete from BDC_QYYHZH where QYNM=:QYNM and XH=:XH"),
                     {{"QYNM", row.value(QStringLiteral("QYNM"))}, {"XH", row.value(QStringLiteral("XH"))}});
}

bool SaveOperatorPrintStyles(TMySQLQuery &query, const QString &operatorId, const QList<DictionaryRow> &rows)
{
    if (!ExecSql(query, QStringLiteral("begin;")))
        return false;
    for (const DictionaryRow &row : rows) {
        // The row's PJLX and ZGBM come from the stock table; the style table calls the same values
        // PJLXBM and PJZGBM.
        const QVariantMap key{{"PJLXBM", row.value(QStringLiteral("PJLX"))},
                              {"PJBM", row.value(QStringLiteral("PJBM"))},
                              {"PJZGBM", row.value(QStringLiteral("ZGBM"))},
                              {"CZYBM", orZero(operatorId)}};
        const QString where = QStringLiteral(" where PJLXBM=:PJLXBM and PJBM=:PJBM and PJZGBM=:PJZGBM and CZYBM=:CZYBM");
        // A count query gives one record even when nothing matches, so the return value only shows
        // failure and N has to be read to choose between update and insert.
        const int found = OpenBound(query, QStringLiteral("select count(*) as N from BM_CZYDYGSDYB") + where, key);
        if (found < 0)
            return false;
        QVariantMap values = key;
        // A form without a style is written too, with code "0", so each listed form has a record
        // after the save.
        values.insert(QStringLiteral("DYSYBM"), orZero(row.value(QStringLiteral("DYSYBM"))));
        const bool exists = query.FieldByName(QStringLiteral("N")).AsInteger() > 0;
        const QString sql = exists ? QStringLiteral("update BM_CZYDYGSDYB set DYSYBM=:DYSYBM") + where
                                   : QStringLiteral("insert into BM_CZYDYGSDYB(CZYBM,PJLXBM,PJBM,PJZGBM,DYSYBM,QYBJ) "
                                                    "values(:CZYBM,:PJLXBM,:PJBM,:PJZGBM,:DYSYBM,1)");
        if (!ExecBound(query, sql, values))
            return false;
    }
    return ExecSql(query, QStringLiteral("commit;"));
}

// Disabling comes first, then the rows in list order. A disabled code keeps its record and so
// stays taken: deleting style 2 and adding a new style 2 in one save is refused.
bool SavePrintStyles(TMySQLQuery &query, QList<DictionaryRow> &rows, const QStringList &disabledCodes)
{
    if (!ExecSql(query, QStringLiteral("begin;")))
        return false;
    for (const QString &code : disabledCodes)
        if (!ExecBound(query, QStringLiteral("update BM_DYSY set QYBJ=0 where DYSYBM=:DYSYBM"), {{"DYSYBM", code}}))
            return false;
    for (const DictionaryRow &row : rows) {
        const QVariantMap values{{"DYSYBM", orZero(row.value(QStringLiteral("DYSYBM")))},
                                 {"DYSY", row.value(QStringLiteral("DYSY")).trimmed()},
                                 {"DYSYMS", row.value(QStringLiteral("DYSYMS")).trimmed()}};
        if (row.stored) {
            if (!ExecBound(query,
                           QStringLiteral("set names gbk;update BM_DYSY set DYSY=:DYSY,DYSYMS=:DYSYMS "
                                          "where DYSYBM=:DYSYBM"),
                           values))
                return false;
            continue;
        }
        // Also a code disabled earlier, or one added twice in this save, is taken.
        const int taken = OpenBound(query, QStringLiteral("select DYSYBM from BM_DYSY where DYSYBM=:DYSYBM"),
                                    {{"DYSYBM", values.value("DYSYBM")}});
        if (taken < 0)
            return false;
        if (taken > 0) {
            // Undoes the disabling and the updates already made in this save, so a refused code
            // leaves the table as it was.
            rollback(query);
            ShowInfo(QStringLiteral("打印样式编码出现重复，请修改！"));
            return false;
        }
        if (!ExecBound(query,
                       QStringLiteral("set names gbk;insert into BM_DYSY(DYSYBM,DYSY,DYSYMS,QYBJ) "
                                      "values(:DYSYBM,:DYSY,:DYSYMS,1)"),
                       values))
            return false;
    }
    if (!ExecSql(query, QStringLiteral("commit;")))
        return false;
    // Repeats on the rows the trimming and the "0" for an empty code that the statements used, so
    // the list shows what is stored.
    for (DictionaryRow &row : rows) {
        for (const char *field : {"DYSY", "DYSYMS"})
            row.values.insert(QString::fromLatin1(field), row.value(QString::fromLatin1(field)).trimmed());
        row.values.insert(QStringLiteral("DYSYBM"), orZero(row.value(QStringLiteral("DYSYBM"))));
        row.stored = true;
        row.edited = false;
    }
    return true;
}

// Leaves the query open on the found row, from which the style editor can read further fields. An
// empty result may mean a failed open, an unknown code or a style without text; the caller cannot
// tell them apart.
QString OpenPrintStyleRow(TMySQLQuery &query, const QString &code)
{
    if (OpenBound(query, QStringLiteral("set names gbk;select * from BM_DYSY where DYSYBM=:DYSYBM"),
                  {{"DYSYBM", orZero(code)}})
        <= 0)
        return QString();
    query.First();
    return query.FieldByName(QStringLiteral("DYSYNR")).AsString();
}
