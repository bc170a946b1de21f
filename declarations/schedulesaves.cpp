/*
 * Checks and recalculates schedule rows in client datasets and writes them to MySQL work tables.
 * Each save passes a lambda to RunSaveTransaction, which commits if it returns true and otherwise
 * rolls back, so one failing row undoes the whole save. Where a row may be new, CountBound looks
 * for its key and ExecBound then inserts or updates. The saves don't call the checks, so callers
 * have to run those first. SaveWorkRows also deletes table rows that are gone from the dataset,
 * and hands new keys to the dataset only after the commit.
 */
#include "schedulesaves.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include "clientdataset.h"
#include "globals.h"
#include "messages.h"
#include "money.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "servertime.h"
#include "upublic.h"

namespace {

// A field holding only spaces comes back empty, so the checks below treat it as not entered.
QString trimmed(const TClientDataSet &ds, int recNo, const QString &field)
{
    return ds.RowFieldValue(recNo, field).toString().trimmed();
}

struct WorkTable {
    QString table;
    QStringList columns;  // written besides the key, in the buffer's names (jzxmnm from xmnm)
};

const WorkTable &workTable(WorkRows kind)
{
    // Static, so the returned reference stays valid after the call.
    static const WorkTable equipment{QStringLiteral("jzy_sbkx_tmp"),
                                     {QStringLiteral("fphm"), QStringLiteral("fpdm"), QStringLiteral("jzxmnm"),
                                      QStringLiteral("grsbmc"), QStringLiteral("grrq"), QStringLiteral("je"),
                                      QStringLiteral("syje")}};
    static const WorkTable materials{QStringLiteral("jzy_jgc_tmp"),
                                     {QStringLiteral("jzxmnm"), QStringLiteral("clmc"), QStringLiteral("je")}};
    return kind == WorkRows::Equipment ? equipment : materials;
}

// The order is fixed: SaveWorkRows reads the key parts by position, 0 for CZYBM up to 3 for XH.
const QStringList kKeyFields{QStringLiteral("CZYBM"), QStringLiteral("CZRQ"), QStringLiteral("SBH"), QStringLiteral("XH")};

}  // namespace

// Issues no rollback of its own. Inside a save, a false result has to be passed up to
// RunSaveTransaction, which undoes the earlier statements.
bool ExecBound(TMySQLQuery &q, const QString &sql, const QList<std::pair<QString, QVariant>> &params)
{
    q.SetSQL(sql);
    for (const auto &[name, value] : params)
        q.SetParam(name, value);
    return ExecSqlNoRollback(q, sql);
}

int CountBound(TMySQLQuery &q, const QString &sql, const QList<std::pair<QString, QVariant>> &params)
{
    // A separate query leaves the caller's statement and parameters alone. Using the same server
    // lets the count see rows written earlier in the open transaction.
    TMySQLQuery c(q.Server());
    c.SetSQL(sql);
    for (const auto &[name, value] : params)
        c.SetParam(name, value);
    c.Open();
    // A count(*) without grouping yields exactly one row, so no test for an empty result is
    // needed.
    return c.Fields(0).AsString().toInt();
}

void RollbackSave(TMySQLQuery &q)
{
    try {
        ExecSqlNoRollback(q, QStringLiteral("rollback;"), false);
    } catch (const DbError &) {
        // The connection is gone: the server drops the transaction itself.
    }
}

// A false from the body or the commit is rolled back without a message from here, whereas an
// exception shows one. Exceptions of the two caught kinds end as false, so callers only need to
// test the result.
bool RunSaveTransaction(TMySQLQuery &q, const std::function<bool()> &body)
{
    // If begin fails, the body never runs and there is nothing to roll back.
    if (!ExecSqlNoRollback(q, QStringLiteral("begin;")))
        return false;
    try {
        // The short circuit matters: commit is sent only after the body has returned true.
        if (!body() || !ExecSqlNoRollback(q, QStringLiteral("commit;"))) {
            RollbackSave(q);
            return false;
        }
    } catch (const DbError &e) {
        ShowWarning(SqlErrorText(e));
        RollbackSave(q);
        return false;
    } catch (const std::exception &) {
        ShowWarning(QStringLiteral("出现异常！"));
        RollbackSave(q);
        return false;
    }
    return true;
}

void ToggleDeclaredMark(TClientDataSet &ds, int recNo)
{
    if (recNo < 1 || recNo > ds.RecordCount())
        return;
    ds.SetRecNo(recNo);
    // Anything other than √ counts as not declared, so an empty mark becomes √ on the first
    // toggle, × on the second and √ on the third.
    const bool declared = ds.FieldString(QStringLiteral("sbbj")) == QStringLiteral("√");
    ds.SetFieldValue(QStringLiteral("sbbj"), declared ? QStringLiteral("×") : QStringLiteral("√"));
    ds.Post();
}

bool SaveDeclaredMarks(TMySQLQuery &query, TClientDataSet &ds)
{
    return RunSaveTransaction(query, [&] {
        for (int r = 1; r <= ds.RecordCount(); ++r) {
            const bool declared = ds.RowFieldValue(r, QStringLiteral("sbbj")).toString() == QStringLiteral("√");
            // FLAG is set by project code alone, but records with XMLBBM of 200 or more keep their
            // value.
            if (!ExecBound(query, QStringLiteral("update BDCJZY_XM_TMP set FLAG = :FLAG where XMNM = :XMNM and XMLBBM < 200"),
                      {{QStringLiteral("FLAG"), declared ? 1 : 0},
                       {QStringLiteral("XMNM"), ds.RowFieldValue(r, QStringLiteral("xmnm"))}}))
                return false;
        }
        return true;
    });
}

// Recalculates the totals of one row from a typed amount. Blank text is accepted but stores
// nothing, and unreadable text returns false; both leave the row as it was.
bool OtherIncomeEntered(TClientDataSet &ds, int recNo, const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    Money v;
    if (!Money::tryParse(text, v))
        return false;
    const auto amount = [&](const char *field) {
        return Money::parseOrZero(ds.RowFieldValue(recNo, QString::fromLatin1(field)).toString());
    };
    // With xssr 1000, ysksr 200 and 50 typed, srhj becomes 1250. Deductions of yskzxs 100, FPZF 30
    // and BKFP 20 then give a yssr of 1100. Blank source fields count as zero.
    const Money income = amount("xssr") + amount("ysksr") + v;
    const Money taxable = income - amount("yskzxs") - amount("yskdsth") - amount("FPZF") - amount("BKFP");
    ds.SetRecNo(recNo);
    ds.SetFieldValue(QStringLiteral("qtwkpsr"), text.trimmed());
    ds.SetFieldValue(QStringLiteral("srhj"), PlainMoneyText(income));
    ds.SetFieldValue(QStringLiteral("yssr"), PlainMoneyText(taxable));
    ds.Post();
    return true;
}

int CheckOtherIncome(const TClientDataSet &ds)
{
    // Stops at the first row with a blank amount. A dataset without rows passes with 0.
    for (int r = 1; r <= ds.RecordCount(); ++r)
        if (trimmed(ds, r, QStringLiteral("qtwkpsr")).isEmpty())
            return 1;
    return 0;
}

bool SaveOtherIncome(TMySQLQuery &query, TClientDataSet &ds)
{
    return RunSaveTransaction(query, [&] {
        for (int r = 1; r <= ds.RecordCount(); ++r) {
            const auto v = [&](const char *field) { return ds.RowFieldValue(r, QString::fromLatin1(field)); };
            const QList<std::pair<QString, QVariant>> house{{QStringLiteral("XMNM"), v("xmnm")},
                                                            {QStringLiteral("FCNM"), v("fcnm")}};
            // Shared by the count and the update so that both address the same rows. The insert
            // has to write XMSRLXBM 3 as well, or the next save would not find its row and would
            // add another.
            const QString where = QStringLiteral("XMSRLXBM = 3 and XMLBBM < 200 and XMNM = :XMNM and FCNM = :FCNM");
            const QString amount = Money::parse(v("qtwkpsr").toString()).toText();
            bool ok;
            if (CountBound(query, QStringLiteral("select count(*) from BDC_FPDYB_TMP where ") + where, house) == 0)
                ok = ExecBound(query,
                          QStringLiteral("insert into BDC_FPDYB_TMP (XMNM, XMLBBM, FCNM, FCLXBM, DZBM, JE, XMSRLXBM, "
                                         "FPHM, FPBM, ZGBM, XH) values (:XMNM, :XMLBBM, :FCNM, :FCLXBM, :DZBM, :JE, 3, "
                                         "0, 0, 0, 0)"),
                          {{QStringLiteral("XMNM"), v("xmnm")},
                           {QStringLiteral("XMLBBM"), v("xmlbbm")},
                           {QStringLiteral("FCNM"), v("fcnm")},
                           {QStringLiteral("FCLXBM"), v("fclxBM")},
                           {QStringLiteral("DZBM"), v("dzbm")},
                           {QStringLiteral("JE"), amount}});
            else
                ok = ExecBound(query,
                          QStringLiteral("update BDC_FPDYB_TMP set JE = :JE where ") + where +
                              QStringLiteral(" and JE <> CAST(:JE AS DECIMAL(20, 4))"),
                          {{QStringLiteral("JE"), amount}, house[0], house[1]});
            if (!ok)
                return false;
        }
        return true;
    });
}

void FillRowProject(TClientDataSet &ds, int recNo, const QString &projectCode, const QString &projectName)
{
    // A row that already has a project code keeps it together with its name. A filled row is left
    // unposted, so posting is up to the caller.
    if (!trimmed(ds, recNo, QStringLiteral("xmnm")).isEmpty())
        return;
    ds.SetRecNo(recNo);
    ds.SetFieldValue(QStringLiteral("xmnm"), projectCode);
    ds.SetFieldValue(QStringLiteral("xmmc"), projectName);
}

// Keeps syje from exceeding je, whichever of the two is being typed. With syje at 80, a je of 50
// is refused and 80 is accepted. If the other amount is blank or either one is unreadable, there
// is nothing to compare and the text is allowed.
bool EquipmentAmountAllowed(const TClientDataSet &ds, int recNo, const QString &field, const QString &text)
{
    const bool isAmount = field.compare(QLatin1String("je"), Qt::CaseInsensitive) == 0;
    const QString other = trimmed(ds, recNo, isAmount ? QStringLiteral("syje") : QStringLiteral("je"));
    Money typed, bound;
    if (other.isEmpty() || !Money::tryParse(text, typed) || !Money::tryParse(other, bound))
        return true;
    return isAmount ? !(typed < bound) : !(typed > bound);
}

int CheckWorkRows(const TClientDataSet &ds, WorkRows kind)
{
    // The order of each list defines the result codes, position plus one: a missing fphm in an
    // equipment row gives 4. WorkRowsCheckMessage relies on the same order, so both have to change
    // together.
    const QStringList required = kind == WorkRows::Equipment
                                     ? QStringList{QStringLiteral("xmmc"), QStringLiteral("grsbmc"), QStringLiteral("fpdm"),
                                                   QStringLiteral("fphm"), QStringLiteral("grrq"), QStringLiteral("je"),
                                                   QStringLiteral("syje")}
                                     : QStringList{QStringLiteral("xmmc"), QStringLiteral("clmc"), QStringLiteral("je")};
    try {
        for (int r = 1; r <= ds.RecordCount(); ++r) {
            for (int i = 0; i < required.size(); ++i)
                if (trimmed(ds, r, required[i]).isEmpty())
                    return i + 1;
            if (kind == WorkRows::Equipment) {
                // A real calendar day, whatever the machine's date format.
                const QString ymd = trimmed(ds, r, QStringLiteral("grrq"));
                // Eight characters are not enough: 20230230 has the right length but names no day,
                // so it gives 9, a code clear of the 1 to 7 used for missing fields.
                if (ymd.size() != 8 || !QDate::fromString(ymd, QStringLiteral("yyyyMMdd")).isValid())
                    return 9;
            }
        }
    } catch (const std::exception &) {
        return -1;
    }
    return 0;
}

QString WorkRowsCheckMessage(WorkRows kind, int code)
{
    if (code == -1)
        return QStringLiteral("出现异常！");
    // Code 1 is common to both kinds because xmmc comes first in both lists. Codes without a text,
    // 0 among them, give an empty string.
    if (code == 1)
        return QStringLiteral("对不起，请输入项目名称！");
    if (kind == WorkRows::Materials) {
        switch (code) {
        case 2: return QStringLiteral("对不起，请输入材料名称！");
        case 3: return QStringLiteral("对不起，请输入金额！");
        default: return {};
        }
    }
    switch (code) {
    case 2: return QStringLiteral("对不起，请输入购入设备名称！");
    case 3: return QStringLiteral("对不起，请输入发票代码！");
    case 4: return QStringLiteral("对不起，请输入发票号码！");
    case 5: return QStringLiteral("对不起，请输入购入时间！");
    case 6: return QStringLiteral("对不起，请输入金额！");
    case 7: return QStringLiteral("对不起，请输入使用金额！");
    case 9: return QStringLiteral("对不起，请输入正确的时间！");
    default: return {};
    }
}

// Makes the work table match the dataset for one project: rows are inserted or updated one by one,
// then the project's leftover rows are deleted, all in a single transaction.
bool SaveWorkRows(TMySQLQuery &query, TClientDataSet &ds, WorkRows kind, const QString &projectCode)
{
    const WorkTable &t = workTable(kind);
    // The keys the rows carry once this save is through; given to the buffer
    // only after the commit.
    QList<QStringList> keys;
    const bool saved = RunSaveTransaction(query, [&] {
        // Operator, date and stamp are read once, so the new rows of one save differ only in XH.
        // If the first free number is 5, three new rows get 5, 6 and 7.
        const QString operatorId = OperatorId;
        const QString date = GetServerDate();
        const QString stamp = GetServerTimeMs();
        int next = GetNextSerialNo(*query.Server(), QStringLiteral("XH"), t.table,
                                   {{QStringLiteral("CZYBM"), operatorId},
                                    {QStringLiteral("CZRQ"), date},
                                    {QStringLiteral("SBH"), stamp}});
        const QString keyWhere = QStringLiteral("CZYBM = :CZYBM and CZRQ = :CZRQ and SBH = :SBH and XH = :XH");
        for (int r = 1; r <= ds.RecordCount(); ++r) {
            QStringList key;
            for (const QString &k : kKeyFields)
                key << trimmed(ds, r, k);
            QList<std::pair<QString, QVariant>> values;
            for (const QString &c : t.columns) {
                // The table's jzxmnm column is filled from the buffer's xmnm field; the other
                // names are the same on both sides.
                const QString field = c == QLatin1String("jzxmnm") ? QStringLiteral("xmnm") : c;
                values.append({c.toUpper(), trimmed(ds, r, field)});
            }
            const auto keyParams = [](const QStringList &k) {
                return QList<std::pair<QString, QVariant>>{{QStringLiteral("CZYBM"), k[0]},
                                                           {QStringLiteral("CZRQ"), k[1]},
                                                           {QStringLiteral("SBH"), k[2]},
                                                           {QStringLiteral("XH"), k[3]}};
            };
            QStringList assignments, names;
            for (const auto &[name, value] : values) {
                // arg replaces both markers, so JE becomes "JE = :JE". The upper-case name thus
                // serves as column and as parameter.
                assignments << QStringLiteral("%1 = :%1").arg(name);
                names << name;
            }
            if (CountBound(query, QStringLiteral("select count(*) from %1 where ").arg(t.table) + keyWhere, keyParams(key)) == 0) {
                // A row whose key isn't in the table gets a fresh one. Overwriting key here also
                // puts the new value in the keys list, which protects the row from the delete
                // below.
                key = QStringList{operatorId, date, stamp, QString::number(next++)};
                // Joining with ", :" after the leading colon turns JZXMNM, CLMC, JE into :JZXMNM,
                // :CLMC, :JE.
                if (!ExecBound(query,
                          QStringLiteral("insert into %1 (CZYBM, CZRQ, SBH, XH, %2) values (:CZYBM, :CZRQ, :SBH, :XH, :%3)")
                              .arg(t.table, names.join(QStringLiteral(", ")), names.join(QStringLiteral(", :"))),
                          keyParams(key) + values))
                    return false;
            } else if (!ExecBound(query,
                             QStringLiteral("update %1 set %2 where ").arg(t.table, assignments.join(QStringLiteral(", "))) +
                                 keyWhere,
                             values + keyParams(key))) {
                return false;
            }
            // One entry per record in record order, which the loop after the commit depends on.
            keys << key;
        }
        QList<std::pair<QString, QVariant>> params{{QStringLiteral("PROJECT"), projectCode.trimmed()}};
        QStringList kept;
        for (int i = 0; i < keys.size(); ++i) {
            // Each kept row becomes one tuple with numbered parameters, (:A0, :B0, :C0, :D0) for
            // the first.
            kept << QStringLiteral("(:A%1, :B%1, :C%1, :D%1)").arg(i);
            params << std::pair<QString, QVariant>{QStringLiteral("A%1").arg(i), keys[i][0]}
                   << std::pair<QString, QVariant>{QStringLiteral("B%1").arg(i), keys[i][1]}
                   << std::pair<QString, QVariant>{QStringLiteral("C%1").arg(i), keys[i][2]}
                   << std::pair<QString, QVariant>{QStringLiteral("D%1").arg(i), keys[i][3]};
        }
        // Removes the project's rows that the dataset no longer holds; other projects are left
        // alone. With no rows in the dataset the "not in" part is omitted, and everything stored
        // for the project goes.
        QString sql = QStringLiteral("delete from %1 where JZXMNM = :PROJECT").arg(t.table);
        if (!kept.isEmpty())
            sql += QStringLiteral(" and (CZYBM, CZRQ, SBH, XH) not in (%1)").arg(kept.join(QStringLiteral(", ")));
        return ExecBound(query, sql, params);
    });
    // After a rollback the dataset keeps its old keys, so a retry again treats the new rows as
    // new.
    if (!saved)
        return false;
    for (int r = 1; r <= ds.RecordCount() && r <= keys.size(); ++r) {
        ds.SetRecNo(r);
        for (int k = 0; k < kKeyFields.size(); ++k)
            ds.SetFieldValue(kKeyFields[k], keys[r - 1][k]);
        ds.Post();
    }
    // The rows now match the table, so the pending changes are folded into the dataset's baseline.
    // The loop above moved the cursor, and First puts it back at the start.
    ds.MergeChangeLog();
    ds.First();
    return true;
}
