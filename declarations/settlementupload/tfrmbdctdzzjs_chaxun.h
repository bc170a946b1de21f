#pragma once

#include <QDialog>
#include <QString>

#include "latcompute.h"

class QStandardItemModel;

namespace Ui {
class TFrmbdctdzzjs_;
}

// The land appreciation tax of the pre-levy computation.
struct LatTaxFigures {
    Money KCE, ZZE, YNSE, YBTSE;
    Rate ZZL, SYSL, SSKCXS;
};
// From the income, the amount allocated to the sold area, the taxes on the
// sale and the tax pre-levied before: the deduction, the added value, its
// rate (two places), the bracket, the tax due and the balance.
LatTaxFigures ComputeLatTaxFigures(const Money &income, const Money &soldAllocated, const Money &saleTaxes,
                                   const Money &prelevied);

// "不动产项目土地增值税动态预征申报表" as it was declared: the land
// appreciation tax behind one saved levy line, read-only and built from the
// saved rows only (the deduction items saved with the line, the parcels of
// the registrations, the invoices up to a cut-off). The openers create it,
// set the inputs, run LoadView and show it modally; closing frees it.
class TFrmbdctdzzjs_ChaXun : public QDialog {
    Q_OBJECT
public:
    explicit TFrmbdctdzzjs_ChaXun(QWidget *parent = nullptr);
    ~TFrmbdctdzzjs_ChaXun() override;

    QString ProjectCode;  // BDCXMNM
    QString CutOffDate;   // yyyymmdd: invoices up to it count as income
    // The key of the saved levy line in ZS_BDC_FXMNSMX.
    qint64 LineCZRQ = 0, LineCZYBM = 0, LineXH = 0;
    QString LineSBH;
    int ViewMode = 0;  // 0 pre-levy display

    bool LoadView();
    void btnhidhClick();
    // A double-click on a cost row (11010201 shows the construction cost sheet).
    void dbgrdh1DblClick(int row);
    void SetHeading(const QString &enterpriseCode, const QString &enterpriseName, const QString &projectName,
                    const QString &period);

    QStandardItemModel *IncomeModel() const { return income_; }
    QStandardItemModel *LandModel() const { return land_; }
    QStandardItemModel *CostModel() const { return cost_; }
    QStandardItemModel *AreaModel() const { return area_; }
    QString ControlText(const char *name) const;

    struct Values {
        Money SRE, soldAllocated, saleTaxes, landPrice, YYZSE;
        LatTaxFigures tax;
    };
    const Values &ViewValues() const { return values_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clear();

    Ui::TFrmbdctdzzjs_ *ui;
    QStandardItemModel *income_, *land_, *cost_, *area_;
    Values values_;
};

extern TFrmbdctdzzjs_ChaXun *Frmbdctdzzjs_ChaXun;

// What the openers (the declaration query and schedule 3) do on a double-click
// on a land appreciation tax line: a new view of that saved line, modal,
// freed when it closes.
struct LatLineKey {
    qint64 CZRQ = 0, CZYBM = 0, XH = 0;
    QString SBH;
};
void ShowLatDeclarationView(QWidget *owner, const QString &projectCode, const QString &cutOffDate, const LatLineKey &key);
