/*
 * Shows the project rows held in the data module's CxgAqy_ZHSB_DataSet1 in a grid with a totals
 * footer. The form keeps no rows itself: the model reads the shared data set, whose records count
 * from 1 while grid rows count from 0. A click in the first column changes the mark in that
 * buffer, and SaveSchedule later writes the marks to the database. A double-click loads the
 * project's houses and then has the main window switch schedules.
 */
#include "tfrmbdcnsmx.h"

#include <QShowEvent>

#include "clientdataset.h"
#include "datamodule.h"
#include "messages.h"
#include "schedulegrid.h"
#include "scheduleloaders.h"
#include "schedulesaves.h"
#include "tfrmmainshen.h"
#include "ui_tfrmbdcnsmx.h"

TFrmbdcnsmx *Frmbdcnsmx = nullptr;

namespace {

// The "sbbj" column has to stay first, because dbgrdhWare_BDCCellClick recognises the mark by
// column 0.
QList<ScheduleColumn> schedule1Columns()
{
    using F = ScheduleColumn::Format;
    using S = ScheduleColumn::Footer;
    // Amounts are summed in the footer by default. Unit prices pass S::None, since prices of 5000
    // and 6000 do not add up to a meaningful 11000.
    const auto amount = [](const char *field, const QString &title, S footer = S::Sum) {
        return ScheduleColumn{QString::fromLatin1(field), title, F::Amount, footer};
    };
    return {
        {QStringLiteral("sbbj"), QStringLiteral("申报")},
        {QStringLiteral("xmnm"), QStringLiteral("项目编号"), F::Plain, S::None, {}, true},
        {QStringLiteral("xmmc"), QStringLiteral("项目名称"), F::Plain, S::None, QStringLiteral("合   计：")},
        {QStringLiteral("jzmj"), QStringLiteral("销售收入情况|面积")},
        amount("dj", QStringLiteral("销售收入情况|单价"), S::None),
        amount("xssr", QStringLiteral("销售收入情况|销售收入")),
        {QStringLiteral("yskmj"), QStringLiteral("预收款收取情况|面积")},
        amount("yksdj", QStringLiteral("预收款收取情况|单价"), S::None),
        amount("ysksr", QStringLiteral("预收款收取情况|预收款收入")),
        amount("qtwkpsr", QStringLiteral("其他未开票收入")),
        amount("srhj", QStringLiteral("收入合计")),
        amount("yskzxs", QStringLiteral("应税减除项目金额|预收款转销售收入部分")),
        amount("yskdsth", QStringLiteral("应税减除项目金额|预收款多收退回金额")),
        amount("FPZF", QStringLiteral("应税减除项目金额|红字发票金额")),
        amount("BKFP", QStringLiteral("应税减除项目金额|未开票收入补开发票")),
        amount("yssr", QStringLiteral("应税收入")),
        {QString(), QStringLiteral("备注"), F::Plain, S::None, {}, true},
    };
}

}  // namespace

TFrmbdcnsmx::TFrmbdcnsmx(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFrmbdcnsmx), Updatesb(DM ? &DM->mysqlsrvrSelect : nullptr)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Frmbdcnsmx"));
    setWindowFlags(Qt::FramelessWindowHint);
    // close() destroys the form, after which Frmbdcnsmx is null again.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QObject::destroyed, [] { Frmbdcnsmx = nullptr; });

    Model = new ScheduleGridModel(&DM->CxgAqy_ZHSB_DataSet1, schedule1Columns(), this);
    QTableView *grid = ui->dbgrdhWare_BDC;
    SetUpScheduleGrid(grid, ui->dbgrdhWare_BDCFooter, Model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grid, &QAbstractItemView::clicked, this, &TFrmbdcnsmx::dbgrdhWare_BDCCellClick);
    // The clicked index is dropped here; the handler takes the row from the grid's current index.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { dbgrdhWare_BDCDblClick(); });
    connect(ui->btn1, &QPushButton::clicked, this, &TFrmbdcnsmx::btn1Click);
}

TFrmbdcnsmx::~TFrmbdcnsmx()
{
    if (Frmbdcnsmx == this)
        Frmbdcnsmx = nullptr;
    delete ui;
}

void TFrmbdcnsmx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window, and need no new read.
    if (!event->spontaneous())
        RefreshGrid();
}

void TFrmbdcnsmx::SetEditable(bool editable)
{
    editable_ = editable;
    RefreshGrid();
}

void TFrmbdcnsmx::RefreshGrid()
{
    Model->Refresh();
    RefreshScheduleFooter(ui->dbgrdhWare_BDCFooter, Model);
}

void TFrmbdcnsmx::dbgrdhWare_BDCCellClick(const QModelIndex &index)
{
    TClientDataSet &ds = DM->CxgAqy_ZHSB_DataSet1;
    // The marks stay open after the declaration is staged (only schedule 1-1
    // turns read-only then): the grid's read-only state plays no part.
    if (!index.isValid() || index.column() != 0 || ds.RecordCount() == 0)
        return;
    // Grid row 0 is record 1 of the data set.
    ToggleDeclaredMark(ds, index.row() + 1);
    Model->RowChanged(index.row());
}

void TFrmbdcnsmx::dbgrdhWare_BDCDblClick()
{
    TClientDataSet &ds = DM->CxgAqy_ZHSB_DataSet1;
    if (ds.RecordCount() == 0) {
        ShowWarning(QStringLiteral("对不起，请选择项目！"));
        return;
    }
    const QModelIndex current = ui->dbgrdhWare_BDC->currentIndex();
    // Without a current cell the first record is opened.
    const int recNo = current.isValid() ? current.row() + 1 : 1;
    // The houses are loaded before the main window is told to switch, so the other schedule finds
    // its rows in place.
    LoadSchedule11Rows(ds.RowFieldValue(recNo, QStringLiteral("xmnm")).toString());
    if (Frmmainshen)
        Frmmainshen->ShowSchedule(7);
}

void TFrmbdcnsmx::btn1Click()
{
    ExportBusinessTaxSchedule(this, ui->dbgrdhWare_BDC, Model);
}

void TFrmbdcnsmx::SaveSchedule()
{
    // Repainting of the grid is suspended while the marks are written.
    ui->dbgrdhWare_BDC->setUpdatesEnabled(false);
    SaveDeclaredMarks(Updatesb, DM->CxgAqy_ZHSB_DataSet1);
    ui->dbgrdhWare_BDC->setUpdatesEnabled(true);
}
