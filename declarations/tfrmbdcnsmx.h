#pragma once

#include <QWidget>

#include "mysqlquery.h"

namespace Ui {
class TFrmbdcnsmx;
}
class QModelIndex;
class ScheduleGridModel;

// "不动产项目营业税纳税明细表(附表1)": the real-estate projects of the
// running declaration with their business-tax income. A click in "申报"
// decides whether a project is declared; a double-click opens its houses
// (schedule 1-1). The declaration page's "返回" saves the marks.
class TFrmbdcnsmx : public QWidget {
    Q_OBJECT
public:
    explicit TFrmbdcnsmx(QWidget *parent = nullptr);
    ~TFrmbdcnsmx() override;

    // Whether the declaration is still open (not staged); the marks may be
    // changed and are saved either way.
    void SetEditable(bool editable);
    bool Editable() const { return editable_; }
    // Re-reads the rows of the data module's buffer.
    void RefreshGrid();

    void dbgrdhWare_BDCCellClick(const QModelIndex &index);
    void dbgrdhWare_BDCDblClick();
    void btn1Click();
    void SaveSchedule();

    Ui::TFrmbdcnsmx *ui;
    ScheduleGridModel *Model = nullptr;
    TMySQLQuery Updatesb;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool editable_ = true;
};

extern TFrmbdcnsmx *Frmbdcnsmx;
