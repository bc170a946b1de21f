#pragma once

#include <QString>

#include "mysqlquery.h"
#include "texthelpers.h"

// Builders and contractors named by construction projects that no enterprise
// of the database has yet become temporary enterprises (kind 2, never
// uploaded) under a walk-in taxpayer account, so that invoices and receipts
// can name them.

// Opens the pending parties on query (fields QYNM, QYMC, NSRSBH, ZT): a name
// and a taxpayer number that no enterprise has; a party named twice alike
// once. Throws DbError.
void OpenPendingBuilders(TMySQLQuery &query);

// How many walk-in accounts (MZHBJ 1) exist. Throws DbError.
int CountWalkInAccounts(TMySQLQuery &query);

// One temporary enterprise per row of the open pending list, with the walk-in
// account's codes; a taxpayer number already taken (also by an earlier row of
// the same run) is skipped. Each key is made again while an enterprise has
// it. No transaction and no change-log row: rows inserted before an error
// stay. Returns how many were added. Throws DbError.
int InsertPendingBuilders(TMySQLQuery &pending, TMySQLQuery &query, const TDynamicString &walkIn);
