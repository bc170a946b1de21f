#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class Tfrmjmpz;
}

// "界面要素配置": the operator's input method and save-on-close choice for one
// page of the selection dialog, and "清除格式" to drop the page's stored
// layout. Created once and hidden after each use.
class Tfrmjmpz : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmjmpz(QWidget *parent = nullptr);
    ~Tfrmjmpz() override;

    int PageId = 0;
    QString InputMethod;
    bool QuitSave = false;

    void FormShow();     // reads the page's row
    void Button1Click(); // 保存
    void Button2Click(); // 清除格式

protected:
    void showEvent(QShowEvent *e) override;

private:
    Ui::Tfrmjmpz *ui;
};

extern Tfrmjmpz *frmjmpz;
