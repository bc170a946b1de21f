#pragma once

#include <QDialog>

#include "inifile.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TFrmsjkgxpz;
}

// One registered unit as config.ini holds it.
struct TNodeDateR {
    QString Section;  // "DATEBASE_" + n
    QString DBName;
    QString DBPort;
    QString IPAddress;
    QString datasource;
};
Q_DECLARE_METATYPE(TNodeDateR)

// "数据库关系配置", opened by the login's "配置" button: creates a new unit
// database and registers it, or edits the settings of a registered unit. Either
// ends the program; the unit is chosen at the next start.
class TFrmsjkgxpz : public QDialog {
    Q_OBJECT
public:
    explicit TFrmsjkgxpz(QWidget *parent = nullptr);
    ~TFrmsjkgxpz() override;

    QTabWidget *PageControl1 = nullptr;
    QLineEdit *edtdwmc = nullptr;
    QLineEdit *edtdatan = nullptr;
    QLineEdit *edtdatas = nullptr;
    QPushButton *Button3 = nullptr;  // 创建数据库
    QPushButton *Button4 = nullptr;  // 取消
    QTreeWidget *TreeView1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *edtdatabasename = nullptr;
    QLineEdit *edtport = nullptr;
    QLineEdit *edtuser = nullptr;
    QLineEdit *edtdatasoutce = nullptr;
    QLabel *Label8 = nullptr;        // section of the selected unit
    QPushButton *Button2 = nullptr;  // 保存
    QPushButton *Button1 = nullptr;  // 删除

    void TabSheet2Show();
    void TreeView1Change();
    void Button2Click();
    void Button3Click();

private:
    void lockEdits(bool locked);

    Ui::TFrmsjkgxpz *ui;
    TIniFile config_;
};

extern TFrmsjkgxpz *Frmsjkgxpz;
