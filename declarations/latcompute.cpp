#include "latcompute.h"

namespace {

const Rate kLandOther = Rate::parse(QStringLiteral("0.03"));
const Rate kLandWithOther = Rate::parse(QStringLiteral("1.03"));
const Rate kOtherExpenses = Rate::parse(QStringLiteral("0.05"));
const Rate kAddition = Rate::parse(QStringLiteral("0.20"));
const Rate kSaleTaxes = Rate::parse(QStringLiteral("0.057"));

class Items {
public:
    explicit Items(std::map<int, LatItem> &items) : items_(items) {}

    bool has(int code) const { return items_.count(code) != 0; }
    Money amount(int code) const { return has(code) ? items_.at(code).amount : Money(); }
    Area area(int code) const { return has(code) ? items_.at(code).area : Area(); }
    // A project without the row gets nothing.
    void setAmount(int code, const Money &value)
    {
        if (has(code))
            items_[code].amount = value.roundedToCents();
    }
    void setArea(int code, const Area &value)
    {
        if (has(code))
            items_[code].area = value;
    }

private:
    std::map<int, LatItem> &items_;
};

struct Bracket {
    Rate upTo;  // inclusive
    Rate taxRate;
    Rate quickDeduction;
};

void chooseBracket(LatResult &r)
{
    static const Bracket kBrackets[] = {
        {Rate::parse(QStringLiteral("0.5")), Rate::parse(QStringLiteral("0.30")), Rate::fromInt(0)},
        {Rate::parse(QStringLiteral("1")), Rate::parse(QStringLiteral("0.40")), Rate::fromInt(5)},
        {Rate::parse(QStringLiteral("2")), Rate::parse(QStringLiteral("0.50")), Rate::fromInt(15)},
    };
    for (const Bracket &b : kBrackets) {
        if (r.addedRate <= b.upTo) {
            r.taxRate = b.taxRate;
            r.quickDeduction = b.quickDeduction;
            return;
        }
    }
    r.taxRate = Rate::parse(QStringLiteral("0.60"));
    r.quickDeduction = Rate::fromInt(35);
}

}  // namespace

LatLand ComputeLatLand(const QList<LatParcel> &parcels)
{
    LatLand land;
    QList<MoneyShare> shares;
    for (const LatParcel &p : parcels) {
        LatParcelRow row;
        row.name = p.name;
        Rate share;
        if (!p.parcelArea.isZero()) {
            share = Money::ratio(p.linkArea, p.parcelArea, 4);
            // multiplied first, so that a third of a price is a third to the cent
            row.amount = p.price.scaled(p.linkArea.units(), p.parcelArea.units());
            shares.append({p.price, p.linkArea.units(), p.parcelArea.units()});
        }
        // four places of the share are two of the per cent
        row.shareText = Rate::fromMillionths(share.millionths() * 100).toText(2) + QLatin1Char('%');
        land.parcels.append(row);
    }
    // The price and the 3 % come from the exact sum of the shares, not from
    // the rounded parcel rows: a cent lost there would carry into every item
    // built on the land price, and at a bracket bound into the tax.
    land.landPrice = Money::sumOfShares(shares, kLandWithOther);
    land.other = Money::sumOfShares(shares, kLandOther);
    return land;
}

void CalcLatProject(LatProject &project, const LatRatios &ratios, bool keepEntered)
{
    namespace C = LatCode;
    Items items(project.items);
    LatResult &r = project.result;

    if (project.constructionBudgets)
        items.setAmount(C::Construction, *project.constructionBudgets);
    if (project.suppliedMaterials)
        items.setAmount(C::Materials, *project.suppliedMaterials);

    const Money land = items.amount(C::LandPrice);
    const Money building = land + items.amount(C::Construction) + items.amount(C::Materials);
    if (!keepEntered) {
        items.setAmount(C::Preliminary, building.times(ratios.preliminary));
        items.setAmount(C::ZoneCosts, building.times(ratios.zoneCosts));
    }
    items.setAmount(C::Development, items.amount(C::Construction) + items.amount(C::Materials) + items.amount(C::Preliminary)
                                        + items.amount(C::ZoneCosts));

    const Money base = land + items.amount(C::Development);
    if (!keepEntered)
        items.setAmount(C::Interest, base.times(ratios.interest));
    items.setAmount(C::OtherExpenses, base.times(kOtherExpenses));
    items.setAmount(C::Expenses, items.amount(C::Interest) + items.amount(C::OtherExpenses));
    items.setAmount(C::Addition, base.times(kAddition));

    r.deductionTotal = land + items.amount(C::Development) + items.amount(C::Expenses) + items.amount(C::Addition);

    items.setArea(C::OwnUse, project.ownUseArea);
    items.setAmount(C::NotSaleable, items.amount(C::FloorArea) - items.amount(C::SaleableArea));
    items.setAmount(C::SaleTaxes, r.income.times(kSaleTaxes));

    items.setArea(C::FloorArea, r.floorArea);
    items.setArea(C::SaleableArea, r.saleableArea);
    items.setArea(C::Sold, r.soldArea);
    items.setArea(C::NotSaleable, r.floorArea - r.saleableArea);
    items.setArea(C::Unsold, items.area(C::SaleableArea) - items.area(C::Sold) - items.area(C::OwnUse));
}

void AllocateLatProject(LatProject &project, bool settlement)
{
    namespace C = LatCode;
    Items items(project.items);
    LatResult &r = project.result;

    // Every project with a sold row or a part of the area that cannot be sold
    // is shared out; a row the code table lacks (or keeps inactive) counts 0
    // and gets nothing.
    if (items.has(C::Sold) || items.has(C::NotSaleablePart1) || items.has(C::NotSaleablePart2)) {
        const Area d = r.saleableArea + items.area(C::NotSaleablePart1) + items.area(C::NotSaleablePart2);
        for (int code : {C::Sold, C::OwnUse, C::NotSaleablePart1, C::NotSaleablePart2})
            items.setAmount(code, d.isZero() ? Money() : r.deductionTotal.scaled(items.area(code).units(), d.units()));
    }
    items.setAmount(C::Unsold, r.deductionTotal - items.amount(C::Sold) - items.amount(C::OwnUse)
                                   - items.amount(C::NotSaleablePart1) - items.amount(C::NotSaleablePart2));

    r.deduction = items.amount(C::Sold) + items.amount(C::SaleTaxes);
    r.addedValue = r.income - r.deduction;
    // The rate is rounded to two places before the bracket is chosen.
    r.addedRate = r.deduction.isZero() ? Rate() : Money::ratio(r.addedValue, r.deduction, 2);
    chooseBracket(r);

    const Money taxable = r.addedValue.isNegative() ? Money() : r.addedValue;
    r.taxDue = Money::sumOfProducts(
        {{taxable, r.taxRate}, {-r.deduction, Rate::fromMillionths(r.quickDeduction.millionths() / 100)}});
    r.balance = r.taxDue - r.prelevied;
    if (!settlement && r.balance.isNegative()) {
        r.balance = Money();
        r.taxDue = r.prelevied;
    }
}

void ComputeLatProject(LatProject &project, const LatRatios &ratios, bool keepEntered, bool settlement)
{
    CalcLatProject(project, ratios, keepEntered);
    AllocateLatProject(project, settlement);
}
