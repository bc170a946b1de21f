#pragma once

#include <functional>

// The start-up initialisation of the exchange, installed as start-up's
// InitSystem by RegisterExchangeServices.
//
// A unit whose three codes (100/bdwdsbm, dyqynm, swjbm) are known starts
// without any exchange. A new unit (all three "0") is identified at the
// bureau and fetched whole. A database of the previous edition (800/scyx "1")
// has its unsent invoices re-keyed to the bureau's numbering and uploaded,
// its unsent receipts parked across the full download, and is then fetched
// whole; the previous edition's operators then share the migration password.
// Before the first request the exchange lock is taken, and kept fresh until
// the end, so that two workstations never both start one new unit.
bool InitExchangeAtStart();

// The identity dialog of the bureau user, shown modally without asking the
// bureau; true when it closed with OK (the login, password and line are then
// in NetTaxLoginName, NetTaxPassword and CarrierLine). Tests replace it.
extern std::function<bool()> StartupIdentityDialog;

// Parts of the edition migration on the exchange query, each in one
// transaction of its own; they raise DbError.
// TEMPKEY filled afresh with the keys the unsent invoices and receipts use,
// each with its bureau key from the registrations.
void FillMigrationKeys();
// The new keys of the mapping download put in place of the old ones.
void RekeyAfterMapping();
// The unsent receipts copied into bdc_kjbgb_qy / bdc_kp_qy under the bureau's
// code of the own unit.
void ParkUnsentReceipts();
// The parked receipts moved back into bdc_kjbgb / bdc_kp; nothing when none
// are parked.
void RestoreParkedReceipts();

// The previous edition's database on a connection of its own: every operator
// gets the migration password (the setting MigrationPassword, stored hashed
// as operator passwords are) and 800/drbj becomes 2. False when the server
// cannot be reached or a statement fails (nothing else is touched).
bool ClosePreviousEdition();
