#pragma once

#include <QList>
#include <QWidget>

#include "bdcinvoice.h"  // TInvoiceKeys

namespace Ui {
class TFrmfpblxg;
}
class QTableWidget;

// "发票补录修改": the invoice lines of a number range, real estate or
// construction, marked normal or supplementary; a supplementary invoice is
// deleted or opened for modification. A work-space form, shown maximized.
class TFrmfpblxg : public QWidget {
    Q_OBJECT
public:
    explicit TFrmfpblxg(QWidget *parent = nullptr);
    ~TFrmfpblxg() override;

    void FormShow();
    void btn1Click();    // 查询
    void btndelClick();  // 删除
    void btnmodClick();  // 修改
    void btn2Click();    // 退出
    void cbb1Change();   // the kind changed

    QWidget *Control(const char *name) const;
    QTableWidget *Grid() const;  // the grid of the chosen kind
    bool Construction() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void runList();
    void clearList();
    int chosenRow() const;

    struct Row {
        TInvoiceKeys keys;
        int blbj = 0;
    };
    Ui::TFrmfpblxg *ui;
    QList<Row> rows_;
    bool shown_ = false;
};

extern TFrmfpblxg *Frmfpblxg;
