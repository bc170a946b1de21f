#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;


// "票证打印样式维护": gives the logged-in operator a print style for one form
// kind and series (BM_CZYDYGSDYB), when a printing form finds none.
namespace Ui {
class TfrmPZEdit;
}

class TfrmPZEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPZEdit(QWidget *parent = nullptr);
    ~TfrmPZEdit() override;

    QString PJBM;
    QString PJZGBM;
    QString PJLXBM;
    QString FormName;
    QString ChosenCode;
    QString ChosenName;
    QStringList Codes;  // style codes at the positions of cbDYYS's names
    // Off: the choice serves one print and no assignment is written.
    bool SaveAssignment = true;

    void FormShow();
    void btnSaveClick();
    void Button2Click();
    bool CheckStyleChosen();
    bool SaveStyleAssignment();

    Ui::TfrmPZEdit *ui;
    QLineEdit *edtPZ;
    QComboBox *cbDYYS;
    QPushButton *btnSave;
    QPushButton *Button2;

protected:
    void showEvent(QShowEvent *event) override;
};

// Lets the operator assign a style to the form kind and series; true with the
// chosen style code when an assignment was saved, false when cancelled. With
// save false the style is only chosen, for a form that no assignment serves.
bool SelectPrintStyle(const QString &PJBM, const QString &formName, const QString &PJZGBM, const QString &PJLXBM,
                      QString &DYSYBM, bool save = true);
