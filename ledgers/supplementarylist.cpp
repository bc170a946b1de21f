/*
 * Builds the query behind the supplementary invoice list and carries out the deletion of one
 * listed invoice. The deletion asks the user, checks the row's mark and a system setting, then
 * reads the invoice afresh, and the facts of that read steer the later checks and the deletion
 * itself. The transaction begins after the last check, so a refusal has nothing to undo.
 */
#include "supplementarylist.h"

#include "messages.h"
#include "mysqlquery.h"
#include "supplementaryremoval.h"
#include "sysparams.h"

QString SupplementaryListSql(bool construction)
{
    // %1 takes the columns that differ by kind; each branch then appends its own joins, condition
    // and order.
    const QString common = QStringLiteral(
        "select A.*, case B.BLBJ when 0 then '正常' when 1 then '补录' else '' end as blbjxs, B.BLBJ as blbj, "
        "C.PJDM, D.PJMC, B.CZRQ, case B.ZFBJ when 0 then '正常' when 1 then '作废' when 2 then '预售' else '' end "
        "as zfbj%1 from FP_BDC_PMMX A "
        "join FP_BDC_ZB B on B.FPHM=A.FPHM and B.FPBM=A.FPBM and B.ZGBM=A.ZGBM "
        "join BM_PJBM D on D.PJBM=B.FPBM and D.PJLX=1 "
        "join BM_PZZGB C on C.PJBM=B.FPBM and C.PJZGBM=B.ZGBM and C.PJLXBM=1 ");
    // These are inner joins, so a line whose house or address row is missing drops out of the
    // list. The date limit is a plain number: 20081231 is still listed for a normal invoice,
    // 20090101 is not.
    if (!construction)
        return common.arg(QStringLiteral(", concat(F.DZ, ' ', E.FH) as fh"))
               + QStringLiteral(
                   "join BDC_FCDJB E on E.FCNM=A.FCNM join BM_DZ F on F.DZBM=E.DZBM "
                   "where A.FPHM between :QSHM and :JSHM and (B.BLBJ=1 or (B.BLBJ=0 and B.CZRQ<=20081231)) "
                   "order by E.BDCXMNM, E.FH, B.CZRQ, D.PJMC, C.PJDM, A.FPHM, A.XH");
    return common.arg(QStringLiteral(
               ", B.KPBJ, case B.KPBJ when 1 then '税务机关代开' when 3 then '企业自开' when 4 then '企业代开' "
               "else '' end as kpbjxx, E.JZXMMC, G.JSXM, P.MC as fkfxx, S.MC as skfxx"))
           + QStringLiteral(
               "join BDC_JZXMDJB E on E.JZXMNM=A.XMNM join BM_JSXM G on G.JSXMBM=A.JSXMBM "
               "join FP_BDC_JYFXX P on P.FPHM=A.FPHM and P.FPBM=A.FPBM and P.ZGBM=A.ZGBM and P.FKFBJ=1 "
               "join FP_BDC_JYFXX S on S.FPHM=A.FPHM and S.FPBM=A.FPBM and S.ZGBM=A.ZGBM and S.FKFBJ=0 "
               "where A.FPHM between :QSHM and :JSHM and B.BLBJ=1 "
               "order by E.JZXMMC, B.CZRQ, D.PJMC, C.PJDM, A.FPHM, A.XH, P.XH, S.XH");
}

bool DeleteListedInvoice(TMySQLServer &server, const TInvoiceKeys &keys, int blbj)
{
    if (!ConfirmYesNo(QStringLiteral("你是否确认删除发票！")))
        return false;
    if (blbj == 0) {
        ShowInfo(QStringLiteral("正常开具发票不允许删除！"));
        return false;
    }
    bool periodOk = false;
    // The setting only has to parse as a whole number; its value is not used here. Empty text or
    // "abc" ends the deletion.
    GetSysParam(QStringLiteral("700"), QStringLiteral("blzq")).trimmed().toInt(&periodOk);
    if (!periodOk) {
        ShowWarning(QStringLiteral("系统权限补录周期无效！"));
        return false;
    }
    TMySQLQuery q(&server);
    // An invoice voided or removed since the list was filled is not found by this read.
    const TSupplementaryFacts facts = ReadSupplementaryInvoice(q, keys);
    if (!facts.found) {
        ShowInfo(QStringLiteral("该发票找不到！请确认发票是否正确！"));
        return false;
    }
    // An invoice being sent would reach the bureau after its deletion here.
    if (facts.CSBJ == 1) {
        ShowInfo(QStringLiteral("发票在传送状态，不允许删除！"));
        return false;
    }
    if (facts.Uploaded() && !ConfirmYesNo(QStringLiteral("该发票已经上传税务端是否确认删除！")))
        return false;
    if (ReversedByRedLetter(q, keys, facts)) {
        ShowInfo(QStringLiteral("该发票已被使用！有充红发票存在！"));
        return false;
    }
    if (OffsetBySale(q, keys, facts)) {
        ShowInfo(QStringLiteral("该发票已被使用，不允许删除！"));
        return false;
    }
    try {
        // Commit and rollback both switch autocommit back on; otherwise later statements on this
        // connection would stay uncommitted.
        q.SetSQL(QStringLiteral("set autocommit=0;begin;"));
        q.ExecSQL();
        // A CSBJ of 0 passes record as true. keepParties stays false, so the party rows go too.
        DeleteSupplementaryRows(q, keys, facts, facts.Uploaded());
        q.SetSQL(QStringLiteral("commit;set autocommit=1;"));
        q.ExecSQL();
    } catch (const DbError &) {
        try {
            q.SetSQL(QStringLiteral("rollback;set autocommit=1;"));
            q.ExecSQL();
        } catch (const DbError &) {
            // the connection is gone; the server drops the open transaction itself
        }
        ShowWarning(QStringLiteral("删除错误！"));
        return false;
    }
    ShowInfo(QStringLiteral("删除成功！"));
    return true;
}
