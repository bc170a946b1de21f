/*
 * Reads from the unit database what a tax receipt is filled from: the payer, the projects and
 * templates it can be charged by, and the lines of the chosen template. It also answers whether
 * the issuing period and a typed number allow a receipt. Most statements go through openBound, for
 * which a failed statement and an empty result look alike. ReadTemplateRows opens its query itself
 * because its callers are told the two apart. No result is kept between calls.
 */
#include "taxreceiptdata.h"

#include <QDate>
#include <QRegularExpression>

#include "datamodule.h"
#include "globals.h"
#include "publicfunctions.h"
#include "sysparams.h"

namespace {


// Opens sql with the values bound; the record count (0 after a shown error).
int openBound(TMySQLQuery &q, const QString &sql, const QList<std::pair<QString, QVariant>> &values)
{
    // Callers pass the same query object for one statement after another, so the earlier result is
    // closed before the text is replaced.
    q.Close();
    q.SetSQL(sql);
    for (const auto &[name, value] : values)
        q.SetParam(name, value);
    return OpenSql(q, sql);
}

// Adds to what out already holds, so the order of the calls is the order of the choices. Without
// code2Field the third part stays empty.
void appendChoices(QList<TemplateChoice> &out, TMySQLQuery &q, const QString &textField, const QString &codeField,
                   const QString &code2Field = QString())
{
    for (q.First(); !q.Eof(); q.Next())
        out.append({q.FieldByName(textField).AsString(), q.FieldByName(codeField).AsString(),
                    code2Field.isEmpty() ? QString() : q.FieldByName(code2Field).AsString()});
}

// The templates a setting names, bound one code at a time.
void appendSettingTemplates(QList<TemplateChoice> &out, const QString &setting)
{
    // No codes means no statement at all, since an empty "in ( )" is a syntax error in MySQL.
    const QList<qint64> codes = ParseTemplateCodeList(setting);
    if (codes.isEmpty())
        return;
    QStringList names;
    QList<std::pair<QString, QVariant>> values;
    // Codes 3 and 5 put ":C0,:C1" into the text and bind C0 = 3 and C1 = 5; the colon belongs to
    // the text only.
    for (int i = 0; i < codes.size(); ++i) {
        names << QStringLiteral(":C%1").arg(i);
        values.append({QStringLiteral("C%1").arg(i), codes.at(i)});
    }
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    if (openBound(q, QStringLiteral("select xmmbbm,xmmb from bdc_xmmbdyb where xmmbbm in ( %1 ) ").arg(names.join(u',')),
                  values) > 0)
        appendChoices(out, q, QStringLiteral("xmmb"), QStringLiteral("xmmbbm"));
}

void appendIndustries(QList<TemplateChoice> &out)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // XMMBBM is 0 in each of these rows and could not tell them apart, so the choice carries HYBM
    // as its code.
    if (openBound(q, QStringLiteral("Select a.XMMB, a.HYBM,a.XMMBBM  From BDC_XMMBDYB a  where a.HYBM <> 0  and a.XMMBBM = 0  "),
                  {}) > 0)
        appendChoices(out, q, QStringLiteral("XMMB"), QStringLiteral("HYBM"));
}

}  // namespace

QList<qint64> ParseTemplateCodeList(const QString &setting)
{
    const QString text = setting.trimmed();
    // "0" has to be caught before the parsing, which would accept it as a list of one code. Inside
    // a longer list a 0 is kept.
    if (text.isEmpty() || text == QLatin1String("0"))
        return {};
    QList<qint64> codes;
    for (const QString &part : text.split(u',')) {
        bool ok = false;
        const qint64 code = part.trimmed().toLongLong(&ok);
        // One bad part empties the whole list: "3,,5" fails on its middle part and gives nothing,
        // not 3 and 5. Blanks around a number do no harm.
        if (!ok)
            return {};
        codes << code;
    }
    return codes;
}

// With a limit of 0, IssuingPeriodAllows still accepts lines dated on the window's own day but
// none that are a day older.
int IssuingDaysLimit(const QString &setting)
{
    bool ok = false;
    const int days = setting.trimmed().toInt(&ok);
    return ok ? days : 0;
}

bool ReadReceiptPayer(const QString &QYNM, ReceiptPayer &payer)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // The left join keeps a payer whose DJZCLXBM has no row in BM_QYZCLX. When nothing is found,
    // payer is left as it was.
    if (openBound(q, QStringLiteral("select a.*, b.ZCLX  from BDC_SWDJZB   a  left join BM_QYZCLX b on a.DJZCLXBM  = b.ZCLXBM "
                                    "where a.QYNM = :QYNM"),
                  {{QStringLiteral("QYNM"), QYNM}}) == 0)
        return false;
    auto f = [&q](const char *name) { return q.FieldByName(QLatin1String(name)).AsString(); };
    payer.QYNM = f("QYNM");
    payer.DYQYNM = f("DYQYNM");
    payer.NSRSBH = f("NSRSBH");
    payer.QYMC = f("QYMC");
    payer.DZ = f("DZ");
    payer.ZCLX = f("ZCLX");
    payer.DJZCLXBM = f("DJZCLXBM");
    payer.CZFPBM = f("CZFPBM");
    payer.MZHBJ = f("MZHBJ");
    payer.DEQYBJ = q.FieldByName(QStringLiteral("DEQYBJ")).AsInteger();
    return true;
}

QList<TemplateChoice> PayerTemplateChoices(const ReceiptPayer &payer)
{
    QList<TemplateChoice> out;
    const QString templates = GetSysParam(200, QStringLiteral("2sfxnxmbh"));
    // MZHBJ is compared as text and splits the payers three ways: "1" ends here without looking
    // for projects, "2" gets projects and industries, any other value gets projects and perhaps
    // the registered tax kinds.
    if (payer.MZHBJ == QLatin1String("1")) {
        appendIndustries(out);
        appendSettingTemplates(out, GetSysParam(600, QStringLiteral("lxgcxmszmb")));
        appendSettingTemplates(out, templates);
        return out;
    }
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    const QList<std::pair<QString, QVariant>> key{{QStringLiteral("QYNM"), payer.QYNM}};
    // Only projects that are their own JZXMNM_SJ are taken; those of GCLXBM 3 under another
    // project belong to SubContractChoices.
    if (openBound(q, QStringLiteral("select  distinct  XMMBBM ,JZXMMC,CZFPBM  from BDC_JZXMDJB  where  CSBJ = 0 and GCLXBM <> 3  "
                                    "and JZXMNM = JZXMNM_SJ and QYNM_SGDW = :QYNM"),
                  key) > 0)
        appendChoices(out, q, QStringLiteral("JZXMMC"), QStringLiteral("XMMBBM"));
    if (openBound(q, QStringLiteral("select  distinct  XMMBBM ,BDCXMMC,CZFPBM  from BDC_BDCXMDJB  where  CSBJ = 0 and  QYNM_KFDW = :QYNM"),
                  key) > 0)
        appendChoices(out, q, QStringLiteral("BDCXMMC"), QStringLiteral("XMMBBM"));
    appendSettingTemplates(out, templates);
    if (payer.MZHBJ != QLatin1String("2")) {
        // A count returns one row even when it counts nothing, so the record count only shows that
        // the statement ran and n must be tested as well. DYQYNM is the same key that
        // ReadTemplateRows later binds for this choice.
        if (openBound(q, QStringLiteral("select count(*) as n from DJ_SZDJB where DZBM = :DZBM"),
                      {{QStringLiteral("DZBM"), payer.DYQYNM}}) > 0
            && q.FieldByName(QStringLiteral("n")).AsInteger() > 0)
            out.append({QStringLiteral("企业登记税种"), kRegisteredKindsTemplate, QString()});
    } else {
        appendIndustries(out);
    }
    return out;
}

// The JZXMNM kept as code2 is the key PrimeProjectOf needs to find the project above.
QList<TemplateChoice> SubContractChoices(const QString &QYNM)
{
    QList<TemplateChoice> out;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    if (openBound(q, QStringLiteral("Select a.JZXMMC,a.JZXMNM,a.XMMBBM,a.CZFPBM  From BDC_JZXMDJB a where a.CSBJ = 0 and "
                                    "a.GCLXBM  = 3  and  a.JZXMNM_SJ <> a.JZXMNM  and a.QYNM_SGDW = :QYNM"),
                  {{QStringLiteral("QYNM"), QYNM}}) > 0)
        appendChoices(out, q, QStringLiteral("JZXMMC"), QStringLiteral("XMMBBM"), QStringLiteral("JZXMNM"));
    return out;
}

QString SubContractorPickSql()
{
    // The project table is joined to itself, s being the sub-contract and p the prime project it
    // points to. The caller has to bind OWNQYNM.
    return QStringLiteral(
        "select a.*, b.ZCLX from BDC_SWDJZB a left join BM_QYZCLX b on a.DJZCLXBM = b.ZCLXBM "
        "where a.QYNM in (select s.QYNM_SGDW from BDC_JZXMDJB s, BDC_JZXMDJB p where s.GCLXBM = 3 "
        "and s.JZXMNM_SJ = p.JZXMNM and p.GCLXBM = 1 and p.QYNM_SGDW = :OWNQYNM)");
}

bool ReadTemplateRows(const QString &code, const QString &DYQYNM, QList<TaxTemplateRow> &rows)
{
    // Cleared before anything can fail, so the rows of an earlier template never survive an error.
    rows.clear();
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    QString sql;
    QList<std::pair<QString, QVariant>> values;
    if (code == kRegisteredKindsTemplate) {
        sql = QStringLiteral(
            "select d.XH, d.XH_ZS as ZSXH, '0' as FSXH, d.JSGSBM, d.DFJSBJ, d.ZSPMBM as SMBM, p.ZSPM as SMMC, p.SZBM, "
            "k.ZSPM as SZMC, d.SL, null as BL, d.YSJCBM from DJ_SZDJB d left join BM_ZSPM p on p.ZSPMBM = d.ZSPMBM "
            "left join BM_ZSPM k on k.ZSPMBM = p.SZBM where d.DZBM = :DZBM order by cast(d.XH as signed)");
        values.append({QStringLiteral("DZBM"), DYQYNM});
    } else {
        sql = QStringLiteral(
            "select h.XH, h.ZSXH, h.FSXH, h.JSGSBM, h.DFJSBJ, h.ZSPMBM as SMBM, p.ZSPM as SMMC, p.SZBM, "
            "k.ZSPM as SZMC, h.SL, h.BL, h.YSJCBM from BM_HYMB h left join BM_ZSPM p on p.ZSPMBM = h.ZSPMBM "
            "left join BM_ZSPM k on k.ZSPMBM = p.SZBM where h.MBBM = :MBBM order by cast(h.XH as signed)");
        values.append({QStringLiteral("MBBM"), code.isEmpty() ? QStringLiteral("0") : code});
    }
    q.Close();
    q.SetSQL(sql);
    for (const auto &[name, value] : values)
        q.SetParam(name, value);
    // An empty template returns true with no rows, while a failed statement returns false;
    // openBound would give 0 for both.
    try {
        q.Open();
    } catch (const DbError &e) {
        ShowWarning(SqlErrorText(e));
        return false;
    }
    for (q.First(); !q.Eof(); q.Next()) {
        auto f = [&q](const char *name) { return q.FieldByName(QLatin1String(name)).AsString(); };
        TaxTemplateRow r;
        r.XH = f("XH");
        r.ZSXH = f("ZSXH");
        r.FSXH = f("FSXH");
        r.JSGSBM = f("JSGSBM").toInt();
        r.DFJSBJ = f("DFJSBJ").toInt();
        r.SMBM = f("SMBM");
        r.SMMC = f("SMMC");
        r.SZBM = f("SZBM");
        r.SZMC = f("SZMC");
        // The outcome of the parsing is not tested, so a row without a rate stays in the list. BL
        // is null for every registered tax kind.
        Rate::tryParse(f("SL"), r.SL);
        Rate::tryParse(f("BL"), r.BL);
        r.YSJCBM = f("YSJCBM");
        rows << r;
    }
    return true;
}

QString PrimeProjectOf(const QString &JZXMNM)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    if (openBound(q, QStringLiteral(" select JZXMNM_SJ from BDC_JZXMDJB where JZXMNM = :JZXMNM"),
                  {{QStringLiteral("JZXMNM"), JZXMNM}}) == 0)
        return QStringLiteral("0");
    const QString prime = q.FieldByName(QStringLiteral("JZXMNM_SJ")).AsString().trimmed();
    return prime.isEmpty() ? QStringLiteral("0") : prime;
}

bool IssuingPeriodAllows(int windowDate, int earliestUnsent, int limitDays)
{
    // From 20240301 to 20240311 is 10 days: allowed with a limit of 10, refused with 9. A date
    // whose conversion throws counts as refused.
    try {
        return IntToDate(earliestUnsent).daysTo(IntToDate(windowDate)) <= limitDays;
    } catch (const std::exception &) {
        return false;
    }
}

bool IssuingPeriodAllows(int windowDate)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    int earliest = windowDate;
    // min() yields one row even when no line matches, and its value is then null. Without the null
    // test the window's date would be replaced by a date that does not exist.
    if (openBound(q, QStringLiteral(" select min(a.KPRQ) as ZZKPRQ from BDC_KJBGB a,bdc_kp j   where a.CSBJ = 2 and a.sph = j.sph "
                                    "and a.pzbm = j.pzbm and a.zgbm = j.zgbm and  a.xh = j.KPXH and j.ZT =0"),
                  {}) > 0
        && !q.FieldByName(QStringLiteral("ZZKPRQ")).IsNull())
        earliest = q.FieldByName(QStringLiteral("ZZKPRQ")).AsInteger();
    return IssuingPeriodAllows(windowDate, earliest, IssuingDaysLimit(GetSysParam(100, QStringLiteral("jzydkdjpzyxkjzq"))));
}

ReceiptNumberState CheckReceiptNumber(const QString &operatorId, const QString &PJBM, const QString &number,
                                      QString &ZGBM, QString &PJZGMC)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // Both ends of a segment belong to it. The segment also supplies the ZGBM that the second
    // query needs, so this lookup comes first; ZGBM and PJZGMC are filled for an issued number too
    // and left alone for NoSegment.
    if (openBound(q, QStringLiteral("select a.ZGBM,b.PJZGMC from BDC_PJDT a,BM_PZZGB b where a.PJLX = 2 and  a.KPYBM = :KPYBM "
                                    "and a.PJBM = :PJBM and :SPH between a.QSHM and a.ZZHM  and a.ZGBM =b.PJZGBM and   "
                                    "a.PJBM = b.PJBM and a.PJLX = b.PJLXBM "),
                  {{QStringLiteral("KPYBM"), operatorId}, {QStringLiteral("PJBM"), PJBM}, {QStringLiteral("SPH"), number.toLongLong()}}) == 0)
        return ReceiptNumberState::NoSegment;
    ZGBM = q.FieldByName(QStringLiteral("ZGBM")).AsString();
    PJZGMC = q.FieldByName(QStringLiteral("PJZGMC")).AsString();
    if (openBound(q, QStringLiteral("Select SPH From BDC_KP Where SPH=:SPH And PZBM=:PZBM And ZGBM=:ZGBM"),
                  {{QStringLiteral("SPH"), number.toLongLong()}, {QStringLiteral("PZBM"), PJBM}, {QStringLiteral("ZGBM"), ZGBM}}) > 0)
        return ReceiptNumberState::Issued;
    return ReceiptNumberState::Free;
}
