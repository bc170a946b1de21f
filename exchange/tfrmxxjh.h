#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace Ui {
class TfrmXXJH;
}

// What the dialog finds in the registry when it opens (keys are only opened,
// never created): the client version ("7.1" when none), the NLS and Tuxedo
// folders (the program folder's defaults when empty) and the stored gateway
// address. firstCarrier: the stored address is the first carrier's, or the
// user key does not exist.
struct ClientEnvironment {
    QString Version;
    QString NlsPath;
    QString TuxDir;
    QString WsnAddr;
    bool firstCarrier = true;
};
ClientEnvironment ReadClientEnvironment();

// The identity dialog "身份认证信息设定": the net-tax account's login and
// password and the carrier line. OK stores the chosen line's gateway and the
// client values in the registry, asks the bureau whether the account belongs
// to this unit (when VerifyUser), and only then sets NetTaxLoginName,
// NetTaxPassword and CarrierLine and closes with Accepted. Cancel and Esc keep
// the globals. Created on demand into frmXXJH, freed when closed.
class TfrmXXJH : public QDialog {
    Q_OBJECT
public:
    explicit TfrmXXJH(QWidget *parent = nullptr);  // runs FormCreate
    ~TfrmXXJH() override;

    QLabel *lblHint = nullptr;
    QLineEdit *edtID = nullptr;
    QLineEdit *edtPsswrd = nullptr;
    QRadioButton *rbdx = nullptr;  // 电信, line "TC"
    QRadioButton *rbwt = nullptr;  // 网通, line "CNC"
    QToolButton *btnTest = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btn1 = nullptr;  // hidden: closes with Accepted

    // Set by the caller before showing; true after creation.
    bool VerifyUser = true;
    QString ClientVersion;
    QString NlsPath;
    QString TuxDir;
    QString WsnAddr;

    void FormCreate();
    void FormShow();
    void btnOKClick();
    void btnCancelClick();
    void btnTestClick();
    void btn1Click();

    // Writes the client values and WsnAddr to the registry, creating missing
    // keys. False with the registry's error text.
    bool SaveClientEnvironment(QString &error);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString chosenLine() const;

    Ui::TfrmXXJH *ui;
};

extern TfrmXXJH *frmXXJH;
