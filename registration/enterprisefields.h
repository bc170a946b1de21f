#pragma once

#include <functional>

#include <QString>

#include "enterprisesave.h"
#include "texthelpers.h"

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QObject;
class QWidget;

// The entry fields the enterprise register and the quick registration share
// (same control names on both forms): filling the lists, showing a row,
// locking, reading the input and checking the qualification pairs.
class EnterpriseFields {
public:
    explicit EnterpriseFields(QWidget *form);

    // Empties the edits and fills the lists (each with an empty first entry).
    // Throws DbError.
    void ClearFields();
    // Shows a stored enterprise of a field list; every list selects the name
    // of the row's code, the empty entry when there is none. A qualification
    // or approving unit code that its list does not offer (a disabled entry,
    // an approver of the other kind) is shown as an entry of its own, so that
    // it is kept while untouched and cleared by choosing the empty entry.
    // Throws DbError.
    void ShowEnterprise(const TDynamicString &row);
    // Shows a walk-in account as the template of a new enterprise: as
    // ShowEnterprise, but each qualification comes with its approving unit or
    // not at all (a qualification of code "0" needs none), and only entries
    // the lists offer. Throws DbError.
    void ShowWalkIn(const TDynamicString &row);
    // Locks or frees the editable inputs (not the registration type; the
    // financial district stays locked).
    void SetReadOnly(bool readOnly);
    // What the operator may change in a modify of an enterprise of kind
    // MZHBJ; false for a kind that allows no modify at all.
    bool UnlockForKind(const QString &MZHBJ);

    // The input: codes taken from the code tables and hidden lists, as shown.
    EnterpriseInput Input() const;
    // The qualification pairs the operator may change, development first:
    // shows the first warning, focuses its control and gives false. A pair
    // whose lists are both locked is left as it is.
    bool CheckQualifications();
    // The keys of the form: Enter in the tax code runs pick, elsewhere next
    // (the next input); the registered capital takes money keys only. True
    // when the key is used up.
    bool HandleKey(QObject *watched, QKeyEvent *key, const std::function<void()> &pick,
                   const std::function<void()> &next);

    QLineEdit *edtdsbm, *edtdwmc, *edtjydz, *edtzczj, *edtlxdh, *edtnsrsbh;
    QComboBox *cbbzclx, *cbbczfp, *cbbkfzz, *cbbkfzzBM, *cbbkfzzpzjg, *cbbkfzzpzjgBM, *cbbjazz, *cbbjazzBM,
        *cbbjazzpzjg, *cbbjazzpzjgBM;

private:
    // The four qualification lists, their code lists and where a row keeps
    // their codes; offered: the entries the code table gave (any entry after
    // them is a stored code shown as its own).
    struct Qualification {
        QComboBox *names, *codes;
        const char *table, *key, *column, *name;
        int offered = 0;
    };
    Qualification qualifications_[4];
    void showFields(const TDynamicString &row, bool ownEntries);

    QWidget *form_;
};

// The code of the name chosen in nameCombo: the hidden list's entry at the
// same index; null for the empty entry.
QVariant SelectedCode(QComboBox *nameCombo, QComboBox *codeCombo);

// "选择门征户企业": the selection dialog on the walk-in accounts (BDC_SWDJZB
// rows with MZHBJ 1) on page pageId. True when it closed with OK
// (SelectParams.Result holds the row).
bool PickWalkInAccount(int pageId);
