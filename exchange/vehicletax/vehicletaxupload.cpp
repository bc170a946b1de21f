/*
 * Supplies the selects for an upload, prepares the staging table before the send and records an
 * accepted upload afterwards. TestConnectionAndStage comes first and fills bdc_sjsc_temp through
 * the caller's stage function. After an accepted send one of the two write-backs marks the staged
 * rows' table rows as uploaded and then empties the staging table of this record type, in one
 * transaction. The staged rows therefore have to stay in place between the send and the
 * write-back.
 */
#include "vehicletaxupload.h"

#include <QStringList>
#include <QVariant>

#include "datamodule.h"
#include "downloads.h"
#include "exchangesettings.h"
#include "mysqlquery.h"
#include "uploadsteps.h"
#include "uploadwriteback.h"

using namespace Qt::StringLiterals;

namespace {

// For selects that are handed out as finished text and so cannot bind parameters.
QString quoted(const QString &text) { return u"'"_s + DM->mysqlsrvrTotal.EscapeString(text) + u"'"_s; }

QString periodBound(TMySQLQuery &query, const char *aggregate, const QString &czrq, const QString &czybm,
                    const QString &sbh)
{
    try {
        query.Close();
        // The aggregate is put into the text because an SQL expression cannot be bound as a
        // parameter; the callers pass fixed literals. A failure gives an empty bound, so a
        // write-back stores NULL for the period instead of being given up.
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

// A write-back in one transaction, the busy flag set around it so that the
// lock monitor does not take the lock away meanwhile: the writes all or none.
template <typename F>
bool inWriteBack(TMySQLQuery &query, QString &message, F &&writes)
{
    SetUploadBusyFlag(1);
    bool done = false;
    try {
        BeginWork(query);
        // A false result rolls back and leaves the message the writes have set. An exception fills
        // the message only when it is still empty, so the first cause is kept. A commit that
        // throws also ends as false, since done is set after it.
        if (writes()) {
            CommitWork(query);
            done = true;
        } else {
            RollbackWork(query);
        }
    } catch (const std::exception &e) {
        RollbackWork(query);
        if (message.isEmpty())
            message = errorText(e);
    }
    SetUploadBusyFlag(0);
    return done;
}

// The staged rows of a batch leave with its write-back: a staged batch is
// then one that may stand at the bureau unconfirmed, which "删除" refuses.
bool dropWrittenBack(TMySQLQuery &query)
{
    query.Close();
    query.SetSQL(u"delete from bdc_sjsc_temp where zd1=:DM"_s);
    query.SetParam(u"DM"_s, QLatin1String(kVehicleTaxRecordType));
    query.ExecSQL();
    query.Close();
    // The constant true lets this close an && chain; a failed delete can only show as an
    // exception, which inWriteBack turns into a rollback.
    return true;
}

}  // namespace

QString VehicleTaxGatewaySelect(const VehicleTaxUnit &unit)
{
    // The column order is the record layout, so a column must not be moved or inserted on its own.
    // A unit without an office is searched with '0', the text of the value VehicleTaxOfficeValue
    // gives.
    return u"select XH,BXDH,NSRSBH,ZJBM,ZJBH,NSRMC,CCH,CJH,FDJHM,CPXH,BXBLRQ,CCLXBM,ZSPMBM,PL,HDZKRS,ZZDW,JSRQ,"
           "SSQSRQ,SSZZRQ,DWSE,YNSE,YHXMBM,MZSE,JMSE,JMSPZH,YJSE,SPH,DNYJ,DBSE,ZNJ from zs_ccdkdj "
           "where CSBJ=2 and QYID="_s
           + quoted(unit.QYID) + u" and QYNM="_s + quoted(unit.QYNM) + u" and SWJBM="_s + quoted(VehicleTaxOfficeValue(unit.SWJBM).toString())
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

bool TestConnectionAndStage(TMySQLQuery &query, const std::function<bool()> &stage)
{
    ShowExchangeMsg(u"测试与服务器连接..."_s);
    QString text;
    // The connection is tested before the staging table is emptied, so that a server out of reach
    // leaves the rows staged earlier as they are. The delete then clears the whole table, whatever
    // the record type.
    if (RequestServer(text, 9, u"1336411"_s) < 0) {
        ShowExchangeMsg(u"服务器连接失败！"_s);
        return false;
    }
    ShowExchangeMsg(u"服务器连接成功！"_s);
    query.Close();
    query.SetSQL(u"delete from bdc_sjsc_temp"_s);
    query.ExecSQL();
    ShowExchangeMsg(u"准备数据开始..."_s);
    if (!stage()) {
        ShowExchangeMsg(u"准备数据失败！"_s);
        return false;
    }
    ShowExchangeMsg(u"准备数据成功！"_s);
    return true;
}

// The whole first part is compared: "-1 timeout" is a send failure, "-10 timeout" is not.
bool IsSendFailure(const QString &result) { return result.section(QLatin1Char(' '), 0, 0) == u"-1"_s; }

bool WriteBackVehicleTaxBatch(TMySQLQuery &query, const QString &result, const QString &czrq,
                              const QString &batchCzybm, const QString &sbh, const QString &operatorId,
                              QString &message)
{
    const QStringList fields = result.split(QLatin1Char(','));
    // The period is looked up under batchCzybm, the operator the batch's rows carry, while the
    // result row is stored under operatorId.
    const QString start = VehicleTaxPeriodStart(query, czrq, batchCzybm, sbh);
    const QString end = VehicleTaxPeriodEnd(query, czrq, batchCzybm, sbh);
    return inWriteBack(query, message, [&] {
        query.SetSQL(u"set names gbk;insert into zs_ccdkdjscjg (CZRQ,CZYBM,SBH,NSRSBH,SBRQ,NSRMC,KHYH,YHZH,QSRQ,ZZRQ) "
                     "values (:CZRQ,:CZYBM,:SBH,:NSRSBH,:SBRQ,:NSRMC,:KHYH,:YHZH,:QSRQ,:ZZRQ)"_s);
        query.SetParam(u"CZRQ"_s, czrq);
        query.SetParam(u"CZYBM"_s, operatorId);
        query.SetParam(u"SBH"_s, sbh);
        const char *names[] = {"NSRSBH", "SBRQ", "NSRMC", "KHYH", "YHZH"};
        // Field 0 is not stored, and value() gives an empty text past the end of a short reply:
        // "0,A,B" fills NSRSBH with A and SBRQ with B and leaves the other three NULL.
        for (int i = 0; i < 5; ++i)
            query.SetParam(QLatin1String(names[i]), orNull(fields.value(i + 1)));
        query.SetParam(u"QSRQ"_s, orNull(start));
        query.SetParam(u"ZZRQ"_s, orNull(end));
        query.ExecSQL();
        query.Close();
        // The staged rows are dropped only after the marking succeeded. If it returns false, the
        // result row inserted above is rolled back too.
        return MarkVehicleTaxUploaded(&query, QLatin1String(kVehicleTaxRecordType), sbh, batchCzybm, czrq, message)
               && dropWrittenBack(query);
    });
}

bool WriteBackVehicleTaxRelay(TMySQLQuery &query, QString &message)
{
    // No heading row is written on this road; marking and clearing still stand or fall together.
    return inWriteBack(query, message, [&] {
        return MarkUploadedByType(&query, QLatin1String(kVehicleTaxRecordType), QString(), u"0"_s, message)
               && dropWrittenBack(query);
    });
}
