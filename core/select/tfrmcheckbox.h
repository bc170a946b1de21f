#pragma once

#include <QDialog>

namespace Ui {
class Tfrmcheckbox;
}

// "选择企业（个人）": whether the party to choose next is a person (OK) or an
// enterprise (cancel, also when the window is closed otherwise). Frees itself.
class Tfrmcheckbox : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmcheckbox(QWidget *parent = nullptr);
    ~Tfrmcheckbox() override;

    void btn1Click();
    void ChoosePerson(bool person);

private:
    Ui::Tfrmcheckbox *ui;
};

extern Tfrmcheckbox *frmcheckbox;
