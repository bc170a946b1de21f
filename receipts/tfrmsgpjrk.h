#pragma once

#include <QWidget>

namespace Ui {
class Tfrmsgpjrk;
}

// "部分缴销发票入库": puts the unused rest of a partly cancelled invoice run
// back into the warehouse.
class Tfrmsgpjrk : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmsgpjrk(QWidget *parent = nullptr);
    ~Tfrmsgpjrk() override;

    void btnSelectClick();
    // Leaving start or count with both filled sets the end number.
    void ComputeEnd();
    void btnRKClick();
    void RefreshStock();

    Ui::Tfrmsgpjrk *ui;
    int PJBM = 0;  // the chosen invoice kind; 0 for none

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern Tfrmsgpjrk *frmsgpjrk;
