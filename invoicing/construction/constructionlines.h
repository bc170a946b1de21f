#pragma once

#include <QString>
#include <QStringList>

#include "money.h"
#include "upublic.h"  // SumAmountList

// The lines of a construction invoice as plain rules, apart from the form:
// the line kind, the kind code of the chosen kind button, the collection
// limits of a sub-contract line, the red-letter check, the totals and the
// tax shown for an agent-issued invoice.

// Modes of the construction invoice form (InvoiceFormMode).
enum : int { kJzModeSelf = 0, kJzModeAgent = 1, kJzModeVoid = 2 };

// 1 for a collection line (self-issue, the collection base editable because
// the project is a sub-contract), 0 for another self-issued line, 3 in the
// agent mode, -1 in any other mode.
int GetLineKind(int mode, bool collectionBaseEditable);

// Which kind button is selected: none, "正常开票", "未开票补开收入", "稽查补开".
enum class TJzKindButton { None, Normal, NotInvoicedIncome, Audit };
// -1, 91, 92, or 0 when none is selected.
int KindCodeOf(TJzKindButton button);
// The button of a stored kind code; None for an unknown code.
TJzKindButton KindButtonOf(int kindCode);

// Collection limits of a sub-contract line. Each gives the message to show,
// or "" when the value may stay; a side that is empty or no amount is no limit.
// The invoice amount entered against the collection base:
QString CheckLineAmountAgainstBase(const QString &je, const QString &pjje);
// The collection base entered against the invoice amount:
QString CheckBaseAgainstLineAmount(const QString &pjje, const QString &je);


// What the total box shows for a footer text: without separators, "0.00"
// when it is zero or no amount.
QString TotalBoxText(const QString &footer);

// The total box after a change: capital is the amount in capital words
// (MoneyToCapital: "零" for 0), grouped the box's text reformatted ("" when it stays).
// A text that is no amount counts as 0.
struct TTotalWords {
    QString capital;
    QString grouped;
};
TTotalWords TotalWordsOf(const QString &totalBox);

// Red-letter check. What was issued (not voided) and uploaded or being
// uploaded for the construction project, settlement item and kind code; the
// values are bound. Throws DbError.
Money IssuedAmountOfProjectItem(const QString &project, const QString &item, int kindCode);
// True when the line may stay: one of project, item, amount missing, or the
// amount plus what was issued is not below 0. False shows "充红金额大于开票金额！"
// (the caller clears the value just entered). A database error is shown and
// lets the line stay; the checks of OK still guard the save.
bool CheckRedLetterLine(const QString &project, const QString &item, const QString &amount, int kindCode);

// The tax due (YZSJ) of the project's template on the invoice total: the
// business-tax lines of the template and the lines attached to them, summed
// by their formulas, rounded to cents; 0 without a template. Throws DbError.
Money AgentTaxAmount(const QString &project, const Money &total);
