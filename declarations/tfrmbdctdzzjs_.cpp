/*
 * Runs the land value-added tax sheet of one project, as a settlement when SheetMode is 1 and as a
 * pre-levy when it is 0. The computation runs first, then four grids are filled from its work
 * tables and the invoices, and values_ and areaItems_ take the figures the form calculates with.
 * ShowSheetValues derives the tax from these and fills the edits. A typed figure is stored and
 * everything recomputed in settlement mode, while pre-levy mode reallocates in memory. The return
 * button stores the areas, allocates again and hands the result on.
 */
#include "tfrmbdctdzzjs_.h"

#include "ui_tfrmbdctdzzjs_.h"

#include <exception>

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStandardItemModel>

#include "datamodule.h"
#include "dictionary.h"
#include "latengine.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "tfrmbdcjzyjs.h"
#include "tfrmjacbcjb.h"

TFrmbdctdzzjs_ *Frmbdctdzzjs_ = nullptr;

namespace {

namespace C = LatCode;

// Tells fillGrid how to read a row and which cells may be typed.
enum GridKind { IncomeGrid, LandGrid, CostGrid, AreaGrid };

// Stands in cells that have no figure for their row, such as the amount of the floor area.
const QString kCross = QStringLiteral("×");

// Serves for areas as well as amounts; a text that cannot be parsed counts as zero.
Money moneyOf(const TMySQLQuery &q, const QString &field)
{
    return Money::parseOrZero(q.FieldByName(field).AsString());
}

// Cells start out read-only. fillGrid adds the editable flag back for the cells that may be typed.
QStandardItem *textItem(const QString &text, bool right = false)
{
    auto *item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (right)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// An amount or area typed into a cell, grouped or not; empty is 0. False for
// a text that is no number or a negative one.
bool parseCell(const QString &text, Money &value)
{
    const QString plain = RemoveCommas(text).trimmed();
    // Set before any test, so a refused text also leaves 0 in value; costItemChanged relies on
    // this and ignores the return value. "1,234.5" gives 1234.50, "-5" gives false and 0.
    value = Money();
    if (plain.isEmpty())
        return true;
    Money parsed;
    if (!Money::tryParse(plain, parsed) || parsed.isNegative())
        return false;
    value = parsed.roundedToCents();
    return true;
}

// The editor of the typed cells: "-" is refused, the amounts pass the money
// key filter and the areas the number filter with two decimals.
class CellKeyDelegate : public QStyledItemDelegate {
public:
    CellKeyDelegate(bool areas, QObject *parent) : QStyledItemDelegate(parent), areas_(areas) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(object);
        if (edit && event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            // Keys without printable text, such as Backspace, Enter or Escape, pass on to the base
            // class, which commits or closes the editor. Pasted text also passes, so parseCell has
            // to check the finished text again.
            if (!text.isEmpty() && text.at(0).isPrint()) {
                const QChar key = text.at(0);
                // A null character from the key filter means the key is refused; returning true
                // then swallows it.
                if (key == QLatin1Char('-') || (areas_ ? FilterNumberKey(edit, 2, key) : FilterMoneyKey(edit, key)).isNull())
                    return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    bool areas_;
};

// Turns "20240131" into "2024年01月31日"; a text that is no such date is returned unchanged.
QString longDate(const QString &compact)
{
    const QDate d = QDate::fromString(compact, QStringLiteral("yyyyMMdd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy年MM月dd日")) : compact;
}

}  // namespace

// The column counts here must agree with those OpenSheetGrids passes to fillGrid: 4, 3, 2 and 3.
// The models are children of owner and are deleted with it. The land grid has no header labels, so
// its header is hidden.
TaxSheetModels SetUpTaxSheetGrids(Ui::TFrmbdctdzzjs_ *ui, QObject *owner)
{
    TaxSheetModels m;
    m.income = new QStandardItemModel(0, 4, owner);
    m.income->setHorizontalHeaderLabels({QStringLiteral("选择"), QStringLiteral("项目\n类型"), QStringLiteral("项目\n面积"),
                                         QStringLiteral("金额")});
    m.land = new QStandardItemModel(0, 3, owner);
    m.cost = new QStandardItemModel(0, 2, owner);
    m.cost->setHorizontalHeaderLabels({QStringLiteral("项目"), QStringLiteral("金额")});
    m.area = new QStandardItemModel(0, 3, owner);
    m.area->setHorizontalHeaderLabels({QStringLiteral("项目"), QStringLiteral("面积"), QStringLiteral("金额")});
    ui->dbgrdhWare_BDC->setModel(m.income);
    ui->DBGridEh1->setModel(m.land);
    ui->DBGridEh1->horizontalHeader()->setVisible(false);
    ui->dbgrdh1->setModel(m.cost);
    ui->dbgrdh2->setModel(m.area);
    for (QTableView *grid : {ui->dbgrdhWare_BDC, ui->DBGridEh1, ui->dbgrdh1, ui->dbgrdh2}) {
        grid->verticalHeader()->setVisible(false);
        grid->horizontalHeader()->setStretchLastSection(true);
    }
    return m;
}

TFrmbdctdzzjs_::TFrmbdctdzzjs_(QWidget *parent) : QDialog(parent)
{
    ui = new Ui::TFrmbdctdzzjs_;
    ui->setupUi(this);
    const TaxSheetModels models = SetUpTaxSheetGrids(ui, this);
    income_ = models.income;
    land_ = models.land;
    cost_ = models.cost;
    area_ = models.area;
    // Column 1 is the typed column in both grids: the amount in the cost grid and the area in the
    // area grid.
    ui->dbgrdh1->setItemDelegateForColumn(1, new CellKeyDelegate(false, this));
    ui->dbgrdh2->setItemDelegateForColumn(1, new CellKeyDelegate(true, this));
    // itemChanged also fires when the code itself sets a cell, which is why the handlers return
    // while filling_ is set.
    connect(cost_, &QStandardItemModel::itemChanged, this, &TFrmbdctdzzjs_::costItemChanged);
    connect(area_, &QStandardItemModel::itemChanged, this, &TFrmbdctdzzjs_::areaItemChanged);
    connect(ui->dbgrdh1, &QTableView::doubleClicked, this, [this](const QModelIndex &i) { dbgrdh1DblClick(i.row()); });
    connect(ui->btnhidh, &QPushButton::clicked, this, &TFrmbdctdzzjs_::btnhidhClick);
}

TFrmbdctdzzjs_::~TFrmbdctdzzjs_()
{
    delete ui;
    if (Frmbdctdzzjs_ == this)
        Frmbdctdzzjs_ = nullptr;
}

QWidget *TFrmbdctdzzjs_::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

// Looks for a line edit of that object name first and for a label second; a name that matches
// neither gives an empty string.
QString TFrmbdctdzzjs_::ControlText(const char *name) const
{
    if (auto *edit = findChild<QLineEdit *>(QLatin1String(name)))
        return edit->text();
    if (auto *label = findChild<QLabel *>(QLatin1String(name)))
        return label->text();
    return {};
}

void TFrmbdctdzzjs_::SetHeading(const QString &enterpriseCode, const QString &enterpriseName, const QString &projectName)
{
    ui->lblQiYeBM->setText(enterpriseCode);
    ui->lblQiYeName->setText(enterpriseName);
    ui->lblXiangMuName->setText(projectName);
}

// Hands out the figures as ShowSheetValues last left them, so the sheet has to be loaded first.
// The order must match the fields of LatSheetResult, as the values are assigned by position.
LatSheetResult TFrmbdctdzzjs_::Result() const
{
    return {values_.YBTSE, values_.SYSL, values_.KCE, values_.ZZL, values_.SSKCXS};
}

// Finds a row by the code that fillGrid stores under Qt::UserRole in column 0, and returns -1 if
// no row has it.
int TFrmbdctdzzjs_::RowOfCode(const QStandardItemModel *model, int code)
{
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->item(r, 0)->data(Qt::UserRole).toInt() == code)
            return r;
    return -1;
}

// ---- Loading -----------------------------------------------------------------------

bool TFrmbdctdzzjs_::LoadSheet()
{
    // The project list is rebuilt for a settlement only, and before the deductions are calculated.
    if (SheetMode == 1) {
        try {
            TMySQLQuery q(&DM->mysqlsrvrUpdate);
            RebuildLatProjectList(q);
        } catch (const DbError &e) {
            ShowInfo(e.Message());
        }
    }
    // The order matters. The computation must finish before the grids read its tables, and
    // OpenSheetGrids must precede ReadSheetValues, which takes the areas from areaItems_.
    // PrepareSheetHeader sets today's date, which ReadSheetValues may then replace with the stored
    // one.
    CalcLatDeductions(true);
    AllocateLatDeductions(false);
    OpenSheetGrids();
    PrepareSheetHeader();
    ReadSheetValues();
    ShowSheetValues();
    return true;
}

// The inner query totals each house, the outer one each house type. Lines with KXXZBM below 30 add
// money but no area, and negative lines subtract theirs: sold with 100 and reversed with 100, a
// house counts 0. A house with a positive amount but no area counts its full JZMJ, so 300000 on a
// line with KXXZBM 10 still gives 100 for a house of 100. An invoice without a zfrq gets 99991231
// and so lies after any cutoff.
QString TFrmbdctdzzjs_::IncomeByHouseTypeSql()
{
    // Income by house type up to the period's end, by the rules of the
    // computation's income: valid real-estate invoices not void at the end,
    // lines written while the house was for sale, and no pre-sale invoice a
    // valid sale invoice has replaced.
    return QStringLiteral(
        "SELECT h.FCLXBM, h.FCLX, SUM(h.XSMJ + CASE WHEN h.JE > 0 AND h.XSMJ = 0 THEN h.JZMJ ELSE 0 END) AS mj,"
        " SUM(h.JE) AS je"
        " FROM (SELECT f.FCNM, f.FCLXBM, IFNULL(t.FCLX, '') AS FCLX, f.JZMJ, SUM(m.JE) AS JE,"
        "   SUM(ABS(m.MJ) * CASE WHEN m.KXXZBM < 30 THEN 0 WHEN m.JE < 0 THEN -1 ELSE 1 END) AS XSMJ"
        "  FROM bdc_fcdjb f LEFT JOIN bm_fclx t ON t.FCLXBM = f.FCLXBM"
        "  JOIN fp_bdc_pmmx m ON m.FCNM = f.FCNM"
        "  JOIN fp_bdc_zb z ON z.FPHM = m.FPHM AND z.FPBM = m.FPBM AND z.ZGBM = m.ZGBM"
        "  WHERE f.BDCXMNM = :BDCXMNM AND z.ZFBJ = 0 AND z.XMLB < 200 AND z.CZRQ <= :CUTOFF"
        "   AND IFNULL(z.zfrq, 99991231) > :CUTOFF AND m.FCSX = 1"
        "   AND NOT EXISTS (SELECT 1 FROM bdc_yskzxsdyb y JOIN fp_bdc_zb s"
        "    ON s.FPHM = y.FPHM_XS AND s.FPBM = y.FPBM_XS AND s.ZGBM = y.ZGBM_XS"
        "    WHERE y.FPHM_YS = m.FPHM AND y.FPBM_YS = m.FPBM AND y.ZGBM_YS = m.ZGBM AND s.ZFBJ <> 1)"
        "  GROUP BY f.FCNM, f.FCLXBM, t.FCLX, f.JZMJ) h"
        " GROUP BY h.FCLX, h.FCLXBM ORDER BY h.FCLXBM");
}

void TFrmbdctdzzjs_::OpenSheetGrids()
{
    // While this is set, the change handlers do not mistake the filling for typing.
    filling_ = true;
    fillGrid(income_, IncomeByHouseTypeSql(), 4, IncomeGrid);
    fillGrid(land_,
             QStringLiteral("select KCXMBM, kcxmmc as kcxm, BiLi, je  from temp_tdfxmnsmx_fb where XMNM=:BDCXMNM and flbm = 2  "
                            "order by KCXMBM,kcxmmc"),
             3, LandGrid);
    fillGrid(cost_, QStringLiteral("select KCXMBM, kcxmmc as kcxm, je  from temp_tdfxmnsmx_fb where XMNM=:BDCXMNM and flbm = 3 "
                                   "order by ID"),
             2, CostGrid);
    // The row 11013000 is left out of the grid; ReadSheetValues fetches its amount separately as
    // the sale taxes.
    fillGrid(area_,
             QStringLiteral("select KCXMBM, kcxmmc as kcxm, mj, je  from temp_tdfxmnsmx_fb where XMNM=:BDCXMNM and flbm = 4 "
                            "and KCXMBM <> 11013000 order by ID"),
             3, AreaGrid);
    filling_ = false;
}

void TFrmbdctdzzjs_::fillGrid(QStandardItemModel *model, const QString &sql, int columns, int kind)
{
    model->removeRows(0, model->rowCount());
    // The area items are rebuilt with their grid, so no code of the previous project stays behind.
    if (kind == AreaGrid)
        areaItems_.clear();
    Money incomeTotal;
    Area areaTotal;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(sql);
        q.SetParam(QStringLiteral("BDCXMNM"), ProjectCode);
        // The income query alone has this parameter. The compact date becomes a number such as
        // 20240131, which compares correctly with the numeric dates in the tables.
        if (kind == IncomeGrid)
            q.SetParam(QStringLiteral("CUTOFF"), PeriodEnd.toInt());
        q.Open();
        // The background shows the operator which cells take input: the base colour for typed
        // cells, the button colour for fixed ones.
        const QBrush editable = QApplication::palette().brush(QPalette::Base);
        const QBrush fixed = QApplication::palette().brush(QPalette::Button);
        for (q.First(); !q.Eof(); q.Next()) {
            QList<QStandardItem *> row;
            // Income rows are grouped by house type and have no item code, so they carry 0.
            const int code = kind == IncomeGrid ? 0 : q.FieldByName(QStringLiteral("KCXMBM")).AsInteger();
            switch (kind) {
            case IncomeGrid: {
                const Money je = moneyOf(q, QStringLiteral("je"));
                const Area mj = moneyOf(q, QStringLiteral("mj"));
                incomeTotal += je;
                areaTotal += mj;
                row = {textItem(QStringLiteral("√")), textItem(q.FieldByName(QStringLiteral("FCLX")).AsString()),
                       textItem(GroupedMoneyText(mj), true), textItem(GroupedMoneyText(je), true)};
                row.at(0)->setTextAlignment(Qt::AlignCenter);
                break;
            }
            case LandGrid:
                row = {textItem(q.FieldByName(QStringLiteral("kcxm")).AsString()),
                       textItem(code == C::LandOther ? kCross : q.FieldByName(QStringLiteral("BiLi")).AsString(), true),
                       textItem(GroupedMoneyText(moneyOf(q, QStringLiteral("je"))), true)};
                break;
            case CostGrid: {
                row = {textItem(q.FieldByName(QStringLiteral("kcxm")).AsString()),
                       textItem(GroupedMoneyText(moneyOf(q, QStringLiteral("je"))), true)};
                // These three costs can be typed in settlement mode; in pre-levy mode the whole
                // cost grid is fixed.
                const bool typed = SheetMode == 1 && (code == C::Preliminary || code == C::ZoneCosts || code == C::Interest);
                if (typed)
                    row.at(1)->setFlags(row.at(1)->flags() | Qt::ItemIsEditable);
                row.at(1)->setBackground(typed ? editable : fixed);
                break;
            }
            case AreaGrid: {
                const LatItem item{moneyOf(q, QStringLiteral("mj")), moneyOf(q, QStringLiteral("je"))};
                // If a code occurs twice, the first row supplies the figures for the calculation,
                // although the grid shows both.
                if (!areaItems_.count(code))
                    areaItems_[code] = item;
                const bool noAmount = code == C::FloorArea || code == C::SaleableArea || code == C::NotSaleable;
                row = {textItem(q.FieldByName(QStringLiteral("kcxm")).AsString()), textItem(GroupedMoneyText(item.area), true),
                       textItem(noAmount ? kCross : GroupedMoneyText(item.amount), true)};
                // The two parts of the area that is not saleable can be typed in both modes.
                const bool typed = code == C::NotSaleablePart1 || code == C::NotSaleablePart2;
                if (typed)
                    row.at(1)->setFlags(row.at(1)->flags() | Qt::ItemIsEditable);
                row.at(1)->setBackground(typed ? editable : fixed);
                break;
            }
            }
            // RowOfCode and the change handlers identify the row by this code, not by its text or
            // position.
            row.at(0)->setData(code, Qt::UserRole);
            while (row.size() < columns)
                row.append(textItem(QString()));
            model->appendRow(row);
        }
    } catch (const DbError &e) {
        ShowInfo(e.Message());
    }
    // Written after a failed query too, so the totals of an earlier project do not remain; with no
    // rows read they are zero.
    if (kind == IncomeGrid)
        ui->lblIncomeFooter->setText(QStringLiteral("合计    面积 %1    金额 %2").arg(GroupedMoneyText(areaTotal), GroupedMoneyText(incomeTotal)));
}

void TFrmbdctdzzjs_::PrepareSheetHeader()
{
    // Today is the default debit date until ReadSheetValues finds a stored one.
    ui->dtp3->setDate(QDate::currentDate());
    ui->lblYearMonth->setText(longDate(PeriodStart) + QStringLiteral("至") + longDate(PeriodEnd));
    const QString title = SheetMode == 1 ? QStringLiteral("不动产项目土地增值税结算申报表")
                                         : QStringLiteral("不动产项目土地增值税动态预征申报表");
    ui->lblTitle->setText(title);
    setWindowTitle(title);
}

void TFrmbdctdzzjs_::ReadSheetValues()
{
    // Nothing of the previous project may survive a project without rows.
    values_ = Values();
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("SELECT KCXMBM, mj, je  FROM temp_tdfxmnsmx_fb WHERE XMNM=:BDCXMNM AND flbm = 4 AND KCXMBM = 11013000"));
        q.SetParam(QStringLiteral("BDCXMNM"), ProjectCode);
        q.Open();
        if (!q.IsEmpty())
            values_.saleTaxes = moneyOf(q, QStringLiteral("je"));

        // A code without a row counts as a zero area.
        auto area = [this](int code) { return areaItems_.count(code) ? areaItems_.at(code).area : Area(); };
        values_.totalArea = area(C::FloorArea);
        values_.saleableArea = area(C::SaleableArea);
        values_.soldArea = area(C::Sold);
        values_.publicArea = area(C::NotSaleable);
        values_.part1Area = area(C::NotSaleablePart1);
        values_.part2Area = area(C::NotSaleablePart2);
        if (areaItems_.count(C::Sold))
            values_.soldAllocated = areaItems_.at(C::Sold).amount;

        q.Close();
        q.SetSQL(QStringLiteral("select * from temp_tdfxmnsmx_result_fb where XMNM=:BDCXMNM"));
        q.SetParam(QStringLiteral("BDCXMNM"), ProjectCode);
        q.Open();
        if (!q.IsEmpty()) {
            // KCXMHJ, SRE and YYZSE from this row are inputs that formProject passes to the
            // allocation. The deduction, added value, rate, tax due and balance are read as well,
            // but ShowSheetValues replaces them with its own results.
            values_.KCXMHJ = moneyOf(q, QStringLiteral("KCXMHJ"));
            values_.SRE = moneyOf(q, QStringLiteral("SRE"));
            values_.KCE = moneyOf(q, QStringLiteral("KCE"));
            values_.ZZE = moneyOf(q, QStringLiteral("ZZE"));
            Rate zzl;
            // A rate that cannot be parsed leaves the default in place.
            if (Rate::tryParse(q.FieldByName(QStringLiteral("ZZL")).AsString(), zzl))
                values_.ZZL = zzl;
            values_.YNSE = moneyOf(q, QStringLiteral("YNSE"));
            values_.YYZSE = moneyOf(q, QStringLiteral("YYZSE"));
            values_.YBTSE = moneyOf(q, QStringLiteral("YBTSE"));
            const QDateTime debit = q.FieldByName(QStringLiteral("YYKKRQ")).AsDateTime();
            if (debit.isValid())
                ui->dtp3->setDate(debit.date());
        }
    } catch (const DbError &e) {
        ShowInfo(e.Message());
    } catch (const std::exception &e) {
        ShowInfo(QString::fromUtf8(e.what()));
    }
}

// Builds the input of the allocation from what the form holds, without reading the database. The
// items are a copy, so allocating does not change areaItems_ until Reallocate copies amounts back.
// The sale taxes are added here because they have no row in the area grid.
LatProject TFrmbdctdzzjs_::formProject() const
{
    LatProject p;
    p.items = areaItems_;
    p.items[C::SaleTaxes] = LatItem{Area(), values_.saleTaxes};
    p.result.deductionTotal = values_.KCXMHJ;
    p.result.income = values_.SRE;
    p.result.prelevied = values_.YYZSE;
    p.result.floorArea = values_.totalArea;
    p.result.saleableArea = values_.saleableArea;
    p.result.soldArea = values_.soldArea;
    return p;
}

void TFrmbdctdzzjs_::ShowSheetValues()
{
    // The deduction, rate of added value, bracket and tax are the
    // computation's own, over the rows the form holds; the form keeps a refund
    // as computed and only shows none in pre-levy mode.
    LatProject p = formProject();
    AllocateLatProject(p, true);
    const LatResult &r = p.result;
    // Without a sold-area row the amount from ReadSheetValues stays.
    if (p.items.count(C::Sold))
        values_.soldAllocated = p.items.at(C::Sold).amount;
    values_.KCE = r.deduction;
    values_.ZZE = r.addedValue;
    values_.ZZL = r.addedRate;
    values_.SYSL = r.taxRate;
    values_.SSKCXS = r.quickDeduction;
    values_.YNSE = r.taxDue;
    values_.YBTSE = r.balance;

    ui->lblCostFooter->setText(QStringLiteral("       合计    ") + GroupedMoneyText(values_.KCXMHJ));
    ui->lblAreaFooter->setText(QStringLiteral("      合计"));
    ui->EdtFenPeiE->setText(GroupedMoneyText(values_.soldAllocated));
    ui->EdtYinYeShuiJin->setText(GroupedMoneyText(values_.saleTaxes));
    ui->EdtShouRuE->setText(GroupedMoneyText(values_.SRE));
    ui->edtKouChuE->setText(GroupedMoneyText(values_.KCE));
    ui->edtzze->setText(GroupedMoneyText(values_.ZZE));
    ui->edtzzl->setText(values_.ZZL.toText(0));
    // The rate is a fraction and is shown as a percentage: 0.30 is 300000 millionths, times 100
    // makes 30, followed by "%".
    ui->edtsysl->setText(Rate::fromMillionths(values_.SYSL.millionths() * 100).toText(0) + QLatin1Char('%'));
    ui->edtsskcxs->setText(values_.SSKCXS.toText(0));
    ui->edtyzsse->setText(GroupedMoneyText(values_.YYZSE));
    // With 80 due and 100 already levied in pre-levy mode, the tax field shows 100 and the balance
    // 0.00, while values_ keeps the computed figures for Result and the return button. A
    // settlement shows them as they are.
    const bool noRefund = SheetMode == 0 && values_.YNSE < values_.YYZSE;
    ui->edtynse->setText(GroupedMoneyText(noRefund ? values_.YYZSE : values_.YNSE));
    ui->edtybyt->setText(noRefund ? QStringLiteral("0.00") : GroupedMoneyText(values_.YBTSE));
}

// ---- Editing -----------------------------------------------------------------------

bool TFrmbdctdzzjs_::EditCostAmount(int code, const QString &text)
{
    const int row = RowOfCode(cost_, code);
    if (row < 0 || !(cost_->item(row, 1)->flags() & Qt::ItemIsEditable))
        return false;
    // Setting the text fires itemChanged, so costItemChanged handles it just like a typed amount.
    // The true returned means the cell could be edited, not that the amount was accepted.
    cost_->item(row, 1)->setText(text);
    return true;
}

bool TFrmbdctdzzjs_::EditArea(int code, const QString &text)
{
    const int row = RowOfCode(area_, code);
    if (row < 0 || !(area_->item(row, 1)->flags() & Qt::ItemIsEditable))
        return false;
    // Runs areaItemChanged in the same way, which may still refuse the value.
    area_->item(row, 1)->setText(text);
    return true;
}

bool TFrmbdctdzzjs_::writeItem(int code, const QVariant &je, const QVariant &mj)
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        // An empty QVariant arrives as NULL and IFNULL then keeps the stored value, so a caller
        // can change the amount or the area alone. Success means the statement ran, not that a row
        // matched.
        q.SetSQL(QStringLiteral("UPDATE temp_tdfxmnsmx_fb SET JE=IFNULL(:JE,JE),MJ=IFNULL(:MJ,MJ) WHERE XMNM=:XMNM AND KCXMBM=:KCXMBM;"));
        q.SetParam(QStringLiteral("JE"), je);
        q.SetParam(QStringLiteral("MJ"), mj);
        q.SetParam(QStringLiteral("XMNM"), ProjectCode);
        q.SetParam(QStringLiteral("KCXMBM"), code);
        q.ExecSQL();
        return true;
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("更新数据库出错！\r") + e.Message());
        return false;
    }
}

void TFrmbdctdzzjs_::costItemChanged(QStandardItem *item)
{
    if (filling_ || item->column() != 1 || SheetMode != 1)
        return;
    const int code = cost_->item(item->row(), 0)->data(Qt::UserRole).toInt();
    Money amount;
    // A text that is no valid amount is stored as 0.
    parseCell(item->text(), amount);
    if (!writeItem(code, amount.toText(), QVariant())) {
        // The guard keeps this correction from entering the handler a second time.
        filling_ = true;
        item->setText(QStringLiteral("0"));
        filling_ = false;
    }
    // Must come last: it refills the cost grid, which deletes the row that item belongs to.
    Recompute();
}

void TFrmbdctdzzjs_::areaItemChanged(QStandardItem *item)
{
    if (filling_ || item->column() != 1)
        return;
    const int code = area_->item(item->row(), 0)->data(Qt::UserRole).toInt();
    if (code != C::NotSaleablePart1 && code != C::NotSaleablePart2)
        return;
    Area value;
    const bool number = parseCell(item->text(), value);
    // The limit applies to both parts together, so the part not being edited is needed too.
    const Area other = code == C::NotSaleablePart1 ? values_.part2Area : values_.part1Area;
    filling_ = true;
    // The two parts may fill the area that is not saleable but not exceed it. With 500 in total
    // and 200 in the other part, 300 is accepted and 350 is refused, because 500 is less than 550.
    if (!number || values_.publicArea < other + value) {
        item->setText(QStringLiteral("0.00"));
        filling_ = false;
        if (number)
            ShowInfo(QStringLiteral("超过公共配套面积！"));
        return;
    }
    item->setText(GroupedMoneyText(value));
    filling_ = false;
    (code == C::NotSaleablePart1 ? values_.part1Area : values_.part2Area) = value;
    // values_ and areaItems_ both hold this area and must change together, since formProject takes
    // its items from areaItems_.
    areaItems_[code].area = value;
    // A settlement stores the area at once, because the computation reads it from the table. In
    // pre-levy mode it stays in memory until the return button writes it.
    if (SheetMode == 1) {
        writeItem(code, QVariant(), value.toText());
        Recompute();
    } else {
        Reallocate();
    }
}

void TFrmbdctdzzjs_::Recompute()
{
    // The sheet takes no input while its grids and values are being replaced. The steps and their
    // order are those of LoadSheet, without rebuilding the project list.
    ui->pnlBody->setEnabled(false);
    ui->pnlMessage->setVisible(true);
    try {
        CalcLatDeductions(true);
        AllocateLatDeductions(false);
        OpenSheetGrids();
        PrepareSheetHeader();
        ReadSheetValues();
        ShowSheetValues();
    } catch (const std::exception &e) {
        ShowInfo(QStringLiteral("刷新界面显示异常！\r") + QString::fromUtf8(e.what()));
    }
    ui->pnlMessage->setVisible(false);
    ui->pnlBody->setEnabled(true);
}

void TFrmbdctdzzjs_::Reallocate()
{
    // These areas are the basis on which the deductions are distributed; with a sum of zero there
    // is nothing to distribute over.
    if ((values_.saleableArea + values_.part1Area + values_.part2Area).isZero()) {
        ShowInfo(QStringLiteral("可售面积与配套面积合计为0，无法分配扣除项目金额！"));
        return;
    }
    LatProject p = formProject();
    AllocateLatProject(p, true);
    filling_ = true;
    // Just the amounts of these area rows are copied back and redrawn; rows that show a cross
    // instead of an amount are not touched.
    for (int code : {C::Sold, C::OwnUse, C::NotSaleablePart1, C::NotSaleablePart2, C::Unsold}) {
        if (!areaItems_.count(code))
            continue;
        areaItems_[code].amount = p.items.at(code).amount;
        const int row = RowOfCode(area_, code);
        if (row >= 0)
            area_->item(row, 2)->setText(GroupedMoneyText(p.items.at(code).amount));
    }
    filling_ = false;
    if (areaItems_.count(C::Sold))
        values_.soldAllocated = areaItems_.at(C::Sold).amount;
    // Called after areaItems_ has the new amounts, because it builds its own project from them.
    ShowSheetValues();
}

void TFrmbdctdzzjs_::dbgrdh1DblClick(int row)
{
    // The construction cost row is the one with a detail window; a double-click on another row
    // does nothing.
    if (row < 0 || row >= cost_->rowCount() || cost_->item(row, 0)->data(Qt::UserRole).toInt() != C::Construction)
        return;
    if (!frmjacbcjb) {
        frmjacbcjb = new Tfrmjacbcjb;
        frmjacbcjb->Mode = SheetMode;
        frmjacbcjb->ProjectCode = ProjectCode;
    }
    frmjacbcjb->show();
    frmjacbcjb->LoadRows();
}

// ---- "返回" ----------------------------------------------------------------------

void TFrmbdctdzzjs_::btnhidhClick()
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // Both areas are written in either mode, as pre-levy edits have not reached the table yet.
        // This has to precede the allocation below, which works on the stored rows.
        for (int code : {C::NotSaleablePart1, C::NotSaleablePart2}) {
            q.Close();
            q.SetSQL(QStringLiteral("update temp_tdfxmnsmx_fb set mj=:mj  where KCXMBM=:KCXMBM and XMNM=:BDCXMNM"));
            q.SetParam(QStringLiteral("mj"), (code == C::NotSaleablePart1 ? values_.part1Area : values_.part2Area).toText());
            q.SetParam(QStringLiteral("KCXMBM"), code);
            q.SetParam(QStringLiteral("BDCXMNM"), ProjectCode);
            q.ExecSQL();
        }
        // If the allocation fails the sheet stays open and nothing is handed on.
        if (!AllocateLatDeductions(false))
            return;
        if (SheetMode == 0) {
            // The tax base is worked back from the tax, so a balance of 30000 at a rate of 0.30 is
            // stored as 100000. A balance of zero or less, or a rate of zero, stores 0, which also
            // avoids dividing by zero.
            const bool due = values_.YBTSE > Money() && !values_.SYSL.isZero();
            q.Close();
            q.SetSQL(QStringLiteral("update BM_HYMB_TMP set sr=:sr,sl=:sl  where zspmbm='1080020' and XMNM=:BDCXMNM"));
            q.SetParam(QStringLiteral("sr"), (due ? values_.YBTSE.dividedBy(values_.SYSL) : Money()).toText());
            q.SetParam(QStringLiteral("sl"), values_.SYSL.toText());
            q.SetParam(QStringLiteral("BDCXMNM"), ProjectCode);
            q.ExecSQL();
        }
    } catch (const DbError &e) {
        // Nothing is handed back from a sheet whose result was not stored.
        ShowInfo(QStringLiteral("更新数据库出错！\r") + e.Message());
        return;
    }
    // A settlement goes back to the Frmbdcjzyjs window, a pre-levy to the Schedule3Reload
    // callback; a receiver that is not set is skipped.
    if (SheetMode == 1 && Frmbdcjzyjs) {
        Frmbdcjzyjs->show();
        Frmbdcjzyjs->ApplyLatResult();
    } else if (SheetMode == 0 && Schedule3Reload) {
        Schedule3Reload();
    }
    // The dialog is hidden and not destroyed, so Result can still be read afterwards.
    hide();
}
