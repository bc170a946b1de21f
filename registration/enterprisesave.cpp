/*
 * Writes enterprises to BDC_SWDJZB: it makes their keys, inserts and changes rows, and checks the
 * input for a known taxpayer number and for incomplete qualification pairs. Insert and change bind
 * their common columns through one helper, so both store these the same way. The register's add
 * and change put the row and its change-log row into one transaction, while the quick add sends
 * the insert alone. The database functions work on the caller's query and replace its statement.
 */
#include "enterprisesave.h"

#include "changelog.h"
#include "servertime.h"

namespace {

const QString kTable = QStringLiteral("BDC_SWDJZB");

// Turns an empty text into SQL NULL, so that a capital left blank is stored as no value rather
// than as an empty text.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QString walkInValue(const TDynamicString &walkIn, const QString &name)
{
    QString value;
    GetNamedValue(name, walkIn, value);
    return value;
}

// Binds the parameters that the insert and the update have in common. The callers set the SQL
// first, and a column added here has to appear in both statements. Codes that are null variants
// are stored as NULL; JYM is written as an empty text each time.
void bindEditable(TMySQLQuery &query, const EnterpriseInput &input)
{
    query.SetParam(QStringLiteral("QYMC"), input.QYMC);
    query.SetParam(QStringLiteral("DZ"), input.DZ);
    query.SetParam(QStringLiteral("LXDH"), input.LXDH);
    query.SetParam(QStringLiteral("NSRSBH"), input.NSRSBH);
    query.SetParam(QStringLiteral("ZCZJ"), textOrNull(input.ZCZJ));
    query.SetParam(QStringLiteral("JAZZBM"), input.JAZZBM);
    query.SetParam(QStringLiteral("KFZZBM"), input.KFZZBM);
    query.SetParam(QStringLiteral("KFZZPZJGBM"), input.KFZZPZJGBM);
    query.SetParam(QStringLiteral("JZZZPSZJGBM"), input.JZZZPSZJGBM);
    query.SetParam(QStringLiteral("JYM"), QString());
}

}  // namespace

bool TaxpayerNumberExists(TMySQLQuery &query, const QString &NSRSBH)
{
    query.SetSQL(QStringLiteral("select count(*) from BDC_SWDJZB where NSRSBH=:NSRSBH"));
    // Trimmed because EnterpriseFields::Input trims the number before it is saved.
    query.SetParam(QStringLiteral("NSRSBH"), NSRSBH.trimmed());
    query.Open();
    return query.Fields(0).AsInteger() > 0;
}

QString NewEnterpriseKey(TMySQLQuery &query)
{
    for (;;) {
        // Eight digits of date and nine of time make the 17. The clock is read again on each pass,
        // so a key found taken gives way to a later one.
        const QString key = GetServerDate() + GetServerTimeMs();
        query.SetSQL(QStringLiteral("select count(*) from BDC_SWDJZB where QYNM=:QYNM"));
        query.SetParam(QStringLiteral("QYNM"), key);
        query.Open();
        if (query.Fields(0).AsInteger() == 0)
            return key;
    }
}

void InsertEnterprise(TMySQLQuery &query, const QString &QYNM, const EnterpriseInput &input,
                      const TDynamicString &walkIn, const QString &DYQYNM, int CSBJ)
{
    // The leading statement tells the server to read the texts sent on this connection as GBK.
    query.SetSQL(QStringLiteral(
        "set names gbk; insert into BDC_SWDJZB (QYNM,NSRSBH,QYID,DYQYNM,QYMC,DJZCLXBM,DZ,DEQYBJ,LXDH,JAZZBM,KFZZBM,"
        "CZFPBM,ZCZJ,KFZZPZJGBM,JZZZPSZJGBM,MZHBJ,SWBMBM,CSBJ,JYM) VALUES (:QYNM,:NSRSBH,:QYID,:DYQYNM,:QYMC,"
        ":DJZCLXBM,:DZ,:DEQYBJ,:LXDH,:JAZZBM,:KFZZBM,:CZFPBM,:ZCZJ,:KFZZPZJGBM,:JZZZPSZJGBM,:MZHBJ,:SWBMBM,:CSBJ,:JYM)"));
    bindEditable(query, input);
    query.SetParam(QStringLiteral("QYNM"), QYNM);
    query.SetParam(QStringLiteral("QYID"), input.QYID);
    query.SetParam(QStringLiteral("DYQYNM"), textOrNull(DYQYNM));
    query.SetParam(QStringLiteral("DJZCLXBM"), input.DJZCLXBM);
    query.SetParam(QStringLiteral("CZFPBM"), input.CZFPBM);
    // An empty value of the walk-in row becomes 0 here, and likewise for SWBMBM.
    query.SetParam(QStringLiteral("DEQYBJ"), walkInValue(walkIn, QStringLiteral("DEQYBJ")).toInt());
    query.SetParam(QStringLiteral("SWBMBM"), walkInValue(walkIn, QStringLiteral("SWBMBM")).toInt());
    // Kind 2 is the one for which UnlockForKind frees all the editable inputs.
    query.SetParam(QStringLiteral("MZHBJ"), 2);
    query.SetParam(QStringLiteral("CSBJ"), CSBJ);
    query.ExecSQL();
}

QString AddEnterprise(TMySQLQuery &query, const EnterpriseInput &input, const TDynamicString &walkIn)
{
    const QString key = NewEnterpriseKey(query);
    RunSaveTransaction(query, [&] {
        // DYQYNM gets the walk-in account's own key, QYNM. QuickAddEnterprise passes on the
        // account's DYQYNM instead.
        InsertEnterprise(query, key, input, walkIn, walkInValue(walkIn, QStringLiteral("QYNM")), 0);
        WriteChangeLog(query, kTable, key);
    });
    return key;
}

void ChangeEnterprise(TMySQLQuery &query, const QString &QYNM, const EnterpriseInput &input)
{
    RunSaveTransaction(query, [&] {
        // QYID and CZFPBM are not in the statement either, so their values in input have no effect
        // on a change.
        query.SetSQL(QStringLiteral(
            "set names gbk; Update BDC_SWDJZB set QYMC=:QYMC,DZ=:DZ,LXDH=:LXDH,JAZZBM=:JAZZBM,KFZZBM=:KFZZBM,"
            "ZCZJ=:ZCZJ,KFZZPZJGBM=:KFZZPZJGBM,JZZZPSZJGBM=:JZZZPSZJGBM,JYM=:JYM,NSRSBH=:NSRSBH where QYNM=:KEY"));
        bindEditable(query, input);
        query.SetParam(QStringLiteral("KEY"), QYNM);
        query.ExecSQL();
        WriteChangeLog(query, kTable, QYNM);
    });
}

QString QuickAddEnterprise(TMySQLQuery &query, const EnterpriseInput &input, const TDynamicString &walkIn)
{
    const QString key = NewEnterpriseKey(query);
    // A single insert needs no transaction around it to be complete or absent.
    InsertEnterprise(query, key, input, walkIn, walkInValue(walkIn, QStringLiteral("DYQYNM")), 2);
    return key;
}

QualificationCheck CheckQualificationPair(const QString &kind, const QString &qualification,
                                          const QString &qualificationCode, const QString &approver)
{
    const QString q = qualification.trimmed();
    const QString a = approver.trimmed();
    if (q.isEmpty() && a.isEmpty())
        return {};
    // Here at least one text is filled, so an empty approver means that a qualification is chosen.
    // Code "0" passes without one; any other code is faulted on the approver's side.
    if (a.isEmpty() && qualificationCode != QLatin1String("0"))
        return {kind + QStringLiteral("资质批准机关不能为空！"), true};
    if (q.isEmpty())
        return {kind + QStringLiteral("资质不能为空！"), false};
    return {};
}
