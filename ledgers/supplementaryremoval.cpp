/*
 * Reads a supplementary invoice, tests whether other invoices depend on it, and deletes it along
 * with its effects on the house register. The facts of the read drive the rest: XMLB picks the
 * real-estate or construction path, the lines name the houses to free, and CSBJ guards the header
 * delete. The functions work on one query object passed in, so each closes its result set before
 * another SQL text is set.
 */
#include "supplementaryremoval.h"

#include <QUuid>

#include "mysqlquery.h"

TSupplementaryFacts ReadSupplementaryInvoice(TMySQLQuery &query, const TInvoiceKeys &keys)
{
    TSupplementaryFacts facts;
    query.SetSQL(QStringLiteral(
        "select a.XH, a.FCNM, a.KXXZBM, b.CSBJ, b.XMLB from FP_BDC_PMMX a, FP_BDC_ZB b where a.FPHM=b.FPHM and "
        "a.FPBM=b.FPBM and a.ZGBM=b.ZGBM and b.FPHM=:FPHM and b.FPBM=:FPBM and b.ZGBM=:ZGBM and b.BLBJ=1 and "
        "b.ZFBJ<>1 order by a.XH"));
    BindInvoiceKeys(query, keys);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        // The header fields repeat on each joined row, so the first row settles them. The order by
        // XH makes firstNature the nature of the lowest line number.
        if (!facts.found) {
            facts.found = true;
            facts.CSBJ = query.FieldByName(QStringLiteral("CSBJ")).AsInteger();
            facts.XMLB = query.FieldByName(QStringLiteral("XMLB")).AsInteger();
            facts.firstNature = query.FieldByName(QStringLiteral("KXXZBM")).AsInteger();
        }
        facts.lines.append({query.FieldByName(QStringLiteral("FCNM")).AsString(),
                            query.FieldByName(QStringLiteral("KXXZBM")).AsInteger()});
    }
    query.Close();
    return facts;
}

// Counts this invoice's lines that have a negative counterpart on a header not voided; one is
// enough. The %1 part adds the house to the project comparison for real estate.
bool ReversedByRedLetter(TMySQLQuery &query, const TInvoiceKeys &keys, const TSupplementaryFacts &facts)
{
    // A construction line names no house: its project alone is compared.
    query.SetSQL(QStringLiteral(
                     "select count(*) as rcount from FP_BDC_PMMX A where A.FPHM=:FPHM and A.FPBM=:FPBM and "
                     "A.ZGBM=:ZGBM and exists (select 1 from FP_BDC_PMMX B, FP_BDC_ZB C where A.XMNM=B.XMNM %1 "
                     "and B.JE<0 and B.FPHM=C.FPHM and B.FPBM=C.FPBM and B.ZGBM=C.ZGBM and C.ZFBJ<>1)")
                     .arg(facts.RealEstate() ? QStringLiteral("and A.FCNM=B.FCNM") : QString()));
    BindInvoiceKeys(query, keys);
    query.Open();
    const bool reversed = query.FieldByName(QStringLiteral("rcount")).AsInteger() >= 1;
    query.Close();
    return reversed;
}

bool OffsetBySale(TMySQLQuery &query, const TInvoiceKeys &keys, const TSupplementaryFacts &facts)
{
    // A construction invoice is answered without a query. For the rest, a pairing whose _XS
    // invoice is voided does not count.
    if (!facts.RealEstate())
        return false;
    query.SetSQL(QStringLiteral(
        "select 1 from BDC_YSKZXSDYB A, FP_BDC_ZB B where A.FPHM_YS=:FPHM and A.FPBM_YS=:FPBM and A.ZGBM_YS=:ZGBM "
        "and A.FPHM_XS=B.FPHM and A.FPBM_XS=B.FPBM and A.ZGBM_XS=B.ZGBM and B.ZFBJ<>1 limit 1"));
    BindInvoiceKeys(query, keys);
    query.Open();
    const bool offset = !query.IsEmpty();
    query.Close();
    return offset;
}

void DeleteSupplementaryRows(TMySQLQuery &query, const TInvoiceKeys &keys, const TSupplementaryFacts &facts,
                             bool record, bool keepParties)
{
    if (facts.RealEstate()) {
        QStringList done;
        for (const TSupplementaryFacts::Line &l : facts.lines) {
            // Each house is handled once: lines on H1 (30), H2 (10) and H1 (30) give a single
            // pass, for H1.
            if (l.KXXZBM < 30 || l.FCNM.isEmpty() || done.contains(l.FCNM))
                continue;
            done << l.FCNM;
            // This invoice's own rows are still in the tables, so its keys are shut out. The or
            // matters: an invoice with the same kind and series but another number must still
            // count as another one.
            query.SetSQL(QStringLiteral(
                "select 1 from FP_BDC_PMMX B, FP_BDC_ZB C where B.FPHM=C.FPHM and B.FPBM=C.FPBM and B.ZGBM=C.ZGBM "
                "and B.FCNM=:FCNM and B.KXXZBM>=30 and C.ZFBJ<>1 "
                "and (C.FPHM<>:FPHM or C.FPBM<>:FPBM or C.ZGBM<>:ZGBM) limit 1"));
            query.SetParam(QStringLiteral("FCNM"), l.FCNM);
            BindInvoiceKeys(query, keys);
            query.Open();
            const bool heldElsewhere = !query.IsEmpty();
            query.Close();
            if (heldElsewhere)
                continue;
            // Only owner rows dated like the house row's CZRQ_FCBGB go. This has to run before the
            // update below clears that column, or the join would match nothing.
            query.SetSQL(QStringLiteral(
                "delete A from BDC_FCBGB A, BDC_FCDJB B where A.FCNM=:FCNM and B.FCNM=A.FCNM and A.CZRQ=B.CZRQ_FCBGB"));
            query.SetParam(QStringLiteral("FCNM"), l.FCNM);
            query.ExecSQL();
            query.SetSQL(QStringLiteral("update BDC_FCDJB set CZRQ_FCBGB=null, FCSX=1 where FCNM=:FCNM"));
            query.SetParam(QStringLiteral("FCNM"), l.FCNM);
            query.ExecSQL();
        }
    }

    query.SetSQL(QStringLiteral("delete from FP_BDC_ZB where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM and BLBJ=1 "
                                "and ZFBJ<>1 and CSBJ=:CSBJ"));
    BindInvoiceKeys(query, keys);
    query.SetParam(QStringLiteral("CSBJ"), facts.CSBJ);
    query.ExecSQL();
    // No row deleted means the header is gone, voided or in another state than at the read. The
    // house changes above have already run by then, so they depend on the caller's rollback.
    if (query.RowsAffected() != 1)
        throw DbError(0, QStringLiteral("发票状态已改变"));
    for (const char *table : {"FP_BDC_PMMX", "FP_BDC_JYFXX"}) {
        if (keepParties && QLatin1String(table) == QLatin1String("FP_BDC_JYFXX"))
            continue;
        query.SetSQL(QStringLiteral("delete from %1 where FPHM=:FPHM and FPBM=:FPBM and ZGBM=:ZGBM")
                         .arg(QLatin1String(table)));
        BindInvoiceKeys(query, keys);
        query.ExecSQL();
    }

    if (record) {
        // The header row is already deleted here, so XMLB comes from the facts read earlier.
        query.SetSQL(QStringLiteral(
            "insert into BDC_SCFPHM (GUID,FPBM,ZGBM,FPHM,XMLB,CSBJ) values (:GUID,:FPBM,:ZGBM,:FPHM,:XMLB,2)"));
        query.SetParam(QStringLiteral("GUID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
        BindInvoiceKeys(query, keys);
        query.SetParam(QStringLiteral("XMLB"), facts.XMLB);
        query.ExecSQL();
    }
}
