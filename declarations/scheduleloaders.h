#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include "money.h"
#include "upublic.h"

class QWidget;
class TClientDataSet;

// The loaders of the declaration's main sheet and schedules: each refills the
// edit buffer its grid shows from the work tables of the running declaration
// (the schedule buffers live in the data module DM, so that the declaration
// page and the schedule pages see the same rows).
//
// Most loaders copy: the buffer takes its fields from the statement, and
// every row is posted into it as a new row, its values as the text the server
// gives (decimals keep every place). The main sheet, schedule 2-2 and schedule
// 4 are taken as the result stands (unchanged rows). Schedule 2's copied rows
// are made its unchanged rows afterwards: its save writes only the rows the
// operator changed.
//
// Income sums use the income types XMSRLXBM of the preparation; sum(t) is the
// sum of JE of the rows of type t, 0 when there is none.
//
// A failing statement shows the database error once and leaves the buffer
// empty (never partly filled: a schedule saved from a partial list would lose
// the rows it did not show).

// The main sheet BDCJZY_ZHSBZB_TMP by ZSPMBM, without the withheld rows that
// have no base; applied by ROWID.
void LoadMainSheetRows(TClientDataSet &CxgAqy_ZHSBNS_DataSet);
// Schedule 1: one row per real-estate project with its income sums and its
// declared mark sbbj ("√" or "×").
void LoadSchedule1Rows();
// Schedule 1-1: the houses of one real-estate project that have income rows.
void LoadSchedule11Rows(const QString &XMNM);
// Schedule 2: the construction projects with income rows, declared first.
void LoadSchedule2Rows();
// Schedules 2-1 (equipment) and 2-2 (materials) of one construction project:
// the rows whose project key equals the key given (trimmed).
void LoadSchedule21Rows(const QString &XMNM);
void LoadSchedule22Rows(const QString &XMNM);
// Schedules 3, 4 and 5: the main lines of land appreciation tax (item group
// 108), urban land use tax (115) and resource tax (114).
void LoadSchedule3Rows();
void LoadSchedule4Rows();
void LoadSchedule5Rows();

// The key filter of amount cells: the key to pass, or QChar(0) to drop it.
// Digits, Backspace, Enter and one "." pass; a digit after the point is
// refused once two decimals stand there. text and caret (0-based) are the
// cell editor's.
QChar FilterAmountKey(const QString &text, int caret, QChar key);
// The same, reading the text and caret of the cell's line edit.
QChar FilterAmountKey(QWidget *edit, QChar key);

// The sum of the items that read as amounts is the invoicing's SumAmountList
// (upublic.h): one routine for both, or the program would define it twice.
