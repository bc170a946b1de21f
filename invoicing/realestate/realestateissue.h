#pragma once

#include <QString>

#include "realestateprint.h"
#include "realestatesave.h"

class TFrmkjfp_BDC;

namespace realestate {

// The OK button of the real-estate invoice form and the void's number pick:
// what the form plugs in as TFrmkjfp_BDC::OnIssue, OnVoid and OnVoidNumberPick.

// The entry as the checks and the save read it, and as the print shows it.
TRealEstateInvoice InvoiceFromForm(TFrmkjfp_BDC &form);
TRealEstatePrint PrintFromForm(TFrmkjfp_BDC &form);

// Issue: the checks in their order, the confirmation, the save, the print;
// with the caption "重复打印" the reprint.
void IssueRealEstateInvoice(TFrmkjfp_BDC &form);
// Void: the house and transfer checks, the confirmation and the void.
void VoidRealEstateInvoice(TFrmkjfp_BDC &form);
// The pick of a voidable invoice, which loads its parties and lines.
void PickVoidInvoice(TFrmkjfp_BDC &form);

// Loading a picked invoice into the form; errors end the loading silently.
void LoadInvoiceParties(TFrmkjfp_BDC &form, const QString &fphm, const QString &fpbm, const QString &zgbm);
void LoadInvoiceLines(TFrmkjfp_BDC &form, const QString &fphm, const QString &fpbm, const QString &zgbm);

// Every line's house still exists in its project with a building area not
// below the line's area.
bool CheckVoidHouseAreas(const TRealEstateInvoice &invoice);

}  // namespace realestate
