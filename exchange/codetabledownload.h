#pragma once

#include <QString>

class TMySQLQuery;

// The code tables, the unit's control settings and its attribute, carried from
// bdc_sjxz_temp into the local database; and the emptying of the local data
// that a full download starts with. Like the registration types
// (downloadapply.h) everything reads and writes on the caller's query inside
// the caller's transaction and never begins or commits.

// One code-table type (100001-100060): its table comes from BM_DMDYB, its
// columns from the field dictionary (the column at position x from zd(x+1),
// key columns marked "P"). Codes the download does not bring again are
// marked not in use (QYBJ 0), except in type 100050.
// - no staged rows: "找不到处理数据！", true;
// - no registry row: "[" type "]找不到代码！", true (the range goes on);
// - no dictionary rows: "字段列表查询失败，基础数据遭到破坏！请联系管理员！", false;
// - a table the database lacks, a dictionary column the table lacks, or no
//   key column: false with the reason, before anything is written;
// - a failing statement: Message = its text, std::runtime_error raised.
bool ApplyCodeTableDownload(int recordType, QString &Message, TMySQLQuery &query);

// first..last in order; the gauge (ReportDownloadProgress) counts the types.
// The first false ends the range with false.
bool ApplyCodeTableRange(int firstType, int lastType, QString &Message, TMySQLQuery &query);

// The unit's control row (type 000001) into the settings the template
// BM_XTQXKZ_TEMP names (rows of BMLX 1 in RecordID order: the n-th takes
// zd(n+1), at most 29). Values of RecordIDs 15-17, 26-28 and 45-49 are stored
// plain, the others scrambled.
// - fewer than 20 template rows: information box and Message
//   "数据库中数据不完整，请更新数据库！", false;
// - no staged row: nothing written, "更新控制码信息成功！", true;
// - two or more: nothing written, "单位控制信息不唯一！", false;
// - one: the settings written (created when missing), "更新控制码信息成功！", true.
// A failing statement raises DbError.
bool ApplyUnitControlDownload(QString &Message, TMySQLQuery &query);

// The basic download's unit attribute: zd2 of the first staged 000001 row,
// scrambled, into 100/dwsx. False when there is no such row ("找不到处理数据！")
// or a statement fails (its text).
bool ApplyUnitAttributeDownload(QString &Message, TMySQLQuery &query);

// Empties the code tables and the local business data before a full download
// fetches them again (the event log bdc_rzb stays). A null query: "无效的数据集",
// false; a failing statement: its text, false.
bool ClearCodeTables(TMySQLQuery *query, QString &Message);
