/*
 * Turns staged declaration rows into inserts on the local tables. ApplyDeclarationUpload goes
 * through a table of record types, reads the staged rows of each type as one result and hands them
 * one by one to that type's apply function, which binds the zd fields to its insert through run.
 * All statements share one query object, so the staged result is taken out of the query before the
 * first insert replaces its SQL. An exception ends the whole walk at once, and rows inserted up to
 * then are left to the caller's rollback.
 */
#include "declarationapply.h"

#include <memory>

#include <QStringList>
#include <QVariant>

#include "globals.h"
#include "mysqlquery.h"

namespace {

// One staged row: zd(n) is the text of field zdn, "" for NULL.
class StagedRow {
public:
    // Only a reference to the result is kept, so the result has to outlive the row object.
    StagedRow(const DbResult &result, int row) : result_(result), row_(row) {}
    QString zd(int n) const
    {
        // The column is found by name, not by position. n has to lie in 1 to 70, the range
        // readStaged selects.
        const int column = result_.columnIndex(QStringLiteral("zd%1").arg(n));
        return TField(&result_.columns[column], &result_.rows[row_][column]).AsString();
    }
    // The field, or the number 0 when it is empty.
    QVariant zdOr0(int n) const
    {
        // A filled field is passed on as text, so the conversion to a number is left to the
        // server.
        const QString text = zd(n);
        return text.isEmpty() ? QVariant(0) : QVariant(text);
    }
    // The field, or NULL when it is empty or "0".
    QVariant zdOrNull(int n) const
    {
        // The comparison is on the text: "0" becomes NULL, while "00" or "0.0" is passed on
        // unchanged.
        const QString text = zd(n);
        return text.isEmpty() || text == QLatin1String("0") ? QVariant() : QVariant(text);
    }

private:
    const DbResult &result_;
    int row_;
};

const QString kOtherError = QStringLiteral("异常出错！:");

// Reads all staged rows of one record type in id order, so they are applied in the order they were
// staged. The shared pointer keeps the rows usable after the query is closed and used for the
// inserts.
std::shared_ptr<const DbResult> readStaged(TMySQLQuery &query, const QString &recordType)
{
    QStringList fields;
    for (int i = 1; i <= 70; ++i)
        fields << QStringLiteral("zd%1").arg(i);
    query.Close();
    // The character set is set in the same call as the select, and it stays in force on the
    // connection afterwards.
    query.SetSQL(QStringLiteral("set names gbk;select ") + fields.join(QLatin1Char(',')) +
                 QStringLiteral(" from bdc_sjsc_temp where zd1=:ZD1 order by id"));
    query.SetParam(QStringLiteral("ZD1"), recordType);
    query.Open();
    auto result = query.Result();
    query.Close();
    return result;
}

// Runs one statement that returns no rows. The names in params have to match the placeholders of
// the SQL without the colon; a failure leaves as an exception.
void run(TMySQLQuery &query, const QString &sql, const QList<std::pair<const char *, QVariant>> &params)
{
    query.Close();
    query.SetSQL(sql);
    for (const auto &[name, value] : params)
        query.SetParam(QString::fromLatin1(name), value);
    query.ExecSQL();
}

// One BDC_ZSQK row for each staged row. Amounts are bound as they were staged, with no replacement
// of empty fields, unlike the other record types.
void apply700001(TMySQLQuery &query, const StagedRow &r)
{
    static const QString sql = QStringLiteral(
        "insert into BDC_ZSQK (CZRQ,QYNM,SBH,XH,CZYBM,DJZCLXBM,CZFPBM,SSQSRQ,SSZZRQ,SBXJRQ,YYKKRQ,ZSPMBM,YSJCBM,"
        "KXSRLXBM,DKDJBM,YSSR,SBJSJ,JCXMS,SL,KCS,KJS,YJS,YZSJ,KPS,JMS,DJS,LSBBJ,SBZFRQ,SBZFRBM,KPRQ,RKRQ,DEBJ,CSBJ) "
        "values (:CZRQ,:QYNM,:SBH,:XH,:CZYBM,:DJZCLXBM,:CZFPBM,:SSQSRQ,:SSZZRQ,:SBXJRQ,:YYKKRQ,:ZSPMBM,:YSJCBM,"
        ":KXSRLXBM,:DKDJBM,:YSSR,:SBJSJ,:JCXMS,:SL,:KCS,:KJS,:YJS,:YZSJ,:KPS,:JMS,:DJS,:LSBBJ,:SBZFRQ,:SBZFRBM,"
        ":KPRQ,:RKRQ,0,0)");
    // The registration type is looked up locally by zd3 and not taken from the staged row. The
    // lookup replaces the SQL of the shared query, so it has to be finished before run sets the
    // insert. It is empty when the enterprise is not found.
    const QString regType = GetEnterpriseRegType(query, r.zd(3));
    // With "99991231" in zd30 the date is stored as it is but SBZFRBM becomes NULL; with anything
    // else in zd30, SBZFRBM takes zd31.
    const QVariant cancelledBy = r.zd(30) == QLatin1String("99991231") ? QVariant() : QVariant(r.zd(31));
    run(query, sql,
        {{"CZRQ", r.zd(2)},     {"QYNM", r.zd(3)},    {"SBH", r.zd(5)},     {"XH", r.zd(6)},
         {"CZYBM", r.zd(7)},    {"DJZCLXBM", regType}, {"CZFPBM", r.zd(9)}, {"SSQSRQ", r.zd(10)},
         {"SSZZRQ", r.zd(11)},  {"SBXJRQ", r.zd(12)}, {"YYKKRQ", r.zd(13)}, {"ZSPMBM", r.zd(14)},
         {"YSJCBM", r.zd(15)},  {"KXSRLXBM", r.zd(16)}, {"DKDJBM", r.zd(17)}, {"YSSR", r.zd(18)},
         {"SBJSJ", r.zd(19)},   {"JCXMS", r.zd(20)},  {"SL", r.zd(21)},     {"KCS", r.zd(22)},
         {"KJS", r.zd(23)},     {"YJS", r.zd(24)},    {"YZSJ", r.zd(25)},   {"KPS", r.zd(26)},
         {"JMS", r.zd(27)},     {"DJS", r.zd(28)},    {"LSBBJ", r.zd(29)},  {"SBZFRQ", r.zd(30)},
         {"SBZFRBM", cancelledBy}, {"KPRQ", r.zd(32)}, {"RKRQ", r.zd(33)}});
}

// Empty numeric fields are stored as 0, and the two codes FCLXBM and TDDJBM become NULL when they
// are empty or "0". The key fields go in as plain text. The field numbers have gaps: zd8 to zd10
// and zd29 are not used here.
void apply700002(TMySQLQuery &query, const StagedRow &r)
{
    static const QString sql = QStringLiteral(
        "insert into ZS_BDC_FXMNSMX (CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,FCLXBM,KFDTMJ,KSMJ,BQWSMJ,TDDJBM,YSSR,"
        "ZZL,SL,SSKCXS,KCS,YJS,YZSJ,JMS,DJS,CZRQ_ZS,QYNM_ZS,SBH_ZS,XH_ZS,JSBJ,BLBJ,CSBJ) values (:CZRQ,:CZYBM,:SBH,"
        ":XH,:XMLB,:XMNM,:ZSPMBM,:DKDJBM,:FCLXBM,:KFDTMJ,:KSMJ,:BQWSMJ,:TDDJBM,:YSSR,:ZZL,:SL,:SSKCXS,:KCS,:YJS,"
        ":YZSJ,:JMS,:DJS,:CZRQ_ZS,:QYNM_ZS,:SBH_ZS,:XH_ZS,:JSBJ,:BLBJ,0)");
    run(query, sql,
        {{"CZRQ", r.zd(2)},       {"CZYBM", r.zd(3)},      {"SBH", r.zd(4)},        {"XH", r.zd(5)},
         {"XMLB", r.zd(6)},       {"XMNM", r.zd(7)},       {"ZSPMBM", r.zd(11)},    {"DKDJBM", r.zd(12)},
         {"FCLXBM", r.zdOrNull(13)}, {"KFDTMJ", r.zdOr0(14)}, {"KSMJ", r.zdOr0(15)}, {"BQWSMJ", r.zdOr0(16)},
         {"TDDJBM", r.zdOrNull(17)}, {"YSSR", r.zdOr0(18)},  {"ZZL", r.zdOr0(19)},    {"SL", r.zdOr0(20)},
         {"SSKCXS", r.zdOr0(21)},  {"KCS", r.zdOr0(22)},    {"YJS", r.zdOr0(23)},    {"YZSJ", r.zdOr0(24)},
         {"JMS", r.zdOr0(25)},     {"DJS", r.zdOr0(26)},    {"CZRQ_ZS", r.zd(27)},   {"QYNM_ZS", r.zd(28)},
         {"SBH_ZS", r.zd(30)},     {"XH_ZS", r.zd(31)},     {"JSBJ", r.zd(32)},      {"BLBJ", r.zd(33)}});
}

// Writes one row, and a second one to BDC_QTWKPBKYE when the income type in zd17 is "3". Both
// carry the same key fields zd2 to zd6, so the two rows can be matched later.
void apply700003(TMySQLQuery &query, const StagedRow &r)
{
    static const QString sql = QStringLiteral(
        "insert into ZS_BDC_YYS_FB (CZRQ_MX,CZYBM_MX,SBH_MX,XH_MX,XH,XMLB,XMNM,FCNM,XMSRLXBM,JE,FPHM,FPBM,ZGBM,XH_FP) "
        "values (:CZRQ_MX,:CZYBM_MX,:SBH_MX,:XH_MX,:XH,:XMLB,:XMNM,:FCNM,:XMSRLXBM,:JE,:FPHM,:FPBM,:ZGBM,:XH_FP)");
    run(query, sql,
        {{"CZRQ_MX", r.zd(2)}, {"CZYBM_MX", r.zd(3)}, {"SBH_MX", r.zd(4)}, {"XH_MX", r.zd(5)},
         {"XH", r.zd(6)},      {"XMLB", r.zd(7)},     {"XMNM", r.zd(8)},   {"FCNM", r.zd(13)},
         {"XMSRLXBM", r.zd(17)}, {"JE", r.zdOr0(18)}, {"FPHM", r.zd(19)},  {"FPBM", r.zd(20)},
         {"ZGBM", r.zd(21)},   {"XH_FP", r.zd(22)}});
    if (r.zd(17) != QLatin1String("3"))
        return;
    // Income without an invoice stays open as an amount still to invoice.
    static const QString other = QStringLiteral(
        "insert into BDC_QTWKPBKYE (CZRQ_MX,CZYBM_MX,SBH_MX,XH_MX,XH,XMLBBM,XMNM,XMJE,XMYE,ZFRQ,CZYBM_ZFR,CSBJ) "
        "values (:CZRQ_MX,:CZYBM_MX,:SBH_MX,:XH_MX,:XH,:XMLBBM,:XMNM,:XMJE,:XMYE,'99991231',:CZYBM_ZFR,'0')");
    // The amount and the balance both start from zd18: a staged "500" gives XMJE 500 and XMYE 500,
    // an empty field gives 0 in both. The operator is the current one, not one from the staged
    // row.
    run(query, other,
        {{"CZRQ_MX", r.zd(2)}, {"CZYBM_MX", r.zd(3)}, {"SBH_MX", r.zd(4)}, {"XH_MX", r.zd(5)},
         {"XH", r.zd(6)},      {"XMLBBM", r.zd(7)},   {"XMNM", r.zd(8)},   {"XMJE", r.zdOr0(18)},
         {"XMYE", r.zdOr0(18)}, {"CZYBM_ZFR", OperatorId}});
}

// The work-table row the declaration line came from learns its line number.
void markWorkRow(TMySQLQuery &query, const QString &table, const StagedRow &r, int firstKey)
{
    // firstKey is the number of the first of four consecutive fields that hold CZRQ, CZYBM, SBH
    // and XH of the work row; 12 means zd12 to zd15. An empty key field is compared as 0. When no
    // work row matches, the update changes nothing and raises no error.
    run(query,
        QStringLiteral(" update %1 set XH_ZS=:XH_ZS WHERE CZRQ=:CZRQ AND CZYBM=:CZYBM AND SBH=:SBH AND XH=:XH").arg(table),
        {{"XH_ZS", r.zd(6)},
         {"CZRQ", r.zdOr0(firstKey)},
         {"CZYBM", r.zdOr0(firstKey + 1)},
         {"SBH", r.zdOr0(firstKey + 2)},
         {"XH", r.zdOr0(firstKey + 3)}});
}

void apply700004(TMySQLQuery &query, const StagedRow &r)
{
    run(query,
        QStringLiteral("insert into ZS_BDC_JGCMXB (JZXMNM,XH,CLMC,JE,CZRQ,CZYBM,SBH) values "
                       "(:JZXMNM,:XH,:CLMC,:JE,:CZRQ,:CZYBM,:SBH)"),
        {{"JZXMNM", r.zd(2)}, {"XH", r.zd(6)}, {"CLMC", r.zd(7)}, {"JE", r.zdOr0(8)}, {"CZRQ", r.zd(9)},
         {"CZYBM", r.zd(10)}, {"SBH", r.zd(11)}});
    // zd6 is XH in the insert above and XH_ZS here, which ties the work row to the new line.
    markWorkRow(query, QStringLiteral("zs_bdc_jgcmxb_tmp"), r, 12);
}

void apply700005(TMySQLQuery &query, const StagedRow &r)
{
    run(query,
        QStringLiteral("insert into ZS_BDC_SBJKMXB (JZXMNM,XH,FPHM,FPDM,GRSBMC,GRRQ,JE,SYJE,CZRQ,CZYBM,SBH) values "
                       "(:JZXMNM,:XH,:FPHM,:FPDM,:GRSBMC,:GRRQ,:JE,:SYJE,:CZRQ,:CZYBM,:SBH)"),
        {{"JZXMNM", r.zd(2)}, {"XH", r.zd(6)}, {"FPHM", r.zd(7)}, {"FPDM", r.zd(8)}, {"GRSBMC", r.zd(9)},
         {"GRRQ", r.zd(10)}, {"JE", r.zdOr0(11)}, {"CZRQ", r.zd(12)}, {"CZYBM", r.zd(13)}, {"SBH", r.zd(14)},
         {"SYJE", r.zdOr0(15)}});
    // The work row's keys start at 16 here, because zd15 already holds SYJE; they are zd16 to
    // zd19.
    markWorkRow(query, QStringLiteral("zs_bdc_sbjkmxb_tmp"), r, 16);
}

}  // namespace

// Reads the first matching row. It closes the query it is given and replaces its SQL, so a caller
// must be done with any open result on that query.
QString GetEnterpriseRegType(TMySQLQuery &query, const QString &qynm)
{
    query.Close();
    query.SetSQL(QStringLiteral("select DJZCLXBM from BDC_SWDJZB where QYNM=:QYNM"));
    query.SetParam(QStringLiteral("QYNM"), qynm);
    query.Open();
    const QString type = query.IsEmpty() ? QString() : query.Fields(0).AsString();
    query.Close();
    return type;
}

// The order of the steps is the order in which the tables are written. A new record type that
// works row by row needs an apply function and an entry here.
bool ApplyDeclarationUpload(TMySQLQuery &query, QString &message)
{
    using Apply = void (*)(TMySQLQuery &, const StagedRow &);
    static const struct {
        const char *recordType;
        const char *title;
        Apply apply;
    } steps[] = {
        {"700001", "更新征收情况表出错！:", apply700001},
        {"700002", "更新不动产、建筑业分项目纳税明细出错！:", apply700002},
        {"700003", "更新营业税附表出错！:", apply700003},
        {"700004", "更新甲供财明细表出错！:", apply700004},
        {"700005", "更新设备价款明细表出错！:", apply700005},
    };
    // The title is set before each step's read and inserts, so that the handler below can name the
    // step that was running when a DbError came.
    QString title = kOtherError;
    try {
        for (const auto &step : steps) {
            title = QString::fromUtf8(step.title);
            const auto rows = readStaged(query, QString::fromLatin1(step.recordType));
            // No result object counts as no rows of this type, and the next type follows.
            if (!rows)
                continue;
            for (int i = 0; i < rows->rows.size(); ++i)
                step.apply(query, StagedRow(*rows, i));
        }
        // These rows need no conversion, so the server copies zd2 to zd10 straight into the
        // columns in one statement, with JYM empty. It runs last, after the rows of the five other
        // types are in.
        title = QStringLiteral("更新分项目纳税明细附表出错！:");
        run(query,
            QStringLiteral("insert into ZS_BDC_FXMNSMX_FB (CZRQ_MX,CZYBM_MX,SBH_MX,XH_MX,XH,FCLXBM,KCXMBM,MJ,JE,JYM) "
                           "select zd2,zd3,zd4,zd5,zd6,zd7,zd8,zd9,zd10,'' from bdc_sjsc_temp where zd1=:ZD1 order by id"),
            {{"ZD1", QStringLiteral("700052")}});
        query.Close();
        return true;
    } catch (const DbError &e) {
        // A database error gets the title of the running step; the handler after it uses the
        // general title for other exceptions.
        message = title + e.Message();
    } catch (const std::exception &e) {
        message = kOtherError + QString::fromLocal8Bit(e.what());
    }
    return false;
}
