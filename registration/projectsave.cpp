/*
 * Checks, writes and looks up real-estate projects, and converts their amounts between 万元 and
 * yuan. The permit check and the delete refusal only return a text; the write functions do not
 * call them, so the caller has to ask first. Insert and update bind their common columns through
 * one helper, then add the land link if one is due, all within a single RunSaveTransaction. All
 * statements go through the caller's query object, each replacing the one before.
 */
#include "projectsave.h"

#include <cstdlib>

#include "changelog.h"
#include "globals.h"
#include "money.h"
#include "servertime.h"

namespace {

// Turns an empty text into a null value, so that an optional column is cleared instead of holding
// an empty string. Blanks are not trimmed here.
QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The columns both the insert and the update write from the tab.
void bindProjectFields(TMySQLQuery &query, const ProjectInput &in)
{
    query.SetParam(QStringLiteral("BDCXMMC"), in.BDCXMMC);
    query.SetParam(QStringLiteral("XMDZ"), in.XMDZ);
    query.SetParam(QStringLiteral("XMLXBM"), in.XMLXBM);
    query.SetParam(QStringLiteral("XMZTBM"), in.XMZTBM);
    query.SetParam(QStringLiteral("XMLXR"), orNull(in.XMLXR));
    query.SetParam(QStringLiteral("LXRDH"), orNull(in.LXRDH));
    query.SetParam(QStringLiteral("QYNM_KFDW"), in.QYNM_KFDW);
    query.SetParam(QStringLiteral("DWBM_GHXKZ"), in.DWBM_GHXKZ);
    query.SetParam(QStringLiteral("GHXKZHM"), orNull(in.GHXKZHM));
    query.SetParam(QStringLiteral("GHXKZFZRQ"), in.GHXKZFZRQ);
    query.SetParam(QStringLiteral("XMYTBM"), in.XMYTBM);
    query.SetParam(QStringLiteral("CZFPBM"), in.CZFPBM);
    // The two amounts are converted while binding, so a text that is no number throws
    // std::invalid_argument before the statement is executed.
    query.SetParam(QStringLiteral("ZTZ"), WanYuanToAmount(in.ZTZ));
    query.SetParam(QStringLiteral("GCZZJ"), WanYuanToAmount(in.GCZZJ));
    query.SetParam(QStringLiteral("KZSJ"), in.KZSJ);
    query.SetParam(QStringLiteral("YJJGSJ"), in.YJJGSJ);
    query.SetParam(QStringLiteral("YJSFSJ"), in.YJSFSJ);
    query.SetParam(QStringLiteral("DWBM_SSXKZ"), in.DWBM_SSXKZ);
    query.SetParam(QStringLiteral("SSXKZBH"), orNull(in.SSXKZBH));
    query.SetParam(QStringLiteral("XSXKZFZRQ"), in.XSXKZFZRQ);
    query.SetParam(QStringLiteral("JZMJ"), in.JZMJ);
    query.SetParam(QStringLiteral("KSMJ"), in.KSMJ);
    query.SetParam(QStringLiteral("DKFBJ"), in.DKFBJ ? 1 : 0);
    query.SetParam(QStringLiteral("SGTSCDW"), orNull(in.SGTSCDW));
    query.SetParam(QStringLiteral("JLDW"), orNull(in.JLDW));
    // Insert and update both stamp the server's date and the operator, so these columns tell of
    // the latest save, not of the creation.
    query.SetParam(QStringLiteral("CZRQ"), GetServerDate().toInt());
    query.SetParam(QStringLiteral("CZYBM"), OperatorId);
}

// The caller chooses the upload state: 2 with a new project, 0 when the link is added to an
// existing one. An empty parcel area is stored as 0.
void insertLandLink(TMySQLQuery &query, const QString &key, const ProjectInput &in, int CSBJ)
{
    query.SetSQL(QStringLiteral("insert into BDC_BDCTDDYB (BDCXMNM,TDNM,JZMJ,TDMJ,CSBJ,JYM)"
                                "VALUES(:BDCXMNM,:TDNM,:JZMJ,:TDMJ,:CSBJ,:JYM)"));
    query.SetParam(QStringLiteral("BDCXMNM"), key);
    query.SetParam(QStringLiteral("TDNM"), in.TDNM);
    query.SetParam(QStringLiteral("JZMJ"), in.JZMJ);
    query.SetParam(QStringLiteral("TDMJ"), in.TDMJ.isEmpty() ? QStringLiteral("0") : in.TDMJ);
    query.SetParam(QStringLiteral("CSBJ"), CSBJ);
    query.SetParam(QStringLiteral("JYM"), QVariant());
    query.ExecSQL();
}

// The statement passed in must name :BDCXMNM, the one parameter bound here.
bool hasRow(TMySQLQuery &query, const QString &sql, const QString &key)
{
    query.SetSQL(sql);
    query.SetParam(QStringLiteral("BDCXMNM"), key);
    query.Open();
    return !query.IsEmpty();
}

}  // namespace

QString WanYuanToAmount(const QString &wanYuan)
{
    const QString text = wanYuan.trimmed();
    // Empty is settled before parsing and means zero, not an error.
    if (text.isEmpty())
        return QStringLiteral("0.00");
    return Money::parse(text).scaled(10000, 1).toText();
}

QString AmountToWanYuan(const QString &amount)
{
    // yuan in 1/10000 units are 万元 in 1/100000000 units: eight places, exact
    const qint64 units = Money::parseOrZero(amount.trimmed()).units();
    // One 万元 in Money units. For "125000.00" the units are 1250000000: the quotient is 12 and the
    // remainder 50000000, which gives "12.50000000" and, once trimmed, "12.5".
    constexpr qint64 scale = Money::kScale * 10000;
    // The remainder is padded to eight digits to keep its leading zeros: 5 yuan leave 50000, which
    // must read "0.00050000". The signs are dropped here and one is put back at the end.
    QString text = QString::number(std::abs(units / scale)) + QLatin1Char('.')
                   + QString::number(std::abs(units % scale)).rightJustified(8, QLatin1Char('0'));
    // Trimming zeros stops at the decimal point, so "10.00000000" becomes "10." and then "10",
    // never "1".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // The sign comes from the whole amount because the quotient can lose it: -5 yuan divide to 0,
    // yet must show as "-0.0005".
    return units < 0 ? QLatin1Char('-') + text : text;
}

QString CheckPermitTriple(const QString &number, const std::optional<QDate> &date, const QString &issuer,
                          const QString &numberCaption, const QString &dateCaption, const QString &issuerCaption)
{
    // A number or issuer made up only of blanks counts as not given.
    const bool n = !number.trimmed().isEmpty();
    const bool d = date.has_value();
    const bool i = !issuer.trimmed().isEmpty();
    // A permit left out entirely passes. With only the date given, the number is the first one
    // missing and its caption is returned.
    if (!(n || d || i))
        return QString();
    const QString tail = QStringLiteral(" 不能为空！");
    if (!n)
        return numberCaption + tail;
    if (!d)
        return dateCaption + tail;
    if (!i)
        return issuerCaption + tail;
    return QString();
}

// Each later check runs only while no warning has been found, so the operator is told one thing at
// a time, in this order.
QString CheckProjectPermits(const ProjectPermits &p)
{
    QString warning = CheckPermitTriple(p.planningNumber, p.planningDate, p.planningIssuer,
                                        QStringLiteral("规划许可证号码"), QStringLiteral("取 得 时 间"),
                                        QStringLiteral("发 证 机 关"));
    if (warning.isEmpty())
        warning = CheckPermitTriple(p.saleNumber, p.saleDate, p.saleIssuer, QStringLiteral("销售许可证编号"),
                                    QStringLiteral("发 放 时 间"), QStringLiteral("发 放 单 位"));
    // Both dates must be present before they are dereferenced; equal dates pass.
    if (warning.isEmpty() && p.start && p.completion && *p.completion < *p.start)
        warning = QStringLiteral("竣工时间不能小于开工时间！");
    return warning;
}

QString InsertProject(TMySQLQuery &query, const ProjectInput &in)
{
    // The key is checked against the projects themselves: only they can hold it.
    QString key;
    // The key is settled before the transaction starts; while a project already holds the drawn
    // number, another is drawn.
    do {
        key = NewSerialNo(QStringLiteral("01"), 1);
    } while (hasRow(query, QStringLiteral("select 1 from BDC_BDCXMDJB where BDCXMNM=:BDCXMNM"), key));

    RunSaveTransaction(query, [&] {
        // Columns that ProjectInput does not carry are written as literals among the parameters.
        // The two lists match by position, so a new column needs its value at the same place in
        // the second list.
        query.SetSQL(QStringLiteral(
            "insert into BDC_BDCXMDJB(BDCXMNM,BDCXMMC,XMDZ,XMLXBM,XMZTBM,XMLXR,LXRDH,QYNM_KFDW,DWBM_GHXKZ,GHXKZHM,"
            "GHXKZFZRQ,XMYTBM,CZFPBM,ZTZ,GCZZJ,KZSJ,YJJGSJ,YJSFSJ,DWBM_SSXKZ,SSXKZBH,XSXKZFZRQ,JZMJ,KSMJ,XMLYBM,SWJBM,"
            "XMLBBM,XMMBBM,XMMBZZRQ,DKFBJ,ZXRQ,CZYBM_ZXR,SGTSCDW,JLDW,CZRQ,CZYBM,CSBJ,JYM)VALUES(:BDCXMNM,:BDCXMMC,"
            ":XMDZ,:XMLXBM,:XMZTBM,:XMLXR,:LXRDH,:QYNM_KFDW,:DWBM_GHXKZ,:GHXKZHM,:GHXKZFZRQ,:XMYTBM,:CZFPBM,:ZTZ,"
            ":GCZZJ,:KZSJ,:YJJGSJ,:YJSFSJ,:DWBM_SSXKZ,:SSXKZBH,:XSXKZFZRQ,:JZMJ,:KSMJ,0,NULL,100,NULL,99991231,"
            ":DKFBJ,99991231,NULL,:SGTSCDW,:JLDW,:CZRQ,:CZYBM,2,NULL)"));
        query.SetParam(QStringLiteral("BDCXMNM"), key);
        bindProjectFields(query, in);
        query.ExecSQL();
        // The certificate number only decides whether a link is written; it is not stored in the
        // link itself. Being in the same transaction, a failed link takes the project row back
        // with it.
        if (!in.TDSYZBH.trimmed().isEmpty())
            insertLandLink(query, key, in, 2);
    });
    return key;
}

// The upload state CSBJ is not touched here; the change is recorded by the change-log row instead.
void UpdateProject(TMySQLQuery &query, const QString &key, const ProjectInput &in, bool hadLandLink)
{
    RunSaveTransaction(query, [&] {
        query.SetSQL(QStringLiteral(
            "update BDC_BDCXMDJB set BDCXMMC=:BDCXMMC,XMDZ=:XMDZ,XMLXBM=:XMLXBM,XMZTBM=:XMZTBM,XMLXR=:XMLXR,"
            "LXRDH=:LXRDH,QYNM_KFDW=:QYNM_KFDW,DWBM_GHXKZ=:DWBM_GHXKZ,GHXKZHM=:GHXKZHM,GHXKZFZRQ=:GHXKZFZRQ,"
            "XMYTBM=:XMYTBM,CZFPBM=:CZFPBM,ZTZ=:ZTZ,GCZZJ=:GCZZJ,KZSJ=:KZSJ,YJJGSJ=:YJJGSJ,YJSFSJ=:YJSFSJ,"
            "DWBM_SSXKZ=:DWBM_SSXKZ,SSXKZBH=:SSXKZBH,XSXKZFZRQ=:XSXKZFZRQ,JZMJ=:JZMJ,KSMJ=:KSMJ,DKFBJ=:DKFBJ,"
            "SGTSCDW=:SGTSCDW,JLDW=:JLDW,CZRQ=:CZRQ,CZYBM=:CZYBM,JYM=NULL where BDCXMNM=:BDCXMNM"));
        bindProjectFields(query, in);
        query.SetParam(QStringLiteral("BDCXMNM"), key);
        query.ExecSQL();
        // An existing link is neither altered nor removed, even if the certificate number has been
        // emptied. hadLandLink is the caller's word and is not checked against the table.
        if (!hadLandLink && !in.TDSYZBH.trimmed().isEmpty())
            insertLandLink(query, key, in, 0);
        WriteChangeLog(query, QStringLiteral("BDC_BDCXMDJB"), key);
    });
}

QString ProjectDeleteRefusal(TMySQLQuery &query, const QString &key)
{
    // This test is the reverse of the next two: a row must exist. A key that no project has
    // therefore gets this refusal as well.
    if (!hasRow(query, QStringLiteral("SELECT 1 FROM BDC_BDCXMDJB A,BDC_SWDJZB B WHERE A.BDCXMNM=:BDCXMNM AND "
                                      "B.MZHBJ=5 AND A.QYNM_KFDW=B.QYNM"), key))
        return QStringLiteral("开发单位不是本单位不能删除！");
    if (hasRow(query, QStringLiteral("select 1 from BDC_FCDJB where BDCXMNM=:BDCXMNM limit 1"), key))
        return QStringLiteral("不动产项目存在房产，不允许删除！");
    // State 4, the one DeleteProject sets on a project, is left out, so investment projects in
    // that state do not block.
    if (hasRow(query, QStringLiteral("select 1 from BDC_JSXMDJB where BDCXMNM=:BDCXMNM and XMZTBM<>4 limit 1"), key))
        return QStringLiteral("不动产项目存在建设项目，不允许删除！");
    return QString();
}

// Does not repeat the tests of ProjectDeleteRefusal, so the caller must have asked before.
void DeleteProject(TMySQLQuery &query, const QString &key)
{
    RunSaveTransaction(query, [&] {
        query.SetSQL(QStringLiteral("UPDATE BDC_BDCXMDJB SET XMZTBM=4 WHERE BDCXMNM=:BDCXMNM"));
        query.SetParam(QStringLiteral("BDCXMNM"), key);
        query.ExecSQL();
        WriteChangeLog(query, QStringLiteral("BDC_BDCXMDJB"), key);
    });
}

bool RunsOwnProject(const QString &dwsx)
{
    // The length is tested first because at(5) needs six characters. "100001" gives true; "100000"
    // and the shorter "10000" give false.
    return dwsx.size() >= 6 && dwsx.at(0) == QLatin1Char('1') && dwsx.at(5) == QLatin1Char('1');
}

QString FindProjectByTaxKey(TMySQLQuery &query, const QString &taxKey)
{
    // Both values mean that no project is named, so the database is not asked.
    if (taxKey.isEmpty() || taxKey == QStringLiteral("0"))
        return QString();
    // In MySQL concat gives NULL if any part is NULL, so a project lacking one of the three
    // columns cannot match. A key "A,B,C" needs A, B and C in exactly this order.
    query.SetSQL(QStringLiteral("select BDCXMNM from BDC_BDCXMDJB where concat(BDCXMBM_CZRQ_DS,',',BDCXMBM_CZYBM_DS,"
                                "',',BDCXMBM_SBH_DS)=:KEY"));
    query.SetParam(QStringLiteral("KEY"), taxKey);
    query.Open();
    // If several projects match, the first row returned is taken.
    return query.IsEmpty() ? QString() : query.Fields(0).AsString();
}
