/*
 * Runs two row-entry windows, one for materials and one for equipment, on a shared base that ties
 * a grid to the buffer Rows. Showing a window loads the stored rows; a typed text goes from the
 * model through CellEntered to the virtual CellTyped, which writes it into the buffer. The project
 * is picked in a selection dialog instead of typed. Edits reach the database when OK completes the
 * rows, checks them and saves the buffer along with Responsible, the keys whose absence from the
 * buffer means deletion. Grid rows count from 0 and buffer records from 1, hence the "+ 1" between
 * them.
 */
#include "entryforms.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "gridrows.h"
#include "messages.h"
#include "money.h"
#include "schedulegrid.h"
#include "selectlist.h"
#include "servertime.h"
#include "sysparams.h"
#include "texthelpers.h"
#include "tfrmselect.h"
#include "ui_tfrmjgcxx.h"
#include "ui_tfrmsbjkxx.h"

TFrmjgcxx *Frmjgcxx = nullptr;
TFrmsbjkxx *Frmsbjkxx = nullptr;

namespace {

using F = ScheduleColumn::Format;
using S = ScheduleColumn::Footer;

// Serves both as the heading and as the mark by which EntryGridModel knows the column, so the
// column list must use this constant.
const QString kRowNumberTitle = QStringLiteral("序  号");

// The grid of an entry form: a field-less "序  号" column shows the row's number.
class EntryGridModel : public ScheduleGridModel {
public:
    using ScheduleGridModel::ScheduleGridModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Both tests are needed: an empty field alone may also stand for another column without
        // data. Roles not answered here fall through to the base model.
        if (index.isValid() && Columns()[index.column()].field.isEmpty() &&
            Columns()[index.column()].title == kRowNumberTitle) {
            if (role == Qt::DisplayRole)
                return index.row() + 1;
            if (role == Qt::TextAlignmentRole)
                return QVariant(Qt::AlignCenter);
        }
        return ScheduleGridModel::data(index, role);
    }
};

// Gives -1 when the column is missing, which equals no clicked column; AppendRow turns it into
// column 0.
int projectColumn(const ScheduleGridModel *model)
{
    for (int c = 0; c < model->Columns().size(); ++c)
        if (model->Columns()[c].field == QLatin1String("jzxmmc"))
            return c;
    return -1;
}

}  // namespace

// Stores the kind only. The derived constructor must call Bind once its widgets exist and before
// the form is shown, because loading uses Model and ok_.
EntryRowsForm::EntryRowsForm(EntryKind kind, QWidget *parent) : QWidget(parent), kind_(kind) {}

void EntryRowsForm::Bind(QTableView *grid, QTableWidget *footer, QPushButton *ok, QPushButton *cancel,
                         const QList<ScheduleColumn> &columns)
{
    grid_ = grid;
    footer_ = footer;
    ok_ = ok;
    // Closing destroys the form together with its unsaved rows; the derived destructors then reset
    // the global pointers.
    setAttribute(Qt::WA_DeleteOnClose);
    Model = new EntryGridModel(&Rows, columns, this);
    Model->Editable = true;
    // The call is virtual and made at typing time, so the equipment form's own CellTyped runs for
    // its grid.
    Model->CellEntered = [this](int row, int column, const QString &text) { CellTyped(row, column, text); };
    SetUpScheduleGrid(grid, footer, Model);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    // The row numbers handed to remove and post are ignored: deletion takes the grid's current
    // row, and posting goes through all rows.
    TGridRows::Hooks rows;
    rows.append = [this] { AppendRow(); };
    rows.remove = [this](int) { DeleteCurrentRow(); };
    rows.post = [this](int) { PostPendingRows(); };
    rows.plainDelete = true;
    TGridRows::Attach(grid, TGridRows::Rows::Editable, rows);
    // The project column is not editable, so a double click there opens the selection dialog
    // instead of a cell editor.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() == projectColumn(Model))
            dbgrdhWare_BDCEditButtonClick(index.row());
    });
    connect(ok, &QPushButton::clicked, this, &EntryRowsForm::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void EntryRowsForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // returns. Loading then would throw away unsaved edits.
    if (!event->spontaneous())
        LoadRows();
}

// Needed whenever rows were added, removed or reloaded; for changed values in one row RowChanged
// and the footer are enough.
void EntryRowsForm::RefreshGrid()
{
    Model->Refresh();
    RefreshScheduleFooter(footer_, Model);
}

void EntryRowsForm::LoadRows()
{
    // The result is not looked at: after a failed read both Rows and Responsible are empty, so a
    // later save deletes nothing stored.
    LoadEntryRows(DM->mysqlsrvrSelect, Rows, kind_, Responsible);
    RefreshGrid();
    ok_->setEnabled(true);
}

void EntryRowsForm::PostPendingRows()
{
    QString stamp;  // read only when a row needs its placeholder key
    for (int r = 1; r <= Rows.RecordCount(); ++r) {
        // One stamp serves all rows completed in this pass, so they may share a placeholder key;
        // the save still gives each its own XH. An empty stamp is fine for the other rows, since
        // CompleteEntryRow uses it under the same condition, an empty CZRQ.
        if (Rows.RowFieldValue(r, QStringLiteral("CZRQ")).toString().trimmed().isEmpty() && stamp.isEmpty())
            stamp = GetServerTimeMs();
        CompleteEntryRow(Rows, r, kind_, stamp);
    }
    // The redraw drops the grid's current cell; the cursor stays where the
    // user put it (a Down from one row to the next posts on its way).
    const QModelIndex current = grid_ ? grid_->currentIndex() : QModelIndex();
    RefreshGrid();
    // The check keeps the restored position within the rows the model now has.
    if (current.isValid() && current.row() < Model->rowCount())
        grid_->setCurrentIndex(Model->index(current.row(), current.column()));
}

void EntryRowsForm::AppendRow()
{
    // The row is posted blank so that it counts as a record at once. It gets its placeholder key
    // later, in PostPendingRows or when a project is chosen.
    Rows.Append();
    Rows.Post();
    RefreshGrid();
    grid_->setCurrentIndex(Model->index(Model->rowCount() - 1, qMax(0, projectColumn(Model))));
}

void EntryRowsForm::DeleteCurrentRow()
{
    // Taken before the posting redraws the grid (which drops its current cell).
    const QModelIndex current = grid_->currentIndex();
    PostPendingRows();
    if (!current.isValid() || Rows.RecordCount() == 0)
        return;
    // Only the buffer row goes here. A stored row is deleted at the next save, when its key is in
    // Responsible but no longer in the buffer.
    Rows.SetRecNo(current.row() + 1);
    Rows.Delete();
    RefreshGrid();
    // The selection stays at the same position, now the following row, or moves up at the end:
    // deleting row 2 of rows 0 to 2 selects row 1. With no rows left the result is -1 and nothing
    // is selected.
    const int row = qMin(current.row(), Model->rowCount() - 1);
    if (row >= 0)
        grid_->setCurrentIndex(Model->index(row, current.column()));
}

void EntryRowsForm::CellTyped(int row, int column, const QString &text)
{
    const QString value = text.trimmed();
    // A blank text is ignored, so a cell cannot be emptied by typing.
    if (value.isEmpty() || row < 0 || row >= Rows.RecordCount())
        return;
    const ScheduleColumn &c = Model->Columns()[column];
    Money typed;
    // An unreadable amount is dropped without a message and the old value stays. A readable one is
    // stored as typed, trimmed but not rounded.
    if (c.format == F::Amount && !Money::tryParse(value, typed))
        return;
    Rows.SetRecNo(row + 1);
    Rows.SetFieldValue(c.field, value);
    Rows.Post();
    Model->RowChanged(row);
    RefreshScheduleFooter(footer_, Model);
}

void EntryRowsForm::dbgrdhWare_BDCEditButtonClick(int row)
{
    try {
        // UnitInfo.QYNM is bound below, so the unit has to be loaded first.
        LoadUnitInfo();
        if (!Frmselect)
            Frmselect = new TFrmselect(this);
        SelectParams.Title = QStringLiteral("选择建筑项目");
        SelectParams.TableName = QStringLiteral("BDC_JZXMDJB");
        SelectParams.SearchCaptions = QStringLiteral("建筑项目名称");
        SelectParams.SearchCount = 1;
        SelectParams.Fields = QStringLiteral("JZXMMC,XMLXBM,XMZTBM,DZ");
        // Top-level projects that the own unit builds.
        SelectParams.Where = QStringLiteral(" JZXMNM_SJ=JZXMNM and QYNM_SGDW=:OWNUNIT ");
        // SelectParams is shared with other users of the dialog: old bindings are cleared before
        // the unit is set, and this one is cleared after the dialog so that it does not carry
        // over.
        SelectParams.WhereValues.clear();
        SelectParams.WhereValues.insert(QStringLiteral("OWNUNIT"), UnitInfo.QYNM);
        SelectParams.ShowTempHouse = 0;
        SelectParams.KeepAddButton = 0;
        Frmselect->PageId = 321;
        const int result = ShowSelectForm();
        SelectParams.WhereValues.clear();
        if (result == QDialog::Accepted)
            ProjectChosen(row, SelectParams.Result);
    } catch (const std::exception &e) {
        // The equipment form ends without a message; in both kinds the exception stops here.
        if (kind_ == EntryKind::Materials)
            ShowInfo(QString::fromUtf8(e.what()));
    }
}

void EntryRowsForm::ProjectChosen(int row, const QString &result)
{
    const TDynamicString values = SplitString(result, QStringLiteral("|"));
    // row was taken before the dialog opened, so it is checked against the buffer again.
    if (values.isEmpty() || row < 0 || row >= Rows.RecordCount())
        return;
    QString name, code;
    GetNamedValue(QStringLiteral("JzXMMC"), values, name);
    GetNamedValue(QStringLiteral("JzXMNM"), values, code);
    Rows.SetRecNo(row + 1);
    Rows.SetFieldValue(QStringLiteral("jzxmmc"), name);
    Rows.SetFieldValue(QStringLiteral("jzxmnm"), code);
    Rows.Post();
    // Gives a fresh row its key at once. In a materials row it also sets the project to "-1" if
    // the chosen code is empty, which the check then reports.
    CompleteEntryRow(Rows, row + 1, kind_, GetServerTimeMs());
    Model->RowChanged(row);
}

int EntryRowsForm::CheckRows()
{
    try {
        return CheckEntryRows(Rows, kind_);
    } catch (const std::exception &) {
        // Any value but 0 stops the save; -1 leads to the general message of EntryCheckMessage.
        return -1;
    }
}

bool EntryRowsForm::SaveRows(const QString &date, const QString &operatorId, const QString &stamp)
{
    return SaveEntryRows(DM->mysqlsrvrSelect, Rows, kind_, date, operatorId, stamp, Responsible);
}

void EntryRowsForm::btnOKClick()
{
    try {
        // Must come before the check and the save: it gives each row a key and marks a materials
        // row without a project with "-1", which the check looks for.
        PostPendingRows();
        const int code = CheckRows();
        if (code != 0) {
            ShowWarning(EntryCheckMessage(kind_, code));
            return;
        }
        // The form stays open either way. After a failure the buffer still holds the entries, so
        // OK can be pressed again.
        const bool saved = SaveRows(GetServerDate(), OperatorId, GetServerTimeMs());
        RefreshGrid();
        ShowInfo(saved ? QStringLiteral("明细信息保存成功！") : QStringLiteral("明细信息保存失败！"));
    } catch (const DbError &) {
        // The server's date or time could not be read: nothing was written.
        ShowInfo(QStringLiteral("明细信息保存失败！"));
    }
}

// ---- Materials -------------------------------------------------------------------

TFrmjgcxx::TFrmjgcxx(QWidget *parent) : EntryRowsForm(EntryKind::Materials, parent), ui(new Ui::TFrmjgcxx)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Frmjgcxx"));
    // The hidden jzxmnm is what the save writes; jzxmmc is there to be read. Both are filled by
    // ProjectChosen, so neither is editable.
    Bind(ui->dbgrdhWare_BDC, ui->dbgrdhWare_BDCFooter, ui->btnOK, ui->btncancle,
         {
             {QString(), kRowNumberTitle},
             {QStringLiteral("jzxmmc"), QStringLiteral("项目名称")},
             {QStringLiteral("jzxmnm"), QStringLiteral("项目编号"), F::Plain, S::None, {}, true},
             {QStringLiteral("clmc"), QStringLiteral("材料名称"), F::Plain, S::None, {}, false, true},
             {QStringLiteral("je"), QStringLiteral("金额"), F::Amount, S::None, {}, false, true},
         });
}

TFrmjgcxx::~TFrmjgcxx()
{
    // The comparison keeps the pointer when it already names another form. Deleting ui frees only
    // the holder; the widgets are children of the form.
    if (Frmjgcxx == this)
        Frmjgcxx = nullptr;
    delete ui;
}

// ---- Equipment -------------------------------------------------------------------

TFrmsbjkxx::TFrmsbjkxx(QWidget *parent) : EntryRowsForm(EntryKind::Equipment, parent), ui(new Ui::TFrmsbjkxx)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Frmsbjkxx"));
    // shenje is not editable because CellTyped derives it from je and SYJE. The footer label is
    // given twice since the first column is hidden and only the second can show it.
    Bind(ui->dbgrdhWare_BDC, ui->dbgrdhWare_BDCFooter, ui->btnOK, ui->btncancle,
         {
             {QStringLiteral("jzxmnm"), QStringLiteral("项目编号"), F::Plain, S::None, QStringLiteral("合     计"), true},
             {QStringLiteral("jzxmmc"), QStringLiteral("项目名称"), F::Plain, S::None, QStringLiteral("合 计")},
             {QStringLiteral("sbmc"), QStringLiteral("购入设备名称"), F::Plain, S::None, {}, false, true},
             {QStringLiteral("fpdm"), QStringLiteral("发票代码"), F::Plain, S::None, {}, false, true},
             {QStringLiteral("fphm"), QStringLiteral("发票号码"), F::Plain, S::None, {}, false, true},
             {QStringLiteral("GRRQ"), QStringLiteral("购买时间"), F::Plain, S::None, {}, false, true},
             {QStringLiteral("je"), QStringLiteral("金额"), F::Amount, S::Sum, {}, false, true},
             {QStringLiteral("SYJE"), QStringLiteral("使用金额"), F::Amount, S::Sum, {}, false, true},
             {QStringLiteral("shenje"), QStringLiteral("剩余金额"), F::Amount, S::Sum},
             {QStringLiteral("bz"), QStringLiteral("备注"), F::Plain, S::None, {}, false, true},
         });
}

TFrmsbjkxx::~TFrmsbjkxx()
{
    if (Frmsbjkxx == this)
        Frmsbjkxx = nullptr;
    delete ui;
}

// Checks an amount against its counterpart before storing it, then updates the remainder. With je
// = 1000, a SYJE of 1200 is refused with a warning, while 1000 is taken and leaves shenje at 0.
void TFrmsbjkxx::CellTyped(int row, int column, const QString &text)
{
    const QString field = Model->Columns()[column].field;
    const bool amount = field == QLatin1String("je") || field == QLatin1String("SYJE");
    if (amount && row >= 0 && row < Rows.RecordCount() && !EquipmentEntryAllowed(Rows, row + 1, field, text)) {
        ShowWarning(QStringLiteral("使用金额应小于金额！"));
        // Nothing was stored, so the redraw brings the old value back into the cell.
        Model->RowChanged(row);
        return;
    }
    EntryRowsForm::CellTyped(row, column, text);
    if (amount && row >= 0 && row < Rows.RecordCount()) {
        RecomputeRemaining(Rows, row + 1);
        // The base method redrew the row before shenje was recomputed, so the row and the footer
        // sums are drawn once more.
        Model->RowChanged(row);
        RefreshScheduleFooter(footer_, Model);
    }
}

void RegisterEntryForms()
{
    // The first function gives the form that stands now, or null; the second builds one and
    // records it in the global pointer that the form's destructor resets.
    RegisterFormOpener(QStringLiteral("TFrmjgcxx"), {[] { return static_cast<QWidget *>(Frmjgcxx); },
                                                     [](QWidget *owner) -> QWidget * { return Frmjgcxx = new TFrmjgcxx(owner); }});
    RegisterFormOpener(QStringLiteral("TFrmsbjkxx"), {[] { return static_cast<QWidget *>(Frmsbjkxx); },
                                                      [](QWidget *owner) -> QWidget * {
                                                          return Frmsbjkxx = new TFrmsbjkxx(owner);
                                                      }});
}
