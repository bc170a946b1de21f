/*
 * Supplies the queries, entry rules and display helpers that project ledger windows share. The
 * list queries put the same enterprise condition into their SQL and bind user values as
 * parameters; each closes the query, sets its text and leaves it open for the caller to read. The
 * entry check separates a pure rule, which takes the time as an argument, from a wrapper that
 * fetches the setting and server clock and shows the refusal.
 */
#include "projectledger.h"

#include <stdexcept>

#include <QComboBox>
#include <QTableWidgetItem>

#include "dictionary.h"
#include "messages.h"
#include "money.h"
#include "projectsave.h"
#include "selectlist.h"
#include "servertime.h"
#include "sysparams.h"
#include "tepdatetimepickerfornull.h"

// The text starts with " and", so the caller's statement must already have a where condition. A
// setting of "5,1,2" gives "MZHBJ in (5,1,2)"; an unknown one gives "in (NULL)", which SQL never
// treats as true. The column name is pasted in as it is and must not come from input.
QString EnterpriseKindCondition(const QString &enterpriseColumn)
{
    // The list enters the statement only as one of the two lists the unit
    // setting can yield; anything else matches no enterprise.
    QString kinds = QStringLiteral("NULL");
    for (const char *known : {"4,2,1", "5,1,2"})
        if (MzhbjFilterList.trimmed() == QLatin1String(known))
            kinds = QLatin1String(known);
    return QStringLiteral(" and ( EXISTS (select 1 from bdc_swdjzb where ") + enterpriseColumn
           + QStringLiteral("=QYNM and MZHBJ in (") + kinds + QStringLiteral(")))");
}

// The setting is tested before the date, so an unusable number of days is reported even when the
// registration date is unreadable too.
QString SupplementaryWindowRefusal(const QString &projectCzrq, const QString &days, const QDateTime &now)
{
    bool ok = false;
    const int count = days.toInt(&ok);
    if (!ok)
        return QStringLiteral("系统权限补录周期无效！");
    const QString late = QStringLiteral("当前时间超过补录周期！不允许补录！");
    QDate start;
    try {
        start = StrToDateCompact(projectCzrq.trimmed());
    } catch (const std::invalid_argument &) {
        return late;
    }
    // Registered on 20240301 with 10 days, the limit is 11 March 00:00: that exact moment is still
    // allowed, a second later is not. With 0 days the limit is the start of the registration day
    // itself.
    const QDateTime limit(start.addDays(count), QTime(0, 0));
    if (!now.isValid() || now > limit)
        return late;
    return {};
}

// Uses the server's clock, so a wrong date on the workstation does not move the limit.
bool CheckSupplementaryWindow(const TDynamicString &projectRow)
{
    QString czrq;
    GetNamedValue(QStringLiteral("CZRQ"), projectRow, czrq);
    const QString days = GetSysParam(QStringLiteral("700"), QStringLiteral("blzq"));
    const QString refusal = SupplementaryWindowRefusal(czrq, days, GetServerNow());
    if (refusal.isEmpty())
        return true;
    ShowWarning(refusal);
    return false;
}

QString WanYuanText(const QString &amount)
{
    Money value;
    if (amount.trimmed().isEmpty() || !Money::tryParse(amount.trimmed(), value))
        return {};
    return AmountToWanYuan(amount);
}

void OpenLedgerProjects(TMySQLQuery &query, const QString &projectKey)
{
    query.Close();
    query.SetSQL(QStringLiteral("select BDCXMMC,BDCXMNM,CSBJ from BDC_BDCXMDJB where CSBJ in (0,1,2) and xmztbm<>4")
                 + EnterpriseKindCondition(QStringLiteral("QYNM_KFDW"))
                 + (projectKey.isEmpty() ? QString() : QStringLiteral(" and BDCXMNM=:BDCXMNM"))
                 + QStringLiteral(" order by BDCXMMC"));
    // Bound under the same test that adds the placeholder, so statement and parameters stay in
    // step.
    if (!projectKey.isEmpty())
        query.SetParam(QStringLiteral("BDCXMNM"), projectKey);
    query.Open();
}

void SearchLedgerProjects(TMySQLQuery &query, const QString &text)
{
    query.Close();
    query.SetSQL(QStringLiteral("select BDCXMMC,BDCXMNM,CSBJ from BDC_BDCXMDJB where CSBJ in (0,2)") + EnterpriseKindCondition(QStringLiteral("QYNM_KFDW"))
                 + QStringLiteral(" and BDCXMMC like :BDCXMMC order by BDCXMMC"));
    query.SetParam(QStringLiteral("BDCXMMC"), LikeContainsPattern(text));
    query.Open();
}

// The joins are inner ones: a work whose builder or state code has no match is missing from the
// result.
void OpenProjectWorks(TMySQLQuery &query, const QString &projectKey)
{
    query.Close();
    query.SetSQL(QStringLiteral(
        "select a.*,b.QYID,b.NSRSBH,b.QYMC,c.XMZT from BDC_JZXMDJB as a,BDC_SWDJZB as b,BM_XMZT as c where JSXMNM in "
        "(select DISTINCT JSXMNM from BDC_JSXMDJB where BDCXMNM=:BDCXMNM) and a.QYNM_SGDW=b.QYNM and "
        "a.XMZTBM=c.XMZTBM order by JZXMMC"));
    query.SetParam(QStringLiteral("BDCXMNM"), projectKey);
    query.Open();
}

namespace ledger {

QString named(const TDynamicString &row, const char *name)
{
    QString value;
    GetNamedValue(QLatin1String(name), row, value);
    return value;
}

// Both lists must hold their items in the same order, since one index drives both. A blank code
// goes straight to -1, so it cannot match an empty item.
void selectByCode(QComboBox *nameCombo, QComboBox *codeCombo, const QString &code)
{
    const int index = code.trimmed().isEmpty() ? -1 : codeCombo->findText(code.trimmed());
    nameCombo->setCurrentIndex(index);
    codeCombo->setCurrentIndex(index);
}

void showDate(TepDateTimePickerForNull *box, const QString &value)
{
    try {
        SetNullDatePicker(box, value);
    } catch (const std::invalid_argument &) {
        box->setDate(QDate::currentDate());
        // Unticked after the date is set, so the box ends up showing no value.
        box->setChecked(false);
    }
}

// The caller owns the new item until it hands it to a table with setItem.
QTableWidgetItem *cell(const QString &text, Qt::Alignment align)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    return item;
}

}  // namespace ledger
