/*
 * Stores, checks and deletes batches of vehicle-tax rows in zs_ccdkdj and handles the identity of
 * the unit they belong to. Rows are saved in one transaction with CSBJ as the buffer holds it,
 * while the unsent check and the delete work on CSBJ 2 only. Saving and searching convert the
 * bureau code through the same function, so that a stored batch can be found again.
 * CheckBatchDelete only gives a verdict, and its caller has to ask it before
 * DeleteVehicleTaxBatch.
 */
#include "vehicletaxbatch.h"

#include "clientdataset.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "servertime.h"
#include "sysparams.h"

using namespace Qt::StringLiterals;

namespace {

// Serves as the column list, as the parameter names and as the buffer's field names, so a name
// added here must exist in both the table and the buffer.
const QStringList &insertColumns()
{
    static const QStringList names = {
        u"CZRQ"_s,   u"CZYBM"_s,  u"SBH"_s,    u"XH"_s,     u"BXDH"_s,   u"NSRSBH"_s, u"ZJBM"_s,    u"ZJBH"_s,
        u"NSRMC"_s,  u"CCH"_s,    u"CJH"_s,    u"FDJHM"_s,  u"CPXH"_s,   u"BXBLRQ"_s, u"CCLXBM"_s,  u"ZSPMBM"_s,
        u"PL"_s,     u"HDZKRS"_s, u"ZZDW"_s,   u"JSRQ"_s,   u"SSQSRQ"_s, u"SSZZRQ"_s, u"DWSE"_s,    u"YNSE"_s,
        u"YHXMBM"_s, u"MZSE"_s,   u"JMSE"_s,   u"JMSPZH"_s, u"YJSE"_s,   u"SPH"_s,    u"DNYJ"_s,    u"DBSE"_s,
        u"DSSKYZNJ"_s, u"ZNJ"_s,  u"CSBJ"_s,   u"JYM"_s,    u"QYID"_s,   u"QYNM"_s,   u"SWJBM"_s};
    return names;
}

// NULL is not zero here, and text that is no whole number is not either: " 0 " and "00" count as
// zero, "0.0" does not.
bool isZero(const QVariant &v)
{
    if (v.isNull())
        return false;
    bool ok = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    return ok && n == 0;
}

// An identity part that is empty or "0" counts as not yet set.
bool holds(const QString &code) { return !code.trimmed().isEmpty() && code.trimmed() != u"0"; }

}  // namespace

// Always yields a value: an empty code becomes 0, "0123" becomes the number 123, and a code that
// is not a number stays trimmed text.
QVariant VehicleTaxOfficeValue(const QString &SWJBM)
{
    const QString code = SWJBM.trimmed();
    if (code.isEmpty())
        return qlonglong(0);
    bool ok = false;
    const qlonglong number = code.toLongLong(&ok);
    return ok ? QVariant(number) : QVariant(code);
}

QString VehicleTaxColumnList() { return insertColumns().join(u", "_s); }

// A single entry containing "~" marks the whole import as faulty.
bool HasImportErrors(const QStringList &entries)
{
    for (const QString &entry : entries)
        if (entry.contains(u'~'))
            return true;
    return false;
}

// With a null unit the question covers the rows of all units. One row is enough for the answer,
// hence the limit.
bool HasUnsentBatch(TMySQLQuery &query, const VehicleTaxUnit *unit)
{
    query.Close();
    QString sql = u"select 1 from zs_ccdkdj where CSBJ=2"_s;
    if (unit)
        sql += u" and QYID=:QYID and QYNM=:QYNM and SWJBM=:SWJBM"_s;
    query.SetSQL(sql + u" limit 1"_s);
    if (unit) {
        query.SetParam(u"QYID"_s, unit->QYID);
        query.SetParam(u"QYNM"_s, unit->QYNM);
        query.SetParam(u"SWJBM"_s, VehicleTaxOfficeValue(unit->SWJBM));
    }
    query.Open();
    const bool any = !query.IsEmpty();
    query.Close();
    return any;
}

// Either all rows are stored or none. progress may be empty; otherwise it gets 1, 2, 3 and so on
// after each insert. Errors are passed on to the caller once the rollback has been tried.
void SaveVehicleTaxRows(TMySQLServer &server, TClientDataSet &rows, const VehicleTaxUnit &unit,
                        const std::function<void(int)> &progress)
{
    const QStringList &names = insertColumns();
    QStringList params;
    for (const QString &n : names)
        params << u':' + n;
    TMySQLQuery q(&server);
    q.SetSQL(u"begin;"_s);
    q.ExecSQL();
    try {
        int n = 0;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            q.SetSQL(u"insert into zs_ccdkdj ("_s + names.join(u',') + u") values ("_s + params.join(u',') + u')');
            for (const QString &name : names) {
                QVariant v = rows.FieldValue(name);
                // The unit's three fields come from the argument and override whatever the
                // imported row contains.
                if (name == u"QYID")
                    v = unit.QYID;
                else if (name == u"QYNM")
                    v = unit.QYNM;
                else if (name == u"SWJBM")
                    v = VehicleTaxOfficeValue(unit.SWJBM);  // never NULL: a NULL batch is found by nobody
                else if ((name == u"ZJBM" || name == u"YHXMBM" || name == u"JMSPZH" || name == u"SPH") && isZero(v))
                    v = QVariant();
                q.SetParam(name, v);
            }
            q.ExecSQL();
            if (progress)
                progress(++n);
        }
        q.SetSQL(u"commit;"_s);
        q.ExecSQL();
    } catch (...) {
        // A failing rollback must not replace the first error, which is the one the caller needs
        // to see.
        try {
            q.SetSQL(u"rollback;"_s);
            q.ExecSQL();
        } catch (const DbError &) {
            // the connection is gone: the server drops the open transaction
        }
        throw;
    }
}

BatchDeleteRefusal CheckBatchDelete(TMySQLQuery &query, const QString &csbj, const QString &czrq, const QString &sbh)
{
    // Rows in any other state are refused without asking the database.
    if (csbj.trimmed() != u"2")
        return BatchDeleteRefusal::Declared;
    // Only this batch's rows, sent and not yet written back, may stand at the
    // bureau already. The relay stages CZRQ and SBH in zd2 and zd4; the
    // gateway stages XH and BXDH in zd2 and zd3.
    query.Close();
    // The first condition finds the batch by its own key. The second looks for staged rows
    // matching one of its rows by XH and BXDH; ifnull makes a missing BXDH equal to an empty one,
    // as NULL = NULL would not match in SQL.
    query.SetSQL(u"select 1 from bdc_sjsc_temp b where (b.zd2=:CZRQ and b.zd4=:SBH) or (b.zd1='800101' and exists "
                 "(select 1 from zs_ccdkdj a where a.CSBJ=2 and a.CZRQ=:CZRQ and a.SBH=:SBH and a.XH=b.zd2 "
                 "and ifnull(a.BXDH,'')=ifnull(b.zd3,''))) limit 1"_s);
    query.SetParam(u"CZRQ"_s, czrq);
    query.SetParam(u"SBH"_s, sbh);
    query.Open();
    const bool staged = !query.IsEmpty();
    query.Close();
    return staged ? BatchDeleteRefusal::OneSided : BatchDeleteRefusal::None;
}

int DeleteVehicleTaxBatch(TMySQLQuery &query, const VehicleTaxUnit &unit, const QString &czrq, const QString &sbh)
{
    query.Close();
    // The state is tested again in the statement itself, so rows that have left state 2 since the
    // check are kept. The result is the number of rows removed, 0 if none matched.
    query.SetSQL(u"delete from zs_ccdkdj where CSBJ=2 and QYID=:QYID and QYNM=:QYNM and SWJBM=:SWJBM "
                 "and CZRQ=:CZRQ and SBH=:SBH"_s);
    query.SetParam(u"QYID"_s, unit.QYID);
    query.SetParam(u"QYNM"_s, unit.QYNM);
    query.SetParam(u"SWJBM"_s, VehicleTaxOfficeValue(unit.SWJBM));
    query.SetParam(u"CZRQ"_s, czrq.toLongLong());
    query.SetParam(u"SBH"_s, sbh.toLongLong());
    query.ExecSQL();
    return int(query.RowsAffected());
}

// Returns an empty text when the identities agree. Only parts already held are compared: a held
// "0" accepts any account value, a held "12" accepts only "12". The bureau code comes first, so
// its message wins if several parts differ.
QString CompareUnitIdentity(const VehicleTaxUnit &held, const VehicleTaxUnit &account)
{
    if (holds(held.SWJBM) && held.SWJBM.trimmed() != account.SWJBM.trimmed())
        return u"税务局编码不符"_s;
    if ((holds(held.QYID) && held.QYID.trimmed() != account.QYID.trimmed())
        || (holds(held.QYNM) && held.QYNM.trimmed() != account.QYNM.trimmed()))
        return u"企业编码不符"_s;
    return {};
}

bool IsVehicleTaxOnlyUnit(const QString &flags)
{
    // Positions count from 1, and one beyond the end of the text reads as not set. So "0000001"
    // qualifies, while "1000001" and any text shorter than seven characters do not.
    const auto at = [&flags](int position) { return position <= flags.size() && flags.at(position - 1) == u'1'; };
    return at(7) && !at(1) && !at(2) && !at(4);
}

bool StoreUnitIdentity(const VehicleTaxUnit &account)
{
    // The writes stop at the first failure, and values stored before it are not taken back.
    if (!SetSysParam(u"100"_s, u"bdwdsbm"_s, account.QYID) || !SetSysParam(u"100"_s, u"dyqynm"_s, account.QYNM)
        || !SetSysParam(u"100"_s, u"swjbm"_s, account.SWJBM))
        return false;
    // Another role's exchange keeps its own control code.
    if (!IsVehicleTaxOnlyUnit(GetSysParam(100, u"dwsx"_s).trimmed()))
        return true;
    return SetSysParamPlain(700, u"dbz_czrq"_s, GetServerDate() + GetServerTimeMs());
}
