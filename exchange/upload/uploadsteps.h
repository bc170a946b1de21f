#pragma once

#include <QString>

#include "registrationgroups.h"

class TMySQLQuery;

// The steps of the upload window that need no window: the texts of the
// permission's outcomes, the clean-up of the declaration work tables, the
// one-sided account repair and the upload of the registration groups. All
// progress goes to the exchange's progress window (ShowExchangeMsg).

// Transaction of the connection test, the permission and every upload.
inline QString ServerRequestTransCode() { return QStringLiteral("1336411"); }
inline QString UploadTransCode() { return QStringLiteral("1336421"); }

// The line that ends the preparation for a permission result other than 0
// and 1 (negative, 3, 5, 6, 100 or another code with the request's text).
QString PermissionFailureText(int result, const QString &text);

// The four deletes that clean the declaration work tables before the
// declaration summary, as one statement list.
QString DeclarationCleanupSql();

// The permission's one-sided text "DBZ_CZRQ,a,ZB_CZRQ,b,DBZ_CZRQ_OLD,c".
// False when it does not have that shape.
bool ParseOneSidedCodes(const QString &text, QString &newCode, QString &newDeclareCode, QString &oldCode);

enum class OneSidedRepair {
    Repaired,        // written back and committed: no upload follows
    NotRepairable,   // the local code is not the bureau's old one
    WriteBackFailed, // rolled back: only the registration groups may go
    CodeWriteFailed, // rolled back: no upload follows
    Failed,          // an error: rolled back, no upload follows
};

// The summary pages' write-back of an accepted upload redone ("1"): the
// agent-collected summary and the withholding receipts, each on the rows of
// its own record types still staged. False when one fails.
bool RedoSummaryWriteBacks(TMySQLQuery &query);

// Redoes the write-back of the last upload (the rows bdc_sjsc_temp still
// holds) when the local control code is the one the bureau held before it:
// registration groups, the summary pages, the declaration and the
// settlement, then the two new control codes, all in one transaction on
// query. ExchangeCtrlState's control code becomes newCode in every case.
OneSidedRepair RepairOneSidedAccount(const QString &newCode, const QString &newDeclareCode, const QString &oldCode,
                                     TMySQLQuery &query);

// Sends the selected groups 0-6 one by one: each staged, sent, and confirmed
// with the kept control code in a transaction of its own while 700/sc_bj is
// "1". The first failing group ends the call with false (groups before it stay
// confirmed); message holds the reason.
bool UploadRegistrationGroups(const RegistrationGroupFlags &selected, TMySQLQuery &query, QString &message);

// The history upload of the edition migration: every group 0-6 as above;
// with skip, groups 3, 4 and 6 are passed over and group 2 goes as the
// sporadic works with their houses (group 7).
bool UploadRegistrationHistory(TMySQLQuery &query, QString &message, bool skip);

// "begin;", "commit;", "rollback;" on query (the rollback never throws).
void BeginWork(TMySQLQuery &query);
void CommitWork(TMySQLQuery &query);
void RollbackWork(TMySQLQuery &query);
