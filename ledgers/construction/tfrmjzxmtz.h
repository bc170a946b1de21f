#pragma once

#include <memory>

#include <QString>
#include <QWidget>

#include "clientdataset.h"
#include "constructionledger.h"
#include "mysqlquery.h"
#include "texthelpers.h"

namespace Ui {
class Tfrmjzxmtz;
}
class LedgerPlanEditor;
class TLevyTab;

// "建筑项目台帐": one construction works project whole, read-only: its
// registration data, its investment project and contractor, its
// sub-contracts, the invoice lines issued on it, its levies and its payment
// plan. What the ledger writes is limited to levy records and plan lines; it
// also starts the supplementary entry of an invoice and the dialog that adds
// builders as walk-in enterprises. Created once into frmjzxmtz by the menu;
// frees itself when closed, dropping unsaved changes without a question.
//
// As a viewer the ledger lies inside the dialog the queries open
// (Tfrmjzxmtz_xs): one project, no plan tab, no search, and nothing that
// writes; of the bottom buttons only 退出.
class Tfrmjzxmtz : public QWidget {
    Q_OBJECT
public:
    // Runs FormCreate.
    explicit Tfrmjzxmtz(QWidget *parent = nullptr, bool viewer = false);
    ~Tfrmjzxmtz() override;

    // Viewer: shows the project projectCode (JZXMNM) when the ledger would
    // list it, else empty panels.
    void OpenViewer(const QString &projectCode);
    bool IsViewer() const { return viewer_; }

    // Handlers.
    void FormShow();
    void btn12Click();                    // project search
    void dbgrdhjzxmqkCellClick(int row);  // chooses a project
    void btn10Click();                    // reloads sub-contracts, invoices, levies
    void btn9Click();                     // 发票补录
    void btn18Click();                    // 自动新增临时户
    void btnsaveClick();
    void btncanClick();
    void btnquitClick();
    // Leaving tab from for another; false keeps the tab.
    bool pgc1Changing(int from);
    // Payment plan.
    void LoadPlanLines(const QString &key);
    void ResetPlanEditor();
    void DBGridEh1CellClick(int row);
    void edt2Exit();
    void DateTimePickerfkrqChange();
    void btn14Click();  // 新增
    void btn15Click();  // 注销 / 反注销
    void btn16Click();  // 取消
    void btn17Click();  // 保存

    void ClearProjectPanels();
    void ShowProject();
    void ShowInvestmentProject(const QString &key);
    void ShowContractor(const QString &key);

    int LedgerMode() const { return ledgerMode_; }
    const QString &CurrentProjectKey() const { return currentProjectKey_; }
    const TDynamicString &CurrentProjectRow() const { return currentProjectRow_; }
    const QString &InvoiceTotal() const { return invoiceTotal_; }
    int LastPlanLineNo() const;
    TClientDataSet &Projects() { return projects_; }
    TClientDataSet &PlanLines();
    TLevyTab *Levy() const { return levy_; }
    QWidget *Control(const char *name) const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FillPanelLists();
    void enterEmptyMode();
    void prepareLists();
    void openProjects(const QString &projectCode);
    void reopenProjects();
    void tabChanged(int index);
    void showTab(int index);
    bool requiredFieldsFilled();
    void showSubContracts();
    void showInvoiceLines();
    void putListOn(const QString &key);
    QString rowValue(const char *name) const;

    // The levy part of 保存: true when the click goes on to its own step.
    bool saveLevy();
    void levyAddClick();

    Ui::Tfrmjzxmtz *ui;
    std::unique_ptr<LedgerPlanEditor> plan_;
    TLevyTab *levy_ = nullptr;
    TMySQLQuery projectQuery_;
    TMySQLQuery tabQuery_;
    TMySQLQuery planQuery_;
    TClientDataSet projects_;
    InvoicePartyMap InvoicePartyList;
    QString invoiceTotal_;
    QString currentProjectKey_;
    TDynamicString currentProjectRow_;
    int ledgerMode_ = 1;
    bool shown_ = false;
    int currentTab_ = 0;
    bool switchingTab_ = false;
    bool viewer_ = false;
};

extern Tfrmjzxmtz *frmjzxmtz;
