#pragma once

#include "workrowsschedule.h"

namespace Ui {
class Tfrmjzynsmxfb2;
}

// "甲供材信息(附表2-2)": the materials the client supplied to one
// construction project; they add to the project's income in schedule 2.
class Tfrmjzynsmxfb2 : public WorkRowsSchedulePage {
    Q_OBJECT
public:
    explicit Tfrmjzynsmxfb2(QWidget *parent = nullptr);
    ~Tfrmjzynsmxfb2() override;

    // The first failing check's code (0 all pass, -1 the check failed).
    int CheckSchedule();
    // Run by the declaration page's "返回"; false keeps the page open.
    bool SaveSchedule();

    Ui::Tfrmjzynsmxfb2 *ui;

protected:
    // FormClose: saves once more while editable rows changed since the last
    // save, then schedule 2 is reloaded.
    void closeEvent(QCloseEvent *event) override;
};

extern Tfrmjzynsmxfb2 *frmjzynsmxfb2;

void OpenMaterialsSchedule(const QString &projectCode, const QString &projectName);
