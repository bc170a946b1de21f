/*
 * Checks a parcel's contract dates and certificate, and writes a parcel as one row of BDC_TDDJB.
 * CheckLandDates works on its argument alone and touches no database. InsertLand repeats none of
 * its rules, so a caller that wants them kept runs the check first and saves on an empty answer.
 */
#include "landsave.h"

#include "globals.h"
#include "servertime.h"

QString CheckLandDates(const LandDates &d)
{
    if (d.signing && d.start && *d.start > *d.signing)
        return QStringLiteral("合同起始日期不能大于合同签署日期！");
    if (d.start && d.end) {
        if (*d.end < *d.start)
            return QStringLiteral("合同终止日期不能小于合同起始日期！");
        // Judged inside the start-and-end branch because it needs both bounds; a delivery on the
        // first or the last day passes.
        if (d.delivery && (*d.delivery < *d.start || *d.delivery > *d.end))
            return QStringLiteral("土地交付日期必须在合同有效期内！");
    }
    const bool number = !d.certificateNumber.trimmed().isEmpty();
    const bool date = d.certificate.has_value();
    const bool unit = !d.issuingUnit.trimmed().isEmpty();
    // With just a number filled in, the first part is true and the all-three part false, so the
    // warning comes; three blanks make the first part false and pass.
    if ((number || date || unit) && !(number && date && unit))
        return QStringLiteral("使用证信息输入不完整！");
    return QString();
}

QString InsertLand(TMySQLQuery &query, const LandInput &in)
{
    QString key;
    for (;;) {
        key = NewSerialNo(QStringLiteral("05"), 1);
        query.SetSQL(QStringLiteral("select count(*) from BDC_TDDJB where TDNM=:TDNM"));
        query.SetParam(QStringLiteral("TDNM"), key);
        query.Open();
        if (query.Fields(0).AsInteger() == 0)
            break;
    }
    // Optional texts left empty go in as a null QVariant, not as an empty string.
    auto orNull = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    query.SetSQL(QStringLiteral(
        "set names gbk; insert into BDC_TDDJB(TDNM,TDMC,TDDJBM,TDMJ,HDFSBM,HTBH,HTQSRQ,HTZZRQ,CRJ,DWBM_TDSYZ,TDSYZBH,"
        "TDSYZQDSJ,HTQDRQ,TDJFRQ,CZRQ,CZYBM,CSBJ,JYM,DKBH)VALUES(:TDNM,:TDMC,:TDDJBM,:TDMJ,:HDFSBM,:HTBH,:HTQSRQ,"
        ":HTZZRQ,:CRJ,:DWBM_TDSYZ,:TDSYZBH,:TDSYZQDSJ,:HTQDRQ,:TDJFRQ,:CZRQ,:CZYBM,:CSBJ,:JYM,:DKBH)"));
    query.SetParam(QStringLiteral("TDNM"), key);
    query.SetParam(QStringLiteral("TDMC"), in.TDMC);
    query.SetParam(QStringLiteral("TDDJBM"), in.TDDJBM);
    query.SetParam(QStringLiteral("TDMJ"), in.TDMJ);
    query.SetParam(QStringLiteral("HDFSBM"), in.HDFSBM);
    query.SetParam(QStringLiteral("HTBH"), orNull(in.HTBH));
    query.SetParam(QStringLiteral("HTQSRQ"), in.HTQSRQ);
    query.SetParam(QStringLiteral("HTZZRQ"), in.HTZZRQ);
    // An empty amount is stored as 0, unlike the optional texts around it, which become null.
    query.SetParam(QStringLiteral("CRJ"), in.CRJ.isEmpty() ? QStringLiteral("0") : in.CRJ);
    query.SetParam(QStringLiteral("DWBM_TDSYZ"), orNull(in.DWBM_TDSYZ));
    query.SetParam(QStringLiteral("TDSYZBH"), orNull(in.TDSYZBH));
    query.SetParam(QStringLiteral("TDSYZQDSJ"), in.TDSYZQDSJ);
    query.SetParam(QStringLiteral("HTQDRQ"), in.HTQDRQ);
    query.SetParam(QStringLiteral("TDJFRQ"), in.TDJFRQ);
    query.SetParam(QStringLiteral("CZRQ"), GetServerDate().toInt());
    query.SetParam(QStringLiteral("CZYBM"), OperatorId);
    query.SetParam(QStringLiteral("CSBJ"), 2);
    query.SetParam(QStringLiteral("JYM"), QString());
    query.SetParam(QStringLiteral("DKBH"), in.DKBH);
    query.ExecSQL();
    return key;
}
