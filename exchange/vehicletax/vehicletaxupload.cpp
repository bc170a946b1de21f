#include "vehicletaxupload.h"

#include <QStringList>
#include <QVariant>

#include "datamodule.h"
#include "exchangesettings.h"
#include "mysqlquery.h"
#include "uploadsteps.h"
#include "uploadwriteback.h"

using namespace Qt::StringLiterals;

namespace {

QString quoted(const QString &text) { return u"'"_s + DM->mysqlsrvrTotal.EscapeString(text) + u"'"_s; }

QString periodBound(TMySQLQuery &query, const char *aggregate, const QString &czrq, const QString &czybm,
                    const QString &sbh)
{
    try {
        query.Close();
        query.SetSQL(u"select %1 as v from zs_ccdkdj where CZRQ=:CZRQ and SBH=:SBH and CZYBM=:CZYBM"_s.arg(
            QLatin1String(aggregate)));
        query.SetParam(u"CZRQ"_s, czrq);
        query.SetParam(u"SBH"_s, sbh);
        query.SetParam(u"CZYBM"_s, czybm);
        query.Open();
        const QString value = query.IsEmpty() ? QString() : query.FieldByName(u"v"_s).AsString();
        query.Close();
        return value;
    } catch (const std::exception &) {
        return {};
    }
}

QVariant orNull(const QString &text) { return text.trimmed().isEmpty() ? QVariant() : QVariant(text); }

QString errorText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e))
        return db->Message();
    return QString::fromUtf8(e.what());
}

}  // namespace

QString VehicleTaxGatewaySelect(const VehicleTaxUnit &unit)
{
    return u"select XH,BXDH,NSRSBH,ZJBM,ZJBH,NSRMC,CCH,CJH,FDJHM,CPXH,BXBLRQ,CCLXBM,ZSPMBM,PL,HDZKRS,ZZDW,JSRQ,"
           "SSQSRQ,SSZZRQ,DWSE,YNSE,YHXMBM,MZSE,JMSE,JMSPZH,YJSE,SPH,DNYJ,DBSE,ZNJ from zs_ccdkdj "
           "where CSBJ=2 and QYID="_s
           + quoted(unit.QYID) + u" and QYNM="_s + quoted(unit.QYNM) + u" and SWJBM="_s + quoted(unit.SWJBM)
           + u" order by CZRQ,SBH,XH"_s;
}

QString VehicleTaxRelaySelect()
{
    return u"select CZRQ,CZYBM,SBH,XH,BXDH,NSRSBH,ZJBM,ZJBH,NSRMC,CCH,CJH,FDJHM,CPXH,BXBLRQ,CCLXBM,ZSPMBM,PL,"
           "HDZKRS,ZZDW,JSRQ,SSQSRQ,SSZZRQ,DWSE,YNSE,MZSE,JMSE,SPH,SWJBM_PZ,DBSE,ZNJ,CSBJ,JYM,QYID,QYNM,SWJBM "
           "from zs_ccdkdj where CSBJ=2 order by CZRQ,SBH,XH"_s;
}

QString VehicleTaxPeriodStart(TMySQLQuery &query, const QString &czrq, const QString &czybm, const QString &sbh)
{
    return periodBound(query, "min(SSQSRQ)", czrq, czybm, sbh);
}

QString VehicleTaxPeriodEnd(TMySQLQuery &query, const QString &czrq, const QString &czybm, const QString &sbh)
{
    return periodBound(query, "max(SSZZRQ)", czrq, czybm, sbh);
}

bool IsSendFailure(const QString &result) { return result.section(QLatin1Char(' '), 0, 0) == u"-1"_s; }

bool WriteBackVehicleTaxBatch(TMySQLQuery &query, const QString &result, const QString &czrq,
                              const QString &batchCzybm, const QString &sbh, const QString &operatorId,
                              QString &message)
{
    const QStringList fields = result.split(QLatin1Char(','));
    const QString start = VehicleTaxPeriodStart(query, czrq, batchCzybm, sbh);
    const QString end = VehicleTaxPeriodEnd(query, czrq, batchCzybm, sbh);
    // From the reply until the write-back has ended the lock monitor must not
    // take the lock away.
    SetUploadBusyFlag(1);
    try {
        BeginWork(query);
        query.SetSQL(u"set names gbk;insert into zs_ccdkdjscjg (CZRQ,CZYBM,SBH,NSRSBH,SBRQ,NSRMC,KHYH,YHZH,QSRQ,ZZRQ) "
                     "values (:CZRQ,:CZYBM,:SBH,:NSRSBH,:SBRQ,:NSRMC,:KHYH,:YHZH,:QSRQ,:ZZRQ)"_s);
        query.SetParam(u"CZRQ"_s, czrq);
        query.SetParam(u"CZYBM"_s, operatorId);
        query.SetParam(u"SBH"_s, sbh);
        const char *names[] = {"NSRSBH", "SBRQ", "NSRMC", "KHYH", "YHZH"};
        for (int i = 0; i < 5; ++i)
            query.SetParam(QLatin1String(names[i]), orNull(fields.value(i + 1)));
        query.SetParam(u"QSRQ"_s, orNull(start));
        query.SetParam(u"ZZRQ"_s, orNull(end));
        query.ExecSQL();
        query.Close();
        if (!MarkVehicleTaxUploaded(&query, QLatin1String(kVehicleTaxRecordType), sbh, batchCzybm, czrq, message)) {
            RollbackWork(query);
            SetUploadBusyFlag(0);
            return false;
        }
        CommitWork(query);
    } catch (const std::exception &e) {
        RollbackWork(query);
        SetUploadBusyFlag(0);
        if (message.isEmpty())
            message = errorText(e);
        return false;
    }
    SetUploadBusyFlag(0);
    return true;
}

bool WriteBackVehicleTaxRelay(TMySQLQuery &query, QString &message)
{
    SetUploadBusyFlag(1);
    try {
        BeginWork(query);
        if (!MarkUploadedByType(&query, QLatin1String(kVehicleTaxRecordType), QString(), u"0"_s, message)) {
            RollbackWork(query);
            SetUploadBusyFlag(0);
            return false;
        }
        CommitWork(query);
    } catch (const std::exception &e) {
        RollbackWork(query);
        SetUploadBusyFlag(0);
        if (message.isEmpty())
            message = errorText(e);
        return false;
    }
    SetUploadBusyFlag(0);
    return true;
}
