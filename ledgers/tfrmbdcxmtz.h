#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

#include "clientdataset.h"
#include "levytab.h"
#include "mysqlquery.h"
#include "texthelpers.h"

namespace Ui {
class Tfrmbdcxmtz;
}

// "不动产项目台帐": one real-estate project whole, read-only: its registration
// data, its houses with what was invoiced on each, the construction works
// linked to it, its levies and its sales plan. What the ledger adds is the
// supplementary entry of records made outside the program (invoices through
// the paper form, plan lines). Created once into frmbdcxmtz by the menu; frees
// itself when closed, dropping unsaved changes without a question.
//
// The form owns its row sets (project list, works, houses, invoice lines,
// plan) rather than borrowing the data module's: one business form is open
// at a time, so nobody sees the difference.
//
// As a viewer the ledger lies inside the dialog the queries open
// (Tfrmbdcxmtz_xs): no plan tab and no search, the list limited to one
// project, and the editing buttons only when the caller allows them.
class Tfrmbdcxmtz : public QWidget {
    Q_OBJECT
public:
    // Runs FormCreate.
    explicit Tfrmbdcxmtz(QWidget *parent = nullptr, bool viewer = false);
    ~Tfrmbdcxmtz() override;

    // Viewer: shows the project projectCode (every project of the list when
    // empty), its first one loaded, on the house houseCode when given (the
    // first house when it is not the project's).
    void OpenViewer(const QString &projectCode, const QString &houseCode, bool editEnabled);
    bool IsViewer() const { return viewer_; }
    // Viewer handlers.
    void dbgrdhfpxxDblClick(int row);  // shows the invoice of a line
    void btnfpxgClick();               // 补录发票修改
    void btnzsblClick();               // 征收补录
    void btnfcdlClick();               // 房产导入

    // Handlers.
    void FormShow();
    void btn9Click();                  // project search
    void dbgrdhbdcxmCellClick(int row);  // chooses a project
    void btnfpblClick();               // 发票补录
    void btnsaveClick();
    void btncanClick();
    void btnquitClick();
    // Leaving tab from for another; false keeps the tab.
    bool pgc1Changing(int from);
    void ts1Show();
    void ts2Show();
    void ts3Show();
    void ts4Show();
    void ts5Show();
    // Houses tab.
    void btn11Click();                // house query
    void dbgrdhfcCellClick(int row);  // chooses a house
    void ClearHouseDetail();
    bool SaveHouseList();
    // Levy tab: its lines written in one transaction; false stops the save.
    bool SaveLevyLines();
    void btnaddClick();  // 新增 (levy tab)
    // Plan tab.
    void LoadPlanLines(const QString &key);
    void ResetPlanEditor();
    void DBGridEh1CellClick(int row);
    void edtxsjeExit();
    void dtp1Change();
    void btn12Click();  // 新增
    void btn13Click();  // 取消
    void btn14Click();  // 注销 / 反注销
    void btn15Click();  // 保存

    const QString &CurrentProjectKey() const { return currentProjectKey_; }
    const TDynamicString &CurrentProjectRow() const { return currentProjectRow_; }
    int LastPlanLineNo() const { return lastPlanLineNo_; }
    TClientDataSet &Projects() { return projects_; }
    TClientDataSet &Houses() { return houses_; }
    TClientDataSet &PlanLines() { return plan_; }
    TLevyTab *Levy() const { return levy_; }
    QWidget *Control(const char *name) const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormCreate();
    void loadProject(const QString &key);
    void ShowProject();
    void ClearProjectPanel();
    void FillLists();
    void openProjectsAndLists(const QString &projectCode);
    void refreshPlanGrid();
    void refreshHouseGrid();
    void showInvoiceLines();
    void tabChanged(int index);
    void showTab(int index);
    bool housesPending();
    bool entryAllowedByState();
    bool supplementaryWindowOpen();
    void viewerSupplementaryInvoice();
    void putHousesOn(const QString &fcnm);
    QString rowValue(const char *name) const;

    Ui::Tfrmbdcxmtz *ui;
    TLevyTab *levy_;
    TMySQLQuery projectQuery_;
    TMySQLQuery worksQuery_;
    TMySQLQuery houseQuery_;
    TMySQLQuery linesQuery_;
    TMySQLQuery planQuery_;
    TClientDataSet projects_;
    TClientDataSet houses_;
    TClientDataSet plan_;
    QString currentProjectKey_;
    TDynamicString currentProjectRow_;
    QString landKey_;
    bool loaded_ = false;
    int lastPlanLineNo_ = 0;
    bool shown_ = false;
    int currentTab_ = 0;
    bool switchingTab_ = false;
    bool fillingPlan_ = false;
    bool viewer_ = false;
    bool editEnabled_ = false;
    QPushButton *btnfpxg_ = nullptr;
    QPushButton *btnzsbl_ = nullptr;
    QPushButton *btnfcdl_ = nullptr;
};

extern Tfrmbdcxmtz *frmbdcxmtz;
