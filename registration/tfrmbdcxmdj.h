#pragma once

#include <QString>
#include <QWidget>

#include "clientdataset.h"
#include "mysqlquery.h"
#include "projectsave.h"
#include "registrationform.h"
#include "texthelpers.h"

namespace Ui {
class Tfrmbdcxmdj;
}
class QComboBox;
class THousesTab;

// "不动产项目登记": the real-estate project, the master record of a
// developer's houses, invoices and ledgers. The project tab adds, changes and
// deletes projects; the houses tab (THousesTab) edits the project's houses,
// written by the same "保存"; the invoice tab lists the project's invoice
// lines; the sales plan tab keeps its dated expected receipts. Created once into
// Frmbdcxmdj by the menu; frees itself when closed.
class Tfrmbdcxmdj : public RegistrationForm<QWidget> {
    Q_OBJECT
public:
    explicit Tfrmbdcxmdj(QWidget *parent = nullptr);  // runs FormCreate
    ~Tfrmbdcxmdj() override;

    int EditMode = 1;            // 1 new project, 2 existing project
    bool ConfirmSave = true;     // saves ask "是否确认保存数据?" first
    TDynamicString CurrentRow;   // the current project's fields and values
    QString CurrentKey;          // BDCXMNM of the current project
    QString LandKey;             // TDNM of the loaded project's land link
    bool OwnProject = false;     // the unit's own project (600/rsfxnxmbh)
    int PlanMaxXh = 0;           // line counter of the sales plan
    TClientDataSet ClientDataSet1;  // the sales plan lines

    void FormShow() override;
    void btnaddClick();
    void btncanClick();
    void btnsaveClick();
    void btndeleteClick();
    void Button1Click();  // 打印
    void btnquitClick();
    void btn1Click();     // refreshes the lists of the current project
    void btn7Click();     // chooses a project
    void btn6Click();     // chooses a project, variant
    void SpeedButton3Click();  // chooses the developer
    void btn8Click();          // chooses the contact person
    void SpeedButton4Click();  // chooses the land
    void chk1Click();
    void edtxmmcChange();
    // Leaving tab from for another; false keeps the tab.
    bool pgc1Changing(int from);
    void ts1Show();
    void ts3Show();
    void TabSheet1Show();

    // What the choosers do once the selection dialog closed with OK.
    void ProjectChosen(const QString &result, bool variant = false);
    void DeveloperChosen(const QString &result);
    void ContactChosen(const QString &result);
    void LandChosen(const QString &result);

    void FillLists();
    void ShowProject();
    void ShowDeveloperAndLand();
    void ClearProject();
    bool SaveProject();
    bool SaveHouses();  // the houses tab's pending houses, all or nothing
    void ClearHousePanel();
    void ts2Show();

    // The sales plan tab.
    void LoadSalesPlan(const QString &key);
    void ResetPlanEntry();
    void DBGridEh1CellClick(int row);
    void edtxsjeExit();
    void DateTimePicker1Change();
    void Button3Click();  // 新增
    void Button4Click();  // 取消
    void Button5Click();  // 注销 / 反注销
    void Button6Click();  // 保存

    // The queries the houses tab reads its address and house-type lists from.
    TMySQLQuery &AddressQuery() { return qryDz_; }
    TMySQLQuery &HouseTypeQuery() { return qryFclx_; }
    THousesTab *Houses() const { return houses_; }

protected:
    bool unsavedChanges() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void discardProjectChanges();  // what "取消" does once it may
    void refreshPlanGrid();
    void showPlanLine(int row);
    void tabChanged(int index);
    void reopenAddresses();
    void refreshLists(bool houses);
    bool housesTabCurrent() const;
    bool projectPanelHasLoadedRow() const { return !CurrentRow.isEmpty(); }
    void applyChosenFreeze(bool variant);
    QString rowValue(const char *name) const;
    ProjectInput projectInput() const;

    Ui::Tfrmbdcxmdj *ui;
    THousesTab *houses_ = nullptr;
    TMySQLQuery qryDz_;
    TMySQLQuery qryFclx_;
    TMySQLQuery planQuery_;
    bool guard_ = false;       // the change guard: changes count only while on
    int currentTab_ = 0;
    bool switchingTab_ = false;
};

extern Tfrmbdcxmdj *Frmbdcxmdj;

// The whole amount as the plan grid shows it: thousands separated, two decimals.
QString PlanAmountText(const QString &amount);
