#pragma once

#include <QWidget>

namespace Ui {
class TFrmjzynsmx;
}
class QModelIndex;
class ScheduleGridModel;

// "建筑业项目营业税纳税明细表(附表2)": the construction projects of the running
// declaration with their business-tax income. The operator types the other
// income and the general-contractor income, marks whether a project is
// declared, and opens the equipment (2-1) and materials (2-2) schedules.
class TFrmjzynsmx : public QWidget {
    Q_OBJECT
public:
    explicit TFrmjzynsmx(QWidget *parent = nullptr);
    ~TFrmjzynsmx() override;

    QString SubcontractSetting;  // 800/zfbbj, empty when the setting is missing
    int ClickedColumn = -1;

    void SetEditable(bool editable);
    bool Editable() const { return editable_; }
    void RefreshGrid();

    // Whether a key (a character, or Backspace as '\b') typed into a cell
    // reaches the cell.
    bool dbgrdhWare_BDCKeyPress(int row, int column, QChar key) const;
    // A text confirmed in a cell (row and column from 0).
    void dbgrdhWare_BDCCellTyped(int row, int column, const QString &text);
    void dbgrdhWare_BDCCellClick(const QModelIndex &index);
    void dbgrdhWare_BDCDblClick();
    void btn1Click();
    int CheckSchedule();
    // False keeps the page shown (the message was shown).
    bool SaveSchedule();

    Ui::TFrmjzynsmx *ui;
    ScheduleGridModel *Model = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool contractorColumnOpen(int row, int column) const;
    bool editable_ = true;
};

extern TFrmjzynsmx *Frmjzynsmx;
