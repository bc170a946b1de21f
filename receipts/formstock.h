#pragma once

#include <QString>

#include "mysqlquery.h"
#include "statementbatch.h"

// Blank-form stock kept as ranges of consecutive numbers.
//
// BDC_PJJC holds the ranges of a store: the warehouse (CKBM 10, CKLX 1) or what
// an issuer received (CKBM = the issuer's operator id, CKLX 2). BDC_PJDT holds
// the segments an issuer can still use. Every move is journalled in
// BDC_PJZJMXB by the screen that makes it.
//
// All operations write through the caller's query so that they join its
// transaction; every lookup locks the rows it reads (FOR UPDATE), so two
// workstations moving the same numbers are serialised by the server. Database
// errors roll the transaction back and raise DbError (the put and take
// operations on one store first show the text in a warning box).

// Form classes.
constexpr int kInvoiceClass = 1;
constexpr int kReceiptClass = 2;
// Stores.
constexpr int kWarehouseStore = 10;
constexpr int kWarehouseKind = 1;
constexpr int kIssuerStoreKind = 2;
// Journal operation kinds (CZLX).
enum StockJournalKind { kJournalIntoWarehouse = 1, kJournalHandedIn = 2, kJournalIssued = 4, kJournalReturned = 5,
                        kJournalUsedWrittenOff = 6 };

// Puts First..Last into one store, merging it with a touching range. 0.
int PutRangeIntoStore(TMySQLQuery &query, int PJBM, int ZGBM, int First, int Last, int PJLX, int CZSJ, int CKBM,
                      int CKLX);
// Cuts First..Last out of the one row of the store that holds it whole. 0, or
// -1 when no single row holds it (nothing changes; the caller must fail).
int TakeRangeFromStore(TMySQLQuery &query, int PJBM, int ZGBM, int First, int Last, int PJLX, int CZSJ, int CKBM,
                       int CKLX);
// The same over every store of one kind (raises without a box). 1, or -1 when
// no single row holds the range.
int TakeRangeFromStoreKind(TMySQLQuery &query, int PJBM, int ZGBM, int First, int Last, int PJLX, int CZSJ, int CKLX);
// Adds First..Last to an issuer's segments, merging with a touching segment. 0.
int PutRangeIntoIssuerStock(TMySQLQuery &query, const QString &KPYBM, int PJLX, int PJBM, int ZGBM, int First,
                            int Last);
// Consumes First..Last from the issuer's segment holding it. 0, or -1 when no
// segment of the issuer holds it whole (nothing changes).
int TakeRangeFromIssuerStock(TMySQLQuery &query, const QString &KPYBM, int PJLX, int PJBM, int ZGBM, int First,
                             int Last, int unused = 0);
// For a save that sends its statements in one text: adds the statements that
// take First..Last from the start of the issuer's segment holding more, and a
// one-row result (column TAKEN) that is 1 when they did. When it is 0 nothing
// changed: the save calls TakeRangeFromIssuerStock for the general case.
void AddIssuerSegmentStartTake(StatementBatch &batch, const QString &KPYBM, int PJLX, int PJBM, int ZGBM, int First,
                               int Last);
// The lowest start number of the logged-in operator's receipt segments of a
// kind and series; 0 when there is none.
int GetIssuerFirstReceiptNo(const QString &unused, int PJBM, int ZGBM);

// Journals the numbers that InnerSql yields (columns PZBM, ZGBM, CZYBM, SPH) as
// runs of consecutive numbers under one voucher (kind 6) and cuts each run out
// of the received stock of whichever issuer holds it. Rows may come in any
// order and a number may come more than once. A run that no received stock
// holds whole is not journalled: it is written to the event log and passed
// over. False after any error; what ran stays in the caller's transaction.
bool JournalUsedNumberRuns(TMySQLQuery &query, const QString &InnerSql, const QString &PJLXBM);

// Puts the ranges of the downloaded record type 200100 into the warehouse,
// journalled under one voucher (kind 1); rows journalled by an earlier download
// are skipped. Errors raise DbError.
bool ApplyDownloadedFormStock(TMySQLQuery &query, QString &Message);

// Draws the next voucher number inside the caller's transaction, locking the
// end of the journal so that a second booking waits for this one.
int DrawVoucherNo(TMySQLQuery &query);
