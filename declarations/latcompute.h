#pragma once

#include <map>
#include <optional>

#include <QList>
#include <QString>

#include "money.h"

// The land appreciation tax of one real-estate project, as plain arithmetic
// over exact amounts: the routines of latengine.h feed it from the work tables,
// and the tax sheet and the declaration view reuse it. Every amount is rounded
// once to cents when it is set, so that a shown row and the totals built on it
// always agree to the cent; the land price is set from the unrounded sum of its
// parcels' shares.

// Areas are four-place counts like amounts (DECIMAL(12,4)).
using Area = Money;

// Deduction item codes (KCXMBM) the computation reads or writes.
namespace LatCode {
constexpr int LandPrice = 11010100;     // land price with 3 % on top
constexpr int Parcel = 11010101;        // one row per parcel
constexpr int LandOther = 11010102;     // the 3 % alone
constexpr int Development = 11010200;   // 201 + 202 + 203 + 204
constexpr int Construction = 11010201;  // budgets of the linked construction projects
constexpr int Materials = 11010202;     // client-supplied materials of those
constexpr int Preliminary = 11010203;   // ratio QQGCKBL
constexpr int ZoneCosts = 11010204;     // ratio KFQJFYBL
constexpr int Expenses = 11010300;      // 301 + 302
constexpr int Interest = 11010301;      // ratio LXZCBL
constexpr int OtherExpenses = 11010302; // 5 %
constexpr int Addition = 11010400;      // 20 %
constexpr int FloorArea = 11010800;
constexpr int SaleableArea = 11010810;
constexpr int Sold = 11010811;
constexpr int Unsold = 11010812;
constexpr int OwnUse = 11010813;
constexpr int NotSaleable = 11010820;
constexpr int NotSaleablePart1 = 11010821;
constexpr int NotSaleablePart2 = 11010822;
constexpr int SaleTaxes = 11013000;     // 5.7 % of the income
}  // namespace LatCode

// One parcel linked to the project: the link's area, the parcel's area, its
// land transfer price (CRJ) and name (TDMC).
struct LatParcel {
    QString name;
    Area linkArea;
    Area parcelArea;
    Money price;
};

struct LatParcelRow {
    QString name;
    QString shareText;  // share x 100 to two places and "%": "33.33%"
    Money amount;       // link area x CRJ / parcel area
};

// The class-2 rows of a project (none when it has no parcel).
struct LatLand {
    QList<LatParcelRow> parcels;
    Money landPrice;  // 11010100: the exact sum of share x CRJ, x 1.03, rounded once
    Money other;      // 11010102: the same sum x 0.03, rounded once
};
// A parcel of area 0 has no share: its part is 0 ("0.00%").
LatLand ComputeLatLand(const QList<LatParcel> &parcels);

// One row of TEMP_TDFXMNSMX_FB.
struct LatItem {
    Area area;     // MJ
    Money amount;  // JE
};

// The result row (TEMP_TDFXMNSMX_RESULT_FB).
struct LatResult {
    Money income;  // SRE
    Area floorArea, saleableArea, soldArea;  // ZJZMJ, KSMJ, YSMJ
    Money deductionTotal;  // KCXMHJ
    Money deduction;       // KCE
    Money addedValue;      // ZZE
    Rate addedRate;        // ZZL, two places
    Rate taxRate;          // SYSL
    Rate quickDeduction;   // SSKCXS, per cent
    Money taxDue;          // YNSE
    Money prelevied;       // YYZSE
    Money balance;         // YBTSE: positive to pay, negative to refund
};

// The ratios of settings 800/QQGCKBL, KFQJFYBL and LXZCBL.
struct LatRatios {
    Rate preliminary;
    Rate zoneCosts;
    Rate interest;
};

// What a project brings to the computation: its rows as they stand (only the
// codes present; a missing one reads 0 and is never created), its result row
// and what the ledgers hold.
struct LatProject {
    std::map<int, LatItem> items;
    LatResult result;
    // Set only when the project has linked construction projects.
    std::optional<Money> constructionBudgets;
    std::optional<Money> suppliedMaterials;
    Area ownUseArea;  // houses for the own use (FCSX 3)
};

// The deduction items, their total and the areas. With keepEntered the
// amounts of 11010203, 11010204 and 11010301 stay as they stand (typed in the
// tax sheet); every other item is recomputed.
void CalcLatProject(LatProject &project, const LatRatios &ratios, bool keepEntered);

// Shares the total out by area, then the added value, its rate, the bracket
// and the tax. 11010812 takes what is left, so the shares add up to the total
// exactly. Outside settlement a balance below 0 is no refund: it becomes 0 and
// the tax due the tax already pre-levied.
void AllocateLatProject(LatProject &project, bool settlement);

// Both, in the order the declaration runs them.
void ComputeLatProject(LatProject &project, const LatRatios &ratios, bool keepEntered, bool settlement);
