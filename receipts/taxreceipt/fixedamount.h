#pragma once

#include <QString>

#include "mysqlquery.h"
#include "taxlines.h"

class TfrmSPKJ_SPKJke;

// Fixed-amount payers pay what the bureau assessed: their lines are the
// bureau's unreceipted collection records, and issuing marks those records.

// True when the registration of taxpayer id NSRSBH is a fixed-amount one.
bool IsFixedAmountPayer(const QString &NSRSBH);

// One receipt line from the current row of q (XH, SZBM, SZMC, SMBM, SMMC,
// YSJCBM, YSSR, SL, KJS, YZSJ).
TaxLine TaxLineOfRow(TMySQLQuery &q);

// At the end of the payer pick: the payer's pending records as the lines,
// one batch picked in "选择定额税信息" when there are several.
void LoadFixedAmountLines(TfrmSPKJ_SPKJke &form);
