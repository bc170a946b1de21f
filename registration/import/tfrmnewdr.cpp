#include "tfrmnewdr.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QCheckBox>

#include "datamodule.h"
#include "dictionary.h"
#include "globals.h"
#include "importworktable.h"
#include "messages.h"
#include "tfrmdrbz_qt.h"
#include "tfrmjdt.h"
#include "tfrmprogressbar.h"
#include "ui_tfrmnewdr.h"
#include "workbookreader.h"

Tfrmnewdr *frmnewdr = nullptr;

namespace {

const QString kConnectFailed = QStringLiteral(
    "连接文件失败！可能原因：   \r1、该文件正在被使用。\r2、不是EXCEL文件。\r3、EXCEL文件版本不正确。");

// Hourglass while a step runs; the normal cursor again whatever happens.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// ---- Grid model -------------------------------------------------------------

void TImportRowsModel::setColumns(const QList<ImportGridColumn> &columns)
{
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

void TImportRowsModel::setRows(std::shared_ptr<const DbResult> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int TImportRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !rows_ ? 0 : int(rows_->rows.size());
}

int TImportRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QString TImportRowsModel::cell(int row, const QString &field) const
{
    if (!rows_ || row < 0 || row >= rows_->rows.size())
        return QString();
    const int c = rows_->columnIndex(field);
    if (c < 0)
        return QString();
    return TField(&rows_->columns[c], &rows_->rows[row][c]).AsString();
}

QVariant TImportRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= columns_.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cell(index.row(), columns_[index.column()].field);
    case Qt::TextAlignmentRole:
        return int(columns_[index.column()].alignment | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return CellColour ? QVariant(CellColour(index.row(), index.column())) : QVariant();
    default:
        return QVariant();
    }
}

QVariant TImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns_[section].caption;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

// ---- Form -------------------------------------------------------------------

Tfrmnewdr::Tfrmnewdr(QWidget *parent)
    : QDialog(parent),
      MappingRows(&DM->mysqlsrvrSelect),
      WorkRows(&DM->mysqlsrvrSelect),
      SheetColumns(&DM->mysqlsrvrUpdate),
      ui(new Ui::Tfrmnewdr),
      model_(new TImportRowsModel(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(858, 500);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    ui->ComboBox1->addItems(ImportKinds());
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox4->setEditText(QStringLiteral("EXCEL页面列表"));
    for (QComboBox *combo : {ui->ComboBox1, ui->ComboBox3}) {
        combo->installEventFilter(this);
        combo->view()->installEventFilter(this);
    }

    model_->CellColour = [this](int row, int column) { return DBGridEh1DrawColumnCell(row, column); };
    ui->DBGridEh1->setModel(model_);
    ui->DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectItems);
    ui->DBGridEh1->horizontalHeader()->setSectionsMovable(true);
    connect(ui->DBGridEh1->horizontalHeader(), &QHeaderView::sectionMoved, this, &Tfrmnewdr::DBGridEh1ColumnMoved);
    showEmptyGrid();

    ChooseOpenFile = [this](const QString &filter) {
        return QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    };
    ChooseSaveFile = [this](const QString &filter) {
        return QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    };

    connect(ui->Button5, &QPushButton::clicked, this, &Tfrmnewdr::Button5Click);
    connect(ui->ComboBox1, &QComboBox::activated, this, &Tfrmnewdr::ComboBox1Change);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tfrmnewdr::BitBtn1Click);
    connect(ui->Button6, &QPushButton::clicked, this, &Tfrmnewdr::Button6Click);
    connect(ui->Button7, &QPushButton::clicked, this, &Tfrmnewdr::Button7Click);
    connect(ui->Button4, &QPushButton::clicked, this, &Tfrmnewdr::Button4Click);

    // The enterprise lists of the correction follow the current filters.
    LoadMzhbjFilters();
}

Tfrmnewdr::~Tfrmnewdr()
{
    if (frmnewdr == this)
        frmnewdr = nullptr;
    delete ui;
}

void Tfrmnewdr::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfrmnewdr::FormShow()
{
    try {
        PrepareImportTables(DM->mysqlsrvrUpdate);
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("初始化数据失败！\r失败原因：\r") + e.Message());
    }
}

bool Tfrmnewdr::eventFilter(QObject *watched, QEvent *event)
{
    for (QComboBox *combo : {ui->ComboBox1, ui->ComboBox3}) {
        if (watched != combo && watched != combo->view())
            continue;
        // Items are chosen with the mouse only.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            if (watched == combo)
                return true;
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Escape)
                return true;
        }
        if (watched == combo && event->type() == QEvent::MouseButtonPress) {
            if (combo == ui->ComboBox1)
                ComboBox1DropDown();
            else
                ComboBox3DropDown();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrmnewdr::fitDropDown(QComboBox *combo)
{
    const QFontMetrics metrics(combo->view()->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(combo->itemText(i)));
    combo->view()->setMinimumWidth(qMax(widest + 20, combo->width()));
}

void Tfrmnewdr::ComboBox1DropDown()
{
    fitDropDown(ui->ComboBox1);
}

void Tfrmnewdr::ComboBox3DropDown()
{
    fitDropDown(ui->ComboBox3);
}

void Tfrmnewdr::addLog(const QString &line)
{
    ui->Memo1->appendPlainText(line);
}

QString Tfrmnewdr::MemoText() const
{
    return ui->Memo1->toPlainText();
}

void Tfrmnewdr::resetCorrection()
{
    ui->Edit2->clear();
    ui->Edit3->clear();
    ui->Label3->setText(QStringLiteral("选择修改的列"));
    ui->ComboBox3->clear();
    ui->ComboBox5->clear();
    ui->chkempty->setChecked(false);
    ui->chkempty->setVisible(false);
    ui->Button1->setEnabled(false);
    ui->btndelete->setEnabled(false);
    EditColumn = 0;
    EditFieldName.clear();
    EditRowId.clear();
    EditOldValue.clear();
}

void Tfrmnewdr::showEmptyGrid()
{
    QList<ImportGridColumn> placeholder;
    for (int i = 1; i <= 9; ++i)
        placeholder.append({QString(), QStringLiteral("数据%1").arg(i), 70, Qt::AlignHCenter});
    model_->setRows(nullptr);
    model_->setColumns(placeholder);
    for (int i = 0; i < placeholder.size(); ++i)
        ui->DBGridEh1->setColumnWidth(i, 70);
}

void Tfrmnewdr::Button5Click()
{
    ui->Edit1->clear();
    WorkRows.Close();
    MappingRows.Close();
    SheetColumns.Close();
    resetCorrection();
    MarkColumn = 0;
    kind_.clear();
    showEmptyGrid();
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->setEnabled(false);
    ui->BitBtn1->setEnabled(false);
    ui->Button3->setEnabled(false);
    WorkbookPath.clear();
    SheetNames.clear();
    SheetName.clear();
    SheetColumnCount = 0;
    SheetRowCount = 0;

    const QString path = ChooseOpenFile ? ChooseOpenFile(QStringLiteral("Excel 文件 (*.xls *.xlsx)")) : QString();
    if (path.isEmpty())
        return;
    ui->Edit1->setText(QDir::toNativeSeparators(path));
    repaint();

    QString error;
    if (!OpenWorkbook(path, error)) {
        ShowInfo(error);
        return;
    }
    addLog(QStringLiteral("成功连接到文件 [") + QFileInfo(path).fileName() + QStringLiteral("]"));
    if (SheetName.trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("EXCEL的工作表名称不正确！请修改后导入！"));
        return;
    }
    addLog(QStringLiteral("共检索到 %1 条记录！").arg(SheetRowCount));
    addLog(QStringLiteral("开始写入临时数据库……"));
    bool loaded = false;
    {
        BusyCursor busy;
        loaded = LoadSheetRows();
    }
    if (!loaded)
        return;
    addLog(QStringLiteral("写入临时数据库成功！"));
    addLog(QStringLiteral("请选择匹配设置……"));
    ui->ComboBox1->setEnabled(true);
}

bool Tfrmnewdr::OpenWorkbook(const QString &path, QString &error)
{
    LoadedSheet = WorkbookSheet();
    ui->ComboBox4->clear();
    QString reason;
    auto reader = WorkbookReader::open(path, &reason);
    if (!reader) {
        error = kConnectFailed;
        return false;
    }
    SheetNames = reader->sheetNames();
    if (SheetNames.isEmpty()) {
        error = QStringLiteral("连接文件：\r") + path + QStringLiteral(" 失败！");
        return false;
    }
    ui->ComboBox4->addItems(SheetNames);
    ui->ComboBox4->setCurrentIndex(0);
    if (!reader->readSheet(0, LoadedSheet, &reason)) {
        error = kConnectFailed;
        return false;
    }
    WorkbookPath = path;
    SheetName = SheetNames.first();
    SheetColumnCount = LoadedSheet.columnCount;
    SheetRowCount = int(LoadedSheet.rows.size());
    return true;
}

void Tfrmnewdr::ShowProgress(const QString &title, const QString &label, int maximum)
{
    ProgressPosition = 0;
    if (frmjdt)
        frmjdt->StopProgress();
    frmjdt = new Tfrmjdt;
    frmjdt->GetPosition = [this] { return ProgressPosition; };
    frmjdt->SetMin(0);
    frmjdt->SetMax(qMax(maximum, 1));
    frmjdt->LabelText = label;
    frmjdt->SetTitle(title);
    frmjdt->StartProgress();
}

void Tfrmnewdr::StopProgress(const QString &label)
{
    if (!frmjdt)
        return;
    frmjdt->LabelText = label;
    frmjdt->Tick();
    frmjdt->StopProgress();
}

bool Tfrmnewdr::LoadSheetRows()
{
    ShowProgress(QStringLiteral("正在写入临时数据……"), QStringLiteral("正在写入临时数据... 请等待！"), SheetRowCount);
    try {
        ::LoadSheetRows(DM->mysqlsrvrUpdate, OperatorId, LoadedSheet, [this](int done) {
            ProgressPosition = done + 1;
            QCoreApplication::processEvents();
        });
    } catch (const DbError &e) {
        StopProgress(QString());
        LoadedSheet = WorkbookSheet();
        ShowInfo(e.Message());
        return false;
    }
    StopProgress(QStringLiteral("写入临时数据完成！"));
    LoadedSheet.rows.clear();  // they are in the work table now
    return true;
}

void Tfrmnewdr::ComboBox1Change()
{
    if (ui->Edit1->text().isEmpty()) {
        ShowInfo(QStringLiteral("请先选择EXCEL文件！"));
        return;
    }
    addLog(QStringLiteral("已选择 [") + ui->ComboBox1->currentText() + QStringLiteral("]"));
    addLog(QStringLiteral("请单击 [生成数据] ……"));
    ui->BitBtn1->setEnabled(true);
    ui->ComboBox1->setEnabled(false);
}

bool Tfrmnewdr::reopenWorkRows(const QString &kind)
{
    try {
        WorkRows.Close();
        WorkRows.SetSQL(WorkRowsSql(kind));
        WorkRows.SetParam(QStringLiteral("czyid"), OperatorId);
        WorkRows.Open();
    } catch (const DbError &e) {
        ShowInfo(e.Message());
        return false;
    }
    return true;
}

bool Tfrmnewdr::SheetMatchesMapping(const QString &kind)
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        return ShownMappingRows(q, kind) == SheetColumnCount;
    } catch (const DbError &e) {
        ShowInfo(e.Message());
        return false;
    }
}

void Tfrmnewdr::SetGridColumns(const QString &kind)
{
    const QList<ImportGridColumn> columns = ImportGridColumnsOf(kind);
    model_->setColumns(columns);
    for (int i = 0; i < columns.size(); ++i)
        ui->DBGridEh1->setColumnWidth(i, columns[i].width);
}

bool Tfrmnewdr::LoadMapping(const QString &kind)
{
    try {
        MappingRows.Close();
        MappingRows.SetSQL(QStringLiteral("SELECT * FROM DR_PZ WHERE DRMC=:DRMC ORDER BY NUMBER"));
        MappingRows.SetParam(QStringLiteral("DRMC"), kind);
        MappingRows.Open();
    } catch (const DbError &e) {
        ShowInfo(e.Message());
        return false;
    }
    if (MappingRows.IsEmpty()) {
        ShowInfo(QStringLiteral("该导入配置信息获取失败！"));
        return false;
    }
    return true;
}

bool Tfrmnewdr::ConvertCodes(const QString &kind)
{
    const QList<ImportColumn> columns = ImportColumnsOf(SheetColumns);
    const int rows = WorkRows.RecordCount();
    ShowProgress(QStringLiteral("生成数据……"), QStringLiteral("正在进行编码转换... 请稍等！"),
                 rows * int(columns.size()));
    try {
        ::ConvertCodes(DM->mysqlsrvrUpdate, kind, columns, OperatorId, [this](int done) {
            ProgressPosition = done;
            QCoreApplication::processEvents();
        });
    } catch (const DbError &e) {
        StopProgress(QString());
        ShowInfo(e.Message());
        return false;
    }
    StopProgress(QStringLiteral("正在进行编码转换完成"));
    return true;
}

void Tfrmnewdr::CheckColumns(const QString &, const QList<int> &)
{
}

void Tfrmnewdr::MarkDuplicatePersons(const QString &)
{
}

void Tfrmnewdr::RenumberLines(const QString &kind)
{
    try {
        ::RenumberLines(DM->mysqlsrvrUpdate, kind, OperatorId);
    } catch (const DbError &e) {
        ShowInfo(e.Message());
    }
    if (!reopenWorkRows(kind))
        return;
    model_->setRows(WorkRows.Result());
    // Back to the row being corrected.
    if (!EditRowId.isEmpty()) {
        for (int r = 0; r < model_->rowCount(); ++r)
            if (model_->cell(r, QStringLiteral("id")) == EditRowId) {
                WorkRows.SetRecNo(r + 1);
                ui->DBGridEh1->setCurrentIndex(model_->index(r, qMax(EditColumn - 1, 0)));
                break;
            }
    }
}

void Tfrmnewdr::BitBtn1Click()
{
    if (ui->ComboBox1->currentIndex() < 0) {
        ShowInfo(QStringLiteral("请选择导入的匹配设置！"));
        return;
    }
    const QString kind = ui->ComboBox1->currentText();
    if (!reopenWorkRows(kind) || WorkRows.IsEmpty()) {
        ui->ComboBox1->setCurrentIndex(-1);
        ShowInfo(QStringLiteral("请先选择有效的导入文件！"));
        return;
    }
    try {
        OpenSheetColumns(SheetColumns, kind);
    } catch (const DbError &e) {
        ShowInfo(e.Message());
        SheetColumns.Close();
    }
    if (!SheetColumns.Active() || SheetColumns.IsEmpty()) {
        ShowInfo(QStringLiteral("获取详细字段信息失败！"));
        ui->ComboBox1->setEnabled(true);
        return;
    }
    if (!SheetMatchesMapping(kind)) {
        ShowInfo(QStringLiteral("导入的数据字段个数不对！"));
        ui->ComboBox1->setEnabled(true);
        return;
    }
    // A missing or doubled dictionary row would shift columns against their
    // checks: the list must be exactly the sheet's columns.
    if (SheetColumns.RecordCount() != SheetColumnCount) {
        ShowInfo(QStringLiteral("获取详细字段信息失败！"));
        ui->ComboBox1->setEnabled(true);
        return;
    }
    {
        BusyCursor busy;
        kind_ = kind;
        MarkColumn = MarkColumnOf(kind);
        SetGridColumns(kind);
        if (!LoadMapping(kind) || !ConvertCodes(kind))
            return;
        if (!reopenWorkRows(kind))
            return;
        CheckColumns(kind, {});
        MarkDuplicatePersons(kind);
        RenumberLines(kind);
    }
    model_->setRows(WorkRows.Result());
    ui->BitBtn1->setEnabled(false);
}

QColor Tfrmnewdr::DBGridEh1DrawColumnCell(int row, int column) const
{
    if (MarkColumn <= 0)
        return QColor();
    const QString mark = model_->cell(row, QStringLiteral("zd%1").arg(MarkColumn));
    if (mark == QLatin1String("9"))
        return QColor(Qt::cyan);
    if (column >= 0 && column < mark.size() && mark[column] == QLatin1Char('0'))
        return QColor(Qt::red);
    return QColor(Qt::white);
}

void Tfrmnewdr::DBGridEh1ColumnMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex)
{
    Q_UNUSED(logicalIndex);
    // A column's position is its sheet column number: moves are undone.
    if (undoingMove_)
        return;
    undoingMove_ = true;
    ui->DBGridEh1->horizontalHeader()->moveSection(newVisualIndex, oldVisualIndex);
    undoingMove_ = false;
}

void Tfrmnewdr::Button6Click()
{
    if (!WorkRows.Active() || WorkRows.IsEmpty() || model_->rowCount() == 0) {
        ShowInfo(QStringLiteral("请导入有效的文件！"));
        return;
    }
    // The grid export writes .xlsx workbooks.
    const QString file = ChooseSaveFile ? ChooseSaveFile(QStringLiteral("Excel 文件(*.xlsx)")) : QString();
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().toLower() != ExcelExportSuffix) {
        ui::showMessage({QStringLiteral("提示"), QStringLiteral("错误的文件名或文件类型！"), ui::Icon::Warning,
                         ui::Buttons::Ok});
        return;
    }
    try {
        {
            BusyCursor busy;
            if (!FrmProgressBar)
                FrmProgressBar = new TFrmProgressBar;
            FrmProgressBar->Grid = {ui->DBGridEh1, 1, {}};
            FrmProgressBar->Para.FilePath = file;
            FrmProgressBar->SpeedButton1->setVisible(false);
            FrmProgressBar->CheckBox1->setVisible(false);
        }
        FrmProgressBar->exec();
    } catch (const std::exception &) {
        ShowInfo(QStringLiteral("导出错误！"));
    }
}

void Tfrmnewdr::Button7Click()
{
    ShowImportHelp();
}

void Tfrmnewdr::Button4Click()
{
    close();
}

void OpenDataImport()
{
    if (frmnewdr)
        return;
    frmnewdr = new Tfrmnewdr;
    frmnewdr->exec();
}
