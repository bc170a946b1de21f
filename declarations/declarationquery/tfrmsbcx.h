#pragma once

#include <optional>

#include <QMetaType>
#include <QWidget>

#include "mysqlquery.h"
#include "querygrid.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class Tfrmsbcx;
}

// What a node of the declaration tree stands for. Root and year nodes hold
// "0" in the last four fields.
struct TTreeNodeDate_ZB {
    QString Caption;
    QString Level;  // "0" root, "1" year, "2" declaration
    QString ParentCaption;
    QString DeclDate;    // CZRQ_ZS, yyyymmdd
    QString DeclUnit;    // QYNM_ZS
    QString DeclSerial;  // SBH_ZS
    QString DeclKind;    // "1" comprehensive, "2" settlement, "3" supplementary, "4" zero
};
Q_DECLARE_METATYPE(TTreeNodeDate_ZB)

// Fills a tree with the declarations of levy dates from start to end
// (yyyymmdd): a root "申报查询", a node per year, a node per declaration.
// False when the read failed (the tree then holds the root only); the
// error text goes to error.
bool FillDeclarationTree(QTreeWidget *tree, const QString &start, const QString &end, QString *error = nullptr);
// The record of a tree node.
TTreeNodeDate_ZB NodeRecord(const QTreeWidgetItem *item);

// "综合申报查询": the unit's declarations of a date range, the tax lines of
// the range or of one declaration in the layout of the paper declaration,
// the schedules behind a line and the print of one declaration.
class Tfrmsbcx : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmsbcx(QWidget *parent = nullptr);
    ~Tfrmsbcx() override;

    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void TreeView1Click(QTreeWidgetItem *item);
    void dbgrdhWare_BDCDblClick();

    void LoadPeriodSummary(int start, int end);
    void LoadDeclarationLines(const QString &date, const QString &unit, const QString &kind, const QString &serial);

    std::optional<TTreeNodeDate_ZB> CurrentNode;
    QString CurrentDeclKind;

    Ui::Tfrmsbcx *ui;
    QueryGridModel *Model = nullptr;
    TMySQLQuery qryZHSB;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showLines();
    bool shown_ = false;
};

extern Tfrmsbcx *frmsbcx;
