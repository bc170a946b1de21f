/*
 * Shows house stock in three windows that drill down from all projects, to one project's house
 * types, to the single houses of one type. Each window sends its SQL through loadGrid, which fills
 * the window's own QueryRowsModel, the grid and a one-row footer table. A double click reads the
 * key from the clicked row's model data, sets the next window's public text fields, calls its Load
 * and runs it modally. The text fields must come first because Load builds the titles from them.
 * Exports from all three go through ExportHouseGrid.
 */
#include "housestock.h"
#include "ui_tformfclxfyqk.h"
#include "ui_tformfyqk.h"
#include "ui_tformfyqkcx.h"

#include <QDate>
#include <QMouseEvent>

#include "datamodule.h"
#include "formopeners.h"
#include "messages.h"
#include "mysqlquery.h"
#include "servertime.h"
#include "tfrmprogressbar.h"

// The windows delete themselves on close and their destructors reset these pointers, so a null
// pointer means a new window has to be created.
TFormFYQKCX *FormFYQKCX = nullptr;
TFormFYQK *FormFYQK = nullptr;
TFormFCLXFYQK *FormFCLXFYQK = nullptr;

namespace {

// "20240305" becomes "2024-03-05". Text that is no valid date gives an empty string.
QString dateText(const QString &yyyymmdd)
{
    return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd")).toString(QStringLiteral("yyyy-MM-dd"));
}

// Runs a query into the grid and its footer; an error is shown.
void loadGrid(TMySQLQuery &q, QueryRowsModel *model, QTableView *grid, QTableWidget *footer)
{
    // The try covers both opening and reading. After a failure the rows are dropped but the
    // columns stay, so the grid keeps its headers and the footer sums over no rows.
    try {
        q.Open();
        model->Load(q);
    } catch (const DbError &e) {
        model->Clear();
        ShowInfo(QStringLiteral("查询错误！错误信息：") + e.Message());
    }
    // The grid comes first, because the footer copies each column's width and hidden state from
    // it.
    SetUpQueryGrid(grid, model);
    FillQueryFooter(footer, grid, model);
}

// Hidden columns are skipped so that the texts line up with the columns shown: the project list
// has nine columns, the last one hidden, and gives eight texts.
QStringList footerOf(const QueryRowsModel *model)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!model->Columns()[c].hidden)
            out << model->FooterText(c);
    return out;
}

}  // namespace

void ExportHouseGrid(QWidget *parent, const QString &title, const QString &subtitle, QTableView *grid,
                     const QueryRowsModel *model)
{
    // An existing dialog is used again, so Para and Grid are assigned in full on each call and
    // nothing is left from the previous export.
    if (!FrmProgressBar)
        FrmProgressBar = new TFrmProgressBar(parent);
    // The three lists run in parallel, one entry per title line: the title in size 16, a blank
    // line and the subtitle in size 12, then three empty lines.
    FrmProgressBar->Para.Titles = {title, QStringLiteral(" "), subtitle, QString(), QString(), QString()};
    FrmProgressBar->Para.Alignments = {2, 3, 1, 0, 0, 0};
    FrmProgressBar->Para.FontSizes = {16, 12, 12, 0, 0, 0};
    FrmProgressBar->Grid = {grid, 1, footerOf(model)};
    FrmProgressBar->exec();
}

// ---- TFormFYQKCX ---------------------------------------------------------------

TFormFYQKCX::TFormFYQKCX(QWidget *parent) : QWidget(parent), ui(new Ui::TFormFYQKCX), Model(new QueryRowsModel(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->lblQYID->hide();
    ui->lblQYMC->hide();
    ui->Memo1->setPlainText(QStringLiteral("操作说明：双击具体项目名称钻取该项目的台帐信息；\n"
                                           "          双击其它各列钻取该项目的分房产类型的统计信息。"));
    Model->SetColumns(ProjectStockColumns());
    ui->DBGridEh1->setModel(Model);
    connect(ui->DBGridEh1, &QTableView::doubleClicked, this, &TFormFYQKCX::DBGridEh1DblClick);
    connect(ui->btnExport, &QPushButton::clicked, this, &TFormFYQKCX::btnExportClick);
    connect(ui->btnQuit, &QPushButton::clicked, this, &QWidget::close);
    // Comes last, since it loads the rows and builds the footer from the columns set above.
    FormCreate();
}

TFormFYQKCX::~TFormFYQKCX()
{
    delete ui;
    // The comparison keeps the pointer intact when a different instance is the one being
    // destroyed.
    if (FormFYQKCX == this)
        FormFYQKCX = nullptr;
}

void TFormFYQKCX::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (shown_)
        return;
    // Set before maximizing, so that a show event raised meanwhile, or a later one, returns early
    // and leaves the window state alone.
    shown_ = true;
    // A child of the work space fills it without border icons.
    if (!ShowMaximizedChild(this))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TFormFYQKCX::FormCreate()
{
    ServerDate = GetServerDate();
    ui->lblDate->setText(QStringLiteral("截至日期：") + dateText(ServerDate));
    try {
        // An error in this look-up is only reported; the project list below still loads.
        TMySQLQuery unit(&DM->mysqlsrvrTotal);
        unit.SetSQL(QStringLiteral("SELECT QYID,QYMC FROM BDC_SWDJZB WHERE MZHBJ = 5"));
        unit.Open();
        if (!unit.IsEmpty()) {
            ui->lblQYID->setText(QStringLiteral("地税编码：") + unit.FieldByName(QStringLiteral("QYID")).AsString());
            ui->lblQYMC->setText(QStringLiteral("企业名称：") + unit.FieldByName(QStringLiteral("QYMC")).AsString());
        }
    } catch (const DbError &e) {
        ShowInfo(e.Message());
    }
    TMySQLQuery q(&DM->mysqlsrvrTotal);
    q.SetSQL(ProjectStockSql());
    loadGrid(q, Model, ui->DBGridEh1, ui->Footer);
}

void TFormFYQKCX::DBGridEh1DblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString field = Model->Columns().value(index.column()).field.toUpper();
    // Value looks the field up in the query result, not among the visible columns, so the hidden
    // key can be read whichever column was clicked.
    const QString key = Model->Value(index.row(), QStringLiteral("BDCXMNM"));
    if (field == QLatin1String("BDCXMMC")) {
        if (key.isEmpty())
            return;
        OpenRegisteredDialog(QStringLiteral("Tfrmbdcxmtz_xs"),
                             {{"ProjectCode", key}, {"HouseCode", QString()}, {"EditEnabled", false}});
        return;
    }
    // Only these fields lead on to the house types; the project name has already been handled
    // above.
    static const QStringList kCounts = {QStringLiteral("KSTS"), QStringLiteral("KSMJ"), QStringLiteral("YSTS"),
                                        QStringLiteral("YSMJ"), QStringLiteral("XSJE"), QStringLiteral("CLTS"),
                                        QStringLiteral("CLMJ")};
    if (!kCounts.contains(field) || key.isEmpty())
        return;
    if (!FormFYQK)
        FormFYQK = new TFormFYQK;
    FormFYQK->ProjectName = Model->Value(index.row(), QStringLiteral("BDCXMMC"));
    FormFYQK->Load(key);
    // exec() deletes the window once it closes, as delete-on-close is set, so FormFYQK is null
    // again afterwards and must not be used here.
    FormFYQK->exec();
}

void TFormFYQKCX::btnExportClick()
{
    ExportHouseGrid(this, ui->lblTitle->text(),
                    QStringLiteral("截至日期：") + QStringLiteral(" ") + dateText(ServerDate), ui->DBGridEh1, Model);
}

// ---- TFormFYQK -------------------------------------------------------------------

TFormFYQK::TFormFYQK(QWidget *parent) : QDialog(parent), ui(new Ui::TFormFYQK), Model(new QueryRowsModel(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui->Memo1->setPlainText(QStringLiteral("操作说明：双击任何一列钻取该房产类型的房源的具体信息。"));
    ui->lblTitle->setAlignment(Qt::AlignCenter);
    Model->SetColumns(HouseTypeStockColumns());
    ui->DBGridEh1->setModel(Model);
    connect(ui->DBGridEh1, &QTableView::doubleClicked, this, &TFormFYQK::DBGridEh1DblClick);
    connect(ui->btnExport, &QPushButton::clicked, this, &TFormFYQK::btnExportClick);
    connect(ui->btnQuit, &QPushButton::clicked, this, &QDialog::close);
}

TFormFYQK::~TFormFYQK()
{
    delete ui;
    if (FormFYQK == this)
        FormFYQK = nullptr;
}

void TFormFYQK::Load(const QString &projectKey)
{
    ServerDate = GetServerDate();
    ui->lblDate->setText(QStringLiteral("截至日期：") + dateText(ServerDate));
    // Kept for the next level, which needs the project key together with the clicked type's code.
    ProjectKey = projectKey;
    setWindowTitle(ProjectName + QStringLiteral("房源情况"));
    ui->lblTitle->setText(ProjectName + QStringLiteral("房源情况"));
    TMySQLQuery q(&DM->mysqlsrvrTotal);
    q.SetSQL(HouseTypeStockSql());
    q.SetParam(QStringLiteral("BDCXMNM"), projectKey);
    loadGrid(q, Model, ui->DBGridEh1, ui->Footer);
}

void TFormFYQK::DBGridEh1DblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (!FormFCLXFYQK)
        FormFCLXFYQK = new TFormFCLXFYQK;
    // Both texts are set before Load, which copies them into the labels and the window title.
    FormFCLXFYQK->TitleText = ProjectName + QStringLiteral("房源情况");
    FormFCLXFYQK->TypeName = Model->Value(index.row(), QStringLiteral("FCLX"));
    FormFCLXFYQK->Load(ProjectKey, Model->Value(index.row(), QStringLiteral("FCLXBM")).toInt());
    FormFCLXFYQK->exec();
}

void TFormFYQK::btnExportClick()
{
    ExportHouseGrid(this, ui->lblTitle->text(),
                    QStringLiteral("截至日期：") + QStringLiteral(" ") + dateText(ServerDate), ui->DBGridEh1, Model);
}

// ---- TFormFCLXFYQK --------------------------------------------------------------

TFormFCLXFYQK::TFormFCLXFYQK(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFormFCLXFYQK), Model(new QueryRowsModel(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui->lblTitle->setAlignment(Qt::AlignCenter);
    ui->lblState->installEventFilter(this);
    Model->SetColumns(HouseListColumns());
    ui->DBGridEh1->setModel(Model);
    connect(ui->btnQuery, &QPushButton::clicked, this, &TFormFCLXFYQK::btnQueryClick);
    connect(ui->btnExport, &QPushButton::clicked, this, &TFormFCLXFYQK::btnExportClick);
    connect(ui->btnQuit, &QPushButton::clicked, this, &QDialog::close);
}

TFormFCLXFYQK::~TFormFCLXFYQK()
{
    delete ui;
    if (FormFCLXFYQK == this)
        FormFCLXFYQK = nullptr;
}

bool TFormFCLXFYQK::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the double click from the label. The window still exists at this point,
    // because exec() holds back the deletion until its event loop has ended.
    if (watched == ui->lblState && event->type() == QEvent::MouseButtonDblClick) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormFCLXFYQK::Load(const QString &projectKey, int typeCode)
{
    ui->lblType->setText(QStringLiteral("房产类型：") + TypeName);
    ServerDate = GetServerDate();
    ui->lblDate->setText(QStringLiteral("截至日期：") + dateText(ServerDate));
    setWindowTitle(TitleText);
    ui->lblTitle->setText(TitleText);
    // The key and the type code must be stored before btnQueryClick, which takes its parameters
    // from these fields. Filters are reset first too, so that a new type starts without the
    // previous entries.
    ProjectKey = projectKey;
    TypeCode = typeCode;
    ui->edtfh->clear();
    ui->ComboBox1->setCurrentIndex(0);
    btnQueryClick();
}

void TFormFCLXFYQK::btnQueryClick()
{
    TMySQLQuery q(&DM->mysqlsrvrTotal);
    q.SetSQL(HouseListSql());
    q.SetParam(QStringLiteral("BDCXMNM"), ProjectKey);
    q.SetParam(QStringLiteral("FCLXBM"), TypeCode);
    // The typed text is matched literally anywhere in the number: "5_1" becomes "%5!_1%", with "!"
    // as the query's escape sign. Empty text becomes "%%", which matches every FH that is not
    // NULL.
    q.SetParam(QStringLiteral("FH"), ContainsPattern(ui->edtfh->text()));
    const QString state = ui->ComboBox1->currentText();
    // A null parameter switches the state condition off. Other choices must equal the texts the
    // SQL produces, "已售" or "未售", or no row matches.
    q.SetParam(QStringLiteral("XSBJ"), state == QStringLiteral("全部") ? QVariant() : QVariant(state));
    loadGrid(q, Model, ui->DBGridEh1, ui->Footer);
}

void TFormFCLXFYQK::btnExportClick()
{
    // The title names only the project, so the house type goes into the subtitle beside the date.
    ExportHouseGrid(this, ui->lblTitle->text(),
                    QStringLiteral("房产类型：") + QStringLiteral(" ") + TypeName + QStringLiteral("  ")
                        + QStringLiteral("截至日期：") + QStringLiteral(" ") + dateText(ServerDate),
                    ui->DBGridEh1, Model);
}
