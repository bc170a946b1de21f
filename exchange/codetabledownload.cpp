/*
 * Carries rows staged in bdc_sjxz_temp into the local code tables and the unit's control settings.
 * For a code table, planCodeTable() first checks registry, table and dictionary, then
 * ApplyCodeTableDownload() builds its UPDATE and INSERT statements from the checked columns;
 * ApplyCodeTableRange() repeats this over consecutive types. The unit functions read the staged
 * row of type 000001, and ClearCodeTables() empties the local tables. Writes go through the
 * caller's query and the helper queries use the same server, so the caller decides on commit or
 * rollback.
 */
#include "codetabledownload.h"

#include <stdexcept>

#include "downloadapply.h"
#include "downloads.h"
#include "messages.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "sysparams.h"

namespace {

// zd1 holds the type, so a dictionary position x is read from zd(x+1) and the highest usable
// position is 69.
constexpr int kStagedFields = 70;  // zd1 .. zd70
// Exclusive bound: only types below it can have QYBJ reset before the update.
constexpr int kCodeTableTypeEnd = 200000;
constexpr int kCodesKeptInUse = 100050;
// The length of a staged download field (bdc_sjxz_temp.zdN).
constexpr int kTemplateMinimum = 20;
// The n-th template row reads zd(n+1), so 29 rows use zd2 to zd30.
constexpr int kTemplateSettings = 29;

// Kept as text because zd1 is compared with it as text, where the leading zeros count.
const QString kUnitControlType = QStringLiteral("000001");

// Template RecordIDs whose settings are read plain (GetSysParamPlain).
bool storedPlain(int recordId)
{
    // These are RecordID values, not the running number n of the template row; the two differ as
    // soon as the template has a gap.
    return (recordId >= 15 && recordId <= 17) || (recordId >= 26 && recordId <= 28) || (recordId >= 45 && recordId <= 49);
}

// The tables a full download empties, in this order. The event log bdc_rzb
// is not among them: it records what happened, not what the bureau sends.
const char *const kClearedTables[] = {
    "BM_BDCKFZZ", "BM_HDFS", "BM_CZFS", "BM_XMLY", "BM_XMZT", "BM_GCLX", "BM_CBFS", "BM_JSXM", "BM_KXXZ",
    "BM_XMYT", "BM_XMSRLX", "BM_XMLB", "BM_XMLX", "BM_FCLX", "BDC_XMMBDYB", "BM_ZJLX", "BM_GJ", "BM_WHCD",
    "BM_QYZCLX", "BDC_JSGSB", "BDC_NSQXB", "BM_ZSPM", "BM_YSJC", "BM_CZFPB", "BM_JAZZB", "BM_PJBM", "BM_SWBM",
    "BM_SKSRLX", "BM_DKDJBM", "BM_PZZGB", "BM_HYMB", "BDC_NSRGXB", "BDC_SPDW", "BM_BDS_JSFS", "BM_HTLX",
    "BM_KCXM", "BM_SPDWLX", "BM_DZ", "BM_TDDJ", "DJ_SZDJB", "BDC_BDCTDDYB", "BDC_SWDJZB", "BDC_BDCXMDJB",
    "BDC_TDDJB", "BDC_FCDJB", "BDC_FCBGB", "BDC_ZRRXXB", "BDC_JSXMDJB", "BDC_JZXMDJB", "FP_BDC_JYFXX",
    "BDC_YSKZXSDYB", "ZS_BDC_YYS_FB", "ZS_BDC_FXMNSMX_FB", "ZS_BDC_FXMYNSKMX", "ZS_BDC_SBJKMXB", "ZS_BDC_JGCMXB",
    "BDC_PJZJMXB", "BDC_KP", "BDC_ZSQK", "BDC_ZSQK_MZ", "ZS_BDC_FXMNSMX", "FP_BDC_ZB", "FP_BDC_PMMX", "bdc_pjdt",
    "bdc_pjjb", "bdc_pjjc", "BDC_KJBGB", "bdc_djbgqkb", "bdc_xgfphm", "bdc_xmskjhqkb", "bdc_scfphm", "bdc_tzydf",
    "JC_WTLRD_BD", "BDC_QTWKPBKYE", "BM_XQBM", "bdc_jzfpdeck"};

// The staged rows of a type, read on the caller's connection: rows the
// same transaction loaded count.
void openStaged(TMySQLQuery &q, const QString &type, bool firstOnly)
{
    // Two rows are enough to tell "none", "one" and "several" apart without reading the whole
    // type. The order by id makes the first row the one staged earliest.
    q.SetSQL(QStringLiteral("SELECT * FROM bdc_sjxz_temp WHERE zd1 = :T ORDER BY id") +
             (firstOnly ? QStringLiteral(" LIMIT 2") : QString()));
    q.SetParam(QStringLiteral("T"), type);
    q.Open();
}

// One dictionary row: a column of the local table, its position x (the value is staged in zd(x+1))
// and whether it belongs to the key.
struct DictionaryColumn {
    QString name;
    int position = 0;
    bool key = false;
};

// Checks everything before the first write; false with the message.
bool planCodeTable(int type, TMySQLQuery &query, QString &Message, DownloadTable &table, QList<DictionaryColumn> &columns)
{
    TMySQLQuery q(query.Server());
    // If a type is registered more than once, the row with the lowest ID decides.
    q.SetSQL(QStringLiteral("SELECT bm FROM bm_dmdyb WHERE dm = :DM ORDER BY ID LIMIT 1"));
    q.SetParam(QStringLiteral("DM"), QString::number(type));
    q.Open();
    const QString registered = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("bm")).AsString().trimmed();
    if (registered.isEmpty()) {
        Message = QStringLiteral("[%1]找不到代码！").arg(type);
        // Returns true with table left as it came in; the caller recognises this case by
        // table.exists still being false.
        return true;
    }
    // The registry is data: its table name reaches SQL only once the
    // database has confirmed such a table.
    table = ReadDownloadTable(query, registered);
    if (!table.exists) {
        Message = QStringLiteral("[%1]代码表%2不存在！").arg(type).arg(registered);
        return false;
    }
    q.Close();
    q.SetSQL(QStringLiteral("SELECT name, xh, bj FROM bdjcb_zdlb WHERE tablename = :T ORDER BY xh"));
    q.SetParam(QStringLiteral("T"), registered);
    q.Open();
    if (q.IsEmpty()) {
        Message = QStringLiteral("字段列表查询失败，基础数据遭到破坏！请联系管理员！");
        return false;
    }
    bool anyKey = false;
    for (q.First(); !q.Eof(); q.Next()) {
        DictionaryColumn c;
        c.name = q.FieldByName(QStringLiteral("name")).AsString().trimmed();
        c.position = q.FieldByName(QStringLiteral("xh")).AsInteger();
        // The key mark is compared without case or surrounding blanks, so " p " counts as well.
        c.key = q.FieldByName(QStringLiteral("bj")).AsString().trimmed().compare(QLatin1String("P"), Qt::CaseInsensitive) == 0;
        // Column names are later written into the SQL text, so each must be a real column of the
        // table. Position 69 passes because it reads zd70; 70 would need zd71, and 0 would read
        // the type in zd1.
        if (!table.has(c.name) || c.position < 1 || c.position + 1 > kStagedFields) {
            Message = QStringLiteral("[%1]代码表%2的字段%3与数据库不符！").arg(type).arg(table.name, c.name);
            return false;
        }
        anyKey = anyKey || c.key;
        columns << c;
    }
    // Without a key the GROUP BY list and the match condition built from these columns would be
    // empty, and the statements could not be formed.
    if (!anyKey) {
        Message = QStringLiteral("[%1]代码表%2没有主键字段！").arg(type).arg(table.name);
        return false;
    }
    // Drops the text an earlier type of a range may have left.
    Message.clear();
    return true;
}

}  // namespace

bool ApplyCodeTableDownload(int recordType, QString &Message, TMySQLQuery &query)
{
    try {
        {
            TMySQLQuery staged(query.Server());
            openStaged(staged, QString::number(recordType), true);
            // Nothing staged is not a failure: the table stays as it is and a range goes on with
            // the next type.
            if (staged.IsEmpty()) {
                Message = QStringLiteral("找不到处理数据！");
                return true;
            }
        }
        DownloadTable table;
        QList<DictionaryColumn> columns;
        if (!planCodeTable(recordType, query, Message, table, columns))
            return false;
        if (!table.exists)
            return true;  // no registry row: passed over

        const QString name = TMySQLServer::QuoteIdentifier(table.name);
        // The type is an int, so it can stand in the SQL text directly; b is the alias of the
        // staged table in the statements below.
        const QString ofType = QStringLiteral("b.zd1 = '%1'").arg(recordType);
        QStringList groups;
        QStringList match;
        QStringList sets;
        QStringList names;
        QStringList values;
        // For a key column K at position 1 and a plain column N at position 2, names is K, N and
        // values is b.zd2, b.zd3. K adds its staged key expression to groups and match, N adds a.N
        // = b.zd3 to sets. names and values must stay in step, since the INSERT pairs them by
        // place.
        for (const DictionaryColumn &c : std::as_const(columns)) {
            const QString column = TMySQLServer::QuoteIdentifier(c.name);
            const QString field = QStringLiteral("b.zd%1").arg(c.position + 1);
            names << column;
            values << field;
            if (c.key) {
                // The same expression serves grouping and matching, so both agree on which staged
                // rows share a key.
                const QString staged = StagedKeyExpr(table, c.name, c.position + 1);
                groups << staged;
                match << QStringLiteral("a.%1 = %2").arg(column, staged);
            } else {
                sets << QStringLiteral("a.%1 = %2").arg(column, field);
            }
        }
        // Picks one staged row per key, the one with the highest id: of ids 5 and 9 for the same
        // key only 9 is used. This also keeps the INSERT from adding one key twice.
        const QString latest = QStringLiteral("(SELECT MAX(b.id) AS id FROM bdc_sjxz_temp b WHERE %1 GROUP BY %2) m "
                                              "JOIN bdc_sjxz_temp b ON b.id = m.id")
                                   .arg(ofType, groups.join(QStringLiteral(", ")));
        const QString matches = match.join(QStringLiteral(" AND "));

        QStringList statements;
        // The reset has to be the first statement: the UPDATE after it can then restore QYBJ for
        // the codes that were staged, while a later reset would wipe those marks again.
        if (recordType < kCodeTableTypeEnd && recordType != kCodesKeptInUse && table.has(QStringLiteral("QYBJ")))
            statements << QStringLiteral("UPDATE %1 SET `QYBJ` = 0").arg(name);
        // A table made of key columns alone has nothing to update, and an empty SET list would not
        // be valid SQL.
        if (!sets.isEmpty())
            statements << QStringLiteral("UPDATE %1 a JOIN %2 SET %3 WHERE %4")
                              .arg(name, latest, sets.join(QStringLiteral(", ")), matches);
        // Adds only keys the table does not have yet, in the order they were staged. The texts are
        // passed in one arg() call, which fills the places in a single pass and leaves any "%" in
        // an inserted text alone.
        statements << QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE NOT EXISTS (SELECT 1 FROM %1 a WHERE %5) "
                                     "ORDER BY b.id")
                          .arg(name, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), latest, matches);
        for (const QString &sql : std::as_const(statements)) {
            query.Close();
            query.SetSQL(sql);
            query.ExecSQL();
        }
        return true;
    } catch (const std::exception &e) {
        // Reported twice on purpose of the contract: the text is in Message and in the exception,
        // which also leaves ApplyCodeTableRange() and so ends the range.
        Message = DownloadErrorText(e);
        throw std::runtime_error(Message.toStdString());
    }
}

bool ApplyCodeTableRange(int firstType, int lastType, QString &Message, TMySQLQuery &query)
{
    const int total = lastType - firstType;
    // The gauge is set up even for an empty range; qMax keeps a reversed range from giving a
    // negative total.
    ReportDownloadProgress(0, qMax(total, 0));
    if (lastType < firstType)
        return true;
    for (int type = firstType; type <= lastType; ++type) {
        // The total is last minus first, and the cap keeps the count within it: for 100001 to
        // 100060 it is 59, the first type reports 1 and the last two both report 59.
        ReportDownloadProgress(qMin(type - firstType + 1, total), total);
        if (!ApplyCodeTableDownload(type, Message, query))
            return false;
    }
    return true;
}

bool ApplyUnitControlDownload(QString &Message, TMySQLQuery &query)
{
    TMySQLQuery templ(query.Server());
    // The order by RecordID is essential, since a row's place in it decides which zd field it
    // takes.
    templ.SetSQL(QStringLiteral("SELECT RecordID, MKBM, BLBM, BLM FROM bm_xtqxkz_temp WHERE BMLX = 1 ORDER BY RecordID"));
    templ.Open();
    if (templ.RecordCount() < kTemplateMinimum) {
        Message = QStringLiteral("数据库中数据不完整，请更新数据库！");
        ShowInfo(Message);
        return false;
    }
    TMySQLQuery staged(query.Server());
    openStaged(staged, kUnitControlType, true);
    if (staged.RecordCount() > 1) {
        // Which row holds the unit's values is unknown: none is written, and
        // the rest of the download goes on.
        Message = QStringLiteral("单位控制信息不唯一！");
        LogDownloadMessage(Message);
        return true;
    }
    // With no staged row this block is skipped and the success text below is set all the same.
    if (staged.RecordCount() == 1) {
        QStringList rows;
        QList<std::pair<QString, QVariant>> params;
        int n = 0;
        for (templ.First(); !templ.Eof() && n < kTemplateSettings; templ.Next()) {
            // Counted up before use, so the first template row is n = 1 and reads zd2.
            ++n;
            const QString value = staged.FieldByName(QStringLiteral("zd%1").arg(n + 1)).AsString();
            const bool plain = storedPlain(templ.FieldByName(QStringLiteral("RecordID")).AsInteger());
            // Each setting gets its own numbered parameters, for n = 3 :M3, :B3, :N3 and :V3. The
            // two fixed ones fill YXXGBJ and QYBJ.
            rows << QStringLiteral("(:M%1, :B%1, :N%1, :V%1, 1, 1)").arg(n);
            params.append({QStringLiteral("M%1").arg(n), templ.FieldByName(QStringLiteral("MKBM")).AsInteger()});
            params.append({QStringLiteral("B%1").arg(n), templ.FieldByName(QStringLiteral("BLBM")).AsString()});
            params.append({QStringLiteral("N%1").arg(n), templ.FieldByName(QStringLiteral("BLM")).AsString()});
            params.append({QStringLiteral("V%1").arg(n), plain ? value : EncryptStr(value)});
        }
        query.Close();
        // One statement creates missing settings and updates present ones. For a row whose unique
        // key exists only BLZ changes; its name and both marks stay.
        query.SetSQL(QStringLiteral("INSERT INTO bm_xtqxkz (MKBM, BLBM, BLM, BLZ, YXXGBJ, QYBJ) VALUES ") +
                     rows.join(QStringLiteral(", ")) + QStringLiteral(" ON DUPLICATE KEY UPDATE BLZ = VALUES(BLZ)"));
        for (const auto &p : std::as_const(params))
            query.SetParam(p.first, p.second);
        query.ExecSQL();
    }
    Message = QStringLiteral("更新控制码信息成功！");
    return true;
}

// Unlike ApplyUnitControlDownload(), this turns a failing statement into false with its text
// instead of letting the exception pass.
bool ApplyUnitAttributeDownload(QString &Message, TMySQLQuery &query)
{
    try {
        TMySQLQuery staged(query.Server());
        openStaged(staged, kUnitControlType, true);
        if (staged.IsEmpty()) {
            Message = QStringLiteral("找不到处理数据！");
            return false;
        }
        const QString attribute = staged.FieldByName(QStringLiteral("zd2")).AsString();
        query.Close();
        query.SetSQL(QStringLiteral("UPDATE bm_xtqxkz SET BLZ = :BLZ WHERE MKBM = 100 AND BLBM = 'dwsx'"));
        // Stored scrambled, like the settings that storedPlain() does not list.
        query.SetParam(QStringLiteral("BLZ"), EncryptStr(attribute));
        query.ExecSQL();
        return true;
    } catch (const std::exception &e) {
        Message = DownloadErrorText(e);
        return false;
    }
}

bool ClearCodeTables(TMySQLQuery *query, QString &Message)
{
    if (!query) {
        Message = QStringLiteral("无效的数据集");
        return false;
    }
    try {
        QString sql;
        // The deletes are joined into one text and sent together, so the connection has to accept
        // several statements at once. DELETE keeps them inside the caller's transaction; TRUNCATE
        // would commit it implicitly in MySQL.
        for (const char *table : kClearedTables)
            sql += QStringLiteral("delete from %1;").arg(QLatin1String(table));
        query->Close();
        query->SetSQL(sql);
        query->ExecSQL();
        return true;
    } catch (const std::exception &e) {
        Message = DownloadErrorText(e);
        return false;
    }
}
