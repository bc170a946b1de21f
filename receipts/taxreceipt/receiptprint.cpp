/*
 * Puts receipts and vouchers on paper: a print style is looked up, the paper is flattened into
 * NAME=value strings, and both go to a replaceable print function. The print button enters through
 * btnPrintClick, which picks the paper; PrintReceipt then finds the style, prints and shows the
 * outcome. Papers waiting in the window's UnprintedPapers leave that list one by one as they
 * print. The outcome of a print passes through reportoutput's last-outcome state, so it must be
 * read before the next paper clears it.
 */
#include "receiptprint.h"

#include <QLineEdit>

#include "ui_tfrmspkj_spkjke.h"

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "printitems.h"
#include "publicfunctions.h"
#include "receiptissue.h"
#include "tfrmpreview.h"
#include "tfrmpzedit.h"
#include "tfrmspkj_spkjke.h"

namespace {

// Takes whole digits with an optional minus and no decimal point. The sign is set aside first so
// that "-123456" becomes "-123,456" and not "-,123,456".
QString groupDigits(const QString &whole)
{
    QString digits = whole;
    QString sign;
    if (digits.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        digits.remove(0, 1);
    }
    // Working from the right keeps the positions still to come valid: "1234567" gets commas at 4
    // and then 1, giving "1,234,567". Stopping at 0 keeps a comma from leading "123".
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return sign + digits;
}

// The style text of the first row, false when there is none.
bool styleOf(TMySQLQuery &q, const QString &sql, QString &styleText)
{
    if (OpenSql(q, sql) == 0)
        return false;
    styleText = q.FieldByName(QStringLiteral("DYSYNR")).AsString();
    return true;
}

}  // namespace

QString GroupedRateText(const Rate &rate)
{
    const QString plain = RateText(rate);
    const int point = int(plain.indexOf(QLatin1Char('.')));
    // Only the part before the point is grouped; the point and the decimals are appended
    // unchanged, so "1234.5678" becomes "1,234.5678".
    return point < 0 ? groupDigits(plain) : groupDigits(plain.left(point)) + plain.mid(point);
}

// The caller supplies printDate because the paper keeps no issue date of its own. Header items
// come first, then eight items for each line.
QStringList BuildReceiptItemList(const ReceiptPaper &paper, const QString &printDate)
{
    QStringList items{
        QStringLiteral("SPH=") + QStringLiteral("%1").arg(paper.number, 10, 10, QLatin1Char('0')),
        QStringLiteral("ZCLX=") + paper.ZCLX,
        QStringLiteral("KPRQ=") + printDate,
        QStringLiteral("ZSJGMC=") + paper.ZSJGMC,
        QStringLiteral("NSRSBH=") + paper.NSRSBH,
        QStringLiteral("NSRMC=") + paper.NSRMC,
        QStringLiteral("ADDR=") + paper.ADDR,
        QStringLiteral("ZBNSRSBH=") + UnitInfo.LocalTaxCode,
        QStringLiteral("ZBNSRMC=") + UnitInfo.QYMC,
        QStringLiteral("ZBADDR =") + UnitInfo.DZ,
        QStringLiteral("DXJE=") + TotalInWords(paper.totalYZSJ),
        QStringLiteral("XXJE=") + PlainMoneyText(paper.totalYZSJ),
        QStringLiteral("ZGSWJGMC=") + UnitInfo.TaxOfficeName,
        QStringLiteral("KPDW=") + UnitInfo.QYMC,
        QStringLiteral("KPR=") + OperatorName,
        QStringLiteral("BZ=") + paper.BZ,
    };
    const QString period = paper.periodBegin.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-')
                           + paper.periodEnd.toString(QStringLiteral("yyyyMMdd"));
    int n = 0;
    for (const TaxLine &l : paper.lines) {
        ++n;
        // Line numbers start at 1 because n is raised before the key is built. n is captured by
        // value, so the lambda must be made anew for each line.
        auto key = [n](const char *prefix) { return LineItemKey(QLatin1String(prefix), n) + QLatin1Char('='); };
        // A line without a YSSR value prints as a zero amount instead of dropping the item.
        items << key("SZBM") + l.SZBM << key("SZMC") + l.SZMC << key("SMMC") + l.SMMC
              << key("JSJE") + GroupedMoneyText(l.YSSR.value_or(Money())) << key("SL") + GroupedRateText(l.SL)
              << key("YJS") + GroupedMoneyText(l.KJS) << key("YNSE") + GroupedMoneyText(l.YZSJ)
              << key("SKSSSQ") + period;
    }
    return items;
}

// True means styleText holds a printable style. On false the operator has already declined or been
// told why, so callers add no message of their own.
bool FindReceiptStyle(const QString &PJBM, const QString &ZGBM, const QString &kindName, bool voucher,
                      QString &styleText)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    QString sql;
    if (voucher) {
        sql = QStringLiteral(" Select a.* from BM_DYSY  a  Where a.DYSYBM = :DYSYBM ");
        q.SetSQL(sql);
        q.SetParam(QStringLiteral("DYSYBM"), kVoucherPrintStyle);
    } else {
        // A receipt's style is bound to the operator, form kind and series together, so two
        // operators may print the same kind with different styles.
        sql = QStringLiteral(" SELECT a.*  from BM_DYSY  a,BM_CZYDYGSDYB  b Where a.DYSYBM = b.DYSYBM   and b.PJBM= :PJBM "
                             "and b.PJZGBM = :ZGBM and b.PJLXBM = 2  and b.CZYBM = :CZYBM and b.QYBJ = 1");
        q.SetSQL(sql);
        q.SetParam(QStringLiteral("PJBM"), PJBM.toLongLong());
        q.SetParam(QStringLiteral("ZGBM"), ZGBM.toLongLong());
        q.SetParam(QStringLiteral("CZYBM"), OperatorId.toLongLong());
    }
    if (styleOf(q, sql, styleText)) {
        // A bound style that cannot print ends the search here; choosing another is offered only
        // when no row was found.
        if (StyleCanPrint(styleText))
            return true;
        ShowInfo(QStringLiteral("关联的打印样式不正确，无法打印！"));
        return false;
    }
    const ui::Answer answer = ui::showMessage({QStringLiteral("系统提示"),
                                               QStringLiteral("没有关联的打印样式,是否现在关联打印样式?"),
                                               ui::Icon::Question, ui::Buttons::YesNo});
    if (answer != ui::Answer::Yes)
        return false;
    QString code;
    // A voucher always prints with its fixed style: the style chosen here
    // serves this voucher only, and the operator's receipt style for the kind
    // and series stays as it is.
    if (!SelectPrintStyle(PJBM, kindName, ZGBM, QStringLiteral("2"), code, !voucher)) {
        ShowInfo(QStringLiteral("没有关联的打印样式，无法打印！"));
        return false;
    }
    // The selection hands back only a style code, so the style text is read here and put through
    // the same printable check as a bound style.
    TMySQLQuery chosen(&DM->mysqlsrvrSelect);
    const QString chosenSql = QStringLiteral(" SELECT * from BM_DYSY where DYSYBM = :DYSYBM");
    chosen.SetSQL(chosenSql);
    chosen.SetParam(QStringLiteral("DYSYBM"), code.trimmed().toLongLong());
    if (!styleOf(chosen, chosenSql, styleText) || !StyleCanPrint(styleText)) {
        ShowInfo(QStringLiteral("关联的打印样式不正确，无法打印！"));
        return false;
    }
    return true;
}

// Returns a reference to the one shared function object, so assigning to the result replaces the
// printer for every later print.
ReceiptPrintFunction &ReceiptPrinter()
{
    static ReceiptPrintFunction printer = [](const QString &styleText, const QStringList &items) {
        PrintStyleDirect(styleText, items);
    };
    return printer;
}

PrintOutcome PrintReceiptPaper(const QString &styleText, const ReceiptPaper &paper)
{
    // Cleared first so that a print which records nothing cannot return the previous paper's
    // outcome.
    reportoutput::clearLastOutcome();
    ReceiptPrinter()(styleText, BuildReceiptItemList(paper, TfrmSPKJ_SPKJke::ReceiptServerTimeText(4)));
    return reportoutput::lastOutcome();
}

// An outcome without a target leaves the total untouched. With 2 pages counted for one printer, 1
// more there gives 3, while 1 page to another target restarts the count at 1. The comparison has
// to come before target and toFile are overwritten.
void AddPrintOutcome(PrintOutcome &total, const PrintOutcome &one)
{
    if (one.target.isEmpty())
        return;
    // Pages count together only while they go to the same place.
    total.pages = one.target == total.target && one.toFile == total.toFile ? total.pages + one.pages : one.pages;
    total.target = one.target;
    total.toFile = one.toFile;
    total.filePages = one.filePages;
}

// Returns the number of lines printed, and 0 when no style was found or printing threw. Exceptions
// derived from std::exception stop here as a warning, so the caller's loop sees a plain failure.
int PrintReceipt(TfrmSPKJ_SPKJke &form, const ReceiptPaper &paper)
{
    QString style;
    if (!FindReceiptStyle(paper.PJBM, paper.ZGBM, form.PJMC, paper.voucher, style))
        return 0;
    try {
        form.ShowPrintOutcome(PrintReceiptPaper(style, paper));
    } catch (const std::exception &e) {
        // An empty outcome replaces whatever the window showed for an earlier print before the
        // warning appears.
        form.ShowPrintOutcome(PrintOutcome());
        ShowWarning(QString::fromStdString(e.what()));
        return 0;
    }
    return int(paper.lines.size());
}

void btnPrintClick(TfrmSPKJ_SPKJke &form)
{
    if (form.Mode == 2) {
        // This mode prints from what the window shows now, not from the kept papers, so the number
        // box is checked first.
        if (CheckReceiptNumber(form, form.PJBM, form.ZGBM, 6))
            return;
        PrintReceipt(form, PaperOfWindow(form, form.ui->edtSPHM->text().trimmed().toLongLong()));
        return;
    }
    if (!form.UnprintedPapers.isEmpty()) {
        PrintOutcome written;
        while (!form.UnprintedPapers.isEmpty()) {
            // A failure leaves this paper at the head of the list, so the next click resumes with
            // it and papers already printed are not repeated.
            if (PrintReceipt(form, form.UnprintedPapers.first()) < 1)
                return;
            AddPrintOutcome(written, reportoutput::lastOutcome());
            form.UnprintedPapers.removeFirst();
        }
        // Each PrintReceipt showed only its own paper; this replaces the last of those with the
        // combined outcome.
        form.ShowPrintOutcome(written);
        return;
    }
    // With nothing waiting, the button prints the last issued paper again, and does nothing if
    // none was issued.
    if (!form.IssuedPapers.isEmpty())
        PrintReceipt(form, form.IssuedPapers.last());
}
