/*
 * Enters and edits one construction project at a time, held as CurrentKey and CurrentRow, with
 * Mode 1 for a new project and 2 for a stored one. A new entry blanks the inputs; picking a
 * project reads its full row and showRow spreads it over them. Saving gathers the inputs into an
 * InvestmentInput, inserts or updates by Mode, then reads the row back and shows it. The pick
 * buttons leave their choice in SelectParams.Result, which goes to the matching Picked method.
 * filling_ is raised while code rather than the user fills the inputs, and Modified decides
 * whether to ask before dropping changes.
 */
#include "tfrmjsxmdj.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include "constructionforms.h"
#include "constructionwidgets.h"
#include "datamodule.h"
#include "dictionary.h"
#include "enterprisefields.h"
#include "gridcells.h"
#include "investmentregistration.h"
#include "messages.h"
#include "projectsave.h"
#include "publicfunctions.h"
#include "registrationforms.h"
#include "servertime.h"
#include "tepdatetimepickerfornull.h"
#include "tfrmselect.h"
#include "ui_tfrmjsxmdj.h"

Tfrmjsxmdj *frmjsxmdj = nullptr;

namespace {

const QString kAbandon = QStringLiteral("是否放弃修改!");
const QString kTable = QStringLiteral("BDC_JSXMDJB");

// Gives the text of one named field of a row; a field that GetNamedValue does not set comes back
// as an empty string.
QString named(const TDynamicString &row, const char *name)
{
    QString value;
    GetNamedValue(QLatin1String(name), row, value);
    return value;
}

// A picker holds a date even when it stands for none: after reset it has today's date but no check
// mark, and this gives nullopt. The mark decides, not the date.
std::optional<QDate> dateOf(const TepDateTimePickerForNull *box)
{
    return box->isChecked() ? std::optional<QDate>(box->date()) : std::nullopt;
}

}  // namespace

Tfrmjsxmdj::Tfrmjsxmdj(QWidget *parent) : RegistrationForm(parent), ui(new Ui::Tfrmjsxmdj)
{
    ui->setupUi(this);
    saveButton_ = ui->btnsave;
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->btnadd, &QPushButton::clicked, this, &Tfrmjsxmdj::btnaddClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &Tfrmjsxmdj::btnsaveClick);
    connect(ui->btncan, &QPushButton::clicked, this, &Tfrmjsxmdj::btncanClick);
    connect(ui->Button1, &QPushButton::clicked, this, &Tfrmjsxmdj::Button1Click);
    connect(ui->btnquit, &QPushButton::clicked, this, [this] { CloseFormWindow(this); });
    connect(ui->btn2, &QToolButton::clicked, this, &Tfrmjsxmdj::btn2Click);
    connect(ui->btn7, &QToolButton::clicked, this, &Tfrmjsxmdj::btn7Click);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &Tfrmjsxmdj::SpeedButton1Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &Tfrmjsxmdj::SpeedButton2Click);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &Tfrmjsxmdj::SpeedButton3Click);
    // currentIndexChanged also fires when code changes the index, unlike activated, which is why
    // the methods that fill these boxes raise filling_ first.
    for (QComboBox *c : {ui->cbbxmlx, ui->cbbxmzt, ui->cbbxmyt, ui->cbbpzdw}) {
        EnableInitialJump(c);
        PaintComboText(c);
        connect(c, &QComboBox::currentIndexChanged, this, &Tfrmjsxmdj::inputChanged);
    }
    WatchInputs(true);
    ui->edtdybdcxm->setToolTip(QStringLiteral("提示：按退格(Backspacr)键删除当前选择条件！"));
    FormCreate();
}

Tfrmjsxmdj::~Tfrmjsxmdj()
{
    // closeEvent has usually cleared the pointer before; if it now names a newer form, it must
    // stay.
    if (frmjsxmdj == this)
        frmjsxmdj = nullptr;
    delete ui;
}

// Runs from the constructor so that the filters are loaded before a pick dialog can open;
// btn2Click and SpeedButton1Click put MzhbjFilterList into their conditions.
void Tfrmjsxmdj::FormCreate()
{
    LoadMzhbjFilters();
    askOnClose_ = true;
}

QTableWidget *Tfrmjsxmdj::WorksList() const
{
    return ui->dbgrdhjzxm;
}

void Tfrmjsxmdj::FormShow()
{
    filling_ = true;
    FillCodeNameCombos(QStringLiteral("BM_XMZT"), QStringLiteral("XMZT"), QStringLiteral("XMZTBM"),
                       QStringLiteral("XMZTBM"), ui->cbbxmzt, ui->cbbxmztBM, false);
    // The three fills share one try, so the first that fails also skips those after it. The error
    // is shown and the form still goes on to a blank entry.
    try {
        FillCodeNameCombosJoin(QStringLiteral("BM_XMYT"), QStringLiteral("XMYT"), QStringLiteral("XMYTBM"),
                               QStringLiteral("XMLBBM"), QStringLiteral("BM_XMLB"), QStringLiteral("XMLBBM"),
                               QStringLiteral("XMLBDM"), QStringLiteral("300"), ui->cbbxmyt, ui->cbbxmytBM, false);
        FillCodeNameCombosJoin(QStringLiteral("BDC_SPDW"), QStringLiteral("DWMC"), QStringLiteral("DWBM"),
                               QStringLiteral("DWLXBM"), QStringLiteral("BM_SPDWLX"), QStringLiteral("SPDWLXDM"),
                               QStringLiteral("SPDWLXBM"), QStringLiteral("4"), ui->cbbpzdw, ui->cbbpzdwBM, false);
        FillProjectTypeCombos(ui->cbbxmlx, ui->cbbxmlxBM, 3000);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    for (QComboBox *c : findChildren<QComboBox *>())
        WidenDropDown(c);
    filling_ = false;
    // Must follow the fills, because it selects the project state with code 1 and needs that entry
    // in the lists.
    btnaddClick();
}

void Tfrmjsxmdj::reset()
{
    // btnaddClick calls this with filling_ already raised and goes on filling afterwards, so the
    // former value is put back instead of false.
    const bool was = filling_;
    filling_ = true;
    for (QLineEdit *e : {ui->edtxmmc, ui->edtsjjsxm, ui->edtsgdz, ui->edtpzwh, ui->edtdwmc, ui->edtlxdh, ui->edtlxr,
                         ui->edtjzmj, ui->edtzys, ui->edtdybdcxm, ui->edtzxmjs, ui->edtdsbm, ui->edtQYNM,
                         ui->edtdybdcNM, ui->edtsjjsxmnm})
        e->clear();
    // The row has to go together with the owner's boxes, since btnsaveClick takes the owner's name
    // and NSRSBH from it.
    OwnerRow.clear();
    // The mark is taken off after the date is set, so each picker ends up as "no date" while
    // standing on today.
    for (TepDateTimePickerForNull *d : {ui->dtpfkgsj, ui->dtpfjhjgsj, ui->dtpfpzsj}) {
        d->setDate(QDate::currentDate());
        d->setChecked(false);
    }
    // Name and code boxes are cleared together to keep each pair in step.
    for (QComboBox *c : {ui->cbbxmlx, ui->cbbxmlxBM, ui->cbbxmzt, ui->cbbxmztBM, ui->cbbxmyt, ui->cbbxmytBM, ui->cbbpzdw,
                         ui->cbbpzdwBM})
        c->setCurrentIndex(-1);
    filling_ = was;
}

// Starts a blank entry. If the user declines to drop changes, nothing is touched.
void Tfrmjsxmdj::btnaddClick()
{
    if (Modified && !ConfirmYesNo(kAbandon))
        return;
    Mode = 1;
    filling_ = true;
    reset();
    SelectCodeEntry(ui->cbbxmzt, ui->cbbxmztBM, QStringLiteral("1"));
    filling_ = false;
    // "-1" holds the place of the key until an insert returns a real one. It has to be set before
    // refreshWorks, which queries by CurrentKey and would otherwise list the works of the former
    // project.
    CurrentKey = QStringLiteral("-1");
    CurrentRow.clear();
    refreshWorks();
    setModified(false);
}

void Tfrmjsxmdj::btncanClick()
{
    if (Modified && !ConfirmYesNo(kAbandon))
        return;
    // Lowered before btnaddClick is called, which would otherwise ask the same question a second
    // time.
    setModified(false);
    // A new entry, or one with no row behind it, has nothing to go back to and is blanked; a
    // stored project is shown again from the row in memory.
    if (CurrentRow.isEmpty() || Mode == 1) {
        btnaddClick();
        return;
    }
    showRow();
    setModified(Modified);
}

// Fills the inputs from CurrentRow and takes CurrentKey from it as well, so the row must be loaded
// first. Names that the row holds only as keys are looked up in their tables.
void Tfrmjsxmdj::showRow()
{
    const bool was = filling_;
    filling_ = true;
    const TDynamicString &r = CurrentRow;
    CurrentKey = named(r, "JSXMNM");
    ui->edtxmmc->setText(named(r, "JSXMMC"));
    ui->edtjzmj->setText(named(r, "JZMJ"));
    ui->edtsgdz->setText(named(r, "SGDZ"));
    ui->edtpzwh->setText(named(r, "PZWH"));
    ui->edtlxdh->setText(named(r, "JSDWLXDH"));
    ui->edtlxr->setText(named(r, "JSDWLXR"));
    // The two amounts are converted on the way to the screen only; btnsaveClick hands on the text
    // of these boxes without converting it back.
    ui->edtzys->setText(AmountToWanYuan(named(r, "ZXMYS")));
    ui->edtzxmjs->setText(AmountToWanYuan(named(r, "ZXMJS")));
    try {
        const QString realEstate = named(r, "BDCXMNM");
        ui->edtdybdcNM->setText(realEstate);
        // Without a key there is nothing to look up, and the name stays empty.
        ui->edtdybdcxm->setText(realEstate.isEmpty() ? QString()
                                                     : GetFieldValue(QStringLiteral("BDC_BDCXMDJB"),
                                                                     QStringLiteral("BDCXMNM"), realEstate,
                                                                     QStringLiteral("BDCXMMC"), QStringLiteral("VARCHAR")));
        const QString parent = named(r, "ZJSXMNM_SJ");
        ui->edtsjjsxmnm->setText(parent);
        ui->edtsjjsxm->setText(GetFieldValue(kTable, QStringLiteral("JSXMNM"), parent, QStringLiteral("JSXMMC"),
                                             QStringLiteral("VARCHAR")));
        OwnerRow = SplitString(GetRowByKeys(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), named(r, "QYNM_JSDW")),
                               QStringLiteral("|"));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    SelectCodeEntry(ui->cbbxmzt, ui->cbbxmztBM, named(r, "XMZTBM"));
    SelectCodeEntry(ui->cbbxmlx, ui->cbbxmlxBM, named(r, "XMLXBM"));
    SelectCodeEntry(ui->cbbpzdw, ui->cbbpzdwBM, named(r, "DWBM_PZDW"));
    SelectCodeEntry(ui->cbbxmyt, ui->cbbxmytBM, named(r, "XMYTBM"));
    if (!OwnerRow.isEmpty()) {
        ui->edtQYNM->setText(named(OwnerRow, "QYNM"));
        ui->edtdwmc->setText(named(OwnerRow, "QYMC"));
        ui->edtdsbm->setText(named(OwnerRow, "QYID"));
    }
    // The button for choosing a parent project is offered only while edtQYNM holds an owner key.
    ui->SpeedButton3->setVisible(!ui->edtQYNM->text().isEmpty());
    for (auto [box, field] : {std::pair{ui->dtpfpzsj, "PZRQ"}, {ui->dtpfkgsj, "KGSJ"}, {ui->dtpfjhjgsj, "JHJGSJ"}}) {
        // The try sits inside the loop so that one unreadable date leaves its own picker empty and
        // the others are still filled.
        try {
            SetNullDatePicker(box, named(r, field));
        } catch (const std::invalid_argument &) {
            SetNullDatePicker(box, QString());
        }
    }
    filling_ = was;
}

// Lists the works of the project in CurrentKey, so callers must set the key first.
void Tfrmjsxmdj::refreshWorks()
{
    TMySQLQuery &query = DM->mysqldtstT1;
    try {
        // The query object belongs to the data module and outlives this call, so the former result
        // is closed before the new SQL goes in.
        query.Close();
        query.SetSQL(InvestmentWorksSql());
        query.SetParam(QStringLiteral("JSXMNM"), CurrentKey);
        query.Open();
        // Captions and fields pair up by position: the third caption, 项目用途, heads the values of
        // XMYT.
        FillGrid(ui->dbgrdhjzxm, query,
                 {QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("项目用途"), QStringLiteral("竣工时间 "),
                  QStringLiteral("竣工决算额"), QStringLiteral("项目状态")},
                 {QStringLiteral("XH"), QStringLiteral("JZXMMC"), QStringLiteral("XMYT"), QStringLiteral("JGSJ"),
                  QStringLiteral("JGGCJK"), QStringLiteral("XMZT")},
                 {QStringLiteral("JGSJ")});
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

// Offers projects with CSBJ 0 or 2 whose state is not 4 and, through the EXISTS part, whose owner
// in bdc_swdjzb has one of the MZHBJ values in the filter list.
void Tfrmjsxmdj::btn2Click()
{
    if (PickFromList(QStringLiteral("选择建设项目"), kTable, QStringLiteral("建设项目名称,建设单位"),
                     QStringLiteral("JSXMMC,XMLXBM,XMZTBM,SGDZ,QYNM_JSDW"),
                     QStringLiteral("(BDC_JSXMDJB.CSBJ=0 or BDC_JSXMDJB.CSBJ=2) and BDC_JSXMDJB.xmztbm<>4 and  ( "
                                    "EXISTS (select 1 from bdc_swdjzb where QYNM_JSDW=QYNM and MZHBJ in (")
                         + MzhbjFilterList + QStringLiteral(")))"),
                     311))
        ProjectPicked(SelectParams.Result);
}

// Takes just the key from the picked result and reads the whole row by it, because the dialog was
// asked for a few fields and showRow needs many more.
void Tfrmjsxmdj::ProjectPicked(const QString &result)
{
    try {
        CurrentRow = SplitString(GetRowByKeys(kTable, QStringLiteral("JSXMNM"),
                                              named(SplitString(result, QStringLiteral("|")), "JSXMNM")),
                                 QStringLiteral("|"));
    } catch (const DbError &e) {
        // The read threw before CurrentRow was assigned, so the project on screen stays the
        // current one.
        ShowError(SqlErrorText(e));
        return;
    }
    if (CurrentRow.isEmpty())
        return;
    // Puts the change flag back to what it was before the pick, whatever filling the boxes did to
    // it. showRow comes before refreshWorks because it sets the key.
    const bool modified = Modified;
    showRow();
    refreshWorks();
    Mode = 2;
    setModified(modified);
}

void Tfrmjsxmdj::btn7Click()
{
    if (PickFromList(QStringLiteral("不动产项目列表"), QStringLiteral("BDC_BDCXMDJB"), QStringLiteral("不动产项目名称"),
                     QStringLiteral("BDCXMMC,XMDZ,QYNM_KFDW,XMZTBM"),
                     QStringLiteral(" (BDC_BDCXMDJB.CSBJ=0 or BDC_BDCXMDJB.CSBJ=2) "), 312))
        RealEstatePicked(SelectParams.Result);
}

// Name and key are written as a pair. The key is read from the result though btn7Click does not
// list it among the fields, so this relies on the dialog returning it too.
void Tfrmjsxmdj::RealEstatePicked(const QString &result)
{
    const TDynamicString row = SplitString(result, QStringLiteral("|"));
    ui->edtdybdcxm->setText(named(row, "BDCXMMC"));
    ui->edtdybdcNM->setText(named(row, "BDCXMNM"));
}

// Wider than the choice in btn2Click: neither the state nor the owner of a project limits what can
// be its parent.
void Tfrmjsxmdj::SpeedButton3Click()
{
    if (PickFromList(QStringLiteral("选择建设项目"), kTable, QStringLiteral("建设项目名称"),
                     QStringLiteral("JSXMMC,XMLXBM,XMZTBM,SGDZ,QYNM_JSDW"),
                     QStringLiteral(" (BDC_JSXMDJB.CSBJ=0 or BDC_JSXMDJB.CSBJ=2) "), 313))
        ParentPicked(SelectParams.Result);
}

void Tfrmjsxmdj::ParentPicked(const QString &result)
{
    const TDynamicString row = SplitString(result, QStringLiteral("|"));
    ui->edtsjjsxm->setText(named(row, "JSXMMC"));
    ui->edtsjjsxmnm->setText(named(row, "JSXMNM"));
}

void Tfrmjsxmdj::SpeedButton1Click()
{
    if (PickFromList(QStringLiteral("选择建设单位"), QStringLiteral("BDC_SWDJZB"), QStringLiteral("企业名称,地税编码,纳税人识别号"),
                     QStringLiteral("QYID,QYMC,NSRSBH,DZ,MZHBJ"),
                     QStringLiteral(" (MZHBJ in (") + MzhbjFilterList + QStringLiteral(")) "), 314))
        OwnerPicked(SelectParams.Result);
}

// Keeps the owner's whole row, not just the boxes, since saving reads from it. If the read fails,
// the former owner stays in place.
void Tfrmjsxmdj::OwnerPicked(const QString &result)
{
    try {
        OwnerRow = SplitString(GetRowByKeys(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"),
                                            named(SplitString(result, QStringLiteral("|")), "QYNM")),
                               QStringLiteral("|"));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    ui->edtQYNM->setText(named(OwnerRow, "QYNM"));
    ui->edtdsbm->setText(named(OwnerRow, "QYID"));
    ui->edtdwmc->setText(named(OwnerRow, "QYMC"));
}

void Tfrmjsxmdj::SpeedButton2Click()
{
    if (PickFromList(QStringLiteral("自然人列表"), QStringLiteral("BDC_ZRRXXB"), QStringLiteral("证件号,姓名"),
                     QStringLiteral("ZJH,XM,ZJLXBM"),
                     QStringLiteral(" (BDC_ZRRXXB.CSBJ=0 or BDC_ZRRXXB.CSBJ=2) "), 315))
        ContactPicked(SelectParams.Result);
}

// Only the name is taken over and no key is kept, so a picked person is stored just like a name
// typed by hand.
void Tfrmjsxmdj::ContactPicked(const QString &result)
{
    ui->edtlxr->setText(named(SplitString(result, QStringLiteral("|")), "XM"));
}

// Required fields and dates are checked before the question, so the user confirms only input that
// has passed. Each early return leaves inputs, Mode and Modified as they are.
void Tfrmjsxmdj::btnsaveClick()
{
    if (Mode != 1 && Mode != 2)
        return;
    if (!CheckRequiredFields(this, ui->grp2))
        return;
    const QString warning = CheckInvestmentDates(dateOf(ui->dtpfkgsj), dateOf(ui->dtpfjhjgsj), dateOf(ui->dtpfpzsj));
    if (!warning.isEmpty()) {
        ShowWarning(warning);
        return;
    }
    if (!ConfirmYesNo(QStringLiteral("是否确认保存数据?")))
        return;

    InvestmentInput in;
    in.JSXMMC = ui->edtxmmc->text().trimmed();
    in.XMLXBM = SelectedCode(ui->cbbxmlx, ui->cbbxmlxBM);
    in.XMZTBM = SelectedCode(ui->cbbxmzt, ui->cbbxmztBM);
    in.SGDZ = ui->edtsgdz->text().trimmed();
    in.DWBM_PZDW = SelectedCode(ui->cbbpzdw, ui->cbbpzdwBM);
    in.PZWH = ui->edtpzwh->text().trimmed();
    in.PZRQ = GetNullDatePicker(ui->dtpfpzsj);
    // The visible name decides: once it is blank, the key still in edtdybdcNM is not passed on.
    // The parent project below works the same way.
    if (!ui->edtdybdcxm->text().trimmed().isEmpty())
        in.BDCXMNM = ui->edtdybdcNM->text();
    in.QYNM_JSDW = ui->edtQYNM->text().trimmed();
    in.JSDWLXR = ui->edtlxr->text().trimmed();
    in.JSDWLXDH = ui->edtlxdh->text().trimmed();
    if (!ui->edtsjjsxm->text().trimmed().isEmpty())
        in.ZJSXMNM_SJ = ui->edtsjjsxmnm->text();
    in.KGSJ = GetNullDatePicker(ui->dtpfkgsj);
    in.JHJGSJ = GetNullDatePicker(ui->dtpfjhjgsj);
    in.XMYTBM = SelectedCode(ui->cbbxmyt, ui->cbbxmytBM);
    in.ZXMYS = ui->edtzys->text().trimmed();
    in.JZMJ = ui->edtjzmj->text().trimmed();
    in.ZXMJS = ui->edtzxmjs->text().trimmed();
    in.JSDW = named(OwnerRow, "QYMC");
    in.NSRSBH_JSDW = named(OwnerRow, "NSRSBH");

    TMySQLQuery query(&DM->mysqlsrvrSelect);
    try {
        // The insert returns the new key, which the read below needs. If it throws, CurrentKey is
        // not assigned and Mode stays 1, so the next attempt is an insert again.
        if (Mode == 1)
            CurrentKey = InsertInvestment(query, in);
        else
            UpdateInvestment(query, CurrentKey, in);
        CurrentRow = SplitString(GetRowByKeys(kTable, QStringLiteral("JSXMNM"), CurrentKey), QStringLiteral("|"));
    } catch (const DbError &) {
        ShowWarning(QStringLiteral("保存数据出错！"));
        return;
    } catch (const std::invalid_argument &) {
        ShowWarning(QStringLiteral("保存数据出错！"));
        return;
    }
    // Shows the row as it was read back from the table, not as it was typed.
    showRow();
    // From here on the entry is a stored one, so saving again updates it and does not insert a
    // second project.
    Mode = 2;
    ShowInfo(QStringLiteral("保存成功！"));
    setModified(false);
}

void Tfrmjsxmdj::Button1Click()
{
    OpenRegistrationReport(CurrentKey, 2);
}

void Tfrmjsxmdj::closeEvent(QCloseEvent *e)
{
    // The base class may refuse the close; the form then lives on and the pointer must keep naming
    // it.
    RegistrationForm::closeEvent(e);
    // the menu may make the form again right away, before this one is gone
    if (e->isAccepted() && frmjsxmdj == this)
        frmjsxmdj = nullptr;
}

bool Tfrmjsxmdj::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // One press empties the name and its key together, not one character, so the link to the real
    // estate project goes as a whole.
    if (watched == ui->edtdybdcxm && key->key() == Qt::Key_Backspace) {
        ui->edtdybdcxm->clear();
        ui->edtdybdcNM->clear();
        return true;
    }
    // Enter moves to the next input as Tab does, and returning true ends the key there.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        focusNextChild();
        return true;
    }
    // Keys without text, such as the arrows, skip the character filters and pass on.
    if (!key->text().isEmpty()) {
        const QChar c = key->text().at(0);
        // A null character from the filter means the key is refused, and returning true keeps it
        // from the box. In the area box a "-" is refused before FilterNumberKey is even asked.
        if ((watched == ui->edtzys || watched == ui->edtzxmjs) && FilterMoneyKey(static_cast<QWidget *>(watched), c).isNull())
            return true;
        // an area is never negative
        if (watched == ui->edtjzmj && (c == QLatin1Char('-') || FilterNumberKey(ui->edtjzmj, 4, c).isNull()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
