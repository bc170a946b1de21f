#pragma once

#include <functional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "clientdataset.h"
#include "money.h"
#include "parties.h"

// The lines of a real-estate invoice (one house of one project each) with the
// values derived while the operator types and the checks that run the moment
// a house, a payment nature or an amount is entered. The form shows Data in
// its grid and routes every edit through SetField, so the change handler runs
// as it would on a bound field.

// One column of the line grid.
struct TLineColumn {
    int index;
    const char *field;
    const char *caption;
    bool visible;        // in every mode (16 and 17 only in mode 3)
    bool readOnly;       // fixed read-only (picked or derived)
};
// Columns 0-17 of the grid, in order.
const QList<TLineColumn> &RealEstateLineColumns();

// The area types of a line (MJLXSX): the names shown and picked for the
// stored codes 1 and 2.
const QStringList &AreaKindNames();
// "建筑面积" for "1", "套内面积" for "2", else empty.
QString AreaKindName(const QString &code);
// The code of a shown name, else empty.
QString AreaKindCode(const QString &name);

// A statement with its bound values.
struct TBoundSql {
    QString sql;
    QList<std::pair<QString, QVariant>> params;
};

// The ownership condition over the payees ("b" is BDC_ZRRXXB when the first
// payee is a person, BDC_SWDJZB when it is an enterprise): a person by
// certificate type and number, an enterprise by taxpayer number. Payees of the
// other kind than the first cannot match through that table and are left out.
// An empty payee list gives a condition that matches nothing.
TBoundSql BuildPayeeOwnerCondition(const Tjyfinfoarr &payees);

class TRealEstateLines {
public:
    TClientDataSet Data;  // the lines (cxgFPMX_ZKFP)
    int Mode = 0;         // InvoiceFormMode of the form

    QStringList AmountList;   // every line's JE
    QStringList BalanceList;  // every line's ye
    QString AmountFooter = QStringLiteral("0.00");  // first footer of JE
    QString DueFooter = QStringLiteral("0.00");     // first footer of ybyt
    QString TaxAmountText;                          // the tax amount box edt_SL_BDC
    // Mode 3: the template chosen under "正  税" (its code), and "免  税".
    QString TemplateCode;
    bool TaxFree = false;

    // Editable state of the area, unit-price and amount columns.
    bool AreaReadOnly = false;
    bool PriceReadOnly = false;
    bool AmountReadOnly = true;

    // Told after every change of the amount footer and of the tax amount box.
    std::function<void()> OnTotalsChanged;

    // Opens the line dataset empty over the fields of the grid; a database
    // error raises DbError.
    void PrepareLineDataset();
    // Makes LineFieldChange the change handler of JE, bdcxmnm, BDCLPH,
    // KXXZBM, ybyt, ygrje and ye (modes 0, 1, 3); Unbind for the void mode.
    void BindLineFieldEvents() { bound_ = true; }
    void UnbindLineFieldEvents() { bound_ = false; }
    bool Bound() const { return bound_; }

    QString Field(const QString &name) const { return Data.FieldString(name); }
    // Writes a field of the current line; a watched field then runs
    // LineFieldChange while the handlers are bound.
    void SetField(const QString &name, const QString &value);
    void LineFieldChange(const QString &field);

    // What the grid's column update handlers do with a typed value.
    void AreaEntered(const QString &text);    // column 4
    void AmountEntered(const QString &text);  // column 6
    void NatureNameEntered(const QString &name);  // column 7
    // Delete key: posts, deletes the current line, rebuilds the lists.
    void DeleteCurrentLine();

    // Line checks: true passes; false has shown its message and emptied what
    // it names.
    bool CheckAmountAgainstHouseState();
    bool CheckSecondHandAmount();
    bool CheckRedLetterLine(int fieldKind);  // 1 house, 2 amount, 3 nature
    // One house is sold once per invoice: a house already on another line
    // is refused.
    bool CheckHouseNotOnOtherLine();
    bool CheckHouseNotSold();
    bool CheckHouseNotUploadedToday();
    bool CheckHouseAgainstNature();
    bool CheckSecondHandNature();
    // FCSX of the house, 3 when it does not exist, -1 after an error.
    static int GetHouseSaleState(const QString &fcnm);
    // JZMJ of the house, "0" when none.
    static QString GetHouseBuildingArea(const QString &fcnm);

    // Derivations.
    void FillOpenPreSaleAmount();
    void ComputeAmountDue();
    void ComputePriceDifference();
    void ApplyNatureToArea();
    void SetColumnsForNature();
    // The tax the save writes for amount into TaxAmountText, "0.00"
    // formatted: the sum of the template's rows, each rounded to cents, of
    // the chosen project's template (mode 1) or of the chosen template (mode
    // 3); empty for a tax-free invoice.
    void ShowAgentTaxAmount(const Money &amount);
    // The box again on the base of the mode (lines' amounts, or in mode 3
    // their balances), after the template or the tax choice changed.
    void RefreshAgentTaxAmount();

    void RebuildAmountList();
    void RebuildBalanceList();
    // The lists, the footers and the totals again from the lines as they
    // stand (lines loaded without the change handlers, as a void's are).
    void RecomputeTotals();
    // The sum of a field over all lines.
    Money FooterSum(const QString &field) const;

    // ---- What the grid's picks offer and what a choice writes ----------------
    // Project pick of the current line: "" sql when no payee number is known.
    TBoundSql ProjectPickSql(const QString &payeeIdText, const Tjyfinfoarr &payees) const;
    void ApplyProjectChoice(const QString &name, const QString &key, const QString &projectClass);
    TBoundSql HousePickSql(const Tjyfinfoarr &payees) const;
    void ApplyHouseChoice(const QString &fcnm, const QString &address, const QString &room);
    static QString NaturePickSql();
    void ApplyNatureChoice(const QString &code, const QString &name);
    static QString ContractPickSql();
    void ApplyContractChoice(const QString &code, const QString &name);

private:
    bool isSaleNature() const;  // KXXZBM 30 and above
    bool amountNegative() const { return Field(QStringLiteral("JE")).trimmed().startsWith(QLatin1Char('-')); }
    void emptyHouse();
    void totalsChanged();

    bool bound_ = false;
};
