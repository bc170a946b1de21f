/*
 * Registers real-estate projects: one project's data with its developer and land, its houses, its
 * works and invoices, and its sales plan. CurrentRow holds the project's row and CurrentKey its
 * BDCXMNM; EditMode 1 means insert and 2 update, and LandKey is filled once a land link is stored.
 * A pick runs through ProjectChosen and ShowProject, and btn1Click then reloads the dependent
 * lists. Saving writes the project first and the houses after it. Routines that fill the fields
 * lower guard_, so that only the user's input sets Modified.
 */
#include "tfrmbdcxmdj.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "datamodule.h"
#include "dictionary.h"
#include "enterprisefields.h"
#include "formopeners.h"
#include "gridcells.h"
#include "housestab.h"
#include "messages.h"
#include "money.h"
#include "projectpanel.h"
#include "publicfunctions.h"
#include "registrationforms.h"
#include "salesplan.h"
#include "selectlist.h"
#include "servertime.h"
#include "sysparams.h"
#include "tepdatetimepickerfornull.h"
#include "tfrmdzbmxz.h"
#include "tfrmselect.h"
#include "ui_tfrmbdcxmdj.h"

Tfrmbdcxmdj *Frmbdcxmdj = nullptr;

namespace {

const QString kAbandon = QStringLiteral("是否放弃修改!");
const QString kSaved = QStringLiteral("保存成功！");
const QString kNoDateText = QStringLiteral("99991231");

// Which of the project tab's lists show names of a code list.
void selectByCode(QComboBox *nameCombo, QComboBox *codeCombo, const QString &code)
{
    // The two combos hold names and codes in the same order, so one index serves both: a code
    // found at index 3 selects the name at index 3. An empty code is turned into -1 here, and
    // findText gives -1 for an unknown one; either way both combos end up without a selection.
    const int index = code.isEmpty() ? -1 : codeCombo->findText(code);
    nameCombo->setCurrentIndex(index);
    codeCombo->setCurrentIndex(index);
}

// The drop-down list as wide as its widest text plus 15 pixels, never
// narrower than the box.
void fitDropDown(QComboBox *combo)
{
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = qMax(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    // A box of 120 pixels with a widest text of 180 gets a list of 195; with a widest text of 90
    // the list stays at 120.
    combo->view()->setMinimumWidth(qMax(combo->width(), widest + 15));
}

std::optional<QDate> dateOf(const TepDateTimePickerForNull *box)
{
    // An unticked box means no date, whatever day it still holds, so date() alone must not be read
    // as the value.
    return box->isChecked() ? std::optional<QDate>(box->date()) : std::nullopt;
}

void showDate(TepDateTimePickerForNull *box, const QString &value)
{
    try {
        SetNullDatePicker(box, value);
    } catch (const std::invalid_argument &) {
        // A value that SetNullDatePicker rejects is shown as no date: the box holds today but
        // stays unticked, and the rest of the project can still be loaded.
        box->setDate(QDate::currentDate());
        box->setChecked(false);
    }
}

}  // namespace

QString PlanAmountText(const QString &amount)
{
    // Traced for 1234567.5: whole is 1234567, the fraction 5 is padded to 50, and the result is
    // 1,234,567.50.
    const QString text = Money::parseOrZero(amount).roundedToCents().toText();
    // The sign is taken off before grouping. Left on, -123456 would have seven characters and get
    // a comma right behind the minus.
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString digits = negative ? text.mid(1) : text;
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? digits : digits.left(dot);
    QString fraction = dot < 0 ? QString() : digits.mid(dot + 1);
    fraction = fraction.leftJustified(2, QLatin1Char('0')).left(2);
    // Works from the right, so an insertion does not shift the places still to come: 1234567 gets
    // its commas at 4 and then at 1. The bound i > 0 keeps a number such as 123456 from starting
    // with a comma.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + fraction;
}

Tfrmbdcxmdj::Tfrmbdcxmdj(QWidget *parent)
    : RegistrationForm(parent), ui(new Ui::Tfrmbdcxmdj), qryDz_(&DM->mysqlsrvrSelect), qryFclx_(&DM->mysqlsrvrSelect),
      planQuery_(&DM->mysqlsrvrUpdate)
{
    ui->setupUi(this);
    saveButton_ = ui->btnsave;
    setAttribute(Qt::WA_DeleteOnClose);
    // The houses tab brings its own grid, panel and filter; the form's button
    // bar drives it while its page is shown.
    houses_ = new THousesTab(ui->ts2);
    ui->layts2->setContentsMargins(0, 0, 0, 0);
    ui->layts2->addWidget(houses_);
    connect(houses_, &THousesTab::SaveEnabledChanged, ui->btnsave, &QWidget::setEnabled);
    connect(ui->btnfcdc, &QPushButton::clicked, houses_, &THousesTab::btnfcdcClick);
    // The page is hidden rather than removed, so the indexes of the other pages do not move.
    ui->pgc1->setTabVisible(ui->pgc1->indexOf(ui->ts4), false);
    connect(ui->btnadd, &QPushButton::clicked, this, &Tfrmbdcxmdj::btnaddClick);
    connect(ui->btncan, &QPushButton::clicked, this, &Tfrmbdcxmdj::btncanClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &Tfrmbdcxmdj::btnsaveClick);
    connect(ui->btndelete, &QPushButton::clicked, this, &Tfrmbdcxmdj::btndeleteClick);
    connect(ui->Button1, &QPushButton::clicked, this, &Tfrmbdcxmdj::Button1Click);
    connect(ui->btnquit, &QPushButton::clicked, this, &Tfrmbdcxmdj::btnquitClick);
    connect(ui->btn1, &QPushButton::clicked, this, &Tfrmbdcxmdj::btn1Click);
    connect(ui->btn7, &QToolButton::clicked, this, &Tfrmbdcxmdj::btn7Click);
    connect(ui->btn6, &QToolButton::clicked, this, &Tfrmbdcxmdj::btn6Click);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &Tfrmbdcxmdj::SpeedButton3Click);
    connect(ui->btn8, &QToolButton::clicked, this, &Tfrmbdcxmdj::btn8Click);
    connect(ui->SpeedButton4, &QToolButton::clicked, this, &Tfrmbdcxmdj::SpeedButton4Click);
    connect(ui->chk1, &QCheckBox::clicked, this, &Tfrmbdcxmdj::chk1Click);
    connect(ui->Button3, &QPushButton::clicked, this, &Tfrmbdcxmdj::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &Tfrmbdcxmdj::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &Tfrmbdcxmdj::Button5Click);
    connect(ui->Button6, &QPushButton::clicked, this, &Tfrmbdcxmdj::Button6Click);
    connect(ui->DBGridEh1, &QTableWidget::cellClicked, this, [this](int row, int) { DBGridEh1CellClick(row); });
    connect(ui->DateTimePicker1, &QDateEdit::dateChanged, this, &Tfrmbdcxmdj::DateTimePicker1Change);
    connect(ui->pgc1, &QTabWidget::currentChanged, this, &Tfrmbdcxmdj::tabChanged);

    // Combo boxes and date boxes contain a line edit of their own, which findChildren returns as
    // well. Those are skipped, because the loops below connect the outer widgets through their own
    // signals.
    for (QLineEdit *e : ui->pnlxm->findChildren<QLineEdit *>()) {
        if (qobject_cast<QComboBox *>(e->parentWidget()) || qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
            continue;
        connect(e, &QLineEdit::textChanged, this, &Tfrmbdcxmdj::edtxmmcChange);
        e->installEventFilter(this);
    }
    for (QComboBox *c : ui->pnlxm->findChildren<QComboBox *>()) {
        connect(c, &QComboBox::currentIndexChanged, this, &Tfrmbdcxmdj::edtxmmcChange);
        PaintComboText(c);
        EnableInitialJump(c);
        c->installEventFilter(this);  // Enter moves on
    }
    for (TepDateTimePickerForNull *d : ui->pnlxm->findChildren<TepDateTimePickerForNull *>()) {
        connect(d, &QDateEdit::dateChanged, this, &Tfrmbdcxmdj::edtxmmcChange);
        connect(d, &TepDateTimePickerForNull::checkedChanged, this, &Tfrmbdcxmdj::edtxmmcChange);
    }
    // The filter gives this box its key check and, when it loses the focus, the call that writes
    // the amount into the plan line.
    ui->edtxsje->installEventFilter(this);
    ui->DBGridEh1->setColumnCount(3);
    ui->DBGridEh1->setHorizontalHeaderLabels({QStringLiteral("付款日期"), QStringLiteral("金额"), QStringLiteral("状态")});
    // The address picker tells the open project form to re-read its addresses,
    // the houses tab's names and location list included.
    LocalAddressSaved = [this] {
        reopenAddresses();
        houses_->ReloadAddresses();
    };
    FormCreate();
}

Tfrmbdcxmdj::~Tfrmbdcxmdj()
{
    if (Frmbdcxmdj == this)
        Frmbdcxmdj = nullptr;
    // The hook captures this form, so it has to be emptied before the form is gone; a later call
    // would run on a destroyed object.
    LocalAddressSaved = nullptr;
    delete ui;
}

void Tfrmbdcxmdj::FormCreate()
{
    LoadMzhbjFilters();
    askOnClose_ = true;
}

QString Tfrmbdcxmdj::rowValue(const char *name) const
{
    QString value;
    GetNamedValue(QLatin1String(name), CurrentRow, value);
    return value;
}

void Tfrmbdcxmdj::edtxmmcChange()
{
    // Setting text, index or date from code sends the same signals as typing. Only while guard_ is
    // true do they count as a change by the user.
    if (guard_)
        setModified(true);
}

void Tfrmbdcxmdj::chk1Click()
{
    if (!guard_ || CurrentRow.isEmpty())
        return;
    // Any stored value other than 0 counts as ticked, as in ShowProject. A click that brings the
    // box back to the stored state leaves Modified as it was.
    const bool stored = rowValue("DKFBJ") != QStringLiteral("0");
    if (ui->chk1->isChecked() != stored)
        setModified(true);
}

void Tfrmbdcxmdj::reopenAddresses()
{
    try {
        qryDz_.Close();
        qryDz_.SetSQL(QStringLiteral("select * from BM_DZ order by DZBM"));
        qryDz_.Open();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

void Tfrmbdcxmdj::FormShow()
{
    ShowMaximizedChild(this);
    reopenAddresses();
    try {
        qryFclx_.Close();
        qryFclx_.SetSQL(QStringLiteral("select * from BM_FCLX order by FCLXBM"));
        qryFclx_.Open();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    FillLists();
    // Cleared before the two calls below, so that neither asks whether changes may be abandoned.
    // On the project tab they leave an empty project in insert mode.
    setModified(false);
    ConfirmSave = true;
    btncanClick();
    btnaddClick();
    // Raised only after the lists and fields have been filled, so opening the form does not mark
    // it as changed.
    guard_ = true;

    // A unit that runs its own project opens on it.
    try {
        if (RunsOwnProject(GetSysParam(100, QStringLiteral("dwsx")))) {
            TMySQLQuery query(&DM->mysqlsrvrSelect);
            // The parameter is the same one ProjectChosen compares with its three joined columns.
            // When no project matches, the empty new project set up above stays open.
            const QString key = FindProjectByTaxKey(query, GetSysParam(600, QStringLiteral("rsfxnxmbh")));
            if (!key.isEmpty()) {
                CurrentRow = SplitString(GetRowByKeys(QStringLiteral("BDC_BDCXMDJB"), QStringLiteral("BDCXMNM"), key),
                                         QStringLiteral("|"));
                OwnProject = true;
                ShowProject();
                EditMode = 2;
                // ShowProject has just set LandKey through ShowDeveloperAndLand, so this must come
                // after it. The land chooser is offered only while no link is stored.
                ui->SpeedButton4->setVisible(LandKey.isEmpty());
                btn1Click();
            }
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

void Tfrmbdcxmdj::FillLists()
{
    const bool guard = guard_;
    guard_ = false;
    try {
        for (QComboBox *c : {ui->cbbxmlx, ui->cbbxmlxBM})
            c->clear();
        FillProjectTypeCombos(ui->cbbxmlx, ui->cbbxmlxBM, 1000);
        // Qt selects the first item added to an empty combo box. Taking the selection away again
        // keeps a type nobody chose from being saved.
        ui->cbbxmlx->setCurrentIndex(-1);
        FillComboDistinct(QStringLiteral("BM_XMZT"), QStringLiteral("XMZT"), QString(), true, ui->cbbxmzt);
        FillRealEstateProjectLists(ui->cbbxmyt, ui->cbbxmytBM, ui->cbbtdsyzffdw, ui->cbbtdsyzffdwBM, ui->cbbghxkzffjg,
                                   ui->cbbghxkzffjgBM, ui->cbbxsxkzffdw, ui->cbbxsxkzffdwBM);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // Placed behind the try block, so lists that were filled before an error still get their
    // width.
    for (QComboBox *c : ui->pnlxm->findChildren<QComboBox *>())
        fitDropDown(c);
    guard_ = guard;
}

void Tfrmbdcxmdj::ClearProject()
{
    const bool guard = guard_;
    guard_ = false;
    // The line edits inside combo and date boxes are left out; those widgets are reset below
    // through their index or their tick.
    for (QLineEdit *e : ui->pnlxm->findChildren<QLineEdit *>()) {
        if (!qobject_cast<QComboBox *>(e->parentWidget()) && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
            e->clear();
    }
    for (TepDateTimePickerForNull *d : ui->pnlxm->findChildren<TepDateTimePickerForNull *>()) {
        // Today is only the day the box offers once it is ticked. Until then it counts as no date.
        d->setDate(QDate::currentDate());
        d->setChecked(false);
    }
    for (QComboBox *c : {ui->cbbxmlx, ui->cbbxmlxBM, ui->cbbxmyt, ui->cbbxmytBM, ui->cbbghxkzffjg,
                         ui->cbbghxkzffjgBM, ui->cbbxsxkzffdw, ui->cbbxsxkzffdwBM, ui->cbbtdsyzffdw,
                         ui->cbbtdsyzffdwBM})
        c->setCurrentIndex(-1);
    // The state is not among the combos reset to -1, because an empty project starts as 正常 and not
    // without a state.
    ComboSelectText(ui->cbbxmzt, QStringLiteral("正常"));
    ui->chk1->setChecked(false);
    guard_ = guard;
}

void Tfrmbdcxmdj::ShowProject()
{
    const bool guard = guard_;
    guard_ = false;
    // CurrentRow must already hold the project when this runs. The key is taken from it here,
    // since the sales plan and the land link further down are read by CurrentKey.
    CurrentKey = rowValue("BDCXMNM");
    const auto value = [this](const char *name) { return rowValue(name); };
    ShowRealEstateProjectTexts(*ui, value);
    // The row holds both totals in yuan while the fields work in units of ten thousand yuan, so a
    // stored 2500000 stands for 250 in the field.
    ui->edtxmztz->setText(AmountToWanYuan(rowValue("ZTZ")));
    ui->edtgczzj->setText(AmountToWanYuan(rowValue("GCZZJ")));
    try {
        // The state combo has no partner list of codes, so the code is turned into its name by a
        // lookup. projectInput makes the opposite lookup when saving.
        ComboSelectText(ui->cbbxmzt, GetFieldValue(QStringLiteral("BM_XMZT"), QStringLiteral("XMZTBM"),
                                                   rowValue("XMZTBM"), QStringLiteral("XMZT"), QStringLiteral("INTEGER")));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    selectByCode(ui->cbbxmyt, ui->cbbxmytBM, rowValue("XMYTBM"));
    selectByCode(ui->cbbxmlx, ui->cbbxmlxBM, rowValue("XMLXBM"));
    selectByCode(ui->cbbghxkzffjg, ui->cbbghxkzffjgBM, rowValue("DWBM_GHXKZ"));
    selectByCode(ui->cbbxsxkzffdw, ui->cbbxsxkzffdwBM, rowValue("DWBM_SSXKZ"));
    ShowRealEstateProjectDates(*ui, value, showDate);
    // The field is searched by its object name and not reached through ui, so its absence has to
    // be allowed for.
    if (auto *houseName = findChild<QLineEdit *>(QStringLiteral("edtfxmmc")))
        houseName->setText(ui->edtxmmc->text());
    ui->edtxmmc_xsjh->setText(ui->edtxmmc->text());
    LoadSalesPlan(CurrentKey);
    ui->chk1->setChecked(rowValue("DKFBJ") != QStringLiteral("0"));
    ShowDeveloperAndLand();
    guard_ = guard;
}

void Tfrmbdcxmdj::ShowDeveloperAndLand()
{
    // The former value is put back at the end, not simply true. ShowProject calls this routine
    // while its own guard is down, and raising it here would let the rest of the outer filling
    // count as typing.
    const bool guard = guard_;
    guard_ = false;
    try {
        // The project row holds only the developer's key, QYNM_KFDW; name, codes and tax number
        // are read from the developer's own row.
        const TDynamicString developer = SplitString(
            GetRowByKeys(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), rowValue("QYNM_KFDW")),
            QStringLiteral("|"));
        auto dev = [&developer](const char *name) {
            QString v;
            GetNamedValue(QLatin1String(name), developer, v);
            return v;
        };
        ui->edtqynm->setText(dev("QYNM"));
        ui->edtdsbm->setText(dev("QYID"));
        ui->edtnsrsbh->setText(dev("NSRSBH"));
        ui->edtdwmc->setText(dev("QYMC"));
        ui->edtczpt->setText(dev("CZFPBM"));

        // Land is found in two steps: BDC_BDCTDDYB gives the TDNM linked to the project, and
        // BDC_TDDJB gives the parcel with that key.
        const TDynamicString link = SplitString(
            GetRowByKeys(QStringLiteral("BDC_BDCTDDYB"), QStringLiteral("BDCXMNM"), CurrentKey), QStringLiteral("|"));
        QString tdnm;
        GetNamedValue(QStringLiteral("TDNM"), link, tdnm);
        const QString landText =
            tdnm.isEmpty() ? QString() : GetRowByKeys(QStringLiteral("BDC_TDDJB"), QStringLiteral("TDNM"), tdnm);
        // Reached both without a link and when the linked parcel cannot be found. The land fields
        // are emptied, so nothing of the project shown before remains in them.
        if (landText.isEmpty()) {
            LandKey.clear();
            for (QLineEdit *e : {ui->edttdnm, ui->edttdsyzbh, ui->edttdmj})
                e->clear();
            ui->dtpftdsyzqdsj->setChecked(false);
            selectByCode(ui->cbbtdsyzffdw, ui->cbbtdsyzffdwBM, QString());
        } else {
            LandChosen(landText);
            // This is the one place that fills LandKey. A parcel merely picked with SpeedButton4
            // fills the fields but leaves LandKey empty, and that difference tells SaveProject
            // whether a link is already stored.
            LandKey = tdnm;
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    guard_ = guard;
}

void Tfrmbdcxmdj::btn1Click()
{
    refreshLists(true);
}

// With houses false the houses tab is not touched and keeps its pending entries. Works and
// invoices are read in both cases, because they depend on the key alone.
void Tfrmbdcxmdj::refreshLists(bool houses)
{
    const QString key = CurrentKey;
    // The houses of the current project, pending ones dropped; without a
    // project the tab holds none and adds none.
    if (houses)
        houses_->SetProject(key, rowValue("BDCXMMC"), rowValue("CSBJ"), OwnProject);
    try {
        // Both queries used here belong to the shared data module and may still be open on another
        // statement, so each is closed before it gets its SQL.
        TMySQLQuery &works = DM->mysqldtstT1;
        works.Close();
        // Works are tied to the project through BDC_JSXMDJB: the subquery collects the JSXMNM
        // values of the project, and the works carrying one of them are listed. The joins are
        // inner ones, so a work without a matching builder or state does not appear.
        works.SetSQL(QStringLiteral(
            "select a.*,b.QYID,b.NSRSBH,b.QYMC,c.XMZT from BDC_JZXMDJB as a,BDC_SWDJZB as b,BM_XMZT as c where "
            "JSXMNM in (select DISTINCT JSXMNM from BDC_JSXMDJB where BDCXMNM=:BDCXMNM) and a.QYNM_SGDW=b.QYNM and "
            "a.XMZTBM=c.XMZTBM order by JZXMMC"));
        works.SetParam(QStringLiteral("BDCXMNM"), key);
        works.Open();
        FillGrid(ui->dbgrdhjzgc, works,
                 {QStringLiteral("建筑工程项目名称"), QStringLiteral("建筑单位地税编码"),
                  QStringLiteral("建筑单位纳税人识别号"), QStringLiteral("建筑单位名称"), QStringLiteral("项目状态")},
                 {QStringLiteral("JZXMMC"), QStringLiteral("QYID"), QStringLiteral("NSRSBH"), QStringLiteral("QYMC"),
                  QStringLiteral("XMZT")},
                 {});
        TMySQLQuery &invoices = DM->mysqldtstT3;
        invoices.Close();
        // An invoice line finds its head through FPHM, FPBM and ZGBM together, so all three must
        // agree. A line that lacks a partner in one of the joined tables is left out.
        invoices.SetSQL(QStringLiteral(
            "select a.*,b.PJDM,c.PJMC,d.CZRQ from FP_BDC_PMMX as a,BM_PZZGB as b,BM_PJBM as c,FP_BDC_ZB as d where "
            "a.XMNM=:XMNM and a.FPHM=d.FPHM and a.FPBM=d.FPBM and a.ZGBM=d.ZGBM and b.PJLXBM=1 and b.PJBM=a.FPBM and "
            "b.PJZGBM=a.ZGBM and c.PJLX=1 and c.PJBM=a.FPBM order by c.PJMC,b.PJDM,a.FPHM"));
        invoices.SetParam(QStringLiteral("XMNM"), key);
        invoices.Open();
        FillGrid(ui->dbgrdhfpxx, invoices,
                 {QStringLiteral("序号"), QStringLiteral("发票名称"), QStringLiteral("发票代码"), QStringLiteral("发票号码"),
                  QStringLiteral("开票时间"), QStringLiteral("开票金额")},
                 {QStringLiteral("XH"), QStringLiteral("PJMC"), QStringLiteral("PJDM"), QStringLiteral("FPHM"),
                  QStringLiteral("CZRQ"), QStringLiteral("JE")},
                 {QStringLiteral("CZRQ")});
        for (int r = 0; r < ui->dbgrdhfpxx->rowCount(); ++r) {
            if (QTableWidgetItem *item = ui->dbgrdhfpxx->item(r, 5)) {
                // Column 5 is JE. PlanAmountText supplies the two decimals, and its separators are
                // taken out again: 1234.5 is shown as 1234.50, not as 1,234.50.
                item->setText(PlanAmountText(item->text()).remove(QLatin1Char(',')));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

// ---- New, discard, tabs ------------------------------------------------------

bool Tfrmbdcxmdj::housesTabCurrent() const
{
    return ui->pgc1->currentWidget() == ui->ts2;
}

void Tfrmbdcxmdj::btnaddClick()
{
    if (housesTabCurrent()) {
        houses_->btnaddClick();
        return;
    }
    if (ui->pgc1->currentWidget() != ui->ts1)
        return;
    if (Modified && !ConfirmYesNo(kAbandon))
        return;
    // Key and row are emptied before btn1Click, which reads both and so hands the houses tab an
    // empty project and loads the lists without one. If no project was loaded, this reload is
    // skipped.
    if (!CurrentKey.isEmpty()) {
        CurrentKey.clear();
        CurrentRow.clear();
        btn1Click();
    }
    LandKey.clear();
    OwnProject = false;
    EditMode = 1;
    ui->SpeedButton4->setVisible(true);
    ui->pnlxm->setEnabled(true);
    ClearProject();
    LoadSalesPlan(CurrentKey);
    ui->edtxmmc_xsjh->clear();
    ui->btnsave->setEnabled(Modified);
}

void Tfrmbdcxmdj::btncanClick()
{
    if (housesTabCurrent()) {
        houses_->btncanClick();
        return;
    }
    if (ui->pgc1->currentWidget() != ui->ts1)
        return;
    if (Modified && ConfirmSave && !ConfirmYesNo(kAbandon))
        return;
    discardProjectChanges();
}

void Tfrmbdcxmdj::discardProjectChanges()
{
    // Clearing comes first, so a new project ends up empty. An edited one is then filled again:
    // its own columns from CurrentRow as last read, its developer, land and sales plan from the
    // database.
    ClearProject();
    if (EditMode == 2 && !CurrentRow.isEmpty())
        ShowProject();
    setModified(false);
}

bool Tfrmbdcxmdj::pgc1Changing(int from)
{
    // The houses tab decides for itself whether it may be left. The project tab asks only when
    // something was changed, and a yes discards the changes at once; the remaining tabs can be
    // left freely.
    if (from == ui->pgc1->indexOf(ui->ts2))
        return houses_->pgc1Changing();
    if (from != ui->pgc1->indexOf(ui->ts1) || !Modified)
        return true;
    const QString question = EditMode == 2 ? QStringLiteral("数据已经被修改,是否放弃修改！")
                                           : QStringLiteral("是否放弃新增数据！");
    if (!ConfirmYesNo(question))
        return false;
    discardProjectChanges();
    return true;
}

void Tfrmbdcxmdj::tabChanged(int index)
{
    // Qt sends currentChanged after the page has already switched, so the question about the page
    // being left is passed in as a callback. If the change is not accepted, the button bar is not
    // set up for the new page.
    if (!AcceptProjectTabChange(ui->pgc1, index, currentTab_, switchingTab_,
                                [this](int from) { return pgc1Changing(from); }))
        return;
    QWidget *page = ui->pgc1->widget(index);
    if (page == ui->ts1)
        ts1Show();
    else if (page == ui->ts2)
        ts2Show();
    else if (page == ui->ts3)
        ts3Show();
    else if (page == ui->TabSheet1)
        TabSheet1Show();
}

void Tfrmbdcxmdj::ts1Show()
{
    ui->btndr->setVisible(false);
    ui->btnfcdc->setVisible(false);
    for (QPushButton *b : {ui->btnsave, ui->btnadd, ui->btncan, ui->btndelete})
        b->setVisible(true);
    ui->btncan->setEnabled(true);
    ui->btndelete->setEnabled(true);
    ui->btnadd->setEnabled(true);
    // The other pages show, hide or disable the same buttons, so each is set again here. Save
    // follows Modified, because an unchanged project has nothing to write.
    ui->btnsave->setEnabled(Modified);
}

void Tfrmbdcxmdj::ts2Show()
{
    houses_->ts2Show();
    ui->btndr->setVisible(false);
    for (QPushButton *b : {ui->btnfcdc, ui->btnadd, ui->btncan, ui->btndelete, ui->btnsave}) {
        // This runs after houses_->ts2Show, so the save button ends up enabled whatever that call
        // signalled. The next SaveEnabledChanged from houses_ takes over from there.
        b->setVisible(true);
        b->setEnabled(true);
    }
}

void Tfrmbdcxmdj::ts3Show()
{
    ui->btndr->setVisible(false);
    ui->btnfcdc->setVisible(false);
    // The shared buttons stay in sight here but are disabled. The other page handlers must
    // therefore enable them again themselves.
    for (QPushButton *b : {ui->btnadd, ui->btncan, ui->btndelete, ui->btnsave}) {
        b->setVisible(true);
        b->setEnabled(false);
    }
}

void Tfrmbdcxmdj::TabSheet1Show()
{
    for (QPushButton *b : {ui->btnfcdc, ui->btndr, ui->btnadd, ui->btncan, ui->btndelete, ui->btnsave})
        b->setVisible(false);
}

// ---- Choosers ----------------------------------------------------------------

namespace {

// Opens three brackets that the caller closes after the list of MZHBJ values: with the list 1,2
// the text ends in MZHBJ in (1,2))). It limits the list to projects whose developer has one of
// these values.
const QString kProjectFilter = QStringLiteral(" and ( EXISTS (select 1 from bdc_swdjzb where QYNM_KFDW=QYNM and MZHBJ in (");

// Every pick of this form starts afresh: nothing an earlier pick set (bound
// values, the "新增" button) carries over.
bool runChooser(const QString &title, const QString &table, const QString &captions, const QString &fields,
                const QString &where, int pageId)
{
    SelectParams = TFormInfo{};
    return PickFromList(title, table, captions, fields, where, pageId);
}

// A chosen row read whole from its table by its key, so that columns the
// list does not show can be filled too; the list's own values when the read
// fails (shown) or finds nothing. value(name) gives a column by name.
struct ChosenRow {
    TDynamicString row;

    ChosenRow(const QString &result, const QString &table, const QString &keyName)
        : row(SplitString(result, QStringLiteral("|")))
    {
        try {
            // At this point value still reads the chooser's own row, so the chosen result must
            // contain the key column. The full row replaces it only after the read has succeeded.
            const TDynamicString full =
                SplitString(GetRowByKeys(table, keyName, value(keyName)), QStringLiteral("|"));
            if (!full.isEmpty())
                row = full;
        } catch (const DbError &e) {
            ShowError(SqlErrorText(e));
        }
    }
    QString value(const QString &name) const
    {
        QString v;
        GetNamedValue(name, row, v);
        return v;
    }
};

}  // namespace

void Tfrmbdcxmdj::btn7Click()
{
    if (runChooser(QStringLiteral("不动产项目列表"), QStringLiteral("BDC_BDCXMDJB"), QStringLiteral("不动产项目名称"),
                   QStringLiteral("BDCXMMC,XMDZ,QYNM_KFDW,XMZTBM"),
                   QStringLiteral(" BDC_BDCXMDJB.xmztbm<>4") + kProjectFilter + MzhbjFilterList + QStringLiteral(")))"),
                   301))
        ProjectChosen(SelectParams.Result);
}

// Differs from btn7Click in its filter, CSBJ 0 or 2 instead of the state code, and in passing
// variant as true. ProjectChosen then skips the lock on uploaded projects and leaves the land
// button as it is.
void Tfrmbdcxmdj::btn6Click()
{
    if (runChooser(QStringLiteral("不动产项目列表"), QStringLiteral("BDC_BDCXMDJB"), QStringLiteral("不动产项目名称"),
                   QStringLiteral("BDCXMMC,XMDZ,QYNM_KFDW,XMZTBM"),
                   QStringLiteral(" (BDC_BDCXMDJB.CSBJ=0 or BDC_BDCXMDJB.CSBJ=2)") + kProjectFilter + MzhbjFilterList
                       + QStringLiteral(")))"),
                   0))
        ProjectChosen(SelectParams.Result, true);
}

void Tfrmbdcxmdj::ProjectChosen(const QString &result, bool variant)
{
    CurrentRow = SplitString(result, QStringLiteral("|"));
    // The list shows a few columns; the form works on the whole row.
    QString key;
    if (GetNamedValue(QStringLiteral("BDCXMNM"), CurrentRow, key) && !key.isEmpty()) {
        try {
            const TDynamicString row = SplitString(
                GetRowByKeys(QStringLiteral("BDC_BDCXMDJB"), QStringLiteral("BDCXMNM"), key), QStringLiteral("|"));
            if (!row.isEmpty())
                CurrentRow = row;
        } catch (const DbError &e) {
            ShowError(SqlErrorText(e));
        }
    }
    ShowProject();
    // The three columns are joined in this order with commas and no blanks, so 8, 12 and 7 give
    // 8,12,7. The parameter must have exactly this form to match.
    const QString taxKey =
        QStringList{rowValue("BDCXMBM_CZRQ_DS"), rowValue("BDCXMBM_CZYBM_DS"), rowValue("BDCXMBM_SBH_DS")}.join(
            QLatin1Char(','));
    if (taxKey != GetSysParam(600, QStringLiteral("rsfxnxmbh"))) {
        if (!variant && rowValue("CSBJ") == QStringLiteral("1")) {
            ShowInfo(QStringLiteral("不动产项目已经上传，未能及时确认下载。当前信息不允许修改！"));
            ui->pnlxm->setEnabled(false);
        } else {
            ui->pnlxm->setEnabled(true);
        }
        OwnProject = false;
    } else {
        // A match means the project is the unit's own, and its fields are locked for both
        // choosers.
        ui->pnlxm->setEnabled(false);
        OwnProject = true;
    }
    EditMode = 2;
    // A project without land link can only be saved once a parcel is chosen.
    if (!variant)
        ui->SpeedButton4->setVisible(LandKey.isEmpty());
    // Anything typed for the former project has been replaced by the stored row, so nothing is
    // left to save.
    setModified(false);
    // Comes last because it passes CurrentKey, columns of CurrentRow and OwnProject on to the
    // houses tab, and all of them must already belong to the chosen project.
    btn1Click();
}

void Tfrmbdcxmdj::SpeedButton3Click()
{
    if (runChooser(QStringLiteral("选择不动产开发单位"), QStringLiteral("BDC_SWDJZB"),
                   QStringLiteral("企业名称,地税编码,纳税人识别号"), QStringLiteral("QYID,QYMC,NSRSBH,DZ,MZHBJ"),
                   QStringLiteral(" (MZHBJ in (") + MzhbjFilterList + QStringLiteral(")) "), 303))
        DeveloperChosen(SelectParams.Result);
}

void Tfrmbdcxmdj::DeveloperChosen(const QString &result)
{
    // The chooser does not list CZFPBM, so the developer's whole row is needed to fill that field
    // too.
    const ChosenRow row(result, QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"));
    ui->edtqynm->setText(row.value(QStringLiteral("QYNM")));
    ui->edtdsbm->setText(row.value(QStringLiteral("QYID")));
    ui->edtnsrsbh->setText(row.value(QStringLiteral("NSRSBH")));
    ui->edtdwmc->setText(row.value(QStringLiteral("QYMC")));
    ui->edtczpt->setText(row.value(QStringLiteral("CZFPBM")));
}

void Tfrmbdcxmdj::btn8Click()
{
    if (runChooser(QStringLiteral("自然人列表"), QStringLiteral("BDC_ZRRXXB"), QStringLiteral("证件号,姓名"),
                   QStringLiteral("ZJH,XM,ZJLXBM"), QStringLiteral(" (BDC_ZRRXXB.CSBJ=0 or BDC_ZRRXXB.CSBJ=2) "), 302))
        ContactChosen(SelectParams.Result);
}

void Tfrmbdcxmdj::ContactChosen(const QString &result)
{
    QString name;
    // The name is a column of the list itself, so no second read by key is needed here.
    GetNamedValue(QStringLiteral("XM"), SplitString(result, QStringLiteral("|")), name);
    ui->edtxmlxr->setText(name);
}

void Tfrmbdcxmdj::SpeedButton4Click()
{
    if (runChooser(QStringLiteral("选择开发土地"), QStringLiteral("BDC_TDDJB"), QStringLiteral("土地名称"),
                   QStringLiteral("TDMC,TDDJBM,TDMJ,TDSYZBH"), QStringLiteral(" (BDC_TDDJB.CSBJ=0 or BDC_TDDJB.CSBJ=2) "),
                   304))
        LandChosen(SelectParams.Result);
}

void Tfrmbdcxmdj::LandChosen(const QString &result)
{
    // Serves two callers: a pick by the user, with guard_ up, and ShowDeveloperAndLand, with
    // guard_ down. So showing a stored parcel does not count as a change while picking one can.
    const ChosenRow row(result, QStringLiteral("BDC_TDDJB"), QStringLiteral("TDNM"));
    ui->edttdnm->setText(row.value(QStringLiteral("TDNM")));
    ui->edttdmj->setText(row.value(QStringLiteral("TDMJ")));
    ui->edttdsyzbh->setText(row.value(QStringLiteral("TDSYZBH")));
    showDate(ui->dtpftdsyzqdsj, row.value(QStringLiteral("TDSYZQDSJ")));
    selectByCode(ui->cbbtdsyzffdw, ui->cbbtdsyzffdwBM, row.value(QStringLiteral("DWBM_TDSYZ")));
}

// ---- Save and delete ---------------------------------------------------------

ProjectInput Tfrmbdcxmdj::projectInput() const
{
    ProjectInput in;
    in.BDCXMMC = ui->edtxmmc->text().trimmed();
    in.XMDZ = ui->edtxmdz->text().trimmed();
    in.XMLXBM = SelectedCode(ui->cbbxmlx, ui->cbbxmlxBM);
    // The combo offers names only, so the code is looked up. A name without a code is passed on as
    // a null value and not as empty text, and an empty CZFPBM below is treated the same way.
    const QString state = GetFieldValue(QStringLiteral("BM_XMZT"), QStringLiteral("XMZT"), ui->cbbxmzt->currentText(),
                                        QStringLiteral("XMZTBM"), QStringLiteral("VARCHAR"));
    in.XMZTBM = state.isEmpty() ? QVariant() : QVariant(state);
    in.XMLXR = ui->edtxmlxr->text().trimmed();
    in.LXRDH = ui->edtxmlxdh->text().trimmed();
    in.QYNM_KFDW = ui->edtqynm->text();
    in.CZFPBM = ui->edtczpt->text().isEmpty() ? QVariant() : QVariant(ui->edtczpt->text());
    in.GHXKZHM = ui->edtghxkzhm->text().trimmed();
    in.GHXKZFZRQ = GetNullDatePicker(ui->dtpfghxkzqdsj);
    in.DWBM_GHXKZ = SelectedCode(ui->cbbghxkzffjg, ui->cbbghxkzffjgBM);
    in.XMYTBM = SelectedCode(ui->cbbxmyt, ui->cbbxmytBM);
    in.ZTZ = ui->edtxmztz->text().trimmed();
    in.GCZZJ = ui->edtgczzj->text().trimmed();
    in.KZSJ = GetNullDatePicker(ui->dtpfkgsj);
    in.YJJGSJ = GetNullDatePicker(ui->dtpfyjjgsj);
    in.YJSFSJ = GetNullDatePicker(ui->dtpfyjsfsj);
    in.SSXKZBH = ui->edtxsxkzbh->text().trimmed();
    in.XSXKZFZRQ = GetNullDatePicker(ui->dtpfxsxkzffsj);
    in.DWBM_SSXKZ = SelectedCode(ui->cbbxsxkzffdw, ui->cbbxsxkzffdwBM);
    in.JZMJ = ui->edtzjzmj->text().trimmed();
    in.KSMJ = ui->edtksmj->text().trimmed();
    in.SGTSCDW = ui->edtsgtscdw->text().trimmed();
    in.JLDW = ui->edtjldw->text().trimmed();
    in.DKFBJ = ui->chk1->isChecked();
    in.TDNM = ui->edttdnm->text();
    in.TDMJ = ui->edttdmj->text().trimmed();
    in.TDSYZBH = ui->edttdsyzbh->text().trimmed();
    return in;
}

bool Tfrmbdcxmdj::SaveProject()
{
    // Required fields, permit rules and the user's confirmation are dealt with in this order, and
    // a false from any of them ends the save before anything is written.
    if (!CheckRequiredFields(this, ui->pnlxm))
        return false;
    ProjectPermits permits;
    permits.planningNumber = ui->edtghxkzhm->text();
    // Permit dates go through dateOf, so an unticked box reaches the check as a missing date and
    // not as today.
    permits.planningDate = dateOf(ui->dtpfghxkzqdsj);
    permits.planningIssuer = ui->cbbghxkzffjg->currentText();
    permits.saleNumber = ui->edtxsxkzbh->text();
    permits.saleDate = dateOf(ui->dtpfxsxkzffsj);
    permits.saleIssuer = ui->cbbxsxkzffdw->currentText();
    permits.start = dateOf(ui->dtpfkgsj);
    permits.completion = dateOf(ui->dtpfyjjgsj);
    const QString warning = CheckProjectPermits(permits);
    if (!warning.isEmpty()) {
        ShowWarning(warning);
        return false;
    }
    if (ConfirmSave && !ConfirmYesNo(QStringLiteral("是否确认保存数据?")))
        return false;
    const ProjectInput in = projectInput();
    // Amounts that are no number stop here, before any statement is sent.
    WanYuanToAmount(in.ZTZ);
    // The results are not used; the calls are made for their check alone, and in receives the text
    // as typed.
    WanYuanToAmount(in.GCZZJ);
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    try {
        if (EditMode == 1) {
            // The new key becomes CurrentKey at once, because btnsaveClick reads the stored row
            // back by it.
            CurrentKey = InsertProject(query, in);
            if (auto *houseName = findChild<QLineEdit *>(QStringLiteral("edtfxmmc")))
                houseName->setText(in.BDCXMMC);
        } else {
            // The last argument tells that a land link is already stored. It follows LandKey and
            // not the TDNM field, which also changes when a parcel is merely picked.
            UpdateProject(query, CurrentKey, in, !LandKey.isEmpty());
        }
    } catch (const DbError &e) {
        // Everything typed stays for another try.
        ShowError(SqlErrorText(e));
        return false;
    }
    return true;
}

bool Tfrmbdcxmdj::SaveHouses()
{
    houses_->ConfirmSave = ConfirmSave;
    return houses_->SaveHouses();
}

void Tfrmbdcxmdj::ClearHousePanel()
{
    houses_->ClearHousePanel();
}

void Tfrmbdcxmdj::btnsaveClick()
{
    auto rereadRow = [this] {
        // Must come before ShowDeveloperAndLand, which takes the developer's key from CurrentRow.
        CurrentRow = SplitString(GetRowByKeys(QStringLiteral("BDC_BDCXMDJB"), QStringLiteral("BDCXMNM"), CurrentKey),
                                 QStringLiteral("|"));
        // The land link just written is the project's now: a later update
        // must not write it again.
        ShowDeveloperAndLand();
        ui->edtxmmc_xsjh->setText(ui->edtxmmc->text());
    };
    try {
        if (EditMode == 1 && Modified) {
            // The order matters: the houses are tried only once the project is written. Mode, land
            // button and lists change over only when both have succeeded.
            if (SaveProject() && SaveHouses()) {
                rereadRow();
                ShowInfo(kSaved);
                // From now on the save button updates this project instead of inserting another
                // one.
                EditMode = 2;
                ui->SpeedButton4->setVisible(LandKey.isEmpty());
                setModified(false);
                btn1Click();
                LoadSalesPlan(CurrentKey);
            }
            ConfirmSave = true;
            return;
        }
        if (EditMode == 2) {
            // An unchanged project is skipped but the houses are still saved, because both tabs
            // share this button.
            if (Modified) {
                if (!SaveProject()) {
                    ConfirmSave = true;
                    return;
                }
                // SaveHouses copies this flag to houses_, so the yes given for the project also
                // covers the houses saved by the same click.
                ConfirmSave = false;
            }
            if (SaveHouses()) {
                rereadRow();
                ShowInfo(kSaved);
                setModified(false);
            }
            // The project was written but the houses were refused: the
            // lists follow the project, the refused houses stay for a retry.
            if (Modified)
                refreshLists(false);
        }
    } catch (const std::exception &) {
        ShowError(QStringLiteral("保存数据出错！"));
    }
    // Raised again after success, refusal or error, so the next click on save asks anew.
    ConfirmSave = true;
}

void Tfrmbdcxmdj::btndeleteClick()
{
    if (housesTabCurrent()) {
        houses_->btndeleteClick();
        return;
    }
    if (ui->pgc1->currentWidget() != ui->ts1)
        return;
    // Neither an empty key nor -1 stands for a stored project.
    if (CurrentKey.isEmpty() || CurrentKey == QStringLiteral("-1")) {
        ShowInfo(QStringLiteral("请选择项目！"));
        return;
    }
    TMySQLQuery query(&DM->mysqlsrvrUpdate);
    try {
        // A text that is not empty is the reason why the project must stay. Check and deletion
        // share one try block, so an error in either leaves the form as it was.
        const QString refusal = ProjectDeleteRefusal(query, CurrentKey);
        if (!refusal.isEmpty()) {
            ShowInfo(refusal);
            return;
        }
        DeleteProject(query, CurrentKey);
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("保存失败！") + e.Message());
        return;
    }
    // The deleted project is no longer the form's: a later save starts a new one.
    CurrentKey.clear();
    CurrentRow.clear();
    LandKey.clear();
    EditMode = 1;
    ClearProject();
    setModified(false);
    // Key and row are already empty, so this call and btn1Click load for no project and take the
    // old plan, houses, works and invoices off the screen.
    LoadSalesPlan(CurrentKey);
    btn1Click();
    ShowInfo(kSaved);
}

void Tfrmbdcxmdj::Button1Click()
{
    OpenRegistrationReport(CurrentKey, 1);
}

void Tfrmbdcxmdj::btnquitClick()
{
    CloseFormWindow(this);
}

bool Tfrmbdcxmdj::unsavedChanges()
{
    // Houses typed but not saved count as changes too: hundreds may be pending.
    return Modified || houses_->HasPendingChanges();
}

bool Tfrmbdcxmdj::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the box stores its amount. The event is not swallowed but goes on to the base class
    // below, so the box still handles its loss of focus.
    if (event->type() == QEvent::FocusOut && watched == ui->edtxsje)
        edtxsjeExit();
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Enter in the project name opens the project list; in the other watched fields it moves on as
    // Tab would. Returning true keeps the key from the field itself.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (watched == ui->edtxmmc)
            btn7Click();
        else
            focusNextChild();
        return true;
    }
    // Keys that produce no text, such as arrows and function keys, are passed on unfiltered so
    // that moving inside a field still works.
    if (key->text().isEmpty())
        return QWidget::eventFilter(watched, event);
    const QChar c = key->text().at(0);
    // A null character from the filter means the key was refused. The expression is then true,
    // which stops the key before it reaches the box.
    if (watched == ui->edtxsje)
        return FilterMoneyKey(ui->edtxsje, c).isNull();
    const bool amount = watched == ui->edtxmztz || watched == ui->edtgczzj;
    const bool area = watched == ui->edtzjzmj || watched == ui->edtksmj;
    // A typed minus is stopped for both totals and both areas before the number filter is asked.
    // The filter then gets 2 for the totals and 4 for the areas.
    if ((amount || area) && c == QLatin1Char('-'))
        return true;
    if (amount || area)
        return FilterNumberKey(static_cast<QWidget *>(watched), amount ? 2 : 4, c).isNull();
    return QWidget::eventFilter(watched, event);
}

// ---- Sales plan --------------------------------------------------------------

void Tfrmbdcxmdj::LoadSalesPlan(const QString &key)
{
    try {
        // The leading :: is needed to reach the free function, since inside the class the bare
        // name means this method. The number it returns is the one Button3Click counts on from.
        PlanMaxXh = ::LoadSalesPlan(planQuery_, ClientDataSet1, key);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    refreshPlanGrid();
}

void Tfrmbdcxmdj::refreshPlanGrid()
{
    QTableWidget *grid = ui->DBGridEh1;
    // The loop below moves the data set's own cursor, so the current record number is kept here
    // and set again at the end.
    const int current = ClientDataSet1.RecNo();
    // While a line is open for editing the grid is left as it is, because walking through the
    // records would move the cursor away from that line.
    const bool browsing = ClientDataSet1.GetState() == TClientDataSet::State::Browse;
    grid->setRowCount(browsing ? ClientDataSet1.RecordCount() : grid->rowCount());
    if (!browsing)
        return;
    int row = 0;
    // The records are written in their own order, so grid row 0 shows record 1. showPlanLine
    // relies on this when it turns a clicked row into a record number.
    for (ClientDataSet1.First(); !ClientDataSet1.Eof(); ClientDataSet1.Next(), ++row) {
        auto cell = [&](int column, const QString &text, Qt::Alignment align) {
            auto *item = new QTableWidgetItem(text);
            item->setTextAlignment(align | Qt::AlignVCenter);
            grid->setItem(row, column, item);
        };
        cell(0, ClientDataSet1.FieldString(QStringLiteral("fkrq")), Qt::AlignHCenter);
        cell(1, PlanAmountText(ClientDataSet1.FieldString(QStringLiteral("je"))), Qt::AlignRight);
        cell(2, PlanLineValid(ClientDataSet1) ? QStringLiteral("正常") : QStringLiteral("作废"), Qt::AlignHCenter);
    }
    ClientDataSet1.SetRecNo(current);
}

void Tfrmbdcxmdj::ResetPlanEntry()
{
    ui->edtxsje->setText(QStringLiteral("0"));
    ui->DateTimePicker1->setDate(QDate::currentDate());
}

void Tfrmbdcxmdj::DBGridEh1CellClick(int row)
{
    if (ClientDataSet1.RecordCount() == 0)
        return;
    showPlanLine(row);
    // Opened only after the fields show the line. From here on a changed date, or an amount when
    // its box is left, is written into this record.
    ClientDataSet1.Edit();
}

void Tfrmbdcxmdj::showPlanLine(int row)
{
    ClientDataSet1.SetRecNo(row + 1);
    ui->edtxsje->setText(ClientDataSet1.FieldString(QStringLiteral("je")));
    // Without the block, a data set still open for editing would take the date being displayed as
    // a new entry through DateTimePicker1Change.
    ui->DateTimePicker1->blockSignals(true);
    ui->DateTimePicker1->setDate(IntToDate(ClientDataSet1.FieldValue(QStringLiteral("fkrq")).toInt()));
    ui->DateTimePicker1->blockSignals(false);
    // The caption names what a press will do: a valid line offers 注销, a cancelled one 反注销.
    ui->Button5->setText(PlanLineValid(ClientDataSet1) ? QStringLiteral("注销") : QStringLiteral("反注销"));
}

void Tfrmbdcxmdj::edtxsjeExit()
{
    if (ui->edtxsje->text().trimmed().isEmpty())
        ui->edtxsje->setText(QStringLiteral("0"));
    // In browse state nothing is written. The amount just stays in the box, where Button3Click
    // picks it up for a new line.
    if (ClientDataSet1.GetState() != TClientDataSet::State::Browse)
        ClientDataSet1.SetFieldValue(QStringLiteral("je"), ui->edtxsje->text().trimmed());
}

void Tfrmbdcxmdj::DateTimePicker1Change()
{
    // The same rule as for the amount: without an open line the date only waits in the box for the
    // next new line.
    if (ClientDataSet1.GetState() != TClientDataSet::State::Browse)
        ClientDataSet1.SetFieldValue(QStringLiteral("fkrq"), DateToInt(ui->DateTimePicker1->date()));
}

void Tfrmbdcxmdj::Button3Click()
{
    if (CurrentKey.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择不动产项目！"));
        return;
    }
    // Only the value 0 lets the plan be extended; an empty one is refused like the others.
    if (rowValue("CSBJ") != QStringLiteral("0")) {
        ShowInfo(QStringLiteral("不动产项目未上传税务端确认！"));
        return;
    }
    // Turns an empty amount into 0 and finishes a line still open for editing, before the new
    // record is appended.
    edtxsjeExit();
    ClientDataSet1.Post();
    try {
        AppendPlanLine(ClientDataSet1, CurrentRow, PlanMaxXh + 1, ui->edtxsje->text(), ui->DateTimePicker1->date());
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    // Counted up only after the append has succeeded. With PlanMaxXh at 4 the new line gets 5, and
    // after a failure the next try gets 5 again.
    ++PlanMaxXh;
    refreshPlanGrid();
    // Grid rows count from 0: with five records the new line is row 4, which showPlanLine turns
    // back into record 5.
    const int last = ClientDataSet1.RecordCount() - 1;
    ui->DBGridEh1->selectRow(last);
    // Shown, not opened for editing: the next amount typed is the next new
    // line's, and must not overwrite this one.
    showPlanLine(last);
}

void Tfrmbdcxmdj::Button4Click()
{
    // The open edit has to end before ResetPlanEntry sets the date, since DateTimePicker1Change
    // would otherwise write today into the line being given up.
    ClientDataSet1.Cancel();
    ClientDataSet1.CancelUpdates();
    ResetPlanEntry();
    refreshPlanGrid();
}

void Tfrmbdcxmdj::Button5Click()
{
    if (ClientDataSet1.RecordCount() == 0)
        return;
    // An open edit is posted first. The toggle gets only the data set and no row number, so it
    // depends on the cursor that the last click or append has set.
    ClientDataSet1.Post();
    TogglePlanLine(ClientDataSet1, QDate::currentDate());
    refreshPlanGrid();
}

void Tfrmbdcxmdj::Button6Click()
{
    // Takes in the line still being edited, so that its amount and date are part of what is saved.
    ClientDataSet1.Post();
    TMySQLQuery query(&DM->mysqlsrvrUpdate);
    // The outcome comes back as text to show, and an empty text means there is nothing to say. The
    // grid is rebuilt in either case.
    const QString message = SaveSalesPlan(query, ClientDataSet1, CurrentKey);
    if (!message.isEmpty())
        ShowInfo(message);
    refreshPlanGrid();
}
