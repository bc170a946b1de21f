#pragma once

#include <QWidget>

class QTableView;
class QTableWidget;
class ScheduleGridModel;
class TClientDataSet;
struct ScheduleColumn;

namespace Ui {
class TFrmjzyyysnsmx;
class TFrmzynsmx;
class TFrmzcnssb;
class TFrmbkjsmx;
}

// A schedule page over one buffer of template lines whose base (sr) the
// operator types: land appreciation tax (3) and resource tax (5). Delete
// drops a row from the page only; the save writes every shown row's base.
class TaxBaseSchedulePage : public QWidget {
    Q_OBJECT
public:
    void SetEditable(bool editable);
    bool Editable() const { return editable_; }
    void RefreshGrid();
    // Refills the buffer from the work tables and redraws.
    void ReloadRows();

    // Whether a character typed into a cell reaches it.
    bool dbgrdhWare_BDCKeyPress(int row, int column, QChar key) const;
    void dbgrdhWare_BDCCellTyped(int row, int column, const QString &text);
    void DeleteCurrentRow();
    int CheckSchedule();
    bool SaveSchedule();

    ScheduleGridModel *Model = nullptr;
    TClientDataSet &Rows() const { return *rows_; }

protected:
    TaxBaseSchedulePage(TClientDataSet &rows, bool landAppreciation, QWidget *parent);
    void Bind(QTableView *grid, QTableWidget *footer, const QList<ScheduleColumn> &columns);
    bool rowLocked(int row) const;

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    TClientDataSet *rows_;
    bool land_;
    bool editable_ = true;
    QTableView *grid_ = nullptr;
    QTableWidget *footer_ = nullptr;
};

// "土地增值税分项目纳税申报(附表3)". A double-click on the 1080020 line of a
// project levied by dynamic pre-levy opens its land appreciation tax sheet,
// whose "返回" writes the line's base and reloads this page.
class TFrmjzyyysnsmx : public TaxBaseSchedulePage {
    Q_OBJECT
    Q_PROPERTY(QString PeriodStart MEMBER PeriodStart)
    Q_PROPERTY(QString PeriodEnd MEMBER PeriodEnd)
public:
    explicit TFrmjzyyysnsmx(QWidget *parent = nullptr);
    ~TFrmjzyyysnsmx() override;

    QString PeriodStart, PeriodEnd;  // of the main-sheet line it was opened from

    void dbgrdhWare_BDCDblClick();

    Ui::TFrmjzyyysnsmx *ui;
};

// "资源税分项目纳税申报(附表5)".
class TFrmzynsmx : public TaxBaseSchedulePage {
    Q_OBJECT
public:
    explicit TFrmzynsmx(QWidget *parent = nullptr);
    ~TFrmzynsmx() override;

    Ui::TFrmzynsmx *ui;
};

// "城镇土地使用税分项目纳税申报(附表4)": read only. The hidden grid DBGridEh1
// is the declaration page's list of sold houses.
class TFrmzcnssb : public QWidget {
    Q_OBJECT
public:
    explicit TFrmzcnssb(QWidget *parent = nullptr);
    ~TFrmzcnssb() override;
    void RefreshGrid();

    Ui::TFrmzcnssb *ui;
    ScheduleGridModel *Model = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// "被扣缴税(费)额明细(附表6)": the columns of the withheld tax lines; nothing
// fills it yet.
class TFrmbkjsmx : public QWidget {
    Q_OBJECT
public:
    explicit TFrmbkjsmx(QWidget *parent = nullptr);
    ~TFrmbkjsmx() override;

    Ui::TFrmbkjsmx *ui;
    ScheduleGridModel *Model = nullptr;

private:
    TClientDataSet *rows_;
};

extern TFrmjzyyysnsmx *Frmjzyyysnsmx;
extern TFrmzynsmx *Frmzynsmx;
extern TFrmzcnssb *Frmzcnssb;
extern TFrmbkjsmx *Frmbkjsmx;

// Registers schedules 2 to 6 with the declaration page's schedule area.
void RegisterProjectSchedules();
