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
    // Shows the enterprise of a field list; every list selects the name of the
    // row's code, the empty entry when there is none. Throws DbError.
    void ShowEnterprise(const TDynamicString &row);
    // Locks or frees the editable inputs (not the registration type; the
    // financial district stays locked).
    void SetReadOnly(bool readOnly);
    // What the operator may change in a modify of an enterprise of kind
    // MZHBJ; false for a kind that allows no modify at all.
    bool UnlockForKind(const QString &MZHBJ);

    // The input, codes taken from the code tables and hidden lists.
    EnterpriseInput Input() const;
    // Both qualification pairs, development first: shows the first warning,
    // focuses its control and gives false.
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
    // A stored code the list cannot show (a disabled entry, an approver of
    // another kind): kept as stored while its list stays where showing the
    // row left it, so that saving another field never empties it.
    struct KeptCode {
        QComboBox *name = nullptr;
        QString code;
        int shownIndex = -1;
    };
    KeptCode kept_[4];
    // The code to save for a list: the kept one while untouched, else the choice.
    QVariant codeOf(int slot, QComboBox *name, QComboBox *codeCombo) const;
    // The text a qualification check reads: a kept code counts as chosen.
    QString checkedText(QComboBox *name) const;

    QWidget *form_;
};

// The code of the name chosen in nameCombo: the hidden list's entry at the
// same index; null for the empty entry.
QVariant SelectedCode(QComboBox *nameCombo, QComboBox *codeCombo);

// "选择门征户企业": the selection dialog on the walk-in accounts (BDC_SWDJZB
// rows with MZHBJ 1) on page pageId. True when it closed with OK
// (SelectParams.Result holds the row).
bool PickWalkInAccount(int pageId);
