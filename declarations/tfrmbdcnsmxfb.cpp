/*
 * Shows the houses held in the data module's CxgAqy_ZHSB_DataSet1_1 and lets one column, the other
 * income, be typed. A typed text travels from the model's CellEntered callback through
 * OtherIncomeTyped into the data set, after which the row and the footer are redrawn. The editable
 * flag lives in the model and gates both typing and saving. SaveSchedule runs CheckSchedule first
 * and writes nothing unless it returns 0.
 */
#include "tfrmbdcnsmxfb.h"

#include <QKeyEvent>
#include <QShowEvent>

#include "clientdataset.h"
#include "datamodule.h"
#include "messages.h"
#include "schedulegrid.h"
#include "schedulesaves.h"
#include "tfrmmainshen.h"
#include "ui_tfrmbdcnsmxfb.h"

TFrmbdcnsmxfb *Frmbdcnsmxfb = nullptr;

namespace {

// Zero-based position of "qtwkpsr" in the list below; a column inserted before it must move this
// number too, or another column becomes the typed one.
constexpr int kOtherIncomeColumn = 8;

QList<ScheduleColumn> schedule11Columns()
{
    using F = ScheduleColumn::Format;
    using S = ScheduleColumn::Footer;
    const auto amount = [](const char *field, const QString &title, S footer = S::Sum) {
        return ScheduleColumn{QString::fromLatin1(field), title, F::Amount, footer};
    };
    QList<ScheduleColumn> columns{
        {QStringLiteral("fcnm"), QStringLiteral("房产编号"), F::Plain, S::None, {}, true},
        {QStringLiteral("fclx"), QStringLiteral("房产类型"), F::Plain, S::None, QStringLiteral("合    计：")},
        {QStringLiteral("dz"), QStringLiteral("房屋座落地点"), F::Plain, S::None, QStringLiteral("合    计：")},
        {QStringLiteral("fh"), QStringLiteral("房号")},
        {QStringLiteral("jzmj"), QStringLiteral("面积")},
        amount("dj", QStringLiteral("单价"), S::None),
        amount("xssr", QStringLiteral("销售收入")),
        amount("ysksr", QStringLiteral("预收款收入")),
        amount("qtwkpsr", QStringLiteral("其他未开票收入")),
        amount("srhj", QStringLiteral("收入合计")),
        amount("yskzxs", QStringLiteral("应税减除项目金额|预收款转销售收入部分")),
        amount("yskdsth", QStringLiteral("应税减除项目金额|预收款多收退回金额")),
        amount("FPZF", QStringLiteral("应税减除项目金额|红字发票金额")),
        amount("BKFP", QStringLiteral("应税减除项目金额|未开票收入补开发票")),
        amount("yssr", QStringLiteral("应税收入")),
        {QString(), QStringLiteral("备注"), F::Plain, S::None, {}, true},
    };
    columns[kOtherIncomeColumn].editable = true;
    return columns;
}

}  // namespace

TFrmbdcnsmxfb::TFrmbdcnsmxfb(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmbdcnsmxfb)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Frmbdcnsmxfb"));
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);

    Model = new ScheduleGridModel(&DM->CxgAqy_ZHSB_DataSet1_1, schedule11Columns(), this);
    // The column argument is ignored because a single column is editable.
    Model->CellEntered = [this](int row, int, const QString &text) { OtherIncomeTyped(row, text); };
    QTableView *grid = ui->dbgrdhWare_BDC;
    SetUpScheduleGrid(grid, ui->dbgrdhWare_BDCFooter, Model);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    // The filter watches the grid and not its cell editor, so Delete pressed while a cell is being
    // edited goes to the editor first and removes a character instead of a house.
    grid->installEventFilter(this);
}

TFrmbdcnsmxfb::~TFrmbdcnsmxfb()
{
    if (Frmbdcnsmxfb == this)
        Frmbdcnsmxfb = nullptr;
    delete ui;
}

void TFrmbdcnsmxfb::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        RefreshGrid();
}

bool TFrmbdcnsmxfb::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->dbgrdhWare_BDC && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        DeleteCurrentRow();
        // Swallowing the key keeps the grid's any-key edit trigger from reacting to it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmbdcnsmxfb::SetEditable(bool editable)
{
    Model->Editable = editable;
    RefreshGrid();
}

bool TFrmbdcnsmxfb::Editable() const { return Model->Editable; }

void TFrmbdcnsmxfb::RefreshGrid()
{
    Model->Refresh();
    RefreshScheduleFooter(ui->dbgrdhWare_BDCFooter, Model);
}

void TFrmbdcnsmxfb::OtherIncomeTyped(int row, const QString &text)
{
    // A read-only schedule stops here before the data set is touched. When OtherIncomeEntered
    // returns false there is nothing to redraw. Row 0 of the grid is record 1.
    if (!Editable() || !OtherIncomeEntered(DM->CxgAqy_ZHSB_DataSet1_1, row + 1, text))
        return;
    Model->RowChanged(row);
    RefreshScheduleFooter(ui->dbgrdhWare_BDCFooter, Model);
}

void TFrmbdcnsmxfb::DeleteCurrentRow()
{
    TClientDataSet &ds = DM->CxgAqy_ZHSB_DataSet1_1;
    const QModelIndex current = ui->dbgrdhWare_BDC->currentIndex();
    if (!current.isValid() || ds.RecordCount() == 0)
        return;
    ds.SetRecNo(current.row() + 1);
    ds.Delete();
    RefreshGrid();
    // The cursor stays on the same row number or moves up to the new last row. Deleting row 4 of
    // five rows leaves rows 0 to 3 and selects 3; deleting the sole row gives -1 and selects
    // nothing. Just the old index's numbers are used, as the index itself is outdated after the
    // refresh.
    const int row = qMin(current.row(), Model->rowCount() - 1);
    if (row >= 0)
        ui->dbgrdhWare_BDC->setCurrentIndex(Model->index(row, current.column()));
}

int TFrmbdcnsmxfb::CheckSchedule()
{
    try {
        // An exception must not leave this method; it becomes -1, which SaveSchedule reports
        // through its default branch.
        return CheckOtherIncome(DM->CxgAqy_ZHSB_DataSet1_1);
    } catch (const std::exception &) {
        return -1;
    }
}

bool TFrmbdcnsmxfb::SaveSchedule()
{
    // Read-only after the staging: nothing could be typed, nothing is written.
    if (!Editable())
        return true;
    switch (CheckSchedule()) {
    case 0: break;
    case 1: ShowWarning(QStringLiteral("对不起，请输入其它未开票收入！")); return false;
    default: ShowWarning(QStringLiteral("出现异常！")); return false;
    }
    TMySQLQuery own(&DM->mysqlsrvrSelect);
    // The main window's query is used when that window exists, otherwise the local one.
    TMySQLQuery &query = Frmmainshen ? Frmmainshen->cxgaqy_updatedata : own;
    ui->dbgrdhWare_BDC->setUpdatesEnabled(false);
    const bool saved = SaveOtherIncome(query, DM->CxgAqy_ZHSB_DataSet1_1);
    // Repainting is switched on again before returning, whether or not the save succeeded.
    ui->dbgrdhWare_BDC->setUpdatesEnabled(true);
    return saved;
}
