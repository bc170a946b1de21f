/*
 * Takes rows that were sent out of their upload state once the bureau has accepted them. The group
 * functions turn a group number into a list of steps, run in order until one fails. A typical step
 * looks up the record type's table and field dictionary, closes the table's change-log rows, works
 * out which zd field holds each key column, and updates the table joined to bdc_sjsc_temp. Staged
 * rows therefore have to stay in place until the whole write-back is done, and renumbered keys
 * have to be renamed there first. Nothing here commits or rolls back, so a refusal can leave
 * earlier updates pending in the caller's transaction.
 */
#include "uploadwriteback.h"

#include <functional>
#include <initializer_list>
#include <stdexcept>

#include <QList>
#include <QPair>

#include "dictionary.h"
#include "formstock.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "uploadstaging.h"

namespace {

// Upper-cases the names because stagedKeyFields looks them up with name.toUpper(). Blank items are
// dropped, so " fcnm, ,abc" gives FCNM and ABC, and an empty list gives no names and hence no
// shift.
QStringList upperNames(const QString &list)
{
    QStringList names;
    for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            names << item.trimmed().toUpper();
    return names;
}

}  // namespace

namespace {

bool isKey(const QString &bj) { return bj.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0; }

// The field dictionary rows (name, bj) of a table in xh order; empty when a
// key column it names is not among the table's columns.
void readDictionary(TMySQLQuery &query, const QString &table, const QStringList &columns,
                    QList<QPair<QString, QString>> &dictionary)
{
    query.Close();
    query.SetSQL(QStringLiteral("set names gbk;select name,bj from bdjcb_zdlb where tablename=:T order by xh"));
    query.SetParam(QStringLiteral("T"), table);
    query.Open();
    dictionary.clear();
    // Columns that are not keys stay in the list too, since stagedKeyFields derives the zd number
    // from a column's place among all rows.
    for (query.First(); !query.Eof(); query.Next()) {
        const QString name = query.Fields(0).AsString().trimmed();
        const QString bj = query.Fields(1).AsString();
        // One missing key column discards the whole dictionary. Joining on the remaining keys
        // would match more rows than were staged.
        if (isKey(bj) && !columns.contains(name.toUpper())) {
            dictionary.clear();
            break;
        }
        dictionary.append({name, bj});
    }
    query.Close();
}

// The key columns of a dictionary and the staged field (zd number) that
// carries each; the staging put one (enterprise) or three (project or house)
// bureau key fields behind the columns the lists name. Empty when a key lies
// beyond the staged fields.
QList<QPair<QString, int>> stagedKeyFields(const QList<QPair<QString, QString>> &dictionary,
                                           const QStringList &enterprise, const QStringList &wide)
{
    QList<QPair<QString, int>> keys;
    // Counts the bureau fields inserted so far. It grows only after a key has been recorded,
    // because the extra fields stand behind the key they belong to.
    int shift = 0;
    int position = 0;
    for (const auto &[name, bj] : dictionary) {
        ++position;
        if (!isKey(bj))
            continue;
        // The record type occupies zd1, so the first dictionary column is zd2. If that column is a
        // wide key, its bureau key fills zd3 to zd5 and a key in second place is found at 2 + 1 +
        // 3 = zd6; behind an enterprise key it would be zd4.
        const int staged = position + 1 + shift;
        // Gives up on all keys instead of returning the ones found so far, so that the caller
        // refuses the type and does not join on part of its key.
        if (staged > 70)
            return {};
        keys.append({name, staged});
        if (enterprise.contains(name.toUpper()))
            shift += 1;
        else if (wide.contains(name.toUpper()))
            shift += 3;
    }
    return keys;
}

// Steps shared by the write-backs: the record type's table (a table of the unit
// database with a CSBJ column), its field dictionary rows (name, bj) in xh
// order, and the change log of the table closed (3 -> 1). False with the
// message on a refusal; database errors raise.
bool prepareTable(TMySQLQuery *query, const QString &recordType, QString &message, QString &table,
                  QList<QPair<QString, QString>> &dictionary)
{
    if (!query) {
        message = QStringLiteral("数据集为NIL，没有创建。");
        return false;
    }
    QString fieldCount;
    if (!GetCodeMapping(recordType, table, fieldCount)) {
        message = QStringLiteral("代码找不到对应表！");
        return false;
    }
    // The registry's table and the dictionary's columns become identifiers:
    // only what the unit database holds is taken.
    QStringList columns;
    // TableColumns returns upper-case names, hence the upper-case literal. CSBJ is required
    // because the write-back filters on it and sets it.
    if (!uploadstaging::TableColumns(*query->Server(), table, columns) || !columns.contains(QStringLiteral("CSBJ"))) {
        message = QStringLiteral("代码找不到对应表！");
        return false;
    }
    readDictionary(*query, table, columns, dictionary);
    // Covers both a table without dictionary rows and one whose dictionary names an unknown key
    // column. The check comes before the change log is touched, so a refusal from this function
    // has updated nothing.
    if (dictionary.isEmpty()) {
        message = QLatin1Char('[') + table + QStringLiteral("]取字段列表失败！");
        return false;
    }
    // Runs before the caller moves its own rows. If the caller then refuses, this update is
    // already made and only the transaction's rollback takes it back.
    query->SetSQL(QStringLiteral("update bdc_djbgqkb set csbj=1 where bgbm=:T and csbj=3"));
    query->SetParam(QStringLiteral("T"), table);
    query->ExecSQL();
    query->Close();
    return true;
}

// A direct move of a side table's rows from 3 to 1 (the tables are fixed names).
void closeStaged(TMySQLQuery &query, const char *table, const char *extra = "")
{
    query.Close();
    // Both arguments become part of the SQL text and are not bound, so pass literals only. extra
    // has to start with " and", as in " and FLBJ=1", to continue the where clause.
    query.SetSQL(QStringLiteral("update %1 set csbj=1 where csbj=3%2").arg(QLatin1String(table), QLatin1String(extra)));
    query.ExecSQL();
    query.Close();
}

// The used numbers of the staged invoice headers (700053) that are no
// supplementary invoices, journalled as runs of form class 1.
bool journalUsedNumbers(TMySQLQuery &query, QString &message)
{
    // Reads the numbers from the staged rows and not from the invoice table, so it gives the same
    // result before or after the 700053 rows have changed state.
    const QString used = QStringLiteral(
        "select zd3 as PZBM, zd4 as ZGBM, zd13 as CZYBM, zd2 as SPH from bdc_sjsc_temp "
        "where zd1='700053' and zd11='0'");
    if (JournalUsedNumberRuns(query, used, QStringLiteral("1")))
        return true;
    message = QStringLiteral("记录已用票号失败！");
    return false;
}

using Step = std::function<bool()>;

// The steps are callables, so building the list runs nothing. They execute in the order written,
// and a false return keeps the later ones from starting.
bool runSteps(const std::initializer_list<Step> &steps)
{
    for (const Step &step : steps)
        if (!step())
            return false;
    return true;
}

// The database errors of a step carry their message out as a plain exception.
template <typename F>
bool guarded(QString &message, F &&body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        // MarkUploadedByType has already put the error text into message when it throws, whereas
        // closeStaged leaves it alone. Filling it only when empty serves both and keeps the text
        // unchanged through the nested calls of group -1.
        if (message.isEmpty())
            message = QString::fromUtf8(e.what());
        throw std::runtime_error(message.toStdString());
    }
}

}  // namespace

bool MarkUploadedByType(TMySQLQuery *query, const QString &recordType, const QString &enterpriseKeys,
                        const QString &newCsbj, QString &message, const QString &projectOrHouseKeys)
{
    try {
        bool stateValid = false;
        const int state = newCsbj.trimmed().toInt(&stateValid);
        QString table;
        QList<QPair<QString, QString>> dictionary;
        // A state that is not a number is refused before any statement runs. With a null query the
        // check is passed over so that prepareTable can report that case with its own message.
        if (!stateValid && query) {
            message = QStringLiteral("代码找不到对应表！");
            return false;
        }
        if (!prepareTable(query, recordType, message, table, dictionary))
            return false;
        QStringList matches;
        for (const auto &[name, staged] :
             stagedKeyFields(dictionary, upperNames(enterpriseKeys), upperNames(projectOrHouseKeys)))
            matches << QStringLiteral("a.%1=b.zd%2").arg(TMySQLServer::QuoteIdentifier(name)).arg(staged);
        // No key columns, or a key beyond zd70, ends here. Without a join condition every row in
        // state 2 would move as soon as one row of the type was staged.
        if (matches.isEmpty()) {
            message = QLatin1Char('[') + table + QStringLiteral("]取字段列表失败！");
            return false;
        }
        // Only staged rows of this record type count: another type's staged
        // fields at the same places say nothing about this table.
        query->SetSQL(QStringLiteral("set names gbk;update ") + TMySQLServer::QuoteIdentifier(table) +
                      QStringLiteral(" a, bdc_sjsc_temp b set a.CSBJ=:N where a.CSBJ=2 and b.zd1=:DM and ") +
                      matches.join(QStringLiteral(" and ")));
        query->SetParam(QStringLiteral("N"), state);
        query->SetParam(QStringLiteral("DM"), recordType);
        query->ExecSQL();
        query->Close();
        return true;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
        throw std::runtime_error(e.what());
    }
}

void RenameStagedKey(TMySQLQuery &query, const QList<QPair<QString, QString>> &tableColumns, const QString &oldKey,
                     const QString &newKey)
{
    // The types are collected first because the same query object runs the lookups and updates
    // below, which would end the open result set.
    QStringList types;
    query.Close();
    query.SetSQL(QStringLiteral("select distinct zd1 from bdc_sjsc_temp"));
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
        types << query.Fields(0).AsString();
    query.Close();
    for (const QString &type : std::as_const(types)) {
        QString table;
        QString fieldCount;
        // A staged type without a registered table, or whose table is not in the unit database, is
        // skipped and does not stop the renaming of the others.
        if (!GetCodeMapping(type, table, fieldCount))
            continue;
        QStringList columns;
        if (!uploadstaging::TableColumns(*query.Server(), table, columns))
            continue;
        QList<QPair<QString, QString>> dictionary;
        readDictionary(query, table, columns, dictionary);
        for (const auto &[name, staged] : stagedKeyFields(dictionary, {}, {})) {
            bool renamed = false;
            // Table and column must match within the same pair, ignoring case. A column of the
            // same name in a table that is not listed keeps its staged value.
            for (const auto &[t, c] : tableColumns)
                renamed = renamed || (t.compare(table, Qt::CaseInsensitive) == 0 && c.compare(name, Qt::CaseInsensitive) == 0);
            if (!renamed)
                continue;
            query.Close();
            // The single arg call fills both %1 places, so for field 2 it sets zd2 where zd2 holds
            // the old key. The zd1 condition is needed because zd2 of another record type carries
            // a different column.
            query.SetSQL(QStringLiteral("set names gbk;update bdc_sjsc_temp set zd%1=:N where zd1=:DM and zd%1=:O").arg(staged));
            query.SetParam(QStringLiteral("N"), newKey);
            query.SetParam(QStringLiteral("O"), oldKey);
            query.SetParam(QStringLiteral("DM"), type);
            query.ExecSQL();
            query.Close();
        }
    }
}

// prepareTable is used for its checks and for closing the change log of recordType's table. The
// rows themselves are moved in the fixed table zs_ccdkdj, so the dictionary plays no part in the
// join.
bool MarkVehicleTaxUploaded(TMySQLQuery *query, const QString &recordType, const QString &SBH, const QString &CZYBM,
                            const QString &CZRQ, QString &message)
{
    try {
        QString table;
        QList<QPair<QString, QString>> dictionary;
        if (!prepareTable(query, recordType, message, table, dictionary))
            return false;
        // The batch columns narrow the XH match: a row with XH 15 moves when 15 is staged in zd2
        // for this type, while a row with XH 15 under another CZRQ, CZYBM or SBH stays at 2.
        query->SetSQL(QStringLiteral("set names gbk;update zs_ccdkdj a, bdc_sjsc_temp b set a.CSBJ=0 "
                                     "where a.CSBJ=2 and a.CZRQ=:CZRQ and a.CZYBM=:CZYBM and a.SBH=:SBH "
                                     "and b.zd1=:DM and a.XH=b.zd2"));
        query->SetParam(QStringLiteral("CZRQ"), CZRQ);
        query->SetParam(QStringLiteral("CZYBM"), CZYBM);
        query->SetParam(QStringLiteral("SBH"), SBH);
        query->SetParam(QStringLiteral("DM"), recordType);
        query->ExecSQL();
        query->Close();
        return true;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
        throw std::runtime_error(e.what());
    }
}

bool MarkRegistrationUploaded(QString &message, TMySQLQuery *query, int group)
{
    if (!query) {
        message = QStringLiteral("数据集为NIL，没有创建。");
        return false;
    }
    TMySQLQuery &q = *query;
    // The parameters are captured by value because the returned step runs after mark has returned,
    // when references to them would dangle. Copying the pointers is enough, as the arguments are
    // string literals.
    auto mark = [&](const char *type, const char *state, const char *houseKeys = "") {
        return Step([&, type, state, houseKeys] {
            return MarkUploadedByType(query, QLatin1String(type), QString(), QLatin1String(state), message,
                                      QLatin1String(houseKeys));
        });
    };
    auto close = [&](const char *table, const char *extra = "") {
        return Step([&, table, extra] {
            closeStaged(q, table, extra);
            return true;
        });
    };
    return guarded(message, [&] {
        switch (group) {
        case 0:
            return runSteps({mark("500002", "0"), mark("500007", "0")});
        case 1:
            return runSteps({close("bdc_scfphm"), close("bdc_xgfphm")});
        case 2:
            return runSteps({mark("500005", "0")});
        case 3:
            return runSteps({close("bdc_djbgqkb", " and bgbm='bdc_xmskjhqkb'")});
        case 4:
            // FCNM is named as a wide key, so key columns after it in the dictionary are looked up
            // three zd fields further on.
            return runSteps({mark("500006", "0"), mark("500009", "0", "FCNM")});
        case 5:
            return runSteps({mark("700053", "0"), close("bdc_jzfpdeck"), close("JC_WTLRD_BD"), close("BDC_QTWKPBKYE"),
                             [&] { return journalUsedNumbers(q, message); }});
        case 6:
            return runSteps({mark("700057", "0")});
        case -1:
            // Each group is a full call with its own guard. The first false stops the loop, and
            // the groups already done stay updated until the caller rolls back.
            for (int g : {0, 1, 2, 4, 5, 6, 3})
                if (!MarkRegistrationUploaded(message, query, g))
                    return false;
            return true;
        default:
            return false;
        }
    });
}

bool MarkRegistrationSent(QString &message, TMySQLQuery *query, int group)
{
    if (!query) {
        message = QStringLiteral("数据集为NIL，没有创建。");
        return false;
    }
    TMySQLQuery &q = *query;
    auto mark = [&](const char *type, const char *state, const char *houseKeys = "") {
        return Step([&, type, state, houseKeys] {
            return MarkUploadedByType(query, QLatin1String(type), QString(), QLatin1String(state), message,
                                      QLatin1String(houseKeys));
        });
    };
    auto close = [&](const char *table, const char *extra = "") {
        return Step([&, table, extra] {
            closeStaged(q, table, extra);
            return true;
        });
    };
    // Named once because both group 6 and group -1 end with it.
    const Step journal = [&] { return journalUsedNumbers(q, message); };
    return guarded(message, [&] {
        switch (group) {
        case 0:
            // The target states differ from MarkRegistrationUploaded, where 500002 goes to 0 and
            // not 1. The group numbers differ as well: 500005 is group 3 here and group 2 there,
            // so a number cannot be carried from one function to the other.
            return runSteps({mark("500002", "1"), mark("500007", "0")});
        case 1:
            return runSteps({mark("500004", "1")});
        case 2:
            return runSteps({mark("500003", "1"), mark("500008", "1")});
        case 3:
            return runSteps({mark("500005", "1")});
        case 4:
            return runSteps({mark("500006", "1"), mark("500009", "0", "FCNM")});
        case 5:
            // Only the invoice rows move here. Closing the side tables and journalling the used
            // numbers belong to group 6 in this function.
            return runSteps({mark("700053", "0")});
        case 6:
            return runSteps({mark("700057", "0"), close("bdc_scfphm"), close("bdc_xgfphm"), close("bdc_jzfpdeck"),
                             close("BDC_TZYDF", " and FLBJ=1"), journal});
        case -1:
            // Stops at 5 because the list below repeats the steps of group 6 and adds bdc_djbgqkb,
            // closed for all tables at once. Running group 6 in the loop as well would journal the
            // used numbers twice.
            for (int g = 0; g <= 5; ++g)
                if (!MarkRegistrationSent(message, query, g))
                    return false;
            return runSteps({mark("700057", "0"), close("bdc_scfphm"), close("bdc_djbgqkb"), close("bdc_xgfphm"),
                             close("bdc_jzfpdeck"), close("BDC_TZYDF", " and FLBJ=1"), journal});
        default:
            return false;
        }
    });
}
