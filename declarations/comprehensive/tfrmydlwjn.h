#pragma once

#include <QWidget>

namespace Ui {
class Tfrmydlwjn;
}

// "异地提供建筑业劳务税款缴纳情况申报": the off-site construction labour page
// the upload window keeps in its hidden tab. It has no logic: two empty edits
// and an editable grid without rows. Borderless; closing frees it, and its
// destruction clears frmydlwjn.
class Tfrmydlwjn : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmydlwjn(QWidget *parent = nullptr);
    ~Tfrmydlwjn() override;

    Ui::Tfrmydlwjn *ui;
};

extern Tfrmydlwjn *frmydlwjn;
