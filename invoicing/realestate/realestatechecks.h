#pragma once

#include <QString>

#include "money.h"
#include "realestatesave.h"

namespace realestate {

// The checks an issue runs before it asks for confirmation. Each reads on the
// Select connection and changes nothing.

// The first fault of the entry: 1 no invoice code, 2 no payer, 3 no payee, 4
// no line; then line by line (not in mode 2) 6 project, 7 house, 8 area type,
// 9 area, 10 unit price, 11 amount, 12 nature, 13 open pre-sale amount, 14
// amount due; 0 none. EntryMessage gives the text of a code.
int CheckEntry(const TRealEstateInvoice &invoice);
QString EntryMessage(int code);

// An amount as the balance messages write it: no trailing zeros ("1200",
// "1200.5").
QString PlainNumberText(const Money &amount);

// One payment nature for all lines, and for the supplementary kinds a balance
// that covers the total. False with the message; a database error is raised.
bool CheckNatureAndBalances(const TRealEstateInvoice &invoice, QString &message);

// 1 when the lines' area and the area already sold in the project exceed its
// saleable area, 0 otherwise, -1 after an error.
int CheckSaleableArea(const TRealEstateInvoice &invoice);

// Every picked receipt carries a valid collection line paid by one of the
// payees (the payee id box: numbers separated by ","). False without receipts
// or after an error.
bool ReceiptsBelongToPayee(const TRealEstateInvoice &invoice);

// Whether the picked receipts still hold the tax the template computes for
// amount: 0 yes, 1 a levy item's tax is short, 2 a levy item is missing, -1
// after an error.
int CheckReceiptsCoverTax(const TRealEstateInvoice &invoice, const Money &amount);

// Whether the invoice number is already on a header; errors count as issued.
bool InvoiceAlreadyIssued(const TRealEstateInvoice &invoice);

}  // namespace realestate
