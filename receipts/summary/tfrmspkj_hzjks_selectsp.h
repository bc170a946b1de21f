#pragma once

#include <QDialog>

#include "summarydocuments.h"

namespace Ui {
class TfrmSPKJ_HZJKS_SelectSP;
}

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

    bool BuildConditions();
    void btnSelectClick();
    void btnOKClick();
    void btnCancelClick();

    Ui::TfrmSPKJ_HZJKS_SelectSP *ui;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool invoicesWaiting_ = false;
};

// Shows the dialog modally; whether a choice was confirmed.
bool SelectSummaryConditions();
