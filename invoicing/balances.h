#pragma once

#include <QString>

#include "money.h"

class TMySQLQuery;

// Balances still to be invoiced: amounts assessed by a tax audit
// (JC_WTLRD_BD, invoice kind 92) and other income earned without an invoice
// (BDC_QTWKPBKYE, kind 91). Void rows (ZFRQ other than 0 and 99991231) are
// neither counted nor changed in either table.
//
// All six run on the caller's connection (the query's server), inside the
// transaction the caller opened; they neither commit nor roll back. A
// database error raises DbError. A consume reads its rows FOR UPDATE and
// raises std::runtime_error, changing nothing, when they do not cover the
// amount: two workstations that both passed the form's balance check cannot
// together issue beyond the balance. Every changed row gets CSBJ 2 so the
// next upload sends it.

// The open balance of the project (xmlb 100 real estate, 200 construction).
Money GetAuditBalance(TMySQLQuery &query, const QString &xmnm, const QString &xmlb);
Money GetOtherNotInvoicedBalance(TMySQLQuery &query, const QString &xmnm, const QString &xmlb);

// Takes amount from the rows oldest first; nothing for an amount of 0 or
// less (and, for the audit table, for a class other than 100 or 200).
bool ConsumeAuditBalance(const QString &xmlb, const QString &xmnm, TMySQLQuery &query, const Money &amount);
bool ConsumeOtherNotInvoicedBalance(const QString &xmlb, const QString &xmnm, TMySQLQuery &query, const Money &amount);

// Gives |amount| back to the rows newest first, none above its XMJE; what
// finds no room is dropped.
bool RestoreAuditBalance(const QString &xmlb, const QString &xmnm, TMySQLQuery &query, const Money &amount);
bool RestoreOtherNotInvoicedBalance(const QString &xmlb, const QString &xmnm, TMySQLQuery &query, const Money &amount);
