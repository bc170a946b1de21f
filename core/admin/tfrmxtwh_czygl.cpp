/*
 * Lists the operators and lets roles be moved between an unassigned and an assigned list.
 * operators_ mirrors the rows of the operator grid, while unassigned_ and assigned_ hold the
 * working state of the two role grids. Moves change only these lists and enable Save;
 * btn_SaveClick passes them to SaveOperatorRoles, and loading roles replaces them, which drops
 * moves not yet saved. Adding and changing operators go through one reused dialog, after which the
 * grids are read again.
 */
#include "tfrmxtwh_czygl.h"

#include <QMdiSubWindow>
#include <QShowEvent>

#include "adminforms.h"
#include "datamodule.h"
#include "globals.h"
#include "publicfunctions.h"
#include "tfrmxtwh_xzczy.h"
#include "ui_tfrmxtwh_czygl.h"

TFrmXTWH_CZYGL *FrmXTWH_CZYGL = nullptr;

TFrmXTWH_CZYGL::TFrmXTWH_CZYGL(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmXTWH_CZYGL)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->dbgrdh1, &QTableWidget::cellClicked, this, [this](int row, int) { dbgrdh1CellClick(row); });
    connect(ui->dbgrdh1, &QTableWidget::cellDoubleClicked, this, [this] { btn5Click(); });
    connect(ui->dbgrdh2, &QTableWidget::cellDoubleClicked, this, [this] { btn_TClick(); });
    connect(ui->dbgrdh3, &QTableWidget::cellDoubleClicked, this, [this] { btn_FoClick(); });
    connect(ui->btn_T, &QPushButton::clicked, this, [this] { btn_TClick(); });
    connect(ui->btn_Fo, &QPushButton::clicked, this, [this] { btn_FoClick(); });
    connect(ui->btn_To, &QPushButton::clicked, this, [this] { btn_ToClick(); });
    connect(ui->btn_F, &QPushButton::clicked, this, [this] { btn_FClick(); });
    connect(ui->btn_Save, &QPushButton::clicked, this, [this] { btn_SaveClick(); });
    connect(ui->btn3, &QPushButton::clicked, this, [this] { btn3Click(); });
    connect(ui->btn5, &QPushButton::clicked, this, [this] { btn5Click(); });
    connect(ui->btn4, &QPushButton::clicked, this, [this] { btn4Click(); });
    connect(ui->btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    SetGridColumns(ui->dbgrdh1, {{QStringLiteral("操作员登陆名"), 80}, {QStringLiteral("操作员姓名"), 80},
                                 {QStringLiteral("启用标志"), 64}});
    SetGridColumns(ui->dbgrdh2, {{QStringLiteral("未分配角色"), 160}});
    SetGridColumns(ui->dbgrdh3, {{QStringLiteral("所属角色"), 160}});
}

TFrmXTWH_CZYGL::~TFrmXTWH_CZYGL()
{
    if (FrmXTWH_CZYGL == this)
        FrmXTWH_CZYGL = nullptr;
    delete ui;
}

void TFrmXTWH_CZYGL::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // reloading then would drop unsaved moves.
    if (!e->spontaneous())
        FormShow();
}

void TFrmXTWH_CZYGL::FormShow()
{
    ui->btn_Save->setEnabled(false);
    LoadOperators();
    LoadOperatorRoles(CurrentOperatorId());
}

void TFrmXTWH_CZYGL::LoadOperators()
{
    // The :: is needed because the member of the same name hides the free function. The rows
    // follow the order of operators_, so a grid row number is also an index into it.
    operators_ = ::LoadOperators(DM->mysqlqryh1);
    QList<QStringList> rows;
    for (const OperatorRow &op : operators_)
        rows.append({op.login, op.name, op.enabled ? QStringLiteral("启用") : QStringLiteral("不启用")});
    FillGrid(ui->dbgrdh1, rows);
}

// An empty id, as CurrentOperatorId gives without a current row, is passed on as "0".
void TFrmXTWH_CZYGL::LoadOperatorRoles(const QString &operatorId)
{
    ::LoadOperatorRoles(DM->mysqlqryh1, operatorId.isEmpty() ? QStringLiteral("0") : operatorId, unassigned_,
                        assigned_);
    showRoles();
}

void TFrmXTWH_CZYGL::showRoles()
{
    ShowNameLists(ui->dbgrdh2, unassigned_, ui->dbgrdh3, assigned_);
}

QString TFrmXTWH_CZYGL::CurrentOperatorId() const
{
    const int row = ui->dbgrdh1->currentRow();
    // currentRow is -1 without a current cell. With 3 operators, rows 0 to 2 give an id, while -1
    // or 3 gives an empty string.
    return row >= 0 && row < operators_.size() ? operators_[row].id : QString();
}

bool TFrmXTWH_CZYGL::SelectOperator(const QString &operatorId)
{
    for (int i = 0; i < operators_.size(); ++i) {
        if (operators_[i].id == operatorId) {
            // This does not emit cellClicked, so the caller has to load the roles itself.
            ui->dbgrdh1->setCurrentCell(i, 0);
            return true;
        }
    }
    return false;
}

void TFrmXTWH_CZYGL::dbgrdh1CellClick(int row)
{
    ui->dbgrdh1->setCurrentCell(row, 0);
    const QString id = CurrentOperatorId();
    if (!id.isEmpty())
        LoadOperatorRoles(id);
    ui->btn_Save->setEnabled(false);
}

bool TFrmXTWH_CZYGL::refuseAdministrator()
{
    if (!IsBuiltInAdministrator(CurrentOperatorId()))
        return false;
    ShowInfo(QStringLiteral("超级用户不允许分配权限！"));
    return true;
}

void TFrmXTWH_CZYGL::moveOne(QList<RoleEntry> &from, QList<RoleEntry> &to, int row)
{
    // The empty test must come before qBound, whose upper limit would be -1 for an empty list.
    if (refuseAdministrator() || from.isEmpty())
        return;
    // A row outside the list is pulled to its nearest end: with 3 entries, -1 takes entry 0 and 5
    // takes entry 2. So the first role moves when none is selected.
    to.append(from.takeAt(qBound(0, row, int(from.size()) - 1)));
    ui->btn_Save->setEnabled(true);
    showRoles();
}

void TFrmXTWH_CZYGL::btn_TClick()
{
    moveOne(unassigned_, assigned_, ui->dbgrdh2->currentRow());
}

void TFrmXTWH_CZYGL::btn_FoClick()
{
    moveOne(assigned_, unassigned_, ui->dbgrdh3->currentRow());
}

void TFrmXTWH_CZYGL::moveAll(bool assign)
{
    if (refuseAdministrator())
        return;
    // Both lists are rebuilt from the roles on offer, not joined from the two on screen.
    const QList<RoleEntry> all = OfferedRoles(DM->mysqlqryh1);
    assigned_ = assign ? all : QList<RoleEntry>();
    unassigned_ = assign ? QList<RoleEntry>() : all;
    ui->btn_Save->setEnabled(true);
    showRoles();
}

void TFrmXTWH_CZYGL::btn_ToClick()
{
    moveAll(true);
}

void TFrmXTWH_CZYGL::btn_FClick()
{
    moveAll(false);
}

void TFrmXTWH_CZYGL::btn_SaveClick()
{
    const QString id = CurrentOperatorId();
    if (id.isEmpty())
        return;
    // A failed save leaves the rights as they were; the lists stay on screen.
    if (SaveOperatorRoles(DM->mysqlqryh1, id, assigned_, unassigned_))
        ui->btn_Save->setEnabled(false);
}

// Returns the one dialog, made on first use. It is not deleted on close, so afterDialog can still
// read it after exec; its parent owns it, and its destructor clears the global so that the next
// call makes a new one.
TFrmXTWH_XZCZY *operatorDialog(QWidget *owner)
{
    if (!FrmXTWH_XZCZY)
        FrmXTWH_XZCZY = new TFrmXTWH_XZCZY(owner);
    return FrmXTWH_XZCZY;
}

void TFrmXTWH_CZYGL::afterDialog(int mode)
{
    TFrmXTWH_XZCZY *dialog = operatorDialog(this);
    dialog->SetMode(mode);
    if (mode == 2) {
        // Mode 2 needs a current row, since operators_ is indexed here without a check; btn5Click
        // returns early without one.
        const int row = ui->dbgrdh1->currentRow();
        const OperatorRow &op = operators_[row];
        dialog->SetOperator(op.id, op.login, op.name, op.enabled ? QStringLiteral("启用") : QStringLiteral("不启用"));
    }
    if (dialog->exec() != QDialog::Accepted)
        return;
    // operators_ must be read again before SelectOperator can find a newly added id.
    LoadOperators();
    LoadOperatorRoles(dialog->SavedOperatorId);
    SelectOperator(dialog->SavedOperatorId);
}

void TFrmXTWH_CZYGL::btn3Click()
{
    afterDialog(1);
}

void TFrmXTWH_CZYGL::btn5Click()
{
    const QString id = CurrentOperatorId();
    if (id.isEmpty())
        return;
    // The built-in administrator's row opens only when OperatorId is a built-in administrator too;
    // the other rows have no such limit.
    if (!IsBuiltInAdministrator(OperatorId) && IsBuiltInAdministrator(id)) {
        ShowInfo(QStringLiteral("超级用户只允许自己查看或者变更信息！"));
        return;
    }
    afterDialog(2);
}

void TFrmXTWH_CZYGL::btn4Click()
{
    const QString id = CurrentOperatorId();
    if (id.isEmpty())
        return;
    const QString refusal = OperatorDeleteRefusal(id);
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    if (AskYesNo(QStringLiteral("是否确认删除？")) != IDYES)
        return;
    if (!DeleteOperator(DM->mysqlqryh1, id))
        return;
    LoadOperators();
    LoadOperatorRoles(CurrentOperatorId());
}

void TFrmXTWH_CZYGL::btn1Click()
{
    CloseFormWindow(this);
}
