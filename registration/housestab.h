#pragma once

#include <functional>

#include <QString>
#include <QWidget>

#include "clientdataset.h"
#include "mysqlquery.h"

namespace Ui {
class THousesTab;
}
class QTreeWidgetItem;
class TDataSetGrid;

// The tab "房产信息" of the project registration: the houses of one project in
// an edit buffer (ds1) shown by the grid dbgrdhfc, the detail panel of the
// house at the cursor, and the house actions. The project form embeds it,
// hands it the current project (SetProject) and routes its button bar to the
// handlers while the tab is shown; the houses are written by SaveHouses, as
// part of the form's save. Add, discard, delete and edits change only the
// buffer; the commercial/own-use switch and the owner dialog write at once.
class THousesTab : public QWidget {
    Q_OBJECT
public:
    explicit THousesTab(QWidget *parent = nullptr);
    ~THousesTab() override;

    // The project whose houses are shown: its key (empty: none, the buffer is
    // closed), name, transfer state CSBJ ("0" confirmed by the tax side) and
    // whether it is the unit's own project. Loads its houses; pending changes
    // are dropped.
    void SetProject(const QString &key, const QString &name, const QString &csbj, bool ownProject);
    const QString &ProjectKey() const { return projectKey_; }
    bool DataSetOpen() const { return open_; }
    TClientDataSet &ds1() { return ds1_; }
    // Whether "保存" should be enabled, as the tab's actions leave it. Every
    // action that sets it says so through SaveEnabledChanged, also when it did
    // not change: the form's own actions change the same button meanwhile.
    bool SaveEnabled() const { return saveEnabled_; }
    // Houses added or changed and not yet saved (the row being edited posted first).
    bool HasPendingChanges();
    // Re-reads the address names of the grid and the location list: the
    // address picker may have added one while the tab is open.
    void ReloadAddresses();
    // On (the default): SaveHouses asks before it writes.
    bool ConfirmSave = true;

    // Handlers.
    void ts2Show();
    void dbgrdhfcCellClick();
    void edtfhExit();
    void edtfcjzmjExit();
    void cbbfclxChange();
    void cbbfwzlChange();
    void btn5Click();
    void dtpffczxsjChange();
    void btnaddClick();
    void btncanClick();
    void btndeleteClick();
    bool SaveHouses();
    void SpeedButton1Click();
    void btn11Click();
    void btnfcdcClick();
    void N1Click();
    void lv1DblClick();
    // Leaving the tab: false keeps it.
    bool pgc1Changing();
    void ClearHousePanel();

    // The export's file name comes from a save dialog; tests set it instead
    // (an empty text is a cancelled dialog).
    std::function<QString()> AskExportFileName;

    TDataSetGrid *Grid() const;
    QWidget *Control(const char *name) const;

signals:
    void SaveEnabledChanged(bool enabled);

private:
    void reload(const QString &numberPart = QString(), const QString &typeCode = QString());
    // Reloads the whole list and moves to the house fcnm (the last row when it is gone).
    void reloadAt(const QString &fcnm);
    void setSaveEnabled(bool enabled);
    void goToRow(int recNo);
    void beforeScroll();
    void afterScroll();
    bool editing() const;
    void openOwnerDialog(int mode);
    bool eventFilter(QObject *watched, QEvent *event) override;

    Ui::THousesTab *ui;
    TClientDataSet ds1_;
    QString projectKey_;
    QString projectCsbj_;
    bool ownProject_ = false;
    bool open_ = false;
    bool saveEnabled_ = false;
    bool showing_ = false;  // the panel is being filled by the tab itself
    QString leftType_;      // type and location of the row last left
    QString leftLocation_;
};

// Names for codes in a house grid: column 0 (DZBM) gets the addresses of
// BM_DZ, column 2 (FCLXBM) the house types of BM_FCLX as key and pick lists.
// False on any error. Shared with the project ledger.
bool FillHouseGridPickLists(TDataSetGrid *grid);
