#pragma once

#include <functional>
#include <map>

#include <QDialog>
#include <QString>

#include "latcompute.h"
#include "settlement.h"

class QStandardItem;
class QStandardItemModel;

namespace Ui {
class TFrmbdctdzzjs_;
}

// The land appreciation tax sheet of one real-estate project, drawn like the
// printed form: income by house type, the deduction items, their allocation
// to the areas and the tax computation. It reads the work tables of the land
// appreciation tax computation and lets the operator adjust a few inputs:
//   mode 1, settlement: the amounts of 11010203, 11010204, 11010301 and the
//           areas of 11010821, 11010822; each change recomputes through the
//           work tables, and "返回" hands the result to the settlement page;
//   mode 0, pre-levy:   the two areas, reallocated on the form; "返回" writes
//           the result to the project's 1080020 line of BM_HYMB_TMP.
// Closing only hides it; the values stay for the settlement to read.
class TFrmbdctdzzjs_ : public QDialog {
    Q_OBJECT
public:
    explicit TFrmbdctdzzjs_(QWidget *parent = nullptr);
    ~TFrmbdctdzzjs_() override;

    // Inputs the opener sets before LoadSheet.
    int SheetMode = 1;  // 1 settlement, 0 pre-levy
    QString ProjectCode;
    QString PeriodStart, PeriodEnd;  // yyyymmdd
    // Set by schedule 3 of the declaration when it opens the sheet: "返回" in
    // pre-levy mode runs it to reload that schedule while it exists.
    std::function<void()> Schedule3Reload;
    // The labels lblQiYeBM, lblQiYeName, lblXiangMuName.
    void SetHeading(const QString &enterpriseCode, const QString &enterpriseName, const QString &projectName);

    // The values the sheet holds (recomputed on the form).
    struct Values {
        Money KCXMHJ, SRE, YYZSE;
        Area totalArea, saleableArea, soldArea, publicArea, part1Area, part2Area;
        Money soldAllocated;  // JE of 11010811
        Money saleTaxes;      // JE of 11013000
        Money KCE, ZZE, YNSE, YBTSE;
        Rate ZZL, SYSL, SSKCXS;
    };
    const Values &SheetValues() const { return values_; }
    // What the settlement takes over.
    LatSheetResult Result() const;

    // Income and sold area by house type of the project :BDCXMNM up to the
    // date :CUTOFF (yyyymmdd as a number); the declaration view shares it.
    static QString IncomeByHouseTypeSql();

    bool LoadSheet();
    void OpenSheetGrids();
    void PrepareSheetHeader();
    void ReadSheetValues();
    void ShowSheetValues();
    void btnhidhClick();

    // The grids' models (tests and the edits go through them). Each row's
    // first item carries its KCXMBM as Qt::UserRole.
    QStandardItemModel *IncomeModel() const { return income_; }
    QStandardItemModel *LandModel() const { return land_; }
    QStandardItemModel *CostModel() const { return cost_; }
    QStandardItemModel *AreaModel() const { return area_; }
    static int RowOfCode(const QStandardItemModel *model, int code);
    // Types text into a cell as the grid's editor posts it: the amount of a
    // cost row (column 1) or the area of an allocation row (column 1).
    bool EditCostAmount(int code, const QString &text);
    bool EditArea(int code, const QString &text);
    // A double-click on a cost row (11010201 shows the construction cost sheet).
    void dbgrdh1DblClick(int row);

    QWidget *Control(const char *name) const;
    QString ControlText(const char *name) const;

private:
    void Recompute();
    void Reallocate();
    void costItemChanged(QStandardItem *item);
    void areaItemChanged(QStandardItem *item);
    bool writeItem(int code, const QVariant &je, const QVariant &mj);
    void fillGrid(QStandardItemModel *model, const QString &sql, int columns, int kind);
    LatProject formProject() const;

    Ui::TFrmbdctdzzjs_ *ui;
    QStandardItemModel *income_, *land_, *cost_, *area_;
    std::map<int, LatItem> areaItems_;  // the allocation rows as the form holds them
    Values values_;
    bool filling_ = false;
};

extern TFrmbdctdzzjs_ *Frmbdctdzzjs_;

// The sheet page's four grids on their models (owned by owner), shared by
// the sheet and its read-only view.
struct TaxSheetModels {
    QStandardItemModel *income, *land, *cost, *area;
};
TaxSheetModels SetUpTaxSheetGrids(Ui::TFrmbdctdzzjs_ *ui, QObject *owner);
