/*
 * Asks for a role name and then either creates a role or renames the one selected in the role
 * window. RoleDialogMode must be set before the dialog shows, because FormShow reads it to prepare
 * the field and btn_okClick reads it again to choose the action. A success is passed back to
 * FrmXTWH_JSGLMK, when that window exists, before the dialog accepts.
 */
#include "tfrmjsmc.h"

#include <QShowEvent>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "roles.h"
#include "tfrmxtwh_jsglmk.h"
#include "ui_tfrmjsmc.h"

int RoleDialogMode = 1;
TFrmJSMC *FrmJSMC = nullptr;

TFrmJSMC::TFrmJSMC(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmJSMC)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(ui->btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
    connect(ui->btn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmJSMC::~TFrmJSMC()
{
    if (FrmJSMC == this)
        FrmJSMC = nullptr;
    delete ui;
}

void TFrmJSMC::SetName(const QString &name)
{
    ui->edt1->setText(name);
}

void TFrmJSMC::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TFrmJSMC::FormShow()
{
    // Mode 1 empties the field; otherwise the text given to SetName before the show stays for
    // editing.
    if (RoleDialogMode == 1) {
        ui->edt1->clear();
        ui->btn_ok->setText(QStringLiteral("保存(&S)"));
        setWindowTitle(QStringLiteral("新增角色"));
    } else {
        ui->btn_ok->setText(QStringLiteral("修改(&X)"));
        setWindowTitle(QStringLiteral("修改角色名称"));
    }
}

void TFrmJSMC::btn_okClick()
{
    if (ui->edt1->text().isEmpty()) {
        ui::showMessage({QStringLiteral("系统提示"), QStringLiteral("角色名称不能为空！"), ui::Icon::Information,
                         ui::Buttons::Ok});
        ui->edt1->setFocus();
        return;
    }
    TFrmXTWH_JSGLMK *window = FrmXTWH_JSGLMK;
    if (window)
        window->EnableSave();
    const QString name = ui->edt1->text().trimmed();
    if (RoleDialogMode == 1) {
        const int code = CreateRole(DM->mysqlqryh3, name, UnitMenuTagList);
        // Code 0 means no role was made; the dialog stays open with its text.
        if (code == 0)
            return;
        // SelectRoleByName below only moves the current row, so the new role's menus are loaded
        // here by code.
        if (window)
            window->LoadMenus(code);
    } else if (!window || !RenameRole(DM->mysqlqryh3, window->CurrentRoleCode(), name)) {
        return;
    }
    if (window) {
        window->LoadRoles();
        window->SelectRoleByName(ui->edt1->text());
    }
    accept();
}
