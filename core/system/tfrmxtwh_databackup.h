#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ui {
class TfrmXTWH_DataBackup;
}

// "数据备份": a cold copy of the database server's data folder into the
// chosen folder (see databackup.h). Created on demand into
// frmXTWH_DataBackup, shown modally, freed when closed.
class TfrmXTWH_DataBackup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmXTWH_DataBackup(QWidget *parent = nullptr);
    ~TfrmXTWH_DataBackup() override;

    QLineEdit *edtPath = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QPushButton *Button2 = nullptr;  // 确定(&O)
    QPushButton *Button1 = nullptr;  // 退出(&C)

    void SpeedButton1Click();
    void Button2Click();
    void Button1Click();

private:
    Ui::TfrmXTWH_DataBackup *ui;
};

extern TfrmXTWH_DataBackup *frmXTWH_DataBackup;
