/*
 * Runs the real-estate project ledger as a window of its own or as a viewer embedded in a dialog,
 * which OpenViewer must start. Picking a project loads its row into currentProjectRow_, and
 * ShowProject fills the panels, works, houses and levy tab from it; picking a house then shows its
 * invoice lines and sale state. House and levy changes stay pending until btnsaveClick stores
 * them, while the sales plan has its own buttons and dataset. Leaving a project or a tab first
 * goes through checks that can ask about pending changes and refuse the move.
 */
#include "tfrmbdcxmtz.h"

#include <stdexcept>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "datamodule.h"
#include "datasetgrid.h"
#include "dictionary.h"
#include "formopeners.h"
#include "globals.h"
#include "housesave.h"
#include "housestab.h"
#include "ledgerhouses.h"
#include "messages.h"
#include "projectledger.h"
#include "projectpanel.h"
#include "publicfunctions.h"
#include "salesplan.h"
#include "servertime.h"
#include "tepdatetimepickerfornull.h"
#include "tfrmbdcfppy.h"
#include "tfrmbdcxmdj.h"
#include "tfrmblfpxg.h"
#include "tfrmsjdr.h"
#include "ui_tfrmbdcxmtz.h"

Tfrmbdcxmtz *frmbdcxmtz = nullptr;

namespace {

// The values are page positions in pgc1. The viewer removes the plan page, which comes last, so
// the other four positions stay true in both modes.
enum Tab { kProjectTab = 0, kHousesTab = 1, kWorksTab = 2, kLevyTab = 3, kPlanTab = 4 };

// A plan line whose zxrq equals this date is shown as in force; any other value shows it as
// cancelled.
const QString kValidDate = QStringLiteral("99991231");
const QString kAbandonChanges = QStringLiteral("数据已经被修改,是否放弃修改！");

using ledger::cell;
using ledger::named;
using ledger::selectByCode;
using ledger::showDate;

// The column count has to be set before the labels, because the table applies labels only to
// columns it already has.
void setHeaders(QTableWidget *grid, const QStringList &titles)
{
    grid->setColumnCount(int(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    grid->verticalHeader()->setVisible(false);
}

}  // namespace

// Builds the window in either mode; viewer decides which buttons and pages exist. Only planQuery_
// runs on the update connection, the other four queries use the select connection.
Tfrmbdcxmtz::Tfrmbdcxmtz(QWidget *parent, bool viewer)
    : QWidget(parent), ui(new Ui::Tfrmbdcxmtz), projectQuery_(&DM->mysqlsrvrSelect),
      worksQuery_(&DM->mysqlsrvrSelect), houseQuery_(&DM->mysqlsrvrSelect), linesQuery_(&DM->mysqlsrvrSelect),
      planQuery_(&DM->mysqlsrvrUpdate)
{
    // Everything below reaches controls through ui, so they must be created first.
    ui->setupUi(this);
    viewer_ = viewer;
    LevyTabSettings levySettings = LevyTabSettings::RealEstate();
    if (viewer_) {
        // The dialog around the viewer is the window that closes and frees.
        levySettings.pickUnderItem = true;
        ui->pgc1->removeTab(kPlanTab);
        ui->edt1->hide();
        ui->btn9->hide();
        // Looks up the place of btnfpbl anew for each insertion, so each button lands directly
        // before it. The resulting order is btnfpxg, btnzsbl, btnfcdl, btnfpbl.
        auto addButton = [this](const char *name, const QString &text) {
            auto *b = new QPushButton(text, this);
            b->setObjectName(QLatin1String(name));
            ui->laybuttons->insertWidget(ui->laybuttons->indexOf(ui->btnfpbl), b);
            return b;
        };
        btnfpxg_ = addButton("btnfpxg", QStringLiteral("补录发票修改"));
        btnzsbl_ = addButton("btnzsbl", QStringLiteral("征收补录"));
        btnfcdl_ = addButton("btnfcdl", QStringLiteral("房产导入"));
        connect(btnfpxg_, &QPushButton::clicked, this, &Tfrmbdcxmtz::btnfpxgClick);
        connect(btnzsbl_, &QPushButton::clicked, this, &Tfrmbdcxmtz::btnzsblClick);
        connect(btnfcdl_, &QPushButton::clicked, this, &Tfrmbdcxmtz::btnfcdlClick);
        connect(ui->dbgrdhfpxx, &QTableWidget::cellDoubleClicked, this,
                [this](int row, int) { dbgrdhfpxxDblClick(row); });
    } else {
        // The ledger window owns itself: closing it deletes it, and the destructor resets the
        // global pointer.
        setAttribute(Qt::WA_DeleteOnClose);
    }
    levy_ = new TLevyTab(levySettings, ui->ts4);
    ui->layts4->addWidget(levy_);
    // Houses are told apart by FCNM, the same key putHousesOn uses to find a row again after a
    // reload.
    houses_.TableName = QStringLiteral("BDC_FCDJB");
    houses_.KeyFields = {QStringLiteral("FCNM")};

    ui->dbgrdhbdcxm->Columns = {{QStringLiteral("BDCXMMC"), QStringLiteral("项目名称"), {}, {}}};
    ui->dbgrdhbdcxm->SetDataSet(&projects_);
    ui->dbgrdhfc->Columns = {{QStringLiteral("DZBM"), QStringLiteral("房屋座落"), {}, {}},
                             {QStringLiteral("FH"), QStringLiteral("房号"), {}, {}},
                             {QStringLiteral("FCLXBM"), QStringLiteral("房产类型"), {}, {}}};
    ui->dbgrdhfc->SetDataSet(&houses_);
    setHeaders(ui->dbgrdhjzgc, {QStringLiteral("项目名称"), QStringLiteral("建筑单位单位名称"), QStringLiteral("地税编码"),
                                QStringLiteral("纳税人识别号"), QStringLiteral("项目状态")});
    setHeaders(ui->dbgrdhfpxx, {QStringLiteral("房号"), QStringLiteral("发票名称"), QStringLiteral("发票代码"),
                                QStringLiteral("发票号码"), QStringLiteral("开票金额"), QStringLiteral("面积"),
                                QStringLiteral("款项性质"), QStringLiteral("开票日期"), QStringLiteral("作废标记")});
    setHeaders(ui->DBGridEh1, {QStringLiteral("付款日期"), QStringLiteral("金额"), QStringLiteral("状态")});

    // The panels only display; their lists stay as readable as enabled ones.
    for (QComboBox *c : findChildren<QComboBox *>())
        PaintComboText(c);

    connect(ui->btn9, &QPushButton::clicked, this, &Tfrmbdcxmtz::btn9Click);
    // Return in the search box runs the same search as the button.
    connect(ui->edt1, &QLineEdit::returnPressed, this, &Tfrmbdcxmtz::btn9Click);
    connect(ui->dbgrdhbdcxm, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { dbgrdhbdcxmCellClick(index.row()); });
    connect(ui->btnfpbl, &QPushButton::clicked, this, &Tfrmbdcxmtz::btnfpblClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &Tfrmbdcxmtz::btnsaveClick);
    connect(ui->btncan, &QPushButton::clicked, this, &Tfrmbdcxmtz::btncanClick);
    connect(ui->btnquit, &QPushButton::clicked, this, &Tfrmbdcxmtz::btnquitClick);
    connect(ui->btnadd, &QPushButton::clicked, this, &Tfrmbdcxmtz::btnaddClick);
    // An edit in the levy tab has no other way to reach the save button, which belongs to this
    // form.
    connect(levy_, &TLevyTab::Changed, this, [this] { ui->btnsave->setEnabled(true); });
    // The signal arrives when the new page is already on top, so a refused change has to be undone
    // rather than prevented; tabChanged deals with that.
    connect(ui->pgc1, &QTabWidget::currentChanged, this, &Tfrmbdcxmtz::tabChanged);
    connect(ui->btn11, &QPushButton::clicked, this, &Tfrmbdcxmtz::btn11Click);
    connect(ui->dbgrdhfc, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { dbgrdhfcCellClick(index.row()); });
    connect(ui->DBGridEh1, &QTableWidget::cellClicked, this, [this](int row, int) { DBGridEh1CellClick(row); });
    connect(ui->edtxsje, &QLineEdit::editingFinished, this, &Tfrmbdcxmtz::edtxsjeExit);
    connect(ui->dtp1, &QDateEdit::dateChanged, this, &Tfrmbdcxmtz::dtp1Change);
    connect(ui->btn12, &QPushButton::clicked, this, &Tfrmbdcxmtz::btn12Click);
    connect(ui->btn13, &QPushButton::clicked, this, &Tfrmbdcxmtz::btn13Click);
    connect(ui->btn14, &QPushButton::clicked, this, &Tfrmbdcxmtz::btn14Click);
    connect(ui->btn15, &QPushButton::clicked, this, &Tfrmbdcxmtz::btn15Click);
    // Runs last because it fills and disables controls that the lines above set up.
    FormCreate();
}

// The global is reset only if it points to this object, so destroying a viewer leaves an open
// ledger window reachable.
Tfrmbdcxmtz::~Tfrmbdcxmtz()
{
    if (frmbdcxmtz == this)
        frmbdcxmtz = nullptr;
    delete ui;
}

// Finds a control by its object name, the buttons added in the constructor included. The result is
// null if no widget has that name.
QWidget *Tfrmbdcxmtz::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

// Reads the full project row fetched by loadProject, not the row of the project list, so it stays
// with the loaded project even when a search changes the list.
QString Tfrmbdcxmtz::rowValue(const char *name) const
{
    return named(currentProjectRow_, name);
}

// Saving and adding stay disabled until a selection, an edit or a tab handler enables them.
void Tfrmbdcxmtz::FormCreate()
{
    FillHouseGridPickLists(ui->dbgrdhfc);
    LoadMzhbjFilters();
    ui->btnsave->setEnabled(false);
    ui->btnadd->setEnabled(false);
}

void Tfrmbdcxmtz::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A viewer is opened by its dialog, once the caller's fields are known.
    if (!shown_ && !viewer_) {
        // Show events come again each time the window is hidden and shown; the flag keeps a later
        // one from reloading the list and losing the selection.
        shown_ = true;
        FormShow();
    }
}

void Tfrmbdcxmtz::FormShow()
{
    ShowMaximizedChild(this);
    openProjectsAndLists(QString());
    // No tab change is signalled when the window opens, so the handler of the page on top is
    // called by hand to set its buttons.
    showTab(ui->pgc1->currentIndex());
}

// The project list (one project, or all for an empty code) and the panels' lists.
void Tfrmbdcxmtz::openProjectsAndLists(const QString &projectCode)
{
    try {
        OpenLedgerProjects(projectQuery_, projectCode);
        projects_.LoadFrom(projectQuery_);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // Stands outside the try block so that the grid matches the dataset after a failure too.
    ui->dbgrdhbdcxm->Refresh();
    FillLists();
    levy_->FillLists();
    ui->btnsave->setEnabled(false);
}

// Starts the embedded viewer on one project and, if given, one of its houses. editEnabled decides
// whether the editing buttons are shown, and it must be stored before any tab handler runs because
// those handlers test it.
void Tfrmbdcxmtz::OpenViewer(const QString &projectCode, const QString &houseCode, bool editEnabled)
{
    shown_ = true;
    editEnabled_ = editEnabled;
    openProjectsAndLists(projectCode);
    for (QWidget *b : {static_cast<QWidget *>(btnfpxg_), static_cast<QWidget *>(btnzsbl_),
                       static_cast<QWidget *>(btnfcdl_), static_cast<QWidget *>(ui->btnfpbl),
                       static_cast<QWidget *>(ui->btnadd), static_cast<QWidget *>(ui->btncan),
                       static_cast<QWidget *>(ui->btnsave)})
        b->setVisible(editEnabled_);
    // With an unknown project code the list is empty, this call returns at once and loaded_ stays
    // false, so the house step below is skipped.
    dbgrdhbdcxmCellClick(0);
    if (!houseCode.isEmpty() && loaded_) {
        // An unknown house code leaves the current record where it was, and that house is then
        // shown instead.
        putHousesOn(houseCode);
        ui->pgc1->setCurrentIndex(kHousesTab);
        if (houses_.RecordCount() > 0)
            dbgrdhfcCellClick(houses_.RecNo() - 1);
    }
    // The page on top is shown with the window: its show handler hides what
    // that page does not offer. Every page hides 房产导入, so it is never
    // left showing a dialog that no caller fills.
    showTab(ui->pgc1->currentIndex());
}

// Fills the name lists together with their code lists. The two lists of a pair share positions:
// the entry at index 2 of cbbfclx has its code at index 2 of cbbfclxBM, and they must be filled
// and selected together.
void Tfrmbdcxmtz::FillLists()
{
    try {
        for (QComboBox *c : {ui->cbbxmlx, ui->cbbxmlxBM})
            c->clear();
        FillProjectTypeCombos(ui->cbbxmlx, ui->cbbxmlxBM, 1000);
        FillComboDistinct(QStringLiteral("BM_XMZT"), QStringLiteral("XMZT"), QStringLiteral("XMZTBM"), true,
                          ui->cbbxmzt);
        FillRealEstateProjectLists(ui->cbbxmyt, ui->cbbxmytBM, ui->cbbtdsyzffdw, ui->cbbtdsyzffdwBM, ui->cbbghxkzffjg,
                                   ui->cbbghxkzffjgBM, ui->cbbxsxkzffdw, ui->cbbxsxkzffdwBM);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    FillCodeNameCombos(QStringLiteral("BM_FCLX"), QStringLiteral("FCLX"), QStringLiteral("FCLXBM"),
                       QStringLiteral("FCLXBM"), ui->cbbfclx, ui->cbbfclxBM, false);
    FillCodeNameCombos(QStringLiteral("BM_FCLX"), QStringLiteral("FCLX"), QStringLiteral("FCLXBM"),
                       QStringLiteral("FCLXBM"), ui->cbbfclx_cx, ui->cbbfclx_cxBM, true);
    FillCodeNameCombos(QStringLiteral("BM_DZ"), QStringLiteral("DZ"), QStringLiteral("DZBM"), QStringLiteral("DZBM"),
                       ui->cbbfwzl, ui->cbbfwzlBM, false);
    FillCodeNameCombos(QStringLiteral("BM_CZFS"), QStringLiteral("CZFS"), QStringLiteral("CZFSBM"),
                       QStringLiteral("CZFSBM"), ui->cbbczfs, ui->cbbczfsBM, true);
    // Filling an empty combo box can select its first entry by itself. Clearing both panels
    // afterwards resets them to no selection.
    ClearProjectPanel();
    ClearHouseDetail();
}

// ---- Project list and panel ---------------------------------------------------

void Tfrmbdcxmtz::btn9Click()
{
    // Replaces only the project list. The panels keep showing the loaded project, even if the
    // search result no longer contains it.
    try {
        SearchLedgerProjects(projectQuery_, ui->edt1->text());
        projects_.LoadFrom(projectQuery_);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    ui->dbgrdhbdcxm->Refresh();
}

void Tfrmbdcxmtz::dbgrdhbdcxmCellClick(int row)
{
    // Also covers calls made with a computed row, such as the one from OpenViewer on an empty
    // list.
    if (projects_.RecordCount() == 0 || row < 0 || row >= projects_.RecordCount())
        return;
    // Grid rows count from 0 and records from 1, so grid row 2 is record 3. The key is read
    // without moving the current record, because the change may still be refused.
    const QString key = projects_.RowFieldValue(row + 1, QStringLiteral("BDCXMNM")).toString();
    // A click on the project already shown must not reload it, since that would replace the house
    // list and its pending edits.
    if (loaded_ && key == currentProjectKey_)
        return;
    // Undoes the click: the current record goes back to the loaded project, found by key. If a
    // search has removed that project from the list, the record is not moved.
    auto stayOnCurrent = [this] {
        for (int r = 1; r <= projects_.RecordCount(); ++r)
            if (projects_.RowFieldValue(r, QStringLiteral("BDCXMNM")).toString() == currentProjectKey_) {
                projects_.SetRecNo(r);
                break;
            }
        ui->dbgrdhbdcxm->Refresh();
    };
    // Pending house edits are asked about only on the houses tab, because leaving that tab already
    // settles them in pgc1Changing.
    if (ui->pgc1->currentIndex() == kHousesTab && housesPending() && !ConfirmYesNo(kAbandonChanges)) {
        stayOnCurrent();
        return;
    }
    if (ui->pgc1->currentIndex() == kLevyTab) {
        // An editor that still has the focus receives its focus-out event here, before
        // ConfirmLeave looks for changes.
        if (!viewer_)
            ui->btncan->setFocus();
        if (!levy_->ConfirmLeave()) {
            stayOnCurrent();
            return;
        }
    }
    // Moved only after both checks have passed; from here on the new project is the current one.
    projects_.SetRecNo(row + 1);
    loadProject(key);
    ui->btnsave->setEnabled(false);
    loaded_ = true;
}

// Fetches the complete project row by its key and splits it at the bar character. On a database
// error the method returns before anything is assigned, so the former row and panels remain.
void Tfrmbdcxmtz::loadProject(const QString &key)
{
    try {
        currentProjectRow_ = SplitString(
            GetRowByKeys(QStringLiteral("BDC_BDCXMDJB"), QStringLiteral("BDCXMNM"), key), QStringLiteral("|"));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    ShowProject();
}

void Tfrmbdcxmtz::ClearProjectPanel()
{
    // The search for children is recursive and also finds the inner editors of combo boxes and
    // date fields. Those are skipped, because their own controls are reset below.
    for (QLineEdit *e : ui->grpxm->findChildren<QLineEdit *>())
        if (!qobject_cast<QComboBox *>(e->parentWidget()) && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
            e->clear();
    for (TepDateTimePickerForNull *d : ui->grpxm->findChildren<TepDateTimePickerForNull *>()) {
        d->setDate(QDate::currentDate());
        // An unticked box stands for no date, so the current date set before it is just a starting
        // value for later input.
        d->setChecked(false);
    }
    for (QComboBox *c : ui->grpxm->findChildren<QComboBox *>())
        c->setCurrentIndex(-1);
    ui->chk1->setChecked(false);
    ui->chkDTYZ->setChecked(false);
}

// Shows everything that belongs to currentProjectRow_, in dependent order: the key first, then the
// project texts, developer and land, then works, houses and the levy tab. The later steps rely on
// currentProjectKey_ being set at the top.
void Tfrmbdcxmtz::ShowProject()
{
    currentProjectKey_ = rowValue("BDCXMNM");
    const auto value = [this](const char *name) { return rowValue(name); };
    ShowRealEstateProjectTexts(*ui, value);
    ui->edtgczzj->setText(WanYuanText(rowValue("GCZZJ")));
    ui->edtxmztz->setText(WanYuanText(rowValue("ZTZ")));
    // The two flags are read differently: any value but "0", an empty one included, ticks this
    // box, while chkDTYZ is ticked by "1" alone.
    ui->chk1->setChecked(rowValue("DKFBJ") != QLatin1String("0"));
    ui->chkDTYZ->setChecked(rowValue("DTYZBJ") == QLatin1String("1"));
    ShowRealEstateProjectDates(*ui, value, showDate);
    selectByCode(ui->cbbxmlx, ui->cbbxmlxBM, rowValue("XMLXBM"));
    selectByCode(ui->cbbxmyt, ui->cbbxmytBM, rowValue("XMYTBM"));
    selectByCode(ui->cbbghxkzffjg, ui->cbbghxkzffjgBM, rowValue("DWBM_GHXKZ"));
    selectByCode(ui->cbbxsxkzffdw, ui->cbbxsxkzffdwBM, rowValue("DWBM_SSXKZ"));
    if (!viewer_)
        ui->grp1->setTitle(rowValue("BDCXMMC"));
    try {
        // This list is selected by text, not by code, so the code is first turned into its name
        // through the lookup table.
        ComboSelectText(ui->cbbxmzt, GetFieldValue(QStringLiteral("BM_XMZT"), QStringLiteral("XMZTBM"),
                                                   rowValue("XMZTBM"), QStringLiteral("XMZT"), QStringLiteral("INTEGER")));
        // The viewer has no plan page, so it does not read the plan either.
        if (!viewer_)
            LoadPlanLines(currentProjectKey_);

        // The project row stores only the developer's key in QYNM_KFDW; names and tax numbers come
        // from the developer's own row.
        const TDynamicString developer = SplitString(
            GetRowByKeys(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), rowValue("QYNM_KFDW")),
            QStringLiteral("|"));
        ui->edtqynm->setText(named(developer, "QYNM"));
        ui->edtdsbm->setText(named(developer, "QYID"));
        ui->edtnsrsbh->setText(named(developer, "NSRSBH"));
        ui->edtdwmc->setText(named(developer, "QYMC"));
        ui->edtczpt->setText(named(developer, "CZFPBM"));

        // Land is found in two steps: the link table gives the TDNM for this project, and that key
        // then finds the land row. Without a link the second lookup is not made.
        const TDynamicString link = SplitString(
            GetRowByKeys(QStringLiteral("BDC_BDCTDDYB"), QStringLiteral("BDCXMNM"), currentProjectKey_),
            QStringLiteral("|"));
        const QString tdnm = named(link, "TDNM");
        const TDynamicString land =
            tdnm.isEmpty() ? TDynamicString()
                           : SplitString(GetRowByKeys(QStringLiteral("BDC_TDDJB"), QStringLiteral("TDNM"), tdnm),
                                         QStringLiteral("|"));
        // The land key is kept only if the land row itself was found; a link pointing to no row
        // gives an empty key.
        landKey_ = land.isEmpty() ? QString() : tdnm;
        ui->edttdnm->setText(landKey_);
        ui->edttdsyzbh->setText(named(land, "TDSYZBH"));
        ui->edttdmj->setText(named(land, "TDMJ"));
        if (land.isEmpty()) {
            ui->dtpftdsyzqdsj->setChecked(false);
        } else {
            showDate(ui->dtpftdsyzqdsj, named(land, "TDSYZQDSJ"));
        }
        selectByCode(ui->cbbtdsyzffdw, ui->cbbtdsyzffdwBM, named(land, "DWBM_TDSYZ"));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // The house fields still show a house of the former project, and no house of the new one has
    // been picked yet.
    ClearHouseDetail();

    // A separate try block, so that a failed developer or land lookup above does not keep the
    // works and houses from loading.
    try {
        OpenProjectWorks(worksQuery_, currentProjectKey_);
        ui->dbgrdhjzgc->setRowCount(0);
        for (worksQuery_.First(); !worksQuery_.Eof(); worksQuery_.Next()) {
            const int r = ui->dbgrdhjzgc->rowCount();
            ui->dbgrdhjzgc->insertRow(r);
            int c = 0;
            // The order must match the five headers set in the constructor, since c simply counts
            // up: JZXMMC goes to column 0 and XMZT to column 4.
            for (const char *f : {"JZXMMC", "QYMC", "QYID", "NSRSBH", "XMZT"})
                ui->dbgrdhjzgc->setItem(r, c++, cell(worksQuery_.FieldByName(QLatin1String(f)).AsString()));
        }
        worksQuery_.Close();
        OpenProjectHouses(houseQuery_, currentProjectKey_);
        houses_.LoadFrom(houseQuery_);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    refreshHouseGrid();
    // Invoice lines belong to a picked house, so they are emptied until a row of the new list is
    // clicked.
    ui->dbgrdhfpxx->setRowCount(0);
    levy_->SetProject(currentProjectKey_, currentProjectRow_);
    ui->btnsave->setEnabled(false);
}

// ---- Supplementary invoice ----------------------------------------------------

bool Tfrmbdcxmtz::entryAllowedByState()
{
    // Shared by the ledger's and the viewer's entry. Only "1" and "2" refuse, each with its own
    // message; any other value passes, an empty one too. Adding a plan line in btn12Click is
    // stricter and requires "0".
    const QString csbj = rowValue("CSBJ").trimmed();
    if (csbj == QLatin1String("1")) {
        ShowWarning(QStringLiteral("不动产项目已上传税务端，未下载。不能补录！"));
        return false;
    }
    if (csbj == QLatin1String("2")) {
        ShowWarning(QStringLiteral("不动产项目未上传税务端，不能补录！"));
        return false;
    }
    return true;
}

void Tfrmbdcxmtz::btnfpblClick()
{
    // The viewer enters an invoice for one house through another form, while the ledger opens the
    // paper-like form for the project.
    if (viewer_) {
        viewerSupplementaryInvoice();
        return;
    }
    if (!loaded_) {
        ShowInfo(QStringLiteral("请选择具体的项目！"));
        return;
    }
    if (!entryAllowedByState())
        return;
    if (!supplementaryWindowOpen())
        return;
    if (!frmbdcfppy)
        frmbdcfppy = new Tfrmbdcfppy;
    frmbdcfppy->InvoiceNo = QStringLiteral("0");
    frmbdcfppy->InvoiceKind = QStringLiteral("0");
    frmbdcfppy->InvoiceSeries = QStringLiteral("0");
    // Both flags are written because an existing form object may be reused and could still carry
    // the other mode. All five values must be set before exec shows the form.
    frmbdcfppy->ModifyMode = false;
    frmbdcfppy->EntryMode = true;
    frmbdcfppy->exec();
}

// The project's supplementary-entry window is still open (a refusal or a
// database error is shown).
bool Tfrmbdcxmtz::supplementaryWindowOpen()
{
    try {
        // A database error counts as a refusal, so entry does not go ahead on an unchecked
        // project.
        return CheckSupplementaryWindow(currentProjectRow_);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return false;
    }
}

// The viewer's entry is for the house shown, through the flat entry form.
void Tfrmbdcxmtz::viewerSupplementaryInvoice()
{
    if (!loaded_ || houses_.RecordCount() == 0)
        return;
    if (!entryAllowedByState())
        return;
    // Reads the current house record, so the values describe the house last clicked in the grid.
    auto f = [this](const char *name) { return houses_.FieldString(QLatin1String(name)).trimmed(); };
    if (f("FCSX") == QLatin1String("2")) {
        ShowWarning(QStringLiteral("二手房不能补录发票！"));
        return;
    }
    if (!supplementaryWindowOpen())
        return;
    // The form is looked up by name and handed its data through named properties, so this code
    // does not depend on its class. If the result is null or no dialog, nothing happens.
    auto *dialog = qobject_cast<QDialog *>(RegisteredForm(QStringLiteral("Tfrmfpbl"), this));
    if (!dialog)
        return;
    // Copied before the dialog opens, because the reload below replaces the house records and the
    // position must be found again by this key.
    const QString fcnm = f("FCNM");
    dialog->setProperty("ProjectCode", currentProjectKey_);
    dialog->setProperty("HouseCode", fcnm);
    dialog->setProperty("HouseNo", f("FH"));
    dialog->setProperty("HouseAttr", f("FCSX"));
    dialog->setProperty("HouseArea", f("JZMJ"));
    if (dialog->exec() != QDialog::Accepted)
        return;
    try {
        // Closing and reopening runs the query again as it was last set up, so a house filter from
        // btn11Click still applies.
        houseQuery_.Close();
        houseQuery_.Open();
        houses_.LoadFrom(houseQuery_);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    putHousesOn(fcnm);
    // Clicks the house again in code, which reloads its invoice lines and sale state with the new
    // entry.
    if (houses_.RecordCount() > 0)
        dbgrdhfcCellClick(houses_.RecNo() - 1);
}

// Makes the house with this key the current record, comparing trimmed values and stopping at the
// first match. Without a match the position stays; the grid is refreshed in both cases.
void Tfrmbdcxmtz::putHousesOn(const QString &fcnm)
{
    for (int r = 1; r <= houses_.RecordCount(); ++r)
        if (houses_.RowFieldValue(r, QStringLiteral("FCNM")).toString().trimmed() == fcnm) {
            houses_.SetRecNo(r);
            break;
        }
    refreshHouseGrid();
}

void Tfrmbdcxmtz::dbgrdhfpxxDblClick(int row)
{
    // Column 3 carries the whole invoice key: the number as text, the kind and series as hidden
    // item data put there by showInvoiceLines. Moving that column means changing both methods.
    const QTableWidgetItem *number = ui->dbgrdhfpxx->item(row, 3);
    if (!number)
        return;
    if (!frmbdcfppy)
        frmbdcfppy = new Tfrmbdcfppy;
    frmbdcfppy->InvoiceNo = number->text();
    frmbdcfppy->InvoiceKind = number->data(Qt::UserRole).toString();
    frmbdcfppy->InvoiceSeries = number->data(Qt::UserRole + 1).toString();
    frmbdcfppy->exec();
}

void Tfrmbdcxmtz::btnfpxgClick()
{
    if (!frmblfpxg)
        frmblfpxg = new Tfrmblfpxg(this);
    frmblfpxg->exec();
}

void Tfrmbdcxmtz::btnzsblClick()
{
    if (rowValue("CSBJ").trimmed() != QLatin1String("0"))
        ShowWarning(QStringLiteral("不动产项目未上传税务端确认，不能补录！"));
}

void Tfrmbdcxmtz::btnfcdlClick()
{
    if (!loaded_) {
        ShowInfo(QStringLiteral("请先选择不动产项目！"));
        return;
    }
    // The imported rows appear in the house grid, so its page is brought up first. Leaving the
    // project tab needs no confirmation.
    if (ui->pgc1->currentIndex() == kProjectTab)
        ui->pgc1->setCurrentIndex(kHousesTab);
    if (!frmsjdr) {
        const FormOpener *opener = FindFormOpener(QStringLiteral("Tfrmsjdr"));
        // A registered opener is expected to set frmsjdr itself, which is why the pointer is
        // tested again afterwards.
        if (opener && opener->create)
            opener->create(this);
        else
            frmsjdr = new Tfrmsjdr(this);
    }
    if (!frmsjdr)
        return;
    frmsjdr->setWindowTitle(QStringLiteral("房产导入"));
    frmsjdr->TableName = QStringLiteral("BDC_FCDJB");
    // The form works on houses_ directly. After it is accepted, refreshing the grid and enabling
    // the save button is enough, and btnsaveClick stores the rows through SaveHouseList.
    frmsjdr->TargetDataSet = &houses_;
    frmsjdr->ProjectCode = currentProjectKey_;
    if (frmsjdr->exec() != QDialog::Accepted)
        return;
    refreshHouseGrid();
    ui->btnsave->setEnabled(true);
}

// ---- Save, cancel, tabs ---------------------------------------------------------

void Tfrmbdcxmtz::btnsaveClick()
{
    try {
        if (loaded_) {
            // Houses are saved before levy lines, and each step can stop the save. An early return
            // skips the success message and leaves the save button enabled for another try.
            if (!SaveHouseList())
                return;
            if (!SaveLevyLines())
                return;
            // The stored row may differ after the save, so it is read again and passed to the levy
            // tab, which holds its own copy through SetProjectRow.
            currentProjectRow_ = SplitString(GetRowByKeys(QStringLiteral("BDC_BDCXMDJB"), QStringLiteral("BDCXMNM"),
                                                          currentProjectKey_),
                                             QStringLiteral("|"));
            levy_->SetProjectRow(currentProjectRow_);
        }
        ShowInfo(QStringLiteral("保存成功！"));
        // The reload loses the position, so it is put back by number if the list is still long
        // enough: record 7 is restored in a list of 7 or more, but not in one of 6.
        const int recNo = projects_.RecNo();
        projectQuery_.Close();
        projectQuery_.Open();
        projects_.LoadFrom(projectQuery_);
        if (recNo <= projects_.RecordCount())
            projects_.SetRecNo(recNo);
        ui->dbgrdhbdcxm->Refresh();
        ui->btnsave->setEnabled(false);
    } catch (const std::exception &) {
        // database errors included
        ShowError(QStringLiteral("保存数据出错！"));
    }
}

// Nothing to save counts as success, so an untouched levy tab does not block saving the houses.
bool Tfrmbdcxmtz::SaveLevyLines()
{
    const LevySave outcome = levy_->SaveLevyLines();
    return outcome == LevySave::Nothing || outcome == LevySave::Saved;
}

// The button has a function only on the levy tab; on the other pages a click does nothing.
void Tfrmbdcxmtz::btnaddClick()
{
    if (viewer_ && !loaded_)
        return;
    if (ui->pgc1->currentIndex() == kLevyTab)
        levy_->btnaddClick();
}

// Cancels only what belongs to the page on top. The works and plan pages fall to the default case;
// the plan has its own cancel in btn13Click.
void Tfrmbdcxmtz::btncanClick()
{
    switch (ui->pgc1->currentIndex()) {
    case kHousesTab:
        // An open edit must be posted first, otherwise ChangeCount would not include it and the
        // question below would be left out.
        if (houses_.GetState() != TClientDataSet::State::Browse)
            houses_.Post();
        if (houses_.ChangeCount() == 0) {
            if (houses_.RecordCount() > 0)
                houses_.SetRecNo(1);
        } else {
            // After a refusal the changes stay pending, including the edit just posted.
            if (!ConfirmYesNo(QStringLiteral("是否放弃修改！")))
                return;
            houses_.CancelUpdates();
        }
        refreshHouseGrid();
        ClearHouseDetail();
        break;
    case kLevyTab:
        levy_->CancelClick();
        levy_->SetLevyEditorsVisible(false);
        levy_->SetLevyEditorsEnabled(false);
        break;
    case kProjectTab:
        // Clears first, so that ShowProject fills an empty panel; without a loaded project the
        // panel simply stays empty.
        ClearProjectPanel();
        if (loaded_)
            ShowProject();
        ui->btnsave->setEnabled(false);
        break;
    default:
        break;
    }
}

void Tfrmbdcxmtz::btnquitClick()
{
    // The viewer is a child widget, and closing it alone would only hide it inside its dialog.
    // Closing the top-level window ends the dialog.
    if (viewer_)
        window()->close();
    else
        close();
}

// Decides whether the page with index from may be left; false keeps it on top. Only the houses and
// levy pages can hold changes that need a question, the others are left freely.
bool Tfrmbdcxmtz::pgc1Changing(int from)
{
    if (from == kHousesTab) {
        if (!housesPending()) {
            ui->btnsave->setEnabled(false);
            return true;
        }
        if (!ConfirmYesNo(kAbandonChanges))
            return false;
        // Confirmed edits are dropped before the page changes, so they cannot be saved later from
        // another tab.
        houses_.CancelUpdates();
        refreshHouseGrid();
        ui->btnsave->setEnabled(false);
    } else if (from == kLevyTab) {
        if (!viewer_)
            ui->btncan->setFocus();
        ui->btnadd->setEnabled(false);
        if (!levy_->ConfirmLeave())
            return false;
        ui->btnsave->setEnabled(false);
    }
    return true;
}

void Tfrmbdcxmtz::tabChanged(int index)
{
    // currentTab_ holds the page being left, and switchingTab_ is handed over as state for the
    // switch. If the change is not accepted, the new page's show handler must not run.
    if (!AcceptProjectTabChange(ui->pgc1, index, currentTab_, switchingTab_,
                                [this](int from) { return pgc1Changing(from); }))
        return;
    showTab(index);
}

// Besides tab changes, FormShow and OpenViewer call this for the page that is on top at the start.
void Tfrmbdcxmtz::showTab(int index)
{
    switch (index) {
    case kProjectTab: ts1Show(); break;
    case kHousesTab: ts2Show(); break;
    case kWorksTab: ts3Show(); break;
    case kLevyTab: ts4Show(); break;
    case kPlanTab: ts5Show(); break;
    default: break;
    }
}

// A viewer's tab changes touch the buttons only while they may edit.
void Tfrmbdcxmtz::ts1Show()
{
    // The supplementary entry button follows the mode: the ledger offers it on the project tab,
    // the viewer on the houses tab, because there the entry needs a picked house.
    if (viewer_) {
        if (editEnabled_) {
            ui->btnfpbl->setVisible(false);
            btnfcdl_->setVisible(false);
        }
        return;
    }
    ui->btnfpbl->setVisible(true);
}

void Tfrmbdcxmtz::ts2Show()
{
    if (viewer_) {
        if (editEnabled_) {
            btnfcdl_->setVisible(false);
            ui->btnfpbl->setVisible(true);
        }
        return;
    }
    ui->btnfpbl->setVisible(false);
}

void Tfrmbdcxmtz::ts3Show()
{
    if (viewer_ && editEnabled_)
        btnfcdl_->setVisible(false);
    // True for the ledger and for an editing viewer. A read-only viewer is left out since
    // OpenViewer has already hidden its buttons.
    if (!viewer_ || editEnabled_)
        ui->btnfpbl->setVisible(false);
}

void Tfrmbdcxmtz::ts4Show()
{
    if (viewer_) {
        if (editEnabled_) {
            ui->btnfpbl->setVisible(false);
            btnfcdl_->setVisible(false);
            ui->btnsave->setEnabled(true);
            ui->btnadd->setEnabled(true);
            levy_->SetLevyEditorsVisible(false);
        }
        return;
    }
    ui->btnfpbl->setVisible(false);
    // Save is enabled as soon as the levy page opens, without waiting for an edit; pgc1Changing
    // disables it again when the page is left.
    ui->btnsave->setEnabled(true);
    ui->btnadd->setEnabled(true);
    levy_->TabShown();
}

void Tfrmbdcxmtz::ts5Show()
{
    ResetPlanEditor();
}

// ---- Houses ---------------------------------------------------------------------

bool Tfrmbdcxmtz::housesPending()
{
    // This question has a side effect: it posts an open edit so that the change count covers it.
    // Afterwards the record is no longer in edit state.
    if (houses_.GetState() != TClientDataSet::State::Browse)
        houses_.Post();
    return houses_.ChangeCount() > 0;
}

void Tfrmbdcxmtz::refreshHouseGrid()
{
    ui->dbgrdhfc->Refresh();
}

void Tfrmbdcxmtz::btn11Click()
{
    if (currentProjectKey_.isEmpty())
        return;
    const int type = ui->cbbfclx_cx->currentIndex();
    // The position in the name list gives the code from the parallel list. With no selection (-1)
    // the code is empty.
    const QString typeCode = type < 0 ? QString() : ui->cbbfclx_cxBM->itemText(type).trimmed();
    try {
        OpenProjectHouses(houseQuery_, currentProjectKey_, ui->edtfh_cx->text(), typeCode);
        houses_.LoadFrom(houseQuery_);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    refreshHouseGrid();
}

void Tfrmbdcxmtz::ClearHouseDetail()
{
    for (QLineEdit *e : ui->grpfc->findChildren<QLineEdit *>())
        if (!qobject_cast<QComboBox *>(e->parentWidget()))
            e->clear();
    // The lists are named one by one, so the type filter cbbfclx_cx keeps its choice when the
    // detail is cleared.
    for (QComboBox *c : {ui->cbbfclx, ui->cbbfclxBM, ui->cbbfwzl, ui->cbbfwzlBM, ui->cbbczfs, ui->cbbczfsBM})
        c->setCurrentIndex(-1);
}

// Makes the clicked house current and shows its invoice lines, fields and sale state. The former
// house's open edit is posted first, so its input stays in the pending changes.
void Tfrmbdcxmtz::dbgrdhfcCellClick(int row)
{
    if (houses_.RecordCount() == 0 || row < 0 || row >= houses_.RecordCount())
        return;
    if (houses_.GetState() != TClientDataSet::State::Browse)
        houses_.Post();
    houses_.SetRecNo(row + 1);
    auto f = [this](const char *name) { return houses_.FieldString(QLatin1String(name)).trimmed(); };
    const QString fcnm = f("FCNM");
    try {
        // The viewer passes its project key along with the house, while the ledger passes an empty
        // one.
        OpenHouseInvoiceLines(linesQuery_, fcnm, viewer_ ? currentProjectKey_ : QString());
        // Closes linesQuery_ when done, which frees the same query object for ReadHouseSaleState
        // below.
        showInvoiceLines();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    ui->btnsave->setEnabled(true);
    // The picked house stays in edit state, and SaveHouseList relies on that to know that the
    // detail fields need checking.
    houses_.Edit();
    selectByCode(ui->cbbfclx, ui->cbbfclxBM, f("FCLXBM"));
    selectByCode(ui->cbbfwzl, ui->cbbfwzlBM, f("DZBM"));
    // Takes the address text from the list, so it must follow the selection by code in the line
    // above.
    ui->edtdz->setText(ui->cbbfwzl->currentText());
    ui->edtfh->setText(f("FH"));
    ui->edtfcjzmj->setText(f("JZMJ"));
    try {
        const HouseSaleState s = ReadHouseSaleState(linesQuery_, fcnm, f("FCSX").toInt(), f("ZXRQ"), f("CZRQ_FCBGB"));
        ui->edtzt->setText(s.state);
        selectByCode(ui->cbbczfs, ui->cbbczfsBM, s.disposalCode);
        ui->edthtbh->setText(s.contractNo);
        ui->edtjg->setText(s.price);
        ui->edtdwsbh->setText(s.idNumbers);
        ui->edtfdwmc->setText(s.names);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

void Tfrmbdcxmtz::showInvoiceLines()
{
    QTableWidget *grid = ui->dbgrdhfpxx;
    grid->setRowCount(0);
    for (linesQuery_.First(); !linesQuery_.Eof(); linesQuery_.Next()) {
        const int r = grid->rowCount();
        grid->insertRow(r);
        auto v = [this](const char *name) { return linesQuery_.FieldByName(QLatin1String(name)).AsString(); };
        grid->setItem(r, 0, cell(v("FH")));
        grid->setItem(r, 1, cell(v("PJMC")));
        grid->setItem(r, 2, cell(v("PJDM")));
        QTableWidgetItem *number = cell(v("FPHM"));
        // Kind and series have no visible column; they are stored with the number so that a double
        // click can open exactly this invoice.
        number->setData(Qt::UserRole, v("FPBM"));
        number->setData(Qt::UserRole + 1, v("ZGBM"));
        grid->setItem(r, 3, number);
        grid->setItem(r, 4, cell(v("JE"), Qt::AlignRight | Qt::AlignVCenter));
        grid->setItem(r, 5, cell(v("MJ"), Qt::AlignRight | Qt::AlignVCenter));
        grid->setItem(r, 6, cell(v("KXXZXS")));
        grid->setItem(r, 7, cell(LedgerDateText(v("CZRQ")), Qt::AlignCenter));
        grid->setItem(r, 8, cell(v("zfbj")));
    }
    linesQuery_.Close();
}

// Returns true if the save may go on, which includes having nothing to store. False means a
// missing field, a declined question or a failed save, and btnsaveClick then stops before the levy
// lines.
bool Tfrmbdcxmtz::SaveHouseList()
{
    // Without fields the dataset has never been loaded, so there is nothing to check.
    if (houses_.FieldNames().isEmpty())
        return true;
    if (houses_.GetState() != TClientDataSet::State::Browse) {
        const struct {
            QWidget *label, *box;
        } required[] = {{ui->lbl_cbbfclx, ui->cbbfclx},
                        {ui->lbl_edtdz, ui->edtdz},
                        {ui->lbl_edtfh, ui->edtfh},
                        {ui->lbl_edtfcjzmj, ui->edtfcjzmj}};
        // Checks the boxes in order and reports only the first empty one. The record is posted
        // only after all four have a value.
        for (const auto &r : required) {
            if (!ControlHasValue(r.box)) {
                const QString caption = static_cast<QLabel *>(r.label)->text();
                // Cuts the label at its asterisk: a caption 房号* gives 房号不能为空！. Without an asterisk
                // the index is -1 and left() returns the whole caption.
                ShowWarning(caption.left(caption.indexOf(QLatin1Char('*'))) + QStringLiteral("不能为空！"));
                return false;
            }
        }
        houses_.Post();
    }
    if (houses_.ChangeCount() == 0)
        return true;
    if (!ConfirmYesNo(QStringLiteral("是否保存数据到数据库！")))
        return false;
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    HouseListSaveResult result;
    try {
        result = SaveLedgerHouseList(query, houses_);
    } catch (const DbError &) {
        ShowError(QStringLiteral("保存数据出错！"));
        return false;
    }
    refreshHouseGrid();
    if (result.outcome == HouseListSave::Refused) {
        ShowWarning(result.message);
        return false;
    }
    if (result.outcome == HouseListSave::ApplyFailed) {
        ShowInfo(result.message);
        return false;
    }
    return true;
}

// ---- Sales plan -------------------------------------------------------------------

void Tfrmbdcxmtz::LoadPlanLines(const QString &key)
{
    // Keeps the last line number of this project's plan, from which btn12Click numbers new lines.
    lastPlanLineNo_ = LoadSalesPlan(planQuery_, plan_, key);
    refreshPlanGrid();
}

void Tfrmbdcxmtz::refreshPlanGrid()
{
    QTableWidget *grid = ui->DBGridEh1;
    // Keeps the grid from sending signals while its rows are rebuilt and reselected.
    const QSignalBlocker block(grid);
    grid->setRowCount(plan_.RecordCount());
    for (int r = 1; r <= plan_.RecordCount(); ++r) {
        // Records count from 1 and table rows from 0, so record 1 goes to row 0.
        grid->setItem(r - 1, 0, cell(plan_.RowFieldValue(r, QStringLiteral("fkrq")).toString(), Qt::AlignCenter));
        grid->setItem(r - 1, 1,
                      cell(PlanAmountText(plan_.RowFieldValue(r, QStringLiteral("je")).toString()),
                           Qt::AlignRight | Qt::AlignVCenter));
        const bool valid = plan_.RowFieldValue(r, QStringLiteral("zxrq")).toString() == kValidDate;
        grid->setItem(r - 1, 2, cell(valid ? QStringLiteral("正常") : QStringLiteral("作废"), Qt::AlignCenter));
    }
    if (plan_.RecordCount() > 0)
        grid->selectRow(plan_.RecNo() - 1);
}

void Tfrmbdcxmtz::ResetPlanEditor()
{
    // Set while code fills the editors, so that dtp1Change and edtxsjeExit do not take these
    // values for user input and write them to a line.
    fillingPlan_ = true;
    ui->edtxsje->setText(QStringLiteral("0"));
    ui->dtp1->setDateTime(QDateTime::currentDateTime());
    fillingPlan_ = false;
    ui->btn15->setEnabled(false);
    // The starting state of the plan page allows adding a line; saving needs a change first, and
    // the toggle needs a picked line.
    ui->btn12->setEnabled(true);
    ui->btn14->setEnabled(false);
}

// Loads a plan line into the editors and leaves it in edit state. An open edit of the former line
// is posted before the position moves.
void Tfrmbdcxmtz::DBGridEh1CellClick(int row)
{
    if (plan_.RecordCount() == 0 || row < 0 || row >= plan_.RecordCount())
        return;
    if (plan_.GetState() != TClientDataSet::State::Browse)
        plan_.Post();
    plan_.SetRecNo(row + 1);
    fillingPlan_ = true;
    ui->edtxsje->setText(plan_.FieldString(QStringLiteral("je")));
    // The date is stored as digits: 20240315 is read as 15 March 2024. A value that is no date
    // leaves the picker unchanged.
    const QDate paid = QDate::fromString(plan_.FieldString(QStringLiteral("fkrq")), QStringLiteral("yyyyMMdd"));
    if (paid.isValid())
        ui->dtp1->setDate(paid);
    fillingPlan_ = false;
    // The caption names what the next click will do, so a valid line offers cancelling and a
    // cancelled one offers restoring.
    ui->btn14->setText(PlanLineValid(plan_) ? QStringLiteral("注销") : QStringLiteral("反注销"));
    ui->btn14->setEnabled(true);
    // Comes after the editors are filled. The two edit handlers write only while the line is in
    // this state.
    plan_.Edit();
}

void Tfrmbdcxmtz::edtxsjeExit()
{
    if (fillingPlan_ || plan_.GetState() == TClientDataSet::State::Browse)
        return;
    // A blank amount is stored as 0. Leaving the field also counts as finished input, so the save
    // button is enabled even if the amount is the same.
    if (ui->edtxsje->text().trimmed().isEmpty())
        ui->edtxsje->setText(QStringLiteral("0"));
    plan_.SetFieldValue(QStringLiteral("je"), ui->edtxsje->text().trimmed());
    ui->btn15->setEnabled(true);
}

void Tfrmbdcxmtz::dtp1Change()
{
    if (fillingPlan_ || plan_.GetState() == TClientDataSet::State::Browse)
        return;
    // Stored as one number in year, month, day order: 15 March 2024 becomes 20240315, the form
    // DBGridEh1CellClick reads back.
    plan_.SetFieldValue(QStringLiteral("fkrq"), ui->dtp1->date().toString(QStringLiteral("yyyyMMdd")).toInt());
    ui->btn15->setEnabled(true);
}

void Tfrmbdcxmtz::btn12Click()
{
    if (!loaded_) {
        ShowInfo(QStringLiteral("请先选择不动产项目！"));
        return;
    }
    if (rowValue("CSBJ").trimmed() != QLatin1String("0")) {
        ShowInfo(QStringLiteral("不动产项目未上传税务端确认！"));
        return;
    }
    // The line being edited is posted before a new one is appended, so its input is kept.
    if (plan_.GetState() != TClientDataSet::State::Browse)
        plan_.Post();
    try {
        AppendPlanLine(plan_, currentProjectRow_, lastPlanLineNo_ + 1, ui->edtxsje->text(), ui->dtp1->date());
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    ++lastPlanLineNo_;
    refreshPlanGrid();
    // Picks the new line as if clicked, which fills the editors and puts it in edit state. The
    // grid must already contain its row.
    DBGridEh1CellClick(plan_.RecNo() - 1);
    ui->btn15->setEnabled(true);
    // One new line at a time: adding is enabled again by saving, by cancelling or by opening the
    // plan page anew.
    ui->btn12->setEnabled(false);
}

void Tfrmbdcxmtz::btn13Click()
{
    // Drops the unfinished edit first, then the posted but unsaved changes. lastPlanLineNo_ is not
    // set back, so a number given to a cancelled line is not used again until the plan is
    // reloaded.
    if (plan_.GetState() != TClientDataSet::State::Browse)
        plan_.Cancel();
    plan_.CancelUpdates();
    refreshPlanGrid();
    ResetPlanEditor();
}

void Tfrmbdcxmtz::btn14Click()
{
    if (plan_.RecordCount() == 0)
        return;
    // Posts typed values before the toggle, so that amount and date changes of the line are kept
    // along with it.
    if (plan_.GetState() != TClientDataSet::State::Browse)
        plan_.Post();
    TogglePlanLine(plan_, QDate::currentDate());
    refreshPlanGrid();
    ui->btn15->setEnabled(true);
}

void Tfrmbdcxmtz::btn15Click()
{
    // Writes the plan through planQuery_ for the loaded project, apart from the form's general
    // save button. The returned text is shown unless it is empty.
    const QString message = SaveSalesPlan(planQuery_, plan_, currentProjectKey_);
    if (!message.isEmpty())
        ShowInfo(message);
    refreshPlanGrid();
    ui->btn15->setEnabled(false);
    ui->btn12->setEnabled(true);
    ui->btn14->setEnabled(false);
}
