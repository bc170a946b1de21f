/*
 * Takes a real-estate invoice from the form through checks, confirmation, save and print, and lets
 * an issued one be picked and voided. The form is the store in between: InvoiceFromForm gathers
 * its widgets, form.Number, the line dataset and the global parties, receipts and project into one
 * TRealEstateInvoice, which the checks and the save then work on. Issuing saves first and prints
 * second, so a failed print leaves a saved invoice, and the changed OK caption sends the next
 * press to the reprint. A void relies on PickVoidInvoice having filled the number, parties and
 * lines, because VoidRealEstateInvoice reads them back from the form.
 */
#include "realestateissue.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "realestatechecks.h"
#include "tfrmkjfp_bdc.h"
#include "tfrmpopup.h"
#include "upublic.h"

namespace realestate {

namespace {

// Doubles as state: IssueRealEstateInvoice puts this caption on the OK button after a failed print
// and compares against it on the next press, so both places must use the same text.
const QString kReprint = QStringLiteral("重复打印");

// Null when the form has no line edit of that name. Callers use the result at once, so a widget
// renamed on the form must be renamed here too.
QLineEdit *edit(TFrmkjfp_BDC &form, const char *name) { return form.findChild<QLineEdit *>(QString::fromLatin1(name)); }
bool checked(TFrmkjfp_BDC &form, const char *name)
{
    auto *b = form.findChild<QRadioButton *>(QString::fromLatin1(name));
    return b && b->isChecked();
}
void check(TFrmkjfp_BDC &form, const char *name)
{
    if (auto *b = form.findChild<QRadioButton *>(QString::fromLatin1(name)))
        b->setChecked(true);
}

// True when the trimmed text is one integer that fits 64 bits: " 0012 " passes, while empty text
// and "12a" do not.
bool wholeNumber(const QString &text)
{
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    return ok;
}

// After a print: a fresh entry with the operator's next number.
void nextEntry(TFrmkjfp_BDC &form)
{
    form.SetOkCaption(QStringLiteral("打印"));
    form.UnlockEntry();
    form.ResetEntry();
    if (InvoiceFormMode == 1 || InvoiceFormMode == 3)
        ClearInvoiceParties();
    // The number is fetched after ResetEntry, so the reset cannot wipe what is written below.
    // Without a next number the entry stays unlocked and reset, and the operator has to see to a
    // number first.
    TIssuerInvoiceNo next;
    if (!GetIssuerCurrentInvoiceNo(OperatorId, QStringLiteral("8"), next))
        return;
    edit(form, "edtFPHM")->setText(next.DQSYHM);
    edit(form, "edtfpdm")->setText(next.PJDM);
    // These keys belong to the number just shown. InvoiceFromForm reads PJBM, ZGBM and QSHM from
    // here, so they must change together with the two edits, or the stock check would look up the
    // new number under the old keys.
    form.Number.PJMC = next.PJMC;
    form.Number.PJLXBM = next.PJLXBM;
    form.Number.PJBM = next.PJBM;
    form.Number.ZGBM = next.ZGBM;
    form.Number.QSHM = next.QSHM;
}

void reprint(TFrmkjfp_BDC &form)
{
    // The invoice is already saved, so this prints from the form again and saves nothing. A
    // failure leaves the caption as it is, and the next press tries once more.
    if (PrintInvoice(PrintFromForm(form), form.Number.PJBM, form.Number.ZGBM, form.Number.PJMC) > 0) {
        nextEntry(form);
        return;
    }
    ShowWarning(QStringLiteral("打印失败！"));
}

// The checks before the confirmation; false when one refused (shown).
bool checkIssue(TFrmkjfp_BDC &form, TRealEstateInvoice &inv)
{
    const int mode = inv.mode;
    const int code = CheckEntry(inv);
    if (code != 0) {
        ShowWarning(EntryMessage(code));
        return false;
    }
    QString zzhm;
    // The number test stands first so that text which is no number does not reach the stock
    // lookup.
    if (!wholeNumber(inv.fphm)
        || !CheckInvoiceNoInStock(QStringLiteral("1"), inv.fpbm, inv.zgbm, inv.qshm, inv.fphm, zzhm)) {
        ShowWarning(QStringLiteral("该发票号码不存在，请重新选择！"));
        return false;
    }
    // A taxed mode 3 invoice needs a template. The upper bound matters because InvoiceFromForm
    // takes the code from TemplateCodes at the combo's index and leaves templateCode empty when
    // the index lies beyond the list.
    if (mode == 3 && !inv.taxFree) {
        auto *combo = form.findChild<QComboBox *>(QStringLiteral("CBZHEN"));
        if (!combo || combo->currentText().trimmed().isEmpty() || combo->currentIndex() >= form.TemplateCodes.size()) {
            ShowWarning(QStringLiteral("请选择项目模板！"));
            return false;
        }
    }
    QString message;
    if (!CheckNatureAndBalances(inv, message)) {
        ShowWarning(message);
        return false;
    }
    if (mode == 0 && !CheckMonthlyIssueLimit(1, inv.total)) {
        ShowWarning(QStringLiteral("本月不动产开票金额已超过认定的每月限额！"));
        return false;
    }
    if (mode == 0 || mode == 1) {
        // Zero means the area fits, a negative result that the check itself failed, and a positive
        // one that this invoice would exceed the saleable area.
        const int area = CheckSaleableArea(inv);
        if (area != 0) {
            ShowWarning(area < 0 ? QStringLiteral("出现异常！") : QStringLiteral("开票面积与已售面积之和大于可售面积！"));
            return false;
        }
    }
    // Stays 0, meaning nothing to object to, where no receipts have to cover the tax: in mode 0,
    // for a negative mode 1 total and for a tax-free mode 3 invoice.
    int cover = 0;
    if (mode == 1 && !inv.total.isNegative()) {
        if (!ReceiptsBelongToPayee(inv)) {
            ShowWarning(QStringLiteral("完税凭证号与收款方名称不对应，请重试！"));
            return false;
        }
        // The base differs by mode: the sum of the line amounts in mode 1, the sum of the balances
        // in mode 3. They are the same bases from which the line code works out the tax box.
        cover = CheckReceiptsCoverTax(inv, inv.total);
    } else if (mode == 3 && !inv.taxFree) {
        cover = CheckReceiptsCoverTax(inv, inv.taxableBalance);
    }
    if (cover != 0) {
        // Below zero the check failed, 1 means the tax exceeds that on the receipts, and another
        // value means a tax item is missing from them.
        ShowWarning(cover < 0   ? QStringLiteral("出现异常！")
                    : cover == 1 ? QStringLiteral("营业税及其附加税大于税票营业税及其附加税")
                                 : QStringLiteral("税票品目不全！"));
        return false;
    }
    if (InvoiceAlreadyIssued(inv)) {
        ShowInfo(QStringLiteral("当前发票号码已经开具，请重新选择发票号码！"));
        return false;
    }
    return true;
}

}  // namespace

// Reads the form as it stands and checks nothing, so a half-filled entry gives a half-filled
// invoice. Issue, void and print all go through here, which keeps the three on the same values.
TRealEstateInvoice InvoiceFromForm(TFrmkjfp_BDC &form)
{
    TRealEstateInvoice inv;
    inv.mode = InvoiceFormMode;
    inv.fphm = edit(form, "edtFPHM")->text().trimmed();
    inv.invoiceCode = edit(form, "edtfpdm")->text().trimmed();
    inv.fpbm = form.Number.PJBM.trimmed();
    inv.zgbm = form.Number.ZGBM.trimmed();
    inv.qshm = form.Number.QSHM.trimmed();
    inv.remark = edit(form, "edt_BZ_BDC")->text().trimmed();
    // Tested in turn: rb2 decides before rb3, and with neither set the kind is Normal. For a void
    // the buttons were set by LoadInvoiceLines.
    inv.kind = checked(form, "rb2")   ? TSupplementKind::OtherNotInvoiced
               : checked(form, "rb3") ? TSupplementKind::Audit
                                      : TSupplementKind::Normal;
    inv.payers = InvoicePayers;
    inv.payees = InvoicePayees;
    inv.payerNames = edit(form, "edtFKFMC_BDC")->text();
    inv.payeeNames = edit(form, "edtSKFMC_BDC")->text();
    inv.payeeIds = edit(form, "edt_NSRSBH_SKF_BDC")->text();
    inv.receipts = PickedReceiptsRealEstate;
    inv.projectKey = ChosenProjectKey;
    // The tax-free button counts in mode 3 alone; a button left checked has no effect in another
    // mode.
    inv.taxFree = inv.mode == 3 && checked(form, "RBMIAN");
    if (inv.mode == 3 && !inv.taxFree) {
        auto *combo = form.findChild<QComboBox *>(QStringLiteral("CBZHEN"));
        // An index outside TemplateCodes leaves templateCode empty. Tax-free invoices get "0"
        // instead, so the two cases stay distinct.
        const int at = combo ? combo->currentIndex() : -1;
        if (at >= 0 && at < form.TemplateCodes.size())
            inv.templateCode = QString::number(form.TemplateCodes.at(at));
    } else if (inv.mode == 3) {
        inv.templateCode = QStringLiteral("0");
    }
    const TClientDataSet &d = form.Lines.Data;
    QStringList amounts, balances;
    // Dataset rows count from 1. Amount and balance texts are gathered beside the lines because
    // the balance has no field in TInvoiceLine; it survives only in taxableBalance.
    for (int r = 1; r <= d.RecordCount(); ++r) {
        const auto f = [&d, r](const char *name) { return d.RowFieldValue(r, QString::fromLatin1(name)).toString(); };
        TInvoiceLine l;
        l.projectName = f("bdcxmmc");
        l.xmnm = f("bdcxmnm");
        l.fcnm = f("fcnm");
        l.house = f("BDCLPH");
        l.kxxzbm = f("KXXZBM");
        l.kxxz = f("kxxz");
        l.mjlxsx = f("MJLXSX");
        l.mj = f("MJ");
        l.dj = f("DJ");
        l.je = f("JE");
        l.wdysk = f("wdysk");
        l.ybyt = f("ybyt");
        l.htlbbm = f("htlbbm");
        l.htbh = f("htbh");
        l.xmlb = f("xmlb");
        inv.lines << l;
        amounts << l.je;
        balances << f("ye");
    }
    inv.total = SumAmountList(amounts);
    inv.taxableBalance = SumAmountList(balances);
    return inv;
}

// Totals, tax and the amount in words are copied as the form shows them, not worked out again, so
// the boxes must be up to date when this is called.
TRealEstatePrint PrintFromForm(TFrmkjfp_BDC &form)
{
    const TRealEstateInvoice inv = InvoiceFromForm(form);
    TRealEstatePrint p;
    p.mode = inv.mode;
    p.date = edit(form, "edtdate")->text();
    p.number = edit(form, "edtFPHM")->text();
    p.code = edit(form, "edtfpdm")->text();
    p.payerNames = inv.payerNames;
    p.payerIds = edit(form, "edt_NSRSBH_FKF_BDC")->text();
    p.payeeNames = inv.payeeNames;
    p.payeeIds = inv.payeeIds;
    p.capital = edit(form, "edtHJDX_BDC")->text();
    p.total = edit(form, "edtKPJE_BDC")->text();
    p.tax = edit(form, "edt_SL_BDC")->text();
    p.remark = edit(form, "edt_BZ_BDC")->text();
    p.payers = inv.payers;
    p.receipts = inv.receipts;
    p.lines = inv.lines;
    return p;
}

void IssueRealEstateInvoice(TFrmkjfp_BDC &form)
{
    try {
        if (form.OkCaption() == kReprint) {
            reprint(form);
            return;
        }
        TRealEstateInvoice inv = InvoiceFromForm(form);
        // checkIssue has already told the operator why it refused, so no further message follows.
        if (!checkIssue(form, inv))
            return;
        // The prompt quotes house, amount and nature of the last line. With two lines of 100.00
        // and 50.00 it shows 50.00, not the total.
        const TInvoiceLine &last = inv.lines.last();
        if (!ConfirmYesNo(QStringLiteral("是否确认打印该发票：\r发票号码: ") + inv.fphm + QStringLiteral("\r")
                          + QStringLiteral("房    号: ") + last.house + QStringLiteral("\r") + QStringLiteral("金    额: ")
                          + last.je + QStringLiteral("\r") + QStringLiteral("款项性质: ") + last.kxxz))
            return;
        // What is printed is the entry as it was saved.
        const TRealEstatePrint print = PrintFromForm(form);
        // The save has to succeed before anything is printed; otherwise a paper invoice could
        // exist without its record.
        if (!SaveInvoice(DM->mysqlsrvrSelect, inv)) {
            ShowWarning(QStringLiteral("销售不动产统一发票开票失败！"));
            return;
        }
        ShowInfo(QStringLiteral("销售不动产统一发票开票成功！"));
        if (PrintInvoice(print, inv.fpbm, inv.zgbm, form.Number.PJMC) > 0) {
            nextEntry(form);
            return;
        }
        // The record exists now, so pressing OK must not save it a second time. The caption routes
        // the next press to reprint, and the lock keeps the fields that reprint reads as they were
        // saved.
        ShowWarning(QStringLiteral("打印失败！"));
        form.SetOkCaption(kReprint);
        form.LockEntry();
    } catch (const std::exception &e) {
        ShowInfo(QStringLiteral("发生错误:") + QString::fromUtf8(e.what()));
    }
}

// An invoice without lines passes, and a database error counts as a refusal. The join with BM_DZ
// also refuses a house whose address row is missing.
bool CheckVoidHouseAreas(const TRealEstateInvoice &invoice)
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        for (const TInvoiceLine &l : invoice.lines) {
            q.SetSQL(QStringLiteral("select cast(a.JZMJ as decimal(20,4)) as JZMJ from BDC_FCDJB a,BM_DZ b where "
                                    "a.fcnm=:FCNM and a.BDCXMNM=:XMNM and a.dzbm=b.dzbm"));
            q.SetParam(QStringLiteral("FCNM"), l.fcnm.trimmed());
            q.SetParam(QStringLiteral("XMNM"), l.xmnm.trimmed());
            q.Open();
            if (q.IsEmpty())
                return false;
            // Equal areas pass: for a line of 89.50 a house of 89.50 is enough, one of 89.49 is
            // not. Commas are removed first so that "1,200.50" can be read as a number.
            if (Money::parseOrZero(q.FieldByName(QStringLiteral("JZMJ")).AsString())
                < Money::parseOrZero(RemoveCommas(l.mj).trimmed()))
                return false;
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void VoidRealEstateInvoice(TFrmkjfp_BDC &form)
{
    try {
        TRealEstateInvoice inv = InvoiceFromForm(form);
        // InvoiceFromForm took the mode from the form. It is set to 2 before the save so that
        // SaveInvoice receives the entry as a void.
        inv.mode = 2;
        if (!CheckVoidHouseAreas(inv)) {
            ShowWarning(QStringLiteral("条件不满足不允许作废销售不动产统一发票！"));
            return;
        }
        // State 2 alone lets the void go on; any other value is refused as still in transfer.
        if (GetInvoiceTransferState(inv.fphm, inv.fpbm, inv.zgbm) != 2) {
            ShowWarning(QStringLiteral("发票在传送状态，不允许作废！"));
            return;
        }
        if (!ConfirmYesNo(QStringLiteral("是否确认作废！")))
            return;
        if (!SaveInvoice(DM->mysqlsrvrSelect, inv)) {
            ShowInfo(QStringLiteral("销售不动产统一发票作废失败！"));
            return;
        }
        ShowInfo(QStringLiteral("销售不动产统一发票作废成功！"));
        form.ResetEntry();
        edit(form, "edtdate")->clear();
    } catch (const std::exception &e) {
        ShowInfo(QStringLiteral("发生错误:") + QString::fromUtf8(e.what()));
    }
}

void PickVoidInvoice(TFrmkjfp_BDC &form)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // Offers invoices with XMLB below 200 that are not void (ZFBJ=0) and have csbj=2. BM_PZZGB
    // supplies the invoice code that belongs to the pair of keys.
    const QString sql = QStringLiteral(
        "select a.fphm,a.fpbm,a.zgbm,b.PJDM from FP_BDC_ZB a,BM_PZZGB b where (a.XMLB<200) and a.ZFBJ=0 and a.csbj=2 "
        "and a.blbj=0 and b.PJLXBM=1 and a.fpbm=b.PJBM and a.ZGBM=b.PJZGBM");
    q.SetSQL(QStringLiteral("set names gbk;") + sql);
    if (OpenSqlGbk(q, sql) == 0)
        return;
    // Created at the first pick and kept in the global pointer for later ones.
    if (!frmPopup)
        frmPopup = new TfrmPopup;
    std::array<QString, 4> values;
    // The field list fixes the order of values: 0 is the number, 1 the FPBM key, 2 the invoice
    // code and 3 the ZGBM key. Reordering it means changing the indexes below.
    if (!frmPopup->SelectFour(edit(form, "edtFPHM"), q,
                              {QStringLiteral("fphm"), QStringLiteral("fpbm"), QStringLiteral("PJDM"),
                               QStringLiteral("zgbm")},
                              {QStringLiteral("发票号码"), QStringLiteral("发票编码"), QStringLiteral("发票代码"),
                               QStringLiteral("字轨编码")},
                              {110, 110, 110, 110}, {true, true, true, true}, values))
        return;
    // All four are needed to identify the invoice, so one blank value ends the pick before the
    // form is touched.
    for (const QString &v : values)
        if (v.trimmed().isEmpty())
            return;
    edit(form, "edtFPHM")->setText(values[0].toUpper());
    edit(form, "edtfpdm")->setText(values[2].toUpper());
    // The void reads its keys back from form.Number, so they must be those of the picked invoice
    // and not of the operator's current number.
    form.Number.PJBM = values[1].toUpper();
    form.Number.ZGBM = values[3];
    LoadInvoiceParties(form, values[0], form.Number.PJBM, form.Number.ZGBM);
    LoadInvoiceLines(form, values[0], form.Number.PJBM, form.Number.ZGBM);
    try {
        edit(form, "edtdate")->setText(GetInvoiceDateText(values[0], form.Number.PJBM, form.Number.ZGBM));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

void LoadInvoiceParties(TFrmkjfp_BDC &form, const QString &fphm, const QString &fpbm, const QString &zgbm)
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // The payees are rebuilt from the database as structured entries. Payers are loaded as
        // display text only, and InvoicePayers is left alone.
        InvoicePayees.clear();
        // FKFBJ 1 selects the payers and 0 the payees, each shown in its own pair of edits.
        for (int side = 1; side >= 0; --side) {
            // Each row by its own kind: an enterprise by its key, a person by
            // certificate type and number.
            q.SetSQL(QStringLiteral(
                "select a.QYNM_FKF, a.ZJLXBM_FKF, a.ZJH_FKF, a.BL, b.QYMC, b.NSRSBH, c.XM from FP_BDC_JYFXX a "
                "left join BDC_SWDJZB b on a.QYNM_FKF<>'' and b.QYNM=a.QYNM_FKF "
                "left join BDC_ZRRXXB c on (a.QYNM_FKF is null or a.QYNM_FKF='') and c.ZJLXBM=a.ZJLXBM_FKF and "
                "c.ZJH=a.ZJH_FKF where a.FKFBJ=:SIDE and a.FPHM=:FPHM and a.FPBM=:FPBM and a.ZGBM=:ZGBM order by a.XH"));
            // The keys are bound as numbers, so leading zeros do not matter: "00012345" is
            // searched as 12345.
            q.SetParam(QStringLiteral("SIDE"), side);
            q.SetParam(QStringLiteral("FPHM"), fphm.trimmed().toLongLong());
            q.SetParam(QStringLiteral("FPBM"), fpbm.trimmed().toLongLong());
            q.SetParam(QStringLiteral("ZGBM"), zgbm.trimmed().toLongLong());
            q.Open();
            QStringList names, numbers;
            for (q.First(); !q.Eof(); q.Next()) {
                const auto f = [&q](const char *n) { return q.FieldByName(QString::fromLatin1(n)).AsString(); };
                // A filled QYNM_FKF marks an enterprise. A person missing from BDC_ZRRXXB still
                // shows the certificate number, which comes from the invoice row, but with an
                // empty name.
                const bool enterprise = !f("QYNM_FKF").trimmed().isEmpty();
                names << (enterprise ? f("QYMC") : f("XM"));
                numbers << (enterprise ? f("NSRSBH") : f("ZJH_FKF"));
                if (side == 0) {
                    Tjyfinfo p;
                    p.mark = 1;
                    p.BL = f("BL");
                    if (enterprise) {
                        p.ZJLXBM = QStringLiteral("0");
                        p.QYNM = f("QYNM_FKF");
                        p.QYMC = f("QYMC");
                        p.NSRSBH = f("NSRSBH");
                    } else {
                        p.ZJLXBM = f("ZJLXBM_FKF");
                        p.ZJH = f("ZJH_FKF");
                        p.XM = f("XM");
                    }
                    InvoicePayees << p;
                }
            }
            // Names and numbers are joined in the same row order, so the second name belongs to
            // the second number.
            edit(form, side == 1 ? "edtFKFMC_BDC" : "edtSKFMC_BDC")->setText(names.join(QLatin1Char(',')));
            edit(form, side == 1 ? "edt_NSRSBH_FKF_BDC" : "edt_NSRSBH_SKF_BDC")->setText(numbers.join(QLatin1Char(',')));
        }
    } catch (const std::exception &) {
    }
}

void LoadInvoiceLines(TFrmkjfp_BDC &form, const QString &fphm, const QString &fpbm, const QString &zgbm)
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // The joins are inner ones: a line appears only when its project, house, address and
        // nature rows are found.
        q.SetSQL(QStringLiteral(
            "select a.fcnm,a.MJLXSX,c.fh,d.dz,a.mj,a.dj,a.je,e.KXXZ,a.kxxzbm,b.BDCXMMC,b.BDCXMNM,b.XMLBBM "
            "from FP_BDC_PMMX a,BDC_BDCXMDJB b,BDC_FCDJB c,BM_DZ d,BM_KXXZ e where a.FPHM=:FPHM and a.FPBM=:FPBM and "
            "a.ZGBM=:ZGBM and a.XMNM=b.BDCXMNM and a.FCNM=c.FCNM and c.DZBM=d.dzbm and a.KXXZBM=e.KXXZBM order by a.XH"));
        q.SetParam(QStringLiteral("FPHM"), fphm.trimmed().toLongLong());
        q.SetParam(QStringLiteral("FPBM"), fpbm.trimmed().toLongLong());
        q.SetParam(QStringLiteral("ZGBM"), zgbm.trimmed().toLongLong());
        q.Open();
        TClientDataSet &d = form.Lines.Data;
        for (q.First(); !q.Eof(); q.Next()) {
            const auto f = [&q](const char *n) { return q.FieldByName(QString::fromLatin1(n)).AsString(); };
            d.Append();
            d.SetFieldValue(QStringLiteral("bdcxmmc"), f("BDCXMMC"));
            d.SetFieldValue(QStringLiteral("bdcxmnm"), f("BDCXMNM"));
            d.SetFieldValue(QStringLiteral("fcnm"), f("fcnm"));
            d.SetFieldValue(QStringLiteral("BDCLPH"), f("dz") + QStringLiteral("  ") + f("fh"));
            d.SetFieldValue(QStringLiteral("MJLXSX"), f("MJLXSX"));
            d.SetFieldValue(QStringLiteral("MJ"), f("mj"));
            d.SetFieldValue(QStringLiteral("DJ"), f("dj"));
            d.SetFieldValue(QStringLiteral("JE"), f("je"));
            d.SetFieldValue(QStringLiteral("kxxz"), f("KXXZ"));
            d.SetFieldValue(QStringLiteral("KXXZBM"), f("kxxzbm"));
            d.SetFieldValue(QStringLiteral("xmlb"), f("XMLBBM"));
            // These columns are not read from the invoice and start at zero.
            for (const char *zero : {"wdysk", "ybyt", "zrjg"})
                d.SetFieldValue(QString::fromLatin1(zero), QStringLiteral("0.00"));
            d.Post();
            // The button is set anew for each row, so the last line decides. Code 11 or 91 gives
            // rb2, 12 or 93 gives rb3, and another code such as 30 gives rb1.
            const int code = f("kxxzbm").trimmed().toInt();
            check(form, code == 11 || code == 91 ? "rb2" : code == 12 || code == 93 ? "rb3" : "rb1");
        }
        // The lines come in without their change handlers: the totals (and
        // the amount in words the operator confirms the void on) are
        // worked out from them here.
        form.Lines.RecomputeTotals();
        form.RefreshGrid();
    } catch (const std::exception &) {
    }
}

}  // namespace realestate
