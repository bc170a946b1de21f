/*
 * Takes the first sheet of an Excel workbook through a database work table, where its rows are
 * coded, checked, corrected and finally imported. Button5Click loads the sheet, ComboBox1Change
 * fixes the import kind, BitBtn1Click converts and checks, Button2Click runs the final check and
 * Button3Click imports. The grid model shows the reopened WorkRows result and colours cells from a
 * mark column. A clicked cell fills the Edit fields, PrepareEditor picks the matching input, and
 * Button1Click writes the new values and repeats the checks. Enabling and disabling the buttons
 * holds this order.
 */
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
#include <QRegularExpression>

#include "datamodule.h"
#include "dictionary.h"
#include "globals.h"
#include "importchecks.h"
#include "servertime.h"
#include "importcorrection.h"
#include "formopeners.h"
#include "selectlist.h"
#include "texthelpers.h"
#include "tfrmselect.h"
#include "importinsert.h"
#include "importworktable.h"
#include "partylists.h"
#include "messages.h"
#include "tfrmdrbz_qt.h"
#include "tfrmjdt.h"
#include "tfrmprogressbar.h"
#include "ui_tfrmnewdr.h"
#include "workbookreader.h"

// Hook for the address choice; it returns true when text and code have been filled. While it is
// unset, PickAddress does nothing.
std::function<bool(QWidget *owner, QString &text, QString &code)> ImportAddressPicker;

// The open import window, or null. OpenDataImport sets it and the destructor clears it, which is
// what keeps a second window from opening.
Tfrmnewdr *frmnewdr = nullptr;

namespace {

// Shown both when the file can't be opened and when its sheet can't be read; the reader's own
// reason is not passed on.
const QString kConnectFailed = QStringLiteral(
    "连接文件失败！可能原因：   \r1、该文件正在被使用。\r2、不是EXCEL文件。\r3、EXCEL文件版本不正确。");

// Hourglass while a step runs; the normal cursor again whatever happens.
struct BusyCursor {
    // Qt stacks override cursors, so each object must undo exactly the one it set.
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

// The model holds its own reference to the result, so the shown rows stay alive until the next
// call. A null pointer empties the grid.
void TImportRowsModel::setRows(std::shared_ptr<const DbResult> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int TImportRowsModel::rowCount(const QModelIndex &parent) const
{
    // The condition groups as (valid parent or no rows): a table has no child rows, and without a
    // result there is nothing to count.
    return parent.isValid() || !rows_ ? 0 : int(rows_->rows.size());
}

int TImportRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

// Looks a value up by field name, not by grid column, so fields the grid doesn't show, such as the
// row id, can be read too. A bad row, a missing field and an empty value all give an empty string,
// so callers can't tell them apart.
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
        // The colour is asked for at paint time, so a new result needs no separate colouring step.
        return CellColour ? QVariant(CellColour(index.row(), index.column())) : QVariant();
    default:
        return QVariant();
    }
}

QVariant TImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers go to the base class, which numbers the rows from 1.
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
    // rect().center() depends on the window size, so the fixed size must be set first: for 858 x
    // 500 it is (428, 249), which is taken off the centre of the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    ui->ComboBox1->addItems(ImportKinds());
    // No kind is preselected; BitBtn1Click relies on -1 to tell that nothing has been chosen.
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox4->setEditText(QStringLiteral("EXCEL页面列表"));
    // With the list open, keys go to the popup view and not to the combo box, so both need the
    // filter.
    for (QComboBox *combo : {ui->ComboBox1, ui->ComboBox3}) {
        combo->installEventFilter(this);
        combo->view()->installEventFilter(this);
    }

    model_->CellColour = [this](int row, int column) { return DBGridEh1DrawColumnCell(row, column); };
    ui->DBGridEh1->setModel(model_);
    // Cells are not edited in place. A change goes through the correction group, which writes it
    // to the work table and checks it again.
    ui->DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectItems);
    ui->DBGridEh1->horizontalHeader()->setSectionsMovable(true);
    connect(ui->DBGridEh1->horizontalHeader(), &QHeaderView::sectionMoved, this, &Tfrmnewdr::DBGridEh1ColumnMoved);
    showEmptyGrid();

    // Both file choosers are replaceable function objects; the click handlers treat an unset one
    // like a cancelled dialog.
    ChooseOpenFile = [this](const QString &filter) {
        return QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    };
    ChooseSaveFile = [this](const QString &filter) {
        return QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    };

    connect(ui->Button5, &QPushButton::clicked, this, &Tfrmnewdr::Button5Click);
    // activated fires for a choice by the user only, so setting the index to -1 in code does not
    // run ComboBox1Change.
    connect(ui->ComboBox1, &QComboBox::activated, this, &Tfrmnewdr::ComboBox1Change);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tfrmnewdr::BitBtn1Click);
    connect(ui->Button6, &QPushButton::clicked, this, &Tfrmnewdr::Button6Click);
    connect(ui->Button7, &QPushButton::clicked, this, &Tfrmnewdr::Button7Click);
    connect(ui->Button4, &QPushButton::clicked, this, &Tfrmnewdr::Button4Click);
    connect(ui->Button2, &QPushButton::clicked, this, &Tfrmnewdr::Button2Click);
    connect(ui->Button1, &QPushButton::clicked, this, &Tfrmnewdr::Button1Click);
    connect(ui->btndelete, &QPushButton::clicked, this, &Tfrmnewdr::btndeleteClick);
    connect(ui->chkempty, &QCheckBox::clicked, this, &Tfrmnewdr::chkemptyClick);
    connect(ui->DBGridEh1, &QTableView::clicked, this, &Tfrmnewdr::DBGridEh1CellClick);
    // One button serves three choosers. PrepareEditor sets pick_ for the clicked column, and
    // ResetEditor puts it back to None.
    connect(ui->btnselect, &QPushButton::clicked, this, [this] {
        switch (pick_) {
        case Pick::House: PickHouse(); break;
        case Pick::Payer: PickPayer(); break;
        case Pick::Address: PickAddress(); break;
        case Pick::None: break;
        }
    });
    // The filter has an effect only while keyFilter_ is set to Digits or Decimals.
    ui->Edit3->installEventFilter(this);
    connect(ui->Button3, &QPushButton::clicked, this, &Tfrmnewdr::Button3Click);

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
    // A window can receive more than one show event; the flag makes the table preparation run once
    // per window.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// A database failure is reported but leaves the window open. The tables are prepared on the same
// connection that later loads, checks and imports the rows.
void Tfrmnewdr::FormShow()
{
    try {
        PrepareImportTables(DM->mysqlsrvrUpdate);
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("初始化数据失败！\r失败原因：\r") + e.Message());
    }
}

// Returning true swallows the event. That is how unwanted characters are kept out of Edit3 and
// keyboard choices out of the two combo boxes.
bool Tfrmnewdr::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edit3 && event->type() == QEvent::KeyPress && keyFilter_ != KeyFilter::None) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Backspace and keys without text, such as the arrows, must pass, or the field could not
        // be edited any more.
        if (key->key() == Qt::Key_Backspace || key->text().isEmpty())
            return false;
        const QChar ch = key->text().at(0);
        if (keyFilter_ == KeyFilter::Digits)
            return !ch.isDigit();
        // A null character from FilterNumberKey means the key does not fit the number with
        // keyDecimals_ decimals, so it is dropped.
        return FilterNumberKey(ui->Edit3, keyDecimals_, ch).isNull();
    }
    for (QComboBox *combo : {ui->ComboBox1, ui->ComboBox3}) {
        if (watched != combo && watched != combo->view())
            continue;
        // Items are chosen with the mouse only.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            if (watched == combo)
                return true;
            // Escape still reaches the popup view, so an open list can be dismissed from the
            // keyboard.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Escape)
                return true;
        }
        // The list is widened on the press, before it opens; the event is not swallowed, so the
        // combo box goes on to open it.
        if (watched == combo && event->type() == QEvent::MouseButtonPress) {
            if (combo == ui->ComboBox1)
                ComboBox1DropDown();
            else
                ComboBox3DropDown();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Makes the popup wide enough for its longest entry, but no narrower than the box. With a box of
// 150 pixels, a 200 pixel text gives 220, and a 100 pixel text gives 150, since 120 would be too
// narrow.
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

// Forgets the cell under correction as well as the inputs, for use before a new file is loaded.
// ResetEditor, in contrast, keeps the Edit fields, because it runs after a cell has been clicked.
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
    // Columns count from 1 here, so 0 stands for no cell chosen and fails the range test in
    // Button1Click.
    EditColumn = 0;
    EditFieldName.clear();
    EditRowId.clear();
    EditOldValue.clear();
}

// Shows nine headed columns without rows. Their field names are empty, which DBGridEh1CellClick
// takes as nothing to correct.
void Tfrmnewdr::showEmptyGrid()
{
    QList<ImportGridColumn> placeholder;
    for (int i = 1; i <= 9; ++i)
        placeholder.append({QString(), QStringLiteral("数据%1").arg(i), 70, Qt::AlignHCenter});
    // Rows go before the columns change, so old rows never appear under the placeholder headings.
    model_->setRows(nullptr);
    model_->setColumns(placeholder);
    for (int i = 0; i < placeholder.size(); ++i)
        ui->DBGridEh1->setColumnWidth(i, 70);
}

// Starts a new import. The old state is dropped before the file is asked for, so cancelling the
// dialog also leaves an empty form.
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
    // Paints the path at once, since opening and loading the file then keep this thread busy.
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
        // The inner block ends the hourglass before the log and the controls are updated.
        BusyCursor busy;
        loaded = LoadSheetRows();
    }
    if (!loaded)
        return;
    addLog(QStringLiteral("写入临时数据库成功！"));
    addLog(QStringLiteral("请选择匹配设置……"));
    // The kind can be chosen only after the rows have reached the work table; the early returns
    // above leave the box disabled.
    ui->ComboBox1->setEnabled(true);
}

// Lists the names of the sheets but reads the first one only. On false, error holds the text for
// the user, and the caller shows it.
bool Tfrmnewdr::OpenWorkbook(const QString &path, QString &error)
{
    // Emptied first, so a failed open can't leave the rows of an earlier file behind.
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
    // The path, name and counts are set after the read has succeeded; until then they keep the
    // empty values given by Button5Click.
    WorkbookPath = path;
    SheetName = SheetNames.first();
    SheetColumnCount = LoadedSheet.columnCount;
    SheetRowCount = int(LoadedSheet.rows.size());
    return true;
}

// Starts a progress window that reads its position back through a callback. Each call needs a
// matching StopProgress, on the error path too, because the callback refers to this form.
void Tfrmnewdr::ShowProgress(const QString &title, const QString &label, int maximum)
{
    // Must be zero before the new window starts, or it would begin at the end position of the step
    // before.
    ProgressPosition = 0;
    if (frmjdt)
        frmjdt->StopProgress();
    frmjdt = new Tfrmjdt;
    frmjdt->GetPosition = [this] { return ProgressPosition; };
    frmjdt->SetMin(0);
    // A sheet without rows would give a range of 0 to 0; the maximum is therefore at least 1.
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

// Copies LoadedSheet into the work table under the operator's id. The leading :: picks the free
// function, which this method's own name would otherwise hide.
bool Tfrmnewdr::LoadSheetRows()
{
    ShowProgress(QStringLiteral("正在写入临时数据……"), QStringLiteral("正在写入临时数据... 请等待！"), SheetRowCount);
    try {
        ::LoadSheetRows(DM->mysqlsrvrUpdate, OperatorId, LoadedSheet, [this](int done) {
            // The callback value is raised by one here, while ConvertCodes uses its value
            // unchanged. Processing events lets the progress window redraw during the loop.
            ProgressPosition = done + 1;
            QCoreApplication::processEvents();
        });
    } catch (const DbError &e) {
        // The progress window is stopped before the message, so it doesn't keep running behind a
        // modal box.
        StopProgress(QString());
        LoadedSheet = WorkbookSheet();
        ShowInfo(e.Message());
        return false;
    }
    StopProgress(QStringLiteral("写入临时数据完成！"));
    // SheetRowCount and SheetColumnCount were copied when the file was opened, so the later column
    // tests don't need the rows.
    LoadedSheet.rows.clear();  // they are in the work table now
    return true;
}

// Locks the choice once made, so the kind can't change between choosing and generating.
// BitBtn1Click unlocks it again when the sheet's columns don't fit.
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

// Reads the work rows for this kind and operator again. The grid is not touched: a caller that
// wants the new rows shown must hand WorkRows.Result() to the model. On failure the message has
// already been shown.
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

// Compares the number of shown mapping rows with the sheet's width: a kind with 11 such rows
// refuses a sheet of 10 columns. A database error also counts as no match.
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
    // Widths are set after the model has the new columns, since the header takes its sections from
    // the model.
    for (int i = 0; i < columns.size(); ++i)
        ui->DBGridEh1->setColumnWidth(i, columns[i].width);
}

// Loads the settings rows of this kind in NUMBER order. No rows is a failure, because
// PrepareEditor refuses to work with an empty MappingRows.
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

// Runs the code conversion over the work table. The progress range is rows times columns: 200 rows
// of 11 columns make 2200 steps. WorkRows must be open, as its record count is used.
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

// Writes the check results for the given columns. BitBtn1Click passes an empty list for a fresh
// sheet, and Button1Click passes the columns named by RecheckColumns.
void Tfrmnewdr::CheckColumns(const QString &kind, const QList<int> &columns)
{
    const QList<ImportColumn> sheetColumns = ImportColumnsOf(SheetColumns);
    // The single-row mode needs a chosen row. While the data is being generated no cell has been
    // clicked yet, so the whole set is checked even if the box is ticked.
    const bool oneRow = ui->CheckBox1->isChecked() && !EditRowId.isEmpty();
    // One statement does all rows; the window shows it is at work, it is not
    // repainted per cell.
    if (!oneRow)
        ShowProgress(QStringLiteral("生成数据……"), QStringLiteral("开始校验数据有效性... ... 请稍等！"), 1);
    try {
        ::CheckColumns(DM->mysqlsrvrUpdate, kind, sheetColumns, OperatorId, columns, oneRow ? EditRowId : QString());
    } catch (const DbError &e) {
        if (!oneRow)
            StopProgress(QString());
        ShowInfo(e.Message());
        return;
    }
    if (!oneRow) {
        // The single step counts as done only now, so the bar is full when it closes.
        ProgressPosition = 1;
        StopProgress(QStringLiteral("校验数据有效性完成"));
    }
}

// Runs after CheckColumns and before RenumberLines, whose reopening brings the changed marks into
// the grid.
void Tfrmnewdr::MarkDuplicatePersons(const QString &kind)
{
    try {
        ::MarkDuplicatePersons(DM->mysqlsrvrUpdate, kind, ImportColumnsOf(SheetColumns), OperatorId);
    } catch (const DbError &) {
        // The final check finds the duplicates anyway.
    }
}

// Runs the final check and, when it passes, unlocks the import. A failure moves the grid to the
// offending row before the message appears.
void Tfrmnewdr::Button2Click()
{
    if (kind_.isEmpty() || !WorkRows.Active() || WorkRows.IsEmpty()) {
        ShowInfo(QStringLiteral("请导入有效数据！"));
        return;
    }
    FinalCheckResult result;
    try {
        result = FinalCheck(DM->mysqlsrvrUpdate, kind_, OperatorId);
    } catch (const DbError &e) {
        ShowInfo(e.Message());
        return;
    }
    if (!result.passed()) {
        // The row is found by id, as the check knows nothing of grid positions. Grid rows count
        // from 0 and records from 1, so grid row 4 is record 5.
        for (int r = 0; r < model_->rowCount(); ++r)
            if (model_->cell(r, QStringLiteral("id")) == result.rowId) {
                WorkRows.SetRecNo(r + 1);
                ui->DBGridEh1->setCurrentIndex(model_->index(r, 0));
                break;
            }
        ShowInfo(result.message);
        return;
    }
    // Unlocked before the question, because Button3Click tests this state itself; after a No the
    // user can still press the button later.
    ui->Button3->setEnabled(true);
    if (ConfirmYesNo(QStringLiteral("校验成功！是否现在导入数据！")))
        Button3Click();
}

void Tfrmnewdr::Button3Click()
{
    // Button2Click calls this method directly, not through the button, so the enabled state has to
    // be tested here.
    if (!ui->Button3->isEnabled())
        return;
    // The position in ImportKinds() selects both the start line and the import routine: 0 persons,
    // 1 construction invoices, 2 real estate invoices, 3 houses. Reordering that list would run
    // the wrong import.
    const int kind = ImportKinds().indexOf(kind_);
    static const QString starts[] = {QStringLiteral("开始自然人信息导入..."), QStringLiteral("开始建筑项目发票导入..."),
                                     QStringLiteral("开始不动产发票导入..."), QString()};
    if (kind < 0)
        return;
    if (!starts[kind].isEmpty())
        addLog(starts[kind]);
    try {
        BusyCursor busy;
        switch (kind) {
        case 0:
            addLog(QStringLiteral("成功导入了 %1 条数据！").arg(ImportPersons(DM->mysqlsrvrUpdate, OperatorId)));
            break;
        case 1:
            addLog(QStringLiteral("成功导入了 %1 条！").arg(ImportConstructionInvoices(DM->mysqlsrvrUpdate, OperatorId)));
            break;
        case 2:
            addLog(QStringLiteral("成功导入了 %1 条！").arg(ImportRealEstateInvoices(DM->mysqlsrvrUpdate, OperatorId)));
            break;
        default: {
            const HouseImportResult r = ImportHouses(DM->mysqlsrvrUpdate, OperatorId);
            // A stop text means the houses were not accepted. Returning here leaves the button
            // enabled, so the import can be tried again.
            if (!r.stop.isEmpty()) {
                ShowInfo(r.stop);
                return;
            }
            addLog(QStringLiteral("成功导入了 %1 条！").arg(r.count));
        }
        }
    } catch (const DbError &e) {
        addLog(QStringLiteral("发生错误：") + e.Message());
        // A failed person insert may be tried again after a correction.
        if (kind == 0)
            return;
    }
    // Reached after a success, and after a failed import of the other kinds; another attempt needs
    // a new pass of Button2Click.
    ui->Button3->setEnabled(false);
}

// Renumbers the lines, reloads the rows and refreshes the grid. It is the last step after
// generating, correcting or deleting, so the other changes to the work table become visible here
// as well.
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
        // The reload may have moved the row, so it is searched by id. EditColumn counts from 1:
        // column 3 becomes grid index 2, and 0 stays at 0.
        for (int r = 0; r < model_->rowCount(); ++r)
            if (model_->cell(r, QStringLiteral("id")) == EditRowId) {
                WorkRows.SetRecNo(r + 1);
                ui->DBGridEh1->setCurrentIndex(model_->index(r, qMax(EditColumn - 1, 0)));
                break;
            }
    }
}

// Turns the loaded sheet into checked work rows. The sheet's structure is tested first; after that
// codes are converted, rows reopened, columns checked, duplicates marked and lines renumbered.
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
        // A failed open is closed, so the test that follows treats it like an empty field list.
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
        // Set once the structure fits. Until kind_ is filled, clicks on cells, corrections and the
        // final check are refused.
        kind_ = kind;
        MarkColumn = MarkColumnOf(kind);
        SetGridColumns(kind);
        // Conversion comes before the checks because it writes to the work table; the rows are
        // then read again so that WorkRows holds the converted values.
        if (!LoadMapping(kind) || !ConvertCodes(kind))
            return;
        if (!reopenWorkRows(kind))
            return;
        CheckColumns(kind, {});
        MarkDuplicatePersons(kind);
        RenumberLines(kind);
    }
    model_->setRows(WorkRows.Result());
    // One generation per loaded file: the kind box is locked as well, so another run starts with
    // Button5Click.
    ui->BitBtn1->setEnabled(false);
}

// Colours a cell from the row's mark, a text with one character per grid column. With the mark
// 1101, column index 2 is red and the others are white; a mark of just 9 turns the whole row cyan.
// Columns beyond the end of the mark stay white.
QColor Tfrmnewdr::DBGridEh1DrawColumnCell(int row, int column) const
{
    // No kind has been generated yet, so there is no mark field to read.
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
    // moveSection emits sectionMoved again; without the flag the undo would call itself without
    // end.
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
    // The suffix is compared without its dot and in lower case. A name typed without one is not
    // completed here.
    if (QFileInfo(file).suffix().toLower() != ExcelExportSuffix) {
        ui::showMessage({QStringLiteral("提示"), QStringLiteral("错误的文件名或文件类型！"), ui::Icon::Warning,
                         ui::Buttons::Ok});
        return;
    }
    try {
        {
            // This block ends before exec, so the hourglass does not stay on over the modal export
            // window.
            BusyCursor busy;
            if (!FrmProgressBar)
                FrmProgressBar = new TFrmProgressBar;
            // Set on each export, because an existing FrmProgressBar is used again.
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

// Does nothing while an import window exists. Otherwise it blocks until that window closes, which
// also deletes it and resets frmnewdr.
void OpenDataImport()
{
    if (frmnewdr)
        return;
    frmnewdr = new Tfrmnewdr;
    frmnewdr->exec();
}

// ---- Correction group "数据编辑" ----------------------------------------

void Tfrmnewdr::ResetEditor()
{
    // Old picks must go first. Button1Click takes the house, payer or address from these members,
    // so a value left from another cell would be written to the new one.
    PickedHouseNo.clear();
    PickedHouseAddress.clear();
    PickedHouseKey.clear();
    ChosenAddressText.clear();
    ChosenAddressCode.clear();
    PayerTypeCode.clear();
    PayerIdNo.clear();
    PayerShare.clear();
    // ComboBox3 holds the names and ComboBox5 the codes, matched by index; they have to be filled
    // and cleared together.
    ui->ComboBox3->clear();
    ui->ComboBox5->clear();
    ui->ComboBox3->setVisible(false);
    ui->ComboBox3->setEnabled(true);
    ui->Edit3->clear();
    ui->Edit3->setEnabled(true);
    ui->Edit3->setReadOnly(false);
    // 32767 is the default limit of a QLineEdit; this lifts a shorter one set for an earlier
    // column.
    ui->Edit3->setMaxLength(32767);
    ui->Edit3->setVisible(false);
    keyFilter_ = KeyFilter::None;
    ui->btnselect->setVisible(false);
    ui->btnselect->setEnabled(true);
    pick_ = Pick::None;
    ui->chkempty->setChecked(false);
    ui->chkempty->setVisible(false);
}

// Makes the clicked cell the target of the correction: its column, field, row id and old text are
// kept, and the matching input is prepared.
void Tfrmnewdr::DBGridEh1CellClick(const QModelIndex &index)
{
    ui->Edit2->clear();
    if (kind_.isEmpty() || !WorkRows.Active() || WorkRows.IsEmpty() || !index.isValid())
        return;
    const QList<ImportGridColumn> &columns = model_->columns();
    if (index.column() >= columns.size() || columns[index.column()].field.isEmpty())
        return;
    const QString text = model_->data(index, Qt::DisplayRole).toString();
    ui->Edit2->setText(text);
    // From here on columns count from 1, as in the zd field names and the correction values.
    EditColumn = index.column() + 1;
    EditFieldName = columns[index.column()].field;
    EditRowId = model_->cell(index.row(), QStringLiteral("id"));
    EditOldValue = text;
    // The current record must follow the click, since PrepareEditor, PickHouse and btndeleteClick
    // find their row through RecNo().
    WorkRows.SetRecNo(index.row() + 1);
    ui->Label3->setText(QStringLiteral("选择修改的列 [") + columns[index.column()].caption + QStringLiteral("] (")
                        + QString::number(EditColumn) + QLatin1Char(')'));
    PrepareEditor(kind_, EditColumn);
    ui->Button1->setEnabled(true);
    ui->btndelete->setEnabled(true);
}

// Chooses the input from the column's checkType: a list, a picker button, a plain field with
// limits, or nothing. It returns false after a message when the list or the row's own data is
// missing.
bool Tfrmnewdr::PrepareEditor(const QString &kind, int column)
{
    const QList<ImportColumn> columns = ImportColumnsOf(SheetColumns);
    if (column < 1 || column > columns.size() || !MappingRows.Active() || MappingRows.IsEmpty()) {
        ShowInfo(QStringLiteral("数据定位失败！"));
        return false;
    }
    const ImportColumn &c = columns[column - 1];
    ResetEditor();
    const bool realEstate = kind == ImportKinds()[2];
    switch (c.checkType) {
    case 1: {
        ui->ComboBox3->setVisible(true);
        // The filter depends on the dictionary table, compared in upper case; a table not named
        // below is listed without a condition.
        const QString table = c.joinedTable.toUpper();
        QString where;
        if (table == QLatin1String("BM_ZJLX"))
            where = QStringLiteral(" WHERE QYBJ=1 AND ZJLXBM<80 ");
        else if (table == QLatin1String("BM_GJ") || table == QLatin1String("BM_WHCD") || table == QLatin1String("BM_JSXM"))
            where = QStringLiteral(" WHERE QYBJ=1 ");
        else if (table == QLatin1String("BDC_JZXMDJB"))
            where = QStringLiteral(" WHERE ( BDC_JZXMDJB.xmztbm <> 4 AND (BDC_JZXMDJB.CSBJ=0 OR BDC_JZXMDJB.GCLXBM=2) AND "
                                   "EXISTS (select 1 from bdc_swdjzb where QYNM_SGDW=QYNM and MZHBJ in (")
                    + MzhbjFilterList + QStringLiteral(")))");
        else if (table == QLatin1String("BDC_SWDJZB"))
            where = QStringLiteral(" WHERE (MZHBJ in (") + MzhbjFilterList + QStringLiteral(")) ");
        // This variant leaves the message to the caller, so a failure is reported here.
        if (!FillCodeNameCombosSilent(c.joinedTable, c.showField, c.joinedField, c.joinedField, ui->ComboBox3,
                                      ui->ComboBox5, false, where)) {
            ShowInfo(QStringLiteral("取数据失败！"));
            return false;
        }
        break;
    }
    case 5:
        // The FPBM column offers the invoice names themselves, with 1 passed for real estate and 2
        // for construction.
        if (c.fieldName.compare(QLatin1String("FPBM"), Qt::CaseInsensitive) == 0) {
            ui->ComboBox3->setVisible(true);
            if (!FillFormKindCombos(ui->ComboBox3, ui->ComboBox5, realEstate ? 1 : 2)) {
                ShowInfo(QStringLiteral("取数据失败！"));
                return false;
            }
        } else {
            // Another column of this type offers codes that belong to the invoice name already in
            // the row. Its converted code stands in zd25 for real estate and in zd12 otherwise.
            const QString formKind = model_->cell(WorkRows.RecNo() - 1, realEstate ? QStringLiteral("zd25")
                                                                                    : QStringLiteral("zd12"));
            bool isInt = false;
            formKind.trimmed().toInt(&isInt);
            // An empty or non-numeric code means the invoice name is not settled yet; it has to be
            // corrected first.
            if (!isInt) {
                ShowInfo(QStringLiteral("请先选择正确的发票！"));
                return false;
            }
            ui->ComboBox3->setVisible(true);
            if (!FillFormCodeCombos(ui->ComboBox3, ui->ComboBox5, formKind.trimmed())) {
                ShowInfo(QStringLiteral("取数据失败！"));
                return false;
            }
        }
        break;
    case 7:
        if (c.fieldName.compare(QLatin1String("FH"), Qt::CaseInsensitive) == 0) {
            // PickHouse limits its list by the project code in zd24, so without one there is
            // nothing to choose from.
            if (model_->cell(WorkRows.RecNo() - 1, QStringLiteral("zd24")).isEmpty()) {
                ShowInfo(QStringLiteral("请选择有效的不动产项目！"));
                return false;
            }
            pick_ = Pick::House;
            ui->btnselect->setVisible(true);
            ui->Edit3->setVisible(true);
            // Read-only, because a typed number would lack the address and key that come with a
            // picked house.
            ui->Edit3->setReadOnly(true);
        }
        break;
    case 8:
        if (c.fieldName.contains(QLatin1String("FKFMC"), Qt::CaseInsensitive)) {
            pick_ = Pick::Payer;
            ui->btnselect->setVisible(true);
            ui->Edit3->setVisible(true);
            ui->Edit3->setReadOnly(true);
            ui->chkempty->setVisible(true);
        }
        break;
    case 9:
        ui->ComboBox3->setVisible(true);
        // Entries have the form code|name, separated by commas: 1|A,2|B puts A and B into
        // ComboBox3 and 1 and 2 into ComboBox5. An entry without a bar is left out of both lists,
        // so their indexes still match.
        for (const QString &entry : c.listValues.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const qsizetype bar = entry.indexOf(QLatin1Char('|'));
            if (bar < 0)
                continue;
            ui->ComboBox3->addItem(entry.mid(bar + 1));
            ui->ComboBox5->addItem(entry.left(bar));
        }
        ui->ComboBox3->setCurrentIndex(-1);
        break;
    case 10:
        break;
    case 11:
        ui->Edit3->setVisible(true);
        // Three digits are enough for 100; the range from 1 to 100 is tested in Button1Click.
        ui->Edit3->setMaxLength(3);
        keyFilter_ = KeyFilter::Digits;
        break;
    case 12:
        pick_ = Pick::Address;
        ui->btnselect->setVisible(true);
        ui->Edit3->setVisible(true);
        ui->Edit3->setReadOnly(true);
        break;
    default: {
        ui->Edit3->setVisible(true);
        const QString type = c.dataType.toUpper();
        // Width and scale are cut out of the type text: DECIMAL(12,4) gives width 12 and 4
        // decimals, VARCHAR(30) gives width 30. A type without brackets gives 0, which sets no
        // limit.
        static const QRegularExpression precision(QStringLiteral("\\((\\d+)"));
        static const QRegularExpression scale(QStringLiteral(",\\s*(\\d)"));
        const int width = precision.match(type).hasMatch() ? precision.match(type).captured(1).toInt() : 0;
        if (type.contains(QLatin1String("INT"))) {
            ui->Edit3->setMaxLength(11);
            keyFilter_ = KeyFilter::Digits;
        } else if (type.contains(QLatin1String("DECIMAL"))) {
            const int digits = scale.match(type).hasMatch() ? scale.match(type).captured(1).toInt() : 0;
            if (digits == 2 || digits == 4 || digits == 6) {
                keyFilter_ = KeyFilter::Decimals;
                keyDecimals_ = digits;
            }
            if (width > 0)
                ui->Edit3->setMaxLength(width);
        } else if (type.contains(QLatin1String("VARCHAR")) && width > 0) {
            ui->Edit3->setMaxLength(width);
        }
        // Dates are written as eight digits, such as 20080101; this comes last so that it
        // overrides the length taken from the type.
        if (c.checkType == 3)
            ui->Edit3->setMaxLength(8);
        break;
    }
    }
    return true;
}

// Lets the user choose a house of the row's project. SelectParams is shared with the selection
// form: the query goes in through it and the chosen row comes back in Result.
void Tfrmnewdr::PickHouse()
{
    if (!Frmselect)
        Frmselect = new TFrmselect(this);
    const QString project = model_->cell(WorkRows.RecNo() - 1, QStringLiteral("zd24"));
    SelectParams.Title = QStringLiteral("房产列表");
    SelectParams.TableName = QStringLiteral("BDC_FCDJB");
    SelectParams.SearchCaptions = QStringLiteral("房号");
    SelectParams.SearchCount = 1;
    SelectParams.Fields = QStringLiteral("FH,DZBM,BDCXMNM");
    // The project code comes from the sheet: escaped by the layer.
    SelectParams.Where = QStringLiteral("( BDC_FCDJB.ZXRQ>=99991231 AND (BDC_FCDJB.CSBJ=0 OR BDC_FCDJB.CSBJ=2) AND "
                                        "BDC_FCDJB.fcsx=1 and BDC_FCDJB.BDCXMNM=")
                         + DM->mysqlsrvrUpdate.QuoteString(project) + QLatin1Char(')');
    SelectParams.ShowTempHouse = 0;
    Frmselect->PageId = 0;
    if (ShowSelectForm() != QDialog::Accepted || SelectParams.Result.isEmpty())
        return;
    // Result is a list of named values separated by bars, so they are read by name and not by
    // position.
    const TDynamicString values = SplitString(SelectParams.Result, QStringLiteral("|"));
    GetNamedValue(QStringLiteral("FH"), values, PickedHouseNo);
    GetNamedValue(QStringLiteral("DZ"), values, PickedHouseAddress);
    GetNamedValue(QStringLiteral("FCNM"), values, PickedHouseKey);
    // The result holds the columns the dictionary shows: without a look-up
    // name for the address code, the name comes from the code table.
    if (PickedHouseAddress.trimmed().isEmpty()) {
        QString code;
        GetNamedValue(QStringLiteral("DZBM"), values, code);
        if (!code.trimmed().isEmpty()) {
            try {
                PickedHouseAddress = GetFieldValue(QStringLiteral("BM_DZ"), QStringLiteral("DZBM"), code.trimmed(),
                                                   QStringLiteral("DZ"), QStringLiteral("INTEGER"));
            } catch (const DbError &e) {
                ShowInfo(e.Message());
            }
        }
    }
    // The field shows the house number alone; Button1Click writes the address and key from the
    // members.
    ui->Edit3->setText(PickedHouseNo);
}

void Tfrmnewdr::PickPayer()
{
    if (!FindFormOpener(QStringLiteral("Tfrmfkfxz"))) {
        ShowInfo(FormNotAvailableText(QStringLiteral("Tfrmfkfxz"), QStringLiteral("付款方选择")));
        return;
    }
    auto *dialog = qobject_cast<QDialog *>(RegisteredForm(QStringLiteral("Tfrmfkfxz")));
    if (!dialog)
        return;
    // The dialog allows MaxPayers payers (a property, as the import does not
    // know its class) and hands the choice back in PayerList.
    dialog->setProperty("MaxPayers", 1);
    // Emptied before the dialog opens, so an earlier choice can't be taken for the new one.
    PayerList.clear();
    if (dialog->exec() != QDialog::Accepted || PayerList.isEmpty())
        return;
    const Tkjlist payer = PayerList.first();
    if (payer.IsEnterprise()) {
        // An enterprise: its key stands in the number column, written as an
        // enterprise party by the insert.
        PayerIdNo = payer.QYNM;
        PayerTypeCode = QStringLiteral("-1");
    } else {
        PayerIdNo = payer.ZJH;
        // A person keeps the type code of the document; -1 in the same place marks an enterprise.
        PayerTypeCode = QString::number(payer.ZJLXBM);
    }
    PayerShare = payer.Share.toText(0);
    ui->Edit3->setText(payer.Name);
}

void Tfrmnewdr::PickAddress()
{
    QString text;
    QString code;
    // Without a hook or after a cancel, the earlier choice and the shown text stay as they were.
    if (!ImportAddressPicker || !ImportAddressPicker(this, text, code))
        return;
    ChosenAddressText = text;
    ChosenAddressCode = code;
    ui->Edit3->setText(text);
}

// Ticking the box locks the inputs, and Button1Click then blanks the payer if it works on a single
// row.
void Tfrmnewdr::chkemptyClick()
{
    const bool empty = ui->chkempty->isChecked();
    ui->Edit3->clear();
    ui->Edit3->setEnabled(!empty);
    if (ui->btnselect->isVisible() || pick_ != Pick::None)
        ui->btnselect->setEnabled(!empty);
    ui->ComboBox3->setEnabled(!empty);
}

// Validates the new value by the column's checkType, writes it to one row or to the rows with the
// same old value, then repeats the checks. Nothing is written until the validation has passed.
void Tfrmnewdr::Button1Click()
{
    if (kind_.isEmpty() || !WorkRows.Active() || WorkRows.IsEmpty()) {
        ShowInfo(QStringLiteral("请输入有效的数据！"));
        return;
    }
    const bool single = ui->CheckBox1->isChecked();
    if (!single && !ConfirmYesNo(QStringLiteral("你是否确认修改全部符合 ") + ui->Edit2->text() + QStringLiteral(" 的记录！")))
        return;
    const QList<ImportColumn> columns = ImportColumnsOf(SheetColumns);
    if (EditColumn < 1 || EditColumn > columns.size()) {
        ShowInfo(QStringLiteral("字段获取失败！"));
        return;
    }
    const ImportColumn &c = columns[EditColumn - 1];
    const QString edit = ui->Edit3->text();
    const QString listText = ui->ComboBox3->currentText();
    // A column marked N needs a value from the field or from the list, whichever is in use; this
    // comes before the tests of the single types.
    if (c.nullable.trimmed() == QLatin1String("N") && edit.trimmed().isEmpty() && listText.trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("新修改的值不允许为空！"));
        return;
    }
    const int col = EditColumn;
    // Maps column numbers to new values, since one correction may have to change a name together
    // with its code.
    QMap<int, QString> values;
    switch (c.checkType) {
    case 1:
    case 5:
    case 9: {
        const int index = ui->ComboBox3->currentIndex();
        values.insert(col, listText);
        // The code is taken from ComboBox5 at the index of the chosen name. With no choice it
        // becomes empty, so the old code can't remain beside a new text.
        if (c.dataZD > 0)
            values.insert(c.dataZD, index >= 0 && index < ui->ComboBox5->count() ? ui->ComboBox5->itemText(index) : QString());
        break;
    }
    case 3:
        if (!IsDateStr(edit)) {
            ShowInfo(QStringLiteral("日期格式不对！"));
            return;
        }
        values.insert(col, edit);
        break;
    case 7:
        if (PickedHouseNo.trimmed().isEmpty() && PickedHouseAddress.trimmed().isEmpty()) {
            ShowInfo(QStringLiteral("请重新选择有效的房产！"));
            return;
        }
        // A house fills three fixed columns: 7 the number, 6 the address and 33 the key.
        values.insert(7, PickedHouseNo);
        values.insert(6, PickedHouseAddress);
        values.insert(33, PickedHouseKey);
        break;
    case 8: {
        const int base = col;  // 8, 11 or 14: name, number, share
        // Each payer has a pair of hidden columns for type and number: name column 8 uses 27 and
        // 28, 11 uses 29 and 30, 14 uses 31 and 32.
        const int type = base == 8 ? 27 : base == 11 ? 29 : 31;
        if (single && ui->chkempty->isChecked()) {
            // Blanks the whole payer; for column 8 these are 8, 9, 10, 27 and 28. Leaving one
            // filled would make an incomplete payer.
            for (int i : {base, base + 1, base + 2, type, type + 1})
                values.insert(i, QString());
            break;
        }
        if (PayerTypeCode.isEmpty() || PayerIdNo.isEmpty() || PayerShare.isEmpty() || (single && edit.isEmpty())) {
            ShowInfo(QStringLiteral("请重新选择有效的付款方信息！"));
            return;
        }
        values.insert(base, edit);
        values.insert(base + 1, PayerIdNo);
        values.insert(type, PayerTypeCode);
        values.insert(type + 1, PayerIdNo);
        break;
    }
    case 11: {
        // The range holds in both modes: a share outside it can never pass.
        bool ok = false;
        const int share = edit.trimmed().toInt(&ok);
        if (!ok || share < 1 || share > 100) {
            ShowInfo(QStringLiteral("请输入有效的比例，比例是 1 到 100 之间的数值！"));
            return;
        }
        values.insert(col, edit.trimmed());
        break;
    }
    case 12:
        if (ChosenAddressText.isEmpty() || ChosenAddressCode.isEmpty()) {
            ShowInfo(QStringLiteral("请选择有效的房产！"));
            return;
        }
        values.insert(col, ChosenAddressText);
        if (c.dataZD > 0)
            values.insert(c.dataZD, ChosenAddressCode);
        break;
    default:
        values.insert(col, edit);
        break;
    }
    CorrectionTarget target;
    target.column = col;
    // Either the id or the old value is set, never both: the id picks one row, the old value picks
    // the rows that share it.
    if (single)
        target.rowId = EditRowId;
    else
        target.oldValue = EditOldValue;
    try {
        CorrectRows(DM->mysqlsrvrUpdate, kind_, OperatorId, target, values);
    } catch (const DbError &e) {
        ShowInfo(e.Message());
        return;
    }
    // Stays off until another cell is clicked, as EditOldValue no longer matches the stored value.
    ui->Button1->setEnabled(false);
    // Rows changed after a passed check must pass it again.
    ui->Button3->setEnabled(false);
    // The order matters: marks are written first, duplicates are added to them, and the reload in
    // RenumberLines then shows both.
    CheckColumns(kind_, RecheckColumns(kind_, col));
    MarkDuplicatePersons(kind_);
    RenumberLines(kind_);
}

void Tfrmnewdr::btndeleteClick()
{
    if (kind_.isEmpty() || !WorkRows.Active() || WorkRows.IsEmpty())
        return;
    if (!ConfirmYesNo(QStringLiteral("你是否确定删除当前记录！")))
        return;
    ui->Edit2->clear();
    ResetEditor();
    // Read before the delete, while the current record still points at the row in the grid.
    const QString id = model_->cell(WorkRows.RecNo() - 1, QStringLiteral("id"));
    try {
        DeleteWorkRow(DM->mysqlsrvrUpdate, OperatorId, id);
    } catch (const DbError &e) {
        ShowInfo(e.Message());
        return;
    }
    // Needs a new click on a cell first, so pressing it twice can't remove the following row too.
    ui->btndelete->setEnabled(false);
    ui->Button3->setEnabled(false);
    // The row is gone, so RenumberLines must not look for it.
    EditRowId.clear();
    MarkDuplicatePersons(kind_);
    RenumberLines(kind_);
}
