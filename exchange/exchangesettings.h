#pragma once

#include <QString>

class TMySQLQuery;

// What every exchange step shares: the control codes the bureau hands out,
// the upload busy flag, the exchange lock (700/sc_qxkz, see exchangelock.h)
// that lets one workstation at a time upload or download, the unit kind, the
// progress window, and two small SQL routines. The plain settings themselves
// are read and written with GetSysParamPlain / TryGetSysParamPlain /
// SetSysParamPlain (sysparams.h).

// Run-time copies of exchange values, kept for the whole run.
struct TExchangeCtrlState {
    QString EnterpriseCode;   // 100/dyqynm
    QString CtrlCode;         // 700/dbz_czrq
    QString DbzSbh;           // 700/dbz_sbh
    QString DeclareCtrlCode;  // 700/sb_czrq
};
extern TExchangeCtrlState ExchangeCtrlState;
// Set while the bureau reports a one-sided account the local repair did not
// resolve; accepted uploads then do not store the new control code.
extern bool OneSidedRepairFlag;

// "1" to "5" once LoadUnitKind has run (empty until then, or when the unit's
// flags name no kind); selects the download task list.
extern QString UnitKind;

// 700/dbz_czrq and 700/sb_czrq := value, run on the caller's query so that
// the change joins the caller's transaction (nothing is begun, committed or
// rolled back here). False when the statement fails.
bool SetExchangeCtrlCode(const QString &value, TMySQLQuery &query);
bool SetDeclareCtrlCode(const QString &value, TMySQLQuery &query);

// 700/sc_bj := n as decimal text. False when the write fails.
bool SetUploadBusyFlag(int n);

// Claims the exchange lock for this operator on this machine, with the
// server's date and time and n. The lock is taken when it is free ("0", empty
// or without fields), held by this operator on this machine, stale (its stamp
// more than 5 minutes older than the server clock) or carries no readable
// stamp. The claim is one conditional UPDATE on the value judged: of two
// workstations claiming at once exactly one wins. True when the value read
// back is the one written; holder is then that value. False otherwise, with
// the holder's value in holder, or "获取上传数据权限失败！" when the write failed.
bool GetUploadRight(QString &holder, int n);

// The heartbeat of an open exchange window, on the window's own query: renews
// the stamp of this operator's lock on this machine (the same time form as
// the claim), or takes a lock that has been freed meanwhile; never another
// holder's lock. True when the lock is this workstation's afterwards.
// address: this machine's as GetLocalIP gives it (empty: asked here; a
// heartbeat thread passes the one its window read). Throws DbError.
bool RefreshUploadRight(TMySQLQuery &query, const QString &address = QString());
// The heartbeat's end: frees the lock when it is this workstation's ("0").
// Throws DbError.
void ReleaseUploadRight(TMySQLQuery &query, const QString &address = QString());

// The operating right: the automatic upgrade check (the program ends here
// when an upgrade starts), then the dialog TFrmhqqx, modally. True when it
// closed with OK: the lock is held and the other workstations have locked.
bool AcquireOperatingRight();

// Computes UnitKind from 100/dwsx. False (error empty) when the flags are
// shorter than two characters; false with the error's text on a failure.
bool LoadUnitKind(QString &error);

// Runs a statement on query (closed first), or without one on a query of its
// own over mysqlsrvrUpdate, connecting that connection first when it is
// closed. The rows the database reports as changed; -1 and the error's text
// on a failure.
int ExecSqlAffected(const QString &sql, QString &error, TMySQLQuery *query = nullptr);
// The same for a statement that returns rows: the row count, -1 on a failure.
// Its own query is not connected first.
int OpenSqlCount(const QString &sql, QString &error, TMySQLQuery *query = nullptr);

// The progress window of the exchange, as the window's library provides it.
class ExchangeMessageWindow {
public:
    virtual ~ExchangeMessageWindow() = default;
    // Kept above all windows, not moved or sized; shown.
    virtual void ShowOnTop() = 0;
    virtual void AddLine(const QString &text) = 0;  // and repaints
    virtual void ClearLines() = 0;
    virtual void CloseWindow() = 0;  // it frees itself
};
// Makes the window on first use (no owner); installed by the window's
// library. The window reports its end through ExchangeMessageWindowClosed.
using ExchangeMessageWindowFactory = ExchangeMessageWindow *(*)();
void SetExchangeMessageWindowFactory(ExchangeMessageWindowFactory factory);
void ExchangeMessageWindowClosed(ExchangeMessageWindow *window);

// Show a line (making the window on first use), clear the lines, close the
// window when it exists. All three return true; without a window library
// they do nothing.
bool ShowExchangeMsg(const QString &text);
bool ClearExchangeMsgs();
bool CloseExchangeMsgs();

// Installs the exchange's services and form openers that the main menu calls.
void RegisterExchangeServices();
