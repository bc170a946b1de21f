/*
 * Runs the SQL for one natural person's row and for the person list, on a query object that
 * belongs to the caller. Each function puts its own statement into that query, so a result still
 * open in it is gone after the next call. Insert and update share one binder and add the
 * parameters that only one of them needs. Only the update works inside RunSaveTransaction, because
 * only it writes two rows that must stand or fall together.
 */
#include "personsave.h"

#include "changelog.h"

// Both key columns must match, so the same number under another certificate type does not count as
// existing.
bool PersonExists(TMySQLQuery &query, const QString &idType, const QString &idNo)
{
    query.SetSQL(QStringLiteral("select 1 from BDC_ZRRXXB where ZJH=:ZJH and ZJLXBM=:ZJLXBM"));
    query.SetParam(QStringLiteral("ZJH"), idNo);
    query.SetParam(QStringLiteral("ZJLXBM"), idType);
    query.Open();
    return !query.IsEmpty();
}

QString CheckBirthDate(const QDate &birthDate, const QDate &today)
{
    // Both limits are inclusive: 31 December 1899 and today pass, 30 December 1899 and tomorrow do
    // not. A null date fails as invalid.
    if (!birthDate.isValid() || birthDate < QDate(1899, 12, 31) || birthDate > today)
        return QStringLiteral("出生年月错误！");
    return QString();
}

namespace {

// Binds the parameters that the insert and the update both name. A column added to both statements
// belongs here; CSBJ and the old key stay with the one caller that uses them.
void bindPerson(TMySQLQuery &query, const PersonInput &p)
{
    query.SetParam(QStringLiteral("XM"), p.XM);
    query.SetParam(QStringLiteral("ZJLXBM"), p.ZJLXBM);
    query.SetParam(QStringLiteral("ZJH"), p.ZJH);
    query.SetParam(QStringLiteral("XB"), p.XB);
    query.SetParam(QStringLiteral("JTDZ"), p.JTDZ);
    query.SetParam(QStringLiteral("SJHM"), p.SJHM);
    query.SetParam(QStringLiteral("DWDHHM"), p.DWDHHM);
    query.SetParam(QStringLiteral("GJBM"), p.GJBM);
    query.SetParam(QStringLiteral("WHCDBM"), p.WHCDBM);
    query.SetParam(QStringLiteral("JTDH"), p.JTDH);
    query.SetParam(QStringLiteral("CSRQ"), p.CSRQ);
    query.SetParam(QStringLiteral("JYM"), QString());
}

}  // namespace

// Makes no check for an existing key; PersonExists answers that beforehand.
void InsertPerson(TMySQLQuery &query, const PersonInput &person)
{
    query.SetSQL(QStringLiteral(
        "Insert into BDC_ZRRXXB(XM,ZJLXBM,ZJH,XB,JTDZ,SJHM,DWDHHM,GJBM,WHCDBM,JTDH,CSRQ,CSBJ,JYM) "
        "VALUES(:XM,:ZJLXBM,:ZJH,:XB,:JTDZ,:SJHM,:DWDHHM,:GJBM,:WHCDBM,:JTDH,:CSRQ,:CSBJ,:JYM)"));
    bindPerson(query, person);
    query.SetParam(QStringLiteral("CSBJ"), 2);
    query.ExecSQL();
}

// The where clause takes the old key and the set list the new one, under separate parameter names,
// so type and number can change in the same statement. Changing type A, number 12 to number 13
// finds the row by A and 12 and logs "A13".
void UpdatePerson(TMySQLQuery &query, const PersonInput &person, const QString &oldIdType, const QString &oldIdNo)
{
    RunSaveTransaction(query, [&] {
        query.SetSQL(QStringLiteral(
            "Update BDC_ZRRXXB set XM=:XM,ZJLXBM=:ZJLXBM,ZJH=:ZJH,XB=:XB,JTDZ=:JTDZ,SJHM=:SJHM,DWDHHM=:DWDHHM,"
            "GJBM=:GJBM,WHCDBM=:WHCDBM,JTDH=:JTDH,CSRQ=:CSRQ,JYM=:JYM where ZJLXBM=:OldZJLXBM and ZJH=:OldZJH"));
        bindPerson(query, person);
        query.SetParam(QStringLiteral("OldZJLXBM"), oldIdType);
        query.SetParam(QStringLiteral("OldZJH"), oldIdNo);
        query.ExecSQL();
        WriteChangeLog(query, QStringLiteral("BDC_ZRRXXB"), person.ZJLXBM + person.ZJH);
    });
}

// The invoice check comes first, so a person locked on both grounds is told only about the
// invoice.
QString PersonKeyLockText(TMySQLQuery &query, const QString &idType, const QString &idNo)
{
    query.SetSQL(QStringLiteral(
        "select 1 from FP_BDC_JYFXX a,FP_BDC_ZB b where a.fphm=b.fphm and a.fpbm=b.fpbm and a.zgbm=b.zgbm and "
        " ZJH_FKF=:ZJH_FKF and ZJLXBM_FKF=:ZJLXBM_FKF  and  b.csbj=2"));
    query.SetParam(QStringLiteral("ZJH_FKF"), idNo);
    query.SetParam(QStringLiteral("ZJLXBM_FKF"), idType);
    query.Open();
    if (!query.IsEmpty())
        return QStringLiteral("该自然人已经开具有效发票,并且未上传到税务端，自然人证件类型和证件号不允许修改！");
    // The parameter names are those of the first statement although the columns here are ZJH and
    // ZJLXBM. Every csbj other than 0 locks, while the invoice check looks for 2 alone.
    query.SetSQL(QStringLiteral(
        "select 1 from bdc_fcbgb where   ZJH=:ZJH_FKF and ZJLXBM=:ZJLXBM_FKF  and  csbj <> 0;"));
    query.SetParam(QStringLiteral("ZJH_FKF"), idNo);
    query.SetParam(QStringLiteral("ZJLXBM_FKF"), idType);
    query.Open();
    if (!query.IsEmpty())
        return QStringLiteral("该自然人已经有所属房产信息,并且未上传到税务端，自然人证件类型和证件号不允许修改！");
    return QString();
}

// Finds the row by the key it has now, despite the "Old" in the parameter names: after a key
// change the new key must be passed. If no row matches, nothing is changed.
void MarkPersonForUpload(TMySQLQuery &query, const QString &idType, const QString &idNo)
{
    query.SetSQL(QStringLiteral("Update BDC_ZRRXXB set CSBJ=:CSBJ WHERE ZJLXBM=:OldZJLXBM and ZJH=:OldZJH"));
    query.SetParam(QStringLiteral("CSBJ"), QStringLiteral("2"));
    query.SetParam(QStringLiteral("OldZJLXBM"), idType);
    query.SetParam(QStringLiteral("OldZJH"), idNo);
    query.ExecSQL();
}

// Leaves the query open for the caller to read. The inner joins drop a person whose code is
// missing from its table, a sex other than 0 (NULL too) reads as 男, and no row order is set.
void OpenPersonExportList(TMySQLQuery &query)
{
    query.SetSQL(QStringLiteral(
        "SELECT B.ZJLX,A.ZJH,A.XM,CASE A.XB WHEN 0  THEN '女' ELSE '男' END XBXS,A.JTDZ,A.SJHM,A.DWDHHM,D.GJ,C.WHCD,"
        "A.JTDH,A.CSRQ FROM BDC_ZRRXXB A,BM_ZJLX B ,BM_WHCD C,BM_GJ D WHERE A.ZJLXBM=B.ZJLXBM AND "
        "A.WHCDBM=C.WHCDBM AND A.GJBM=D.GJBM"));
    query.Open();
}
