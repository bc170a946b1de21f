/*
 * Handles the OK button of the construction invoice form, which depending on the form's mode
 * issues, re-issues or voids an invoice, or repeats a failed print. Issuing collects the form into
 * one invoice record, runs the checks in a fixed order, each ending the click with its own
 * message, then saves and prints. Saving comes before printing, so a failed print must not lead to
 * a second save: the form is locked and its button changes to reprinting. The checks are also
 * callable on their own and report numbered results, with -1 for an exception.
 */
#include "constructionissue.h"

#include <stdexcept>

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "balances.h"
#include "datamodule.h"
#include "dictionary.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "printitems.h"
#include "publicfunctions.h"
#include "servertime.h"
#include "sysparams.h"
#include "tfrmkjfp_jzy.h"
#include "tfrmpreview.h"
#include "tfrmpzedit.h"
#include "upublic.h"

namespace {

using Values = QList<std::pair<QString, QVariant>>;

// Closes first, so one query object can run several statements in turn. Parameters can be set only
// after the text that names them.
void open(TMySQLQuery &q, const QString &sql, const Values &values = {})
{
    q.Close();
    q.SetSQL(sql);
    for (const auto &[name, value] : values)
        q.SetParam(name, value);
    q.Open();
}

// Gives null when the name is not a line edit on the form. text() uses the result unchecked, so
// names must match the form.
QLineEdit *edit(TFrmkjfp_JZY &form, const char *name)
{
    return qobject_cast<QLineEdit *>(form.Control(name));
}

QString text(TFrmkjfp_JZY &form, const char *name)
{
    return edit(form, name)->text();
}

bool checked(TFrmkjfp_JZY &form, const char *name)
{
    return qobject_cast<QAbstractButton *>(form.Control(name))->isChecked();
}

// A kind button counts when the operator can see and select it.
bool kindSelected(TFrmkjfp_JZY &form, const char *name)
{
    // isVisibleTo asks whether the button would show if the form did, so the answer does not
    // depend on the form itself being on screen.
    auto *b = qobject_cast<QAbstractButton *>(form.Control(name));
    return b->isVisibleTo(&form) && b->isChecked();
}

QPushButton *button(TFrmkjfp_JZY &form, const char *name)
{
    return qobject_cast<QPushButton *>(form.Control(name));
}

// The boxes after a save or void, with the caption "提示" and a warning icon.
void notice(const QString &message)
{
    ui::showMessage({QStringLiteral("提示"), message, ui::Icon::Warning, ui::Buttons::Ok});
}

// Other codes give an empty text, which the confirmation then shows after its label.
QString kindText(int kindCode)
{
    switch (kindCode) {
    case -1: return QStringLiteral("正常开票");
    case 91: return QStringLiteral("其他未开票补开");
    case 92: return QStringLiteral("稽查补开");
    default: return QString();
    }
}

// Subtracts from the receipts' YZSJ for one ZSPMBM what invoices have already used, leaving out
// uses whose invoice has ZFBJ 1. A YZSJ of 100 with uses of 60 on a live invoice and 30 on such a
// one leaves 40.
Money receiptsRemaining(TMySQLQuery &q, const TBoundCondition &cond, const QString &zspmbm, bool &found)
{
    open(q,
         QStringLiteral("SELECT B.ZSPMBM,cast(sum(B.YZSJ-IFNULL((SELECT SUM(C.YZSJ) FROM ZS_BDC_FXMNSMX C WHERE "
                        "C.CZRQ_ZS=B.CZRQ AND C.QYNM_ZS=B.QYNM AND C.SBH_ZS=B.SBH AND C.XH_ZS=B.XH AND EXISTS(SELECT 1 "
                        "FROM FP_BDC_ZB D WHERE D.CZRQ=C.CZRQ AND D.CZYBM=C.CZYBM AND D.SBH=C.SBH AND D.ZFBJ<>1)),0)) as "
                        "decimal(20,4)) AS SYJE FROM BDC_KP A,BDC_ZSQK B WHERE ")
             + cond.sql
             + QStringLiteral(" AND A.ZT=0 AND A.CZRQ=B.CZRQ AND A.QYNM=B.QYNM AND A.SBH=B.SBH AND A.XH=B.XH AND "
                              "B.ZSPMBM=:ZSPMBM group by B.ZSPMBM"),
         cond.values + Values{{QStringLiteral("ZSPMBM"), zspmbm.toLongLong()}});
    // Thanks to the GROUP BY, no matching receipt means no row at all. found lets the caller tell
    // a missing ZSPMBM from one that is used up.
    found = !q.IsEmpty();
    return found ? Money::parseOrZero(q.FieldByName(QStringLiteral("SYJE")).AsString()) : Money();
}

// When no number is available the form keeps the previous one, both in Number and in the two
// boxes.
void loadNextNumber(TFrmkjfp_JZY &form)
{
    TIssuerInvoiceNo next;
    if (GetIssuerCurrentInvoiceNo(OperatorId, QStringLiteral("3"), next)) {
        form.Number = next;
        edit(form, "edtFPHM")->setText(next.DQSYHM);
        edit(form, "edtfpdm")->setText(next.PJDM);
    }
}

// The entry is kept for a reprint: nothing can change it until one succeeds.
void holdForReprint(TFrmkjfp_JZY &form)
{
    ShowWarning(QStringLiteral("打印失败！"));
    // The caption is also the state: ConstructionOkClick compares it to decide on a reprint.
    // Change the text here and there together.
    button(form, "btnOK")->setText(QStringLiteral("重复打印"));
    form.LockEntry();
    edit(form, "edtFPHM")->setReadOnly(true);
    button(form, "BitBtn4")->setEnabled(false);
}

// The number just printed is already stored, and issue() refuses a stored number, so the next one
// has to be loaded before another invoice can be made.
void afterPrint(TFrmkjfp_JZY &form)
{
    form.ResetEntry();
    loadNextNumber(form);
}

void reprint(TFrmkjfp_JZY &form)
{
    // Relies on the number box and form.Number being unchanged since the save, which the lock in
    // holdForReprint ensures. Another failure leaves the lock in place for the next attempt.
    if (PrintInvoice(form, text(form, "edtFPHM"), form.Number.PJBM, form.Number.ZGBM, form.Number.PJMC) <= 0) {
        ShowWarning(QStringLiteral("打印失败！"));
        return;
    }
    // Undoes each step of holdForReprint before the form is cleared for the next invoice.
    button(form, "btnOK")->setText(QStringLiteral("打印"));
    form.UnlockEntry();
    edit(form, "edtFPHM")->setReadOnly(false);
    button(form, "BitBtn4")->setEnabled(true);
    afterPrint(form);
}

void voidInvoice(TFrmkjfp_JZY &form)
{
    const TIssuerInvoiceNo &n = form.Number;
    // Only state 2 lets the void go on; any other value stops it here.
    if (GetInvoiceTransferState(n.DQSYHM, n.PJBM, n.ZGBM) != 2) {
        ShowWarning(QStringLiteral("发票在传送状态，不允许作废！"));
        return;
    }
    qint64 fphm = 0, fpbm = 0, zgbm = 0;
    QString error;
    // Stops at the first number that does not parse. error is then still empty, so just the
    // general failure notice appears.
    bool ok = ParseInvoiceNumber(n.DQSYHM, fphm) && ParseInvoiceNumber(n.PJBM, fpbm) && ParseInvoiceNumber(n.ZGBM, zgbm);
    if (ok) {
        try {
            TMySQLQuery q(&DM->mysqlsrvrSelect);
            ok = VoidConstructionInvoice(q, fphm, fpbm, zgbm, GetServerDate(), OperatorId, error);
        } catch (const DbError &e) {
            // A database error is turned into the same kind of failure as a refused void, so both
            // are reported in one place below.
            ok = false;
            error = SqlErrorText(e);
        }
    }
    if (!ok) {
        if (!error.isEmpty())
            ShowWarning(error);
        notice(QStringLiteral("建筑业统一发票作废失败！"));
        return;
    }
    notice(QStringLiteral("建筑业统一发票作废成功！"));
    form.ResetEntry();
    edit(form, "edtdate")->clear();
}

// Step 6 of the chain: the uploaded invoice the re-issue replaces, picked by
// the operator when the number is on several. False ends the click.
bool findReissueSource(TFrmkjfp_JZY &form, TReissueSource &source)
{
    const QString typed = text(form, "edtckfphm").trimmed();
    const QString notFound = QStringLiteral("你输入的等额重开发票找不到！请重新输入！");
    qint64 number = 0;
    if (!ParseInvoiceNumber(typed, number)) {
        ShowInfo(notFound);
        return false;
    }
    QList<TReissueSource> found;
    try {
        // Looks on the update connection, the one SaveEqualAmountReissue later gets.
        found = FindReissueSources(DM->mysqlsrvrUpdate, number);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return false;
    }
    if (found.isEmpty()) {
        ShowInfo(notFound);
        return false;
    }
    source = found.first();
    if (found.size() > 1) {
        // The operator says which one: the number alone does not name an invoice.
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        // Runs the same statement again, because the picker needs an open query while the search
        // above returned a plain list.
        try {
            OpenReissueSources(q, number);
        } catch (const DbError &e) {
            ShowError(SqlErrorText(e));
            return false;
        }
        QStringList v;
        // FPBM and ZGBM come last and have no captions, but they are what identifies the choice:
        // they return as v[4] and v[5], hence the test for at least six values.
        if (!TFrmkjfp_JZY::Dialogs.pickOne(form.Control("edtckfphm"), q,
                                           {QStringLiteral("FPHM"), QStringLiteral("pjmc"), QStringLiteral("pjdm"),
                                            QStringLiteral("JE"), QStringLiteral("FPBM"), QStringLiteral("ZGBM")},
                                           {QStringLiteral("发票号码"), QStringLiteral("发票名称"),
                                            QStringLiteral("发票代码"), QStringLiteral("金额"), QString(), QString()},
                                           v)
            || v.size() < 6)
            return false;
        bool chosen = false;
        // The picked row is matched to the list read earlier. If the data changed between the two
        // reads and nothing matches, the click ends without a re-issue.
        for (const TReissueSource &s : found)
            if (QString::number(s.FPBM) == v[4].trimmed() && QString::number(s.ZGBM) == v[5].trimmed()) {
                source = s;
                chosen = true;
            }
        if (!chosen)
            return false;
    }
    if (source.JE <= Money()) {
        ShowInfo(QStringLiteral("你输入的等额重开发票金额为零或者负数，不允许等额重开！请重新输入！"));
        return false;
    }
    if (!ConfirmYesNo(QStringLiteral("你确认对：  发票号码： ") + typed + QStringLiteral("\r")
                      + QStringLiteral("            发票名称： ") + source.PJMC + QStringLiteral("\r")
                      + QStringLiteral("            发票编码： ") + source.PJDM + QStringLiteral("\r")
                      + QStringLiteral("            金    额： ") + QStringLiteral("￥") + GroupedMoneyText(source.JE)
                      + QStringLiteral("\r") + QStringLiteral("进行等额重开？")))
        return false;
    Money total;
    // The box shows the total with thousands separators, which have to go before parsing.
    const bool parsed = Money::tryParse(RemoveCommas(text(form, "edtKPJE_BDC")), total);
    // An unreadable total counts as a difference of one cent, just enough to be refused below as
    // unequal.
    Money diff = parsed ? total - source.JE : Money::fromCents(1);
    if (diff.isNegative())
        diff = -diff;
    // Anything under one cent passes: 100.00 against 100.004 is equal, against 100.01 it is not.
    if (diff >= Money::fromCents(1)) {
        ShowInfo(QStringLiteral("等额重开的发票金额不相等！"));
        return false;
    }
    return true;
}

// Step 7: the balance of a kind-91/92 invoice must cover it.
bool balanceCovers(TFrmkjfp_JZY &form, const TJzInvoice &inv, const Money &amount)
{
    // Goes by the buttons the operator can see, so a kind button that is hidden but still checked
    // asks for no balance.
    const bool other = kindSelected(form, "RadioButton2");
    const bool audit = kindSelected(form, "rb1");
    if (!other && !audit)
        return true;
    // Needs at least one line; issue() has already turned away an empty list through CheckEntry.
    const TJzInvoiceLine &last = inv.lines.last();
    Money balance;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // A plain read that locks nothing, so the balance can still change between this check and
        // the save.
        balance = audit ? GetAuditBalance(q, last.project, last.projectClass)
                        : GetOtherNotInvoicedBalance(q, last.project, last.projectClass);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return false;
    }
    // Using the balance up exactly is allowed.
    if (balance >= amount)
        return true;
    if (audit)
        ShowInfo(QStringLiteral("当前稽查补开的金额是 ") + AmountNumberText(amount) + QStringLiteral("\r")
                 + QStringLiteral("允许稽查补开的余额是 ") + AmountNumberText(balance)
                 + QStringLiteral(" ，稽查补开余额不足！"));
    else
        ShowInfo(QStringLiteral("其他未开票补开的金额是 ") + AmountNumberText(amount) + QStringLiteral("\r")
                 + QStringLiteral("允许其他未开票补开的余额是 ") + AmountNumberText(balance) + QStringLiteral(" ，余额不足！"));
    return false;
}

// The order matters: cheap checks on the form come first, then the number, the limits and the
// balance, and the operator is asked to confirm only once everything else has passed. Nothing is
// saved before that.
void issue(TFrmkjfp_JZY &form)
{
    const int mode = InvoiceFormMode;
    const int lineKind = form.GetLineKind();
    // Taken once at the start, so most checks and the save work on the same copy of the entry.
    TJzInvoice inv = CollectConstructionInvoice(form);
    const int entry = CheckEntry(text(form, "edtfpdm"), text(form, "edtFKFMC_BDC"), text(form, "edtSKFMC_BDC"),
                                 inv.lines, lineKind);
    if (entry != 0) {
        ShowWarning(CheckEntryMessage(entry));
        return;
    }
    const QString number = text(form, "edtFPHM").trimmed();
    QString zzhm;
    qint64 fphm = 0, fpbm = 0, zgbm = 0;
    // The || chain parses all three numbers before the stock check runs. zzhm is filled by that
    // last call, so it has a use only after the whole condition is false.
    if (!ParseInvoiceNumber(number, fphm) || !ParseInvoiceNumber(form.Number.PJBM, fpbm)
        || !ParseInvoiceNumber(form.Number.ZGBM, zgbm)
        || !CheckInvoiceNoInStock(QStringLiteral("1"), form.Number.PJBM, form.Number.ZGBM, form.Number.QSHM, number,
                                  zzhm)) {
        ShowWarning(QStringLiteral("该发票号码不存在，请重新选择！"));
        return;
    }
    form.ZZHM = zzhm;
    inv.FPHM = fphm;
    inv.FPBM = fpbm;
    inv.ZGBM = zgbm;
    const Money amount = LinesTotal(inv.lines);
    // The tick box alone is not enough: outside mode 1 it is ignored and the invoice goes through
    // all the usual checks.
    const bool reissue = checked(form, "chk1") && mode == 1;
    const QString project = inv.lines.first().project.trimmed();
    // A re-issue skips these limits and receipt checks; it is held to the amount of the invoice it
    // replaces instead.
    if (!reissue) {
        if (mode == 0 && !CheckMonthlyIssueLimit(2, amount)) {
            ShowWarning(QStringLiteral("本月建筑业开票金额已超过认定的每月限额！"));
            return;
        }
        // Negative invoices skip this check and the next, so they need no receipts.
        if (lineKind == 3 && !amount.isNegative()
            && !ReceiptsBelongToPayee(text(form, "edt_WSPZHM_JZY"), inv.receipts, inv.payeeId)) {
            ShowWarning(QStringLiteral("完税凭证号与收款方名称不对应，请重试！"));
            return;
        }
        if (mode == 1 && !amount.isNegative()) {
            // Each finding has its own message and ends the click; just 0 falls through to the
            // next check.
            switch (CheckReceiptsCoverTax(inv.lines.last().project.trimmed(), inv.receipts, amount)) {
            case -1: ShowWarning(QStringLiteral("出现异常！")); return;
            case 1: ShowWarning(QStringLiteral("营业税及其附加税大于税票营业税及其附加税！")); return;
            case 2: ShowWarning(QStringLiteral("税票品目不全！")); return;
            default: break;
            }
        }
        // Runs in both issuing modes and for negative amounts too.
        switch (CheckSporadicWorksLimits(project, inv.payerId, inv.payeeId, amount)) {
        case -1: ShowWarning(QStringLiteral("出现异常信息！")); return;
        case 1: ShowWarning(QStringLiteral("开票金额超过临星工程限额！")); return;
        case 2: ShowWarning(QStringLiteral("开票金额超过同一单位的临星工程限额！")); return;
        default: break;
        }
    }
    // Applies to re-issues as well. The values go straight into the text, which works because all
    // three are parsed integers.
    if (!GetQueryRowText(QStringLiteral("SELECT * FROM FP_BDC_ZB WHERE FPHM=%1 AND FPBM=%2 AND ZGBM=%3")
                             .arg(fphm)
                             .arg(fpbm)
                             .arg(zgbm))
             .isEmpty()) {
        ShowInfo(QStringLiteral("当前发票号码已经开具，请重新选择发票号码！"));
        return;
    }
    TReissueSource source;
    // findReissueSource has already shown its message or been cancelled, so nothing more is said
    // here.
    if (reissue && !findReissueSource(form, source))
        return;
    if (!balanceCovers(form, inv, amount))
        return;
    bool saved = false;
    QString error;
    if (reissue) {
        // A re-issue is saved with kind 0, whatever kind the form had when the invoice was
        // collected.
        inv.kindCode = 0;
        // Re-issues are saved through the update connection; ordinary invoices below use a query
        // on the select connection.
        saved = SaveEqualAmountReissue(DM->mysqlsrvrUpdate, inv, source, error);
    } else {
        // With no current line the first one is used for the amount shown in the question.
        const int row = form.CurrentLine() < 0 ? 0 : form.CurrentLine();
        if (!ConfirmYesNo(QStringLiteral("是否确认打印该发票：\r发票号码: ") + number + QStringLiteral("              ")
                          + QStringLiteral("\r") + QStringLiteral("金    额: ") + form.Cell(row, TFrmkjfp_JZY::colJE)
                          + QStringLiteral("\r") + QStringLiteral("开票方式: ") + kindText(inv.kindCode)))
            return;
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        saved = SaveConstructionInvoice(q, inv, error);
    }
    if (!saved) {
        if (!error.isEmpty())
            ShowWarning(error);
        notice(QStringLiteral("建筑业统一发票开票失败！"));
        return;
    }
    // The chosen parties are dropped only after a successful save, so a failed one can be tried
    // again without picking them anew.
    ClearInvoiceParties();
    notice(QStringLiteral("建筑业统一发票开票成功！"));
    // The invoice is stored by now. A result of 0 also covers an operator who declined to choose a
    // print style, and that too leaves the form waiting for a reprint.
    if (PrintInvoice(form, number, form.Number.PJBM, form.Number.ZGBM, form.Number.PJMC) > 0)
        afterPrint(form);
    else
        holdForReprint(form);
}

}  // namespace

int CheckEntry(const QString &invoiceCode, const QString &payerName, const QString &payeeName,
               const QList<TJzInvoiceLine> &lines, int lineKind)
{
    try {
        if (invoiceCode.trimmed().isEmpty())
            return 1;
        if (payerName.trimmed().isEmpty())
            return 2;
        if (payeeName.trimmed().isEmpty())
            return 3;
        if (lines.isEmpty())
            return 10;
        for (const TJzInvoiceLine &l : lines) {
            if (l.projectName.trimmed().isEmpty())
                return 6;
            if (l.itemName.trimmed().isEmpty())
                return 7;
            Money je;
            if (!Money::tryParse(RemoveCommas(l.amount), je))
                return 8;
            Money base;
            // Checked for line kind 1 only, and skipped when the base is not a number. An amount
            // of "1,200.00" on a base of "1,000.00" gives 9, while equal values pass.
            if (lineKind == 1 && Money::tryParse(RemoveCommas(l.base), base) && je > base)
                return 9;
        }
        return 0;
    } catch (const std::exception &) {
        return -1;
    }
}

// Has to be kept in step with the numbers CheckEntry returns. -1 and unknown numbers get the
// general text.
QString CheckEntryMessage(int code)
{
    switch (code) {
    case 1: return QStringLiteral("请选择发票号码！");
    case 2: return QStringLiteral("请输入付款方信息！");
    case 3: return QStringLiteral("请输入收款方信息！");
    case 6: return QStringLiteral("请选择工程项目名称！");
    case 7: return QStringLiteral("请选择结算项目！");
    case 8: return QStringLiteral("请输入开票金额！");
    case 9: return QStringLiteral("总包代征金额小于开票金额！");
    case 10: return QStringLiteral("请输入明细信息！");
    case 0: return QString();
    default: return QStringLiteral("出现异常信息！");
    }
}

// Tests two ceilings: 1 means the project's own limit is exceeded, 2 the limit between this payer
// and payee over a span of days. 0 means within both or not concerned, -1 that something could not
// be read.
int CheckSporadicWorksLimits(const QString &project, const QString &payerId, const QString &payeeId,
                             const Money &amount)
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        open(q, QStringLiteral("select GCLXBM from BDC_JZXMDJB where JZXMNM=:XMNM"),
             {{QStringLiteral("XMNM"), project.trimmed()}});
        // The limits concern only projects with GCLXBM 2. A project not found in the table passes
        // as well.
        if (q.IsEmpty() || q.FieldByName(QStringLiteral("GCLXBM")).AsString().trimmed() != QLatin1String("2"))
            return 0;
        const Money limit = Money::parse(GetSysParam(600, QStringLiteral("lxgcxe")));
        const Money pairLimit = Money::parse(GetSysParam(600, QStringLiteral("tydwlxgcxe")));
        bool ok = false;
        const int days = GetSysParam(600, QStringLiteral("tydwlxgcxezq")).trimmed().toInt(&ok);
        if (!ok)
            return -1;
        const QString today = GetServerDate();
        const QDate end = QDate::fromString(today, QStringLiteral("yyyyMMdd"));
        if (!end.isValid())
            return -1;
        // Both ends count, hence the 1: with 30 days ending on 20240130 the span starts on
        // 20240101.
        const QString start = end.addDays(1 - qint64(days)).toString(QStringLiteral("yyyyMMdd"));
        // An amount that is too large by itself needs no sum of earlier invoices.
        if (amount > limit)
            return 1;
        open(q,
             QStringLiteral("select cast(ifnull(sum(b.je),0) as decimal(20,4)) as je from FP_BDC_ZB a,FP_BDC_PMMX b "
                            "where a.XMLB=200 and b.XMNM=:XMNM and a.FPHM=b.FPHM and a.FPBM=b.FPBM and a.ZGBM=b.ZGBM "
                            "and a.ZFBJ=0"),
             {{QStringLiteral("XMNM"), project.trimmed()}});
        // Reaching the limit exactly is allowed: with a limit of 10000 and 8000 already issued,
        // 2000 passes and 2001 returns 1.
        if (amount + Money::parseOrZero(q.FieldByName(QStringLiteral("je")).AsString()) > limit)
            return 1;
        // Adds up invoices across all projects with GCLXBM 2, not just this one. Dates are
        // compared as yyyyMMdd integers, which sort like dates. The parties are tested with
        // EXISTS, because joining them could repeat an invoice line and count its amount twice.
        open(q,
             QStringLiteral("select cast(ifnull(sum(b.je),0) as decimal(20,4)) as je from FP_BDC_ZB a,FP_BDC_PMMX b,"
                            "BDC_JZXMDJB g where a.xmlb=200 and a.zfbj=0 and a.FPHM=b.FPHM and a.FPBM=b.FPBM and "
                            "a.ZGBM=b.ZGBM and b.XMNM=g.JZXMNM and g.gclxbm=2 and a.CZRQ>=:START and a.CZRQ<=:END "
                            "and exists(select 1 from FP_BDC_JYFXX p,BDC_SWDJZB s where p.FPHM=a.FPHM and "
                            "p.FPBM=a.FPBM and p.ZGBM=a.ZGBM and p.FKFBJ=1 and p.QYNM_FKF=s.QYNM and s.NSRSBH=:PAYER) "
                            "and exists(select 1 from FP_BDC_JYFXX p,BDC_SWDJZB s where p.FPHM=a.FPHM and "
                            "p.FPBM=a.FPBM and p.ZGBM=a.ZGBM and p.FKFBJ=0 and p.QYNM_FKF=s.QYNM and s.NSRSBH=:PAYEE)"),
             {{QStringLiteral("START"), start.toInt()},
              {QStringLiteral("END"), today.toInt()},
              {QStringLiteral("PAYER"), payerId.trimmed()},
              {QStringLiteral("PAYEE"), payeeId.trimmed()}});
        if (amount + Money::parseOrZero(q.FieldByName(QStringLiteral("je")).AsString()) > pairLimit)
            return 2;
        return 0;
    } catch (const std::exception &) {
        return -1;
    }
}

// True only if every picked receipt belongs to the company with this tax number. A blank receipt
// box or an empty pick is a no.
bool ReceiptsBelongToPayee(const QString &receiptBox, const TSpinfoarr &receipts, const QString &payeeId)
{
    if (receiptBox.trimmed().isEmpty() || receipts.isEmpty())
        return false;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        for (const TSpinfo &r : receipts) {
            // One receipt per query: a single count over all of them would be above 0 as soon as
            // one matched, and the others would go unnoticed.
            const TBoundCondition cond = PickedReceiptsCondition({r});
            open(q,
                 QStringLiteral("select count(*) as cnt FROM BDC_KP A,BDC_ZSQK B,bdc_swdjzb C WHERE ") + cond.sql
                     + QStringLiteral(" AND A.ZT=0 AND A.CZRQ=B.CZRQ AND A.QYNM=B.QYNM AND A.SBH=B.SBH AND A.XH=B.XH "
                                      "and B.QYNM=C.QYNM AND C.NSRSBH=:NSRSBH"),
                 cond.values + Values{{QStringLiteral("NSRSBH"), payeeId.trimmed()}});
            if (q.FieldByName(QStringLiteral("cnt")).AsInteger() <= 0)
                return false;
        }
        return true;
    } catch (const DbError &e) {
        // The database error is shown here, and the caller then adds its own message about
        // receipts that do not match.
        ShowError(SqlErrorText(e));
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

// Compares each tax line worked out for the project and amount with what the picked receipts still
// have left. Returns 0 when all are covered, 1 when one falls short, 2 when the receipts lack its
// ZSPMBM, and -1 on an exception.
int CheckReceiptsCoverTax(const QString &project, const TSpinfoarr &receipts, const Money &amount)
{
    try {
        const TBoundCondition cond = PickedReceiptsCondition(receipts);
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        for (const TJzTaxLine &t : ReadTemplateTaxLines(DM->mysqlsrvrSelect, project, amount)) {
            // Lines without tax need no receipt, so a missing ZSPMBM does not count against them.
            if (t.YZSJ <= Money())
                continue;
            bool found = false;
            const Money remaining = receiptsRemaining(q, cond, t.ZSPMBM, found);
            if (!found)
                return 2;
            // A remainder that rounds to 0.00 counts as used up even when it would do: 0.003
            // needed with 0.004 left is still refused.
            if (t.YZSJ > remaining || remaining.roundedToCents().isZero())
                return 1;
        }
        return 0;
    } catch (const std::exception &) {
        return -1;
    }
}

// Shared by FindReissueSources and the picker, so both see the same rows in the same order. IFNULL
// matters: without it a NULL KXXZBM would make the NOT IN test NULL and drop the line. Grouping
// adds an invoice's lines into one JE.
void OpenReissueSources(TMySQLQuery &q, qint64 number)
{
    open(q,
         QStringLiteral("SELECT C.pjmc,D.pjdm,A.FPHM,A.FPBM,A.ZGBM,cast(SUM(A.JE) as decimal(20,2)) AS JE FROM "
                        "FP_BDC_PMMX A,FP_BDC_ZB B,bm_pjbm C,bm_pzzgb D WHERE (NOT IFNULL(A.KXXZBM,-1) IN (91,92)) AND "
                        "A.FPHM=:FPHM AND B.CSBJ=0 AND B.ZFBJ=0 AND A.FPHM=B.FPHM AND A.FPBM=B.FPBM AND A.ZGBM=B.ZGBM "
                        "AND a.fpbm=d.pjbm and a.zgbm=d.pjzgbm AND d.pjlxbm=1 and c.pjbm=a.fpbm and c.pjlx=1 GROUP BY "
                        "C.pjmc,D.pjdm,A.FPHM,A.FPBM,A.ZGBM order by A.FPBM,A.ZGBM"),
         {{QStringLiteral("FPHM"), number}});
}

// One number can give several entries, since FPBM and ZGBM are also part of an invoice's key. An
// empty list means that none qualifies.
QList<TReissueSource> FindReissueSources(TMySQLServer &server, qint64 number)
{
    TMySQLQuery q(&server);
    OpenReissueSources(q, number);
    QList<TReissueSource> found;
    for (q.First(); !q.Eof(); q.Next()) {
        TReissueSource s;
        s.FPHM = q.FieldByName(QStringLiteral("FPHM")).AsLargeInt();
        s.FPBM = q.FieldByName(QStringLiteral("FPBM")).AsLargeInt();
        s.ZGBM = q.FieldByName(QStringLiteral("ZGBM")).AsLargeInt();
        s.PJMC = q.FieldByName(QStringLiteral("pjmc")).AsString();
        s.PJDM = q.FieldByName(QStringLiteral("pjdm")).AsString();
        s.JE = Money::parseOrZero(q.FieldByName(QStringLiteral("JE")).AsString());
        found << s;
    }
    return found;
}

// Drops trailing zeros after the decimal point: "1200.50" becomes "1200.5" and "100.00" becomes
// "100". Without a point the text is left alone, or "100" would shrink to "1".
QString AmountNumberText(const Money &amount)
{
    QString t = amount.toText();
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

// Copies the form as it stands, without judging it: amounts remain text for CheckEntry to parse.
// The invoice's own number fields are not set here; issue() fills them once they have been
// verified.
TJzInvoice CollectConstructionInvoice(TFrmkjfp_JZY &form)
{
    TJzInvoice inv;
    inv.mode = InvoiceFormMode;
    inv.lineKind = form.GetLineKind();
    inv.kindCode = form.KindCode();
    inv.BZ = text(form, "edt_BZ_BDC").trimmed();
    for (int r = 0; r < form.LineCount(); ++r) {
        TJzInvoiceLine l;
        l.project = form.Cell(r, TFrmkjfp_JZY::colGcxmnm);
        l.projectName = form.Cell(r, TFrmkjfp_JZY::colGcxmmc);
        l.item = form.Cell(r, TFrmkjfp_JZY::colJsxmbm);
        l.itemName = form.Cell(r, TFrmkjfp_JZY::colJsxmmc);
        l.amount = form.Cell(r, TFrmkjfp_JZY::colJE);
        l.base = form.Cell(r, TFrmkjfp_JZY::colPjje);
        l.receiptNo = form.Cell(r, TFrmkjfp_JZY::colHm);
        l.receiptKind = form.Cell(r, TFrmkjfp_JZY::colPjbm);
        l.receiptSeries = form.Cell(r, TFrmkjfp_JZY::colZgbm);
        l.projectClass = form.Cell(r, TFrmkjfp_JZY::colXMLB);
        inv.lines << l;
    }
    // The payer record exists only if one was picked. Names and tax numbers are read from the
    // boxes in any case, so typed entries count too.
    if (!InvoicePayers.isEmpty())
        inv.payer = InvoicePayers.first();
    inv.payerName = text(form, "edtFKFMC_BDC");
    inv.payerId = text(form, "edtFKFSBH_BDC");
    inv.payeeName = text(form, "edtSKFMC_BDC");
    inv.payeeId = text(form, "edtSKFSBH_BDC");
    inv.primeContractor = checked(form, "ChkZBR");
    inv.subContractor = checked(form, "chkFBR");
    inv.receipts = PickedReceiptsConstruction;
    try {
        // Date and serial both come from the server's clock, not the workstation's. If the first
        // call fails, neither is set.
        inv.CZRQ = GetServerDate();
        inv.SBH = GetServerTimeMs();
    } catch (const DbError &) {
        // the save fails on the same connection and says why
    }
    inv.operatorId = OperatorId;
    return inv;
}

// The caption is tested before the mode: after a failed print the mode is still an issuing one,
// and going by it would try to issue the same invoice again. Modes other than 0, 1 and 2 do
// nothing.
void ConstructionOkClick(TFrmkjfp_JZY &form)
{
    if (button(form, "btnOK")->text() == QStringLiteral("重复打印"))
        reprint(form);
    else if (InvoiceFormMode == 0 || InvoiceFormMode == 1)
        issue(form);
    else if (InvoiceFormMode == 2)
        voidInvoice(form);
}

// Turns the form into key=value texts for the print style, discarding whatever the list held. The
// values are read from the form and not from the saved record, so the entry has to stay unchanged
// until printing succeeds.
void BuildConstructionPrintItems(TFrmkjfp_JZY &form, QStringList &list)
{
    list.clear();
    auto add = [&list](const QString &key, const QString &value) { list << key + QLatin1Char('=') + value; };
    add(QStringLiteral("KPRQ"), text(form, "edtdate"));
    add(QStringLiteral("HM"), text(form, "edtFPHM"));
    add(QStringLiteral("ZG"), text(form, "edtfpdm"));
    add(QStringLiteral("FKFMC"), text(form, "edtFKFMC_BDC"));
    add(QStringLiteral("SKFMC"), text(form, "edtSKFMC_BDC"));
    add(QStringLiteral("NSRSBH_FKF"), text(form, "edtFKFSBH_BDC"));
    add(QStringLiteral("NSRSBH_SKF"), text(form, "edtSKFSBH_BDC"));
    add(QStringLiteral("DXJE"), text(form, "edtHJDX_BDC"));
    add(QStringLiteral("XXJE"), text(form, "edtKPJE_BDC"));
    add(QStringLiteral("ZBRBJ"), checked(form, "ChkZBR") ? QStringLiteral("是") : QStringLiteral("否"));
    add(QStringLiteral("FBRBJ"), checked(form, "chkFBR") ? QStringLiteral("是") : QStringLiteral("否"));
    // Tax and receipt numbers are added only in mode 1; the receipts' SPH values go into one item,
    // separated by commas.
    if (InvoiceFormMode == 1) {
        add(QStringLiteral("SE"), text(form, "edt_SL_JZY"));
        QStringList numbers;
        for (const TSpinfo &r : std::as_const(PickedReceiptsConstruction))
            numbers << r.SPH;
        add(QStringLiteral("SPHM"), numbers.join(QLatin1Char(',')));
    }
    add(QStringLiteral("ZGSWJGMCAndHM"), GetCompetentTaxOfficeName());
    add(QStringLiteral("BZ"), text(form, "edt_BZ_BDC"));
    add(QStringLiteral("KPR"), OperatorName);
    add(QStringLiteral("KPDW"), UnitInfo.QYMC);
    for (int r = 0; r < form.LineCount(); ++r) {
        // Rows count from 0 on the form, but item keys count from 1.
        const int n = r + 1;
        add(LineItemKey(QStringLiteral("XMMC"), n), form.Cell(r, TFrmkjfp_JZY::colGcxmmc));
        add(LineItemKey(QStringLiteral("JSXM"), n), form.Cell(r, TFrmkjfp_JZY::colJsxmmc));
        Money je;
        // An amount that does not parse prints as empty instead of stopping the print.
        add(LineItemKey(QStringLiteral("JE"), n),
            Money::tryParse(RemoveCommas(form.Cell(r, TFrmkjfp_JZY::colJE)), je) ? PlainMoneyText(je) : QString());
        add(LineItemKey(QStringLiteral("SPH"), n), form.Cell(r, TFrmkjfp_JZY::colHm));
    }
}

// Finds the operator's print style for this kind of invoice, offers to link one if there is none,
// and prints. A result above 0 means printed; 0 covers refusal, a missing style and errors alike.
int PrintInvoice(TFrmkjfp_JZY &form, const QString &fphm, const QString &pjbm, const QString &zgbm,
                 const QString &pjmc)
{
    // The number that gets printed comes from the form's own box through
    // BuildConstructionPrintItems.
    Q_UNUSED(fphm);
    QWidget *grid = form.Control("dgeWare_BDC");
    grid->setUpdatesEnabled(false);
    // Switches the grid's repainting back on at every way out, including the early returns and
    // exceptions.
    struct Restore {
        QWidget *w;
        ~Restore() { w->setUpdatesEnabled(true); }
    } restore{grid};
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    try {
        // The style has to be linked to this operator, PJBM and PJZGBM, with QYBJ 1; another
        // operator's link does not count.
        open(q,
             QStringLiteral("SELECT a.* from BM_DYSY a,BM_CZYDYGSDYB b Where a.DYSYBM=b.DYSYBM and b.PJBM=:PJBM and "
                            "b.PJZGBM=:PJZGBM and b.PJLXBM=1 and b.CZYBM=:CZYBM and b.QYBJ=1"),
             {{QStringLiteral("PJBM"), pjbm.trimmed().toLongLong()},
              {QStringLiteral("PJZGBM"), zgbm.trimmed().toLongLong()},
              {QStringLiteral("CZYBM"), OperatorId.trimmed().toLongLong()}});
        if (q.IsEmpty()) {
            if (ui::showMessage({QStringLiteral("系统提示"), QStringLiteral("没有关联的打印样式,是否现在关联打印样式?"),
                                 ui::Icon::Information, ui::Buttons::YesNo})
                != ui::Answer::Yes)
                return 0;
            QString code;
            if (!SelectPrintStyle(pjbm, pjmc, zgbm, QStringLiteral("1"), code)) {
                ShowInfo(QStringLiteral("没有关联的打印样式，无法打印！"));
                return 0;
            }
            // Loads the newly chosen style into the same query, so the code below reads DYSYNR the
            // same way whichever route was taken.
            open(q, QStringLiteral("SELECT * from BM_DYSY where DYSYBM=:DYSYBM"),
                 {{QStringLiteral("DYSYBM"), code.trimmed().toLongLong()}});
            if (q.IsEmpty()) {
                ShowInfo(QStringLiteral("关联的打印样式不正确，无法打印！"));
                return 0;
            }
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return 0;
    }
    q.First();
    const QString style = q.FieldByName(QStringLiteral("DYSYNR")).AsString();
    QStringList items;
    BuildConstructionPrintItems(form, items);
    try {
        PrintStyleDirect(style, items);
    } catch (const std::exception &) {
        // a printer that fails is a failed print: the operator prints again
        return 0;
    }
    // The number of style rows found, not of pages. The empty cases have returned by now, so it
    // signals success.
    return q.RecordCount();
}
