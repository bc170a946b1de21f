#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmLogin;
}

// Login unit globals: the failed-try counter (1 .. 4; at 4 the program ends)
// and the login names of the failed tries, each after a CR.
extern int LoginTries;
extern QString FailedLoginLog;

// The login dialog: admits one operator of BM_CZY, one machine per operator.
// Created by the start-up (or again with ReloginMode 1 while the program runs)
// into frmLogin; its modal result OK means an operator is logged in. When one of
// its rules ends the program, ProgramEnded() is true and the result is not OK.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    // reloginMode 0: the first login of the run (connects, keeps the built-in
    // administrator); 1: a re-login over the running main window.
    explicit TfrmLogin(int reloginMode = 0, QWidget *parent = nullptr);  // runs FormCreate
    ~TfrmLogin() override;

    int ReloginMode = 0;
    // The address that marks this machine in BM_CZY; empty: GetLocalIP().
    QString MachineAddress;

    QLineEdit *Edit1 = nullptr;  // login name
    QLineEdit *Edit2 = nullptr;  // password
    QLineEdit *Edit3 = nullptr;  // unit name, read-only
    QPushButton *BtnOk = nullptr;
    QPushButton *Button1 = nullptr;  // 帮助(&H)
    QPushButton *Button2 = nullptr;  // 退出(&C), hidden
    QPushButton *Button3 = nullptr;  // 配置

    bool ProgramEnded() const { return programEnded_; }

    void FormCreate();
    void FormShow();
    void BtnOkClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void endProgram();
    void failedTry(const QString &typedLogin);
    QString machineAddress();
    void showWholeUnitName();

    Ui::TfrmLogin *ui;
    bool programEnded_ = false;
};

extern TfrmLogin *frmLogin;
