#include "formstock.h"

#include <initializer_list>
#include <utility>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "publicfunctions.h"

namespace {

using Params = std::initializer_list<std::pair<const char *, QVariant>>;

void bind(TMySQLQuery &q, const QString &sql, Params params)
{
    q.Close();
    q.SetSQL(sql);
    for (const auto &p : params)
        q.SetParam(QLatin1String(p.first), p.second);
}

// Both raise DbError after "rollback;" on a failure.
int open(TMySQLQuery &q, const QString &sql, Params params)
{
    bind(q, sql, params);
    return OpenSql(q, sql, false);
}

void exec(TMySQLQuery &q, const QString &sql, Params params)
{
    bind(q, sql, params);
    ExecSql(q, sql, false);
}

int operatorId() { return OperatorId.toInt(); }

// One range row as a lookup found it.
struct Row {
    int store = 0;  // CKBM (BDC_PJJC only)
    int first = 0;
    int last = 0;
};

// The table a put or take works on and the filter that names one store (or,
// with no store code, every store of a kind) of one form.
struct Target {
    bool issuer = false;  // BDC_PJDT
    bool anyStore = false;
    int CKBM = 0, CKLX = 0, PJLX = 0, PJBM = 0, ZGBM = 0, CZSJ = 0;
    QString KPYBM;

    QString table() const { return issuer ? QStringLiteral("BDC_PJDT") : QStringLiteral("BDC_PJJC"); }
    QString count() const { return issuer ? QStringLiteral("PJSL") : QStringLiteral("JCSJ"); }
    QString filter() const
    {
        QString f = QStringLiteral(" PJLX = :PJLX and PJBM = :PJBM and ZGBM = :ZGBM");
        if (issuer)
            return f + QStringLiteral(" and KPYBM = :KPYBM");
        if (!anyStore)
            f += QStringLiteral(" and CKBM = :CKBM");
        return f + QStringLiteral(" and CKLX = :CKLX");
    }
    void bindFilter(TMySQLQuery &q) const
    {
        q.SetParam(QStringLiteral("PJLX"), PJLX);
        q.SetParam(QStringLiteral("PJBM"), PJBM);
        q.SetParam(QStringLiteral("ZGBM"), ZGBM);
        if (issuer)
            q.SetParam(QStringLiteral("KPYBM"), KPYBM);
        else
            q.SetParam(QStringLiteral("CKLX"), CKLX);
        if (!issuer && !anyStore)
            q.SetParam(QStringLiteral("CKBM"), CKBM);
    }
    // BDC_PJJC rows carry who cut them last and when; segments do not.
    QString stamp() const
    {
        return issuer ? QString() : QStringLiteral(", CZYBM = :CZYBM, CZSJ = :CZSJ");
    }
    void bindStamp(TMySQLQuery &q) const
    {
        if (issuer)
            return;
        q.SetParam(QStringLiteral("CZYBM"), operatorId());
        q.SetParam(QStringLiteral("CZSJ"), CZSJ);
    }
};

// Rows of the target matching a condition, locked until the transaction ends.
QList<Row> lookup(TMySQLQuery &q, const Target &t, const QString &condition, Params params,
                  const QString &order = QStringLiteral("order by QSHM"))
{
    const QString sql = QStringLiteral("select %1 as CKBM, QSHM, ZZHM from %2 where%3 and %4 %5 for update")
                            .arg(t.issuer ? QStringLiteral("0") : QStringLiteral("CKBM"), t.table(), t.filter(),
                                 condition, order);
    bind(q, sql, params);
    t.bindFilter(q);
    OpenSql(q, sql, false);
    QList<Row> rows;
    for (q.First(); !q.Eof(); q.Next())
        rows.append({q.FieldByName(QStringLiteral("CKBM")).AsInteger(), q.FieldByName(QStringLiteral("QSHM")).AsInteger(),
                     q.FieldByName(QStringLiteral("ZZHM")).AsInteger()});
    q.Close();
    return rows;
}

// Rewrites one row (found by its bounds) to first..last.
void reshape(TMySQLQuery &q, const Target &t, const Row &r, int first, int last, bool stamp, bool moveCurrent)
{
    Target at = t;
    at.anyStore = false;
    at.CKBM = r.store;
    const QString sql = QStringLiteral("update %1 set QSHM = :NEWFIRST, ZZHM = :NEWLAST, %2 = :NEWCOUNT%3%4 where%5 "
                                       "and QSHM = :OLDFIRST and ZZHM = :OLDLAST")
                            .arg(at.table(), at.count(), moveCurrent && at.issuer ? QStringLiteral(", DQSYHM = :NEWFIRST") : QString(),
                                 stamp ? at.stamp() : QString(), at.filter());
    bind(q, sql, {{"NEWFIRST", first}, {"NEWLAST", last}, {"NEWCOUNT", last - first + 1}, {"OLDFIRST", r.first},
                  {"OLDLAST", r.last}});
    at.bindFilter(q);
    if (stamp)
        at.bindStamp(q);
    ExecSql(q, sql, false);
}

void remove(TMySQLQuery &q, const Target &t, const Row &r)
{
    Target at = t;
    at.anyStore = false;
    at.CKBM = r.store;
    const QString sql = QStringLiteral("delete from %1 where%2 and QSHM = :OLDFIRST and ZZHM = :OLDLAST")
                            .arg(at.table(), at.filter());
    bind(q, sql, {{"OLDFIRST", r.first}, {"OLDLAST", r.last}});
    at.bindFilter(q);
    ExecSql(q, sql, false);
}

void insert(TMySQLQuery &q, const Target &t, int store, int first, int last)
{
    QString sql;
    if (t.issuer)
        sql = QStringLiteral("insert into BDC_PJDT (KPYBM, PJLX, PJBM, ZGBM, PJSL, QSHM, DQSYHM, ZZHM) values "
                             "(:KPYBM, :PJLX, :PJBM, :ZGBM, :NEWCOUNT, :NEWFIRST, :NEWFIRST, :NEWLAST)");
    else
        sql = QStringLiteral("insert into BDC_PJJC (CKBM, CKLX, PJBM, ZGBM, JCSJ, QSHM, ZZHM, PJLX, CZYBM, CZSJ) values "
                             "(:STORE, :CKLX, :PJBM, :ZGBM, :NEWCOUNT, :NEWFIRST, :NEWLAST, :PJLX, :CZYBM, :CZSJ)");
    bind(q, sql, {{"NEWFIRST", first}, {"NEWLAST", last}, {"NEWCOUNT", last - first + 1}});
    if (!t.issuer)
        q.SetParam(QStringLiteral("STORE"), store);
    Target at = t;
    at.anyStore = true;  // the store is bound as STORE
    at.bindFilter(q);
    at.bindStamp(q);
    ExecSql(q, sql, false);
}

void put(TMySQLQuery &q, const Target &t, int first, int last)
{
    const QList<Row> upper = lookup(q, t, QStringLiteral("QSHM = :BOUND"), {{"BOUND", qint64(last) + 1}});
    // The row ending at First - 1 is the one starting closest below First: read
    // through the key, not by a scan of the store's ends.
    QList<Row> lower = lookup(q, t, QStringLiteral("QSHM < :BOUND"), {{"BOUND", first}},
                              QStringLiteral("order by QSHM desc limit 1"));
    if (!lower.isEmpty() && lower.first().last != qint64(first) - 1)
        lower.clear();
    if (upper.isEmpty() && lower.isEmpty()) {
        insert(q, t, t.CKBM, first, last);
    } else if (upper.isEmpty()) {
        reshape(q, t, lower.first(), lower.first().first, last, false, false);
    } else if (lower.isEmpty()) {
        reshape(q, t, upper.first(), first, upper.first().last, false, true);
    } else {
        // Delete the upper row first: the lower one then takes over its numbers.
        remove(q, t, upper.first());
        reshape(q, t, lower.first(), lower.first().first, upper.first().last, false, false);
    }
}

// -1 when no single row holds first..last.
// An issuer's numbers are nearly always taken from the start of a segment
// that holds more: that row is moved on in one locked statement, as the
// general path below would, without reading it first. Returns false when no
// segment starts at first with numbers beyond last.
bool takeFromSegmentStart(TMySQLQuery &q, const Target &t, int first, int last)
{
    if (!t.issuer || t.anyStore)
        return false;
    const QString sql = QStringLiteral("update %1 set QSHM = :NEWFIRST, %2 = ZZHM - :LAST, DQSYHM = :NEWFIRST where%3 "
                                       "and QSHM = :FIRST and ZZHM > :LAST")
                            .arg(t.table(), t.count(), t.filter());
    bind(q, sql, {{"NEWFIRST", last + 1}, {"LAST", last}, {"FIRST", first}});
    t.bindFilter(q);
    ExecSql(q, sql, false);
    return q.RowsAffected() == 1;
}

int take(TMySQLQuery &q, const Target &t, int first, int last)
{
    if (first > last)
        return -1;
    if (takeFromSegmentStart(q, t, first, last))
        return 0;
    // Ranges of one store never overlap, so only the row starting closest
    // below First can hold the range; reading just that row keeps the lock and
    // the cost to one row however large the store is.
    const QList<Row> holders = t.anyStore
                                   ? lookup(q, t, QStringLiteral("QSHM <= :FIRST and ZZHM >= :LAST"),
                                            {{"FIRST", first}, {"LAST", last}})
                                   : lookup(q, t, QStringLiteral("QSHM <= :FIRST"), {{"FIRST", first}},
                                            QStringLiteral("order by QSHM desc limit 1"));
    if (holders.isEmpty() || holders.first().last < last)
        return -1;
    const Row r = holders.first();
    if (r.first == first && r.last == last) {
        remove(q, t, r);
    } else if (r.last == last) {
        reshape(q, t, r, r.first, first - 1, true, false);
    } else if (r.first == first) {
        reshape(q, t, r, last + 1, r.last, true, true);
    } else {
        reshape(q, t, r, r.first, first - 1, true, false);
        insert(q, t, r.store, last + 1, r.last);
    }
    return 0;
}

// The put and take operations on one store show a failure before raising it.
template <typename F>
int warnOnError(F f)
{
    try {
        return f();
    } catch (const DbError &e) {
        ShowWarning(e.Message());
        throw;
    }
}

Target store(int PJBM, int ZGBM, int PJLX, int CZSJ, int CKBM, int CKLX)
{
    Target t;
    t.PJBM = PJBM;
    t.ZGBM = ZGBM;
    t.PJLX = PJLX;
    t.CZSJ = CZSJ;
    t.CKBM = CKBM;
    t.CKLX = CKLX;
    return t;
}

Target segments(const QString &KPYBM, int PJLX, int PJBM, int ZGBM)
{
    Target t;
    t.issuer = true;
    t.KPYBM = KPYBM;
    t.PJLX = PJLX;
    t.PJBM = PJBM;
    t.ZGBM = ZGBM;
    return t;
}

}  // namespace

int PutRangeIntoStore(TMySQLQuery &query, int PJBM, int ZGBM, int First, int Last, int PJLX, int CZSJ, int CKBM,
                      int CKLX)
{
    return warnOnError([&] {
        put(query, store(PJBM, ZGBM, PJLX, CZSJ, CKBM, CKLX), First, Last);
        return 0;
    });
}

int TakeRangeFromStore(TMySQLQuery &query, int PJBM, int ZGBM, int First, int Last, int PJLX, int CZSJ, int CKBM,
                       int CKLX)
{
    return warnOnError([&] { return take(query, store(PJBM, ZGBM, PJLX, CZSJ, CKBM, CKLX), First, Last); });
}

int TakeRangeFromStoreKind(TMySQLQuery &query, int PJBM, int ZGBM, int First, int Last, int PJLX, int CZSJ, int CKLX)
{
    Target t = store(PJBM, ZGBM, PJLX, CZSJ, 0, CKLX);
    t.anyStore = true;
    return take(query, t, First, Last) == 0 ? 1 : -1;
}

int PutRangeIntoIssuerStock(TMySQLQuery &query, const QString &KPYBM, int PJLX, int PJBM, int ZGBM, int First,
                            int Last)
{
    return warnOnError([&] {
        put(query, segments(KPYBM, PJLX, PJBM, ZGBM), First, Last);
        return 0;
    });
}

int TakeRangeFromIssuerStock(TMySQLQuery &query, const QString &KPYBM, int PJLX, int PJBM, int ZGBM, int First,
                             int Last, int)
{
    return warnOnError([&] { return take(query, segments(KPYBM, PJLX, PJBM, ZGBM), First, Last); });
}

void AddIssuerSegmentStartTake(StatementBatch &batch, const QString &KPYBM, int PJLX, int PJBM, int ZGBM, int First,
                               int Last)
{
    // The same statement as the single-statement form below; ROW_COUNT() of
    // the update comes back as a result, as the text goes on after it.
    batch.add(QStringLiteral("update BDC_PJDT set QSHM = %1, PJSL = ZZHM - %2, DQSYHM = %1 where PJLX = %3 and "
                             "PJBM = %4 and ZGBM = %5 and KPYBM = %6 and QSHM = %7 and ZZHM > %2")
                  .arg(batch.bind(Last + 1), batch.bind(Last), batch.bind(PJLX), batch.bind(PJBM), batch.bind(ZGBM),
                       batch.bind(KPYBM), batch.bind(First)));
    batch.add(QStringLiteral("select row_count() as TAKEN"));
}

int GetIssuerFirstReceiptNo(const QString &, int PJBM, int ZGBM)
{
    TMySQLQuery &q = DM->mysqlqryh1;
    const QString sql = QStringLiteral("select QSHM from BDC_PJDT where KPYBM = :KPYBM and PJLX = 2 and PJBM = :PJBM "
                                       "and ZGBM = :ZGBM order by PJLX, PJBM, ZGBM, QSHM limit 1");
    bind(q, sql, {{"KPYBM", OperatorId}, {"PJBM", PJBM}, {"ZGBM", ZGBM}});
    if (OpenSql(q, sql) == 0)
        return 0;
    return q.FieldByName(QStringLiteral("QSHM")).AsInteger();
}

int DrawVoucherNo(TMySQLQuery &query)
{
    const QString sql = QStringLiteral("select ifnull(max(PZHM), 0) + 1 as Num from BDC_PJZJMXB for update");
    open(query, sql, {});
    const int n = query.FieldByName(QStringLiteral("Num")).AsInteger();
    query.Close();
    return n;
}

bool JournalUsedNumberRuns(TMySQLQuery &query, const QString &InnerSql, const QString &PJLXBM)
{
    try {
        // A number may come once per line of its form and in any order: numbering
        // the distinct numbers of one kind, series and issuer in ascending order
        // gives consecutive numbers the same difference, so each group is a run.
        // The staging tables hold numbers as text: bounds are taken of the
        // numbers, or "98".."101" would come back as start "100", end "99".
        // Repeated numbers share their rank, so the rows need not be distinct;
        // partitioning on the numbers, not their texts, keeps the sort small.
        TMySQLQuery runs(&DM->mysqlsrvrSelect);
        const QString sql = QStringLiteral(
            "select PZBM, ZGBM, CZYBM, min(NUM) as Start_HM, max(NUM) as End_HM from ("
            " select PZBM, ZGBM, CZYBM, NUM, NUM - dense_rank() over"
            " (partition by PZBM, ZGBM, CZYBM order by NUM) as RUNKEY"
            " from (select cast(PZBM as signed) as PZBM, cast(ZGBM as signed) as ZGBM, cast(CZYBM as signed) as CZYBM,"
            " cast(SPH as signed) as NUM from (%1) as staged) as used) as numbered"
            " group by PZBM, ZGBM, CZYBM, RUNKEY order by PZBM, ZGBM, CZYBM, Start_HM").arg(InnerSql);
        runs.ParamCheck = false;
        if (OpenSql(runs, sql, false) == 0)
            return true;
        const int voucher = DrawVoucherNo(query);
        const int today = GetServerTimeText(1).toInt();
        const int cls = PJLXBM.trimmed().toInt();
        int xh = 0;
        for (runs.First(); !runs.Eof(); runs.Next()) {
            const int kind = runs.FieldByName(QStringLiteral("PZBM")).AsInteger();
            const int series = runs.FieldByName(QStringLiteral("ZGBM")).AsInteger();
            const int start = runs.FieldByName(QStringLiteral("Start_HM")).AsInteger();
            const int end = runs.FieldByName(QStringLiteral("End_HM")).AsInteger();
            const int issuer = runs.FieldByName(QStringLiteral("CZYBM")).AsInteger();
            // A run that no received stock holds whole (its numbers were
            // written off or never handed out here) leaves nothing to take:
            // it is logged and passed over, and the write-back of the upload
            // that used it goes on.
            if (TakeRangeFromStoreKind(query, kind, series, start, end, cls, today, kIssuerStoreKind) != 1) {
                WriteLog(query, 2, 1, QString(), QString(),
                         QStringLiteral("已用票号%1至%2（票据编码%3，字轨编码%4，开票员%5）不在开票员库存中，未作核销。")
                             .arg(start)
                             .arg(end)
                             .arg(kind)
                             .arg(series)
                             .arg(issuer));
                continue;
            }
            exec(query,
                 QStringLiteral("insert into BDC_PJZJMXB (PZHM, XH, PJLXBM, PJBM, ZGBM, PJSL, QSHM, ZZHM, CZLX, KPYBM, "
                                "CZYBM, CZSJ) values (:PZHM, :XH, :PJLXBM, :PJBM, :ZGBM, :PJSL, :QSHM, :ZZHM, 6, :KPYBM, "
                                ":CZYBM, :CZSJ)"),
                 {{"PZHM", voucher}, {"XH", ++xh}, {"PJLXBM", cls}, {"PJBM", kind}, {"ZGBM", series},
                  {"PJSL", end - start + 1}, {"QSHM", start}, {"ZZHM", end}, {"KPYBM", issuer},
                  {"CZYBM", operatorId()}, {"CZSJ", today}});
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool ApplyDownloadedFormStock(TMySQLQuery &query, QString &Message)
{
    const int voucher = DrawVoucherNo(query);
    const int today = GetServerTimeText(1).toInt();
    // The staged rows are read on the caller's connection: a download that
    // loaded them inside its transaction sees them there only.
    TMySQLQuery staged(query.Server());
    const QString read = QStringLiteral("select ZD2, ZD3, ZD4, ZD5, ZD6, ZD7 from bdc_sjxz_temp where ZD1 = '200100' order by id");
    staged.SetSQL(read);
    staged.Open();
    int p = 0;
    for (staged.First(); !staged.Eof(); staged.Next()) {
        ++p;
        const auto v = [&](const char *name) { return staged.FieldByName(QLatin1String(name)).AsString().trimmed().toInt(); };
        const int cls = v("ZD2"), kind = v("ZD3"), series = v("ZD4"), count = v("ZD5"), first = v("ZD6"), last = v("ZD7");
        const int seen = open(query,
                              QStringLiteral("select PZHM from BDC_PJZJMXB where PJLXBM = :PJLXBM and PJBM = :PJBM and "
                                             "ZGBM = :ZGBM and PJSL = :PJSL and QSHM = :QSHM and ZZHM = :ZZHM limit 1"),
                              {{"PJLXBM", cls}, {"PJBM", kind}, {"ZGBM", series}, {"PJSL", count}, {"QSHM", first},
                               {"ZZHM", last}});
        query.Close();
        if (seen > 0)
            continue;
        exec(query,
             QStringLiteral("insert into BDC_PJZJMXB (PZHM, XH, PJLXBM, PJBM, ZGBM, PJSL, QSHM, ZZHM, CZLX, CZYBM, CZSJ) "
                            "values (:PZHM, :XH, :PJLXBM, :PJBM, :ZGBM, :PJSL, :QSHM, :ZZHM, 1, :CZYBM, :CZSJ)"),
             {{"PZHM", voucher}, {"XH", p}, {"PJLXBM", cls}, {"PJBM", kind}, {"ZGBM", series}, {"PJSL", count},
              {"QSHM", first}, {"ZZHM", last}, {"CZYBM", operatorId()}, {"CZSJ", today}});
        PutRangeIntoStore(query, kind, series, first, last, cls, today, kWarehouseStore, kWarehouseKind);
    }
    Message = QStringLiteral("更新票据信息成功！");
    return true;
}
