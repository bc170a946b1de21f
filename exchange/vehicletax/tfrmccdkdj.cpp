/*
 * Runs the window in which an operator imports vehicle tax rows, saves them to zs_ccdkdj, uploads
 * them and marks them as sent. Rows holds the records on screen, and the grid model is a view onto
 * it that must be reset whenever Rows is refilled. Unit and the pair BatchCZRQ/BatchSBH say whose
 * rows and which batch the buttons act on; LoadRows, the import and the query set them. An import
 * has to pass the check in ImportErrorList before it can be saved, and saving reloads the unsent
 * rows so that the upload works from what the database holds. SetButtons enforces this order by
 * enabling the buttons that fit each stage.
 */
#include "tfrmccdkdj.h"

#include <iterator>

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QThread>

#include "checkworkbook.h"
#include "datamodule.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "nettaxuser.h"
#include "services.h"
#include "sysparams.h"
#include "texthelpers.h"
#include "tfrmsjdr.h"
#include "downloads.h"
#include "tfrmxxjh.h"
#include "ui_tfrmccdkdj.h"
#include "uploadpackets.h"
#include "uploadstaging.h"
#include "vehicletaxheartbeat.h"
#include "vehicletaxrows.h"
#include "vehicletaxupload.h"

using namespace Qt::StringLiterals;

// The open window, or null when there is none. CreateVehicleTaxWindow sets it, the window's
// destruction clears it, and the registered form opener reads it.
TFrmCCDKDJ *FrmCCDKDJ = nullptr;
// Tells the summary form which unit and batch to show; btnSummaryClick fills it before opening
// that form.
VehicleTaxSummaryKey VehicleTaxSummaryRequest;

namespace {

struct GridColumn {
    const char16_t *name;
    const char16_t *caption;
};
// The order here is the column order of the grid. XH must stay first, because flags() makes column
// 0 read-only by its position.
const GridColumn kGridColumns[] = {
    {u"XH", u"序号"},         {u"BXDH", u"保单号"},      {u"NSRSBH", u"纳税人识别号"}, {u"ZJBM", u"证件编码"},
    {u"ZJBH", u"证件号码"},   {u"NSRMC", u"纳税人名称"}, {u"CCH", u"号牌号码"},   {u"CJH", u"车辆识别代码（车架号）"},
    {u"FDJHM", u"发动机号码"}, {u"CPXH", u"厂牌型号"},    {u"BXBLRQ", u"登记日期"}, {u"CCLXBM", u"机动车种类"},
    {u"ZSPMBM", u"税目代码"}, {u"PL", u"排气量"},        {u"HDZKRS", u"核定载客人数"}, {u"ZZDW", u"整备质量"},
    {u"JSRQ", u"缴税日期"},   {u"SSQSRQ", u"税款所属期始"}, {u"SSZZRQ", u"税款所属期止"}, {u"DWSE", u"年税额标准"},
    {u"YNSE", u"年应缴税额"}, {u"YHXMBM", u"减免类型"},   {u"MZSE", u"免征税额"},   {u"JMSE", u"减征税额"},
    {u"JMSPZH", u"减免税凭证号"}, {u"YJSE", u"已缴税额"}, {u"SPH", u"完税凭证号"},  {u"DNYJ", u"当年应缴"},
    {u"DBSE", u"抵补税额"},   {u"DSSKYZNJ", u"实际代收税款及滞纳金合计"}, {u"ZNJ", u"滞纳金"}};
constexpr int kGridColumnCount = int(std::size(kGridColumns));

// A DbError carries its text in Message(); any other exception has just what(), which is read as
// UTF-8.
QString errorText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e))
        return db->Message();
    return QString::fromUtf8(e.what());
}

// Moves the cursor of rows when it has to scan: to the first changed row, or past the end when
// there is none. Callers must not count on the cursor afterwards. An empty dataset has nothing
// unsaved.
bool hasUnsavedRows(TClientDataSet &rows)
{
    if (rows.ChangeCount() > 0)
        return true;
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.RowUpdateStatus() != TClientDataSet::UpdateStatus::Unmodified)
            return true;
    return false;
}

}  // namespace

// Keeps a reference to the dataset, not a copy, so the dataset must exist for as long as the model
// is used. Model rows count from 0 and dataset records from 1, hence the + 1 in data() and
// setData().
VehicleTaxGridModel::VehicleTaxGridModel(TClientDataSet &rows, QObject *parent)
    : QAbstractTableModel(parent), rows_(rows)
{
}

// The model does not learn of changes made directly to the dataset. Each refill or emptying of
// Rows has to be followed by this call, or the view goes on with the old row count.
void VehicleTaxGridModel::reset()
{
    beginResetModel();
    endResetModel();
}

// A table has no child items, so a valid parent gets 0 here and in columnCount, as Qt expects of
// table models.
int VehicleTaxGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_.RecordCount();
}

int VehicleTaxGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kGridColumnCount;
}

QVariant VehicleTaxGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return rows_.RowFieldValue(index.row() + 1, QString::fromUtf16(kGridColumns[index.column()].name));
}

// Writes one edited cell into the dataset and posts it at once, which moves the dataset cursor to
// that row. The change stays in Rows until SaveRows stores it.
bool VehicleTaxGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    try {
        rows_.SetRecNo(index.row() + 1);
        rows_.SetFieldValue(QString::fromUtf16(kGridColumns[index.column()].name), value);
        rows_.Post();
    } catch (const std::exception &e) {
        // The failed edit is cancelled before the message is shown, so the dataset is no longer in
        // edit state. Returning false tells the view that the value was not taken.
        rows_.Cancel();
        ShowWarning(errorText(e));
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags VehicleTaxGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() > 0)  // the serial number is the load's
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant VehicleTaxGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < kGridColumnCount)
        return QString::fromUtf16(kGridColumns[section].caption);
    // Row headers count from 1 and so match the dataset's record numbers: section 0 shows 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    return {};
}

// Sets up the widgets, the model and the dataset's table and keys before connecting the buttons,
// then loads the first data through FormShow. FormShow catches its own exceptions, so a failing
// database still leaves a usable window with the Idle buttons.
TFrmCCDKDJ::TFrmCCDKDJ(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmCCDKDJ)
{
    ui->setupUi(this);
    // Closing destroys the window, so a later opening builds a new one with fresh state.
    setAttribute(Qt::WA_DeleteOnClose);
    cmbDate = ui->cmbDate;
    cmbTime = ui->cmbTime;
    btnQuery = ui->btnQuery;
    lblState = ui->lblState;
    lblCode = ui->lblCode;
    DBGrid1 = ui->DBGrid1;
    pnlProgress = ui->pnlProgress;
    ProgressBar1 = ui->ProgressBar1;
    btnExit = ui->btnExit;
    btnImport = ui->btnImport;
    btnSave = ui->btnSave;
    btnCancel = ui->btnCancel;
    btnUpload = ui->btnUpload;
    btnSummary = ui->btnSummary;
    btnDelete = ui->btnDelete;
    BtnRst = ui->BtnRst;

    // Both lists take digits only.
    for (QComboBox *list : {cmbDate, cmbTime})
        list->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d*"_s), list));

    model_ = new VehicleTaxGridModel(Rows, this);
    DBGrid1->setModel(model_);
    Rows.TableName = u"zs_ccdkdj"_s;
    Rows.KeyFields = {u"CZRQ"_s, u"CZYBM"_s, u"SBH"_s, u"XH"_s};

    // The identity dialog and the import dialog below are held as function members. btnImportClick
    // goes through them and treats an unset function like a cancelled dialog.
    AskIdentity = [this] {
        frmXXJH = new TfrmXXJH(this);
        frmXXJH->VerifyUser = false;
        return frmXXJH->exec() == QDialog::Accepted;
    };
    // The import dialog gets the address of the dataset and fills it directly; the return value
    // tells just whether the operator completed it.
    RunImport = [this](TClientDataSet &target) {
        frmsjdr = new Tfrmsjdr(this);
        frmsjdr->setWindowTitle(u"车船代扣代缴导入"_s);
        frmsjdr->TableName = u"ZS_CCDKDJ"_s;
        frmsjdr->TargetDataSet = &target;
        frmsjdr->ProjectCode.clear();
        frmsjdr->btnHelp->setVisible(false);
        return frmsjdr->exec() == QDialog::Accepted;
    };

    connect(btnImport, &QPushButton::clicked, this, &TFrmCCDKDJ::btnImportClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmCCDKDJ::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmCCDKDJ::btnCancelClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmCCDKDJ::btnDeleteClick);
    connect(btnQuery, &QPushButton::clicked, this, &TFrmCCDKDJ::btnQueryClick);
    connect(btnUpload, &QPushButton::clicked, this, &TFrmCCDKDJ::btnUploadClick);
    connect(btnSummary, &QPushButton::clicked, this, &TFrmCCDKDJ::btnSummaryClick);
    connect(btnExit, &QPushButton::clicked, this, &TFrmCCDKDJ::btnExitClick);
    connect(BtnRst, &QPushButton::clicked, this, &TFrmCCDKDJ::BtnRstClick);
    // editingFinished covers a date typed in, activated covers one picked from the list. Both
    // refill the list of batches for that date.
    connect(cmbDate->lineEdit(), &QLineEdit::editingFinished, this, &TFrmCCDKDJ::cmbDateExit);
    connect(cmbDate, &QComboBox::activated, this, &TFrmCCDKDJ::cmbDateExit);
    connect(this, &QObject::destroyed, [] { FrmCCDKDJ = nullptr; });

    FillVehicleKinds();
    FormShow();
}

// Also stops the heartbeat, since the window can be deleted without a close event. After a normal
// close, FormCloseQuery finds Thread null and does nothing.
TFrmCCDKDJ::~TFrmCCDKDJ()
{
    FormCloseQuery();
    if (FrmCCDKDJ == this)
        FrmCCDKDJ = nullptr;
    delete ui;
}

// Maps each stage to its buttons: Idle allows import, Pending allows delete, upload and summary,
// SaveFailed allows delete alone, besides exit. Save is enabled for LoadedWithErrors too, but
// btnSaveClick refuses it with a message. btnQuery is not handled here; the import turns it off
// and a successful save turns it on again.
void TFrmCCDKDJ::SetButtons(ButtonSet set)
{
    using B = ButtonSet;
    btnImport->setEnabled(set == B::Idle);
    btnExit->setEnabled(true);
    btnDelete->setEnabled(set == B::Pending || set == B::SaveFailed);
    btnUpload->setEnabled(set == B::Pending);
    btnSummary->setEnabled(set == B::Pending);
    BtnRst->setEnabled(set == B::LoadedWithErrors);
    btnCancel->setEnabled(set == B::LoadedWithErrors || set == B::LoadedClean);
    btnSave->setEnabled(set == B::LoadedWithErrors || set == B::LoadedClean);
}

void TFrmCCDKDJ::StartHeartbeat()
{
    // One heartbeat per window: a second call while the thread exists does nothing.
    if (Thread)
        return;
    // The event is reset before the thread starts, so that a signal left from an earlier thread
    // does not reach the new one.
    VehicleTaxStopEvent.ResetEvent();
    Thread = new TGXSCZTCC(VehicleTaxStopEvent);
    Thread->start();
}

void TFrmCCDKDJ::showLabels(bool visible)
{
    lblState->setVisible(visible);
    lblCode->setVisible(visible);
}

// Changes just the text of the two boxes, not their lists. setEditText raises neither activated
// nor editingFinished, so cmbDateExit does not run.
void TFrmCCDKDJ::showBatch(const QString &czrq, const QString &sbh)
{
    cmbDate->setEditText(czrq);
    cmbTime->setEditText(sbh);
}

void TFrmCCDKDJ::FormShow()
{
    try {
        // The unit has to be read before LoadRows(2), whose query selects by it.
        Unit.QYID = GetSysParam(100, u"bdwdsbm"_s);
        Unit.QYNM = GetSysParam(100, u"dyqynm"_s);
        Unit.SWJBM = GetSysParam(100, u"swjbm"_s);
        FillDateList();
        LoadRows(2);
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        SetButtons(HasUnsentBatch(q) ? ButtonSet::Pending : ButtonSet::Idle);
    } catch (const std::exception &e) {
        SetButtons(ButtonSet::Idle);
        ShowError(errorText(e));
    }
}

// Refills Rows: -1 gives no records but the right fields, any other value the unit's records with
// that CSBJ. For 2, the unsent rows, it also sets the batch keys and the labels. Database errors
// pass through as exceptions, so callers need a try block.
void TFrmCCDKDJ::LoadRows(int state)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    if (state == -1) {
        // The condition 1=0 matches no row, yet the result still has the columns, which gives the
        // import an empty dataset to fill.
        q.SetSQL(u"select "_s + VehicleTaxColumnList() + u" from zs_ccdkdj where 1=0"_s);
    } else {
        q.SetSQL(u"select "_s + VehicleTaxColumnList()
                 + u" from zs_ccdkdj where CSBJ=:STATE and QYID=:QYID and QYNM=:QYNM and SWJBM=:SWJBM "
                   "order by CZRQ, SBH, XH"_s);
        q.SetParam(u"STATE"_s, state);
        q.SetParam(u"QYID"_s, Unit.QYID);
        q.SetParam(u"QYNM"_s, Unit.QYNM);
        q.SetParam(u"SWJBM"_s, VehicleTaxOfficeValue(Unit.SWJBM));
    }
    q.Open();
    Rows.LoadFrom(q);
    model_->reset();
    showBatch(QString(), QString());
    // For other states the batch boxes have just been cleared, while BatchCZRQ and BatchSBH keep
    // their values.
    if (state != 2)
        return;
    // The rows are sorted by CZRQ and SBH, so the first one belongs to the lowest batch. With
    // unsent rows of CZRQ 5 and 7, the grid holds both and the keys name 5. Without rows the keys
    // become empty.
    Rows.First();
    BatchCZRQ = Rows.Eof() ? QString() : Rows.FieldString(u"CZRQ"_s);
    BatchSBH = Rows.Eof() ? QString() : Rows.FieldString(u"SBH"_s);
    showBatch(BatchCZRQ, BatchSBH);
    if (Rows.RecordCount() > 0) {
        lblState->setText(u"未上传"_s);
        lblCode->setText(u"地税编码:"_s + Unit.QYID);
    }
    showLabels(Rows.RecordCount() > 0);
}

void TFrmCCDKDJ::FillDateList()
{
    // Clearing and refilling an editable combo box also changes its edit text, so the operator's
    // entry is kept and put back at the end.
    const QString text = cmbDate->currentText();
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    q.SetSQL(u"select distinct CZRQ from zs_ccdkdj order by CZRQ"_s);
    q.Open();
    cmbDate->clear();
    for (q.First(); !q.Eof(); q.Next())
        cmbDate->addItem(q.FieldByName(u"CZRQ"_s).AsString());
    cmbDate->setEditText(text);
}

// The leading :: selects the free function; without it the name would find this member, which
// takes no argument.
bool TFrmCCDKDJ::HasImportErrors() const { return ::HasImportErrors(ImportErrorList); }

// Imports in a fixed order: no unsent batch may be left, the operator identifies himself, the
// account must match the stored unit, and then the dialog fills Rows. Each failed step returns
// before Rows is touched.
void TFrmCCDKDJ::btnImportClick()
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        if (HasUnsentBatch(q, &Unit)) {
            ShowInfo(u"先上传数据！再做导人操作！"_s);
            return;
        }
    } catch (const std::exception &e) {
        ShowError(errorText(e));
        return;
    }
    showLabels(false);
    if (!AskIdentity || !AskIdentity())
        return;
    QString message;
    VehicleTaxUnit account;
    // Any result other than 0 is a refusal, with the reason in message; the account fields are
    // used only after 0.
    if (QueryNetTaxUser(NetTaxLoginName, NetTaxPassword, CarrierLine, message, account.QYID, account.QYNM,
                        account.SWJBM)
        != 0) {
        ShowInfo(message);
        return;
    }
    // An account of another unit must not take over this unit's identity.
    const VehicleTaxUnit held{GetSysParam(100, u"bdwdsbm"_s), GetSysParam(100, u"dyqynm"_s),
                              GetSysParam(100, u"swjbm"_s)};
    const QString mismatch = CompareUnitIdentity(held, account);
    if (!mismatch.isEmpty()) {
        ShowInfo(u"验证失败！"_s + mismatch);
        return;
    }
    Unit = account;
    if (!StoreUnitIdentity(account)) {
        ShowInfo(u"写入企业信息失败！"_s);
        return;
    }

    try {
        LoadRows(-1);
    } catch (const std::exception &e) {
        ShowError(errorText(e));
        return;
    }
    // Emptied before the dialog runs, so that the check below sees entries of this load alone.
    ImportErrorList.clear();
    const bool loaded = RunImport && RunImport(Rows);
    // Reset even when the dialog was cancelled, because LoadRows(-1) and the dialog may both have
    // changed Rows.
    model_->reset();
    if (!loaded)
        return;  // nothing came: the previous load's entries must not count
    try {
        FillDateList();
    } catch (const std::exception &e) {
        ShowError(errorText(e));
    }
    Rows.First();
    BatchCZRQ = Rows.Eof() ? QString() : Rows.FieldString(u"CZRQ"_s);
    BatchSBH = Rows.Eof() ? QString() : Rows.FieldString(u"SBH"_s);
    // The new rows exist only in memory. A query would replace them, so btnQuery stays off until a
    // save has stored them.
    btnUpload->setEnabled(false);
    btnSummary->setEnabled(false);
    btnQuery->setEnabled(false);

    // Forgets the workbook of an earlier load; otherwise BtnRst would open a file that does not
    // belong to these rows.
    CheckWorkbookName.clear();
    // An empty list does not count as a passed check: saving is offered only when there are
    // entries and none of them holds an error.
    if (ImportErrorList.isEmpty())
        return;
    if (HasImportErrors()) {
        const ui::Answer answer = ui::showMessage(
            {u"询问"_s, u"导入车船税存在格式错误，是否导出？"_s, ui::Icon::Question, ui::Buttons::OkCancel});
        if (answer == ui::Answer::Ok)
            WriteCheckWorkbook(CheckWorkbookFileName(QDateTime::currentDateTime()), ImportErrorList);
        SetButtons(ButtonSet::LoadedWithErrors);
    } else {
        ShowInfo(u"导入车船税数据校验通过,可以保存！"_s);
        SetButtons(ButtonSet::LoadedClean);
    }
}

// Empty until a workbook has been written for the current load, also when the operator declined
// the export. BtnRstClick then does nothing.
QString TFrmCCDKDJ::CheckWorkbookPath() const
{
    return CheckWorkbookName.isEmpty() ? QString() : QDir(CheckWorkbookFolder()).filePath(CheckWorkbookName);
}

bool TFrmCCDKDJ::WriteCheckWorkbook(const QString &fileName, const QStringList &entries)
{
    const QString path = QDir(CheckWorkbookFolder()).filePath(fileName);
    QString error;
    bool started = true;
    const bool written = WriteCheckWorkbookFile(path, Rows, entries, &error, &started);
    // Writing walks Rows to its end, so the cursor is put back on the first row whether or not it
    // worked.
    Rows.First();
    if (!started) {
        ShowInfo(u"无法调用Excel"_s);
        return false;
    }
    if (!written) {
        ShowError(error);
        return false;
    }
    // Remembered only after success, so that CheckWorkbookPath does not name a file that was not
    // completed.
    CheckWorkbookName = fileName;
    ui::showMessage({u"系统提示"_s, u"数据导出完毕！"_s, ui::Icon::Information, ui::Buttons::Ok});
    return true;
}

void TFrmCCDKDJ::BtnRstClick()
{
    const QString path = CheckWorkbookPath();
    if (!path.isEmpty() && QFile::exists(path))
        OpenDocument(path);
}

// Stores Rows and then reads the unsent rows back, which also sets the batch keys that
// btnSaveClick shows. The exception's text is not passed on; the caller reports the failure in
// general words.
bool TFrmCCDKDJ::SaveRows()
{
    pnlProgress->setVisible(true);
    ProgressBar1->setMaximum(Rows.RecordCount());
    ProgressBar1->setValue(0);
    try {
        // The callback runs inside the save, where the window handles no events. The repaint at
        // 50, 100, 150 and so on draws the bar at once instead of waiting for the event loop.
        SaveVehicleTaxRows(DM->mysqlsrvrTotal, Rows, Unit, [this](int n) {
            ProgressBar1->setValue(n);
            if (n % 50 == 0)
                ProgressBar1->repaint();
        });
        LoadRows(2);
    } catch (const std::exception &) {
        pnlProgress->setVisible(false);
        return false;
    }
    pnlProgress->setVisible(false);
    return true;
}

void TFrmCCDKDJ::btnSaveClick()
{
    if (HasImportErrors()) {
        ShowInfo(u"导入信息有误不能保存！"_s);
        return;
    }
    // The question is asked only when something is unsaved; the check moves the cursor of Rows.
    if (!hasUnsavedRows(Rows) || !ConfirmYesNo(u"是否确认保存数据？"_s))
        return;
    if (!SaveRows()) {
        ShowInfo(u"保存失败！"_s);
        SetButtons(ButtonSet::SaveFailed);
        return;
    }
    ShowInfo(u"保存成功！"_s);
    // The saved batch may bring a new date, so the list is refilled. An error here is reported but
    // does not undo the save.
    try {
        FillDateList();
    } catch (const std::exception &e) {
        ShowError(errorText(e));
    }
    btnQuery->setEnabled(true);
    showBatch(BatchCZRQ, BatchSBH);
    lblState->setText(u"未上传"_s);
    lblCode->setText(u"地税编码:"_s + Unit.QYID);
    showLabels(true);
    SetButtons(ButtonSet::Pending);
}

void TFrmCCDKDJ::btnCancelClick()
{
    if (hasUnsavedRows(Rows) && ConfirmYesNo(u"确认放弃导入的数据？"_s)) {
        // Empties the dataset in memory; the model must then be reset so that the grid drops the
        // rows.
        Rows.EmptyDataSet();
        model_->reset();
    }
    pnlProgress->setVisible(false);
    SetButtons(ButtonSet::Idle);
}

void TFrmCCDKDJ::btnDeleteClick()
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        // The row the operator stands on (the first when none is current).
        const QModelIndex current = DBGrid1->currentIndex();
        // Grid rows count from 0 and records from 1: the fifth grid row is record 5. With no rows
        // at all, csbj stays empty.
        const int row = current.isValid() ? current.row() + 1 : 1;
        const QString csbj = row <= Rows.RecordCount() ? Rows.RowFieldValue(row, u"CSBJ"_s).toString() : QString();
        // The CSBJ comes from the row above, the batch itself from the keys set by the last load,
        // import or query. Both refusals return before anything is deleted and leave the buttons
        // as they are.
        switch (CheckBatchDelete(q, csbj, BatchCZRQ, BatchSBH)) {
        case BatchDeleteRefusal::Declared: ShowInfo(u"数据已经申报不允许删除！"_s); return;
        case BatchDeleteRefusal::OneSided: ShowInfo(u"该批数据可能存在单边帐请先增量下载后删除！"_s); return;
        case BatchDeleteRefusal::None: break;
        }
        DeleteVehicleTaxBatch(q, Unit, BatchCZRQ, BatchSBH);
        ShowInfo(u"删除数据成功"_s);
        // Shows what is still unsent for the unit and moves the batch keys on to it, or empties
        // them.
        LoadRows(2);
    } catch (const std::exception &e) {
        ShowError(errorText(e));
        return;
    }
    SetButtons(ButtonSet::Idle);
    pnlProgress->setVisible(false);
}

// Shows one stored batch by date and number, sent or not. An empty box converts to 0 and so
// searches for the number 0.
void TFrmCCDKDJ::btnQueryClick()
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(u"select "_s + VehicleTaxColumnList() + u" from zs_ccdkdj where CZRQ=:CZRQ and SBH=:SBH order by XH"_s);
        q.SetParam(u"CZRQ"_s, cmbDate->currentText().toLongLong());
        q.SetParam(u"SBH"_s, cmbTime->currentText().toLongLong());
        q.Open();
        Rows.LoadFrom(q);
        model_->reset();
        Rows.First();
        if (Rows.Eof()) {
            showLabels(false);
        } else {
            // The unit is taken from the rows found, so later actions, including the filter of
            // LoadRows, work for that unit. When nothing is found, Unit and the batch keys keep
            // their values.
            Unit.QYID = Rows.FieldString(u"QYID"_s);
            Unit.QYNM = Rows.FieldString(u"QYNM"_s);
            Unit.SWJBM = Rows.FieldString(u"SWJBM"_s);
            BatchCZRQ = Rows.FieldString(u"CZRQ"_s);
            BatchSBH = Rows.FieldString(u"SBH"_s);
            // A CSBJ of "0" is shown as uploaded, any other value as not uploaded.
            lblState->setText(Rows.FieldString(u"CSBJ"_s).trimmed() == u"0" ? u"已上传"_s : u"未上传"_s);
            lblCode->setText(u"地税编码:"_s + Unit.QYID);
            showLabels(true);
        }
    } catch (const std::exception &e) {
        ShowError(errorText(e));
    }
    btnSummary->setEnabled(true);
}

void TFrmCCDKDJ::cmbDateExit()
{
    const QString date = cmbDate->currentText();
    if (date.isEmpty())
        return;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(u"select distinct SBH from zs_ccdkdj where CZRQ=:CZRQ order by SBH"_s);
        q.SetParam(u"CZRQ"_s, date.toLongLong());
        q.Open();
        // The number already entered is kept over the refill, as clear() would remove it.
        const QString time = cmbTime->currentText();
        cmbTime->clear();
        for (q.First(); !q.Eof(); q.Next())
            cmbTime->addItem(q.FieldByName(u"SBH"_s).AsString());
        cmbTime->setEditText(time);
    } catch (const std::exception &e) {
        ShowError(errorText(e));
    }
}

void TFrmCCDKDJ::btnSummaryClick()
{
    // Set before the form is looked up or created, so that the request is ready when the form
    // starts.
    VehicleTaxSummaryRequest = {Unit, BatchCZRQ, BatchSBH};
    const QString formClass = u"TFrmCCDKDJHZ"_s;
    const FormOpener *opener = FindFormOpener(formClass);
    if (!opener) {
        ShowInfo(FormNotAvailableText(formClass, u"汇总"_s));
        return;
    }
    // An existing form is used again; otherwise one is created with this window as parent. Just a
    // QDialog is run from here.
    QWidget *form = opener->instance();
    if (!form)
        form = opener->create(this);
    if (auto *dialog = qobject_cast<QDialog *>(form))
        dialog->exec();
}

// The select is built from Unit and not from the grid, so unsaved edits in Rows are not part of
// the upload.
bool TFrmCCDKDJ::StageBatch()
{
    return StageQueryRows(VehicleTaxGatewaySelect(Unit), QLatin1String(kVehicleTaxRecordType), QString(), QString(),
                          QString());
}

namespace {
// Moves the cursor to the first row and returns an empty string when there are no rows.
QString firstRowField(TClientDataSet &rows, const QString &name)
{
    rows.First();
    return rows.Eof() ? QString() : rows.FieldString(name);
}
}  // namespace

// Takes the three batch keys from the first row of Rows, as do BatchPeriodEnd and
// MarkBatchUploaded. If Rows holds several batches, they all work on the first.
QString TFrmCCDKDJ::BatchPeriodStart()
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    return VehicleTaxPeriodStart(q, firstRowField(Rows, u"CZRQ"_s), firstRowField(Rows, u"CZYBM"_s),
                                 firstRowField(Rows, u"SBH"_s));
}

QString TFrmCCDKDJ::BatchPeriodEnd()
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    return VehicleTaxPeriodEnd(q, firstRowField(Rows, u"CZRQ"_s), firstRowField(Rows, u"CZYBM"_s),
                               firstRowField(Rows, u"SBH"_s));
}

bool TFrmCCDKDJ::MarkBatchUploaded(const QString &result, QString &message)
{
    // Without rows there is no batch key to write back to. False is returned with message
    // unchanged.
    if (Rows.RecordCount() == 0)
        return false;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    return WriteBackVehicleTaxBatch(q, result, firstRowField(Rows, u"CZRQ"_s), firstRowField(Rows, u"CZYBM"_s),
                                    firstRowField(Rows, u"SBH"_s), OperatorId, message);
}

void TFrmCCDKDJ::btnUploadClick()
{
    try {
        // Reloaded first because MarkBatchUploaded later takes its batch keys from the first row
        // of Rows; Rows must not be refilled between staging and marking.
        LoadRows(2);
        ExchangeCtrlState.EnterpriseCode = GetSysParam(100, u"dyqynm"_s);
        ExchangeCtrlState.CtrlCode = GetSysParamPlain(700, u"dbz_czrq"_s);
        ExchangeCtrlState.DbzSbh = GetSysParamPlain(700, u"dbz_sbh"_s);
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // Checked before staging, so that an upload with nothing unsent leaves the staging table
        // and the message list alone.
        if (!HasUnsentBatch(q, &Unit)) {
            ShowInfo(u"没有需要上传数据！"_s);
            return;
        }
        ClearExchangeMsgs();
        // The staging step is passed as a function, so TestConnectionAndStage decides when to run
        // it; false ends the upload here.
        if (!TestConnectionAndStage(q, [this] { return StageBatch(); }))
            return;
        ShowExchangeMsg(u"开始上传数据..."_s);
        QString result;
        if (!UploadStagedRows(u"0"_s, result, q, u"1336501"_s)) {
            if (IsSendFailure(result)) {
                // Nothing may have arrived: the staged rows wait for the next try.
                ShowExchangeMsg(u"上传数据失败,请尝试重新上传！"_s);
                ShowExchangeMsg(u"错误信息："_s + result);
                return;
            }
            QThread::msleep(100);
            ShowExchangeMsg(u"错误信息："_s + result);
            // This failure is not a sending error, so the staged rows are deleted instead of being
            // kept for another try. The statement text holds the delete and its commit together.
            q.Close();
            q.SetSQL(u"delete from bdc_sjsc_temp;commit;"_s);
            q.ExecSQL();
            return;
        }
        QString message;
        // The upload itself has succeeded at this point. If the write-back fails, the function
        // ends without changing the buttons or reloading.
        if (!MarkBatchUploaded(result, message)) {
            ShowExchangeMsg(u"上传数据回写失败！"_s + message);
            return;
        }
        ShowExchangeMsg(u"上传数据成功！"_s);
        SetButtons(ButtonSet::Idle);
        // Must follow SetButtons, which turns the summary off for Idle.
        btnSummary->setEnabled(true);
        LoadRows(2);
    } catch (const std::exception &e) {
        ShowExchangeMsg(u"错误信息："_s + errorText(e));
    }
}

void TFrmCCDKDJ::btnExitClick() { close(); }

// Ends the heartbeat, called from both closeEvent and the destructor. The thread must have stopped
// before it is deleted, and the null pointer makes a second call do nothing. It returns true in
// every case, so it does not hold back the closing.
bool TFrmCCDKDJ::FormCloseQuery()
{
    if (Thread) {
        Thread->StopAndWait();
        delete Thread;
        Thread = nullptr;
    }
    return true;
}

void TFrmCCDKDJ::closeEvent(QCloseEvent *event)
{
    FormCloseQuery();
    event->accept();
}

// Builds the window only after the operating right was obtained; null means it was refused. The
// parent is ignored, which makes this a top-level window. The heartbeat starts once the window is
// complete.
QWidget *CreateVehicleTaxWindow(QWidget *)
{
    // A registered service takes the place of the default AcquireOperatingRight when one is set.
    const auto &acquire = RegisteredExchangeServices().AcquireOperatingRight;
    if (!(acquire ? acquire() : AcquireOperatingRight()))
        return nullptr;
    FrmCCDKDJ = new TFrmCCDKDJ();
    FrmCCDKDJ->StartHeartbeat();
    return FrmCCDKDJ;
}

void RegisterVehicleTaxWindow()
{
    // The first function reads FrmCCDKDJ at each call, so after the window is closed it returns
    // null and the caller knows to create a new one.
    RegisterFormOpener(u"TFrmCCDKDJ"_s, {[] { return static_cast<QWidget *>(FrmCCDKDJ); }, CreateVehicleTaxWindow});
}
