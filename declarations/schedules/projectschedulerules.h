#pragma once

#include <QString>

class TClientDataSet;
class TMySQLQuery;

// What the construction-project schedules change in their edit buffers and
// write back into the declaration's work tables. Saves run in one
// transaction on the query given (the declaration page's); a failing
// statement shows its database error and nothing of the save remains.

// ---- Business tax of construction projects ---------------------------------

// Whether general-contractor income (dkdjsr, ykpdkdj) may be typed for a
// project: the setting 800/zfbbj opens it for all projects with "0",
// otherwise only projects with subcontracted works (SFCZFBGC "1") take it.
bool ContractorIncomeTypable(const QString &setting, const QString &sfczfbgc);

enum class IncomeEntry {
    Applied,           // the value stands, srhj / yssr follow it
    NegativeTaxable,   // ykpdkdj would make yssr negative: the cell became 0
    Refused,           // no amount: nothing changed
};
// A value confirmed in dkdjsr, qtwkpsr or ykpdkdj of row recNo. An empty text
// keeps the cell's value and recomputes with it. Sums are exact and shown
// "0.00".
IncomeEntry ApplyIncomeEntry(TClientDataSet &ds, int recNo, const QString &field, const QString &text);
// The text shown when ykpdkdj was reset to 0.
QString NegativeTaxableText();

// The first row with an empty dkdjsr gives 1, qtwkpsr 2, ykpdkdj 3; 0 when
// all are filled.
int CheckIncomeRows(const TClientDataSet &ds);
QString IncomeCheckMessage(int code);
// The typed-income rows (types 11, 3, 12) and the declared flag of every
// changed row. No changed row: nothing is written and true. The buffer keeps
// its changes, so a later save writes the same rows again.
bool SaveIncomeRows(TMySQLQuery &query, TClientDataSet &ds);

// ---- Land appreciation and resource tax bases --------------------------------

// A base confirmed in sr of row recNo: bqynse and bqybytse become sl x base.
// An empty text keeps the value. False for a text that is no amount.
bool ApplyBaseEntry(TClientDataSet &ds, int recNo, const QString &text);
// 1 when a row's sr is empty, else 0.
int CheckBaseRows(const TClientDataSet &ds);
// BM_HYMB_TMP.SR of every row's template line (DKDJBJ 0); landOnly keeps the
// update to real-estate lines (XMLBBM < 200).
bool SaveBaseRows(TMySQLQuery &query, const TClientDataSet &ds, bool landOnly);
