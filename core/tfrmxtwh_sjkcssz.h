#pragma once

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFrmXTWH_SJKCSSZ;
}

// The database settings dialog "数据库参数设置": address, port and name of the
// unit database, and the ODBC data source named after the database. Created on
// demand into FrmXTWH_SJKCSSZ and freed when closed.
class TFrmXTWH_SJKCSSZ : public QDialog {
    Q_OBJECT
public:
    explicit TFrmXTWH_SJKCSSZ(QWidget *parent = nullptr);  // runs FormCreate
    ~TFrmXTWH_SJKCSSZ() override;

    // After a save: true ends the program ("程序将自动退出"), false closes the
    // dialog so that the caller can connect again.
    bool ExitAfterSave = true;

    QGroupBox *grpBxtcs = nullptr;
    QLineEdit *edtDBadd = nullptr;
    QLineEdit *edtPort = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtDatasousce = nullptr;
    QPushButton *btn1 = nullptr;    // 保存(&S)
    QPushButton *btn_cs = nullptr;  // 测试链接
    QPushButton *btn2 = nullptr;    // 退出(&E)

    void FormCreate();
    void FormShow();
    void edtNameChange();
    void btn1Click();
    void btn_csClick();
    void btn2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool checkAddressPortName();

    Ui::TFrmXTWH_SJKCSSZ *ui;
};

extern TFrmXTWH_SJKCSSZ *FrmXTWH_SJKCSSZ;

// The dialog of the global, created (with the active window as owner) when the
// global is empty.
TFrmXTWH_SJKCSSZ *DbSettingsDialog();

// Opens the five connections; when the first fails, offers the settings dialog
// once ("数据库连接失败！是否配置数据库连接？") and tries again. False ends the
// program (the operator has been told).
bool ConnectOrConfigure();
