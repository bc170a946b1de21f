/*
 * Edits withholding templates in two grids, one listing the templates and the other the lines of
 * the current one. Grid rows are plain indexes into templates_ and lines_, so a list and its grid
 * are refilled together. Showing the window loads the templates first and then the lines, because
 * the template code comes from the current row. The buttons run modal dialogs, whose mode travels
 * through a global set beforehand, or delete a record and reload.
 */
#include "tfrmxtwh_sjzd_hy.h"

#include <QShowEvent>

#include "adminforms.h"
#include "datamodule.h"
#include "publicfunctions.h"
#include "tfrmnshdmc.h"
#include "tfrmxtwh_addhysz.h"
#include "ui_tfrmxtwh_sjzd_hy.h"

TFrmXTWH_SJZD_HY *FrmXTWH_SJZD_HY = nullptr;

// Takes the addresses of connections inside DM, so DM must exist before the window is made.
TFrmXTWH_SJZD_HY::TFrmXTWH_SJZD_HY(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFrmXTWH_SJZD_HY), templatesQuery_(&DM->mysqlsrvrSelect),
      linesQuery_(&DM->mysqlsrvrTotal)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->dbgrdh2, &QTableWidget::cellClicked, this, [this](int row, int) { dbgrdh2CellClick(row); });
    connect(ui->dbgrdh2, &QTableWidget::cellDoubleClicked, this, [this] { dbgrdh2DblClick(); });
    connect(ui->dbgrdh1, &QTableWidget::cellDoubleClicked, this, [this] { btn_XGClick(); });
    connect(ui->btn_New, &QPushButton::clicked, this, [this] { btn_NewClick(); });
    connect(ui->btn_Del, &QPushButton::clicked, this, [this] { btn_DelClick(); });
    connect(ui->btn2, &QPushButton::clicked, this, [this] { btn2Click(); });
    connect(ui->btn_XG, &QPushButton::clicked, this, [this] { btn_XGClick(); });
    connect(ui->btn3, &QPushButton::clicked, this, [this] { btn3Click(); });
    connect(ui->btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    SetGridColumns(ui->dbgrdh2, {{QStringLiteral("纳税核定名称"), 200}});
    SetGridColumns(ui->dbgrdh1, {{QStringLiteral("序号"), 60},
                                 {QStringLiteral("税种名称"), 230},
                                 {QStringLiteral("征收品目"), 230},
                                 {QStringLiteral("税率"), 60},
                                 {QStringLiteral("计算公式"), 120},
                                 {QStringLiteral("预算级次名称"), 160},
                                 {QStringLiteral("主税标记"), 120}});
}

TFrmXTWH_SJZD_HY::~TFrmXTWH_SJZD_HY()
{
    // Clears the global only if it still points here, so destroying another instance leaves the
    // registered window reachable.
    if (FrmXTWH_SJZD_HY == this)
        FrmXTWH_SJZD_HY = nullptr;
    delete ui;
}

void TFrmXTWH_SJZD_HY::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, for instance on restoring a minimized
    // window; reloading then would refill the grids under the user.
    if (!e->spontaneous())
        FormShow();
}

void TFrmXTWH_SJZD_HY::FormShow()
{
    ShowMaximizedChild(this);
    LoadTemplates();
    // Without a current row the code is empty, which LoadLines turns into "0".
    LoadLines(CurrentTemplate().code);
}

void TFrmXTWH_SJZD_HY::LoadTemplates()
{
    templates_ = LoadWithholdingTemplates(templatesQuery_);
    QList<QStringList> rows;
    for (const TaxTemplate &t : templates_)
        rows.append({t.name});
    FillGrid(ui->dbgrdh2, rows);
}

void TFrmXTWH_SJZD_HY::LoadLines(const QString &templateCode)
{
    lines_ = LoadTemplateLines(linesQuery_, templateCode.isEmpty() ? QStringLiteral("0") : templateCode);
    QList<QStringList> rows;
    for (const TemplateLine &l : lines_)
        rows.append({l.xh, l.kindName, l.itemName, l.rate, l.formulaName, l.levelName,
                     l.isMain() ? QStringLiteral("主税") : QStringLiteral("附加税")});
    FillGrid(ui->dbgrdh1, rows);
}

void TFrmXTWH_SJZD_HY::ReloadLines()
{
    // Read before LoadLines refills the grid. It is a position, not a line's identity: after a
    // delete or insert the same row may hold another line, and row 4 is not restored when just
    // four lines remain.
    const int row = ui->dbgrdh1->currentRow();
    LoadLines(CurrentTemplate().code);
    if (row >= 0 && row < lines_.size())
        ui->dbgrdh1->setCurrentCell(row, 0);
}

// The first match wins when names repeat. Moving the current cell does not emit cellClicked, so
// the lines grid keeps its old content until the caller reloads it.
bool TFrmXTWH_SJZD_HY::SelectTemplateByName(const QString &name)
{
    for (int i = 0; i < templates_.size(); ++i) {
        if (templates_[i].name == name) {
            ui->dbgrdh2->setCurrentCell(i, 0);
            return true;
        }
    }
    return false;
}

TaxTemplate TFrmXTWH_SJZD_HY::CurrentTemplate() const
{
    const int row = ui->dbgrdh2->currentRow();
    // currentRow() is -1 when nothing is current, and the default template returned then has an
    // empty code, which the callers test for.
    return row >= 0 && row < templates_.size() ? templates_[row] : TaxTemplate();
}

// Points into lines_, so the result is valid only until the next LoadLines replaces that list.
const TemplateLine *TFrmXTWH_SJZD_HY::CurrentLine() const
{
    const int row = ui->dbgrdh1->currentRow();
    return row >= 0 && row < lines_.size() ? &lines_[row] : nullptr;
}

void TFrmXTWH_SJZD_HY::dbgrdh2CellClick(int row)
{
    ui->dbgrdh2->setCurrentCell(row, 0);
    LoadLines(CurrentTemplate().code);
}

void TFrmXTWH_SJZD_HY::openNameDialog(int mode)
{
    TemplateNameDialogMode = mode;
    // A dialog that still exists is reused; a new one belongs to this window.
    if (!FrmNSHDMC)
        FrmNSHDMC = new TFrmNSHDMC(this);
    if (mode == 2)
        FrmNSHDMC->SetName(CurrentTemplate().name);
    FrmNSHDMC->exec();
}

void TFrmXTWH_SJZD_HY::dbgrdh2DblClick()
{
    if (!CurrentTemplate().code.isEmpty())
        openNameDialog(2);
}

void TFrmXTWH_SJZD_HY::btn_NewClick()
{
    openNameDialog(1);
}

void TFrmXTWH_SJZD_HY::btn_DelClick()
{
    const QString code = CurrentTemplate().code;
    // "0" stands for no template, just as an empty code does.
    if (code.isEmpty() || code == QLatin1String("0"))
        return;
    if (!DeleteWithholdingTemplate(DM->mysqlqryh1, code))
        return;
    // Templates before lines: the lines shown next belong to whichever row is current after the
    // refill.
    LoadTemplates();
    LoadLines(CurrentTemplate().code);
}

void TFrmXTWH_SJZD_HY::openLineDialog(int mode)
{
    const TaxTemplate current = CurrentTemplate();
    TemplateLineDialogMode = mode;
    FrmXTWH_AddHYSZ = new TFrmXTWH_AddHYSZ(window());
    // The third argument comes from lines_, so the lines grid must already show the current
    // template.
    FrmXTWH_AddHYSZ->SetTemplate(current.code, current.name, !lines_.isEmpty());
    if (mode == 2 && CurrentLine())
        FrmXTWH_AddHYSZ->SetLine(*CurrentLine());
    FrmXTWH_AddHYSZ->exec();
}

void TFrmXTWH_SJZD_HY::btn2Click()
{
    if (CurrentTemplate().code.isEmpty())
        return;
    openLineDialog(1);
}

void TFrmXTWH_SJZD_HY::btn_XGClick()
{
    if (CurrentTemplate().code.isEmpty())
        return;
    // Without a current line this adds one instead of changing one.
    openLineDialog(CurrentLine() ? 2 : 1);
}

void TFrmXTWH_SJZD_HY::btn3Click()
{
    const TemplateLine *line = CurrentLine();
    if (!line)
        return;
    // The line's number is handed over before LoadLines replaces lines_; the pointer must not be
    // used after that. A failed delete leaves the grid as it was.
    if (DeleteTemplateLine(DM->mysqlqryh1, CurrentTemplate().code, line->xh))
        LoadLines(CurrentTemplate().code);
}

void TFrmXTWH_SJZD_HY::btn1Click()
{
    CloseFormWindow(this);
}
