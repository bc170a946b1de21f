#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;
class TMySQLQuery;

namespace Ui {
class TFrmkpypjdyys;
}

// ---- the operator's print style assignments (no window needed)

// Names and codes of a list, kept at the same positions.
struct CodeNameList {
    QStringList names;
    QStringList codes;
};
// The form kinds of a class (1 invoices, 2 receipts) in the operator's stock
// segments; the series of those segments; the enabled print styles. False
// (reported) on a database error.
bool LoadAssignmentKinds(TMySQLQuery &query, int formClass, const QString &operatorId, CodeNameList &out);
bool LoadAssignmentSeries(TMySQLQuery &query, int formClass, const QString &operatorId, CodeNameList &out);
bool LoadEnabledPrintStyles(TMySQLQuery &query, CodeNameList &out);
// 1 when the operator has a row for the class, kind and series (enabled or
// not), 0 when not, -1 on a database error (reported).
int AssignmentExists(TMySQLQuery &query, int formClass, const QString &kind, const QString &series,
                     const QString &operatorId);
// Adds the operator's enabled row; false (reported) on a failure.
bool AddAssignment(TMySQLQuery &query, int formClass, const QString &kind, const QString &series,
                   const QString &operatorId, const QString &style);

// Mode of the assignment dialog: 1 (add) whenever it is shown.
extern int PrintStyleDialogMode;

// "打印样式设置": gives the logged-in operator a print style for one form kind
// and series of the stock the operator holds. Modal, freed by its opener
// after use.
class TFrmkpypjdyys : public QDialog {
    Q_OBJECT
public:
    explicit TFrmkpypjdyys(QWidget *parent = nullptr);
    ~TFrmkpypjdyys() override;

    void FormShow();
    // Fills the kind, series and style lists for class 1 (invoices) or 2 (receipts).
    void FillLists(int formClass);
    void cbb_pjlxmcChange();
    // The first empty box among kind, series and style: says so, focuses it, false.
    bool CheckChoices();
    void btn1Click();
    void btn2Click();

    Ui::TFrmkpypjdyys *ui;
    QComboBox *cbb_pjlxmc, *cbb_PJMC, *cbb_pjzg, *cbb_dyys;
    // The hidden code lists.
    QComboBox *cbb_PJBM, *cbb_PJZGBM, *cbb_DYSYBM;
    QPushButton *btn1, *btn2;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // 1 for "发票", 2 for "税票".
    int formClass() const;
};

extern TFrmkpypjdyys *Frmkpypjdyys;
