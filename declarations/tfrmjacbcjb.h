#pragma once

#include <QDialog>
#include <QString>

class QStandardItemModel;

namespace Ui {
class Tfrmjacbcjb;
}

// "建安成本采集表": the construction contracts behind the construction cost
// (deduction item 11010201) of a real-estate project, in ten thousand yuan.
// One instance serves the whole program: created once, hidden by "返回",
// never freed while the program runs. Its rows are read each time it shows.
class Tfrmjacbcjb : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmjacbcjb(QWidget *parent = nullptr);
    ~Tfrmjacbcjb() override;

    int Mode = 1;         // 1 prepared by the settlement, 0 by schedule 3
    QString ProjectCode;  // BDCXMNM of the real-estate project

    // The linked construction projects that are not deleted (those the
    // construction cost sums): counterpart enterprise, content, type, floor
    // area, contract amount and invoiced amount, with the totals.
    void LoadRows();
    void Button1Click();

    QStandardItemModel *Model() const { return model_; }
    QString FooterText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::Tfrmjacbcjb *ui;
    QStandardItemModel *model_;
};

extern Tfrmjacbcjb *frmjacbcjb;
