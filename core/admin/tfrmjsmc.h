#pragma once

#include <QDialog>

namespace Ui {
class TFrmJSMC;
}

// 1 makes a new role, 2 renames the selected one; set before TFrmJSMC shows.
extern int RoleDialogMode;

// The name of a new role or the new name of the role selected in the role
// window. Made by the role window when FrmJSMC is empty; frees itself when
// closed and clears its global.
class TFrmJSMC : public QDialog {
    Q_OBJECT
public:
    explicit TFrmJSMC(QWidget *parent = nullptr);
    ~TFrmJSMC() override;

    void SetName(const QString &name);
    void FormShow();
    void btn_okClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    Ui::TFrmJSMC *ui;
};

extern TFrmJSMC *FrmJSMC;
