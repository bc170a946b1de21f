#pragma once

#include <QObject>
#include <QString>

#include "personsave.h"
#include "texthelpers.h"

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QWidget;
class TepDateTimePickerForNull;

// The fields, rules and saves that the person register and the quick add
// share. Both forms carry the same controls under the same names; the editor
// finds them on the form and works them. Where the two forms differ (the
// certificate types offered, the birth-date and identity-card checks, the key
// lock) the kind decides.
class PersonEditor : public QObject {
    Q_OBJECT
public:
    enum class Kind { Register, QuickAdd };
    PersonEditor(QWidget *form, Kind kind);

    int EditMode = 1;  // 1 add, 2 modify
    TDynamicString CurrentRow;
    QString CurrentIdType;
    QString CurrentIdNo;
    bool Modified = false;
    bool AskOnClose = true;

    QComboBox *cbbzjlx, *cbbzjlxBM, *cbbxb, *cbbwhcd, *cbbgj;
    QLineEdit *edtzjh, *edtxm, *edtjtzz, *edtjtdh, *edtdwdj, *edtyddh;
    TepDateTimePickerForNull *dtpcsrq;
    QPushButton *btnadd, *btnsave, *btncancel;
    QWidget *grpInputs;

    void FormShow();
    void ClearFields();
    void ShowPerson(const TDynamicString &row);
    void SetEditable(bool editable);
    // "新增" and "取消"; false when the operator kept the changes.
    bool AddClicked();
    bool CancelClicked();
    // "...": asks before dropping changes, then opens the selection dialog.
    void ChooseClicked();
    // The person the selection dialog handed back becomes the one shown.
    void PersonChosen(const QString &result);
    // Leaving the certificate number: an identity card's number gives birth
    // date and sex, a wrong one is told.
    void IdNoExit();
    // The whole save; true when the person was written and is shown again.
    bool Save();
    // The close question; true when the form may close.
    bool CloseQuery();
    void setModified(bool modified);
    // Enter moves on (in the nationality list it does nothing); the register
    // ignores Delete in its lists. True when the key was consumed.
    bool HandleKey(QObject *watched, QKeyEvent *key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void inputChanged();
    // Birth date and sex from an identity card's number (the register upper
    // cases it first); false when the number is no valid one. Nothing for
    // another certificate or a locked number.
    bool fillFromIdCard();
    bool fillLists();
    bool askDropChanges();
    bool isIdCard() const;
    PersonInput input(bool *ok);

    QWidget *form_;
    Kind kind_;
    bool loading_ = false;
};
