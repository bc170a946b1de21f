#pragma once

#include <functional>

#include <QString>
#include <QWidget>

namespace Ui {
class Tfrmzrrdj;
}
class PersonEditor;

// "自然人登记": the natural person register. Adds and changes persons, locks
// the certificate type and number of a person still named by data not yet
// uploaded, exports all persons to an .xls file, marks a person for sending
// again and opens the Excel import. Created once into Frmzrrdj by the menu;
// frees itself when closed.
class Tfrmzrrdj : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmzrrdj(QWidget *parent = nullptr);
    ~Tfrmzrrdj() override;

    PersonEditor &Editor() { return *editor_; }
    QWidget *Control(const char *name) const;

    void FormShow();
    void btnaddClick();
    void btnsaveClick();
    void btncancelClick();
    void btnquitClick();
    void Button1Click();  // 导入
    void btndcClick();    // 导出
    void btn1Click();     // 重新上传
    void btn6Click();     // ...
    void edtzjhExit();

    // The export's file name as the save dialog gives it; empty when cancelled.
    // Tests replace it.
    std::function<QString()> ChooseExportFile;
    // The export after the file was chosen.
    void ExportPersons(const QString &fileName);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::Tfrmzrrdj *ui;
    PersonEditor *editor_;
    bool shown_ = false;
};

extern Tfrmzrrdj *Frmzrrdj;
