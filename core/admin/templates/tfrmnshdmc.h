#pragma once

#include <QDialog>

namespace Ui {
class TFrmNSHDMC;
}

// 1 makes a new withholding template, 2 renames the selected one; set before
// TFrmNSHDMC shows.
extern int TemplateNameDialogMode;

// The name of a new withholding template or the new name of the selected
// one. Made by the template window when FrmNSHDMC is empty; stays open after
// OK until "退出(&E)"; frees itself when closed and clears its global.
class TFrmNSHDMC : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNSHDMC(QWidget *parent = nullptr);
    ~TFrmNSHDMC() override;

    void SetName(const QString &name);
    void FormShow();
    void btn_okClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    Ui::TFrmNSHDMC *ui;
};

extern TFrmNSHDMC *FrmNSHDMC;
