#pragma once

#include <array>

#include <QDialog>

#include "summarydocuments.h"

namespace Ui {
class TfrmSPKJ_HZJKS_SelectSP;
}
class TfrmPopup;

// The conditions of a summary: issue dates, an optional tax period and stock
// ranges; "查询(&S)" lists the receipts, "汇总(&H)" confirms the choice.
class TfrmSPKJ_HZJKS_SelectSP : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSPKJ_HZJKS_SelectSP(QWidget *parent = nullptr);
    ~TfrmSPKJ_HZJKS_SelectSP() override;

    // A range row: kind and series codes with their names, count, numbers.
    void AddRange(const SummaryStockRange &range, const QString &kindName = {}, const QString &seriesName = {});
    QList<SummaryStockRange> Ranges() const;
    SummaryChoice Choice() const;
    bool InvoicesWaiting() const { return invoicesWaiting_; }

    // The range grid's pick lists on a row: a receipt kind in stock (clears
    // the row's series, count and numbers), a series of receipt stock, a
    // stock range whose start number the row takes (the end too when the
    // count is set). A row is appended when the grid has none.
    void PickRangeKind(int row);
    void PickRangeSeries(int row);
    void PickRangeStart(int row);
    void AppendEmptyRange();

    bool BuildConditions();
    void btnSelectClick();
    void btnOKClick();
    void btnCancelClick();

    Ui::TfrmSPKJ_HZJKS_SelectSP *ui;

protected:
    void done(int result) override;

private:
    TfrmPopup *pickList();
    void setRangeCode(int row, int column, const QString &code, const QString &name);
    QString rangeCode(int row, int column) const;
    bool pickRangeCode(int &row, int column, QString sql, const QString &narrowing, const QString &narrowingParam,
                       const std::array<QString, 2> &fields, const std::array<QString, 2> &captions,
                       const std::array<int, 2> &widths, std::array<QString, 2> &values);

    bool invoicesWaiting_ = false;
    bool ownsPickList_ = false;
};

// Shows the dialog modally; whether a choice was confirmed.
bool SelectSummaryConditions();
