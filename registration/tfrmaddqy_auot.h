#pragma once

#include <QDialog>

#include "mysqlquery.h"
#include "texthelpers.h"

namespace Ui {
class Tfrmaddqy_auot;
}

// "添加门征户信息": lists the builders and contractors of construction projects
// that are no enterprise yet and adds them as temporary enterprises under a
// walk-in account. The download calls its three routines without showing it
// when exactly one walk-in account exists; the project ledger shows it.
// Closing only hides it: the instance in frmaddqy_auot is used again.
class Tfrmaddqy_auot : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmaddqy_auot(QWidget *parent = nullptr);
    ~Tfrmaddqy_auot() override;

    TDynamicString CurrentRow;  // the walk-in account the new enterprises take
    TMySQLQuery MySQLQuery1;    // the pending list

    // Runs the pending list; count := its rows. Throws DbError.
    bool LoadPendingBuilders(int &count);
    // The first walk-in account becomes CurrentRow and is shown; none leaves
    // both empty. Throws DbError.
    bool ShowCollectingUnit();
    // One temporary enterprise per pending row. Without a walk-in account it
    // adds nothing, says "请先选择门征户！" and gives false. Throws DbError.
    bool AddPendingBuilders();

    void FormShow();
    void btn1Click();  // 关闭
    void btn2Click();  // 自动新增
    void btn3Click();  // 选择门征户
    void btn4Click();  // 检索
    // What "选择门征户" does once the selection dialog closed with OK and result.
    void WalkInChosen(const QString &result);
    QWidget *Control(const char *name) const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void showPending();
    void showAccount();

    Ui::Tfrmaddqy_auot *ui;
};

extern Tfrmaddqy_auot *frmaddqy_auot;

// After a download: adds the pending parties without a window when exactly
// one walk-in account exists, else shows the form when any are pending.
// Returns how many parties were pending. Throws DbError.
int AddPendingBuildersAfterDownload();
