/*
 * Moves a project settlement through the staging table bdc_sjsc_temp in two separate steps. First
 * ReadSettlementUploadHeader completes the shared header and StageSettlementRecords writes a
 * collection record and a levy record per line, with deduction rows under the settlement item.
 * Later ApplyConfirmedSettlementRecords copies what is staged into the permanent tables, without
 * needing the lines or the header again. The two steps agree only through the zd column numbers,
 * so the field lists of the one and the selects of the other have to change together.
 */
#include "settlementupload.h"

#include <QHash>
#include <QVariant>

#include "mysqlquery.h"
#include "mysqlserver.h"

namespace {

// Appends one record to bdc_sjsc_temp; a null QString goes as NULL.
void insertRecord(TMySQLQuery &q, const QList<QString> &fields)
{
    // A field's place in the list is its column: the first goes to zd1, the second to zd2. A field
    // put in the middle shifts all that follow, and the selects in ApplyConfirmedSettlementRecords
    // would then read the wrong columns.
    QString columns, values;
    for (int i = 1; i <= fields.size(); ++i) {
        if (i > 1) {
            columns += QLatin1Char(',');
            values += QLatin1Char(',');
        }
        columns += QStringLiteral("zd%1").arg(i);
        values += QStringLiteral(":Z%1").arg(i);
    }
    q.Close();
    q.SetSQL(QStringLiteral("insert into bdc_sjsc_temp (") + columns + QStringLiteral(") values (") + values
             + QLatin1Char(')'));
    for (int i = 0; i < fields.size(); ++i)
        q.SetParam(QStringLiteral("Z%1").arg(i + 1), fields[i].isNull() ? QVariant() : QVariant(fields[i]));
    q.ExecSQL();
}

void run(TMySQLQuery &q, const QString &sql)
{
    q.Close();
    q.SetSQL(sql);
    q.ExecSQL();
}

// Keeps NULL apart from an empty text by giving a null QString, which insertRecord writes as NULL
// again.
QString text(const TMySQLQuery &q, const char *name)
{
    const TField f = q.FieldByName(QString::fromLatin1(name));
    return f.IsNull() ? QString() : f.AsString();
}

// One deduction row as text, so that its values reach the staging table just as they were read.
struct Deduction {
    QString FCLXBM, KCXMBM, MJ, JE;
};

// Fills the date columns of a collection record that end up in SBZFRQ, KPRQ and RKRQ.
const QString kNoDate = QStringLiteral("99991231");

}  // namespace

// Expects enterpriseCode, projectKind and projectCode to be set already, since they select the
// rows read here. A missing row leaves its fields null and is no error.
void ReadSettlementUploadHeader(TMySQLServer &server, SettlementUploadHeader &h)
{
    TMySQLQuery q(&server);
    q.SetSQL(QStringLiteral("select DYQYNM, DJZCLXBM from bdc_swdjzb where QYNM=:QYNM"));
    q.SetParam(QStringLiteral("QYNM"), h.enterpriseCode);
    q.Open();
    h.dyqynm = q.IsEmpty() ? QString() : text(q, "DYQYNM");
    h.djzclxbm = q.IsEmpty() ? QString() : text(q, "DJZCLXBM");

    q.Close();
    // Kinds from 200 up are looked up among the construction projects, the others among the
    // real-estate ones. The aliases D, O and S let the reading below serve both tables.
    if (h.projectKind.toInt() > 199)
        q.SetSQL(QStringLiteral("select JZXMBM_CZRQ_DS as D, JZXMBM_CZYBM_DS as O, JZXMBM_SBH_DS as S "
                                "from bdc_jzxmdjb where JZXMNM=:XMNM"));
    else
        q.SetSQL(QStringLiteral("select BDCXMBM_CZRQ_DS as D, BDCXMBM_CZYBM_DS as O, BDCXMBM_SBH_DS as S "
                                "from bdc_bdcxmdjb where BDCXMNM=:XMNM"));
    q.SetParam(QStringLiteral("XMNM"), h.projectCode);
    q.Open();
    if (q.IsEmpty()) {
        h.bureauDate = h.bureauOperator = h.bureauStamp = QString();
    } else {
        h.bureauDate = text(q, "D");
        h.bureauOperator = text(q, "O");
        h.bureauStamp = text(q, "S");
    }
    q.Close();
}

void StageSettlementRecords(TMySQLServer &select, TMySQLServer &server, const SettlementUploadHeader &h,
                            const QList<SettlementLine> &lines)
{
    if (lines.isEmpty())
        return;

    // Read once, before the transaction starts, and then repeated under each settlement item line.
    QList<Deduction> deductions;
    {
        TMySQLQuery d(&select);
        d.SetSQL(QStringLiteral("select FCLXBM, KCXMBM, MJ, JE from temp_tdfxmnsmx_fb where XMNM=:XMNM order by XMNM, XH"));
        d.SetParam(QStringLiteral("XMNM"), h.projectCode);
        d.Open();
        for (d.First(); !d.Eof(); d.Next())
            deductions.append({text(d, "FCLXBM"), text(d, "KCXMBM"), text(d, "MJ"), text(d, "JE")});
    }

    const QString zero = QStringLiteral("0");
    // Must be asked before "begin;" is sent. When the caller already holds a transaction, commit
    // and rollback are left to it, and this routine only passes the exception on.
    const bool own = !server.InTransaction();
    TMySQLQuery q(&server);
    if (own)
        run(q, QStringLiteral("begin;"));
    try {
        for (int i = 0; i < lines.size(); ++i) {
            const SettlementLine &l = lines[i];
            const QString xh = QString::number(i + 1);
            const QString zspmbm = QString::number(l.ZSPMBM);
            const bool settlementItem = l.ZSPMBM == kLatSettlementItem;
            // A refund is no collection: the collection record carries 0 and
            // is marked as a zero return.
            const Money yzsj = l.YBTSE.isNegative() ? Money() : l.YBTSE;
            // A refund also drops the paid tax from the collection record. Example: paid 500 with
            // a balance of -20 gives 0 for both amounts here, while the levy record below keeps
            // 500 and -20.
            const Money yjs = l.YBTSE.isNegative() ? Money() : l.YINSE;
            // An item levied without a rate has no base to give back.
            const Money base = l.SL.isZero() ? Money() : yzsj.dividedBy(l.SL);
            // True for a balance of exactly 0 as well as for a refund.
            const bool zeroReturn = yzsj <= Money();
            insertRecord(q, {QStringLiteral("700050"), h.date, h.enterpriseCode, h.dyqynm, h.stamp, xh, h.operatorId,
                             h.djzclxbm, h.czfpbm, h.periodStart, h.periodEnd, h.date, l.YYKKRQ, zspmbm,
                             QString::number(l.YSJCBM), QStringLiteral("10"), zero, base.toText(), base.toText(), zero,
                             l.SL.toText(), zero, zero, yjs.toText(), yzsj.toText(), yzsj.toText(), zero, zero,
                             zeroReturn ? QStringLiteral("1") : zero, kNoDate, QString(), kNoDate, kNoDate, zero, zero,
                             zero});
            // The fields from the second h.date to the second xh repeat the key of the collection
            // record above, which ties the levy row to it as CZRQ_ZS, QYNM_ZS, SBH_ZS and XH_ZS.
            insertRecord(q, {QStringLiteral("700051"), h.date, h.operatorId, h.stamp, xh, h.projectKind, h.projectCode,
                             h.bureauDate, h.bureauOperator, h.bureauStamp, zspmbm, zero, QString(), zero, zero, zero,
                             zero, l.YSSR.toText(), settlementItem ? l.zzl.toText() : zero, l.SL.toText(),
                             settlementItem ? l.sskcxs.toText() : zero, l.kcs.toText(), l.YINSE.toText(),
                             l.YBTSE.toText(), zero, zero, h.date, h.enterpriseCode, h.dyqynm, h.stamp, xh,
                             QStringLiteral("1"), zero});
            if (!settlementItem)
                continue;
            // The numbering starts at 1 again for each settlement item line.
            int n = 0;
            for (const Deduction &d : deductions)
                insertRecord(q, {QStringLiteral("700052"), h.date, h.operatorId, h.stamp, xh, QString::number(++n),
                                 d.FCLXBM, d.KCXMBM, d.MJ, d.JE});
        }
        if (own)
            run(q, QStringLiteral("commit;"));
    } catch (...) {
        // A failing commit also ends up here. An error of the rollback is swallowed so that the
        // caller gets the first exception and not the one it caused.
        if (own) {
            try {
                run(q, QStringLiteral("rollback;"));
            } catch (const DbError &) {
                // The connection is gone: the server drops the open transaction itself.
            }
        }
        throw;
    }
}

// Takes every staged record of the three types, whichever project it belongs to. message is set
// only on a database error; other exceptions pass through to the caller.
bool ApplyConfirmedSettlementRecords(TMySQLQuery &query, QString &message)
{
    try {
        // zd4 is not copied and SBZFRBM gets a fixed NULL instead of zd31, so the column numbers
        // skip there.
        run(query, QStringLiteral(
            "insert into bdc_zsqk (CZRQ,QYNM,SBH,XH,CZYBM,DJZCLXBM,CZFPBM,SSQSRQ,SSZZRQ,SBXJRQ,YYKKRQ,ZSPMBM,YSJCBM,"
            "KXSRLXBM,DKDJBM,YSSR,SBJSJ,JCXMS,SL,KCS,KJS,YJS,YZSJ,KPS,JMS,DJS,LSBBJ,SBZFRQ,SBZFRBM,KPRQ,RKRQ,HM_JKD,"
            "KPR_JKD,KPRQ_JKD,CSBJ,JYM) "
            "select zd2,zd3,zd5,zd6,zd7,zd8,zd9,zd10,zd11,zd12,zd13,zd14,zd15,zd16,zd17,zd18,zd19,zd20,zd21,zd22,zd23,"
            "zd24,zd25,zd26,zd27,zd28,zd29,zd30,NULL,zd32,zd33,zd34,zd35,zd36,'0','' "
            "from bdc_sjsc_temp where zd1='700050' order by id"));
        // The bureau key in zd8 to zd10 and zd29 stay behind in the staging table.
        run(query, QStringLiteral(
            "insert into zs_bdc_fxmnsmx (CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,FCLXBM,KFDTMJ,KSMJ,BQWSMJ,TDDJBM,YSSR,"
            "ZZL,SL,SSKCXS,KCS,YJS,YZSJ,JMS,DJS,CZRQ_ZS,QYNM_ZS,SBH_ZS,XH_ZS,JSBJ,BLBJ,CSBJ,JYM) "
            "select zd2,zd3,zd4,zd5,zd6,zd7,zd11,zd12,NULL,zd14,zd15,zd16,zd17,zd18,zd19,zd20,zd21,zd22,zd23,zd24,zd25,"
            "zd26,zd27,zd28,zd30,zd31,zd32,zd33,'0','' "
            "from bdc_sjsc_temp where zd1='700051' order by id"));
        // The parent is looked for among the staged levy records, not in the permanent table, so a
        // deduction row without a staged levy line is left out silently.
        run(query, QStringLiteral(
            "insert into zs_bdc_fxmnsmx_fb (CZRQ_MX,CZYBM_MX,SBH_MX,XH_MX,XH,FCLXBM,KCXMBM,MJ,JE,JYM) "
            "select b.zd2,b.zd3,b.zd4,b.zd5,b.zd6,b.zd7,b.zd8,b.zd9,b.zd10,'' from bdc_sjsc_temp b "
            "where b.zd1='700052' "
            " and exists (select 1 from bdc_sjsc_temp p where p.zd1='700051' and p.zd2=b.zd2 and p.zd3=b.zd3"
            "  and p.zd4=b.zd4 and p.zd5=b.zd5) "
            " and not exists (select 1 from zs_bdc_fxmnsmx_fb f where f.CZRQ_MX=b.zd2 and f.CZYBM_MX=b.zd3"
            "  and f.SBH_MX=b.zd4 and f.XH_MX=b.zd5 and f.XH=b.zd6) "
            "order by b.id"));
        query.Close();
        return true;
    } catch (const DbError &e) {
        message = e.Message();
    }
    return false;
}
