#pragma once

#include <functional>

#include "mysqlquery.h"

class TfrmSPKJ_SPKJke;

// Voiding a saved tax receipt, making a void one valid again, and voiding the
// receipt just issued to put the same content on the next number. A void
// changes the state of the receipt's rows; nothing is deleted and the number
// does not return to the stock. Each is one transaction whose checks read the
// receipt's rows locked, so two workstations cannot both act on it.

// Enter in the number box of the void mode: the receipt of the kind chosen
// with that number into the window, its state shown.
void LoadReceiptByNumber(TfrmSPKJ_SPKJke &form);

// Why receipt number of kind PJBM and series ZGBM cannot be voided now
// (empty when it can); reads its rows FOR UPDATE inside the caller's
// transaction.
QString VoidRefusal(TMySQLQuery &q, qint64 number, int PJBM, int ZGBM);

// Sets every row of the receipt void with today's date and the operator;
// raises on a database error. False when the receipt has no rows.
bool VoidReceiptRows(TMySQLQuery &q, qint64 number, int PJBM, int ZGBM);

// Called between the two updates of a void or a cancel (tests break the
// connection there). Empty by default.
std::function<void()> &ReceiptVoidStepHook();

// "作废" in the void mode.
void VoidReceipt(TfrmSPKJ_SPKJke &form);
// "取消作废".
void CancelVoidReceipt(TfrmSPKJ_SPKJke &form);
// "作废重打(&F)": the window's last issued receipt voided and issued again on
// the next number, then printed.
void VoidAndReprint(TfrmSPKJ_SPKJke &form);

// Plugs voiding and the fixed-amount records into the window.
void RegisterReceiptVoiding();
