#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "operators.h"

namespace Ui {
class TFrmXTWH_CZYGL;
}

// "操作员管理": the operators, their roles and the add, change and delete of
// operators. An MDI child made once into FrmXTWH_CZYGL; it frees itself when
// closed and clears its global.
class TFrmXTWH_CZYGL : public QWidget {
    Q_OBJECT
public:
    explicit TFrmXTWH_CZYGL(QWidget *parent = nullptr);
    ~TFrmXTWH_CZYGL() override;

    void FormShow();
    void LoadOperators();
    void LoadOperatorRoles(const QString &operatorId);

    void dbgrdh1CellClick(int row);
    void btn_TClick();
    void btn_FoClick();
    void btn_ToClick();
    void btn_FClick();
    void btn_SaveClick();
    void btn3Click();
    void btn5Click();
    void btn4Click();
    void btn1Click();

    // The operator of the current grid row ("" without one).
    QString CurrentOperatorId() const;
    bool SelectOperator(const QString &operatorId);
    const QList<RoleEntry> &Unassigned() const { return unassigned_; }
    const QList<RoleEntry> &Assigned() const { return assigned_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void showRoles();
    bool refuseAdministrator();
    void moveOne(QList<RoleEntry> &from, QList<RoleEntry> &to, int row);
    void moveAll(bool assign);
    void afterDialog(int mode);

    Ui::TFrmXTWH_CZYGL *ui;
    QList<OperatorRow> operators_;
    QList<RoleEntry> unassigned_;
    QList<RoleEntry> assigned_;
};

extern TFrmXTWH_CZYGL *FrmXTWH_CZYGL;
