/*
 * Holds the parties and picked receipts of the current invoice as globals and checks the party
 * shares. The lists stay filled until a clear function or an assignment replaces them.
 * CheckPartyShares parses each share through ParseSharePercent and adds up exact millionths, so
 * the totals carry no floating-point error.
 */
#include "parties.h"

#include "globals.h"

Tjyfinfoarr InvoicePayers;
Tjyfinfoarr InvoicePayees;
TSpinfoarr PickedReceiptsRealEstate;
TSpinfoarr PickedReceiptsConstruction;
QString ChosenProjectKey;
QString ChosenProjectName;
QString HousePickSql;

void ClearInvoiceParties()
{
    InvoicePayers.clear();
    InvoicePayees.clear();
}

// Replaces the whole payee list. Certificate type "0" makes isPerson() false, so the unit is
// treated as an enterprise.
void SetOwnUnitAsPayee()
{
    Tjyfinfo own;
    own.QYNM = UnitInfo.QYNM;
    own.QYMC = UnitInfo.QYMC;
    own.NSRSBH = UnitInfo.NSRSBH;
    own.DZ = UnitInfo.DZ;
    own.ZJLXBM = QStringLiteral("0");
    own.BL = QStringLiteral("1");
    own.mark = 1;
    InvoicePayees = {own};
}

void ClearSelectedReceipts()
{
    PickedReceiptsRealEstate.clear();
    PickedReceiptsConstruction.clear();
}

bool ParseSharePercent(const QString &text, Rate &percent)
{
    Rate r;
    // A remainder below 100 millionths means more than four places: 33.3333 is 33333300 and
    // passes, 33.33333 is 33333330 and fails.
    if (!Rate::tryParse(text.trimmed(), r) || r.millionths() % 100 != 0)
        return false;
    if (r < Rate() || r > Rate::fromInt(100))
        return false;
    percent = r;
    return true;
}

QString ShareFractionText(const Rate &percent)
{
    // Dividing millionths by 100 turns per cent into a fraction: 33.3 is 33300000, giving 333000,
    // "0.333".
    return Rate::fromMillionths(percent.millionths() / 100).toText(0);
}

TShareCheck CheckPartyShares(bool payers, const QStringList &names, const QStringList &shares)
{
    const QString side = payers ? QStringLiteral("付款") : QStringLiteral("收款");
    TShareCheck result;
    const auto fail = [&](int row, bool onName, const QString &message) {
        result.ok = false;
        result.row = row;
        result.onName = onName;
        result.message = message;
        return result;
    };
    Rate total;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].trimmed().isEmpty())
            return fail(i, true, side + QStringLiteral("方不能为空！"));
        Rate percent;
        if (!ParseSharePercent(i < shares.size() ? shares[i] : QString(), percent))
            return fail(i, false, side + QStringLiteral("比例不对！"));
        if (percent.isZero())
            return fail(i, false, side + QStringLiteral("比例不能为0！"));
        total = Rate::fromMillionths(total.millionths() + percent.millionths());
    }
    const Rate hundred = Rate::fromInt(100);
    // Three payers at 33.3333 total 99.9999 and pass; payees would need 33.3334 on one row.
    if (payers && (total < Rate::fromInt(99) || total > hundred))
        return fail(int(names.size()) - 1, false, QStringLiteral("付款比例总和必须1！"));
    if (!payers && total != hundred)
        return fail(int(names.size()) - 1, false, QStringLiteral("收款比例总和必须100！"));
    return result;
}
