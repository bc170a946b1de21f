#pragma once

#include "workrowsschedule.h"

namespace Ui {
class TFrmjzynsmxfb;
}

// "建筑企业购入设备使用情况(附表2-1)": the equipment the builder bought for
// one construction project; its used amounts are deducted in schedule 2.
class TFrmjzynsmxfb : public WorkRowsSchedulePage {
    Q_OBJECT
public:
    explicit TFrmjzynsmxfb(QWidget *parent = nullptr);
    ~TFrmjzynsmxfb() override;

    void frminit() {}
    // The first failing check's code (0 all pass, -1 the check failed).
    int inputcontent();
    // Run by the declaration page's "返回"; false keeps the page open.
    // After the staging (read-only) nothing is written.
    bool SaveSBINFO();

    Ui::TFrmjzynsmxfb *ui;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFrmjzynsmxfb *Frmjzynsmxfb;

// The opener's steps (schedule 2's double-click): the page of the project,
// its rows, shown in the declaration page's schedule area.
void OpenEquipmentSchedule(const QString &projectCode, const QString &projectName);
