#pragma once

#include <QDialog>

namespace Ui {
class Tfrmblfpxg;
}

// "补录发票修改": a search form drawn with an invoice; only "退出" acts.
class Tfrmblfpxg : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmblfpxg(QWidget *parent = nullptr);
    ~Tfrmblfpxg() override;

    void Button3Click();  // 退出

private:
    Ui::Tfrmblfpxg *ui;
};

extern Tfrmblfpxg *frmblfpxg;
