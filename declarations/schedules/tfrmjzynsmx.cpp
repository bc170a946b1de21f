/*
 * Drives a grid page for editing project income held in one shared dataset. Showing the page to
 * its parent reads a setting and redraws. A click records the column, then toggles the declared
 * mark or restores cell editing, and a double-click on either of two columns loads and shows a
 * sub-schedule for the row's project. Confirmed text goes from the model's callback to
 * ApplyIncomeEntry, after which the row and footer are redrawn. Saving runs the check first and
 * writes only on code 0. Grid rows count from 0 but dataset records from 1, hence the repeated row
 * + 1.
 */
#include "tfrmjzynsmx.h"

#include <QKeyEvent>
#include <QShowEvent>

#include "clientdataset.h"
#include "datamodule.h"
#include "declarationschedules.h"
#include "gridrows.h"
#include "messages.h"
#include "projectschedulerules.h"
#include "schedulegrid.h"
#include "scheduleloaders.h"
#include "schedulesaves.h"
#include "sysparams.h"
#include "tfrmmainshen.h"
#include "ui_tfrmjzynsmx.h"
#include "workrowsschedule.h"

TFrmjzynsmx *Frmjzynsmx = nullptr;

namespace {

// Positions in the list returned by schedule2Columns, hidden entries included: sbbj is 0, the
// hidden xmnm is 1, so jgcsr falls on 5 and sbjk on 8. Reordering that list means renumbering
// here, or clicks and locks act on the wrong cells.
enum Column { ColMark = 0, ColProject = 1, ColMaterials = 5, ColOther = 6, ColEquipment = 8, ColContractor = 4,
              ColInvoicedContractor = 10 };

QList<ScheduleColumn> schedule2Columns()
{
    using F = ScheduleColumn::Format;
    using S = ScheduleColumn::Footer;
    // Amount columns are summed in the footer and stay read-only unless the third argument says
    // otherwise.
    const auto amount = [](const char *field, const QString &title, bool editable = false, bool hidden = false) {
        return ScheduleColumn{QString::fromLatin1(field), title, F::Amount, S::Sum, {}, hidden, editable};
    };
    return {
        {QStringLiteral("sbbj"), QStringLiteral("申报")},
        {QStringLiteral("xmnm"), QStringLiteral("项目编号"), F::Plain, S::None, {}, true},
        {QStringLiteral("xmmc"), QStringLiteral("项目名称"), F::Plain, S::None, QStringLiteral("合    计：")},
        amount("kpsr", QStringLiteral("已开票收入")),
        amount("dkdjsr", QStringLiteral("代扣代缴收入"), true, true),
        amount("jgcsr", QStringLiteral("建设单位提供的建筑材料价款")),
        amount("qtwkpsr", QStringLiteral("其它未开票收入"), true),
        amount("srhj", QStringLiteral("收入合计")),
        amount("sbjk", QStringLiteral("应税减除项目金额|允许减除的设备价款")),
        amount("fpzf", QStringLiteral("应税减除项目金额| 红字发票金额")),
        amount("ykpdkdj", QStringLiteral("应税减除项目金额|已开票中总包代征收入"), true),
        amount("bkfp", QStringLiteral("应税减除项目金额|其它未开票收入补开发票")),
        amount("yssr", QStringLiteral("应税收入")),
        {QString(), QStringLiteral("备注"), F::Plain, S::None, {}, true},
    };
}

// The buffer lives in the data module, so its rows outlast the page, which deletes itself on
// close.
TClientDataSet &rows() { return DM->CxgAqy_ZHSB_DataSet2; }

}  // namespace

TFrmjzynsmx::TFrmjzynsmx(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmjzynsmx)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Frmjzynsmx"));
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->Button1->hide();

    Model = new ScheduleGridModel(&rows(), schedule2Columns(), this);
    Model->CellEntered = [this](int row, int column, const QString &text) { dbgrdhWare_BDCCellTyped(row, column, text); };
    QTableView *grid = ui->dbgrdhWare_BDC;
    SetUpScheduleGrid(grid, ui->dbgrdhWare_BDCFooter, Model);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->installEventFilter(this);
    // One row per project of the declaration: none is added or deleted here.
    TGridRows::Attach(grid, TGridRows::Rows::NoAppend, {});
    connect(grid, &QAbstractItemView::clicked, this, &TFrmjzynsmx::dbgrdhWare_BDCCellClick);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { dbgrdhWare_BDCDblClick(); });
    connect(ui->btn1, &QPushButton::clicked, this, &TFrmjzynsmx::btn1Click);
}

TFrmjzynsmx::~TFrmjzynsmx()
{
    // Cleared only if the global still points here, so destroying one page can't wipe the pointer
    // to another.
    if (Frmjzynsmx == this)
        Frmjzynsmx = nullptr;
    delete ui;
}

// The page is shown inside the declaration page, which may itself be hidden:
// the rows are taken when the page is shown to its parent.
bool TFrmjzynsmx::event(QEvent *event)
{
    if (event->type() != QEvent::ShowToParent)
        return QWidget::event(event);
    // Emptied before the lookup so that a failed read can't leave the value of an earlier showing
    // in force.
    SubcontractSetting.clear();
    QString value;
    if (TryGetSysParamPlain(800, QStringLiteral("zfbbj"), value))
        SubcontractSetting = value;
    RefreshGrid();
    return QWidget::event(event);
}

void TFrmjzynsmx::SetEditable(bool editable)
{
    // editable_ is the page's lasting state. Model->Editable also goes off when the mark column is
    // clicked, and the click handler restores it from editable_.
    editable_ = editable;
    Model->Editable = editable;
    RefreshGrid();
}

void TFrmjzynsmx::RefreshGrid()
{
    Model->Refresh();
    RefreshScheduleFooter(ui->dbgrdhWare_BDCFooter, Model);
}

bool TFrmjzynsmx::contractorColumnOpen(int row, int column) const
{
    // True for other columns means only that the contractor rule doesn't block them; the column
    // list still decides whether they can be edited.
    if (column != ColContractor && column != ColInvoicedContractor)
        return true;
    return ContractorIncomeTypable(SubcontractSetting, rows().RowFieldValue(row + 1, QStringLiteral("SFCZFBGC")).toString());
}

bool TFrmjzynsmx::dbgrdhWare_BDCKeyPress(int row, int column, QChar key) const
{
    if (column != ColContractor && column != ColOther && column != ColInvoicedContractor)
        return true;
    if (!contractorColumnOpen(row, column))
        return false;
    if (key == QChar(u'\b'))
        return true;
    // The key is judged as the first character of an empty text, so what the cell already holds
    // plays no part.
    return FilterAmountKey(QString(), 0, key) != QChar(0);
}

bool TFrmjzynsmx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->dbgrdhWare_BDC && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = ui->dbgrdhWare_BDC->currentIndex();
        // Having no current cell counts as being on the last row. With three rows, row 2 meets 2
        // >= 2, and Enter and Tab are swallowed there.
        const bool last = !current.isValid() || current.row() >= Model->rowCount() - 1;
        switch (key->key()) {
        case Qt::Key_Delete: return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            if (last)
                return true;
            break;
        case Qt::Key_Backspace:
            if (current.isValid() && !contractorColumnOpen(current.row(), current.column()))
                return true;
            break;
        default:
            // Keys that carry no text, such as the arrows, still pass, so the cursor can move
            // across locked cells.
            if (current.isValid() && !key->text().isEmpty() &&
                !contractorColumnOpen(current.row(), current.column()))
                return true;
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmjzynsmx::dbgrdhWare_BDCCellTyped(int row, int column, const QString &text)
{
    // The lock is tested again because a double-click can open an editor without passing the key
    // filter.
    if (!editable_ || row < 0 || row >= rows().RecordCount() || !contractorColumnOpen(row, column))
        return;
    const IncomeEntry result = ApplyIncomeEntry(rows(), row + 1, Model->Columns()[column].field, text);
    // A negative result only brings up a message; the row and footer are redrawn whatever the
    // outcome.
    if (result == IncomeEntry::NegativeTaxable)
        ShowInfo(NegativeTaxableText());
    Model->RowChanged(row);
    RefreshScheduleFooter(ui->dbgrdhWare_BDCFooter, Model);
}

void TFrmjzynsmx::dbgrdhWare_BDCCellClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Kept for the double-click handler, which receives no index. Qt signals the first click
    // before the double-click.
    ClickedColumn = index.column();
    if (index.column() != ColMark) {
        Model->Editable = editable_;
        return;
    }
    if (rows().RecordCount() == 0)
        return;
    // Cell editing stays off until another column is clicked or SetEditable runs.
    Model->Editable = false;
    if (!editable_)
        return;
    ToggleDeclaredMark(rows(), index.row() + 1);
    Model->RowChanged(index.row());
}

void TFrmjzynsmx::dbgrdhWare_BDCDblClick()
{
    int mode;
    if (ClickedColumn == ColEquipment)
        mode = 8;
    else if (ClickedColumn == ColMaterials)
        mode = 10;
    else
        return;
    if (rows().RecordCount() == 0) {
        ShowWarning(QStringLiteral("对不起，请选择项目！"));
        return;
    }
    const DeclarationScheduleForm *f = FindDeclarationSchedule(mode);
    if (!f || !f->Create)
        return;
    const QModelIndex current = ui->dbgrdhWare_BDC->currentIndex();
    // Without a current cell the first record is used; the empty buffer was ruled out above.
    const int recNo = current.isValid() ? current.row() + 1 : 1;
    const QString project = rows().RowFieldValue(recNo, QStringLiteral("xmnm")).toString();
    // An existing sub-schedule page is reused, and a new one is created only when there is none.
    QWidget *form = f->Existing ? f->Existing() : nullptr;
    if (!form)
        form = f->Create(Frmmainshen ? static_cast<QWidget *>(Frmmainshen) : this);
    if (auto *page = qobject_cast<WorkRowsSchedulePage *>(form)) {
        page->ProjectCode = project;
        page->ProjectName = rows().RowFieldValue(recNo, QStringLiteral("xmmc")).toString();
    }
    if (mode == 8)
        LoadSchedule21Rows(project);
    else
        LoadSchedule22Rows(project);
    if (Frmmainshen)
        Frmmainshen->ShowSchedule(mode);
}

void TFrmjzynsmx::btn1Click()
{
    ExportBusinessTaxSchedule(this, ui->dbgrdhWare_BDC, Model);
}

int TFrmjzynsmx::CheckSchedule()
{
    ui->dbgrdhWare_BDC->setUpdatesEnabled(false);
    int code;
    try {
        // An exception becomes -1, which SaveSchedule handles like any other nonzero code.
        // Catching it here also ensures that painting is switched on again below.
        code = CheckIncomeRows(rows());
    } catch (const std::exception &) {
        code = -1;
    }
    ui->dbgrdhWare_BDC->setUpdatesEnabled(true);
    return code;
}

bool TFrmjzynsmx::SaveSchedule()
{
    // A read-only page reports success without checking or writing, so it doesn't hold the caller
    // back.
    if (!editable_)
        return true;
    const int code = CheckSchedule();
    if (code != 0) {
        ShowWarning(IncomeCheckMessage(code));
        return false;
    }
    TMySQLQuery own(&DM->mysqlsrvrSelect);
    // The main page's query is used when that page exists; otherwise the local one serves until
    // this method returns.
    TMySQLQuery &query = Frmmainshen ? Frmmainshen->cxgaqy_updatedata : own;
    ui->dbgrdhWare_BDC->setUpdatesEnabled(false);
    const bool saved = SaveIncomeRows(query, rows());
    ui->dbgrdhWare_BDC->setUpdatesEnabled(true);
    return saved;
}
