#pragma once

#include <QString>

#include "bdcinvoice.h"  // TInvoiceKeys

class TMySQLQuery;
class TMySQLServer;

// The supplementary invoice list: the lines of a number range, real estate or
// construction, and the deletion of a supplementary invoice.

// The list of one kind, with the parameters :QSHM and :JSHM (start and end
// number). Real estate: supplementary invoices and the normal ones of 2008 and
// before, one row per line; construction: supplementary invoices, one row per
// line and per pair of payer and payee row.
QString SupplementaryListSql(bool construction);

// Deletes the supplementary invoice of a chosen list row, asking and refusing
// through the message boxes; blbj is the row's mark. True when it was deleted
// ("删除成功！" shown). Database errors of the reads before the transaction
// propagate as DbError; an error inside it rolls back and shows "删除错误！".
bool DeleteListedInvoice(TMySQLServer &server, const TInvoiceKeys &keys, int blbj);
