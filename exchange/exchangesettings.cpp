/*
 * Gives the exchange windows their shared state and guards. The lock is one settings row holding
 * operator, address, date, time and a number: GetUploadRight claims it, RefreshUploadRight must
 * renew it before its stamp is over five minutes old or another workstation may take it, and
 * ReleaseUploadRight sets it back to "0". LoadUnitKind reduces the unit's flags to one digit, and
 * two SQL helpers return counts or -1. The progress window is made on first use through a factory,
 * so RegisterExchangeServices has to run before messages can appear.
 */
#include "exchangesettings.h"

#include <exception>

#include "datamodule.h"
#include "exchangelock.h"
#include "formopeners.h"
#include "globals.h"
#include "initsystem.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "summarydocuments.h"
#include "summaryuploadservices.h"
#include "startup.h"
#include "sysparams.h"
#include "tfrmccdkdj.h"
#include "tfrmccdkdj_sc.h"
#include "tfrmccdkdjhz.h"
#include "tfrmdkdj_hzjks.h"
#include "tfrmhqqx.h"
#include "tfrmscmessage.h"
#include "tfrmsjsc.h"
#include "tfrmsjxzmsg.h"
#include "tfrmspkj_hzjks.h"
#include "tfrmxxjh.h"
#include "upgrade.h"
#include "uploadstaging.h"

TExchangeCtrlState ExchangeCtrlState;
bool OneSidedRepairFlag = false;
QString UnitKind;

namespace {

bool setCtrlValue(const QString &key, const QString &value, TMySQLQuery &query)
{
    try {
        query.Close();
        query.SetSQL(QStringLiteral("update bm_xtqxkz set BLZ=:BLZ where MKBM=700 and BLBM=:BLBM"));
        query.SetParam(QStringLiteral("BLZ"), value);
        query.SetParam(QStringLiteral("BLBM"), key);
        query.ExecSQL();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

QString lockRowCondition()
{
    return QStringLiteral(" where MKBM=%1 and BLBM='%2'").arg(kExchangeLockModule).arg(ExchangeLockKey());
}

// This workstation's own lock begins with these two fields.
QString ownPrefix(const QString &address)
{
    // The closing bar makes the address match whole: without it an address would also match a
    // longer one that begins with it.
    return OperatorId + QLatin1Char('|') + address + QLatin1Char('|');
}

}  // namespace

bool SetExchangeCtrlCode(const QString &value, TMySQLQuery &query)
{
    return setCtrlValue(QStringLiteral("dbz_czrq"), value, query);
}

bool SetDeclareCtrlCode(const QString &value, TMySQLQuery &query)
{
    return setCtrlValue(QStringLiteral("sb_czrq"), value, query);
}

bool SetUploadBusyFlag(int n)
{
    return SetSysParamPlain(kExchangeLockModule, UploadBusyKey(), QString::number(n));
}

bool GetUploadRight(QString &holder, int n)
{
    if (!DM)
        return false;
    try {
        const QString address = GetLocalIP();
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // Stamp and comparison time both come from the database server, so differing workstation
        // clocks do not matter.
        q.SetSQL(QStringLiteral("select %1 as d, %2 as t, now() as utime").arg(LockStampDateSql(), LockStampTimeSql()));
        q.Open();
        const QString claim = ownPrefix(address) + q.FieldByName(QStringLiteral("d")).AsString() + QLatin1Char('|')
                              + q.FieldByName(QStringLiteral("t")).AsString() + QLatin1Char('|') + QString::number(n);
        const QDateTime now = q.FieldByName(QStringLiteral("utime")).AsDateTime();

        const QString current = GetSysParamPlain(kExchangeLockModule, ExchangeLockKey());
        const QStringList parts = SplitLockValue(current);
        bool claimable = parts.isEmpty();  // "0", empty or no fields: nobody holds it
        // A workstation's own lock may be claimed again at once, however fresh its stamp.
        if (!claimable && parts.value(0) == OperatorId && parts.value(1) == address)
            claimable = true;
        if (!claimable) {
            // A lock exactly 300 seconds old is still live, at 301 it is stale. A stamp ahead of
            // the server clock gives a negative difference and counts as live.
            QDateTime stamp;
            // a value without a readable stamp is no live holder's
            claimable = !ReadLockStamp(parts, stamp) || stamp.secsTo(now) > 5 * 60;
        }
        if (!claimable) {
            holder = current;
            return false;
        }

        try {
            q.Close();
            // The write happens only if the row still has the value judged above. When two
            // workstations have read the same value, the second UPDATE finds the first one's claim
            // and changes nothing, without an error.
            q.SetSQL(QStringLiteral("update bm_xtqxkz set BLZ=:CLAIM") + lockRowCondition()
                     + QStringLiteral(" and BLZ=:SEEN"));
            q.SetParam(QStringLiteral("CLAIM"), claim);
            q.SetParam(QStringLiteral("SEEN"), current);
            q.ExecSQL();
        } catch (const DbError &) {
            holder = QStringLiteral("获取上传数据权限失败！");
            return false;
        }
        // A lost race shows only here: the value read back is then the other workstation's claim,
        // which stays in holder for the caller.
        holder = GetSysParamPlain(kExchangeLockModule, ExchangeLockKey());
        return holder == claim;
    } catch (const std::exception &) {
        return false;
    }
}

bool RefreshUploadRight(TMySQLQuery &query, const QString &ownAddress)
{
    const QString address = ownAddress.isEmpty() ? GetLocalIP() : ownAddress;
    query.Close();
    // The server computes the new stamp within the UPDATE, and the number becomes 1 whatever the
    // claim carried. left(...) compares the text literally, where LIKE would take % and _ as
    // wildcards.
    query.SetSQL(QStringLiteral("update bm_xtqxkz set BLZ=concat(:OWN,%1,'|',%2,'|1')").arg(LockStampDateSql(), LockStampTimeSql())
                 + lockRowCondition() + QStringLiteral(" and (BLZ='0' or BLZ='' or left(BLZ,char_length(:OWN))=:OWN)"));
    query.SetParam(QStringLiteral("OWN"), ownPrefix(address));
    query.ExecSQL();
    // An affected-row count would not answer the question: MySQL by default reports no changed row
    // when the new value equals the old one, as when two renewals produce the same stamp.
    query.SetSQL(QStringLiteral("select BLZ from bm_xtqxkz") + lockRowCondition());
    query.Open();
    return !query.IsEmpty() && query.FieldByName(QStringLiteral("BLZ")).AsString().startsWith(ownPrefix(address));
}

void ReleaseUploadRight(TMySQLQuery &query, const QString &ownAddress)
{
    const QString address = ownAddress.isEmpty() ? GetLocalIP() : ownAddress;
    query.Close();
    // The prefix condition leaves another holder's lock alone: if the lock was taken over
    // meanwhile, no row matches and nothing changes.
    query.SetSQL(QStringLiteral("update bm_xtqxkz set BLZ='0'") + lockRowCondition()
                 + QStringLiteral(" and left(BLZ,char_length(:OWN))=:OWN"));
    query.SetParam(QStringLiteral("OWN"), ownPrefix(address));
    query.ExecSQL();
}

bool AcquireOperatingRight()
{
    if (!RunAutoUpgrade())
        return false;
    if (!Frmhqqx)
        Frmhqqx = new TFrmhqqx();
    return Frmhqqx->exec() == QDialog::Accepted;
}

bool LoadUnitKind(QString &error)
{
    UnitKind.clear();
    error.clear();
    try {
        const QString flags = GetSysParam(100, QStringLiteral("dwsx")).trimmed();
        // error stays empty here, which lets the caller tell flags that are too short from a
        // failed read.
        if (flags.size() < 2)
            return false;
        const auto at = [&flags](int position) {  // 1-based; "0" beyond the end
            return position <= flags.size() ? flags.at(position - 1) : QChar(u'0');
        };
        QChar c1 = at(1);
        const QChar c2 = at(2);
        const QChar c4 = at(4);
        const QChar c7 = flags.size() > 7 ? flags.at(6) : QChar();  // empty, not "0", when shorter
        const QChar zero(u'0');
        const QChar one(u'1');
        // Four zeros count as if the first flag were set: "00000000" ends as kind "4".
        if (c2 == zero && c4 == zero && c1 == zero && c7 == zero)
            c1 = one;
        if (c2 == one && c4 == one)
            UnitKind = QStringLiteral("1");
        else if (c4 == one)
            UnitKind = QStringLiteral("3");
        else if (c2 == one)
            UnitKind = QStringLiteral("2");
        // Later tests override earlier ones. "01010000" stays "1"; "11010010" is first "1", then
        // "4" by its first flag, and ends as "5" by its seventh.
        if (c1 == one)
            UnitKind = QStringLiteral("4");
        if (c7 == one)
            UnitKind = QStringLiteral("5");
        return true;
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

namespace {

// Runs sql on query or on a query of its own; count gives the result.
template <typename Run>
int runCounted(const QString &sql, QString &error, TMySQLQuery *query, bool connectFirst, Run run)
{
    error.clear();
    try {
        // With the caller's query the statement runs on that query's connection, and so inside a
        // transaction open there; without one it goes over mysqlsrvrUpdate.
        if (query) {
            query->Close();
            query->SetSQL(sql);
            return run(*query);
        }
        if (!DM) {
            error = QStringLiteral("no data module");
            return -1;
        }
        if (connectFirst && !DM->mysqlsrvrUpdate.Connected())
            DM->mysqlsrvrUpdate.Connect();
        TMySQLQuery own(&DM->mysqlsrvrUpdate);
        own.SetSQL(sql);
        return run(own);
    } catch (const DbError &e) {
        error = e.Message();
        return -1;
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
        return -1;
    }
}

}  // namespace

int ExecSqlAffected(const QString &sql, QString &error, TMySQLQuery *query)
{
    return runCounted(sql, error, query, true, [](TMySQLQuery &q) {
        q.ExecSQL();
        return int(q.RowsAffected());
    });
}

int OpenSqlCount(const QString &sql, QString &error, TMySQLQuery *query)
{
    return runCounted(sql, error, query, false, [](TMySQLQuery &q) {
        q.Open();
        return q.RecordCount();
    });
}

namespace {

ExchangeMessageWindowFactory messageWindowFactory = nullptr;
ExchangeMessageWindow *messageWindow = nullptr;

}  // namespace

void SetExchangeMessageWindowFactory(ExchangeMessageWindowFactory factory) { messageWindowFactory = factory; }

void ExchangeMessageWindowClosed(ExchangeMessageWindow *window)
{
    // Only the current window clears the pointer, so the late end of an earlier window cannot drop
    // its successor.
    if (messageWindow == window)
        messageWindow = nullptr;
}

namespace {

ExchangeMessageWindow *ensureMessageWindow()
{
    if (!messageWindow && messageWindowFactory)
        messageWindow = messageWindowFactory();
    if (messageWindow)
        messageWindow->ShowOnTop();
    return messageWindow;
}

}  // namespace

bool ShowExchangeMsg(const QString &text)
{
    if (ExchangeMessageWindow *window = ensureMessageWindow())
        window->AddLine(text);
    return true;
}

bool ClearExchangeMsgs()
{
    // Clearing also makes and shows the window when there is none, unlike CloseExchangeMsgs.
    if (ExchangeMessageWindow *window = ensureMessageWindow())
        window->ClearLines();
    return true;
}

bool CloseExchangeMsgs()
{
    // The pointer is not reset here; that happens when the window reports its end through
    // ExchangeMessageWindowClosed.
    if (messageWindow)
        messageWindow->CloseWindow();
    return true;
}

namespace {

// The summary forms of the tax receipts as the upload window's pages of kinds
// 2 and 5; their staging reaches the exchange's stager through the receipts'
// own registry.
void RegisterSummaryUploads()
{
    SetSummaryStager(StageUploadTable);
    SummaryUploadServices services;
    // The page is made once: parent counts only on the call that creates it, and later calls
    // return the same page while frmSPKJ_HZJKS is set.
    services.AgentSummary.CreatePage = [](QWidget *parent) -> QWidget * {
        if (!frmSPKJ_HZJKS)
            frmSPKJ_HZJKS = new TfrmSPKJ_HZJKS(parent);
        return frmSPKJ_HZJKS;
    };
    services.AgentSummary.IsReadyForUpload = [] { return SummaryChosen; };
    services.AgentSummary.StageUploadRows = StageAgentSummaryRows;
    services.AgentSummary.WriteBackUploadState = WriteBackAgentSummary;
    services.Withholding.CreatePage = [](QWidget *parent) -> QWidget * {
        if (!frmDKDJ_HZJKS)
            frmDKDJ_HZJKS = new TfrmDKDJ_HZJKS(parent);
        return frmDKDJ_HZJKS;
    };
    // Before the page exists the answer is no, so Ready is not read through a null pointer.
    services.Withholding.IsReadyForUpload = [] { return frmDKDJ_HZJKS && frmDKDJ_HZJKS->Ready; };
    services.Withholding.StageUploadRows = StageWithholdingRows;
    services.Withholding.WriteBackUploadState = WriteBackWithholding;
    SetSummaryUploadServices(services);
}

}  // namespace

void RegisterExchangeServices()
{
    SetExchangeMessageWindowFactory(CreateExchangeMessageWindow);
    RegisterUploadWindow();
    RegisterDownloadWindow();
    RegisterVehicleTaxWindow();
    RegisterVehicleTaxUploadWindow();
    RegisterVehicleTaxSummaryWindow();
    RegisteredExchangeServices().AcquireOperatingRight = AcquireOperatingRight;
    SetInitSystemHandler(InitExchangeAtStart);
    RegisterSummaryUploads();
    // The first function hands out the existing form, or null; the second makes one for the given
    // owner.
    RegisterFormOpener(QStringLiteral("TfrmXXJH"),
                       {[] { return static_cast<QWidget *>(frmXXJH); },
                        [](QWidget *owner) { return static_cast<QWidget *>(new TfrmXXJH(owner)); }});
}
