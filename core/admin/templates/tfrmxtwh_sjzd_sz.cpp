/*
 * Shows project templates in one grid and the lines of a chosen one in the other, without changing
 * either. Showing the window fills both, and a click on a template reloads the lines. Grid rows
 * index templates_ directly, so the list and its grid are filled in the same order.
 */
#include "tfrmxtwh_sjzd_sz.h"

#include <QShowEvent>

#include "adminforms.h"
#include "datamodule.h"
#include "ui_tfrmxtwh_sjzd_sz.h"

TFrmXTWH_SJZD_SZ *FrmXTWH_SJZD_SZ = nullptr;

namespace {

// The template whose lines the view opens on, whichever row is current.
const QString kFirstShownTemplate = QStringLiteral("1060000004");

}  // namespace

// The queries take connections inside DM, which must therefore exist first.
TFrmXTWH_SJZD_SZ::TFrmXTWH_SJZD_SZ(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFrmXTWH_SJZD_SZ), templatesQuery_(&DM->mysqlsrvrSelect),
      linesQuery_(&DM->mysqlsrvrTotal)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->dbgrdh2, &QTableWidget::cellClicked, this, [this](int row, int) { dbgrdh2CellClick(row); });
    connect(ui->btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    SetGridColumns(ui->dbgrdh2, {{QStringLiteral("项目模板"), 200}});
    SetGridColumns(ui->dbgrdh1, {{QStringLiteral("序号"), 60},
                                 {QStringLiteral("税种名称"), 200},
                                 {QStringLiteral("征收品目"), 200},
                                 {QStringLiteral("预算级次"), 80},
                                 {QStringLiteral("代扣代缴标记"), 80},
                                 {QStringLiteral("税率"), 60},
                                 {QStringLiteral("纳税期限"), 100},
                                 {QStringLiteral("计算公式"), 200}});
}

TFrmXTWH_SJZD_SZ::~TFrmXTWH_SJZD_SZ()
{
    // Another instance may have taken the global over; it is cleared only when it is this one.
    if (FrmXTWH_SJZD_SZ == this)
        FrmXTWH_SJZD_SZ = nullptr;
    delete ui;
}

void TFrmXTWH_SJZD_SZ::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Skips show events sent by the window system, such as a restore, which would otherwise put
    // the lines back to the opening template.
    if (!e->spontaneous())
        FormShow();
}

void TFrmXTWH_SJZD_SZ::FormShow()
{
    setWindowTitle(QStringLiteral("项目税种信息"));
    ShowMaximizedChild(this);
    templates_ = LoadProjectTemplates(templatesQuery_);
    QList<QStringList> rows;
    for (const TaxTemplate &t : templates_)
        rows.append({t.name});
    FillGrid(ui->dbgrdh2, rows);
    // Does not move the current row, so the lines shown need not match the template highlighted
    // until one is clicked.
    LoadLines(kFirstShownTemplate);
}

void TFrmXTWH_SJZD_SZ::LoadLines(const QString &templateCode)
{
    // An empty code is queried as "0", so the loader gets a code in either case.
    lines_ = LoadProjectTemplateLines(linesQuery_, templateCode.isEmpty() ? QStringLiteral("0") : templateCode);
    QList<QStringList> rows;
    for (const TemplateLine &l : lines_)
        rows.append({l.xh, l.kindName, l.itemName, l.levelName, l.withholding, l.rate, l.periodName, l.formulaName});
    FillGrid(ui->dbgrdh1, rows);
}

void TFrmXTWH_SJZD_SZ::dbgrdh2CellClick(int row)
{
    // The row indexes templates_ below; -1 or a row past the end leaves both grids alone.
    if (row < 0 || row >= templates_.size())
        return;
    // Makes the row current for direct calls too, where no mouse click has done so.
    ui->dbgrdh2->setCurrentCell(row, 0);
    LoadLines(templates_[row].code);
}

void TFrmXTWH_SJZD_SZ::btn1Click()
{
    CloseFormWindow(this);
}
