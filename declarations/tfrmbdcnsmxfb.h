#pragma once

#include <QWidget>

namespace Ui {
class TFrmbdcnsmxfb;
}
class ScheduleGridModel;

// "不动产项目营业税纳税明细表(附表1-1)": the houses of one real-estate
// project; the operator types the other income not invoiced per house
// (其他未开票收入). The declaration page's "返回" saves it into the income
// work table.
class TFrmbdcnsmxfb : public QWidget {
    Q_OBJECT
public:
    explicit TFrmbdcnsmxfb(QWidget *parent = nullptr);
    ~TFrmbdcnsmxfb() override;

    void SetEditable(bool editable);
    bool Editable() const;
    void RefreshGrid();

    // Other income typed into a row (0-based); an empty text puts the cell back.
    void OtherIncomeTyped(int row, const QString &text);
    // Removes the current house from the grid only.
    void DeleteCurrentRow();
    // 0 passes; 1 a house without other income; -1 the check failed.
    int CheckSchedule();
    // False (the schedule stays shown) after a failed check or save.
    bool SaveSchedule();

    Ui::TFrmbdcnsmxfb *ui;
    ScheduleGridModel *Model = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TFrmbdcnsmxfb *Frmbdcnsmxfb;
