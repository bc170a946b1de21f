#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "importmapping.h"

class TMySQLServer;
struct WorkbookSheet;

// The work rows of one operator in TEMP_DR: loading a sheet, looking up its
// codes and numbering invoice lines. Every statement here names the
// operator's czyid; rows of other operators are never read or changed. Each
// step is a few set-based statements (multi-row inserts, one update for the
// plain look-ups of several columns), never one per cell.

// Progress: the number of units done so far.
using ImportProgress = std::function<void(int done)>;

// Whether the sheet fits the work table: "" when it does, else the refusal
// naming the sheet row and column (more than 40 columns; a cell of more than
// 200 characters, which the table would cut silently).
QString CheckSheetLimits(const WorkbookSheet &sheet);

// How the sheet's rows reach the work table: streamed in one LOAD DATA LOCAL
// statement, with multi-row inserts when the server does not take local rows;
// or the inserts alone.
enum class WorkRowsRoad { LocalRows, Inserts };

// Deletes the operator's work rows and writes the sheet's rows below its
// heading, cells as texts in sheet column order (an empty cell as NULL).
// A sheet that fails CheckSheetLimits, holds a character outside GBK, or
// whose write fails leaves no row of the sheet behind. Progress in rows.
// Raises DbError.
void LoadSheetRows(TMySQLServer &server, const QString &operatorId, const WorkbookSheet &sheet,
                   const ImportProgress &progress = {}, WorkRowsRoad road = WorkRowsRoad::LocalRows);

// Writes the code of every looked-up cell into its code column (check types
// 1, 5, 7, 8, 9, 12), column by column in the list's order. Progress in
// cells (rows x columns). Raises DbError; look-up tables and columns named
// by the mapping must exist.
void ConvertCodes(TMySQLServer &server, const QString &kind, const QList<ImportColumn> &columns,
                  const QString &operatorId, const ImportProgress &progress = {});

// Invoice kinds: zd5 becomes 1..n within each invoice, the rows taken by
// invoice name, code and number; an invoice is a run of rows with equal
// number, form kind code and series code, and a row without either code
// starts one of its own. Other kinds: nothing. Raises DbError.
void RenumberLines(TMySQLServer &server, const QString &kind, const QString &operatorId);

// The operator's work rows as they are shown: invoice kinds by zd1..zd5, the
// others in sheet order.
QString WorkRowsSql(const QString &kind);
