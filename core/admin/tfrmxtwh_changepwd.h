#pragma once

#include <QDialog>

namespace Ui {
class TfrmXTWH_ChangePwd;
}

// "密码修改": the logged-in operator changes the own password. Made into
// frmXTWH_ChangePwd when missing; closing frees it and clears the global.
class TfrmXTWH_ChangePwd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmXTWH_ChangePwd(QWidget *parent = nullptr);
    ~TfrmXTWH_ChangePwd() override;

    void btn1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::TfrmXTWH_ChangePwd *ui;
};

extern TfrmXTWH_ChangePwd *frmXTWH_ChangePwd;
