/*
 * Lets the operator pick a file and loads the vehicle-tax rows of a workbook sheet into
 * TargetDataSet. Choosing a path sets the kind, and the Excel kind opens the workbook at once and
 * fills the sheet list. The open reader_ is kept for the import, which reads the chosen sheet and
 * passes its rows on with the batch values and lookups. TableName and TargetDataSet must be set
 * before the import. OK follows a load that ran through; an error during the load leaves the
 * dialog open, and a kind or table without a load cancels it.
 */
#include "tfrmsjdr.h"

#include <QFileDialog>
#include <QFileInfo>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "servertime.h"
#include "ui_tfrmsjdr.h"
#include "vehicletaxrows.h"
#include "workbookreader.h"

using namespace Qt::StringLiterals;

Tfrmsjdr *frmsjdr = nullptr;

namespace {

// The kind is set and compared by these texts, so they must equal the entries of cmbKind;
// otherwise cmbKindChange would take a workbook for a text file.
const QString kTextKind = u"文本文件"_s;
const QString kExcelKind = u"EXCEL文件"_s;
const QString kVehicleTaxTable = u"ZS_CCDKDJ"_s;
// The workbook check of the vehicle-tax form writes .xlsx, so the list offers it too.
const QString kFileFilter = u"*.txt;*.xls;*.xlsx (*.txt *.xls *.xlsx);;*.xls;*.xlsx (*.xls *.xlsx);;*.txt (*.txt)"_s;

}  // namespace

Tfrmsjdr::Tfrmsjdr(QWidget *parent) : QDialog(parent), ui(new Ui::Tfrmsjdr)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    btnImport = ui->btnImport;
    btnHelp = ui->btnHelp;
    btnExit = ui->btnExit;
    btnConnect = ui->btnConnect;
    ProgressBar1 = ui->ProgressBar1;
    pnlKind = ui->pnlKind;
    cmbKind = ui->cmbKind;
    cmbSheet = ui->cmbSheet;
    cmbVersion = ui->cmbVersion;
    grpSeparator = ui->grpSeparator;
    rbTab = ui->rbTab;
    rbComma = ui->rbComma;
    rbOther = ui->rbOther;
    edtOther = ui->edtOther;
    edtPath = ui->edtPath;
    btnBrowse = ui->btnBrowse;

    // Until a workbook is chosen the kind is a text file: no sheet or version.
    for (QWidget *w : {static_cast<QWidget *>(cmbSheet), static_cast<QWidget *>(ui->lblSheet),
                       static_cast<QWidget *>(cmbVersion), static_cast<QWidget *>(ui->lblVersion)})
        w->setVisible(false);

    // The file choice goes through a replaceable function, so a caller can supply a path without
    // the system dialog.
    ChooseOpenFile = [this](const QString &filter) {
        return QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    };

    connect(btnBrowse, &QToolButton::clicked, this, &Tfrmsjdr::btnBrowseClick);
    // activated is emitted when the user picks an entry, not when code sets the text; that is why
    // btnBrowseClick calls cmbKindChange itself.
    connect(cmbKind, &QComboBox::activated, this, &Tfrmsjdr::cmbKindChange);
    connect(btnConnect, &QPushButton::clicked, this, &Tfrmsjdr::btnConnectClick);
    connect(btnHelp, &QPushButton::clicked, this, &Tfrmsjdr::btnHelpClick);
    connect(btnImport, &QPushButton::clicked, this, &Tfrmsjdr::btnImportClick);
    connect(btnExit, &QPushButton::clicked, this, &Tfrmsjdr::btnExitClick);
    connect(this, &QObject::destroyed, [] { frmsjdr = nullptr; });
}

Tfrmsjdr::~Tfrmsjdr()
{
    if (frmsjdr == this)
        frmsjdr = nullptr;
    delete ui;
}

void Tfrmsjdr::setButtonsEnabled(bool enabled)
{
    btnImport->setEnabled(enabled);
    btnHelp->setEnabled(enabled);
    btnExit->setEnabled(enabled);
}

void Tfrmsjdr::btnBrowseClick()
{
    const QString path = ChooseOpenFile(kFileFilter);
    if (path.isEmpty()) {
        pnlKind->setEnabled(false);
        return;
    }
    // The path must be in edtPath before cmbKindChange runs, because btnConnectClick reads it from
    // there.
    edtPath->setText(path);
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(u"xls"_s, Qt::CaseInsensitive) == 0 || suffix.compare(u"xlsx"_s, Qt::CaseInsensitive) == 0) {
        cmbKind->setCurrentText(kExcelKind);
        cmbKindChange();
    } else if (suffix == u"txt") {
        cmbKind->setCurrentText(kTextKind);
        cmbKindChange();
    }
    pnlKind->setEnabled(true);
}

void Tfrmsjdr::cmbKindChange()
{
    // Import, help and exit stay disabled while the workbook is being opened, and come back
    // whether or not that succeeds.
    setButtonsEnabled(false);
    const bool excel = cmbKind->currentText() == kExcelKind;
    for (QWidget *w : {static_cast<QWidget *>(cmbSheet), static_cast<QWidget *>(ui->lblSheet),
                       static_cast<QWidget *>(cmbVersion), static_cast<QWidget *>(ui->lblVersion)})
        w->setVisible(excel);
    grpSeparator->setVisible(!excel);
    if (excel)
        btnConnectClick();
    else
        btnConnect->setVisible(false);
    setButtonsEnabled(true);
}

// The version list stays for the operator's eyes: the reader tells the
// workbook's kind from its content.
void Tfrmsjdr::btnConnectClick()
{
    const QString path = edtPath->text();
    if (path.isEmpty())
        return;
    // The old reader goes first, together with its sheet names. If opening fails, reader_ stays
    // null and the import reports that instead of reading the previous workbook.
    reader_.reset();
    cmbSheet->clear();
    QString error;
    reader_ = WorkbookReader::open(path, &error);
    if (!reader_) {
        ShowWarning(u"连接文件失败！可能原因：   \n1、该文件正在被使用。\n2、不是EXCEL文件。\n3、EXCEL文件版本不正确。"_s);
        return;
    }
    const QStringList sheets = reader_->sheetNames();
    if (sheets.isEmpty()) {
        reader_.reset();
        ShowError(u"连接文件：\n"_s + path + u" 失败！"_s);
        return;
    }
    // The names must stay in the reader's order, because the import passes the index in cmbSheet
    // to readSheet: the second entry reads sheet 1.
    cmbSheet->addItems(sheets);
    cmbSheet->setCurrentIndex(0);
    btnConnect->setEnabled(false);
}

void Tfrmsjdr::btnHelpClick()
{
    ShowInfo(u"导入说明:\n"
             "  1:文本导入。\n"
             "    第一行开始为导入数据。\n"
             "    排列格式：房产类型 房屋地址 房号 建筑面积。\n"
             "  2:Excel导入。\n"
             "    第一行开始为标题(作为字段名称,字符打头)。\n"
             "    排列格式：房产类型 房屋地址 房号 建筑面积。"_s);
}

// Failures inside the try are thrown as DbError, so they share one way out: hide the progress bar,
// show the message and keep the dialog open for another attempt. TableName is compared without
// regard to case.
void Tfrmsjdr::btnImportClick()
{
    // Cleared before any check, so entries of an earlier attempt do not remain after an early
    // return.
    ImportErrorList.clear();
    if (edtPath->text().isEmpty()) {
        ShowWarning(u"请选择要导入的文件！"_s);
        return;
    }
    // Only the vehicle-tax rows of a workbook have a load; anything else
    // closes with Cancel, so that no caller takes rows that never came.
    if (cmbKind->currentText() != kExcelKind || TableName.compare(kVehicleTaxTable, Qt::CaseInsensitive) != 0) {
        ShowInfo(u"该类型的数据导入尚未提供！"_s);
        reject();
        return;
    }
    ProgressBar1->setVisible(true);
    try {
        WorkbookSheet sheet;
        QString error;
        if (!reader_)
            throw DbError(kClientSideError, u"连接文件：\n"_s + edtPath->text() + u" 失败！"_s);
        if (!reader_->readSheet(cmbSheet->currentIndex(), sheet, &error))
            throw DbError(kClientSideError, error);
        if (!TargetDataSet)
            throw DbError(kClientSideError, u"没有接收导入数据的数据集"_s);
        // The bar counts rows, and the callback below sets its value. For a sheet without rows the
        // maximum is 0, which Qt shows as a busy indicator if the minimum is 0 too.
        ProgressBar1->setMaximum(int(sheet.rows.size()));
        ProgressBar1->setValue(0);

        // Date, SBH and operator are taken once, before the rows, so that all rows of one import
        // share them.
        VehicleTaxBatch batch;
        batch.CZRQ = GetServerDate();
        batch.SBH = GetServerTimeMs();
        batch.CZYBM = OperatorId;
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        const VehicleTaxLookups lookups = LoadVehicleTaxLookups(query);
        AppendVehicleTaxRows(sheet.rows, batch, lookups, *TargetDataSet, ImportErrorList,
                             [this](int n) { ProgressBar1->setValue(n); });
    } catch (const DbError &e) {
        ProgressBar1->setVisible(false);
        ShowInfo(e.Message());
        return;
    } catch (const std::exception &e) {
        ProgressBar1->setVisible(false);
        ShowInfo(QString::fromUtf8(e.what()));
        return;
    }
    // Reached without looking at ImportErrorList: OK means the load ran to its end, not that the
    // list is empty.
    accept();
}

void Tfrmsjdr::btnExitClick()
{
    reject();
}
