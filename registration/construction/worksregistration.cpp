/*
 * Builds the SQL for construction works rows in BDC_JZXMDJB and carries out their insert, update
 * and deletion. The where and list functions only return statement text for a caller to run; the
 * others work through the TMySQLQuery they are handed and replace its statement as they go. A save
 * passes from WorksInput through bindWorksFields, which fills the parameters common to insert and
 * update, and executes inside RunSaveTransaction. CSBJ links the operations: InsertWorks sets it
 * to 0 or 2, UpdateWorks leaves it alone, and DeleteWorks removes a row only while it is 2.
 */
#include "worksregistration.h"

#include <QRegularExpression>

#include "changelog.h"
#include "globals.h"
#include "publicfunctions.h"
#include "servertime.h"

namespace {

// Does not trim: only a text without characters becomes NULL, while a single blank would be stored
// as it is.
QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Trims before testing, so a text of blanks gives "0" and " 12.5 " gives "12.5". The value stays
// text and never passes through a floating-point number, which would round its decimals.
QString orZero(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("0") : text.trimmed();
}

// Leaves the query holding this SELECT, so a caller must set its own statement and parameters
// again afterwards. Only one name is bound, though the statement may use it in several places.
bool hasRow(TMySQLQuery &query, const QString &sql, const QString &name, const QString &key)
{
    query.SetSQL(sql);
    query.SetParam(name, key);
    query.Open();
    return !query.IsEmpty();
}

// The columns both the insert and the update write from the form.
void bindWorksFields(TMySQLQuery &query, const QString &key, const WorksInput &in)
{
    // In the insert this is the new row's key; in the update the same parameter feeds the where
    // clause, so the key column itself is not changed.
    query.SetParam(QStringLiteral("JZXMNM"), key);
    query.SetParam(QStringLiteral("JZXMMC"), in.JZXMMC);
    query.SetParam(QStringLiteral("XMLXBM"), in.XMLXBM);
    query.SetParam(QStringLiteral("XMZTBM"), in.XMZTBM);
    query.SetParam(QStringLiteral("DZ"), in.DZ);
    query.SetParam(QStringLiteral("KGSJ"), in.KGSJ);
    query.SetParam(QStringLiteral("JGSJ"), in.JGSJ);
    query.SetParam(QStringLiteral("XMYTBM"), in.XMYTBM);
    query.SetParam(QStringLiteral("XMYS"), orZero(in.XMYS));
    query.SetParam(QStringLiteral("JZMJ"), orZero(in.JZMJ));
    query.SetParam(QStringLiteral("GCLXBM"), in.GCLXBM);
    query.SetParam(QStringLiteral("CBFSBM"), in.CBFSBM);
    // The self reference is what PrimeContractWhere compares. With NULL in either column the
    // comparison would not hold, and the project would drop out of the prime contract pick.
    query.SetParam(QStringLiteral("JZXMNM_ZBGC"), in.JZXMNM_ZBGC.isEmpty() ? key : in.JZXMNM_ZBGC);
    query.SetParam(QStringLiteral("JZXMNM_SJ"), in.JZXMNM_SJ.isEmpty() ? key : in.JZXMNM_SJ);
    // In an update, an emptied field overwrites the stored value with NULL; it does not keep the
    // old one.
    query.SetParam(QStringLiteral("QYNM_JSDW"), orNull(in.QYNM_JSDW));
    query.SetParam(QStringLiteral("QYNM_SGDW"), orNull(in.QYNM_SGDW));
    query.SetParam(QStringLiteral("WJZFFDW"), orNull(in.WJZFFDW));
    query.SetParam(QStringLiteral("WJZHM"), orNull(in.WJZHM));
    query.SetParam(QStringLiteral("DWBM_SGXKZ"), in.DWBM_SGXKZ);
    query.SetParam(QStringLiteral("SGZBH"), orNull(in.SGZBH));
    query.SetParam(QStringLiteral("JSXMNM"), orNull(in.JSXMNM));
    query.SetParam(QStringLiteral("GCJSHZWH"), orNull(in.GCJSHZWH));
    query.SetParam(QStringLiteral("JGGCJK"), orZero(in.JGGCJK));
    query.SetParam(QStringLiteral("JSFSBM"), in.JSFSBM);
    // Date and operator are replaced by each save, so the row holds only the latest pair.
    query.SetParam(QStringLiteral("CZRQ"), GetServerDate().toInt());
    query.SetParam(QStringLiteral("CZYBM"), OperatorId);
    query.SetParam(QStringLiteral("JYM"), QString());
    query.SetParam(QStringLiteral("JSDW"), in.JSDW);
    query.SetParam(QStringLiteral("NSRSBH_JSDW"), in.NSRSBH_JSDW);
    query.SetParam(QStringLiteral("SGDW"), in.SGDW);
    query.SetParam(QStringLiteral("NSRSBH_SGDW"), in.NSRSBH_SGDW);
}

}  // namespace

// The pattern has to match the whole setting, so one bad entry discards the good ones as well: "3,
// 12" gives 3 and 12, but "3,,12" gives an empty list. The limit of nine digits keeps each code
// within int, as 999999999 is below 2147483647.
QList<int> ParseTemplateCodes(const QString &setting)
{
    static const QRegularExpression list(QStringLiteral("^\\s*\\d{1,9}\\s*(,\\s*\\d{1,9}\\s*)*$"));
    if (!list.match(setting).hasMatch())
        return {};
    QList<int> codes;
    for (const QString &part : setting.split(QLatin1Char(',')))
        codes << part.trimmed().toInt();
    return codes;
}

// Codes 3 and 7 give " where QYBJ=1 and XMMBBM in (3,7)". The early return for an empty list is
// needed because MySQL rejects "in ()". The leading blank lets the caller append the clause
// directly to a select.
QString SporadicTemplateWhere(const QList<int> &codes)
{
    if (codes.isEmpty())
        return QString();
    QStringList texts;
    for (int code : codes)
        texts << QString::number(code);
    return QStringLiteral(" where QYBJ=1 and XMMBBM in (") + texts.join(QLatin1Char(',')) + QStringLiteral(")");
}

// A project whose QYNM_SGDW is NULL matches no enterprise in the EXISTS test and is therefore not
// listed. mzhbjList goes into the text unquoted and must hold at least one number, or the "in"
// list is a syntax error.
QString WorksListSql(bool sporadic, const QString &mzhbjList, bool nameFilter)
{
    const QString name = nameFilter ? QStringLiteral(" and a.JZXMMC like :JZXMMC ") : QString();
    // Ends with the "order by", so this piece has to come last; the name condition must be joined
    // on before it.
    const QString exists = QStringLiteral(" and ( EXISTS (select 1 from bdc_swdjzb where a.QYNM_SGDW=QYNM and MZHBJ in (")
                           + mzhbjList + QStringLiteral(")))") + QStringLiteral(" order by a.JZXMMC");
    if (sporadic)
        return QStringLiteral("select a.JZXMNM,a.JZXMMC,b.GCLX from BDC_JZXMDJB as a,BM_GCLX as b where "
                              "a.GCLXBM=b.GCLXBM and a.GCLXBM=2 and a.xmztbm<>4")
               + name + exists;
    // Selects a fourth column, csbj, that the sporadic statement lacks, so code reading the result
    // has to know which mode built it.
    return QStringLiteral("select a.JZXMNM,a.JZXMMC,b.GCLX,a.csbj from BDC_JZXMDJB as a,BM_GCLX as b where "
                          "a.GCLXBM=b.GCLXBM and a.GCLXBM in (1,3) and   a.xmztbm<>4")
           + name + exists;
}

QString WorksPickWhere(bool sporadic, const QString &mzhbjList)
{
    const QString exists = QStringLiteral(" EXISTS (select 1 from bdc_swdjzb where QYNM_SGDW=QYNM and MZHBJ in (")
                           + mzhbjList + QStringLiteral(")))");
    if (sporadic)
        return QStringLiteral("(BDC_JZXMDJB.GCLXBM=2 and") + exists + QLatin1Char(')');
    return QStringLiteral("(BDC_JZXMDJB.GCLXBM in (1,3) and (BDC_JZXMDJB.CSBJ=0 or BDC_JZXMDJB.CSBJ=2) and") + exists
           + QLatin1Char(')');
}

// A row counts as a prime contract when both reference columns hold its own key. If B names A in
// JZXMNM_ZBGC, A can qualify but B does not, unless B is currentKey. The outer parentheses keep
// the "or" together when the caller joins further conditions with "and".
QString PrimeContractWhere(const QString &currentKey)
{
    return QStringLiteral("((JZXMNM=JZXMNM_SJ and JZXMNM=JZXMNM_ZBGC) or (JZXMNM=") + SqlQuote(currentKey)
           + QStringLiteral(")) ");
}

// The second comparison excludes the project's own self reference, without which each prime
// contract would count as its own sub-contract. Unlike the check in DeleteWorks, this one also
// counts sub-contracts in state 4.
bool HasSubContracts(TMySQLQuery &query, const QString &key)
{
    return hasRow(query,
                  QStringLiteral("select 1 from BDC_JZXMDJB where JZXMNM_ZBGC=:JZXMNM and JZXMNM<>:JZXMNM limit 1"),
                  QStringLiteral("JZXMNM"), key);
}

// The key must exist before the fields are bound, because bindWorksFields also writes it into
// JZXMNM_ZBGC and JZXMNM_SJ when the input names no other project.
QString InsertWorks(TMySQLQuery &query, const WorksInput &in, bool templateMode)
{
    // The key is checked against the projects themselves: only they can hold it.
    QString key;
    do {
        key = NewSerialNo(QStringLiteral("03"), 1);
    } while (hasRow(query, QStringLiteral("select 1 from BDC_JZXMDJB where JZXMNM=:JZXMNM"),
                    QStringLiteral("JZXMNM"), key));

    RunSaveTransaction(query, [&] {
        query.SetSQL(QStringLiteral(
            "insert into BDC_JZXMDJB(JZXMNM,JZXMMC,XMLXBM,XMZTBM,DZ,CZFPBM,KGSJ,JGSJ,XMYTBM,XMYS,JZMJ,GCLXBM,CBFSBM,"
            "JZXMNM_ZBGC,JZXMNM_SJ,QYNM_JSDW,QYNM_SGDW,WJZFFDW,WJZHM,DWBM_SGXKZ,SGZBH,JSXMNM,GCJSHZWH,JGGCJK,"
            "XMMBZZRQ,JSFSBM,XMZXRQ,CZRQ,CZYBM,CSBJ,JYM,XMLBBM,XMMBBM,JSDW,NSRSBH_JSDW,SGDW,NSRSBH_SGDW)"
            "values(:JZXMNM,:JZXMMC,:XMLXBM,:XMZTBM,:DZ,:CZFPBM,:KGSJ,:JGSJ,:XMYTBM,:XMYS,:JZMJ,:GCLXBM,:CBFSBM,"
            ":JZXMNM_ZBGC,:JZXMNM_SJ,:QYNM_JSDW,:QYNM_SGDW,:WJZFFDW,:WJZHM,:DWBM_SGXKZ,:SGZBH,:JSXMNM,:GCJSHZWH,"
            ":JGGCJK,:XMMBZZRQ,:JSFSBM,:XMZXRQ,:CZRQ,:CZYBM,:CSBJ,:JYM,:XMLBBM,:XMMBBM,:JSDW,:NSRSBH_JSDW,:SGDW,"
            ":NSRSBH_SGDW)"));
        bindWorksFields(query, key, in);
        // Bound here and not in bindWorksFields because the update statement has no such column;
        // the same holds for the parameters that follow, apart from XMMBBM in template mode.
        query.SetParam(QStringLiteral("CZFPBM"), in.CZFPBM);
        query.SetParam(QStringLiteral("XMMBZZRQ"), kNoDate);
        query.SetParam(QStringLiteral("XMZXRQ"), kNoDate);
        // Decides whether DeleteWorks can later remove the row: it accepts 2, while a project
        // saved in template mode starts at 0 and is refused as Uploaded.
        query.SetParam(QStringLiteral("CSBJ"), templateMode ? 0 : 2);
        query.SetParam(QStringLiteral("XMLBBM"), 200);
        query.SetParam(QStringLiteral("XMMBBM"), templateMode ? in.XMMBBM : QVariant());
        query.ExecSQL();
        if (templateMode)
            WriteChangeLog(query, QStringLiteral("BDC_JZXMDJB"), key);
    });
    return key;
}

// The statement text and its parameters depend on templateMode together: XMMBBM is bound only when
// its placeholder was added. Outside template mode the stored template stays as it was, whatever
// the input holds.
void UpdateWorks(TMySQLQuery &query, const QString &key, const WorksInput &in, bool templateMode)
{
    RunSaveTransaction(query, [&] {
        query.SetSQL(
            QStringLiteral(
                "update BDC_JZXMDJB set JZXMMC=:JZXMMC,XMLXBM=:XMLXBM,XMZTBM=:XMZTBM,DZ=:DZ,KGSJ=:KGSJ,JGSJ=:JGSJ,"
                "XMYTBM=:XMYTBM,XMYS=:XMYS,JZMJ=:JZMJ,GCLXBM=:GCLXBM,CBFSBM=:CBFSBM,JZXMNM_ZBGC=:JZXMNM_ZBGC,"
                "JZXMNM_SJ=:JZXMNM_SJ,QYNM_JSDW=:QYNM_JSDW,QYNM_SGDW=:QYNM_SGDW,WJZFFDW=:WJZFFDW,WJZHM=:WJZHM,"
                "DWBM_SGXKZ=:DWBM_SGXKZ,SGZBH=:SGZBH,JSXMNM=:JSXMNM,GCJSHZWH=:GCJSHZWH,JGGCJK=:JGGCJK,JSFSBM=:JSFSBM,"
                "CZRQ=:CZRQ,CZYBM=:CZYBM,JYM=:JYM,")
            + (templateMode ? QStringLiteral("XMMBBM=:XMMBBM,") : QString())
            + QStringLiteral(" JSDW=:JSDW,NSRSBH_JSDW=:NSRSBH_JSDW,SGDW=:SGDW,NSRSBH_SGDW=:NSRSBH_SGDW "
                             "where JZXMNM=:JZXMNM"));
        bindWorksFields(query, key, in);
        if (templateMode)
            query.SetParam(QStringLiteral("XMMBBM"), in.XMMBBM);
        query.ExecSQL();
        // Shares the transaction with the update, so a failure while logging also undoes the
        // changed row. It receives the same query object and so has to follow ExecSQL.
        WriteChangeLog(query, QStringLiteral("BDC_JZXMDJB"), key);
    });
}

// The first obstacle found is the one reported: a project with both a live sub-contract and a
// valid invoice returns SubContracts.
WorksDeletion DeleteWorks(TMySQLQuery &query, const QString &key)
{
    if (hasRow(query,
               QStringLiteral("SELECT 1 FROM BDC_JZXMDJB A WHERE A.JZXMNM=:JZXMNM AND  EXISTS(SELECT 1 FROM "
                              "BDC_JZXMDJB B WHERE B.XMZTBM<>4 AND A.JZXMNM<>B.JZXMNM AND B.JZXMNM_ZBGC=A.JZXMNM )"),
               QStringLiteral("JZXMNM"), key))
        return WorksDeletion::SubContracts;
    // An invoice line is tied to its header by three columns together, FPHM, FPBM and ZGBM. Lines
    // whose header has ZFBJ 1 do not block the deletion.
    if (hasRow(query,
               QStringLiteral("SELECT 1 FROM FP_BDC_PMMX A,FP_BDC_ZB B WHERE A.XMNM=:XMNM AND A.FPHM=B.FPHM AND "
                              "A.FPBM=B.FPBM AND A.ZGBM=B.ZGBM AND B.ZFBJ<>1 "),
               QStringLiteral("XMNM"), key))
        return WorksDeletion::ValidInvoice;
    // Stays the result when the locked read below finds nothing, which covers a key that no longer
    // exists as well as a row in another state.
    WorksDeletion outcome = WorksDeletion::Uploaded;
    RunSaveTransaction(query, [&] {
        // FOR UPDATE locks the row until the transaction ends, so another session cannot change
        // CSBJ between this check and the DELETE.
        if (hasRow(query, QStringLiteral("SELECT 1 FROM BDC_JZXMDJB WHERE JZXMNM=:JZXMNM AND CSBJ=2 FOR UPDATE"),
                   QStringLiteral("JZXMNM"), key)) {
            query.SetSQL(QStringLiteral("DELETE FROM BDC_JZXMDJB WHERE JZXMNM=:JZXMNM"));
            query.SetParam(QStringLiteral("JZXMNM"), key);
            query.ExecSQL();
            outcome = WorksDeletion::Deleted;
        }
    });
    return outcome;
}
