/*
 * Turns a real-estate invoice into "KEY=value" strings and sends them to the printer through a
 * stored style text. BuildRealEstatePrintItems does the formatting alone and reads no invoice
 * table, so it shows just what the caller put into TRealEstatePrint. PrintInvoice finds the style
 * for the operator, the form kind and the series, lets the operator assign one when the look-up is
 * empty, and then passes style and items to PrintStyleDirect. The small number helpers decide
 * which numeric cells print blank and strip padding zeros.
 */
#include "realestateprint.h"

#include <QRegularExpression>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "printitems.h"
#include "publicfunctions.h"
#include "realestatechecks.h"
#include "tfrmpreview.h"
#include "tfrmpzedit.h"
#include "upublic.h"

namespace realestate {

namespace {

// A decimal number without the zeros a stored DECIMAL adds after its point;
// empty when the text is no number. Any number of decimals: a unit price
// carries six ("8000.004167"), more than an amount holds.
QString plainDecimal(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    QString t = RemoveCommas(text).trimmed();
    if (!number.match(t).hasMatch())
        return QString();
    // Zeros are cut only behind a point: "120.5000" becomes "120.5" and "100.00" becomes "100",
    // while "100" keeps its zeros.
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    // Text such as ".00" is cut down to nothing and "-.0" to a lone sign; both stand for zero.
    if (t.isEmpty() || t == QLatin1String("-"))
        return QStringLiteral("0");
    return t;
}

// Looks for a digit 1 to 9 instead of parsing, so the number of decimals does not matter. Text
// that is no number has an empty plain form and counts as zero too, which makes the item print
// blank.
bool isZeroText(const QString &text)
{
    static const QRegularExpression digit(QStringLiteral("[1-9]"));
    return !plainDecimal(text).contains(digit);
}

// An area or unit price as typed, without the zeros a stored DECIMAL adds.
QString numberText(const QString &text)
{
    const QString plain = plainDecimal(text);
    return plain.isEmpty() ? text.trimmed() : plain;
}

}  // namespace

QStringList BuildRealEstatePrintItems(const TRealEstatePrint &p)
{
    QStringList items;
    const auto add = [&items](const QString &key, const QString &value) { items << key + QLatin1Char('=') + value; };
    add(QStringLiteral("KPRQ"), p.date);
    add(QStringLiteral("HM"), p.number);
    add(QStringLiteral("ZG"), p.code);
    add(QStringLiteral("FKFMC"), p.payerNames);
    add(QStringLiteral("NSRSBH_FKF"), p.payerIds);
    add(QStringLiteral("SKFMC"), p.payeeNames);
    add(QStringLiteral("NSRSBH_SKF"), p.payeeIds);
    add(QStringLiteral("DXJE"), p.capital);
    add(QStringLiteral("XXJE"), p.total);
    // The tax and the receipt numbers are items of modes 1 and 3 only; in other modes the keys are
    // absent, not empty.
    if (p.mode == 1 || p.mode == 3) {
        add(QStringLiteral("SE"), p.tax);
        QStringList numbers;
        for (const TSpinfo &r : p.receipts)
            numbers << r.SPH.trimmed();
        add(QStringLiteral("SPHM"), numbers.join(QLatin1Char(',')));
    }
    add(QStringLiteral("ZGSWJGMCAndHM"), GetCompetentTaxOfficeName());
    QString payerList;
    // A single payer is not repeated in the remark. From two on, each adds a name and a
    // certificate number; an enterprise adds two empty entries, so the commas still count two
    // fields per payer.
    if (p.payers.size() >= 2) {
        QStringList parts;
        for (const Tjyfinfo &payer : p.payers) {
            parts << (payer.isPerson() ? payer.XM : QString());
            parts << (payer.isPerson() ? payer.ZJH : QString());
        }
        payerList = parts.join(QLatin1Char(','));
    }
    add(QStringLiteral("BZ"), p.remark + QStringLiteral("  ") + payerList);
    add(QStringLiteral("KPR"), OperatorName);
    add(QStringLiteral("KPDW"), UnitInfo.QYMC);
    for (int i = 0; i < p.lines.size(); ++i) {
        const TInvoiceLine &l = p.lines.at(i);
        const int n = i + 1;
        add(LineItemKey(QStringLiteral("BDCXMMC"), n), l.projectName);
        add(LineItemKey(QStringLiteral("LPH"), n), l.house);
        QString area;
        if (!isZeroText(l.mj))
            area = (l.mjlxsx.trimmed() == QLatin1String("1") ? QStringLiteral("建筑面积 ") : QStringLiteral("套内面积 "))
                   + numberText(l.mj);
        add(LineItemKey(QStringLiteral("MJ"), n), area);
        add(LineItemKey(QStringLiteral("DJ"), n), isZeroText(l.dj) ? QString() : numberText(l.dj));
        add(LineItemKey(QStringLiteral("JE"), n),
            isZeroText(l.je) ? QString() : PlainMoneyText(Money::parseOrZero(RemoveCommas(l.je).trimmed())));
        add(LineItemKey(QStringLiteral("KXXZ"), n), l.kxxz);
    }
    return items;
}

int PrintInvoice(const TRealEstatePrint &print, const QString &pjbm, const QString &zgbm, const QString &pjmc)
{
    QString styleText;
    int found = 0;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // The style hangs on the operator as well as on kind and series, so two operators can
        // print the same form differently.
        q.SetSQL(QStringLiteral("select a.* from BM_DYSY a, BM_CZYDYGSDYB b where a.DYSYBM=b.DYSYBM and b.PJBM=:PJBM "
                                "and b.PJZGBM=:ZGBM and b.PJLXBM=1 and b.CZYBM=:CZYBM and b.QYBJ=1"));
        q.SetParam(QStringLiteral("PJBM"), pjbm.trimmed().toLongLong());
        q.SetParam(QStringLiteral("ZGBM"), zgbm.trimmed().toLongLong());
        q.SetParam(QStringLiteral("CZYBM"), OperatorId.trimmed().toLongLong());
        q.Open();
        found = q.RecordCount();
        if (found == 0) {
            ui::Message ask;
            ask.caption = QStringLiteral("系统提示");
            ask.text = QStringLiteral("没有关联的打印样式,是否现在关联打印样式?");
            ask.icon = ui::Icon::Information;
            ask.buttons = ui::Buttons::YesNo;
            if (ui::showMessage(ask) != ui::Answer::Yes)
                return 0;
            QString code;
            // The assignment hands back the chosen style's code, and the style is then read by
            // that code, not through the first join again.
            if (!SelectPrintStyle(pjbm, pjmc, zgbm, QStringLiteral("1"), code)) {
                ShowInfo(QStringLiteral("没有关联的打印样式，无法打印！"));
                return 0;
            }
            q.SetSQL(QStringLiteral("select * from BM_DYSY where DYSYBM=:DYSYBM"));
            q.SetParam(QStringLiteral("DYSYBM"), code.trimmed().toLongLong());
            q.Open();
            found = q.RecordCount();
            // A code without a style row ends here, before any field is read from an empty result.
            if (found == 0) {
                ShowInfo(QStringLiteral("关联的打印样式不正确，无法打印！"));
                return 0;
            }
        }
        q.First();
        styleText = q.FieldByName(QStringLiteral("DYSYNR")).AsString();
        PrintStyleDirect(styleText, BuildRealEstatePrintItems(print));
        // The row count is at least 1 here, which gives the caller its "printed" answer.
        return found;
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    } catch (const std::exception &e) {
        // A printer that fails leaves the invoice saved and unprinted: the
        // caller offers the reprint.
        ShowWarning(QStringLiteral("发生错误:") + QString::fromUtf8(e.what()));
    }
    return 0;
}

}  // namespace realestate
