#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class TFrmXTWH_QYXX;
}

// "开票点基本信息": the identity of the own unit (the issuing point), read only.
// Created once into FrmXTWH_QYXX and shown non-modally; it frees itself when closed.
class TFrmXTWH_QYXX : public QDialog {
    Q_OBJECT
public:
    explicit TFrmXTWH_QYXX(QWidget *parent = nullptr);
    ~TFrmXTWH_QYXX() override;

    void FormShow();
    void btn1Click();

    // The text of one of the five edits, by its name ("edt_DSBM" ...).
    QString EditText(const QString &name) const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    Ui::TFrmXTWH_QYXX *ui;
};

extern TFrmXTWH_QYXX *FrmXTWH_QYXX;
