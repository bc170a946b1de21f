/*
 * Reads, reduces and refills open balances kept in two tables of different shape. A small
 * descriptor per table supplies its name, project column and row key, so the same three routines
 * serve both, and the public functions just choose the descriptor and settle the cases where
 * nothing is to be done. Consuming and restoring lock the project's rows in key order, then change
 * them one at a time through the caller's query until the amount is used up.
 */
#include "balances.h"

#include <stdexcept>

#include "mysqlquery.h"

namespace {

const QString kValid = QStringLiteral("(ZFRQ=0 or ZFRQ=99991231)");

struct Table {
    QString name;
    QString projectColumn;
    // Every %1 takes the sort direction: an empty text gives ascending order, " desc" turns each
    // key column round.
    QString keyOrder;  // ascending key order
    QString keyWhere;  // the row's key as bound parameters
    // Together with intKeys this must name each parameter in keyWhere, since update() binds the
    // row's key from these two lists.
    QStringList textKeys;
    QStringList intKeys;
};

const Table &auditTable()
{
    static const Table t{QStringLiteral("JC_WTLRD_BD"), QStringLiteral("XLH_BDBH"), QStringLiteral("XLH_FZBH%1,XH%1"),
                         QStringLiteral("XLH_FZBH=:XLH_FZBH and XH=:XH"), {QStringLiteral("XLH_FZBH")},
                         {QStringLiteral("XH")}};
    return t;
}

const Table &otherTable()
{
    static const Table t{QStringLiteral("BDC_QTWKPBKYE"), QStringLiteral("XMNM"),
                         QStringLiteral("CZRQ_MX%1,CZYBM_MX%1,SBH_MX%1,XH_MX%1,XH%1"),
                         QStringLiteral("CZRQ_MX=:CZRQ_MX and CZYBM_MX=:CZYBM_MX and SBH_MX=:SBH_MX and XH_MX=:XH_MX and XH=:XH"),
                         {QStringLiteral("SBH_MX")},
                         {QStringLiteral("CZRQ_MX"), QStringLiteral("CZYBM_MX"), QStringLiteral("XH_MX"), QStringLiteral("XH")}};
    return t;
}

// Uses a query of its own on the caller's server, so the caller's query keeps its statement and
// rows. ifnull turns the sum over no rows into 0.
Money balance(TMySQLQuery &query, const Table &t, const QString &xmnm, const QString &xmlb)
{
    TMySQLQuery q(query.Server());
    q.SetSQL(QStringLiteral("select cast(ifnull(sum(XMYE),0) as decimal(20,4)) as XMYE from %1 where %2 and XMLBBM=:XMLB "
                            "and %3=:XMNM")
                 .arg(t.name, kValid, t.projectColumn));
    q.SetParam(QStringLiteral("XMLB"), xmlb.trimmed());
    q.SetParam(QStringLiteral("XMNM"), xmnm);
    q.Open();
    return Money::parseOrZero(q.FieldByName(QStringLiteral("XMYE")).AsString());
}

// Changes the one row whose key it copies from the given row. kpje must be passed exactly when
// setText contains :KPJE.
void update(TMySQLQuery &query, const Table &t, const TMySQLQuery &row, const QString &setText, const Money *kpje)
{
    query.SetSQL(QStringLiteral("update %1 set %2,CSBJ=2 where %3").arg(t.name, setText, t.keyWhere));
    for (const QString &k : t.textKeys)
        query.SetParam(k, row.FieldByName(k).AsString());
    for (const QString &k : t.intKeys)
        query.SetParam(k, row.FieldByName(k).AsLargeInt());
    if (kpje)
        query.SetParam(QStringLiteral("KPJE"), kpje->toText());
    query.ExecSQL();
}

// Works in two passes: add up what is open, then take it. Balances of 30 and 50 with an amount of
// 40 leave 0 and 40.
bool consume(const Table &t, const QString &xmlb, const QString &xmnm, TMySQLQuery &query, const Money &amount)
{
    if (amount <= Money())
        return true;
    // The rows stay open here while update() reuses the caller's query for each change. The locks
    // hold until the transaction ends, so one must be open.
    TMySQLQuery rows(query.Server());
    rows.SetSQL(QStringLiteral("select * from %1 where XMYE>0 and %2 and XMLBBM=:XMLB and %3=:XMNM order by %4 for update")
                    .arg(t.name, kValid, t.projectColumn, t.keyOrder.arg(QString())));
    rows.SetParam(QStringLiteral("XMLB"), xmlb.trimmed());
    rows.SetParam(QStringLiteral("XMNM"), xmnm);
    rows.Open();
    Money available;
    for (rows.First(); !rows.Eof(); rows.Next())
        available += Money::parse(rows.FieldByName(QStringLiteral("XMYE")).AsString());
    // Tested before the first update, so a shortage leaves all rows as they were.
    if (available < amount)
        throw std::runtime_error(QStringLiteral("余额不足：可开票余额%1，本次开票%2")
                                     .arg(available.toText(), amount.toText())
                                     .toStdString());
    Money remaining = amount;
    for (rows.First(); !rows.Eof() && remaining > Money(); rows.Next()) {
        const Money xmye = Money::parse(rows.FieldByName(QStringLiteral("XMYE")).AsString());
        // A balance equal to the rest also ends here and drops to exactly 0.
        if (xmye >= remaining) {
            update(query, t, rows, QStringLiteral("XMYE=XMYE-cast(:KPJE as decimal(20,4))"), &remaining);
            remaining = Money();
        } else {
            update(query, t, rows, QStringLiteral("XMYE=0"), nullptr);
            remaining -= xmye;
        }
    }
    return true;
}

// Fills rows from the highest key down. To give back 40 when the last row has XMJE 50 and XMYE 40,
// and the one before has 30 and 0: the last takes 10 and is full, the other takes the remaining
// 30.
bool restore(const Table &t, const QString &xmlb, const QString &xmnm, TMySQLQuery &query, const Money &amount)
{
    Money remaining = amount.isNegative() ? -amount : amount;
    TMySQLQuery rows(query.Server());
    rows.SetSQL(QStringLiteral("select * from %1 where XMYE>=0 and %2 and XMLBBM=:XMLB and %3=:XMNM order by %4 for update")
                    .arg(t.name, kValid, t.projectColumn, t.keyOrder.arg(QStringLiteral(" desc"))));
    rows.SetParam(QStringLiteral("XMLB"), xmlb.trimmed());
    rows.SetParam(QStringLiteral("XMNM"), xmnm);
    rows.Open();
    for (rows.First(); !rows.Eof() && remaining > Money(); rows.Next()) {
        const Money room = Money::parseOrZero(rows.FieldByName(QStringLiteral("XMJE")).AsString())
                           - Money::parse(rows.FieldByName(QStringLiteral("XMYE")).AsString());
        // Full rows are skipped, so they are neither updated nor marked for upload.
        if (room <= Money())
            continue;
        if (room >= remaining) {
            update(query, t, rows, QStringLiteral("XMYE=XMYE+cast(:KPJE as decimal(20,4))"), &remaining);
            remaining = Money();
        } else {
            update(query, t, rows, QStringLiteral("XMYE=XMJE"), nullptr);
            remaining -= room;
        }
    }
    return true;
}

bool auditClass(const QString &xmlb)
{
    const QString c = xmlb.trimmed();
    return c == QLatin1String("100") || c == QLatin1String("200");
}

}  // namespace

Money GetAuditBalance(TMySQLQuery &query, const QString &xmnm, const QString &xmlb)
{
    return balance(query, auditTable(), xmnm, xmlb);
}

Money GetOtherNotInvoicedBalance(TMySQLQuery &query, const QString &xmnm, const QString &xmlb)
{
    return balance(query, otherTable(), xmnm, xmlb);
}

bool ConsumeAuditBalance(const QString &xmlb, const QString &xmnm, TMySQLQuery &query, const Money &amount)
{
    return !auditClass(xmlb) || consume(auditTable(), xmlb, xmnm, query, amount);
}

bool ConsumeOtherNotInvoicedBalance(const QString &xmlb, const QString &xmnm, TMySQLQuery &query, const Money &amount)
{
    return consume(otherTable(), xmlb, xmnm, query, amount);
}

bool RestoreAuditBalance(const QString &xmlb, const QString &xmnm, TMySQLQuery &query, const Money &amount)
{
    // True also means there was nothing to do: another class or a zero amount ends here without a
    // query.
    return !auditClass(xmlb) || amount.isZero() || restore(auditTable(), xmlb, xmnm, query, amount);
}

bool RestoreOtherNotInvoicedBalance(const QString &xmlb, const QString &xmnm, TMySQLQuery &query, const Money &amount)
{
    return amount.isZero() || restore(otherTable(), xmlb, xmnm, query, amount);
}
