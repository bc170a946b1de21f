/*
 * Lets the user type one supplementary house invoice and save it. The opener's house values go
 * into the controls in fillOwnControls, and leaving the area or amount field recomputes the unit
 * price. Saving runs the party, field, amount and date checks, then a database check, then a
 * question to the user, before saveInTransaction of the base form is called. Coded choices are
 * held in pairs of combo boxes, names in one and codes in the other, matched by row.
 */
#include "tfrmfpbl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "dictionary.h"
#include "messages.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "datamodule.h"
#include "ui_tfrmfpbl.h"

Tfrmfpbl *frmfpbl = nullptr;

Tfrmfpbl::Tfrmfpbl(QWidget *parent) : TFlatEntryForm(parent), ui(new Ui::Tfrmfpbl)
{
    ui->setupUi(this);
    bindDesign(1, 405, 406);
    connect(ui->btn1, &QPushButton::clicked, this, &Tfrmfpbl::btn1Click);
    connect(ui->btn3, &QPushButton::clicked, this, &Tfrmfpbl::btn3Click);
    filterNumberKeys(ui->edtmj, 4);
    filterNumberKeys(ui->edtdj, 6);
    filterNumberKeys(ui->edtjg, 2);
    LinkCodeNameCombos(ui->cbbczfs, ui->cbbczfsBM);
    LinkCodeNameCombos(ui->cbbhtlx, ui->cbbhtlxBM);
    LinkCodeNameCombos(ui->cbbkxxz, ui->cbbkxxzbm);
}

Tfrmfpbl::~Tfrmfpbl()
{
    // Reset only when it points at this form, so that the registered opener finds null and builds
    // a new form instead of returning a destroyed one.
    if (frmfpbl == this)
        frmfpbl = nullptr;
    delete ui;
}

void Tfrmfpbl::fillOwnControls()
{
    // Cleared before filling, so a repeated call does not list the choices twice.
    ui->cbbkpbj->clear();
    ui->cbbkpbj->addItems({QStringLiteral("税务机关代开"), QStringLiteral("企业自开"), QStringLiteral("企业代开")});
    ui->cbbkpbj->setCurrentIndex(0);
    ui->cbbmjlx->clear();
    ui->cbbmjlx->addItems({QStringLiteral("建筑面积"), QStringLiteral("套内面积")});
    ui->cbbmjlx->setCurrentIndex(0);
    widenDropDown(ui->cbbmjlx);
    ui->edtfh->setText(HouseNo);
    ui->edtmj->setText(HouseArea);
    // MySQL's div drops the remainder, so the filter keeps codes from 100 to 399: 215 div 100 is 2
    // and passes, 400 div 100 is 4 and does not.
    FillCodeNameCombos(QStringLiteral("BM_HDFS"), QStringLiteral("HDFS"), QStringLiteral("HDFSBM"),
                       QStringLiteral("HDFS"), ui->cbbczfs, ui->cbbczfsBM, false,
                       QStringLiteral("where HDFSBM div 100 in (1,2,3) and QYBJ=1"));
    FillCodeNameCombos(QStringLiteral("BM_HTLX"), QStringLiteral("HTLX"), QStringLiteral("HTLXBM"),
                       QStringLiteral("HTLXBM"), ui->cbbhtlx, ui->cbbhtlxBM, true, QStringLiteral("where QYBJ=1"));
    FillCodeNameCombos(QStringLiteral("BM_KXXZ"), QStringLiteral("KXXZ"), QStringLiteral("KXXZBM"),
                       QStringLiteral("KXXZBM"), ui->cbbkxxz, ui->cbbkxxzbm, false, QStringLiteral("where QYBJ=1"));
}

bool Tfrmfpbl::eventFilter(QObject *watched, QEvent *event)
{
    // The unit price field itself is not watched, so a price typed by hand stays until the area or
    // amount loses focus again. The event goes on to the base class in either case.
    if (event->type() == QEvent::FocusOut && (watched == ui->edtmj || watched == ui->edtjg))
        UpdateUnitPrice();
    return TFlatEntryForm::eventFilter(watched, event);
}

void Tfrmfpbl::UpdateUnitPrice()
{
    const QString price = FlatUnitPrice(ui->edtjg->text(), ui->edtmj->text());
    // An empty result means no price could be computed; the field then keeps what it held.
    if (!price.isEmpty())
        ui->edtdj->setText(price);
}

void Tfrmfpbl::btn1Click()
{
    // The first check that fails ends the save, and the later ones do not run.
    if (!checkSide(PayeeRows()) || !checkSide(PayerRows()))
        return;
    if (!CheckRequiredFields(this, ui->grp1) || !checkAmount() || !checkInvoiceDate())
        return;
    TFlatInvoice inv = invoiceOfForm();
    inv.projectCode = ProjectCode;
    inv.houseCode = HouseCode;
    inv.houseAttr = HouseAttr;
    // Row 1 gives 2; any other index, -1 for no selection included, gives 1.
    inv.areaKind = ui->cbbmjlx->currentIndex() == 1 ? 2 : 1;
    inv.area = ui->edtmj->text().trimmed();
    inv.unitPrice = ui->edtdj->text().trimmed();
    auto codeOf = [](QComboBox *names, QComboBox *codes) {
        // The row chosen among the names picks the code, so both boxes must keep the same order.
        // No selection, or a row past the end of the codes, gives an empty string.
        const int i = names->currentIndex();
        return i >= 0 && i < codes->count() ? codes->itemText(i) : QString();
    };
    inv.nature = codeOf(ui->cbbkxxz, ui->cbbkxxzbm);
    inv.disposal = codeOf(ui->cbbczfs, ui->cbbczfsBM);
    inv.contractType = codeOf(ui->cbbhtlx, ui->cbbhtlxBM);
    inv.contractNo = ui->edthtbh->text().trimmed();
    try {
        // Done before the question, so the user is not asked to confirm an invoice that is then
        // refused. A DbError here ends the save before saveInTransaction is reached.
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        const QString refusal = CheckFlatBdcInvoice(query, inv);
        if (!refusal.isEmpty()) {
            ShowInfo(refusal);
            return;
        }
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("保存失败！\r") + QString::fromUtf8(e.what()));
        return;
    }
    if (!ConfirmYesNo(QStringLiteral("是否确认保存数据?")))
        return;
    saveInTransaction(inv);
}

void Tfrmfpbl::btn3Click()
{
    accept();
}
