#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TMySQLQuery;

// The rules of the data dictionary editor, free of any window. One editor
// shows one kind; most kinds only list the enabled rows of a code table the
// bureau fills, three edit data of the unit: bank accounts (6), the current
// operator's print style per blank form (11) and the print styles (16).

struct DictionaryColumn {
    QString title;
    QString field;
    int width = -1;  // -1: the grid's default width
};

struct DictionaryKindInfo {
    int kind = 0;
    QString caption;  // the window's
    QString label;    // above the list
    QList<DictionaryColumn> columns;
};

// The kinds the editor shows: 1, 2, 3, 5, 6, 7, 8, 9, 11, 14, 15, 16. nullptr
// for any other.
const DictionaryKindInfo *FindDictionaryKind(int kind);

// One row of the list. A stored row came from the database; an added one
// exists on screen only until it is saved. edited: changed since it was
// loaded or saved.
struct DictionaryRow {
    QHash<QString, QString> values;  // by field name
    bool stored = true;
    bool edited = false;
    QString value(const QString &field) const { return values.value(field); }
};

// The list of a kind other than 11, every row stored. Empty after an error
// (reported).
QList<DictionaryRow> LoadDictionaryRows(TMySQLQuery &query, int kind);
// Kind 11: the form kinds and series the operator holds stock of, each with
// the style the operator chose for it (empty when none).
QList<DictionaryRow> LoadOperatorPrintStyleRows(TMySQLQuery &query, const QString &operatorId);

// ---- Kind 6: bank accounts -------------------------------------------------

// The enterprise an added account starts with: the first enterprise with its
// first account number ("1" when it has none). False when there is no
// enterprise to hold an account.
bool FirstEnterpriseForAccount(TMySQLQuery &query, DictionaryRow &row);
// "Leaving a cell" on a row being edited or added: the defaults of its empty
// cells. firstEnterprise: the row FirstEnterpriseForAccount gives (kind 6).
void ApplyRowDefaults(int kind, DictionaryRow &row, const DictionaryRow &firstEnterprise);
// Save of kind 6 in one transaction on query's connection: stored rows update
// bank name and number, added rows are numbered after the accounts of their
// enterprise and inserted. On success every row is stored and carries its
// number. False after an error (rolled back, reported).
bool SaveBankAccounts(TMySQLQuery &query, QList<DictionaryRow> &rows);
// Deletes a stored account at once.
bool DeleteBankAccount(TMySQLQuery &query, const DictionaryRow &row);

// ---- Kind 11: print style per form kind and series of the operator --------

// In one transaction: every row's style (its code, "0" without one) for the
// operator, inserted or updated. False after an error (nothing changed).
bool SaveOperatorPrintStyles(TMySQLQuery &query, const QString &operatorId, const QList<DictionaryRow> &rows);

// ---- Kind 16: print styles --------------------------------------------------

// In one transaction: stored rows update name and description, stored rows
// deleted from the list are disabled (QYBJ 0, so styles still assigned keep
// printing), added rows are inserted. A code of an added row already in
// BM_DYSY shows "打印样式编码出现重复，请修改！" and writes nothing. On
// success every row is stored.
bool SavePrintStyles(TMySQLQuery &query, QList<DictionaryRow> &rows, const QStringList &disabledCodes);

// The print style row and its text for the style editor: "set names gbk;
// select * from BM_DYSY where DYSYBM = code" ("0" when empty) into query.
// The style text, "" when there is no such row.
QString OpenPrintStyleRow(TMySQLQuery &query, const QString &code);
