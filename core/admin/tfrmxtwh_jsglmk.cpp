/*
 * Lists the roles and lets main-menu items be moved between the lists of items not granted and
 * granted to a role. LoadRoles fills roles_ and the role grid in the same order; LoadMenus fills
 * notGranted_ and granted_, and showMenus draws them. The move buttons change these lists, and
 * btnSaveClick hands both to SaveRoleRights with the current role's code and name. Creating and
 * renaming go through TFrmJSMC, which calls back into this window to reload and reselect.
 */
#include "tfrmxtwh_jsglmk.h"

#include <QKeyEvent>
#include <QShowEvent>

#include "adminforms.h"
#include "datamodule.h"
#include "messages.h"
#include "tfrmjsmc.h"
#include "ui_tfrmxtwh_jsglmk.h"

TFrmXTWH_JSGLMK *FrmXTWH_JSGLMK = nullptr;

TFrmXTWH_JSGLMK::TFrmXTWH_JSGLMK(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmXTWH_JSGLMK)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->dbgrdh1->installEventFilter(this);
    connect(ui->dbgrdh1, &QTableWidget::cellClicked, this, [this](int row, int) { dbgrdh1CellClick(row); });
    connect(ui->dbgrdh1, &QTableWidget::cellDoubleClicked, this, [this] { dbgrdh1DblClick(); });
    connect(ui->dbgrdh2, &QTableWidget::cellDoubleClicked, this, [this] { btn_TClick(); });
    connect(ui->dbgrdh3, &QTableWidget::cellDoubleClicked, this, [this] { btn_FoClick(); });
    connect(ui->btn_T, &QPushButton::clicked, this, [this] { btn_TClick(); });
    connect(ui->btn_Fo, &QPushButton::clicked, this, [this] { btn_FoClick(); });
    connect(ui->btn_To, &QPushButton::clicked, this, [this] { btn_ToClick(); });
    connect(ui->btn_F, &QPushButton::clicked, this, [this] { btn_FClick(); });
    connect(ui->btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(ui->btn3, &QPushButton::clicked, this, [this] { btn3Click(); });
    connect(ui->btn4, &QPushButton::clicked, this, [this] { btn4Click(); });
    connect(ui->btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    SetGridColumns(ui->dbgrdh1, {{QStringLiteral("角色管理"), 160}});
    SetGridColumns(ui->dbgrdh2, {{QStringLiteral("未分配权限"), 200}});
    SetGridColumns(ui->dbgrdh3, {{QStringLiteral("已分配权限"), 200}});
}

TFrmXTWH_JSGLMK::~TFrmXTWH_JSGLMK()
{
    if (FrmXTWH_JSGLMK == this)
        FrmXTWH_JSGLMK = nullptr;
    delete ui;
}

void TFrmXTWH_JSGLMK::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A show event from the window system must not reload, or moves not yet saved would be lost.
    if (!e->spontaneous())
        FormShow();
}

bool TFrmXTWH_JSGLMK::eventFilter(QObject *watched, QEvent *event)
{
    // The role changes only by a click.
    if (watched == ui->dbgrdh1 && event->type() == QEvent::KeyPress) {
        // The menu lists reload on a click, not when the current row changes. An arrow key would
        // move the row to another role while the lists still show the former one, and btnSaveClick
        // saves to the current row.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmXTWH_JSGLMK::FormShow()
{
    LoadRoles();
    // The role code is looked up in roles_ by grid row, so LoadRoles has to run first.
    LoadMenus(CurrentRoleCode());
    ui->btnSave->setEnabled(false);
}

void TFrmXTWH_JSGLMK::LoadRoles()
{
    roles_ = ::LoadRoles(DM->mysqlqryh1);
    QList<QStringList> rows;
    for (const RoleRow &role : roles_)
        rows.append({role.name});
    FillGrid(ui->dbgrdh1, rows);
}

void TFrmXTWH_JSGLMK::LoadMenus(int roleCode)
{
    LoadRoleMenus(DM->mysqlqryh1, roleCode, notGranted_, granted_);
    showMenus();
}

void TFrmXTWH_JSGLMK::showMenus()
{
    ShowNameLists(ui->dbgrdh2, notGranted_, ui->dbgrdh3, granted_);
}

int TFrmXTWH_JSGLMK::CurrentRoleCode() const
{
    const int row = ui->dbgrdh1->currentRow();
    // 0 stands for no current role, when the row is -1 or past the end of roles_.
    return row >= 0 && row < roles_.size() ? roles_[row].code : 0;
}

QString TFrmXTWH_JSGLMK::CurrentRoleName() const
{
    const int row = ui->dbgrdh1->currentRow();
    return row >= 0 && row < roles_.size() ? roles_[row].name : QString();
}

bool TFrmXTWH_JSGLMK::SelectRoleByName(const QString &name)
{
    for (int i = 0; i < roles_.size(); ++i) {
        if (roles_[i].name == name) {
            // Moves the current row without a cellClicked signal, so the menu lists stay as they
            // are; for a new role TFrmJSMC loads them itself.
            ui->dbgrdh1->setCurrentCell(i, 0);
            return true;
        }
    }
    return false;
}

// Called by TFrmJSMC before it creates or renames. It can be const because only the widget behind
// ui changes.
void TFrmXTWH_JSGLMK::EnableSave() const
{
    ui->btnSave->setEnabled(true);
}

void TFrmXTWH_JSGLMK::dbgrdh1CellClick(int row)
{
    ui->dbgrdh1->setCurrentCell(row, 0);
    LoadMenus(CurrentRoleCode());
}

void TFrmXTWH_JSGLMK::btn_TClick()
{
    MoveMenuItem(notGranted_, granted_, ui->dbgrdh2->currentRow());
    ui->btnSave->setEnabled(true);
    showMenus();
}

void TFrmXTWH_JSGLMK::btn_FoClick()
{
    MoveMenuItem(granted_, notGranted_, ui->dbgrdh3->currentRow());
    ui->btnSave->setEnabled(true);
    showMenus();
}

void TFrmXTWH_JSGLMK::btn_ToClick()
{
    // Both lists are filled anew for the current role; only the flag differs from btn_FClick.
    LoadRoleMenusAllOneSide(DM->mysqlqryh1, CurrentRoleCode(), true, notGranted_, granted_);
    ui->btnSave->setEnabled(true);
    showMenus();
}

void TFrmXTWH_JSGLMK::btn_FClick()
{
    LoadRoleMenusAllOneSide(DM->mysqlqryh1, CurrentRoleCode(), false, notGranted_, granted_);
    ui->btnSave->setEnabled(true);
    showMenus();
}

void TFrmXTWH_JSGLMK::btnSaveClick()
{
    SaveRoleRights(DM->mysqlqryh1, CurrentRoleCode(), CurrentRoleName(), notGranted_, granted_);
    showMenus();
}

void TFrmXTWH_JSGLMK::openNameDialog(int mode, const QString &name)
{
    // Has to be set before exec, as the dialog's FormShow picks its title and button text from it.
    RoleDialogMode = mode;
    if (!FrmJSMC)
        FrmJSMC = new TFrmJSMC(this);
    FrmJSMC->SetName(name);
    // The dialog carries WA_DeleteOnClose, so exec deletes it before returning and its destructor
    // empties FrmJSMC. Don't use the pointer after this line; the next call makes a new dialog.
    FrmJSMC->exec();
}

void TFrmXTWH_JSGLMK::btn3Click()
{
    ui->btnSave->setEnabled(true);
    openNameDialog(1, QString());
}

void TFrmXTWH_JSGLMK::dbgrdh1DblClick()
{
    // With no roles there is nothing to rename, so the dialog opens in mode 1 to make one.
    openNameDialog(roles_.isEmpty() ? 1 : 2, CurrentRoleName());
}

void TFrmXTWH_JSGLMK::btn4Click()
{
    if (AskYesNo(QStringLiteral("是否确认删除？")) != IDYES)
        return;
    if (!DeleteRole(DM->mysqlqryh1, CurrentRoleCode()))
        return;
    LoadRoles();
    LoadMenus(CurrentRoleCode());
}

void TFrmXTWH_JSGLMK::btn1Click()
{
    CloseFormWindow(this);
}
