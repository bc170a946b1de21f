/*
 * Reads the invoice lines and the sale state of a house, and saves the edited house list. The
 * readers use the caller's query: OpenHouseInvoiceLines leaves it open for the caller to walk
 * through, while ReadHouseSaleState copies its rows and closes it. SaveLedgerHouseList gathers the
 * pending rows first, then checks, logs and applies them in one transaction on that query's
 * connection. After a successful save the list is back on the row where it started.
 */
#include "ledgerhouses.h"

#include "changelog.h"
#include "housesave.h"

namespace {

QString text(const TClientDataSet &ds, const char *field)
{
    return ds.FieldString(QString::fromLatin1(field)).trimmed();
}

void send(TMySQLQuery &query, const char *statement)
{
    query.SetSQL(QString::fromLatin1(statement));
    query.ExecSQL();
}

// Swallows a failing rollback so that the error which led here remains the one reported.
void rollbackQuietly(TMySQLQuery &query)
{
    try {
        send(query, "rollback;");
    } catch (const DbError &) {
        // the connection is gone; the server drops the open transaction itself
    }
}

}  // namespace

void OpenHouseInvoiceLines(TMySQLQuery &query, const QString &fcnm, const QString &projectKey)
{
    query.Close();
    // The joins are inner, so a line is listed only when its header, code, house and payment
    // nature rows exist. A d.zfbj other than 0, 1 or 2 yields null.
    query.SetSQL(QStringLiteral(
        "select a.*,d.CZRQ,case d.zfbj when 0 then '正常' when 1 then '作废' when 2 then '预售' end as zfbj,"
        "b.PJDM,c.PJMC,e.FH,f.kxxz AS KXXZXS "
        "from FP_BDC_PMMX a "
        "join FP_BDC_ZB d on d.FPHM=a.FPHM and d.FPBM=a.FPBM and d.ZGBM=a.ZGBM "
        "join BM_PZZGB b on b.PJLXBM=1 and b.PJBM=a.FPBM and b.PJZGBM=a.ZGBM "
        "join BM_PJBM c on c.PJLX=1 and c.PJBM=a.FPBM "
        "join BDC_FCDJB e on e.FCNM=a.FCNM "
        "join bm_kxxz f on f.kxxzbm=a.kxxzbm "
        "where a.FCNM=:FCNM")
                 + (projectKey.isEmpty() ? QString() : QStringLiteral(" and a.XMNM=:XMNM"))
                 + QStringLiteral(" order by c.PJMC,b.PJDM,a.FPHM,a.xh"));
    query.SetParam(QStringLiteral("FCNM"), fcnm);
    // Uses the same test that added the condition, so the placeholder and its value appear
    // together or not at all.
    if (!projectKey.isEmpty())
        query.SetParam(QStringLiteral("XMNM"), projectKey);
    query.Open();
}

QString LedgerDateText(const QString &yyyymmdd)
{
    const QString t = yyyymmdd.trimmed();
    const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    // 99991231 is a valid calendar date and would be formatted, so it is excluded by name.
    // 20240305 becomes 2024-03-05, while 20240230 gives an empty text.
    if (t == QLatin1String("99991231") || !d.isValid())
        return {};
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

HouseSaleState ReadHouseSaleState(TMySQLQuery &query, const QString &fcnm, int fcsx, const QString &zxrq,
                                  const QString &czrqFcbgb)
{
    HouseSaleState s;
    // A commercial house with a current transfer is pre-sold; on the ledger
    // its invoice lines do not change the word.
    s.state = HouseStateText(fcsx, zxrq, czrqFcbgb, false);
    const QString change = czrqFcbgb.trimmed();
    // When any of these holds, only the state text is returned and no query is sent.
    if (IsRealDate(zxrq) || fcsx != kHouseSecondHand || change.isEmpty() || change == QLatin1String("99991231"))
        return s;
    query.Close();
    query.SetSQL(QStringLiteral(
        "select a.HDCZFSBM,a.HTBH,a.ZRJG,a.ZJLXBM,a.ZJH,a.QYNM,p.ZJH as PZJH,p.XM,c.NSRSBH,c.QYMC "
        "from BDC_FCBGB a "
        "left join BDC_ZRRXXB p on p.ZJH=a.ZJH and p.ZJLXBM=a.ZJLXBM "
        "left join BDC_SWDJZB c on c.QYNM=a.QYNM "
        "where a.ZRFBJ=2 and a.CZRQ=:CZRQ and a.FCNM=:FCNM order by a.XH"));
    // Matching the exact change date limits the rows to the transfer that is current for the
    // house.
    query.SetParam(QStringLiteral("CZRQ"), change);
    query.SetParam(QStringLiteral("FCNM"), fcnm);
    query.Open();
    struct Row {
        QString zjlx, zjh, qynm, personNo, personName, taxNo, firmName;
    };
    QList<Row> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        auto f = [&](const char *name) { return query.FieldByName(QString::fromLatin1(name)).AsString().trimmed(); };
        // The terms come from the first row by XH; differing values on later rows are not shown.
        if (rows.isEmpty()) {
            s.disposalCode = f("HDCZFSBM");
            s.contractNo = f("HTBH");
            s.price = f("ZRJG");
        }
        rows.append({f("ZJLXBM"), f("ZJH"), f("QYNM"), f("PZJH"), f("XM"), f("NSRSBH"), f("QYMC")});
    }
    query.Close();
    if (rows.isEmpty())
        return s;
    int current = 0;
    if (!rows.first().zjh.isEmpty() && !rows.first().zjlx.isEmpty()) {
        // A row without a matching person still gets its comma, so numbers and names stay aligned:
        // three rows with the middle one unmatched give "A,,C".
        for (int i = 0; i < rows.size(); ++i) {
            if (i > 0) {
                s.idNumbers += QLatin1Char(',');
                s.names += QLatin1Char(',');
            }
            if (!rows[i].personNo.isEmpty()) {
                s.idNumbers += rows[i].personNo;
                s.names += rows[i].personName;
            }
        }
        current = int(rows.size()) - 1;
    }
    // The row tested is the last one if the person list was built, and the first one otherwise.
    if (!rows[current].qynm.isEmpty()) {
        for (int i = 0; i < rows.size(); ++i) {
            if (i > 0) {
                s.idNumbers += QLatin1Char(',');
                s.names += QLatin1Char(',');
            }
            s.idNumbers += rows[i].taxNo;
            s.names += rows[i].firmName;
        }
    }
    return s;
}

HouseListSaveResult SaveLedgerHouseList(TMySQLQuery &query, TClientDataSet &houses)
{
    // An edit still open in the list is posted first, so that it counts among the changes.
    if (houses.GetState() != TClientDataSet::State::Browse)
        houses.Post();
    if (houses.ChangeCount() == 0)
        return {};
    // Reading the rows moves the cursor, so the position is kept here and restored after the loop.
    const int recNo = houses.RecNo();
    struct Pending {
        int recNo;
        QString fcnm, dzbm, fh;
    };
    QList<Pending> pending;
    // Unchanged rows are collected too, because a pending row is also compared with the rows below
    // it.
    QList<Pending> all;
    for (int r = 1; r <= houses.RecordCount(); ++r) {
        houses.SetRecNo(r);
        const Pending p{r, text(houses, "FCNM"), text(houses, "DZBM"), text(houses, "FH")};
        all.append(p);
        if (houses.RowUpdateStatus() != TClientDataSet::UpdateStatus::Unmodified)
            pending.append(p);
    }
    houses.SetRecNo(recNo);

    send(query, "begin;");
    try {
        // Rolls back before returning and moves the list to the offending row, so the user sees
        // which house is meant.
        auto refuse = [&](const QString &message, int row) {
            send(query, "rollback;");
            houses.SetRecNo(row);
            return HouseListSaveResult{HouseListSave::Refused, message, row};
        };
        const QString duplicate = QStringLiteral("房屋座落和房号不允许重复！");
        for (const Pending &p : pending) {
            if (p.dzbm == QLatin1String("0") || p.fh == QLatin1String("0"))
                return refuse(QStringLiteral("房屋座落和房号不允许为空！"), p.recNo);
            // The statement reads stored values, as nothing has been applied yet; FCNM<> leaves
            // out the house itself. Two houses swapping their numbers in one save are therefore
            // refused: the first one's new number is still stored on the second.
            query.Close();
            query.SetSQL(QStringLiteral(
                "select 1 from BDC_FCDJB where DZBM=:DZBM and FH=:FH and FCNM<>:FCNM limit 1"));
            query.SetParam(QStringLiteral("DZBM"), p.dzbm);
            query.SetParam(QStringLiteral("FH"), p.fh);
            query.SetParam(QStringLiteral("FCNM"), p.fcnm);
            query.Open();
            const bool taken = !query.IsEmpty();
            query.Close();
            if (taken)
                return refuse(duplicate, p.recNo);
            // Comparing only with later rows reports a pair once, at its upper row. If the upper
            // row is unchanged, the pair is left to the database check.
            for (const Pending &later : all)
                if (later.recNo > p.recNo && later.dzbm == p.dzbm && later.fh == p.fh)
                    return refuse(duplicate, p.recNo);
        }
        QStringList keys;
        for (const Pending &p : pending)
            keys.append(p.fcnm);
        // Written inside the transaction and ahead of the rows, so a failed apply takes the log
        // rows back as well.
        WriteChangeLogs(query, NewChangeLogStamp(), QStringLiteral("BDC_FCDJB"), keys);
        // A failed apply is caught separately and returned as a result. A failure of the checks,
        // the log or the commit reaches the outer handler and is thrown to the caller.
        try {
            houses.ApplyUpdates(*query.Server());
        } catch (const DbError &) {
            rollbackQuietly(query);
            houses.SetRecNo(recNo);
            return {HouseListSave::ApplyFailed, QStringLiteral("提交数据出现错误！"), recNo};
        }
        send(query, "commit;");
    } catch (const DbError &) {
        rollbackQuietly(query);
        throw;
    }
    houses.SetRecNo(recNo);
    return {};
}
