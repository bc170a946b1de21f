/*
 * Maintains enterprise records: shows one with its related projects, land, construction work and
 * linked enterprises, and adds or changes it. CurrentRow holds the loaded record and CurrentQynm
 * its key, which drives the four grids and the update. EditMode steers the rest: 0 until a record
 * is unlocked, 1 while adding, 2 while changing. Loading follows one path, from CurrentRow through
 * ShowEnterprise to btnmodiClick, whether it starts from showing the form, a selection or a
 * cancel. filling_ is true while code writes to the fields.
 */
#include "tfrmqydj.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>

#include "datamodule.h"
#include "dictionary.h"
#include "gridcells.h"
#include "messages.h"
#include "publicfunctions.h"
#include "selectlist.h"
#include "sysparams.h"
#include "tfrmselect.h"
#include "ui_tfrmqydj.h"

TFrmqydj *Frmqydj = nullptr;

namespace {

const QString kAbandon = QStringLiteral("是否放弃修改!");

// Puts the caller's sentence on the first line and the database's own text below it.
void showDbError(const QString &what, const DbError &e)
{
    ShowError(what + QLatin1Char('\r') + SqlErrorText(e));
}

}  // namespace

TFrmqydj::TFrmqydj(QWidget *parent) : RegistrationForm(parent), ui(new Ui::TFrmqydj)
{
    ui->setupUi(this);
    saveButton_ = ui->btnsave;
    setAttribute(Qt::WA_DeleteOnClose);
    fields_ = new EnterpriseFields(this);
    connect(ui->btnadd, &QPushButton::clicked, this, &TFrmqydj::btnaddClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &TFrmqydj::btnsaveClick);
    connect(ui->btncancel, &QPushButton::clicked, this, &TFrmqydj::btncancelClick);
    connect(ui->btnquit, &QPushButton::clicked, this, &TFrmqydj::btnquitClick);
    connect(ui->btn5, &QPushButton::clicked, this, &TFrmqydj::btn5Click);
    connect(ui->btnmodi, &QPushButton::clicked, this, &TFrmqydj::btnmodiClick);
    connect(ui->btn7, &QPushButton::clicked, this, &TFrmqydj::btn7Click);
    WatchInputs(false);
    for (QComboBox *c : {fields_->cbbzclx, fields_->cbbczfp, fields_->cbbkfzzpzjg, fields_->cbbjazzpzjg})
        connect(c, &QComboBox::currentIndexChanged, this, &TFrmqydj::inputChanged);
    // These two lists are not connected to inputChanged directly, because their handlers call it
    // themselves after adjusting the tabs.
    connect(fields_->cbbkfzz, &QComboBox::currentIndexChanged, this, &TFrmqydj::cbbkfzzChange);
    connect(fields_->cbbjazz, &QComboBox::currentIndexChanged, this, &TFrmqydj::cbbjazzChange);
    FormCreate();
}

TFrmqydj::~TFrmqydj()
{
    if (Frmqydj == this)
        Frmqydj = nullptr;
    delete fields_;
    delete ui;
}

void TFrmqydj::FormCreate()
{
    askOnClose_ = true;
    LoadMzhbjFilters();
}

// Ends with filling_ false, even after an error, so a caller that goes on filling must raise it
// again, as btnaddClick does.
void TFrmqydj::ClearFields()
{
    filling_ = true;
    try {
        fields_->ClearFields();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    filling_ = false;
}

// Displays CurrentRow, which must be set beforehand. walkIn is true for a row picked while adding,
// which EnterpriseFields shows by a separate method.
void TFrmqydj::ShowEnterprise(bool walkIn)
{
    filling_ = true;
    // Must come before btn7Click, which queries by this key.
    GetNamedValue(QStringLiteral("QYNM"), CurrentRow, CurrentQynm);
    try {
        if (walkIn)
            fields_->ShowWalkIn(CurrentRow);
        else
            fields_->ShowEnterprise(CurrentRow);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // An enterprise with no qualification keeps none: the lists stay on their
    // empty entry instead of taking their first one.
    cbbkfzzChange();
    cbbjazzChange();
    btn7Click();
    filling_ = false;
}

// Opens with the record marked mzhbj=5 if there is one. Otherwise the fields stay empty and
// EditMode stays 0, in which btnsaveClick stores nothing.
void TFrmqydj::FormShow()
{
    LoadUnitInfo();
    EditMode = 0;
    setModified(false);
    ClearFields();
    CurrentRow = SplitString(GetQueryRowText(QStringLiteral("select * from bdc_swdjzb where mzhbj=5")),
                             QStringLiteral("|"));
    if (!CurrentRow.isEmpty()) {
        ShowEnterprise();
        btnmodiClick();
    }
    // Loading went through the same widgets as typing, so the modified state is reset last.
    setModified(false);
}

// Tab 1 belongs to the development qualification, tabs 2 and 3 to the construction one; neither
// handler hides tab 0. With development alone, tabs 0 and 1 remain; with neither, the two handlers
// together leave only tab 0.
void TFrmqydj::cbbkfzzChange()
{
    const bool development = !fields_->cbbkfzz->currentText().trimmed().isEmpty();
    const bool construction = !fields_->cbbjazz->currentText().trimmed().isEmpty();
    if (development) {
        ui->pgc1->setTabVisible(0, true);
        ui->pgc1->setTabVisible(1, true);
        // With a construction qualification tabs 2 and 3 are left alone, since cbbjazzChange has
        // already set them.
        if (!construction) {
            ui->pgc1->setTabVisible(2, false);
            ui->pgc1->setTabVisible(3, false);
        }
    } else {
        ui->pgc1->setTabVisible(1, false);
    }
    inputChanged();
}

void TFrmqydj::cbbjazzChange()
{
    const bool development = !fields_->cbbkfzz->currentText().trimmed().isEmpty();
    const bool construction = !fields_->cbbjazz->currentText().trimmed().isEmpty();
    if (construction) {
        // The mirror case: tab 1 goes only if there is no development qualification to justify it.
        if (!development)
            ui->pgc1->setTabVisible(1, false);
        ui->pgc1->setTabVisible(2, true);
        ui->pgc1->setTabVisible(3, true);
    } else {
        ui->pgc1->setTabVisible(2, false);
        ui->pgc1->setTabVisible(3, false);
    }
    inputChanged();
}

// Reloads the four grids for CurrentQynm. Captions and columns pair up by position, so both lists
// of a tab must keep the same length and order; columns named in dates are passed to FillGrid
// separately.
void TFrmqydj::btn7Click()
{
    const QStringList dates{QStringLiteral("KZSJ"), QStringLiteral("HTQDRQ"), QStringLiteral("TDJFRQ"),
                            QStringLiteral("JGSJ"), QStringLiteral("TDSYZQDSJ")};
    struct Tab {
        QTableWidget *grid;
        TMySQLQuery *query;
        QString sql;
        QStringList captions, columns;
    };
    const QList<Tab> tabs{
        {ui->dbgrdhbdc, &DM->mysqldtstT1,
         QStringLiteral("set names gbk; select a.BDCXMMC, b.xmyt as XMYT, a.KZSJ, a.JZMJ, a.KSMJ, "
                        "NULL as YSMJ, NULL as WSMJ "
                        "from BDC_BDCXMDJB a left join bm_xmyt b on a.XMYTBM=b.XMYTBM "
                        "where a.QYNM_KFDW=:QYNM order by a.BDCXMNM"),
         {"序号", "项目名称", "项目用途", "开工时间", "总建筑面积", "可售面积", "已售面积", "未售面积"},
         {"XH", "BDCXMMC", "XMYT", "KZSJ", "JZMJ", "KSMJ", "YSMJ", "WSMJ"}},
        {ui->dbgrdhtd, &DM->mysqldtstT2,
         QStringLiteral("set names gbk; select distinct t.TDNM, t.TDMC, t.HTQDRQ, t.TDJFRQ, t.TDSYZBH, t.TDSYZQDSJ "
                        "from BDC_TDDJB t join BDC_BDCTDDYB d on d.TDNM=t.TDNM "
                        "join BDC_BDCXMDJB x on x.BDCXMNM=d.BDCXMNM where x.QYNM_KFDW=:QYNM order by t.TDNM"),
         {"序号", "开发用地地址", "合同签署日", "土地交付日", "土地使用证编号", "取得土地使用证时间", "开发状态"},
         {"XH", "TDMC", "HTQDRQ", "TDJFRQ", "TDSYZBH", "TDSYZQDSJ", "kfzt"}},
        {ui->dbgrdhjz, &DM->mysqldtstT3,
         QStringLiteral("set names gbk; select a.JZXMMC, y.xmyt as XMYT, a.JGSJ, "
                        "cast(a.JGGCJK as decimal(20,2)) as JGGCJK, z.xmzt as XMZT "
                        "from BDC_JZXMDJB a left join BM_XMYT y on a.XMYTBM=y.XMYTBM "
                        "left join BM_XMZT z on a.XMZTBM=z.XMZTBM where a.QYNM_SGDW=:QYNM order by a.JZXMNM"),
         {"序号", "项目名称", "项目用途", "项目竣工时间", "项目竣工决算额", "项目状态"},
         {"XH", "JZXMMC", "XMYT", "JGSJ", "JGGCJK", "XMZT"}},
        {ui->dbgrdhfgs, &DM->mysqldtstT4,
         QStringLiteral("set names gbk; select s.NSRSBH, s.QYMC, s.DZ from BDC_SWDJZB s "
                        "where s.QYNM in (select g.GXQYNM from BDC_QYGXDYB g where g.QYNM=:QYNM) "
                        "order by s.QYNM"),
         {"序号", "分公司纳税人识别号", "分公司名称", "分公司注册地址"},
         {"XH", "NSRSBH", "QYMC", "DZ"}},
    };
    for (const Tab &t : tabs) {
        try {
            // The query objects belong to the data module and may still be open from the previous
            // record, so each is closed before it gets new text.
            t.query->Close();
            t.query->SetSQL(t.sql);
            t.query->SetParam(QStringLiteral("QYNM"), CurrentQynm);
            t.query->Open();
            FillGrid(t.grid, *t.query, t.captions, t.columns, dates);
        } catch (const DbError &e) {
            ShowError(SqlErrorText(e));
            // Stops at the first error: a lost connection gives one message instead of four, and
            // the remaining grids are not refilled.
            return;
        }
    }
}

void TFrmqydj::btnmodiClick()
{
    if (CurrentRow.isEmpty())
        return;
    QString kind;
    GetNamedValue(QStringLiteral("MZHBJ"), CurrentRow, kind);
    // If the kind of this enterprise may not be unlocked, EditMode keeps its value, so 2 is
    // reached only for a record that is open for changes.
    if (!fields_->UnlockForKind(kind))
        return;
    EditMode = 2;
    setModified(false);
}

void TFrmqydj::btnaddClick()
{
    if (Modified && !ConfirmYesNo(kAbandon))
        return;
    // Key "0" makes btn7Click empty the grids, which holds as long as no related rows are stored
    // under 0.
    CurrentQynm = QStringLiteral("0");
    btn7Click();
    EditMode = 1;
    // Forgets the previous record, so AddEnterprise gets an empty row unless a walk-in account is
    // picked afterwards.
    CurrentRow.clear();
    ClearFields();
    filling_ = true;
    // With both qualifications cleared, the handlers reduce the tabs to the first one.
    cbbkfzzChange();
    cbbjazzChange();
    filling_ = false;
    fields_->SetReadOnly(false);
    setModified(false);
}

void TFrmqydj::btncancelClick()
{
    if (Modified && !ConfirmYesNo(kAbandon))
        return;
    if (EditMode == 1) {
        // Reset first, because btnaddClick would otherwise ask about abandoning the changes a
        // second time.
        setModified(false);
        btnaddClick();
    } else if (!CurrentRow.isEmpty()) {
        // Restores from CurrentRow, not from the database. As a save renews CurrentRow, cancelling
        // returns to the last stored state.
        ClearFields();
        ShowEnterprise();
        btnmodiClick();
    }
    setModified(false);
}

void TFrmqydj::btnquitClick()
{
    CloseFormWindow(this);
}

// The mode decides what is offered: walk-in accounts with MZHBJ=1 while adding, otherwise
// enterprises whose CSBJ is 0 or 2. SelectParams is shared with other forms, so each setting used
// here is assigned anew.
void TFrmqydj::btn5Click()
{
    SelectParams.TableName = QStringLiteral("BDC_SWDJZB");
    SelectParams.SearchCaptions = QStringLiteral("企业名称,地税编码,纳税人识别号");
    SelectParams.SearchCount = 3;
    SelectParams.Fields = QStringLiteral("QYID,QYMC,NSRSBH,DZ,MZHBJ");
    SelectParams.ShowTempHouse = 0;
    SelectParams.KeepAddButton = 0;
    if (EditMode == 1) {
        SelectParams.Title = QStringLiteral("选择门征户企业");
        SelectParams.Where = QStringLiteral(" MZHBJ=1 ");
    } else {
        SelectParams.Title = QStringLiteral("选择企业");
        SelectParams.Where = QStringLiteral(" (BDC_SWDJZB.CSBJ=0 or BDC_SWDJZB.CSBJ=2) ");
    }
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = 101;
    if (ShowSelectForm() == QDialog::Accepted)
        EnterpriseChosen(SelectParams.Result);
}

void TFrmqydj::EnterpriseChosen(const QString &result)
{
    CurrentRow = SplitString(result, QStringLiteral("|"));
    // While adding, the picked row only supplies values for the new record: EditMode stays 1 and
    // the save still inserts. In the other modes the row becomes the record to change.
    if (EditMode == 1) {
        ShowEnterprise(true);
        return;
    }
    ClearFields();
    ShowEnterprise();
    btnmodiClick();
}

// Inserts in EditMode 1 and otherwise updates the record under CurrentQynm; btnsaveClick lets only
// modes 1 and 2 through. False means that the user has already been told why.
bool TFrmqydj::saveToDatabase()
{
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    const EnterpriseInput input = fields_->Input();
    if (EditMode == 1) {
        try {
            // Tested only when adding, since a record being changed would find its own number.
            if (TaxpayerNumberExists(query, input.NSRSBH)) {
                ShowError(QStringLiteral("纳税人识别号已经存在！不允许新增！"));
                fields_->edtnsrsbh->setFocus();
                return false;
            }
            AddEnterprise(query, input, CurrentRow);
        } catch (const DbError &e) {
            showDbError(QStringLiteral("保存数据错误！"), e);
            return false;
        }
        return true;
    }
    try {
        ChangeEnterprise(query, CurrentQynm, input);
    } catch (const DbError &e) {
        showDbError(QStringLiteral("保存数据错误！"), e);
        return false;
    }
    return true;
}

void TFrmqydj::btnsaveClick()
{
    if (!CheckRequiredFields(this, ui->grp1))
        return;
    if (!fields_->CheckQualifications())
        return;
    if (!ConfirmYesNo(QStringLiteral("是否确认保存数据?")))
        return;
    if (EditMode != 1 && EditMode != 2)
        return;
    if (!saveToDatabase())
        return;
    try {
        // Read back by taxpayer number, because a record just added has a key that the form does
        // not know yet. ShowEnterprise then takes CurrentQynm from this row.
        CurrentRow = SplitString(GetRowByKeys(QStringLiteral("BDC_SWDJZB"), QStringLiteral("NSRSBH"),
                                              fields_->edtnsrsbh->text().trimmed()),
                                 QStringLiteral("|"));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    ShowEnterprise();
    // After an insert the form continues in change mode, so pressing save again updates the new
    // record instead of inserting another one.
    EditMode = 2;
    ShowInfo(QStringLiteral("保存成功！"));
    setModified(false);
}

bool TFrmqydj::eventFilter(QObject *watched, QEvent *event)
{
    // Keys go to EnterpriseFields first; those it does not use take the normal route.
    if (event->type() == QEvent::KeyPress
        && fields_->HandleKey(watched, static_cast<QKeyEvent *>(event), [this] { btn5Click(); },
                              [this] { focusNextChild(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}
