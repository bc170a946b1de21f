/*
 * Loads, completes, checks and saves the rows that the materials and equipment entry grids edit.
 * Four key fields identify a row; joined with "|" they form one text that can be kept in a set and
 * split again for binding. A new row first carries a placeholder key, under which SaveEntryRows
 * finds nothing stored, so it inserts the row with a real key and writes that key back. The keys
 * collected by LoadEntryRows must reach SaveEntryRows, because a key that is in the set but not in
 * the buffer is deleted from the table. CheckEntryRows and EntryCheckMessage share one numbering
 * of errors.
 */
#include "entryrows.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include "clientdataset.h"
#include "declarationpage.h"
#include "money.h"
#include "mysqlquery.h"
#include "schedulesaves.h"
#include "upublic.h"

namespace {

// The order is fixed: EntryRowKey joins in it, keyParams splits in it, and SaveEntryRows lists
// date, operator, stamp and serial number in the same order.
const QStringList kKey{QStringLiteral("CZRQ"), QStringLiteral("CZYBM"), QStringLiteral("SBH"), QStringLiteral("XH")};

// recNo counts from 1. A null reads as an empty text, so callers need only one test for a missing
// value.
QString text(const TClientDataSet &ds, int recNo, const QString &field)
{
    return ds.RowFieldValue(recNo, field).toString().trimmed();
}

QString table(EntryKind kind)
{
    return kind == EntryKind::Materials ? QStringLiteral("ZS_BDC_JGCMXB_TMP") : QStringLiteral("ZS_BDC_SBJKMXB_TMP");
}

QList<std::pair<QString, QVariant>> keyParams(const QString &key)
{
    const QStringList parts = key.split(QLatin1Char('|'));
    QList<std::pair<QString, QVariant>> params;
    // "a|b|c|7" binds CZRQ = a, CZYBM = b, SBH = c and XH = 7. value(i) gives an empty text for a
    // missing part, so a short key does not fail.
    for (int i = 0; i < kKey.size(); ++i)
        params.append({kKey[i], parts.value(i)});
    return params;
}

const QString kKeyWhere = QStringLiteral("CZRQ = :CZRQ and CZYBM = :CZYBM and SBH = :SBH and XH = :XH");

}  // namespace

// A row that has no key yet gives "|||".
QString EntryRowKey(const TClientDataSet &ds, int recNo)
{
    QStringList parts;
    for (const QString &f : kKey)
        parts << text(ds, recNo, f);
    return parts.join(QLatin1Char('|'));
}

bool LoadEntryRows(TMySQLServer &server, TClientDataSet &ds, EntryKind kind, QSet<QString> &listed)
{
    // The inner join leaves out rows whose project is not in BDC_JZXMDJB, and the equipment
    // statement also those with a YYBJ other than 0. Such rows never enter listed, so a save
    // neither changes nor deletes them. bz is selected as an empty char(60) to give the buffer a
    // field that the grid column can hold.
    const QString sql =
        kind == EntryKind::Materials
            ? QStringLiteral("select m.CZRQ, m.CZYBM, m.SBH, m.XH, m.JZXMNM as jzxmnm, p.JZXMMC as jzxmmc, m.CLMC as clmc, "
                             "m.JE as je from ZS_BDC_JGCMXB_TMP m join BDC_JZXMDJB p on p.JZXMNM = m.JZXMNM")
            : QStringLiteral("select p.JZXMMC as jzxmmc, s.JZXMNM as jzxmnm, s.GRSBMC as sbmc, s.FPDM as fpdm, "
                             "s.FPHM as fphm, s.GRRQ, s.JE as je, s.SYJE, s.JE - s.SYJE as shenje, "
                             "cast('' as char(60)) as bz, s.CZRQ, s.CZYBM, s.SBH, s.XH from ZS_BDC_SBJKMXB_TMP s "
                             "join BDC_JZXMDJB p on p.JZXMNM = s.JZXMNM where s.YYBJ = 0");
    // Cleared before the read, so that a failure cannot leave keys of an earlier load for which
    // the buffer has no rows; a save would delete those.
    listed.clear();
    try {
        TMySQLQuery q(&server);
        q.SetSQL(sql);
        q.Open();
        ds.LoadFrom(q);
        for (int r = 1; r <= ds.RecordCount(); ++r)
            listed.insert(EntryRowKey(ds, r));
        return true;
    } catch (const DbError &) {
        // The grid stays empty; a save then answers for nothing stored.
        ds.EmptyDataSet();
        return false;
    }
}

// Makes a row fit for checking and saving, and moves the buffer's cursor to it. CZRQ alone tells
// whether the row has a key. The placeholder is 0|0|stamp|0; it exists in the buffer only, as the
// save replaces it with a real key.
void CompleteEntryRow(TClientDataSet &ds, int recNo, EntryKind kind, const QString &stamp)
{
    if (recNo < 1 || recNo > ds.RecordCount())
        return;
    ds.SetRecNo(recNo);
    bool changed = false;
    if (text(ds, recNo, QStringLiteral("CZRQ")).isEmpty()) {
        ds.SetFieldValue(QStringLiteral("CZRQ"), QStringLiteral("0"));
        ds.SetFieldValue(QStringLiteral("CZYBM"), QStringLiteral("0"));
        ds.SetFieldValue(QStringLiteral("SBH"), stamp);
        ds.SetFieldValue(QStringLiteral("XH"), QStringLiteral("0"));
        changed = true;
    }
    // "-1" marks a missing project and CheckEntryRows refuses it with code 1. An equipment row
    // keeps its empty name and fails the plain test for empty fields.
    if (kind == EntryKind::Materials && text(ds, recNo, QStringLiteral("jzxmnm")).isEmpty()) {
        ds.SetFieldValue(QStringLiteral("jzxmnm"), QStringLiteral("-1"));
        ds.SetFieldValue(QStringLiteral("jzxmmc"), QStringLiteral("-1"));
        changed = true;
    }
    // A row that needed nothing and is not being edited is not posted.
    if (changed || ds.GetState() != TClientDataSet::State::Browse)
        ds.Post();
}

// Stops at the first fault, going row by row and then in field order; the code names the fault but
// not the row. An empty buffer gives 0, so a save that removes all rows is allowed.
int CheckEntryRows(const TClientDataSet &ds, EntryKind kind)
{
    for (int r = 1; r <= ds.RecordCount(); ++r) {
        const auto empty = [&](const char *field) { return text(ds, r, QString::fromLatin1(field)).isEmpty(); };
        if (kind == EntryKind::Materials) {
            if (empty("jzxmmc") || text(ds, r, QStringLiteral("jzxmmc")) == QLatin1String("-1"))
                return 1;
            if (empty("clmc"))
                return 2;
            if (empty("je"))
                return 3;
            continue;
        }
        // The position sets the code: fphm at index 3 gives 4. A field added or moved here needs
        // the same change in the cases of EntryCheckMessage.
        const char *const required[] = {"jzxmmc", "sbmc", "fpdm", "fphm", "GRRQ", "je", "SYJE"};
        for (int i = 0; i < 7; ++i)
            if (empty(required[i]))
                return i + 1;
        // Reached only when all required fields are filled, so an empty GRRQ gives 5 and an
        // unreadable one 8.
        if (!IsValidYmd(text(ds, r, QStringLiteral("GRRQ"))))
            return 8;
    }
    return 0;
}

// The same code means different things by kind: 3 is the amount for materials and the invoice code
// for equipment. The -1 that stands for a failed check falls to the default texts.
QString EntryCheckMessage(EntryKind kind, int code)
{
    const QString cr(QChar(u'\r'));
    if (kind == EntryKind::Materials) {
        switch (code) {
        case 0: return {};
        case 1: return QStringLiteral("对不起，请输入项目名称！");
        case 2: return QStringLiteral("对不起，请输入材料名称！");
        case 3: return QStringLiteral("对不起，请输入金额！");
        default: return QStringLiteral("对不起，请输入信息异常错误！");
        }
    }
    switch (code) {
    case 0: return {};
    case 1: return QStringLiteral("对不起，请输入项目名称！");
    case 2: return QStringLiteral("对不起，请输入设备名称！");
    case 3: return QStringLiteral("对不起，请输入发票代码！");
    case 4: return QStringLiteral("对不起，请输入发票号码！");
    case 5: return QStringLiteral("对不起，请输入购买日期！") + cr + QStringLiteral("格式是：yyyyMMdd");
    case 6: return QStringLiteral("对不起，请输入正确的金额！");
    case 7: return QStringLiteral("对不起，请输入正确的剩余金额！");
    case 8: return QStringLiteral("对不起，请输入正确的购买日期！") + cr + QStringLiteral("格式是：yyyyMMdd");
    default: return QStringLiteral("信息异常错误，请重新输入！");
    }
}

bool EquipmentEntryAllowed(const TClientDataSet &ds, int recNo, const QString &field, const QString &typed)
{
    // Any field but je is treated as SYJE, so callers should pass only these two.
    const bool isAmount = field.compare(QLatin1String("je"), Qt::CaseInsensitive) == 0;
    const QString other = text(ds, recNo, isAmount ? QStringLiteral("SYJE") : QStringLiteral("je"));
    Money v, bound;
    // With one side empty or unreadable there is nothing to compare, and the entry is let through.
    if (typed.trimmed().isEmpty() || other.isEmpty() || !Money::tryParse(typed.trimmed(), v) ||
        !Money::tryParse(other, bound))
        return true;
    // Equality passes both ways. With SYJE = 300, a je of 300 is allowed and 299.99 is not; with
    // je = 500, a SYJE of 500 is allowed and 500.01 is not.
    return isAmount ? !(v < bound) : !(v > bound);
}

void RecomputeRemaining(TClientDataSet &ds, int recNo)
{
    Money je, used;
    // If either amount cannot be read, shenje keeps its value. Otherwise je = 1000 and SYJE = 400
    // give 600.
    if (!Money::tryParse(text(ds, recNo, QStringLiteral("je")), je) ||
        !Money::tryParse(text(ds, recNo, QStringLiteral("SYJE")), used))
        return;
    ds.SetRecNo(recNo);
    ds.SetFieldValue(QStringLiteral("shenje"), PlainMoneyText(je - used));
    ds.Post();
}

// Writes the whole buffer, inserting or updating row by row, and then deletes the responsible keys
// that no row kept. The buffer's keys and responsible change only after success, so a failed save
// can be repeated from the same state.
bool SaveEntryRows(TMySQLServer &server, TClientDataSet &ds, EntryKind kind, const QString &date,
                   const QString &operatorId, const QString &stamp, QSet<QString> &responsible)
{
    const QString t = table(kind);
    const bool materials = kind == EntryKind::Materials;
    TMySQLQuery query(&server);
    QHash<int, QString> newKeys;  // buffer row -> its stored key, taken over after the commit
    QSet<QString> kept;
    const bool saved = RunSaveTransaction(query, [&] {
        // Numbered inside the transaction, after the rows this save already wrote.
        int next = GetNextSerialNo(server, QStringLiteral("XH"), t,
                                   {{QStringLiteral("CZRQ"), date},
                                    {QStringLiteral("CZYBM"), operatorId},
                                    {QStringLiteral("SBH"), stamp}}) -
                   1;
        for (int r = 1; r <= ds.RecordCount(); ++r) {
            const auto v = [&](const char *field) { return text(ds, r, QString::fromLatin1(field)); };
            const QString key = EntryRowKey(ds, r);
            // An amount that cannot be read is written as zero. The project name is not written,
            // only its key.
            QList<std::pair<QString, QVariant>> values{{QStringLiteral("JZXMNM"), v("jzxmnm")},
                                                       {QStringLiteral("JE"), Money::parseOrZero(v("je")).toText()}};
            if (materials) {
                values.append({QStringLiteral("CLMC"), v("clmc")});
            } else {
                values.append({QStringLiteral("GRSBMC"), v("sbmc")});
                values.append({QStringLiteral("FPDM"), v("fpdm")});
                values.append({QStringLiteral("FPHM"), v("fphm")});
                values.append({QStringLiteral("GRRQ"), v("GRRQ")});
                values.append({QStringLiteral("SYJE"), Money::parseOrZero(v("SYJE")).toText()});
            }
            QStringList columns;
            for (const auto &value : values)
                columns << value.first;
            // A placeholder key finds no row and leads to an insert. So does the key of a listed
            // row that has since gone from the table; it is stored again under a new key.
            if (CountBound(query, QStringLiteral("select count(*) from %1 where ").arg(t) + kKeyWhere, keyParams(key)) == 0) {
                // next starts one below the first free number: if 5 is free it begins at 4, and
                // the inserts get 5, 6 and so on. Updated rows use up no number.
                ++next;
                const QString stored = QStringList{date, operatorId, stamp, QString::number(next)}.join(QLatin1Char('|'));
                // columns holds none of the key names, so each parameter name occurs once in the
                // statement and the two lists can simply be joined.
                QStringList names = kKey + columns;
                QStringList params;
                for (const QString &n : names)
                    params << QLatin1Char(':') + n;
                if (!ExecBound(query,
                               QStringLiteral("insert into %1 (%2) values (%3)").arg(t, names.join(QStringLiteral(", ")),
                                                                                   params.join(QStringLiteral(", "))),
                               keyParams(stored) + values))
                    return false;
                newKeys.insert(r, stored);
                kept.insert(stored);
            } else {
                QStringList sets;
                for (const QString &c : columns)
                    sets << c + QStringLiteral(" = :") + c;
                if (!ExecBound(query,
                               QStringLiteral("update %1 set %2 where ").arg(t, sets.join(QStringLiteral(", "))) + kKeyWhere,
                               values + keyParams(key)))
                    return false;
                kept.insert(key);
            }
        }
        // If responsible is {A, B} and the buffer holds A and a new row N, kept is {A, N} and B is
        // deleted. Rows that others added since the load are in neither set and stay untouched.
        for (const QString &key : responsible) {
            if (kept.contains(key))
                continue;
            if (!ExecBound(query, QStringLiteral("delete from %1 where ").arg(t) + kKeyWhere, keyParams(key)))
                return false;
        }
        return true;
    });
    if (!saved)
        return false;
    // Replaces the placeholders with the stored keys; without this the next save would insert the
    // same rows again. The hash has no order, which does no harm because each entry names its
    // record.
    for (auto it = newKeys.cbegin(); it != newKeys.cend(); ++it) {
        const QStringList parts = it.value().split(QLatin1Char('|'));
        ds.SetRecNo(it.key());
        for (int i = 0; i < kKey.size(); ++i)
            ds.SetFieldValue(kKey[i], parts[i]);
        ds.Post();
    }
    // The buffer now matches the table, so its rows no longer count as changed.
    ds.MergeChangeLog();
    // From here on the form also answers for the rows it inserted, so removing one of them from
    // the grid deletes it at the next save.
    responsible = kept;
    return true;
}
