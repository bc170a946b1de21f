/*
 * Carries the upload from staging to confirmation through one work table, bdc_sjsc_temp. For each
 * selected group the table is emptied, filled and sent; once the server accepts, the write-back
 * and the new control code are committed together. The rows stay staged afterwards, and the
 * one-sided repair depends on that: it replays the write-back from them without sending again.
 * Errors from the database come as exceptions and end in a rollback, a progress line and a failure
 * result.
 */
#include "uploadsteps.h"

#include <exception>

#include <QStringList>

#include "declarationapply.h"
#include "declarationservices.h"
#include "exchangesettings.h"
#include "messages.h"
#include "mysqlquery.h"
#include "summaryuploadservices.h"
#include "sysparams.h"
#include "texthelpers.h"
#include "uploadpackets.h"
#include "uploadwriteback.h"

namespace {

void execText(TMySQLQuery &query, const QString &sql)
{
    query.Close();
    query.SetSQL(sql);
    query.ExecSQL();
}

QString errorText(const std::exception &e)
{
    // DbError carries its message as a QString; other exceptions give only bytes, read here as
    // UTF-8.
    if (const auto *db = dynamic_cast<const DbError *>(&e))
        return db->Message();
    return QString::fromUtf8(e.what());
}

// Indexed by group number, so the order must follow groups 0-6.
const char *const kGroupBanners[kRegistrationListGroups] = {
    "---------企业和自然人信息数据---------", "-------补录发票修改信息-------",
    "------建筑项目、零星工程信息数据------", "-------项目收款计划数据-------",
    "-------房产信息数据-------",             "---------发票信息数据---------",
    "-------补录征收信息数据-------",
};

}  // namespace

void BeginWork(TMySQLQuery &query) { execText(query, QStringLiteral("begin;")); }
void CommitWork(TMySQLQuery &query) { execText(query, QStringLiteral("commit;")); }

void RollbackWork(TMySQLQuery &query)
{
    // Callers roll back inside catch blocks, where a second exception would escape and lose the
    // first error's text.
    try {
        execText(query, QStringLiteral("rollback;"));
    } catch (const std::exception &) {
        // a lost connection has ended the transaction already
    }
}

QString PermissionFailureText(int result, const QString &text)
{
    // Negative results are caught before the switch, or they would fall into the default and be
    // shown as a failure code.
    if (result < 0)
        return QStringLiteral("取服务器上传权限失败！");
    switch (result) {
    case 3: return QStringLiteral("取服务器上传权限失败。本地企业非法！");
    case 5: return QStringLiteral("存在非企业端软件申报需要重新下载！");
    case 6: return QStringLiteral("服务器日期与实际不符合！");
    case 100: return QStringLiteral("服务器返回值不可用！");
    default: return QStringLiteral("服务器返回失败！失败代码:") + text;
    }
}

QString DeclarationCleanupSql()
{
    // The order matters: the third delete keeps bm_hymb_tmp rows that still have a bdc_fpdyb_tmp
    // row, so the first two must have thinned that table already. The div test spares a range of
    // codes: 1020000 to 1029999 all give 102. The last delete tests SR=0 only, so a null SR does
    // not match it.
    return QStringLiteral(
        "delete from bdc_fpdyb_tmp where XMSRLXBM=8 and (JE=0 or JE is null)"
        " and not (XMLBBM=200 and exists (select 1 from jzy_jgc_tmp j where j.JZXMNM=bdc_fpdyb_tmp.XMNM));"
        "delete from bdc_fpdyb_tmp where XMSRLXBM=9 and (JE=0 or JE is null)"
        " and not (XMLBBM=200 and exists (select 1 from jzy_sbkx_tmp s where s.JZXMNM=bdc_fpdyb_tmp.XMNM));"
        "delete from bm_hymb_tmp where (SR=0 or SR is null) and ZSPMBM div 10000 not in (102,108)"
        " and not exists (select 1 from bdc_fpdyb_tmp f where f.XMLBBM=bm_hymb_tmp.XMLBBM and f.XMNM=bm_hymb_tmp.XMNM)"
        " and not (XMLBBM=200 and (exists (select 1 from jzy_sbkx_tmp s where s.JZXMNM=bm_hymb_tmp.XMNM)"
        " or exists (select 1 from jzy_jgc_tmp j where j.JZXMNM=bm_hymb_tmp.XMNM)));"
        "delete from bm_hymb_tmp where XH<>ZSXH and SR=0;");
}

bool ParseOneSidedCodes(const QString &text, QString &newCode, QString &newDeclareCode, QString &oldCode)
{
    // Labels and values alternate, so the values sit at 1, 3 and 5:
    // "DBZ_CZRQ,5,ZB_CZRQ,6,DBZ_CZRQ_OLD,4" gives 5, 6 and 4. With fewer than six parts the
    // outputs stay untouched.
    const QStringList parts = SplitString(text, QStringLiteral(","));
    if (parts.size() < 6)
        return false;
    newCode = parts.at(1);
    newDeclareCode = parts.at(3);
    oldCode = parts.at(5);
    return true;
}

bool RedoSummaryWriteBacks(TMySQLQuery &query)
{
    const SummaryUploadServices &pages = GetSummaryUploadServices();
    // A page without a registered write-back is skipped and counts as done.
    for (const SummaryUploadPage *page : {&pages.AgentSummary, &pages.Withholding})
        if (page->WriteBackUploadState && !page->WriteBackUploadState(QStringLiteral("1"), query))
            return false;
    return true;
}

OneSidedRepair RepairOneSidedAccount(const QString &newCode, const QString &newDeclareCode, const QString &oldCode,
                                     TMySQLQuery &query)
{
    const QString localCode = GetSysParamPlain(700, QStringLiteral("dbz_czrq"));
    try {
        BeginWork(query);
        // Set before the comparison and not undone by a rollback, so the new code remains in
        // memory whatever the outcome.
        ExchangeCtrlState.CtrlCode = newCode;
        // With old code 4 and new code 5, only a local 4 can be repaired; any other value means
        // that the staged rows do not belong to the missing step.
        if (localCode != oldCode) {
            RollbackWork(query);  // nothing was written
            return OneSidedRepair::NotRepairable;
        }
        ShowExchangeMsg(QStringLiteral("服务器与本地数据库存在单边帐。开始进行单边帐处理..."));
        // The write-back of the last upload again: its rows are still staged.
        QString message;
        // -1 stands in place of a group number, as the repair is not told which group was sent
        // last. Each later step runs only if those before it succeeded.
        bool done = MarkRegistrationUploaded(message, &query, -1);
        if (done)
            done = RedoSummaryWriteBacks(query);
        if (done)
            done = ApplyDeclarationUpload(query, message);
        const DeclarationUploadServices &declarations = GetDeclarationUploadServices();
        if (done && declarations.ApplyConfirmedSettlement)
            done = declarations.ApplyConfirmedSettlement(query, message);
        if (!done) {
            RollbackWork(query);
            ShowExchangeMsg(QStringLiteral("单边帐处理失败！失败原因:") + message);
            return OneSidedRepair::WriteBackFailed;
        }
        // Written in the same transaction as the rows: a new code without its write-back would
        // hide the gap from the next comparison.
        if (!SetExchangeCtrlCode(newCode, query) || !SetDeclareCtrlCode(newDeclareCode, query)) {
            RollbackWork(query);
            ShowExchangeMsg(QStringLiteral("写入数据库单边帐控制码出错，请重新尝试！"));
            return OneSidedRepair::CodeWriteFailed;
        }
        CommitWork(query);
        // Changed only after the commit, so a failed repair leaves the declaration code in memory
        // as it was.
        ExchangeCtrlState.DeclareCtrlCode = newDeclareCode;
        ShowExchangeMsg(QStringLiteral("单边帐处理成功！"));
        ShowInfo(QStringLiteral("单边帐处理成功！请重新开始上传！"));
        return OneSidedRepair::Repaired;
    } catch (const std::exception &e) {
        RollbackWork(query);
        ShowExchangeMsg(QStringLiteral("单边帐处理失败！失败原因:") + errorText(e));
        return OneSidedRepair::Failed;
    }
}

namespace {

// stageGroupTwoAs: the group staged in place of group 2 (2, or 7 for the
// migration's history).
bool uploadGroups(const RegistrationGroupFlags &selected, TMySQLQuery &query, QString &message, int stageGroupTwoAs)
{
    const QString failed = QStringLiteral("数据上传失败：");
    try {
        for (int group = 0; group < kRegistrationListGroups; ++group) {
            if (selected[group] == 0)
                continue;
            // Leaves only this group's rows for the send and the write-back.
            execText(query, QStringLiteral("delete from bdc_sjsc_temp;"));
            ShowExchangeMsg(QString::fromUtf8(kGroupBanners[group]));
            // Only the staging switches to group 7; the banner and the write-back still use 2.
            if (!StageRegistrationGroup(group == 2 ? stageGroupTwoAs : group, message, &query)) {
                ShowExchangeMsg(QStringLiteral("数据准备失败！"));
                return false;
            }
            QString result;
            // Success needs both a completed call and the result "0"; otherwise the result text
            // becomes the reason.
            if (!UploadStagedRows(QStringLiteral("0"), result, query, UploadTransCode())
                || result != QLatin1String("0")) {
                message = result;
                ShowExchangeMsg(failed + result);
                return false;
            }
            // From the reply until its write-back has ended the lock monitor
            // must not take the lock away.
            SetUploadBusyFlag(1);
            BeginWork(query);
            // The marks and the control code stand or fall together, and a failure here does not
            // touch groups committed earlier.
            if (!MarkRegistrationUploaded(message, &query, group) || !StoreUploadedCtrlCode(query, message)) {
                RollbackWork(query);
                SetUploadBusyFlag(0);
                ShowExchangeMsg(failed + message);
                return false;
            }
            CommitWork(query);
            SetUploadBusyFlag(0);
            ShowExchangeMsg(QStringLiteral("数据上传成功！"));
        }
        ShowExchangeMsg(QStringLiteral("---------登记信息上传完成---------"));
        return true;
    } catch (const std::exception &e) {
        // The error may come before BeginWork or after it, so both the transaction and the busy
        // flag are reset in either case.
        RollbackWork(query);
        SetUploadBusyFlag(0);
        message = errorText(e);
        ShowExchangeMsg(failed + message);
        return false;
    }
}

}  // namespace

bool UploadRegistrationGroups(const RegistrationGroupFlags &selected, TMySQLQuery &query, QString &message)
{
    return uploadGroups(selected, query, message, 2);
}

bool UploadRegistrationHistory(TMySQLQuery &query, QString &message, bool skip)
{
    RegistrationGroupFlags all;
    all.fill(1);
    // With skip, groups 0, 1, 2 and 5 remain, and 2 is staged as 7.
    if (skip)
        all[3] = all[4] = all[6] = 0;
    return uploadGroups(all, query, message, skip ? 7 : 2);
}
