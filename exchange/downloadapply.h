#pragma once

#include <exception>

#include <QHash>
#include <QString>
#include <QStringList>

class TMySQLQuery;

// Carries the bureau's records from bdc_sjxz_temp into the local tables.
//
// Every routine here reads the staging rows and writes on the caller's query,
// inside the transaction the caller holds: none of them begins, commits or
// touches autocommit, so a download that fails half-way leaves nothing of
// itself behind once the caller rolls back. The work is set-based: each record
// type is one UPDATE ... JOIN and one INSERT ... SELECT (or one DELETE and one
// INSERT ... SELECT) over the staged rows of that type.
//
// Where one download carries a key twice, the row staged last wins.

// The operator code stamped on rows a download creates or changes: the unit's
// setting 100/XZCZYBM when it holds nine digits, else 900000000. Read on the
// caller's connection, so a value the same download just wrote counts.
QString DownloadOperatorCode(TMySQLQuery &query);

// One record type (200000-200006, 200020, 200030, 200035-200038,
// 200040-200043). An unlisted type: Message = the type and "未定义!", false.
// A failing statement: Message = the server's text, and a std::runtime_error
// with that text is raised.
bool ApplyDownloadType(int recordType, QString &Message, TMySQLQuery &query);

// The registration and invoice types in their fixed order, each followed by
// the invoice number runs. The first failure raises std::runtime_error with
// its text (Message holds it too).
bool ApplyRegistrationDownload(TMySQLQuery &query, QString &Message);

// Type 200101: when staged, BDC_LSFPLY is replaced by the staged runs, each
// under a new braced GUID; without such rows nothing changes. Raises on failure.
bool ApplyInvoiceRunsDownload(TMySQLQuery &query);

// The levy details (200044, 200045, 200046, 200049, 200050). False with
// "更新分项目纳税明细出错！错误是", a line break and the server's text.
bool ApplyLevyDetailsDownload(TMySQLQuery &query, QString &Message);

// Receipt lines (200051) and collection records (200200). False with
// "更新征收情况信息出错！错误是", a line break and the server's text.
bool ApplyCollectionDownload(TMySQLQuery &query, QString &Message);

// The payment plans of the full record set (200007): the plans of every
// project named are replaced. Raises on failure; true otherwise.
bool ApplyPaymentPlanDownload(TMySQLQuery &query);

// The relief items of the vehicle tax (type 100061): when the task brought
// any, BM_YHXM is replaced by them; otherwise it stays as it is. Raises on
// failure; true otherwise.
inline constexpr int kReliefItemsType = 100061;
bool ApplyReliefItemsDownload(TMySQLQuery &query);

// ---- shared by the code-table step and the task runner ---------------------

// The text of a failure: the server's message for a database error.
QString DownloadErrorText(const std::exception &e);

// A table of the unit database as the server describes it: exact name,
// column types (by lower-case name) and primary key, in key order.
struct DownloadTable {
    bool exists = false;
    QString name;
    QStringList columns;             // in table order, as spelt by the server
    QHash<QString, QString> types;   // lower-case name -> DATA_TYPE
    QStringList primaryKey;
    bool has(const QString &column) const { return types.contains(column.toLower()); }
};
DownloadTable ReadDownloadTable(TMySQLQuery &query, const QString &table);

// The staged field zd<n> of alias b, cast to the type of the local column so
// that comparisons use the column's index and agree with it on "01" and "1".
QString StagedKeyExpr(const DownloadTable &table, const QString &column, int zd);
