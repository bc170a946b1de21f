/*
 * Copies one operator's prepared rows of temp_dr into the registration and invoice tables with
 * insert-selects, one public function per kind. Statements go through run, which binds the
 * operator as :czyid, so the rows other operators hold in the shared table stay out. The two
 * invoice imports work inside inTransaction: they look up the own unit, then write headers, lines
 * and parties in turn. Persons and houses need a single insert and open no transaction. The
 * selects read code columns such as zd25 or zd33 beside the sheet columns, so these must be filled
 * before an import starts. The work rows themselves are left in place.
 */
#include "importinsert.h"

#include <functional>

#include "mysqlquery.h"
#include "mysqlserver.h"
#include "servertime.h"

namespace {

// The text is set before the parameters, then bind adds what the statement needs beyond :czyid.
// The result counts the rows of this one statement, so the invoice imports keep the count of their
// header insert and ignore the others.
int run(TMySQLQuery &q, const QString &sql, const QString &operatorId,
        const std::function<void(TMySQLQuery &)> &bind = {})
{
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("czyid"), operatorId);
    if (bind)
        bind(q);
    q.ExecSQL();
    return int(q.RowsAffected());
}

// "begin;", the writes, "commit;"; on any error "rollback;" and the error on.
int inTransaction(TMySQLQuery &q, const std::function<int()> &writes)
{
    q.SetSQL(QStringLiteral("begin;"));
    q.ExecSQL();
    try {
        const int n = writes();
        // The commit stands inside the try as well, so a commit that fails also ends in the
        // rollback and reaches the caller as an error.
        q.SetSQL(QStringLiteral("commit;"));
        q.ExecSQL();
        return n;
    } catch (const DbError &) {
        q.SetSQL(QStringLiteral("rollback;"));
        try {
            q.ExecSQL();
        } catch (const DbError &) {
            // the connection is gone; the server drops the open transaction itself
        }
        // The inner handler has ended here, so this passes on the error of the write and not one
        // raised by the rollback.
        throw;
    }
}

struct OwnUnit {
    QString qynm;
    QString qymc;
};

// Both invoice imports call this before their first insert, so a missing unit stops them with
// nothing written. If several rows carry MZHBJ 5, the lowest QYNM wins, which keeps the choice the
// same from one import to the next.
OwnUnit ownUnit(TMySQLQuery &q)
{
    q.SetSQL(QStringLiteral("SELECT QYNM, QYMC FROM BDC_SWDJZB WHERE MZHBJ=5 ORDER BY QYNM LIMIT 1"));
    q.Open();
    if (q.IsEmpty())
        throw DbError(kClientSideError, QStringLiteral("没有本单位的税务登记信息（门征户标记 5），发票未导入！"));
    OwnUnit unit{q.FieldByName(QStringLiteral("QYNM")).AsString(), q.FieldByName(QStringLiteral("QYMC")).AsString()};
    q.Close();
    return unit;
}

void bindOwnUnit(TMySQLQuery &q, const OwnUnit &unit)
{
    q.SetParam(QStringLiteral("QYNM"), unit.qynm);
    q.SetParam(QStringLiteral("QYMC"), unit.qymc);
}

// The first work row of each invoice (number, kind and series columns).
QString firstRows(int fpbm, int zgbm)
{
    // An invoice with three lines in rows 7, 8 and 9 yields id 7. Callers join this as f on
    // f.id=t.id, which both picks the one row per invoice and limits t to the operator, so they
    // need no czyid condition of their own.
    return QStringLiteral("(SELECT MIN(id) AS id FROM temp_dr WHERE czyid=:czyid GROUP BY zd4, zd%1, zd%2) f")
        .arg(fpbm)
        .arg(zgbm);
}

QString headerInsert(int fpbm, int zgbm, int xmlb, int kpbj, int czrq)
{
    // The column numbers differ by kind, so they are parameters: construction invoices pass 12,
    // 13, 15 and 10, real-estate ones 25, 26, 34 and 23. The inserted subquery brings in :czyid,
    // while :czybm has to be bound by the caller.
    return QStringLiteral("INSERT INTO FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFRQ, ZFR, ZFBJ, SKM, BLBJ, CZRQ, czybm, "
                          "SBH, JBLSH, BZ, CSBJ, JYM) SELECT t.zd4, t.zd%1, t.zd%2, %3, t.zd%4, 99991231, NULL, 0, '', 1, "
                          "t.zd%5, :czybm, 0, 0, '', 2, '' FROM temp_dr t JOIN %6 ON f.id=t.id ORDER BY t.id")
        .arg(fpbm)
        .arg(zgbm)
        .arg(xmlb)
        .arg(kpbj)
        .arg(czrq)
        .arg(firstRows(fpbm, zgbm));
}

// The party rows of each real-estate invoice: payer 1 of each row, payer 2
// and payer 3 where given, identical rows once, numbered 1, 2, ... in that
// order, the own unit last. A payer with a certificate type is a person; an
// enterprise (no type, or -1 as the payer dialog gives it) keeps its key in
// the number column and is written as an enterprise.
void makeParties(TMySQLQuery &q, const QString &operatorId, const OwnUnit &unit, const QString &table,
                 const QString &keys, const QString &filter)
{
    const QString kParties = table;
    // A temporary table lives as long as the connection and a rollback does not remove it, so one
    // left by a failed import would make the CREATE below fail.
    run(q, QStringLiteral("DROP TEMPORARY TABLE IF EXISTS ") + kParties, operatorId);
    // The word TEMPORARY matters: creating or dropping an ordinary table would commit the open
    // transaction implicitly, and the headers and lines already written could no longer be rolled
    // back.
    run(q,
        QStringLiteral("CREATE TEMPORARY TABLE %1 (K1 VARCHAR(200), K2 VARCHAR(200), K3 VARCHAR(200), "
                       "XH INT, QYNM_FKF VARCHAR(200), ZJH_FKF VARCHAR(200), ZJLXBM_FKF VARCHAR(200), MC VARCHAR(200), "
                       "FKFBJ INT, BL DECIMAL(11,6), KEY (K1, K2, K3)) ENGINE=MEMORY DEFAULT CHARSET=gbk")
            .arg(kParties),
        operatorId);
    QStringList payers;
    // Work columns of payers 1 to 3, by index: payer 2 has its name in zd11, share in zd13,
    // certificate type in zd29 and number in zd30.
    const int name[] = {8, 11, 14}, share[] = {10, 13, 16}, type[] = {27, 29, 31}, number[] = {28, 30, 32};
    for (int p = 0; p < 3; ++p) {
        // True for a person. NULL, blanks and -1 make it false, and the number then goes to qynm
        // while zjh and zjlx stay NULL.
        const QString person = QStringLiteral("(TRIM(IFNULL(zd%1,''))<>'' AND TRIM(zd%1)<>'-1')").arg(type[p]);
        // Payer 1 is taken even without a number; payers 2 and 3 need one. The share comes as a
        // percentage, so 33.33 becomes 0.333300. The src column keeps the payer position for the
        // numbering further down. The arguments fill the markers from the lowest up, and keys and
        // filter go in together as %8 and %9.
        payers.append(QStringLiteral("SELECT id, %1 AS src, %8, IF(%2,NULL,zd%3) AS qynm, "
                                     "IF(%2,zd%3,NULL) AS zjh, IF(%2,TRIM(zd%4),NULL) AS zjlx, zd%5 AS mc, 1 AS fkfbj, "
                                     "CAST(CAST(zd%6 AS DECIMAL(20,6))/100 AS DECIMAL(11,6)) AS bl FROM temp_dr "
                                     "WHERE czyid=:czyid%7 AND %9")
                          .arg(p + 1)
                          .arg(person)
                          .arg(number[p])
                          .arg(type[p])
                          .arg(name[p])
                          .arg(share[p])
                          .arg(p == 0 ? QString() : QStringLiteral(" AND IFNULL(zd%1,'')<>''").arg(number[p]))
                          .arg(keys, filter));
    }
    // src 4 sorts the own unit behind the three payers. It gets FKFBJ 0 and share 1, once per key
    // group that has rows passing the filter.
    payers.append(QStringLiteral("SELECT MIN(id), 4, %1, :QYNM, NULL, NULL, :QYMC, 0, 1 FROM temp_dr "
                                 "WHERE czyid=:czyid AND %2 GROUP BY k1, k2, k3")
                      .arg(keys, filter));
    // Grouping by all party columns merges repeats, and the window then numbers what is left. An
    // invoice with two lines that both name payers A and B gives A 1, B 2 and the own unit 3. The
    // same payer with two different shares stays as two parties.
    run(q,
        QStringLiteral("INSERT INTO %1 SELECT k1, k2, k3, ROW_NUMBER() OVER (PARTITION BY k1, k2, k3 ORDER BY "
                       "MIN(src), MIN(id)), qynm, zjh, zjlx, mc, fkfbj, bl FROM (%2) a "
                       "GROUP BY k1, k2, k3, qynm, zjh, zjlx, mc, fkfbj, bl")
            .arg(kParties, payers.join(QStringLiteral(" UNION ALL "))),
        operatorId, [&](TMySQLQuery &query) { bindOwnUnit(query, unit); });
}

}  // namespace

int ImportPersons(TMySQLServer &server, const QString &operatorId)
{
    TMySQLQuery q(&server);
    // zd12, zd13 and zd14 hold the codes for the sheet columns 1, 8 and 9. The sex is derived from
    // the sheet text itself: 男 gives 1, and other text or an empty cell gives 0.
    return run(q,
               QStringLiteral("INSERT INTO BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, JTDZ, SJHM, DWDHHM, GJBM, WHCDBM, JTDH, CSRQ, "
                              "CSBJ, JYM) SELECT zd3, zd12, zd2, IF(zd4='男',1,0), zd5, zd6, zd7, zd13, zd14, zd10, zd11, "
                              "2, NULL FROM temp_dr WHERE czyid=:czyid"),
               operatorId);
}

int ImportConstructionInvoices(TMySQLServer &server, const QString &operatorId)
{
    TMySQLQuery q(&server);
    return inTransaction(q, [&] {
        const OwnUnit unit = ownUnit(q);
        const int headers = run(q, headerInsert(12, 13, 200, 15, 10), operatorId,
                                [&](TMySQLQuery &query) { query.SetParam(QStringLiteral("czybm"), operatorId); });
        // Unlike the header, a line is written for each work row, numbered by the sheet's own zd5.
        run(q,
            QStringLiteral("INSERT INTO FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, xmnm, FCNM, JSXMBM, KXXZBM, MJLXSX, MJ, DJ, JE, "
                           "JYM, SPH, PZBM, ZGBM_ZG, SE, FCSX) SELECT zd4, zd12, zd13, zd5, zd11, '', zd16, 0, 0, 0, 0, "
                           "zd8, '', NULL, NULL, NULL, 0, 1 FROM temp_dr WHERE czyid=:czyid ORDER BY id"),
            operatorId);
        // The columns shared by the two party inserts below. Payer and own unit are written as
        // party 1 and party 2 with FKFBJ 1 and 0, both with share 1.
        const QString parties = QStringLiteral(
            "INSERT INTO FP_BDC_JYFXX (FPHM, FPBM, ZGBM, XH, QYNM_FKF, ZJH_FKF, ZJLXBM_FKF, MC, FKFBJ, ZBRBJ, BL, JYM) ");
        // Joined to the first row of each invoice, so an invoice of several lines still gets one
        // payer, the one in its first row.
        run(q,
            parties + QStringLiteral("SELECT t.zd4, t.zd12, t.zd13, 1, t.zd14, NULL, NULL, t.zd6, 1, 0, 1, '' FROM temp_dr t "
                                     "JOIN %1 ON f.id=t.id")
                          .arg(firstRows(12, 13)),
            operatorId);
        run(q,
            parties + QStringLiteral("SELECT t.zd4, t.zd12, t.zd13, 2, :QYNM, NULL, NULL, :QYMC, 0, 0, 1, '' FROM temp_dr t "
                                     "JOIN %1 ON f.id=t.id")
                          .arg(firstRows(12, 13)),
            operatorId, [&](TMySQLQuery &query) { bindOwnUnit(query, unit); });
        return headers;
    });
}

namespace {

// An empty or NULL zd36 casts to 0 and fails the test, and a row without a house key in zd33 is
// left out too. The text is pasted behind AND, so an added OR would need parentheses.
const QString kFinal = QStringLiteral("CAST(IFNULL(zd36,'') AS SIGNED)>=30 AND IFNULL(zd33,'')<>''");
// makeParties groups by the aliases k1, k2 and k3, so a key list has to supply all three; the
// house list pads the last two with empty text.
const QString kInvoiceKeys = QStringLiteral("zd4 AS k1, zd25 AS k2, zd26 AS k3");
const QString kHouseKeys = QStringLiteral("zd33 AS k1, '' AS k2, '' AS k3");

}  // namespace

int ImportRealEstateInvoices(TMySQLServer &server, const QString &operatorId)
{
    // Taken once, so the owners, the houses and the change log of one import carry the same date,
    // and all log rows share one SBH.
    const QString date = GetServerDate();
    const QString stamp = GetServerTimeMs();
    TMySQLQuery q(&server);
    return inTransaction(q, [&] {
        const OwnUnit unit = ownUnit(q);
        const int headers = run(q, headerInsert(25, 26, 100, 34, 23), operatorId,
                                [&](TMySQLQuery &query) { query.SetParam(QStringLiteral("czybm"), operatorId); });
        run(q,
            QStringLiteral("INSERT INTO FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, xmnm, FCNM, JSXMBM, KXXZBM, MJLXSX, MJ, DJ, JE, "
                           "JYM, SPH, PZBM, ZGBM_ZG, SE, FCSX) SELECT zd4, zd25, zd26, zd5, zd24, zd33, NULL, zd36, zd35, "
                           "zd19, zd20, zd21, '', NULL, NULL, NULL, 0, 1 FROM temp_dr WHERE czyid=:czyid ORDER BY id"),
            operatorId);
        // The filter is pasted behind AND and cannot be left empty, so TRUE takes in all rows.
        makeParties(q, operatorId, unit, QStringLiteral("tmp_import_party"), kInvoiceKeys, QStringLiteral("TRUE"));
        run(q,
            QStringLiteral("INSERT INTO FP_BDC_JYFXX (FPHM, FPBM, ZGBM, XH, QYNM_FKF, ZJH_FKF, ZJLXBM_FKF, MC, FKFBJ, ZBRBJ, "
                           "BL, JYM) SELECT K1, K2, K3, XH, QYNM_FKF, ZJH_FKF, ZJLXBM_FKF, MC, FKFBJ, 0, BL, '' "
                           "FROM tmp_import_party"),
            operatorId);
        // The new owners of each sold house: the parties of that house's own
        // final payments, sharing their amount. A party of share 1 gets the
        // whole amount; the party that completes the shares gets what is left,
        // so the prices add up to the amount exactly.
        makeParties(q, operatorId, unit, QStringLiteral("tmp_import_owner"), kHouseKeys, kFinal);
        // rs and rp sum the shares and rounded prices of the parties before this one; they are
        // NULL for the first, hence IFNULL. For 100.01 at shares 0.5 and 0.5 the first gets 50.01
        // and the second 100.01-50.01=50.00. Three shares of 0.3333 reach 0.9999, which passes
        // 0.999, so the third takes the rest. The own unit has share 1 and gets the whole amount.
        // FKFBJ+1 turns payers into ZRFBJ 2 and the own unit into 1.
        run(q,
            QStringLiteral(
                "INSERT INTO BDC_FCBGB (CZRQ, FCNM, XH, QYNM, ZJH, ZJLXBM, HDCZFSBM, ZRFBJ, FCBL, ZRJG, CSBJ, JYM) "
                "SELECT :CZRQ, K1, XH, QYNM_FKF, ZJH_FKF, ZJLXBM_FKF, 100, FKFBJ+1, BL, "
                "CASE WHEN BL=1 THEN amt WHEN BL+IFNULL(rs,0)>=0.999 THEN amt-IFNULL(rp,0) ELSE ROUND(BL*amt,2) END, 2, NULL "
                "FROM (SELECT p.*, a.amt, SUM(p.BL) OVER w AS rs, SUM(ROUND(p.BL*a.amt,2)) OVER w AS rp "
                "FROM tmp_import_owner p JOIN (SELECT zd33, SUM(CAST(zd21 AS DECIMAL(20,4))) AS amt FROM temp_dr "
                "WHERE czyid=:czyid AND %1 GROUP BY zd33) a ON a.zd33=p.K1 "
                "WINDOW w AS (PARTITION BY p.K1 ORDER BY p.XH ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING)) x")
                .arg(kFinal),
            operatorId, [&](TMySQLQuery &query) { query.SetParam(QStringLiteral("CZRQ"), date); });
        // If a house has several final rows, the area comes from the one with the lowest id.
        run(q,
            QStringLiteral("UPDATE BDC_FCDJB h JOIN (SELECT t.zd33, t.zd19 FROM temp_dr t JOIN (SELECT MIN(id) AS id "
                           "FROM temp_dr WHERE czyid=:czyid AND %1 GROUP BY zd33) f ON f.id=t.id) a ON h.FCNM=a.zd33 "
                           "SET h.FCSX=2, h.CZRQ_FCBGB=:CZRQ, h.JZMJ=a.zd19")
                .arg(kFinal),
            operatorId, [&](TMySQLQuery &query) { query.SetParam(QStringLiteral("CZRQ"), date); });
        run(q,
            QStringLiteral("INSERT INTO BDC_DJBGQKB (CZRQ, CZYBM, SBH, XH, BGBM, NM, CSBJ) SELECT :CZRQ, :CZYBM, :SBH, "
                           "ROW_NUMBER() OVER (ORDER BY MIN(id)), 'BDC_FCDJB', zd33, 2 FROM temp_dr WHERE czyid=:czyid "
                           "AND %1 GROUP BY zd33")
                .arg(kFinal),
            operatorId, [&](TMySQLQuery &query) {
                query.SetParam(QStringLiteral("CZRQ"), date);
                query.SetParam(QStringLiteral("CZYBM"), operatorId);
                query.SetParam(QStringLiteral("SBH"), stamp);
            });
        // Runs on success; after an error the tables stay until makeParties drops them at the next
        // import on this connection.
        run(q, QStringLiteral("DROP TEMPORARY TABLE IF EXISTS tmp_import_party, tmp_import_owner"), operatorId);
        return headers;
    });
}

HouseImportResult ImportHouses(TMySQLServer &server, const QString &operatorId)
{
    const QString date = GetServerDate();
    const QString prefix = NewSerialNo(QStringLiteral("10"), 0);
    TMySQLQuery q(&server);
    // GROUP BY puts NULLs into one group, so two rows that both lack address and number count as
    // duplicates as well.
    q.SetSQL(QStringLiteral("SELECT 1 FROM temp_dr WHERE czyid=:czyid GROUP BY zd9, zd4 HAVING COUNT(*)>1 LIMIT 1"));
    q.SetParam(QStringLiteral("czyid"), operatorId);
    q.Open();
    if (!q.IsEmpty())
        return {QStringLiteral("导入的记录本身有重复记录存在！"), 0};
    q.Close();
    // NULL is compared as empty text, since a plain = with NULL would match nothing. The lowest id
    // decides which house number the message names.
    q.SetSQL(QStringLiteral("SELECT A.FH FROM BDC_FCDJB A JOIN temp_dr t ON A.DZBM=IFNULL(t.zd9,'') AND "
                            "A.FH=IFNULL(t.zd4,'') WHERE t.czyid=:czyid ORDER BY t.id LIMIT 1"));
    q.SetParam(QStringLiteral("czyid"), operatorId);
    q.Open();
    if (!q.IsEmpty())
        return {QStringLiteral("导入的房号已经存在！  房号：") + q.Fields(0).AsString(), 0};
    q.Close();
    // The key is the prefix plus the row number padded to ten digits, so the twelfth row ends in
    // 0000000012. The numbering follows the order of the work rows, and the prefix is drawn once
    // for the whole import.
    const int n = run(q,
                      QStringLiteral("INSERT INTO BDC_FCDJB (FCNM, BDCXMNM, FCLXBM, DZBM, FH, JZMJ, FCSX, ZXRQ, CSBJ, CZYBM, "
                                     "CZRQ, JYM) SELECT CONCAT(:PREFIX, LPAD(ROW_NUMBER() OVER (ORDER BY id), 10, '0')), "
                                     "zd7, zd8, zd9, zd4, zd5, zd10, 99991231, 2, :CZYBM, :CZRQ, NULL FROM temp_dr "
                                     "WHERE czyid=:czyid"),
                      operatorId, [&](TMySQLQuery &query) {
                          query.SetParam(QStringLiteral("PREFIX"), prefix);
                          query.SetParam(QStringLiteral("CZYBM"), operatorId);
                          query.SetParam(QStringLiteral("CZRQ"), date);
                      });
    return {QString(), n};
}
