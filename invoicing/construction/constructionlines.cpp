/*
 * Supplies the rules behind the invoice line entry: mapping modes and kind buttons to stored
 * codes, comparing line amounts with their base, and turning the total into display texts. Typed
 * amounts go through one tolerant reader, so separators are accepted and unreadable text makes a
 * comparison pass rather than fail. The red-letter check and the agent tax take their figures from
 * the database over the shared select connection, and the functions keep no state between calls.
 */
#include "constructionlines.h"

#include <stdexcept>

#include "datamodule.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "texthelpers.h"

namespace {

// An amount of a cell or box: separators allowed, "" and non-amounts give false.
bool readAmount(const QString &text, Money &out)
{
    return Money::tryParse(RemoveCommas(text).trimmed(), out);
}

}  // namespace

// The editable flag matters only in self mode. Kind 1 is the one for which CheckEntry compares the
// amount with the collection base.
int GetLineKind(int mode, bool collectionBaseEditable)
{
    switch (mode) {
    case kJzModeSelf:
        return collectionBaseEditable ? 1 : 0;
    case kJzModeAgent:
        return 3;
    default:
        return -1;
    }
}

int KindCodeOf(TJzKindButton button)
{
    switch (button) {
    case TJzKindButton::Normal:
        return -1;
    case TJzKindButton::NotInvoicedIncome:
        return 91;
    case TJzKindButton::Audit:
        return 92;
    case TJzKindButton::None:
        break;
    }
    return 0;
}

// Inverse of KindCodeOf; a code outside the three listed, 0 included, gives None.
TJzKindButton KindButtonOf(int kindCode)
{
    switch (kindCode) {
    case -1:
        return TJzKindButton::Normal;
    case 91:
        return TJzKindButton::NotInvoicedIncome;
    case 92:
        return TJzKindButton::Audit;
    default:
        return TJzKindButton::None;
    }
}

QString CheckLineAmountAgainstBase(const QString &je, const QString &pjje)
{
    Money amount, base;
    if (readAmount(je, amount) && readAmount(pjje, base) && amount > base)
        return QStringLiteral("开票金额不能大于总包代征金额！");
    return QString();
}

QString CheckBaseAgainstLineAmount(const QString &pjje, const QString &je)
{
    Money amount, base;
    // Equal amounts pass, and so does a pair with an unreadable side, such as a box still empty.
    if (readAmount(je, amount) && readAmount(pjje, base) && base < amount)
        return QStringLiteral("总包代征金额不能小于开票金额！");
    return QString();
}


QString TotalBoxText(const QString &footer)
{
    Money m;
    // The fixed "0.00" matters to TotalWordsOf, which recognises a zero total by its text.
    if (!readAmount(footer, m) || m.isZero())
        return QStringLiteral("0.00");
    return PlainMoneyText(m);
}

TTotalWords TotalWordsOf(const QString &totalBox)
{
    TTotalWords out;
    const QString text = totalBox.trimmed();
    Money m;
    if (!readAmount(text, m))
        m = Money();
    try {
        out.capital = MoneyToCapital(m);  // also "零" for a total of 0
    } catch (const std::out_of_range &) {
    }
    // A zero total keeps its capital words but leaves grouped unset.
    if (text == QLatin1String("0.00") || text == QLatin1String("0"))
        return out;
    out.grouped = GroupedMoneyText(m);
    return out;
}

Money IssuedAmountOfProjectItem(const QString &project, const QString &item, int kindCode)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    q.SetSQL(QStringLiteral(
        "select cast(ifnull(sum(b.je),0) as decimal(20,4)) as je from fp_bdc_zb a,fp_bdc_pmmx b "
        "where a.fphm=b.fphm and a.fpbm=b.fpbm and a.zgbm=b.zgbm and a.zfbj=0 and a.xmlb=200 "
        "and b.xmnm=:XMNM and b.jsxmbm=:JSXMBM and ifnull(b.kxxzbm,-1)=:KXXZBM and (a.csbj=1 or a.csbj=0)"));
    // A line stored with a null kind counts as -1, the code KindCodeOf gives for Normal. Header
    // and line match on number, code and zgbm together, since the number alone need not identify
    // an invoice.
    q.SetParam(QStringLiteral("XMNM"), project);
    q.SetParam(QStringLiteral("JSXMBM"), item.trimmed());
    q.SetParam(QStringLiteral("KXXZBM"), kindCode);
    q.Open();
    return q.IsEmpty() ? Money() : Money::parseOrZero(q.FieldByName(QStringLiteral("je")).AsString());
}

bool CheckRedLetterLine(const QString &project, const QString &item, const QString &amount, int kindCode)
{
    Money lineAmount;
    if (project.trimmed().isEmpty() || item.trimmed().isEmpty() || !readAmount(amount, lineAmount))
        return true;
    Money issued;
    try {
        issued = IssuedAmountOfProjectItem(project, item, kindCode);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return true;
    }
    // A red-letter line is negative: with 300.00 issued, -300.00 leaves zero and passes, while
    // -500.00 leaves -200.00 and is refused.
    if ((lineAmount + issued).isNegative()) {
        ShowInfo(QStringLiteral("充红金额大于开票金额！"));
        return false;
    }
    return true;
}

Money AgentTaxAmount(const QString &project, const Money &total)
{
    // The total is bound once as a decimal; every formula reads it from there.
    // The server rounds the sum to cents half away from zero.
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // ZS is a main tax row (XH equal to ZSXH) and FS each row of the same template pointing to it,
    // the main row itself included. Formula 1 charges on the main tax already rounded to cents:
    // for V 1000, ZS.SL 0.03 and FS.SL 0.07, 30.00 * 0.07 gives 2.10. An unlisted formula yields
    // null, which the sum skips.
    q.SetSQL(QStringLiteral(
        "SELECT cast(round(ifnull(sum(CASE FS.JSGSBM WHEN 0 THEN T.V*FS.SL WHEN 1 THEN ROUND(T.V*ZS.SL,2)*FS.SL "
        "WHEN 2 THEN T.V*FS.SL WHEN 12 THEN T.V*FS.BL*FS.SL END),0),2) as decimal(20,2)) AS YZSJ "
        "FROM BM_HYMB ZS,BM_HYMB FS,(select cast(:T as decimal(20,4)) as V) T "
        "WHERE ZS.XH=ZS.ZSXH AND ZS.ZSPMBM DIV 10000=102 "
        "AND ZS.MBBM=(SELECT XMMBBM FROM BDC_JZXMDJB A WHERE JZXMNM=:XMNM) "
        "AND ZS.MBBM=FS.MBBM AND ZS.XH=FS.ZSXH"));
    q.SetParam(QStringLiteral("T"), total.toText());
    q.SetParam(QStringLiteral("XMNM"), project);
    q.Open();
    if (q.IsEmpty())
        return Money();
    return Money::parseOrZero(q.FieldByName(QStringLiteral("YZSJ")).AsString());
}
