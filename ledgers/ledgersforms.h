#pragma once

// Registers the openers of the ledger forms and dialogs (the payer dialog for
// the Excel import among them).
void RegisterLedgersForms();
