#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace Ui {
class TfrmDataXTWH_DataRecovery;
}

// "数据还原": puts a backup set back in place of the server's data folder,
// keeping the replaced folder under a timestamped name (see databackup.h).
// Created on demand into frmDataXTWH_DataRecovery, shown modally, freed when
// closed.
class TfrmDataXTWH_DataRecovery : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDataXTWH_DataRecovery(QWidget *parent = nullptr);
    ~TfrmDataXTWH_DataRecovery() override;

    QLineEdit *edtPath = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button3 = nullptr;  // 开始还原
    QPushButton *Button1 = nullptr;  // 退出(&C)

    void SpeedButton1Click();
    void Button3Click();
    void Button1Click();

private:
    Ui::TfrmDataXTWH_DataRecovery *ui;
};

extern TfrmDataXTWH_DataRecovery *frmDataXTWH_DataRecovery;
