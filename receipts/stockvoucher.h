#pragma once

#include <QList>
#include <QString>

#include "mysqlquery.h"

// A voucher of the issue, return and write-off screens: its rows of ranges and
// the booking of the whole voucher in one transaction.

struct StockVoucherRow {
    QString PJMC;    // form name
    int PJBM = 0;    // kind
    QString PJZGMC;  // series name
    int ZGBM = 0;    // series
    QString count;   // the cells as typed
    QString first;
    QString last;
    int CKBM = 0;  // write-off: the store the range was picked from (0: none)
    int CKLX = 0;
};

enum class StockVoucherOp { Issue, Return, WriteOff };

// Grid columns a failed check points at.
enum StockVoucherColumn { kColName = 0, kColSeries, kColCount, kColFirst, kColLast };

struct StockVoucherResult {
    bool booked = false;
    QString message;  // the box to show; empty for none
    int row = -1;     // 0-based grid row a check refused, -1 for none
    int column = -1;  // the cell to move to, -1 for the grid
    int voucher = 0;  // the voucher number booked
};

// The screen's class of forms and journal kind for FormStockOpKind.
int StockVoucherClass(int mode);
StockVoucherOp StockVoucherOperation(int mode);

// Overlap and entry checks of the rows: the message of the first failure, as
// the screens show it, or an empty result.
StockVoucherResult CheckStockVoucherRows(const QList<StockVoucherRow> &rows);

// Books a checked voucher on the query's connection: the stock checks read
// under row locks inside the transaction, then every row is journalled and
// moved; anything failing rolls the whole voucher back. issuer: the issuer's
// operator id (issue, return); HXLX: the write-off kind; CZSJ: yyyymmdd.
StockVoucherResult BookStockVoucher(TMySQLQuery &query, StockVoucherOp op, int PJLX, const QString &issuer, int HXLX,
                                    int CZSJ, const QList<StockVoucherRow> &rows);

// A run of a partly cancelled invoice series put back into the warehouse after
// its checks; the message to show ("入库成功！" on success).
struct CancelledRunResult {
    bool stored = false;
    QString message;
};
CancelledRunResult StorePartlyCancelledRun(TMySQLQuery &query, int PJBM, int ZGBM, int first, int last, int CZSJ);
