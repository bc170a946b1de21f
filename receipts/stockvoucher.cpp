#include "stockvoucher.h"

#include <optional>

#include "formstock.h"
#include "globals.h"
#include "publicfunctions.h"

namespace {

const QString kBookingFailed = QStringLiteral("无法更新数据库，操作不成功。请重试！");

std::optional<qint64> number(const QString &cell)
{
    bool ok = false;
    const qint64 n = cell.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString line(int index) { return QString::number(index + 1); }

StockVoucherResult refusal(const QString &message, int row, int column = -1)
{
    StockVoucherResult r;
    r.message = message;
    r.row = row;
    r.column = column;
    return r;
}

// Statements of the booking; a failure raises after "rollback;".
void run(TMySQLQuery &q, const QString &sql, const QList<std::pair<QString, QVariant>> &params = {})
{
    q.Close();
    q.SetSQL(sql);
    for (const auto &p : params)
        q.SetParam(p.first, p.second);
    ExecSql(q, sql, false);
}

int rows(TMySQLQuery &q, const QString &sql, const QList<std::pair<QString, QVariant>> &params)
{
    q.Close();
    q.SetSQL(sql);
    for (const auto &p : params)
        q.SetParam(p.first, p.second);
    const int n = OpenSql(q, sql, false);
    q.Close();
    return n;
}

// The end of the locked row of a store that starts closest below the bound
// (the parameter named so), 0 when none. Ranges of one store never overlap,
// so only that row can hold a range starting at the bound, and only that row
// can reach into a range ending at it; reading it backwards through the key
// locks and reads one row however many ranges the store keeps, where
// "QSHM <= bound" alone would read and lock every range below.
qint64 endOfRowBelow(TMySQLQuery &q, const QString &table, const QString &filter, const char *bound,
                     const QList<std::pair<QString, QVariant>> &params)
{
    const QString sql = QStringLiteral("select QSHM, ZZHM from %1 where%2 and QSHM <= :%3 "
                                       "order by QSHM desc limit 1 for update")
                            .arg(table, filter, QLatin1String(bound));
    q.Close();
    q.SetSQL(sql);
    for (const auto &p : params)
        q.SetParam(p.first, p.second);
    const qint64 end = OpenSql(q, sql, false) > 0 ? q.FieldByName(QStringLiteral("ZZHM")).AsLargeInt() : 0;
    q.Close();
    return end;
}

qint64 param(const QList<std::pair<QString, QVariant>> &params, const char *name)
{
    for (const auto &p : params)
        if (p.first == QLatin1String(name))
            return p.second.toLongLong();
    return 0;
}

// Whether one row of the store holds :FIRST..:LAST whole.
bool holds(TMySQLQuery &q, const QString &table, const QString &filter, const QList<std::pair<QString, QVariant>> &params)
{
    return endOfRowBelow(q, table, filter, "FIRST", params) >= param(params, "LAST");
}

// Whether a row of the store holds any number of :FIRST..:LAST.
bool overlaps(TMySQLQuery &q, const QString &table, const QString &filter,
              const QList<std::pair<QString, QVariant>> &params)
{
    return endOfRowBelow(q, table, filter, "LAST", params) >= param(params, "FIRST");
}

void rollbackQuietly(TMySQLQuery &q)
{
    try {
        q.Close();
        q.SetSQL(QStringLiteral("rollback;"));
        q.ExecSQL();
    } catch (const DbError &) {
        // a lost connection has rolled back on the server already
    }
}

// Raised inside the booking when a range operation finds no row to move.
struct RangeRefused {};

void check(int result)
{
    if (result < 0)
        throw RangeRefused{};
}

const QString kMissing = QStringLiteral("段号码不存在于票据结存表！请重新选择或输入。");

// The stock checks of one row under row locks; an empty text when it passes.
QString stockRefusal(TMySQLQuery &q, StockVoucherOp op, int PJLX, const QString &issuer, const StockVoucherRow &row,
                     int index)
{
    const qint64 first = *number(row.first), last = *number(row.last);
    QList<std::pair<QString, QVariant>> p{{QStringLiteral("PJLX"), PJLX}, {QStringLiteral("PJBM"), row.PJBM},
                                          {QStringLiteral("ZGBM"), row.ZGBM}, {QStringLiteral("FIRST"), first},
                                          {QStringLiteral("LAST"), last}};
    const QString kind = QStringLiteral(" PJLX = :PJLX and PJBM = :PJBM and ZGBM = :ZGBM");
    const QString warehouse = QStringLiteral("BDC_PJJC"), issuers = QStringLiteral("BDC_PJDT");
    switch (op) {
    case StockVoucherOp::Issue:
        if (!holds(q, warehouse, QStringLiteral(" CKBM = 10 and CKLX = 1 and") + kind, p))
            return QStringLiteral("第") + line(index) + kMissing;
        return QString();
    case StockVoucherOp::Return:
        p.append({QStringLiteral("KPYBM"), issuer});
        if (!holds(q, issuers, QStringLiteral(" KPYBM = :KPYBM and") + kind, p))
            return QStringLiteral("第") + line(index) + kMissing;
        return QString();
    case StockVoucherOp::WriteOff:
        break;
    }
    // A range typed by hand names no store: writing it off would journal store
    // 0 and move nothing.
    if (row.CKBM == 0 || row.CKLX == 0)
        return QStringLiteral("第") + line(index) + QStringLiteral("段号码未指明所在仓库！请从票据库存中选择。");
    p.append({QStringLiteral("CKBM"), row.CKBM});
    p.append({QStringLiteral("CKLX"), row.CKLX});
    if (!holds(q, warehouse, QStringLiteral(" CKBM = :CKBM and CKLX = :CKLX and") + kind, p))
        return QStringLiteral("第") + line(index) + kMissing;
    // Not only a range inside a segment: a write-off that takes part of one
    // away leaves numbers an issuer can use but no store holds, and every
    // later upload or return of them would fail.
    if (overlaps(q, issuers, kind, p))
        return QStringLiteral("第") + line(index) + QStringLiteral("段号码存在于开票员库存中，请先退回仓库后再进行核销操作！");
    // A locking read: a plain one would read the snapshot of the booking's
    // first read and miss a receipt or invoice committed from a segment of
    // these numbers while this booking waited for the segment's lock. No
    // segment holds them any more, so nobody else writes them meanwhile.
    const QString used = PJLX == kReceiptClass
                             ? QStringLiteral("select SPH from BDC_KP where PZBM = :PJBM and ZGBM = :ZGBM and ZT = 0 and "
                                              "SPH between :FIRST and :LAST limit 1 lock in share mode")
                             : QStringLiteral("select FPHM from FP_BDC_ZB where FPBM = :PJBM and ZGBM = :ZGBM and ZFBJ <> 1 "
                                              "and FPHM between :FIRST and :LAST limit 1 lock in share mode");
    if (rows(q, used, p) > 0)
        return QStringLiteral("第") + line(index) + QStringLiteral("段号码已经正常开票，不允许缴销！");
    return QString();
}

void bookRow(TMySQLQuery &q, StockVoucherOp op, int PJLX, const QString &issuer, int HXLX, int CZSJ, int voucher,
             const StockVoucherRow &row, int index)
{
    const int first = int(*number(row.first)), last = int(*number(row.last));
    const int kind = op == StockVoucherOp::Issue ? kJournalIssued
                     : op == StockVoucherOp::Return ? kJournalReturned
                                                    : kJournalHandedIn;
    const QVariant concerned = op == StockVoucherOp::WriteOff ? QVariant(row.CKBM) : QVariant(issuer.toInt());
    // The count is written from the bounds, so the journal always adds up.
    run(q,
        QStringLiteral("insert into BDC_PJZJMXB (PZHM, XH, PJLXBM, PJBM, ZGBM, PJSL, QSHM, ZZHM, CZLX, HXLX, CZYBM, CZSJ, "
                       "KPYBM) values (:PZHM, :XH, :PJLXBM, :PJBM, :ZGBM, :PJSL, :QSHM, :ZZHM, :CZLX, :HXLX, :CZYBM, :CZSJ, "
                       ":KPYBM)"),
        {{QStringLiteral("PZHM"), voucher}, {QStringLiteral("XH"), index + 1}, {QStringLiteral("PJLXBM"), PJLX},
         {QStringLiteral("PJBM"), row.PJBM}, {QStringLiteral("ZGBM"), row.ZGBM}, {QStringLiteral("PJSL"), last - first + 1},
         {QStringLiteral("QSHM"), first}, {QStringLiteral("ZZHM"), last}, {QStringLiteral("CZLX"), kind},
         {QStringLiteral("HXLX"), op == StockVoucherOp::WriteOff ? HXLX : 0}, {QStringLiteral("CZYBM"), OperatorId.toInt()},
         {QStringLiteral("CZSJ"), CZSJ}, {QStringLiteral("KPYBM"), concerned}});
    const int issuerStore = issuer.toInt();
    switch (op) {
    case StockVoucherOp::Issue:
        check(PutRangeIntoIssuerStock(q, issuer, PJLX, row.PJBM, row.ZGBM, first, last));
        check(TakeRangeFromStore(q, row.PJBM, row.ZGBM, first, last, PJLX, CZSJ, kWarehouseStore, kWarehouseKind));
        check(PutRangeIntoStore(q, row.PJBM, row.ZGBM, first, last, PJLX, CZSJ, issuerStore, kIssuerStoreKind));
        break;
    case StockVoucherOp::Return:
        check(TakeRangeFromIssuerStock(q, issuer, PJLX, row.PJBM, row.ZGBM, first, last));
        check(PutRangeIntoStore(q, row.PJBM, row.ZGBM, first, last, PJLX, CZSJ, kWarehouseStore, kWarehouseKind));
        check(TakeRangeFromStore(q, row.PJBM, row.ZGBM, first, last, PJLX, CZSJ, issuerStore, kIssuerStoreKind));
        break;
    case StockVoucherOp::WriteOff:
        check(TakeRangeFromStore(q, row.PJBM, row.ZGBM, first, last, PJLX, CZSJ, row.CKBM, row.CKLX));
        break;
    }
}

// What the event log keeps of a write-off that could not be booked.
QString writeOffReport(const QList<StockVoucherRow> &rows)
{
    QString text = QStringLiteral("\r上缴操作失败：");
    for (const StockVoucherRow &r : rows)
        text += QStringLiteral("\r票据") + r.PJMC + QStringLiteral("字轨") + r.PJZGMC + QStringLiteral("数量") + r.count
                + QStringLiteral("起始号码") + r.first + QStringLiteral("终止号码") + r.last;
    return text;
}

}  // namespace

int StockVoucherClass(int mode)
{
    return mode == 11 || mode == 12 || mode == 22 ? kInvoiceClass : kReceiptClass;
}

StockVoucherOp StockVoucherOperation(int mode)
{
    if (mode == 1 || mode == 11)
        return StockVoucherOp::Issue;
    if (mode == 2 || mode == 12)
        return StockVoucherOp::Return;
    return StockVoucherOp::WriteOff;
}

StockVoucherResult CheckStockVoucherRows(const QList<StockVoucherRow> &rows)
{
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        const auto a1 = number(rows[i].first), a2 = number(rows[i].last);
        if (!a1 || !a2)
            continue;
        for (int j = 0; j < rows.size(); ++j) {
            if (j == i || rows[j].PJBM != rows[i].PJBM || rows[j].ZGBM != rows[i].ZGBM)
                continue;
            const auto b1 = number(rows[j].first), b2 = number(rows[j].last);
            if (!b1 || !b2)
                continue;
            const bool overlap = (*a1 >= *b1 && *a1 <= *b2) || (*a2 >= *b1 && *a2 <= *b2) || (*b1 > *a1 && *b2 < *a2);
            if (overlap)
                return refusal(QStringLiteral("第") + line(i) + QStringLiteral("段号码与前重复！请重新选择或输入。"), i);
        }
    }
    for (int i = 0; i < rows.size(); ++i) {
        const auto first = number(rows[i].first), last = number(rows[i].last);
        if (!first)
            return refusal(QStringLiteral("请输入第") + line(i) + QStringLiteral("段的起始号码！"), i, kColFirst);
        if (!last)
            return refusal(QStringLiteral("请输入第") + line(i) + QStringLiteral("段的终止号码！"), i, kColLast);
        if (*last < *first)
            return refusal(QStringLiteral("第") + line(i) + QStringLiteral("段的终止号码小于起始号码！请重新输入"), i);
        if (*first <= 0 || *last > std::numeric_limits<int>::max())
            return refusal(QStringLiteral("第") + line(i) + kMissing, i);
    }
    return StockVoucherResult();
}

StockVoucherResult BookStockVoucher(TMySQLQuery &query, StockVoucherOp op, int PJLX, const QString &issuer, int HXLX,
                                    int CZSJ, const QList<StockVoucherRow> &rows)
{
    StockVoucherResult checked = CheckStockVoucherRows(rows);
    if (!checked.message.isEmpty())
        return checked;
    try {
        run(query, QStringLiteral("begin;"));
        const int voucher = DrawVoucherNo(query);
        for (int i = 0; i < rows.size(); ++i) {
            const QString refused = stockRefusal(query, op, PJLX, issuer, rows[i], i);
            if (!refused.isEmpty()) {
                rollbackQuietly(query);
                return refusal(refused, i);
            }
        }
        for (int i = 0; i < rows.size(); ++i)
            bookRow(query, op, PJLX, issuer, HXLX, CZSJ, voucher, rows[i], i);
        run(query, QStringLiteral("commit;"));
        StockVoucherResult r;
        r.booked = true;
        r.voucher = voucher;
        r.message = op == StockVoucherOp::Issue    ? QStringLiteral("票据发放成功。")
                    : op == StockVoucherOp::Return ? QStringLiteral("票据退回成功。")
                                                   : QStringLiteral("票据核销成功！");
        return r;
    } catch (const DbError &) {
    } catch (const RangeRefused &) {
    }
    rollbackQuietly(query);
    // The report goes in after the rollback, or the rollback would take it away.
    if (op == StockVoucherOp::WriteOff) {
        try {
            WriteLog(query, 2, 1, QString(), QString(), writeOffReport(rows));
        } catch (const std::exception &) {
            // the connection may be the very thing that failed
        }
    }
    return refusal(kBookingFailed, -1);
}

CancelledRunResult StorePartlyCancelledRun(TMySQLQuery &query, int PJBM, int ZGBM, int first, int last, int CZSJ)
{
    CancelledRunResult r;
    const QList<std::pair<QString, QVariant>> p{{QStringLiteral("PJBM"), PJBM}, {QStringLiteral("ZGBM"), ZGBM},
                                                {QStringLiteral("FIRST"), first}, {QStringLiteral("LAST"), last}};
    try {
        if (rows(query, QStringLiteral("select GUID from BDC_LSFPLY where FPBM = :PJBM and ZGBM = :ZGBM and QSHM <= :FIRST "
                                       "and ZZHM >= :LAST"), p) == 0) {
            r.message = QStringLiteral("该号码段企业未领用！");
            return r;
        }
        run(query, QStringLiteral("begin;"));
        // Locking the overlapping rows (and the gaps around them) keeps a second
        // workstation from storing the same run meanwhile.
        if (rows(query, QStringLiteral("select QSHM from BDC_PJJC where PJBM = :PJBM and ZGBM = :ZGBM and QSHM <= :LAST "
                                       "and ZZHM >= :FIRST for update"), p) > 0) {
            rollbackQuietly(query);
            r.message = QStringLiteral("该号码段已经在库存中！");
            return r;
        }
        // A number already printed on an invoice or a receipt must not come back.
        if (rows(query, QStringLiteral("select FPHM from FP_BDC_ZB where FPBM = :PJBM and ZGBM = :ZGBM and FPHM between "
                                       ":FIRST and :LAST limit 1"), p) > 0
            || rows(query, QStringLiteral("select SPH from BDC_KP where PZBM = :PJBM and ZGBM = :ZGBM and SPH between "
                                          ":FIRST and :LAST limit 1"), p) > 0) {
            rollbackQuietly(query);
            r.message = QStringLiteral("该号码段中已有号码开具，不允许入库！");
            return r;
        }
        const int voucher = DrawVoucherNo(query);
        run(query,
            QStringLiteral("insert into BDC_PJZJMXB (PZHM, XH, PJLXBM, PJBM, ZGBM, PJSL, QSHM, ZZHM, CZLX, CZYBM, CZSJ) "
                           "values (:PZHM, 1, 1, :PJBM, :ZGBM, :PJSL, :FIRST, :LAST, 1, :CZYBM, :CZSJ)"),
            {{QStringLiteral("PZHM"), voucher}, {QStringLiteral("PJBM"), PJBM}, {QStringLiteral("ZGBM"), ZGBM},
             {QStringLiteral("PJSL"), last - first + 1}, {QStringLiteral("FIRST"), first}, {QStringLiteral("LAST"), last},
             {QStringLiteral("CZYBM"), OperatorId.toInt()}, {QStringLiteral("CZSJ"), CZSJ}});
        PutRangeIntoStore(query, PJBM, ZGBM, first, last, kInvoiceClass, CZSJ, kWarehouseStore, kWarehouseKind);
        run(query, QStringLiteral("commit;"));
        r.stored = true;
        r.message = QStringLiteral("入库成功！");
    } catch (const DbError &e) {
        rollbackQuietly(query);
        r.message = e.Message();
    }
    return r;
}
