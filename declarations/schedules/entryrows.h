#pragma once

#include <QSet>
#include <QString>

class TClientDataSet;
class TMySQLServer;

// The rows of client-supplied materials (ZS_BDC_JGCMXB_TMP) and purchased
// equipment (ZS_BDC_SBJKMXB_TMP) that the builder keeps between
// declarations, as the two entry forms edit them: one edit buffer with the
// key fields CZRQ, CZYBM, SBH, XH beside the shown ones.
enum class EntryKind { Materials, Equipment };

// The stored key of a buffer row, "CZRQ|CZYBM|SBH|XH".
QString EntryRowKey(const TClientDataSet &ds, int recNo);

// Loads the listed rows (materials: all of registered projects; equipment:
// those with YYBJ 0) into ds and gives the keys the form answers for. A
// database error leaves ds empty and is swallowed (false).
bool LoadEntryRows(TMySQLServer &server, TClientDataSet &ds, EntryKind kind, QSet<QString> &listed);

// A row posted without a key gets the placeholder key (CZRQ "0", CZYBM "0",
// SBH the stamp given, XH "0"); a material row without project is marked "-1".
void CompleteEntryRow(TClientDataSet &ds, int recNo, EntryKind kind, const QString &stamp);

// The first failing check (codes as the entry forms show them), 0 when all
// rows pass.
int CheckEntryRows(const TClientDataSet &ds, EntryKind kind);
QString EntryCheckMessage(EntryKind kind, int code);

// Equipment: whether a confirmed amount (je) or used amount (SYJE) keeps
// SYJE <= je; the other side empty always passes.
bool EquipmentEntryAllowed(const TClientDataSet &ds, int recNo, const QString &field, const QString &text);
// shenje := je - SYJE ("0.00") when both are filled.
void RecomputeRemaining(TClientDataSet &ds, int recNo);

// Writes the grid in one transaction on server: rows whose key the table
// holds are updated in place, the others inserted under (date, operator,
// stamp, the next row numbers); then the rows of responsible that no grid row
// carries any more are deleted. After a commit the buffer's rows carry their
// stored keys and responsible holds exactly those keys; on failure (shown)
// nothing changes.
bool SaveEntryRows(TMySQLServer &server, TClientDataSet &ds, EntryKind kind, const QString &date,
                   const QString &operatorId, const QString &stamp, QSet<QString> &responsible);
