/*
 * Shows the land appreciation tax declaration of one saved levy line in a read-only dialog that
 * uses the form of the tax sheet. ShowLatDeclarationView sets the project, cut-off date and line
 * key and then calls LoadView, which fills four grids and the totals in values_. The grids get
 * their rows from the code tables first, and the amounts saved with the line are then placed in
 * them by item code. ComputeLatTaxFigures works out the tax from the totals, and LoadView writes
 * the result into the edit fields.
 */
#include "tfrmbdctdzzjs_chaxun.h"

#include "ui_tfrmbdctdzzjs_.h"

#include <QCloseEvent>
#include <QDate>
#include <QHeaderView>
#include <QStandardItemModel>

#include "datamodule.h"
#include "messages.h"
#include "mysqlquery.h"
#include "tfrmbdctdzzjs_.h"
#include "tfrmjacbcjb.h"

// The open view, or null. ShowLatDeclarationView sets it and the destructor clears it.
TFrmbdctdzzjs_ChaXun *Frmbdctdzzjs_ChaXun = nullptr;

namespace {

namespace C = LatCode;

// The flags leave out editing. The item belongs to nobody until appendRow hands it to a model.
QStandardItem *cell(const QString &text, bool right = false)
{
    auto *item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (right)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

Money moneyOf(const TMySQLQuery &q, const char *field)
{
    return Money::parseOrZero(q.FieldByName(QString::fromLatin1(field)).AsString());
}

// Finds a row by the item code kept under Qt::UserRole in column 0; -1 when the sheet has no such
// row. The first match wins, so it cannot tell the parcel rows apart, which all share one code.
int rowOf(const QStandardItemModel *model, int code)
{
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->item(r, 0)->data(Qt::UserRole).toInt() == code)
            return r;
    return -1;
}

// The amount a row holds, kept exact beside its text.
constexpr int kAmountRole = Qt::UserRole + 1;
// Sets value and text together. Later sums read the value, never the grouped text, so an amount
// that is to count must be written through here.
void setAmount(QStandardItem *item, const Money &amount)
{
    item->setData(QVariant::fromValue(amount.units()), kAmountRole);
    item->setText(GroupedMoneyText(amount));
}
// A missing row counts as 0, so a sum still works when the code table lacks one of its items.
Money amountOf(const QStandardItemModel *model, int code, int column)
{
    const int r = rowOf(model, code);
    return r < 0 ? Money() : Money::fromUnits(model->item(r, column)->data(kAmountRole).toLongLong());
}

}  // namespace

// Example: income 1080, allocated cost 540 and sale taxes 60 give KCE 600, ZZE 480 and ZZL 0.8,
// hence rate 0.4 and coefficient 5. The tax is 480 * 0.4 - 600 * 5% = 162; with 100 levied before,
// 62 remains to pay.
LatTaxFigures ComputeLatTaxFigures(const Money &income, const Money &soldAllocated, const Money &saleTaxes,
                                   const Money &prelevied)
{
    LatTaxFigures t;
    t.KCE = saleTaxes + soldAllocated;
    t.ZZE = income - t.KCE;
    // Without deductions there is nothing to divide by; the ratio stays 0 and the lowest rate
    // applies.
    t.ZZL = t.KCE.isZero() ? Rate() : Money::ratio(t.ZZE, t.KCE, 2);
    const auto rate = [](const char *text) { return Rate::parse(QLatin1String(text)); };
    // Each upper bound belongs to its own bracket: a ratio of exactly 0.5 still takes 0.3, and
    // exactly 1 takes 0.4.
    if (t.ZZL <= rate("0.5")) {
        t.SYSL = rate("0.3");
        t.SSKCXS = Rate();
    } else if (t.ZZL <= rate("1")) {
        t.SYSL = rate("0.4");
        t.SSKCXS = rate("5");
    } else if (t.ZZL <= rate("2")) {
        t.SYSL = rate("0.5");
        t.SSKCXS = rate("15");
    } else {
        t.SYSL = rate("0.6");
        t.SSKCXS = rate("35");
    }
    // Without added value the tax stays 0 and the balance becomes minus what was levied before.
    // SSKCXS is in per cent, so its millionths are divided by 100: 5 becomes 0.05.
    if (t.ZZE > Money())
        t.YNSE = Money::sumOfProducts(
            {{t.ZZE, t.SYSL}, {-t.KCE, Rate::fromMillionths(t.SSKCXS.millionths() / 100)}});
    t.YBTSE = t.YNSE - prelevied;
    return t;
}

TFrmbdctdzzjs_ChaXun::TFrmbdctdzzjs_ChaXun(QWidget *parent) : QDialog(parent)
{
    ui = new Ui::TFrmbdctdzzjs_;
    ui->setupUi(this);
    setObjectName(QStringLiteral("Frmbdctdzzjs_ChaXun"));
    const QString title = QStringLiteral("不动产项目土地增值税动态预征申报表");
    setWindowTitle(title);
    ui->lblTitle->setText(title);
    // The dialog is deleted when it closes, so nobody may keep a pointer to it beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->pnlMessage->hide();
    // The helper creates the four models; the members only point to them for the loading below.
    const TaxSheetModels models = SetUpTaxSheetGrids(ui, this);
    income_ = models.income;
    land_ = models.land;
    cost_ = models.cost;
    area_ = models.area;
    for (QTableView *grid : {ui->dbgrdhWare_BDC, ui->DBGridEh1, ui->dbgrdh1, ui->dbgrdh2})
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ui->dbgrdh1, &QTableView::doubleClicked, this, [this](const QModelIndex &i) { dbgrdh1DblClick(i.row()); });
    connect(ui->btnhidh, &QPushButton::clicked, this, &TFrmbdctdzzjs_ChaXun::btnhidhClick);
}

TFrmbdctdzzjs_ChaXun::~TFrmbdctdzzjs_ChaXun()
{
    delete ui;
    // Clears the global only if it still points to this dialog, so the end of an older view does
    // not lose a newer one.
    if (Frmbdctdzzjs_ChaXun == this)
        Frmbdctdzzjs_ChaXun = nullptr;
}

void TFrmbdctdzzjs_ChaXun::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Set again at each showing; the date is the workstation's and not one from the viewed line.
    ui->dtp3->setDate(QDate::currentDate());
}

void TFrmbdctdzzjs_ChaXun::SetHeading(const QString &enterpriseCode, const QString &enterpriseName,
                                      const QString &projectName, const QString &period)
{
    ui->lblQiYeBM->setText(enterpriseCode);
    ui->lblQiYeName->setText(enterpriseName);
    ui->lblXiangMuName->setText(projectName);
    ui->lblYearMonth->setText(period);
}

// Looks for a line edit first and for a label second; a name that fits neither gives an empty
// text.
QString TFrmbdctdzzjs_ChaXun::ControlText(const char *name) const
{
    if (auto *edit = findChild<QLineEdit *>(QLatin1String(name)))
        return edit->text();
    if (auto *label = findChild<QLabel *>(QLatin1String(name)))
        return label->text();
    return {};
}

// Removes the rows but keeps the columns, so the grids can be filled again without being set up
// anew.
void TFrmbdctdzzjs_ChaXun::clear()
{
    values_ = Values();
    for (QStandardItemModel *m : {income_, land_, cost_, area_})
        m->removeRows(0, m->rowCount());
}

// Needs the project, the cut-off date and the line key set beforehand. Every path returns true:
// without invoices, or after a database error, a message is shown and the method ends before the
// tax is computed.
bool TFrmbdctdzzjs_ChaXun::LoadView()
{
    clear();
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(TFrmbdctdzzjs_::IncomeByHouseTypeSql());
        q.SetParam(QStringLiteral("BDCXMNM"), ProjectCode);
        q.SetParam(QStringLiteral("CUTOFF"), CutOffDate.toInt());
        q.Open();
        if (q.IsEmpty()) {
            ShowWarning(QStringLiteral("没有开票记录！"));
            return true;
        }
        Area areaTotal;
        for (q.First(); !q.Eof(); q.Next()) {
            const Money je = moneyOf(q, "je");
            const Area mj = moneyOf(q, "mj");
            // The income total comes from the invoices, not from the items saved with the line.
            values_.SRE += je;
            areaTotal += mj;
            QList<QStandardItem *> row{cell(QStringLiteral("√")), cell(q.FieldByName(QStringLiteral("FCLX")).AsString()),
                                       cell(GroupedMoneyText(mj), true), cell(GroupedMoneyText(je), true)};
            row.at(0)->setTextAlignment(Qt::AlignCenter);
            income_->appendRow(row);
        }
        ui->lblIncomeFooter->setText(QStringLiteral("合计    面积 %1    金额 %2")
                                         .arg(GroupedMoneyText(areaTotal), GroupedMoneyText(values_.SRE)));

        // The rows of the code table, amounts from the saved items below.
        const auto codeRows = [&q](QStandardItemModel *model, const QString &sql, bool withArea) {
            q.Close();
            q.SetSQL(sql);
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                QList<QStandardItem *> row{cell(q.FieldByName(QStringLiteral("KCXM")).AsString())};
                row.at(0)->setData(q.FieldByName(QStringLiteral("KCXMBM")).AsInteger(), Qt::UserRole);
                if (withArea)
                    row << cell(QString(), true);
                row << cell(QString(), true);
                for (int c = 1; c < row.size(); ++c)
                    setAmount(row[c], Money());
                model->appendRow(row);
            }
        };
        codeRows(cost_, QStringLiteral("select KCXMBM, KCXM from bm_kcxm where KCXMSX=1 and KCXMBM>=11010200 and qybj=1 "
                                       "order by KCXMBM"),
                 false);
        codeRows(area_, QStringLiteral("select KCXMBM, KCXM from bm_kcxm where KCXMBM<>11013000 and KCXMSX=2 and qybj=1 "
                                       "order by KCXMBM"),
                 true);

        // The land rows: the project's transfer price, each parcel, the
        // other costs of a dynamic pre-levy project.
        q.Close();
        // N keeps the three parts in order: the project's land price, then the parcels by name,
        // then the other costs.
        q.SetSQL(QStringLiteral(
            "select 11010100 as KCXMBM, '      土地价款' as KCXM, '比例   ' as BILI,"
            " (select sum(t.CRJ) from bdc_bdctddyb d join bdc_tddjb t on t.TDNM=d.TDNM where d.BDCXMNM=:BDCXMNM) as CRJ, 0 as N "
            "union all select 11010101, t.TDMC, '', t.CRJ, 1 from bdc_bdctddyb d join bdc_tddjb t on t.TDNM=d.TDNM"
            " where d.BDCXMNM=:BDCXMNM "
            "union all select 11010102, '其他费用', '0',"
            " (select sum(t.CRJ) from bdc_bdctddyb d join bdc_tddjb t on t.TDNM=d.TDNM where d.BDCXMNM=:BDCXMNM), 2"
            " from bdc_bdcxmdjb p where p.BDCXMNM=:BDCXMNM and p.DTYZBJ=1 "
            "order by N, KCXMBM, KCXM"));
        q.SetParam(QStringLiteral("BDCXMNM"), ProjectCode);
        q.Open();
        // Runs parallel to the rows of land_: entry r is the transfer price of row r. A row added
        // to one without the other would give the parcels wrong shares.
        QList<Money> transferPrices;
        for (q.First(); !q.Eof(); q.Next()) {
            const int code = q.FieldByName(QStringLiteral("KCXMBM")).AsInteger();
            QList<QStandardItem *> row{cell(q.FieldByName(QStringLiteral("KCXM")).AsString()),
                                       cell(code == C::LandOther ? QStringLiteral("×")
                                                                 : q.FieldByName(QStringLiteral("BILI")).AsString(),
                                            true),
                                       cell(QString(), true)};
            row.at(0)->setData(code, Qt::UserRole);
            setAmount(row.at(2), Money());
            land_->appendRow(row);
            transferPrices << moneyOf(q, "CRJ");
        }

        // The tax levied on the project before the viewed line.
        q.Close();
        // Levies of the same day count only with a smaller SBH, so the viewed line and all others
        // under its stamp stay out of the sum.
        q.SetSQL(QStringLiteral("select sum(YZSJ) as YZSJ from zs_bdc_fxmnsmx where (XMLB<200 and XMNM=:XMNM and"
                                " (ZSPMBM div 10000)=108) and (CZRQ<:CZRQ_MX or (CZRQ=:CZRQ_MX and SBH<:SBH_MX))"));
        q.SetParam(QStringLiteral("XMNM"), ProjectCode);
        q.SetParam(QStringLiteral("CZRQ_MX"), LineCZRQ);
        q.SetParam(QStringLiteral("SBH_MX"), LineSBH);
        q.Open();
        values_.YYZSE = moneyOf(q, "YZSJ");

        // The items saved with the line.
        q.Close();
        // The descending XH order matters twice: parcel amounts are handed out by position, and of
        // two items with the same code the one with the lower XH is written last and stays.
        q.SetSQL(QStringLiteral("select KCXMBM, MJ, JE from zs_bdc_fxmnsmx_fb where XH_MX=:XH_MX and SBH_MX=:SBH_MX and"
                                " CZYBM_MX=:CZYBM_MX and CZRQ_MX=:CZRQ_MX order by XH desc"));
        q.SetParam(QStringLiteral("XH_MX"), LineXH);
        q.SetParam(QStringLiteral("SBH_MX"), LineSBH);
        q.SetParam(QStringLiteral("CZYBM_MX"), LineCZYBM);
        q.SetParam(QStringLiteral("CZRQ_MX"), LineCZRQ);
        q.Open();
        QList<Money> parcelAmounts;
        for (q.First(); !q.Eof(); q.Next()) {
            const int code = q.FieldByName(QStringLiteral("KCXMBM")).AsInteger();
            const Money je = moneyOf(q, "JE");
            // Parcels share one code and cannot be placed through rowOf, so their amounts are
            // collected here and distributed after the loop.
            if (code == C::Parcel)
                parcelAmounts << je;
            else if (const int r = rowOf(land_, code); r >= 0)
                setAmount(land_->item(r, 2), je);
            if (const int r = rowOf(cost_, code); r >= 0) {
                setAmount(cost_->item(r, 1), je);
            } else if (const int r = rowOf(area_, code); r >= 0) {
                setAmount(area_->item(r, 2), je);
                setAmount(area_->item(r, 1), moneyOf(q, "MJ"));
                // The allocated cost of the sold area enters the tax computation, so it is kept
                // beside the grid.
                if (code == C::Sold)
                    values_.soldAllocated = je;
            }
            // Taken straight from the saved item; it counts whether or not a grid has a row for
            // it.
            if (code == C::SaleTaxes)
                values_.saleTaxes = je;
        }

        // Each parcel row takes the next saved parcel amount and its share of
        // the parcel's transfer price.
        int next = 0;
        for (int r = 0; r < land_->rowCount(); ++r) {
            const int code = land_->item(r, 0)->data(Qt::UserRole).toInt();
            if (code == C::LandPrice)
                values_.landPrice = amountOf(land_, code, 2);
            // Parcel rows beyond the saved amounts keep the 0 they were created with.
            if (code != C::Parcel || next >= parcelAmounts.size())
                continue;
            const Money amount = parcelAmounts.at(next++);
            setAmount(land_->item(r, 2), amount);
            const Money price = transferPrices.value(r);
            // A parcel without a transfer price has no share to show.
            if (!amount.isZero() && !price.isZero())
                land_->item(r, 1)->setText(
                    Rate::fromMillionths(Money::ratio(amount, price, 4).millionths() * 100).toText(2).rightJustified(8)
                    + QLatin1Char('%'));
        }
    } catch (const DbError &e) {
        ShowInfo(e.Message());
        return true;
    }

    // Adds the land price and three items of the cost sheet only; the amounts of its other rows do
    // not enter the total.
    const Money costTotal = values_.landPrice + amountOf(cost_, C::Development, 1) + amountOf(cost_, C::Expenses, 1)
                            + amountOf(cost_, C::Addition, 1);
    ui->lblCostFooter->setText(QStringLiteral("       合计    ") + PlainMoneyText(costTotal).rightJustified(8));
    ui->lblAreaFooter->setText(QStringLiteral("      合计"));

    // The two upper areas are derived here and replace whatever was loaded into their rows.
    // Example: 800 sold, 150 unsold and 50 for own use give 1000 saleable; with 200 not saleable
    // the floor area is 1200.
    const Area sold = amountOf(area_, C::Sold, 1) + amountOf(area_, C::Unsold, 1) + amountOf(area_, C::OwnUse, 1);
    const Area notSaleable = amountOf(area_, C::NotSaleable, 1);
    if (const int r = rowOf(area_, C::FloorArea); r >= 0)
        setAmount(area_->item(r, 1), sold + notSaleable);
    if (const int r = rowOf(area_, C::SaleableArea); r >= 0)
        setAmount(area_->item(r, 1), sold);
    // Only the text of the amount cell changes, since no cost is shown for these rows; the stored
    // value is left as it is.
    for (int code : {C::FloorArea, C::SaleableArea, C::NotSaleable})
        if (const int r = rowOf(area_, code); r >= 0)
            area_->item(r, 2)->setText(QStringLiteral("×"));

    // Has to come after all loading, as it takes the four totals gathered on the way.
    values_.tax = ComputeLatTaxFigures(values_.SRE, values_.soldAllocated, values_.saleTaxes, values_.YYZSE);
    const LatTaxFigures &t = values_.tax;
    ui->EdtFenPeiE->setText(GroupedMoneyText(values_.soldAllocated));
    ui->EdtYinYeShuiJin->setText(GroupedMoneyText(values_.saleTaxes));
    ui->EdtShouRuE->setText(GroupedMoneyText(values_.SRE));
    ui->edtKouChuE->setText(GroupedMoneyText(t.KCE));
    ui->edtzze->setText(GroupedMoneyText(t.ZZE));
    ui->edtzzl->setText(t.ZZL.toText(0));
    // The rate is a fraction and is shown as a percentage, 0.4 as 40%, while the coefficient below
    // is in per cent already.
    ui->edtsysl->setText(Rate::fromMillionths(t.SYSL.millionths() * 100).toText(0) + QLatin1Char('%'));
    ui->edtsskcxs->setText(t.SSKCXS.toText(0));
    ui->edtyzsse->setText(GroupedMoneyText(values_.YYZSE));
    // The pre-levy display shows no refund.
    const bool noRefund = ViewMode == 0 && t.YNSE < values_.YYZSE;
    ui->edtynse->setText(GroupedMoneyText(noRefund ? values_.YYZSE : t.YNSE));
    ui->edtybyt->setText(noRefund ? QStringLiteral("0.00") : GroupedMoneyText(t.YBTSE));
    return true;
}

void TFrmbdctdzzjs_ChaXun::btnhidhClick()
{
    close();
}

// Reacts to the construction cost row alone; a double click on another row does nothing.
void TFrmbdctdzzjs_ChaXun::dbgrdh1DblClick(int row)
{
    if (row < 0 || row >= cost_->rowCount() || cost_->item(row, 0)->data(Qt::UserRole).toInt() != C::Construction)
        return;
    // The cost sheet is created once and used again for later calls, so its mode and project are
    // set each time.
    if (!frmjacbcjb)
        frmjacbcjb = new Tfrmjacbcjb;
    // The cost sheet last prepared for another project shows this one's.
    frmjacbcjb->Mode = 0;
    frmjacbcjb->ProjectCode = ProjectCode;
    // Modality takes effect only on a window that is not yet visible, so it is set before show().
    frmjacbcjb->setWindowModality(Qt::ApplicationModal);
    frmjacbcjb->show();
    frmjacbcjb->LoadRows();
}

void ShowLatDeclarationView(QWidget *owner, const QString &projectCode, const QString &cutOffDate, const LatLineKey &key)
{
    Frmbdctdzzjs_ChaXun = new TFrmbdctdzzjs_ChaXun(owner);
    Frmbdctdzzjs_ChaXun->ProjectCode = projectCode;
    Frmbdctdzzjs_ChaXun->CutOffDate = cutOffDate;
    Frmbdctdzzjs_ChaXun->LineCZRQ = key.CZRQ;
    Frmbdctdzzjs_ChaXun->LineCZYBM = key.CZYBM;
    Frmbdctdzzjs_ChaXun->LineSBH = key.SBH;
    Frmbdctdzzjs_ChaXun->LineXH = key.XH;
    Frmbdctdzzjs_ChaXun->ViewMode = 0;
    // Reads the fields set above, so it must follow them. Its result is not used: the window opens
    // even if a message was shown.
    Frmbdctdzzjs_ChaXun->LoadView();
    // Blocks until the view is closed. The dialog has then deleted itself and the global is null
    // again, so nothing may use it after this call.
    Frmbdctdzzjs_ChaXun->exec();
}
