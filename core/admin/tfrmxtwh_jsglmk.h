#pragma once

#include <QList>
#include <QWidget>

#include "roles.h"

namespace Ui {
class TFrmXTWH_JSGLMK;
}

// "角色管理": the roles and the main-menu items each grants. An MDI child
// made once into FrmXTWH_JSGLMK; it frees itself when closed and clears its
// global.
class TFrmXTWH_JSGLMK : public QWidget {
    Q_OBJECT
public:
    explicit TFrmXTWH_JSGLMK(QWidget *parent = nullptr);
    ~TFrmXTWH_JSGLMK() override;

    void FormShow();
    void LoadRoles();
    void LoadMenus(int roleCode);

    void dbgrdh1CellClick(int row);
    void dbgrdh1DblClick();
    void btn_TClick();
    void btn_FoClick();
    void btn_ToClick();
    void btn_FClick();
    void btnSaveClick();
    void btn3Click();
    void btn4Click();
    void btn1Click();

    int CurrentRoleCode() const;
    QString CurrentRoleName() const;
    bool SelectRoleByName(const QString &name);
    void EnableSave() const;
    const QList<MenuEntry> &NotGranted() const { return notGranted_; }
    const QList<MenuEntry> &Granted() const { return granted_; }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showMenus();
    void openNameDialog(int mode, const QString &name);

    Ui::TFrmXTWH_JSGLMK *ui;
    QList<RoleRow> roles_;
    QList<MenuEntry> notGranted_;
    QList<MenuEntry> granted_;
};

extern TFrmXTWH_JSGLMK *FrmXTWH_JSGLMK;
