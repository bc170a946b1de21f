/*
 * Lets the user type one supplementary construction invoice and save it. After the checks of the
 * typed data and a confirmation, the invoice is built and compared with the received number runs
 * and with an invoice already stored under the same keys. Unlike on the house form, the
 * confirmation comes before the database checks, and a second question follows when the number
 * already exists.
 */
#include "tfrmjzfpbl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "datamodule.h"
#include "dictionary.h"
#include "messages.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "ui_tfrmjzfpbl.h"

Tfrmjzfpbl *frmjzfpbl = nullptr;

Tfrmjzfpbl::Tfrmjzfpbl(QWidget *parent) : TFlatEntryForm(parent), ui(new Ui::Tfrmjzfpbl)
{
    ui->setupUi(this);
    bindDesign(2, 0, 0);
    connect(ui->btnsave, &QPushButton::clicked, this, &Tfrmjzfpbl::btnsaveClick);
    // The pattern also matches an empty text, so the validator keeps out letters and signs but
    // does not make the number mandatory.
    ui->edtfphm->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->edtfphm));
    LinkCodeNameCombos(ui->cbbjsxm, ui->cbbjsxmBM);
}

Tfrmjzfpbl::~Tfrmjzfpbl()
{
    if (frmjzfpbl == this)
        frmjzfpbl = nullptr;
    delete ui;
}

void Tfrmjzfpbl::fillOwnControls()
{
    ui->cbbkpbj->clear();
    ui->cbbkpbj->addItems({QStringLiteral("税务机关代开"), QStringLiteral("企业自开"), QStringLiteral("企业代开")});
    // Nothing is preselected, so the index is -1 until the user chooses; the house form starts at
    // row 0.
    ui->cbbkpbj->setCurrentIndex(-1);
    FillCodeNameCombos(QStringLiteral("BM_JSXM"), QStringLiteral("JSXM"), QStringLiteral("JSXMBM"),
                       QStringLiteral("JSXMBM"), ui->cbbjsxm, ui->cbbjsxmBM, true);
    widenDropDown(ui->cbbjsxm);
}

void Tfrmjzfpbl::btnsaveClick()
{
    if (!CheckRequiredFields(this, ui->grp1) || !checkAmount())
        return;
    if (!checkSide(PayerRows()) || !checkSide(PayeeRows()))
        return;
    if (!checkInvoiceDate())
        return;
    if (!ConfirmYesNo(QStringLiteral("是否确认保存数据?")))
        return;
    // The base form supplies the common part. The house fields, such as houseCode, area and
    // unitPrice, are not set on this path.
    TFlatInvoice inv = invoiceOfForm();
    inv.construction = true;
    inv.projectCode = ProjectCode;
    const int i = ui->cbbjsxm->currentIndex();
    // The code is taken from the same row as the chosen name; without a selection it stays empty.
    inv.settlement = i >= 0 && i < ui->cbbjsxmBM->count() ? ui->cbbjsxmBM->itemText(i) : QString();
    inv.primeContractor = ui->chksfzcbr->isChecked();
    try {
        TMySQLQuery query(&DM->mysqlsrvrUpdate);
        QString refusal = CheckReceivedRuns(query, inv.keys, inv.issueIndex);
        // The stored invoice is read only when the run check passed. Otherwise a default record
        // stands in, and the first refusal is the one shown.
        const TExistingInvoice existing = refusal.isEmpty() ? ReadExistingInvoice(query, inv.keys) : TExistingInvoice();
        if (refusal.isEmpty())
            refusal = ExistingInvoiceRefusal(existing);
        if (!refusal.isEmpty()) {
            ShowInfo(refusal);
            return;
        }
        // An existing invoice that was not refused may take a further project, but only if the
        // user agrees; declining leaves before anything is saved.
        if (existing.found
            && !ConfirmYesNo(QStringLiteral("该发票号码已经存在！是否确认在同一发票添加多个项目！")))
            return;
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("保存失败！\r") + QString::fromUtf8(e.what()));
        return;
    }
    saveInTransaction(inv);
}
