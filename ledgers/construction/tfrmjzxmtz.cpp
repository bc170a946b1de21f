/*
 * Runs the construction project ledger: a project list beside tabs for details, sub-contracts,
 * invoices, levy lines and the payment plan. A click on the list reads the full record into
 * currentProjectRow_, fills the panels from it, then reloads the tabs by currentProjectKey_. The
 * list query stays open so that it can be repeated, while one tab query serves several readers in
 * turn, each finishing before the next. Levy and plan editing are passed on to TLevyTab and
 * LedgerPlanEditor. As a viewer inside a dialog, the widget loads nothing on show and waits for
 * OpenViewer.
 */
#include "tfrmjzxmtz.h"

#include <stdexcept>

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "datamodule.h"
#include "datasetgrid.h"
#include "dictionary.h"
#include "formopeners.h"
#include "gridrows.h"
#include "globals.h"
#include "ledgerhouses.h"
#include "levytab.h"
#include "messages.h"
#include "planeditor.h"
#include "projectledger.h"
#include "publicfunctions.h"
#include "servertime.h"
#include "tepdatetimepickerfornull.h"
#include "tfrmaddqy_auot.h"
#include "tfrmbdcxmdj.h"
#include "tfrmjzfppy.h"
#include "ui_tfrmjzxmtz.h"

// The destructor sets this back to null if it still points at the dying window, so it does not
// dangle after a close has freed it.
Tfrmjzxmtz *frmjzxmtz = nullptr;

namespace {

// The values are page positions in pgc1 and must follow the order of the tabs in the form. The
// plan tab comes last, so removing it in the viewer shifts no other index.
enum Tab { kInvestmentTab = 0, kContractorTab, kSubContractTab, kInvoiceTab, kLevyTab, kPlanTab };

using ledger::cell;
using ledger::named;
using ledger::selectByCode;
using ledger::showDate;

// The record arrives as one text with "|" between its parts; splitting it gives the list that
// named() searches by field name. Database errors pass through to the caller.
TDynamicString rowByKey(const char *table, const char *keyField, const QString &key)
{
    return SplitString(GetRowByKeys(QLatin1String(table), QLatin1String(keyField), key), QStringLiteral("|"));
}

void setColumns(QTableWidget *grid, const QStringList &titles, const QList<int> &widths)
{
    grid->setColumnCount(int(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    grid->verticalHeader()->setVisible(false);
    for (int c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(c, widths[c]);
}

// Shared by the invoice grid and its footer so that their columns line up; there is one width for
// each of the 11 titles.
const QList<int> kInvoiceWidths = {135, 60, 60, 135, 100, 100, 70, 60, 60, 70, 60};

}  // namespace

// The list and the tabs read over the select connection, the plan over the update connection. No
// project is loaded here: that waits for showEvent or OpenViewer.
Tfrmjzxmtz::Tfrmjzxmtz(QWidget *parent, bool viewer)
    : QWidget(parent), ui(new Ui::Tfrmjzxmtz), projectQuery_(&DM->mysqlsrvrSelect),
      tabQuery_(&DM->mysqlsrvrSelect), planQuery_(&DM->mysqlsrvrUpdate)
{
    ui->setupUi(this);
    viewer_ = viewer;
    if (viewer_) {
        // The dialog around the viewer is the window that closes and frees.
        ui->pgc1->removeTab(kPlanTab);
        // These controls are hidden, not deleted, and removeTab likewise keeps the plan page
        // alive. The connections and setEnabled calls further down therefore still have their
        // targets in the viewer.
        for (QWidget *w : {static_cast<QWidget *>(ui->edt1), static_cast<QWidget *>(ui->btn12),
                           static_cast<QWidget *>(ui->btn18), static_cast<QWidget *>(ui->btn9),
                           static_cast<QWidget *>(ui->btnadd), static_cast<QWidget *>(ui->btnsave),
                           static_cast<QWidget *>(ui->btncan), static_cast<QWidget *>(ui->lbl_cbbxmmb),
                           static_cast<QWidget *>(ui->cbbxmmb)})
            w->hide();
    } else {
        setAttribute(Qt::WA_DeleteOnClose);
    }
    // The editor works directly on the form's own widgets, so it can only be built after setupUi
    // has created them.
    plan_ = std::make_unique<LedgerPlanEditor>(LedgerPlanEditor::Controls{
        ui->DBGridEh1, ui->edt2, ui->DateTimePickerfkrq, ui->btn14, ui->btn15, ui->btn17});
    levy_ = new TLevyTab(LevyTabSettings::Construction(), ui->ts3);
    ui->layts3->addWidget(levy_);
    // A change on the levy tab turns saving back on after a newly shown project or a cancel has
    // turned it off.
    connect(levy_, &TLevyTab::Changed, this, [this] { ui->btnsave->setEnabled(true); });

    // The grid shows two of the loaded fields; JZXMNM stays in the data set, where a click looks
    // it up.
    ui->dbgrdhjzxmqk->Columns = {{QStringLiteral("JZXMMC"), QStringLiteral("项目名称"), {}, {}},
                                 {QStringLiteral("GCLX"), QStringLiteral("工程类型"), {}, {}}};
    ui->dbgrdhjzxmqk->SetDataSet(&projects_);
    ui->dbgrdhjzxmqk->setColumnWidth(0, 160);
    ui->dbgrdhjzxmqk->setColumnWidth(1, 80);
    setColumns(ui->dbgrdhgczbqk,
               {QStringLiteral("项目名称"), QStringLiteral("地税编码"), QStringLiteral("单位名称"),
                QStringLiteral("纳税人识别号"), QStringLiteral("工程合同价款"), QStringLiteral("分包标记"),
                QStringLiteral("项目状态")},
               {170, 70, 170, 80, 80, 80, 70});
    const QStringList invoiceTitles = {QStringLiteral("发票名称"),   QStringLiteral("发票代码"),
                                       QStringLiteral("发票号码"),   QStringLiteral("项目名称"),
                                       QStringLiteral("收款方信息"), QStringLiteral("付款方信息"),
                                       QStringLiteral("结算项目"),   QStringLiteral("开票时间"),
                                       QStringLiteral("开票金额"),   QStringLiteral("开票标记"),
                                       QStringLiteral("作废标记")};
    setColumns(ui->dbgrdhjzfpxx, invoiceTitles, kInvoiceWidths);
    setColumns(ui->dbgrdhjzfpxxFooter, invoiceTitles, kInvoiceWidths);
    TieFooterToGrid(ui->dbgrdhjzfpxx, ui->dbgrdhjzfpxxFooter);
    // The footer is a one-row table: the label stands in column 0, and showInvoiceLines puts the
    // total in column 8.
    ui->dbgrdhjzfpxxFooter->setRowCount(1);
    ui->dbgrdhjzfpxxFooter->setItem(0, 0, cell(QStringLiteral("合计")));

    // The panels only display; their lists stay as readable as enabled ones.
    for (QComboBox *c : findChildren<QComboBox *>())
        PaintComboText(c);

    connect(ui->btn12, &QPushButton::clicked, this, &Tfrmjzxmtz::btn12Click);
    connect(ui->edt1, &QLineEdit::returnPressed, this, &Tfrmjzxmtz::btn12Click);
    connect(ui->dbgrdhjzxmqk, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { dbgrdhjzxmqkCellClick(index.row()); });
    connect(ui->btn10, &QPushButton::clicked, this, &Tfrmjzxmtz::btn10Click);
    connect(ui->btn9, &QPushButton::clicked, this, &Tfrmjzxmtz::btn9Click);
    connect(ui->btn18, &QPushButton::clicked, this, &Tfrmjzxmtz::btn18Click);
    connect(ui->btnadd, &QPushButton::clicked, this, &Tfrmjzxmtz::levyAddClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &Tfrmjzxmtz::btnsaveClick);
    connect(ui->btncan, &QPushButton::clicked, this, &Tfrmjzxmtz::btncanClick);
    connect(ui->btnquit, &QPushButton::clicked, this, &Tfrmjzxmtz::btnquitClick);
    // Connected after the viewer's plan tab has gone, so that removal cannot start the tab
    // handling in a half-built window.
    connect(ui->pgc1, &QTabWidget::currentChanged, this, &Tfrmjzxmtz::tabChanged);
    connect(ui->DBGridEh1, &QTableWidget::cellClicked, this, [this](int row, int) { DBGridEh1CellClick(row); });
    connect(ui->edt2, &QLineEdit::editingFinished, this, &Tfrmjzxmtz::edt2Exit);
    ui->edt2->installEventFilter(this);
    connect(ui->DateTimePickerfkrq, &QDateEdit::dateChanged, this, &Tfrmjzxmtz::DateTimePickerfkrqChange);
    connect(ui->btn14, &QPushButton::clicked, this, &Tfrmjzxmtz::btn14Click);
    connect(ui->btn15, &QPushButton::clicked, this, &Tfrmjzxmtz::btn15Click);
    connect(ui->btn16, &QPushButton::clicked, this, &Tfrmjzxmtz::btn16Click);
    connect(ui->btn17, &QPushButton::clicked, this, &Tfrmjzxmtz::btn17Click);
    FormCreate();
}

Tfrmjzxmtz::~Tfrmjzxmtz()
{
    if (frmjzxmtz == this)
        frmjzxmtz = nullptr;
    // Frees only the structure of pointers; the widgets are children of this window and are
    // destroyed by QWidget.
    delete ui;
}

QWidget *Tfrmjzxmtz::Control(const char *name) const
{
    // Searches nested children too, and gives null when no widget has that object name.
    return findChild<QWidget *>(QLatin1String(name));
}

QString Tfrmjzxmtz::rowValue(const char *name) const
{
    // Reads the copy loaded at the last selection or save, not the database, so it can be called
    // often.
    return named(currentProjectRow_, name);
}

int Tfrmjzxmtz::LastPlanLineNo() const
{
    return plan_->LastLineNo();
}

TClientDataSet &Tfrmjzxmtz::PlanLines()
{
    return plan_->Lines();
}

void Tfrmjzxmtz::FormCreate()
{
    LoadMzhbjFilters();
    // Both buttons stay off until the levy tab is shown; a levy change also turns on btnsave.
    ui->btnsave->setEnabled(false);
    ui->btnadd->setEnabled(false);
}

bool Tfrmjzxmtz::eventFilter(QObject *watched, QEvent *event)
{
    // The plan amount takes a signed amount with at most two decimals.
    if (watched == ui->edt2 && event->type() == QEvent::KeyPress) {
        // Arrow keys have no text and Backspace is not printable, so both pass through. A
        // printable key that FilterMoneyKey answers with a null character is swallowed by
        // returning true.
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (!text.isEmpty() && text.at(0).isPrint() && FilterMoneyKey(ui->edt2, text.at(0)).isNull())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Tfrmjzxmtz::showEvent(QShowEvent *e)
{
    // The flag limits loading to the first show; without it, hiding and showing the window again
    // would reload the list and drop the selected project.
    QWidget::showEvent(e);
    // A viewer is opened by its dialog, once the caller's project is known.
    if (!shown_ && !viewer_) {
        shown_ = true;
        FormShow();
    }
}

void Tfrmjzxmtz::FormShow()
{
    ShowMaximizedChild(this);
    // The lists come before the projects because showing a project selects entries in them by
    // code.
    prepareLists();
    openProjects(QString());
    // currentChanged does not fire for the page that is already in front, so its set-up is started
    // by hand.
    showTab(ui->pgc1->currentIndex());
}

void Tfrmjzxmtz::OpenViewer(const QString &projectCode)
{
    shown_ = true;
    prepareLists();
    // No project asked for lists none.
    if (projectCode.isEmpty())
        return;
    openProjects(projectCode);
    // With a key the list holds at most that one project, so row 0 is it. If the project does not
    // qualify, the list is empty, the click handler rejects the row and the panels stay blank.
    dbgrdhjzxmqkCellClick(0);
}

// The invoice parties and the panels' lists, with no project shown.
void Tfrmjzxmtz::prepareLists()
{
    try {
        // Read once and kept for each later project. If the read fails, the window still opens,
        // with the party columns blank.
        InvoicePartyList = ReadInvoiceParties(tabQuery_);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    FillPanelLists();
    levy_->FillLists();
    // Must follow the filling of the lists, since it selects the default status by its text.
    enterEmptyMode();
}

// The project list: one project, or all for an empty code.
void Tfrmjzxmtz::openProjects(const QString &projectCode)
{
    try {
        // The rows are copied into projects_, which the grid shows, and the query is left open
        // with its SQL and parameter for reopenProjects.
        OpenConstructionProjects(projectQuery_, projectCode);
        projects_.LoadFrom(projectQuery_);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    ui->dbgrdhjzxmqk->Refresh();
}

void Tfrmjzxmtz::enterEmptyMode()
{
    currentProjectRow_.clear();
    currentProjectKey_.clear();
    // Mode 1 means no project is shown, 2 that one is, and 3 that a levy line has been added.
    // btncanClick refills the panels only outside mode 1.
    ledgerMode_ = 1;
    ClearProjectPanels();
    ComboSelectText(ui->cbbxmzt, QStringLiteral("正常"));
    // Each list of names has a twin list of codes in the same order, so both must stand at the
    // same index.
    ui->cbbxmztBM->setCurrentIndex(ui->cbbxmzt->currentIndex());
    ui->btnsave->setEnabled(false);
}

void Tfrmjzxmtz::FillPanelLists()
{
    const QString xmlb = QStringLiteral("BM_XMLB");
    try {
        // The construction and investment panels have separate lists of uses drawn from the same
        // tables, told apart by the category code. A database error in this block skips the rest
        // of the block, while the table of lists below is still worked through.
        FillCodeNameCombosJoin(QStringLiteral("BM_XMYT"), QStringLiteral("XMYT"), QStringLiteral("XMYTBM"),
                               QStringLiteral("XMLBBM"), xmlb, QStringLiteral("XMLBBM"), QStringLiteral("XMLBDM"),
                               QStringLiteral("200"), ui->cbbxmyt, ui->cbbxmytBM, false);
        FillCodeNameCombosJoin(QStringLiteral("BM_XMYT"), QStringLiteral("XMYT"), QStringLiteral("XMYTBM"),
                               QStringLiteral("XMLBBM"), xmlb, QStringLiteral("XMLBBM"), QStringLiteral("XMLBDM"),
                               QStringLiteral("300"), ui->cbbjsxmyt, ui->cbbjsxmytBM, false);
        FillProjectTypeCombos(ui->cbbxmlx, ui->cbbxmlxBM, 2000);
        FillProjectTypeCombos(ui->cbbjsxmlx, ui->cbbjsxmlxBM, 3000);
        FillCodeNameCombosJoin(QStringLiteral("BDC_SPDW"), QStringLiteral("DWMC"), QStringLiteral("DWBM"),
                               QStringLiteral("DWLXBM"), QStringLiteral("BM_SPDWLX"), QStringLiteral("SPDWLXDM"),
                               QStringLiteral("SPDWLXBM"), QStringLiteral("5"), ui->cbbsgxkz, ui->cbbsgxkzBM, true);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // BM_XMZT is loaded twice because a construction project and its investment project each show
    // a status of their own.
    const struct {
        const char *table, *name, *code, *where;
        QComboBox *names, *codes;
    } lists[] = {
        {"BM_CBFS", "CBFS", "CBFSBM", "", ui->cbbcbfs, ui->cbbcbfsBM},
        {"BM_GCLX", "GCLX", "GCLXBM", "", ui->cbbgclx, ui->cbbgclxBM},
        {"BM_XMZT", "XMZT", "XMZTBM", "", ui->cbbxmzt, ui->cbbxmztBM},
        {"BM_XMZT", "XMZT", "XMZTBM", "", ui->cbbjsxmzt, ui->cbbjsxmztBM},
        {"BM_BDS_JSFS", "JSFS", "JSFSBM", "", ui->cbbjsfs, ui->cbbjsfsBM},
        {"BDC_XMMBDYB", "XMMB", "XMMBBM", "where QYBJ=1", ui->cbbxmmb, ui->cbbxmmbBM},
    };
    for (const auto &l : lists) {
        if (viewer_ && l.names == ui->cbbxmmb)
            continue;  // the viewer has no tax template
        FillCodeNameCombos(QLatin1String(l.table), QLatin1String(l.name), QLatin1String(l.code),
                           QLatin1String(l.code), l.names, l.codes, false, QLatin1String(l.where));
    }
}

// ---- Project list and panels ------------------------------------------------------

void Tfrmjzxmtz::btn12Click()
{
    try {
        // Only the list changes: the project in the panels stays, even if it is not among the
        // hits. The search also becomes the query that reopenProjects repeats after a save.
        SearchConstructionProjects(projectQuery_, ui->edt1->text());
        projects_.LoadFrom(projectQuery_);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    ui->dbgrdhjzxmqk->Refresh();
}

void Tfrmjzxmtz::putListOn(const QString &key)
{
    // Records count from 1, unlike grid rows. If the key is not in the list, the current record is
    // left where it is.
    for (int r = 1; r <= projects_.RecordCount(); ++r)
        if (projects_.RowFieldValue(r, QStringLiteral("JZXMNM")).toString() == key) {
            projects_.SetRecNo(r);
            break;
        }
    ui->dbgrdhjzxmqk->Refresh();
}

void Tfrmjzxmtz::dbgrdhjzxmqkCellClick(int row)
{
    // Grid rows count from 0, so row 0 is record 1; a click outside the loaded rows is ignored.
    if (row < 0 || row >= projects_.RecordCount())
        return;
    const QString key = projects_.RowFieldValue(row + 1, QStringLiteral("JZXMNM")).toString();
    // Clicking the project already shown does nothing, which keeps its unsaved entries from being
    // reloaded.
    if (key == currentProjectKey_)
        return;
    if (ui->pgc1->currentIndex() == kLevyTab) {
        // Moving the focus makes a field still being typed in finish its edit before ConfirmLeave
        // looks for pending changes. The viewer has this button hidden, so it cannot take the
        // focus there.
        if (!viewer_)
            ui->btncan->setFocus();
        if (!levy_->ConfirmLeave()) {
            // The grid has already moved to the clicked row, so a refused change must put it back
            // on the project still shown.
            putListOn(currentProjectKey_);
            return;
        }
    }
    try {
        // Read before anything is cleared: if it fails, the old project stays complete on screen
        // and in memory.
        currentProjectRow_ = rowByKey("BDC_JZXMDJB", "JZXMNM", key);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    projects_.SetRecNo(row + 1);
    // Clearing comes first because ShowProject leaves some fields alone, for example the
    // investment panel when there is no investment project.
    ClearProjectPanels();
    ShowProject();
    // ShowProject has just set currentProjectKey_, so the plan must load after it. The viewer has
    // no plan tab to fill.
    if (!viewer_)
        LoadPlanLines(currentProjectKey_);
    ledgerMode_ = 2;
    ui->btnsave->setEnabled(false);
}

void Tfrmjzxmtz::ClearProjectPanels()
{
    for (QWidget *panel : {static_cast<QWidget *>(ui->pnl7), static_cast<QWidget *>(ui->grpjsxm),
                           static_cast<QWidget *>(ui->grpsgdw)}) {
        // Date boxes and editable combo boxes contain line edits of their own. Those are skipped
        // here, as clearing them would blank the text without changing the value behind it.
        for (QLineEdit *e : panel->findChildren<QLineEdit *>())
            if (!qobject_cast<QComboBox *>(e->parentWidget()) && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
                e->clear();
        for (TepDateTimePickerForNull *d : panel->findChildren<TepDateTimePickerForNull *>()) {
            // The unchecked box is what marks the date as absent; today is only where the picker
            // starts once it is checked.
            d->setDate(QDate::currentDate());
            d->setChecked(false);
        }
        for (QComboBox *c : panel->findChildren<QComboBox *>())
            c->setCurrentIndex(-1);
    }
    // These three number fields show 0 when empty; they are set after the loop so that clearing
    // cannot wipe them.
    for (QLineEdit *e : {ui->edtxmys, ui->edtjzmj, ui->edtjggcjk})
        e->setText(QStringLiteral("0"));
}

void Tfrmjzxmtz::ShowProject()
{
    // Set first, because the comparison with the prime contract below and the reload at the end
    // both use it.
    currentProjectKey_ = rowValue("JZXMNM");
    ui->edtjzxmmc->setText(rowValue("JZXMMC"));
    ui->edtdz->setText(rowValue("DZ"));
    ui->edtxmys->setText(rowValue("XMYS"));
    ui->edtjzmj->setText(rowValue("JZMJ"));
    ui->edtgcjshzwh->setText(rowValue("GCJSHZWH"));
    ui->edtjggcjk->setText(rowValue("JGGCJK"));
    showDate(ui->dtpkgsj, rowValue("KGSJ"));
    showDate(ui->dtpjgsj, rowValue("JGSJ"));
    selectByCode(ui->cbbxmyt, ui->cbbxmytBM, rowValue("XMYTBM"));
    selectByCode(ui->cbbcbfs, ui->cbbcbfsBM, rowValue("CBFSBM"));
    selectByCode(ui->cbbgclx, ui->cbbgclxBM, rowValue("GCLXBM"));
    selectByCode(ui->cbbxmzt, ui->cbbxmztBM, rowValue("XMZTBM"));
    selectByCode(ui->cbbxmlx, ui->cbbxmlxBM, rowValue("XMLXBM"));
    selectByCode(ui->cbbjsfs, ui->cbbjsfsBM, rowValue("JSFSBM"));
    selectByCode(ui->cbbxmmb, ui->cbbxmmbBM, rowValue("XMMBBM"));
    try {
        // ShowContractor also selects a permit authority, taken from the enterprise. It must run
        // before the project's own DWBM_SGXKZ is selected, so that the project has the last word.
        ShowContractor(rowValue("QYNM_SGDW"));
        ui->edtwjzhm->setText(rowValue("WJZHM"));
        ui->edtsgzbh->setText(rowValue("SGZBH"));
        ui->edtwjzffdw->setText(rowValue("WJZFFDW"));
        selectByCode(ui->cbbsgxkz, ui->cbbsgxkzBM, rowValue("DWBM_SGXKZ"));

        const QString builder = rowValue("QYNM_JSDW");
        const QString investment = rowValue("JSXMNM");
        ui->edtjsdw->clear();
        // The builder is looked up here only without an investment project. With one,
        // ShowInvestmentProject fills the same field from that project's builder.
        if (!builder.isEmpty() && investment.isEmpty())
            ui->edtjsdw->setText(named(rowByKey("BDC_SWDJZB", "QYNM", builder), "QYMC"));
        if (!investment.isEmpty())
            ShowInvestmentProject(investment);

        const QString parent = rowValue("JZXMNM_SJ");
        ui->edtsjjzxm->setText(parent.isEmpty() ? QString() : named(rowByKey("BDC_JZXMDJB", "JZXMNM", parent), "JZXMMC"));
        // A project can name itself as its prime contract. Key 12 with prime 12 shows its own name
        // without another read, prime 7 reads the name from record 7, and no prime clears the
        // field.
        const QString prime = rowValue("JZXMNM_ZBGC");
        if (prime.isEmpty())
            ui->edtzjzxm->clear();
        else if (prime == currentProjectKey_)
            ui->edtzjzxm->setText(rowValue("JZXMMC"));
        else
            ui->edtzjzxm->setText(named(rowByKey("BDC_JZXMDJB", "JZXMNM", prime), "JZXMMC"));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // Runs btn10Click even when a lookup above has failed. A disabled button ignores click(), so
    // btn10 must stay enabled or the tabs would keep the previous project's rows.
    ui->btn10->click();
}

void Tfrmjzxmtz::ShowContractor(const QString &key)
{
    const TDynamicString row = rowByKey("BDC_SWDJZB", "QYNM", key);
    // With no enterprise found, the fields stay as ClearProjectPanels left them.
    if (row.isEmpty())
        return;
    ui->edtsgdw->setText(named(row, "QYMC"));
    ui->edtczfpbm->setText(named(row, "CZFPBM"));
    ui->edtsgqymc->setText(named(row, "QYMC"));
    ui->edtsgqyid->setText(named(row, "QYID"));
    ui->edtsgnsrsbh->setText(named(row, "NSRSBH"));
    ui->edtsgqydz->setText(named(row, "DZ"));
    selectByCode(ui->cbbsgxkz, ui->cbbsgxkzBM, named(row, "DWBM_SGXKZ"));
}

void Tfrmjzxmtz::ShowInvestmentProject(const QString &key)
{
    const TDynamicString row = rowByKey("BDC_JSXMDJB", "JSXMNM", key);
    if (row.isEmpty())
        return;
    auto v = [&row](const char *name) { return named(row, name); };
    ui->edtcsjsxm->setText(v("JSXMMC"));
    ui->edtjsxmmc->setText(v("JSXMMC"));
    ui->edtpzwh->setText(v("PZWH"));
    const QString approver = v("DWBM_PZDW");
    // The record holds only the approving office's code, so the name takes a second read, skipped
    // when there is no code.
    ui->edtpzdw->setText(approver.isEmpty() ? QString()
                                            : named(rowByKey("BDC_SPDW", "DWBM", approver), "DWMC"));
    ui->edtsgdz->setText(v("SGDZ"));
    ui->edtzxmys->setText(v("ZXMYS"));
    ui->edtjsjzmj->setText(v("JZMJ"));
    ui->edtzxmjs->setText(v("ZXMJS"));
    ui->edtjsdwlxr->setText(v("JSDWLXR"));
    ui->edtjsdwlxdh->setText(v("JSDWLXDH"));
    showDate(ui->dtppzrq, v("PZRQ"));
    showDate(ui->dtpjskgsj, v("KGSJ"));
    showDate(ui->dtpjhjgsj, v("JHJGSJ"));
    selectByCode(ui->cbbjsxmzt, ui->cbbjsxmztBM, v("XMZTBM"));
    selectByCode(ui->cbbjsxmlx, ui->cbbjsxmlxBM, v("XMLXBM"));
    selectByCode(ui->cbbjsxmyt, ui->cbbjsxmytBM, v("XMYTBM"));
    const TDynamicString builder = rowByKey("BDC_SWDJZB", "QYNM", v("QYNM_JSDW"));
    ui->edtjsqyid->setText(named(builder, "QYID"));
    ui->edtjsqymc->setText(named(builder, "QYMC"));
    ui->edtjsnsrsbh->setText(named(builder, "NSRSBH"));
    // Also fills the builder field on the construction panel, which ShowProject leaves blank when
    // an investment project exists.
    ui->edtjsdw->setText(named(builder, "QYMC"));
}

// ---- Sub-contracts and invoices ------------------------------------------------------

void Tfrmjzxmtz::btn10Click()
{
    try {
        // The order matters because the steps share tabQuery_: the sub-contracts are shown and
        // closed before the total is read, and the total is read before the invoice lines are
        // opened. The total must also be in invoiceTotal_ before showInvoiceLines writes the
        // footer. An error skips the steps after it.
        OpenSubContracts(tabQuery_, currentProjectKey_);
        showSubContracts();
        levy_->SetProject(currentProjectKey_, currentProjectRow_);
        invoiceTotal_ = ReadInvoiceTotal(tabQuery_, currentProjectKey_);
        OpenConstructionInvoiceLines(tabQuery_, currentProjectKey_);
        showInvoiceLines();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

void Tfrmjzxmtz::showSubContracts()
{
    QTableWidget *grid = ui->dbgrdhgczbqk;
    // Dropping the old rows keeps a reload from appending to them; the column titles stay.
    grid->setRowCount(0);
    for (tabQuery_.First(); !tabQuery_.Eof(); tabQuery_.Next()) {
        const int r = grid->rowCount();
        grid->insertRow(r);
        auto v = [this](const char *name) { return tabQuery_.FieldByName(QLatin1String(name)).AsString(); };
        grid->setItem(r, 0, cell(v("JZXMMC")));
        grid->setItem(r, 1, cell(v("QYID"), Qt::AlignCenter));
        grid->setItem(r, 2, cell(v("QYMC")));
        grid->setItem(r, 3, cell(v("NSRSBH"), Qt::AlignCenter));
        grid->setItem(r, 4, cell(v("XMYS"), Qt::AlignRight | Qt::AlignVCenter));
        grid->setItem(r, 5, cell(v("GCLX"), Qt::AlignCenter));
        grid->setItem(r, 6, cell(v("XMZT"), Qt::AlignCenter));
    }
    // Releases the shared query for the next reader in btn10Click.
    tabQuery_.Close();
    WidenColumnsToContents(grid);
}

void Tfrmjzxmtz::showInvoiceLines()
{
    QTableWidget *grid = ui->dbgrdhjzfpxx;
    grid->setRowCount(0);
    for (tabQuery_.First(); !tabQuery_.Eof(); tabQuery_.Next()) {
        const int r = grid->rowCount();
        grid->insertRow(r);
        auto v = [this](const char *name) { return tabQuery_.FieldByName(QLatin1String(name)).AsString(); };
        // An invoice without recorded parties gives two blank cells; value() returns an empty
        // entry and adds nothing to the map.
        const InvoiceParties parties = InvoicePartyList.value(InvoicePartyKey(v("FPHM"), v("FPBM"), v("ZGBM")));
        grid->setItem(r, 0, cell(v("PJMC")));
        grid->setItem(r, 1, cell(v("PJDM")));
        grid->setItem(r, 2, cell(v("FPHM"), Qt::AlignCenter));
        grid->setItem(r, 3, cell(v("JZXMMC")));
        grid->setItem(r, 4, cell(parties.payees));
        grid->setItem(r, 5, cell(parties.payers));
        grid->setItem(r, 6, cell(v("JSXM"), Qt::AlignCenter));
        grid->setItem(r, 7, cell(LedgerDateText(v("CZRQ")), Qt::AlignCenter));
        grid->setItem(r, 8, cell(PlanAmountText(v("JE")), Qt::AlignRight | Qt::AlignVCenter));
        grid->setItem(r, 9, cell(IssueKindText(v("KPBJ"))));
        grid->setItem(r, 10, cell(v("ZFBJ"), Qt::AlignCenter));
    }
    tabQuery_.Close();
    // The total comes from its own query and not from adding up the rows; column 8 is the amount
    // column. setItem replaces the previous project's total.
    ui->dbgrdhjzfpxxFooter->setItem(0, 8, cell(InvoiceTotalText(invoiceTotal_), Qt::AlignRight | Qt::AlignVCenter));
    WidenColumnsToContents(grid);
}

void Tfrmjzxmtz::btn9Click()
{
    // States 2 and 1 each stop with their own message; any other value, including blank when no
    // project is chosen, goes on.
    const QString csbj = rowValue("CSBJ").trimmed();
    if (csbj == QLatin1String("2")) {
        ShowWarning(QStringLiteral("建筑项目未上传税务端确认，不能补录！"));
        return;
    }
    if (csbj == QLatin1String("1")) {
        ShowWarning(QStringLiteral("建筑项目已上传税务端确认，请先下载再做发票补录！"));
        return;
    }
    const FormOpener *opener = FindFormOpener(QStringLiteral("Tfrmjzfppy"));
    // The opener creates a plain widget. The cast gives null if there is no opener or it makes
    // another class, and the user is then told the form is not available.
    auto *form = opener ? qobject_cast<Tfrmjzfppy *>(opener->create(nullptr)) : nullptr;
    if (!form) {
        ShowWarning(FormNotAvailableText(QStringLiteral("Tfrmjzfppy"), ui->btn9->text()));
        return;
    }
    // These must be set before exec(), which does not return until the dialog is closed.
    form->InvoiceNo = QStringLiteral("0");
    form->InvoiceKind = QStringLiteral("0");
    form->InvoiceSeries = QStringLiteral("0");
    form->ModifyMode = false;
    form->EntryMode = true;
    form->exec();
}

void Tfrmjzxmtz::btn18Click()
{
    // Created on the first click and kept, so later clicks show the same dialog again.
    if (!frmaddqy_auot)
        frmaddqy_auot = new Tfrmaddqy_auot;
    frmaddqy_auot->exec();
}

// ---- Save, cancel, tabs ------------------------------------------------------------

bool Tfrmjzxmtz::requiredFieldsFilled()
{
    // Checked in this order, and the first empty field ends the check, so the user sees one
    // message at a time.
    const struct {
        QLabel *label;
        QWidget *box;
    } required[] = {{ui->lbl_edtjzxmmc, ui->edtjzxmmc}, {ui->lbl_edtdz, ui->edtdz},     {ui->lbl_cbbxmyt, ui->cbbxmyt},
                    {ui->lbl_dtpjgsj, ui->dtpjgsj},     {ui->lbl_edtxmys, ui->edtxmys}, {ui->lbl_edtjzmj, ui->edtjzmj},
                    {ui->lbl_cbbcbfs, ui->cbbcbfs},     {ui->lbl_edtsgdw, ui->edtsgdw}, {ui->lbl_cbbgclx, ui->cbbgclx},
                    {ui->lbl_cbbxmlx, ui->cbbxmlx},     {ui->lbl_cbbjsfs, ui->cbbjsfs}, {ui->lbl_cbbxmmb, ui->cbbxmmb}};
    for (const auto &r : required) {
        if (ControlHasValue(r.box))
            continue;
        const QString caption = r.label->text();
        // The caption is cut at its asterisk: "工程地址*：" gives "工程地址不能为空！". Without an asterisk,
        // indexOf gives -1 and left(-1) keeps the whole caption.
        ShowWarning(caption.left(caption.indexOf(QLatin1Char('*'))) + QStringLiteral("不能为空！"));
        if (r.box->isEnabled() && r.box->isVisible())
            r.box->setFocus();
        return false;
    }
    return true;
}

void Tfrmjzxmtz::btnsaveClick()
{
    if (!requiredFieldsFilled())
        return;
    // Equal dates pass; only a completion before the start is refused.
    if (ui->dtpjgsj->date() < ui->dtpkgsj->date()) {
        ShowWarning(QStringLiteral("竣工时间不能小于开工时间！"));
        return;
    }
    // Records the levy save did not write stay pending: the click never
    // reports a save it did not make.
    if (!saveLevy())
        return;
    if (!ConfirmYesNo(QStringLiteral("是否确认保存数据?")))
        return;
    try {
        // Takes the record afresh, and the levy tab is then given the new copy in place of the one
        // it got at selection. If the read fails, the old copy stays and the click ends here.
        currentProjectRow_ = rowByKey("BDC_JZXMDJB", "JZXMNM", currentProjectKey_);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    levy_->SetProjectRow(currentProjectRow_);
    ShowInfo(QStringLiteral("保存成功！"));
    reopenProjects();
    ui->btnsave->setEnabled(false);
}

void Tfrmjzxmtz::reopenProjects()
{
    try {
        // Runs the last SQL again with its parameters, so a search result stays a search result.
        // Loading can move the current record, hence the return to the shown project.
        projectQuery_.Close();
        projectQuery_.Open();
        projects_.LoadFrom(projectQuery_);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    putListOn(currentProjectKey_);
}

void Tfrmjzxmtz::btncanClick()
{
    // If the levy tab does not go through with its own cancel, the panels are left alone as well.
    if (ui->pgc1->currentIndex() == kLevyTab && !levy_->CancelClick())
        return;
    ClearProjectPanels();
    // Refills from the record in memory, which undoes what was typed without reading the project
    // again. In mode 1 the panels stay blank.
    if (!currentProjectRow_.isEmpty() && ledgerMode_ != 1)
        ShowProject();
    ui->btnsave->setEnabled(false);
}

void Tfrmjzxmtz::btnquitClick()
{
    // In the viewer this widget is a child, and closing it would only hide it inside its dialog;
    // window() is the dialog itself.
    if (viewer_)
        window()->close();
    else
        close();
}

bool Tfrmjzxmtz::pgc1Changing(int from)
{
    // Leaving any other tab is free; only the levy tab can hold the user back.
    if (from != kLevyTab)
        return true;
    if (!viewer_)
        ui->btncan->setFocus();
    if (!levy_->ConfirmLeave())
        return false;
    // Saving and adding belong to the levy tab, so they go off once it has been left.
    ui->btnsave->setEnabled(false);
    ui->btnadd->setEnabled(false);
    return true;
}

void Tfrmjzxmtz::tabChanged(int index)
{
    if (switchingTab_)
        return;
    // Qt reports the change after it has happened, so a refusal has to switch back. Going from tab
    // 4 to 5 and being refused sets the page to 4 again, with signals blocked so that this does
    // not call the handler once more. currentTab_ holds the last accepted page.
    if (!pgc1Changing(currentTab_)) {
        const QSignalBlocker block(ui->pgc1);
        ui->pgc1->setCurrentIndex(currentTab_);
        return;
    }
    currentTab_ = index;
    showTab(index);
}

void Tfrmjzxmtz::showTab(int index)
{
    // Runs when the window opens and after each accepted switch; the other tabs need no
    // preparation.
    if (index == kLevyTab) {
        levy_->TabShown();
        ui->btnsave->setEnabled(true);
        ui->btnadd->setEnabled(true);
    } else if (index == kPlanTab) {
        ResetPlanEditor();
    }
}

// ---- Levy tab ---------------------------------------------------------------------------

bool Tfrmjzxmtz::saveLevy()
{
    // True lets btnsaveClick go on to the project itself, which is the case when there is no levy
    // work to do.
    if (ui->pgc1->currentIndex() != kLevyTab)
        return true;
    switch (levy_->SaveLevyLines()) {
    case LevySave::Nothing:
        return true;
    // A levy save ends the click too: its success has just been reported, and going on would ask
    // for a second confirmation.
    case LevySave::Saved:
        ShowInfo(QStringLiteral("保存成功！"));
        return false;
    default:
        // Declined, incomplete or refused: the lines stay pending and the
        // click reports no save it did not make.
        return false;
    }
}

void Tfrmjzxmtz::levyAddClick()
{
    // The mode changes only if a line was really added; a refused add leaves it as it was.
    if (ui->pgc1->currentIndex() == kLevyTab && levy_->btnaddClick())
        ledgerMode_ = 3;
}

// ---- Payment plan ---------------------------------------------------------------------

void Tfrmjzxmtz::LoadPlanLines(const QString &key)
{
    try {
        // An error is only reported: the project stays selected, and its panels are already filled
        // by then.
        plan_->Load(planQuery_, key);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

void Tfrmjzxmtz::ResetPlanEditor()
{
    plan_->Reset();
}

void Tfrmjzxmtz::DBGridEh1CellClick(int row)
{
    // The plan handlers only pass their events on; the lines and the rules for editing them live
    // in the editor.
    plan_->LineClick(row);
}

void Tfrmjzxmtz::edt2Exit()
{
    plan_->AmountExit();
}

void Tfrmjzxmtz::DateTimePickerfkrqChange()
{
    plan_->DateChange();
}

void Tfrmjzxmtz::btn14Click()
{
    if (currentProjectKey_.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择建筑项目！"));
        return;
    }
    // Only state 0 may get a plan line. A blank state is refused here, whereas btn9Click lets it
    // through.
    if (rowValue("CSBJ").trimmed() != QLatin1String("0")) {
        ShowInfo(QStringLiteral("建筑项目未上传税务端确认！"));
        return;
    }
    // Stricter than the key filter on the same field, which accepts decimals: 100.5 can be typed
    // but not added as a new line.
    if (!IsWholeAmount(ui->edt2->text())) {
        ShowInfo(QStringLiteral("请输入有效的金额！"));
        return;
    }
    try {
        // Only the project key and its XMLBBM are given here; the other three values are handed
        // over empty.
        plan_->Append({currentProjectKey_, rowValue("XMLBBM"), {}, {}, {}});
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

void Tfrmjzxmtz::btn15Click()
{
    plan_->Toggle();
}

void Tfrmjzxmtz::btn16Click()
{
    plan_->Cancel();
}

void Tfrmjzxmtz::btn17Click()
{
    // The editor answers with the text to show the user; an empty answer means there is nothing to
    // report.
    const QString message = plan_->Save(planQuery_, currentProjectKey_);
    if (!message.isEmpty())
        ShowInfo(message);
}
