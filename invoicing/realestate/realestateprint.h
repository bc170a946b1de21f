#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "parties.h"
#include "realestatesave.h"

namespace realestate {

// Printing a real-estate invoice onto the pre-numbered paper form through the
// operator's print style for the form kind and series.

// What the print shows, as the form holds it.
struct TRealEstatePrint {
    int mode = 0;
    QString date;        // edtdate
    QString number;      // edtFPHM
    QString code;        // edtfpdm
    QString payerNames, payerIds, payeeNames, payeeIds;
    QString capital;     // edtHJDX_BDC
    QString total;       // edtKPJE_BDC ("#,##0.00")
    QString tax;         // edt_SL_BDC
    QString remark;
    Tjyfinfoarr payers;
    TSpinfoarr receipts;
    QList<TInvoiceLine> lines;
};

// The print item list ("KEY=value" lines) in print order.
QStringList BuildRealEstatePrintItems(const TRealEstatePrint &print);

// Prints with the operator's style, offering to assign one when there is
// none. Above 0 when printed; 0 when no style could be used or the printer
// failed (its error shown).
int PrintInvoice(const TRealEstatePrint &print, const QString &pjbm, const QString &zgbm, const QString &pjmc);

}  // namespace realestate
