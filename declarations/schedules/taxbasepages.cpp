/*
 * Provides the pages of declaration schedules 3 to 6 and registers them, together with schedule 2,
 * for the declaration page to find, create, switch and save. Schedules 3 and 5 share
 * TaxBaseSchedulePage: the derived constructor names the buffer, sets up its ui and calls Bind,
 * after which a typed base runs from the grid model through ApplyBaseEntry, and a save runs
 * through CheckSchedule to SaveBaseRows. Schedules 4 and 6 only show rows. Each page deletes
 * itself on close and clears its global pointer in the destructor, so these pointers also tell
 * whether a page exists.
 */
#include "taxbasepages.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QTableView>

#include "clientdataset.h"
#include "datamodule.h"
#include "declarationschedules.h"
#include "gridrows.h"
#include "messages.h"
#include "projectschedulerules.h"
#include "schedulegrid.h"
#include "scheduleloaders.h"
#include "tfrmbdctdzzjs_.h"
#include "tfrmjacbcjb.h"
#include "tfrmjzynsmx.h"
#include "tfrmmainshen.h"
#include "ui_tfrmbkjsmx.h"
#include "ui_tfrmjzyyysnsmx.h"
#include "ui_tfrmzcnssb.h"
#include "ui_tfrmzynsmx.h"

// Set by the create callbacks in RegisterProjectSchedules and reset by the destructors. A null
// pointer means that the page is not open, so code reaching a page from outside tests it first.
TFrmjzyyysnsmx *Frmjzyyysnsmx = nullptr;
TFrmzynsmx *Frmzynsmx = nullptr;
TFrmzcnssb *Frmzcnssb = nullptr;
TFrmbkjsmx *Frmbkjsmx = nullptr;

namespace {

using F = ScheduleColumn::Format;
using S = ScheduleColumn::Footer;

// Position of sr in baseColumns, counted from 0 with xmnm as the first. The key filter and the
// typed-cell handler both compare with it, so a column put in before sr means changing this number
// too.
constexpr int kBaseColumn = 3;

// Both schedules show the same fields under different titles. The additional column of schedule 5
// comes after sr, so kBaseColumn holds for both. Columns with an empty field name have no buffer
// field behind them.
QList<ScheduleColumn> baseColumns(bool land)
{
    QList<ScheduleColumn> columns{
        {QStringLiteral("xmnm"), QStringLiteral("项目编号"), F::Plain, S::None, {}, true},
        {QStringLiteral("xmmc"), QStringLiteral("项目名称"), F::Plain, S::None,
         land ? QStringLiteral("合    计：") : QStringLiteral("合   计：")},
        {QStringLiteral("zspm"), land ? QStringLiteral("征收品目") : QStringLiteral("税目")},
        {QStringLiteral("sr"), land ? QStringLiteral("计税依据") : QStringLiteral("课税数量"), F::Amount, S::Sum, {}, false,
         true},
        {QStringLiteral("sl"), land ? QStringLiteral("税(费)率") : QStringLiteral("单位税额")},
        {QStringLiteral("bqynse"), QStringLiteral("本期应纳税(费)额"), F::Amount, S::Sum},
    };
    if (!land)  // the loader gives no paid tax: the column stays empty
        columns.append({QString(), QStringLiteral("本期已纳税额"), F::Plain, S::None, {}, true});
    columns.append({QStringLiteral("bqybytse"), QStringLiteral("本期应补(退)税额"), F::Amount, S::Sum});
    columns.append({QString(), QStringLiteral("备注"), F::Plain, S::None, {}, true});
    return columns;
}

// Enter on the last row is swallowed: the grids never append rows (Down and
// Insert are the grid's own row keys, refused there).
bool lastRowEnter(QTableView *grid, QKeyEvent *key)
{
    const int k = key->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter)
        return false;
    // Of 5 rows only row 4 stops Enter; rows 0 to 3 let it through to the grid. Without a current
    // cell, as in an empty grid, Enter is stopped as well.
    const QModelIndex current = grid->currentIndex();
    return !current.isValid() || current.row() >= grid->model()->rowCount() - 1;
}

}  // namespace

// ---- Schedules 3 and 5 -------------------------------------------------------

TaxBaseSchedulePage::TaxBaseSchedulePage(TClientDataSet &rows, bool landAppreciation, QWidget *parent)
    : QWidget(parent), rows_(&rows), land_(landAppreciation)
{
}

// To be called once from the derived constructor, after setupUi has made the grid and footer.
// Model does not exist before this, so SetEditable, RefreshGrid and ReloadRows must not run
// earlier.
void TaxBaseSchedulePage::Bind(QTableView *grid, QTableWidget *footer, const QList<ScheduleColumn> &columns)
{
    grid_ = grid;
    footer_ = footer;
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    Model = new ScheduleGridModel(rows_, columns, this);
    Model->Editable = true;
    // The model belongs to this page and goes with it, so the captured pointer stays valid for as
    // long as the model can call back.
    Model->CellEntered = [this](int row, int column, const QString &text) { dbgrdhWare_BDCCellTyped(row, column, text); };
    SetUpScheduleGrid(grid, footer, Model);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->installEventFilter(this);
    // The rows are the template's lines: none is added here; Delete takes
    // the current one off the page without a question (its base stays as
    // stored), Ctrl+Delete after the grid's own.
    TGridRows::Hooks rows;
    rows.remove = [this](int) { DeleteCurrentRow(); };
    rows.plainDelete = true;
    TGridRows::Attach(grid, TGridRows::Rows::NoAppend, rows);
}

// The flag is kept twice: the model uses its own for the cells, while editable_ guards the
// typed-cell handler and decides whether SaveSchedule writes anything.
void TaxBaseSchedulePage::SetEditable(bool editable)
{
    editable_ = editable;
    Model->Editable = editable;
    RefreshGrid();
}

// The footer takes its totals from the model, so the model is refreshed first.
void TaxBaseSchedulePage::RefreshGrid()
{
    Model->Refresh();
    RefreshScheduleFooter(footer_, Model);
}

// land_ picks the loader, and the derived constructors pair it with the buffer: true goes with
// CxgAqy_ZHSB_DataSet3, false with CxgAqy_ZHSB_DataSet5. The two choices have to stay in step, or
// the page would reload rows it does not show.
void TaxBaseSchedulePage::ReloadRows()
{
    if (land_)
        LoadSchedule3Rows();
    else
        LoadSchedule5Rows();
    RefreshGrid();
}

// Shown inside the declaration page, which may itself be hidden.
bool TaxBaseSchedulePage::event(QEvent *event)
{
    // Qt sends ShowToParent when the page is shown within its parent, even while an ancestor is
    // hidden. An ordinary show event would come only once the page is really visible, and the rows
    // would be loaded late.
    if (event->type() == QEvent::ShowToParent)
        ReloadRows();
    return QWidget::event(event);
}

// row is the grid's and counts from 0, the buffer's records from 1. Rows of schedule 5 are never
// locked, whatever dtyzbj holds.
bool TaxBaseSchedulePage::rowLocked(int row) const
{
    // The base of a dynamic pre-levy project comes from its land appreciation tax sheet.
    return land_ && rows_->RowFieldValue(row + 1, QStringLiteral("dtyzbj")).toString().trimmed() == QLatin1String("1");
}

// Tells whether a key may be typed in a cell: none in a locked row, any outside the base column.
// In the base column the key is judged on its own, against an empty text at position 0, and not
// together with what the cell already holds.
bool TaxBaseSchedulePage::dbgrdhWare_BDCKeyPress(int row, int column, QChar key) const
{
    if (rowLocked(row))
        return false;
    if (column != kBaseColumn)
        return true;
    return FilterAmountKey(QString(), 0, key) != QChar(0);
}

bool TaxBaseSchedulePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (lastRowEnter(grid_, key))
            return true;
        // In a locked row, keys that produce text are consumed before the grid can open an editor
        // with them. Arrow keys carry no text and still move the selection.
        const QModelIndex current = grid_->currentIndex();
        if (current.isValid() && !key->text().isEmpty() && rowLocked(current.row()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TaxBaseSchedulePage::dbgrdhWare_BDCCellTyped(int row, int column, const QString &text)
{
    // The lock is tested again because a double click or the edit key can open an editor without
    // passing the key filter. The row bounds matter as well: rows can be deleted from this page,
    // and row + 1 must name an existing record.
    if (!editable_ || column != kBaseColumn || row < 0 || row >= rows_->RecordCount() || rowLocked(row))
        return;
    // A text that is no amount leaves the buffer as it was, so there is nothing to redraw.
    if (!ApplyBaseEntry(*rows_, row + 1, text))
        return;
    // The whole row is redrawn, not just the typed cell, since ApplyBaseEntry also rewrites bqynse
    // and bqybytse.
    Model->RowChanged(row);
    RefreshScheduleFooter(footer_, Model);
}

void TaxBaseSchedulePage::DeleteCurrentRow()
{
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid() || rows_->RecordCount() == 0)
        return;
    // Delete works on the buffer's current record, which does not follow the grid's selection by
    // itself here, so it is set first.
    rows_->SetRecNo(current.row() + 1);
    rows_->Delete();
    RefreshGrid();
}

// Gives 0 when all bases are filled, 1 when one is empty and -1 when reading the rows throws;
// SaveSchedule turns the last into its general message.
int TaxBaseSchedulePage::CheckSchedule()
{
    try {
        return CheckBaseRows(*rows_);
    } catch (const std::exception &) {
        return -1;
    }
}

bool TaxBaseSchedulePage::SaveSchedule()
{
    // A page that is not editable has nothing to store. It answers true, because false means that
    // the save failed.
    if (!editable_)
        return true;
    const int code = CheckSchedule();
    if (code != 0) {
        ShowWarning(code < 0 ? QStringLiteral("出现异常！")
                             : land_ ? QStringLiteral("对不起，请输入计税依据！") : QStringLiteral("对不起，请输入课税数量！"));
        return false;
    }
    // The declaration page's query is used when that page exists, so the save runs on its
    // connection; own serves only without it. own is declared outside the choice because the
    // reference may point to it until the function ends.
    TMySQLQuery own(&DM->mysqlsrvrSelect);
    TMySQLQuery &query = Frmmainshen ? Frmmainshen->cxgaqy_updatedata : own;
    // Painting is held back during the save and must be switched on again whether it succeeded or
    // not, so the result is kept and returned afterwards.
    grid_->setUpdatesEnabled(false);
    const bool saved = SaveBaseRows(query, *rows_, land_);
    grid_->setUpdatesEnabled(true);
    return saved;
}

// DM is used already in the initializer list, so the data module has to exist before a page is
// made.
TFrmjzyyysnsmx::TFrmjzyyysnsmx(QWidget *parent)
    : TaxBaseSchedulePage(DM->CxgAqy_ZHSB_DataSet3, true, parent), ui(new Ui::TFrmjzyyysnsmx)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Frmjzyyysnsmx"));
    Bind(ui->dbgrdhWare_BDC, ui->dbgrdhWare_BDCFooter, baseColumns(true));
    connect(ui->dbgrdhWare_BDC, &QAbstractItemView::doubleClicked, this, [this] { dbgrdhWare_BDCDblClick(); });
}

TFrmjzyyysnsmx::~TFrmjzyyysnsmx()
{
    // Only the page the pointer names may clear it; if a newer page has taken its place,
    // destroying the older one leaves the pointer alone.
    if (Frmjzyyysnsmx == this)
        Frmjzyyysnsmx = nullptr;
    delete ui;
}

// Opens the land appreciation tax sheet for the current row's project, or for the first row when
// no cell is current. Other rows end without a message.
void TFrmjzyyysnsmx::dbgrdhWare_BDCDblClick()
{
    if (rows_->RecordCount() == 0)
        return;
    const QModelIndex current = ui->dbgrdhWare_BDC->currentIndex();
    const int recNo = current.isValid() ? current.row() + 1 : 1;
    const int zspmbm = rows_->RowFieldValue(recNo, QStringLiteral("zspmbm")).toInt();
    const QString project = rows_->RowFieldValue(recNo, QStringLiteral("xmnm")).toString();
    const QString projectName = rows_->RowFieldValue(recNo, QStringLiteral("xmmc")).toString();
    int dynamic = 0;
    QString developer, qyid, qymc;
    // The lookups come before the test because GetProjectDeveloper fills dynamic, which the test
    // needs. The sheet opens only for zspmbm 1080020 together with dynamic 1.
    DM->GetProjectDeveloper(project, dynamic, developer);
    DM->GetEnterpriseIdName(developer, qyid, qymc);
    if (zspmbm != 1080020 || dynamic != 1)
        return;

    // Made on first use and kept for later openings, so Mode and ProjectCode are set anew each
    // time; otherwise the previous project would remain in it.
    if (!frmjacbcjb)
        frmjacbcjb = new Tfrmjacbcjb;
    frmjacbcjb->Mode = 0;
    frmjacbcjb->ProjectCode = project;

    // A fresh sheet for every opening; the previous one is closed already.
    delete Frmbdctdzzjs_;
    Frmbdctdzzjs_ = new TFrmbdctdzzjs_;
    TFrmbdctdzzjs_ *sheet = Frmbdctdzzjs_;
    sheet->SetHeading(qyid, qymc, projectName);
    // Period, mode and project are handed over before LoadSheet, which takes no arguments and so
    // depends on what the sheet already holds.
    sheet->PeriodStart = PeriodStart;
    sheet->PeriodEnd = PeriodEnd;
    sheet->SheetMode = 0;
    sheet->ProjectCode = project;
    // The callback goes through the global pointer instead of capturing this, so it does nothing
    // once the schedule page has been closed and deleted. While the page is open, it brings the
    // rows up to date with the sheet.
    sheet->Schedule3Reload = [] {
        if (Frmjzyyysnsmx)
            Frmjzyyysnsmx->ReloadRows();
    };
    sheet->LoadSheet();
    sheet->exec();
}

TFrmzynsmx::TFrmzynsmx(QWidget *parent) : TaxBaseSchedulePage(DM->CxgAqy_ZHSB_DataSet5, false, parent), ui(new Ui::TFrmzynsmx)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Frmzynsmx"));
    Bind(ui->dbgrdhWare_BDC, ui->dbgrdhWare_BDCFooter, baseColumns(false));
}

TFrmzynsmx::~TFrmzynsmx()
{
    if (Frmzynsmx == this)
        Frmzynsmx = nullptr;
    delete ui;
}

// ---- Schedule 4 --------------------------------------------------------------

TFrmzcnssb::TFrmzcnssb(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmzcnssb)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Frmzcnssb"));
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->DBGridEh1->hide();
    // The page shows the data module's buffer directly and loads nothing itself: the rows have to
    // be there before RefreshGrid is called.
    Model = new ScheduleGridModel(&DM->CxgAqy_ZHSB_DataSet4,
                                  {
                                      {QStringLiteral("xmnm"), QStringLiteral("项目编号"), F::Plain, S::None, {}, true},
                                      {QStringLiteral("xmmc"), QStringLiteral("项目名称"), F::Plain, S::None,
                                       QStringLiteral("合    计：")},
                                      {QStringLiteral("kptdmj"), QStringLiteral("开发土地面积")},
                                      {QStringLiteral("ksmj"), QStringLiteral("可售面积")},
                                      {QStringLiteral("wsmj"), QStringLiteral("本期未售面积")},
                                      {QStringLiteral("bl"), QStringLiteral("未售面积占可售面积比重")},
                                      {QStringLiteral("ysmj"), QStringLiteral("应税面积")},
                                      {QStringLiteral("tddj"), QStringLiteral("土地等级")},
                                      {QStringLiteral("sl"), QStringLiteral("税额")},
                                      {QStringLiteral("ynse"), QStringLiteral("应纳税款"), F::Amount, S::Sum},
                                      {QString(), QStringLiteral("备注"), F::Plain, S::None, {}, true},
                                  },
                                  this);
    SetUpScheduleGrid(ui->dbgrdhWare_BDC, ui->dbgrdhWare_BDCFooter, Model);
    ui->dbgrdhWare_BDC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->dbgrdhWare_BDC->installEventFilter(this);
    TGridRows::Attach(ui->dbgrdhWare_BDC, TGridRows::Rows::ReadOnly, {});
}

TFrmzcnssb::~TFrmzcnssb()
{
    if (Frmzcnssb == this)
        Frmzcnssb = nullptr;
    delete ui;
}

// Redraws from the buffer without a database read, unlike ReloadRows of schedules 3 and 5.
void TFrmzcnssb::RefreshGrid()
{
    Model->Refresh();
    RefreshScheduleFooter(ui->dbgrdhWare_BDCFooter, Model);
}

bool TFrmzcnssb::event(QEvent *event)
{
    if (event->type() == QEvent::ShowToParent)
        RefreshGrid();
    return QWidget::event(event);
}

bool TFrmzcnssb::eventFilter(QObject *watched, QEvent *event)
{
    // The cast to QKeyEvent is valid only after the type test, so the order of these conditions
    // has to stay.
    if (watched == ui->dbgrdhWare_BDC && event->type() == QEvent::KeyPress &&
        lastRowEnter(ui->dbgrdhWare_BDC, static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// ---- Schedule 6 --------------------------------------------------------------

TFrmbkjsmx::TFrmbkjsmx(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmbkjsmx), rows_(new TClientDataSet)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Frmbkjsmx"));
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // Unlike the other schedules, the model reads a buffer that the page owns. No column has a
    // sum, so the footer shows no totals.
    Model = new ScheduleGridModel(rows_,
                                  {
                                      {QStringLiteral("XMNM"), QStringLiteral("项目编号"), F::Plain, S::None, {}, true},
                                      {QStringLiteral("XMMC"), QStringLiteral("项目名称")},
                                      {QStringLiteral("sz"), QStringLiteral("税(费)种")},
                                      {QStringLiteral("pm"), QStringLiteral("税(费)目")},
                                      {QStringLiteral("WSPZZL"), QStringLiteral("完税凭证种类")},
                                      {QStringLiteral("WSPZZG"), QStringLiteral("完税凭证字轨")},
                                      {QStringLiteral("WSPZHM"), QStringLiteral("完税凭证号码")},
                                      {QStringLiteral("SK"), QStringLiteral("税款"), F::Amount},
                                      {QString(), QStringLiteral("备注"), F::Plain, S::None, {}, true},
                                  },
                                  this);
    SetUpScheduleGrid(ui->dbgrdhWare_BDC, ui->dbgrdhWare_BDCFooter, Model);
    ui->dbgrdhWare_BDC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TGridRows::Attach(ui->dbgrdhWare_BDC, TGridRows::Rows::ReadOnly, {});
}

TFrmbkjsmx::~TFrmbkjsmx()
{
    if (Frmbkjsmx == this)
        Frmbkjsmx = nullptr;
    // Deleting ui frees only the structure of pointers; the widgets are children of the page and
    // go with it. rows_ has no parent and must be deleted by hand.
    delete ui;
    delete rows_;
}

// ---- Registration --------------------------------------------------------------

void RegisterProjectSchedules()
{
    // Each entry gives, in order, how to find the open page, create it, switch its editing and
    // save it. The create callback also stores the new page in its global pointer; without that
    // the find callback would go on answering null. The casts rely on form being the page of the
    // same entry.
    RegisterDeclarationSchedule(2, {[] { return static_cast<QWidget *>(Frmjzynsmx); },
                                    [](QWidget *owner) -> QWidget * { return Frmjzynsmx = new TFrmjzynsmx(owner); },
                                    [](QWidget *form, bool editable) { static_cast<TFrmjzynsmx *>(form)->SetEditable(editable); },
                                    [](QWidget *form) { return static_cast<TFrmjzynsmx *>(form)->SaveSchedule(); }});
    RegisterDeclarationSchedule(3, {[] { return static_cast<QWidget *>(Frmjzyyysnsmx); },
                                    [](QWidget *owner) -> QWidget * { return Frmjzyyysnsmx = new TFrmjzyyysnsmx(owner); },
                                    [](QWidget *form, bool editable) {
                                        static_cast<TFrmjzyyysnsmx *>(form)->SetEditable(editable);
                                    },
                                    [](QWidget *form) { return static_cast<TFrmjzyyysnsmx *>(form)->SaveSchedule(); }});
    // Schedule 4 cannot be edited, so the flag is ignored and the call serves to redraw the rows;
    // the save callback is left empty.
    RegisterDeclarationSchedule(4, {[] { return static_cast<QWidget *>(Frmzcnssb); },
                                    [](QWidget *owner) -> QWidget * { return Frmzcnssb = new TFrmzcnssb(owner); },
                                    [](QWidget *form, bool) { static_cast<TFrmzcnssb *>(form)->RefreshGrid(); },
                                    {}});
    RegisterDeclarationSchedule(5, {[] { return static_cast<QWidget *>(Frmzynsmx); },
                                    [](QWidget *owner) -> QWidget * { return Frmzynsmx = new TFrmzynsmx(owner); },
                                    [](QWidget *form, bool editable) { static_cast<TFrmzynsmx *>(form)->SetEditable(editable); },
                                    [](QWidget *form) { return static_cast<TFrmzynsmx *>(form)->SaveSchedule(); }});
    // Neither switching nor saving applies to this page, so both callbacks are empty and whoever
    // calls them has to test for that.
    RegisterDeclarationSchedule(6, {[] { return static_cast<QWidget *>(Frmbkjsmx); },
                                    [](QWidget *owner) -> QWidget * { return Frmbkjsmx = new TFrmbkjsmx(owner); },
                                    {},
                                    {}});
}
