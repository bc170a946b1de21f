/*
 * Lists, shows, inserts, updates and deletes construction works kept in BDC_JZXMDJB. A chosen key
 * goes through loadRow, which empties the form, reads the row into CurrentRow and lets showRow
 * fill the fields and look up the linked companies, investment and contracts. Mode tells the save
 * whether to insert (1) or update CurrentKey (2), so the code that loads a row must also set it.
 * OwnerRow and BuilderRow stay beside the fields because the save takes company names and tax
 * numbers from them. sporadic_, fixed at construction, selects captions, code lists, defaults and
 * the list condition. filling_ is raised while code writes to the fields, and setModified(false)
 * ends a completed load.
 */
#include "tfrmjzxmdj.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "constructionforms.h"
#include "constructionwidgets.h"
#include "datamodule.h"
#include "dictionary.h"
#include "enterprisefields.h"
#include "formopeners.h"
#include "messages.h"
#include "money.h"
#include "projectsave.h"
#include "publicfunctions.h"
#include "registrationforms.h"
#include "selectlist.h"
#include "servertime.h"
#include "sysparams.h"
#include "tepdatetimepickerfornull.h"
#include "tfrmselect.h"
#include "ui_tfrmjzxmdj.h"
#include "worksregistration.h"

// The constructor does not set this pointer, so the code that creates the form has to. The close
// handler and the destructor reset it.
Tfrmjzxmdj *frmjzxmdj = nullptr;

namespace {

// Asked before a new record or a cancel discards edits; the list click has its own wording.
const QString kAbandon = QStringLiteral("是否放弃修改!");
const QString kTable = QStringLiteral("BDC_JZXMDJB");
// The labels that stay required in sporadic mode.
const QString kSporadicRequired = QStringLiteral("*项目名称*项目地址*开工时间*竣工时间*施工单位*税种模版*承包方式*建设单位*");

// The result of GetNamedValue is dropped, so a field it does not fill comes back as an empty
// string. Callers cannot tell a missing field from an empty one.
QString named(const TDynamicString &row, const char *name)
{
    QString value;
    GetNamedValue(QLatin1String(name), row, value);
    return value;
}

// Turns the bar-separated row text into the form that named() reads. A DbError passes through, so
// the caller decides whether to stop or to keep what is on screen.
TDynamicString rowByKey(const QString &table, const QString &keyField, const QString &key)
{
    return SplitString(GetRowByKeys(table, keyField, key), QStringLiteral("|"));
}

// Text that the picker rejects with invalid_argument is shown as an empty date, so one unreadable
// value does not stop the rest of the row from being displayed.
void setDate(TepDateTimePickerForNull *box, const QString &text)
{
    try {
        SetNullDatePicker(box, text);
    } catch (const std::invalid_argument &) {
        SetNullDatePicker(box, QString());
    }
}

}  // namespace

Tfrmjzxmdj::Tfrmjzxmdj(QWidget *parent) : RegistrationForm(parent), ui(new Ui::Tfrmjzxmdj)
{
    ui->setupUi(this);
    saveButton_ = ui->btnsave;
    // The form deletes itself after an accepted close, so no caller may use a pointer to it beyond
    // that point.
    setAttribute(Qt::WA_DeleteOnClose);
    // Read once, so a later change of SporadicWorksMode does not affect a form that is already
    // open. FormShow, the list and the save all rely on this copy.
    sporadic_ = SporadicWorksMode == 1;
    connect(ui->btnadd, &QPushButton::clicked, this, &Tfrmjzxmdj::btnaddClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &Tfrmjzxmdj::btnsaveClick);
    connect(ui->btncan, &QPushButton::clicked, this, &Tfrmjzxmdj::btncanClick);
    connect(ui->Button2, &QPushButton::clicked, this, &Tfrmjzxmdj::Button2Click);
    connect(ui->Button1, &QPushButton::clicked, this, &Tfrmjzxmdj::Button1Click);
    connect(ui->Button7, &QPushButton::clicked, this, &Tfrmjzxmdj::Button7Click);
    connect(ui->btnquit, &QPushButton::clicked, this, [this] { CloseFormWindow(this); });
    connect(ui->btn2, &QToolButton::clicked, this, &Tfrmjzxmdj::btn2Click);
    connect(ui->SpeedButton5, &QToolButton::clicked, this, &Tfrmjzxmdj::SpeedButton5Click);
    connect(ui->btn4, &QToolButton::clicked, this, &Tfrmjzxmdj::btn4Click);
    connect(ui->btn7, &QToolButton::clicked, this, &Tfrmjzxmdj::btn7Click);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &Tfrmjzxmdj::SpeedButton1Click);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &Tfrmjzxmdj::SpeedButton3Click);
    connect(ui->dbgrdhjzxm, &QTableWidget::cellClicked, this, [this](int row, int) { dbgrdhjzxmCellClick(row); });
    // Each name combo is paired with the combo that holds the matching codes at the same index.
    // Only the name side is wired up here, since the code side follows it. A new coded field needs
    // a pair in this list, or its changes will not reach inputChanged.
    const QList<std::pair<QComboBox *, QComboBox *>> pairs{
        {ui->cbbxmzt, ui->cbbxmztBM}, {ui->cbbxmyt, ui->cbbxmytBM},   {ui->cbbcbfs, ui->cbbcbfsBM},
        {ui->cbbXMLX, ui->cbbXMLXBM}, {ui->cbbgclx, ui->cbbgclxBM},   {ui->cbbjsfs, ui->cbbjsfsBM},
        {ui->cbbszmb, ui->cbbszmbBM}, {ui->cbbsgxkzfajg, ui->cbbsgxkzfajgBM}, {ui->cbbjsxmzt, ui->cbbjsxmztBM},
        {ui->cbbjsxmyt, ui->cbbjsxmytBM}, {ui->cbbjsxmlx, ui->cbbjsxmlxBM}};
    for (const auto &[name, code] : pairs) {
        Q_UNUSED(code)
        EnableInitialJump(name);
        PaintComboText(name);
        connect(name, &QComboBox::currentIndexChanged, this, &Tfrmjzxmdj::inputChanged);
    }
    WatchInputs(true);
    ui->edtcsjsxm->setToolTip(QStringLiteral("提示：按退格(Backspacr)键删除当前选择条件！"));
    FormCreate();
}

Tfrmjzxmdj::~Tfrmjzxmdj()
{
    // Deletion follows the close with a delay, and by then the pointer may already refer to a
    // newer form. The comparison keeps this destructor from clearing that one.
    if (frmjzxmdj == this)
        frmjzxmdj = nullptr;
    delete ui;
}

void Tfrmjzxmdj::FormCreate()
{
    // Has to come before FormShow opens the list, because MzhbjFilterList goes into the list query
    // and the pick conditions.
    LoadMzhbjFilters();
    askOnClose_ = true;
}

QTableWidget *Tfrmjzxmdj::ProjectList() const
{
    return ui->dbgrdhjzxm;
}

// Decides whether the template code is restored by showRow and how InsertWorks and UpdateWorks are
// called. Sporadic works use a template in every case, ordinary works only while DwsxFirstFlag is
// "1".
bool Tfrmjzxmdj::TemplateMode() const
{
    return sporadic_ || DwsxFirstFlag == QLatin1String("1");
}

void Tfrmjzxmdj::fillCombos()
{
    // The two modes offer separate work types: 2 for sporadic works, 1 and 3 for ordinary ones.
    const QString works = sporadic_ ? QStringLiteral(" where GCLXBM in (2)") : QStringLiteral(" where GCLXBM in (1,3) ");
    FillCodeNameCombos(QStringLiteral("BM_XMZT"), QStringLiteral("XMZT"), QStringLiteral("XMZTBM"),
                       QStringLiteral("XMZTBM"), ui->cbbxmzt, ui->cbbxmztBM, false);
    // The status list is loaded a second time because the investment group has its own pair of
    // combos, which showInvestment sets independently of the works' status.
    FillCodeNameCombos(QStringLiteral("BM_XMZT"), QStringLiteral("XMZT"), QStringLiteral("XMZTBM"),
                       QStringLiteral("XMZTBM"), ui->cbbjsxmzt, ui->cbbjsxmztBM, false);
    FillCodeNameCombos(QStringLiteral("BM_GCLX"), QStringLiteral("GCLX"), QStringLiteral("GCLXBM"),
                       QStringLiteral("GCLXBM"), ui->cbbgclx, ui->cbbgclxBM, false, works);
    FillCodeNameCombos(QStringLiteral("BM_CBFS"), QStringLiteral("CBFS"), QStringLiteral("CBFSBM"),
                       QStringLiteral("CBFSBM"), ui->cbbcbfs, ui->cbbcbfsBM, false);
    FillCodeNameCombos(QStringLiteral("BM_BDS_JSFS"), QStringLiteral("JSFS"), QStringLiteral("JSFSBM"),
                       QStringLiteral("JSFSBM"), ui->cbbjsfs, ui->cbbjsfsBM, false);
    // These lists share one try block: the first failure is reported and the lists after it stay
    // unfilled, but the form still opens.
    try {
        FillCodeNameCombosJoin(QStringLiteral("BM_XMYT"), QStringLiteral("XMYT"), QStringLiteral("XMYTBM"),
                               QStringLiteral("XMLBBM"), QStringLiteral("BM_XMLB"), QStringLiteral("XMLBBM"),
                               QStringLiteral("XMLBDM"), QStringLiteral("200"), ui->cbbxmyt, ui->cbbxmytBM, false);
        FillCodeNameCombosJoin(QStringLiteral("BM_XMYT"), QStringLiteral("XMYT"), QStringLiteral("XMYTBM"),
                               QStringLiteral("XMLBBM"), QStringLiteral("BM_XMLB"), QStringLiteral("XMLBBM"),
                               QStringLiteral("XMLBDM"), QStringLiteral("300"), ui->cbbjsxmyt, ui->cbbjsxmytBM, false);
        FillProjectTypeCombos(ui->cbbXMLX, ui->cbbXMLXBM, 2000);
        FillProjectTypeCombos(ui->cbbjsxmlx, ui->cbbjsxmlxBM, 3000);
        FillCodeNameCombosJoin(QStringLiteral("BDC_SPDW"), QStringLiteral("DWMC"), QStringLiteral("DWBM"),
                               QStringLiteral("DWLXBM"), QStringLiteral("BM_SPDWLX"), QStringLiteral("SPDWLXDM"),
                               QStringLiteral("SPDWLXBM"), QStringLiteral("5"), ui->cbbsgxkzfajg,
                               ui->cbbsgxkzfajgBM, true);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // Entry 0 of the issuer list stands for no issuer, and the save skips the code at index 0.
    // With an empty list a blank pair is added, so that index 0 still exists in both combos.
    if (ui->cbbsgxkzfajg->count() == 0) {
        ui->cbbsgxkzfajg->addItem(QString());
        ui->cbbsgxkzfajgBM->addItem(QString());
    }
}

// Order matters here: the code lists are filled first, because emptyRecord selects default codes
// in them, and the modified flag is reset last, after the form has finished writing to its own
// fields.
void Tfrmjzxmdj::FormShow()
{
    filling_ = true;
    fillCombos();
    if (sporadic_) {
        setWindowTitle(QStringLiteral("零星工程登记"));
        const QList<int> codes = ParseTemplateCodes(GetSysParam(600, QStringLiteral("lxgcxmszmb")));
        // Without configured template codes the template combo is not filled at all, rather than
        // offering templates that do not belong to sporadic works.
        if (!codes.isEmpty())
            FillCodeNameCombos(QStringLiteral("bdc_xmmbdyb"), QStringLiteral("XMMB"), QStringLiteral("XMMBBM"),
                               QStringLiteral("XMMBBM"), ui->cbbszmb, ui->cbbszmbBM, false,
                               SporadicTemplateWhere(codes));
        ui->lblszmb->setVisible(true);
        ui->cbbszmb->setVisible(true);
        // A trailing star marks a caption as required. Tagged labels lose it unless the caption,
        // star included, occurs in kSporadicRequired: "项目名称*" is found there and stays, while a
        // caption such as "建筑面积*" is not and becomes "建筑面积".
        for (QLabel *label : findChildren<QLabel *>()) {
            const QString caption = label->text();
            if (label->property("Tag").toInt() != 0 && !kSporadicRequired.contains(caption)
                && caption.endsWith(QLatin1Char('*')))
                label->setText(caption.chopped(1));
        }
    } else {
        setWindowTitle(QStringLiteral("建筑项目登记"));
        if (DwsxFirstFlag == QLatin1String("1")) {
            FillCodeNameCombos(QStringLiteral("bdc_xmmbdyb"), QStringLiteral("XMMB"), QStringLiteral("XMMBBM"),
                               QStringLiteral("XMMBBM"), ui->cbbszmb, ui->cbbszmbBM, false,
                               QStringLiteral(" where QYBJ=1 and XMLBBM = 200 "));
        } else {
            // TemplateMode() is false in this branch, so showRow leaves the hidden combo alone.
            ui->lblszmb->setText(QString());
            ui->lblszmb->setVisible(false);
            ui->cbbszmb->setVisible(false);
        }
    }
    for (QComboBox *c : findChildren<QComboBox *>())
        WidenDropDown(c);
    emptyRecord();
    SelectCodeEntry(ui->cbbxmzt, ui->cbbxmztBM, QStringLiteral("1"));
    filling_ = false;
    // The form opens ready for a new record; picking a works from the list switches it to 2.
    Mode = 1;
    openProjectList(false);
    setModified(false);
}

// Resets the fields together with OwnerRow and BuilderRow, but leaves CurrentKey, CurrentRow and
// Mode alone. btncanClick and btnsaveClick depend on that, since both call showRow on CurrentRow
// right afterwards. Code that really drops the record must clear those three itself.
void Tfrmjzxmdj::emptyRecord()
{
    // The earlier value is put back at the end instead of false, because FormShow calls this while
    // its own filling is still under way.
    const bool was = filling_;
    filling_ = true;
    for (QLineEdit *e : {ui->edtxmmc, ui->edtxmdz, ui->edtjsdwmc, ui->edtjsdwnm, ui->edtsgdwmc, ui->edtsgdwnm,
                         ui->edtcsjsxm, ui->edtcsjsxmnm, ui->edtsjjzxm, ui->edtsjjzxmnm, ui->edtzjzxm, ui->edtzjzxmnm,
                         ui->edtjshzwh, ui->edtczfp})
        e->clear();
    // Must be dropped together with the name fields, or a later save could combine a newly entered
    // company with the tax number of the previous one.
    OwnerRow.clear();
    BuilderRow.clear();
    for (QLineEdit *e : {ui->edtxmys, ui->edtjzmj, ui->edtxmjs})
        e->setText(QStringLiteral("0"));
    // The work type starts at the first entry, or at -1 when the list is empty. The code combo is
    // moved to the same index to keep the pair in step.
    ui->cbbgclx->setCurrentIndex(ui->cbbgclx->count() > 0 ? 0 : -1);
    ui->cbbgclxBM->setCurrentIndex(ui->cbbgclx->currentIndex());
    for (QComboBox *c : {ui->cbbcbfs, ui->cbbxmyt, ui->cbbXMLX, ui->cbbjsfs, ui->cbbszmb})
        c->setCurrentIndex(-1);
    SelectCodeEntry(ui->cbbxmzt, ui->cbbxmztBM, QStringLiteral("1"));
    // Today's date is preset but left unticked, so the user finds it ready when switching the date
    // on.
    for (TepDateTimePickerForNull *d : findChildren<TepDateTimePickerForNull *>()) {
        d->setDate(QDate::currentDate());
        d->setChecked(false);
    }
    // Defaults for sporadic works. They have to come after the combos were set to -1 above, which
    // would otherwise wipe them.
    if (sporadic_) {
        SelectCodeEntry(ui->cbbxmyt, ui->cbbxmytBM, QStringLiteral("2009999"));
        SelectCodeEntry(ui->cbbjsfs, ui->cbbjsfsBM, QStringLiteral("99"));
        SelectCodeEntry(ui->cbbXMLX, ui->cbbXMLXBM, QStringLiteral("2020"));
    }
    for (QLineEdit *e : ui->grpJsxm->findChildren<QLineEdit *>())
        e->clear();
    for (QComboBox *c : {ui->cbbjsxmyt, ui->cbbjsxmzt, ui->cbbjsxmlx})
        c->setCurrentIndex(-1);
    for (QLineEdit *e : {ui->edtsgdsbm, ui->edtsgnsrsbh, ui->edtsgdwmc2, ui->edtsgzcdz, ui->edtwcjjglzbh,
                         ui->edtsgxkz, ui->edtjyglzffdw})
        e->clear();
    ui->cbbsgxkzfajg->setCurrentIndex(ui->cbbsgxkzfajg->count() > 0 ? 0 : -1);
    filling_ = was;
}

// Refills the grid and listKeys_ in step: grid row n belongs to listKeys_[n], which is how a click
// finds its key. Anything that sorts or removes grid rows must do the same to listKeys_. After a
// database error both are left empty.
void Tfrmjzxmdj::openProjectList(bool nameFilter)
{
    QTableWidget *grid = ui->dbgrdhjzxm;
    grid->clear();
    listKeys_.clear();
    QStringList captions{QStringLiteral("项目名称"), QStringLiteral("工程类型")};
    // Sporadic works have no transfer mark column, so the loop below must not write column 2 for
    // them.
    if (!sporadic_)
        captions << QStringLiteral("传送标记");
    grid->setColumnCount(int(captions.size()));
    grid->setHorizontalHeaderLabels(captions);
    grid->setRowCount(0);
    TMySQLQuery &query = DM->mysqldtstT1;
    try {
        query.Close();
        query.SetSQL(WorksListSql(sporadic_, MzhbjFilterList, nameFilter));
        // The parameter is set only when WorksListSql was asked for the name filter; the same flag
        // has to drive both calls.
        if (nameFilter)
            query.SetParam(QStringLiteral("JZXMMC"), LikeContainsPattern(ui->Edit1->text()));
        query.Open();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    grid->setRowCount(query.RecordCount());
    int row = 0;
    for (query.First(); !query.Eof(); query.Next(), ++row) {
        listKeys_ << query.FieldByName(QStringLiteral("JZXMNM")).AsString();
        grid->setItem(row, 0, new QTableWidgetItem(query.FieldByName(QStringLiteral("JZXMMC")).AsString()));
        grid->setItem(row, 1, new QTableWidgetItem(query.FieldByName(QStringLiteral("GCLX")).AsString()));
        if (!sporadic_) {
            static const QStringList states{QStringLiteral("正常"), QStringLiteral("未下载"), QStringLiteral("未上传")};
            // The mark is used as an index: 0 gives 正常, 1 gives 未下载, 2 gives 未上传, and a value
            // outside that range gives a blank cell.
            const int state = query.FieldByName(QStringLiteral("csbj")).AsInteger();
            grid->setItem(row, 2, new QTableWidgetItem(state >= 0 && state < 3 ? states.at(state) : QString()));
        }
    }
}

// Moves only the highlight. Selecting a row by code does not emit cellClicked, so no record is
// loaded. A key that is not in the list, such as the empty key of a new record, clears the
// selection.
void Tfrmjzxmdj::locateInList(const QString &key)
{
    const int row = int(listKeys_.indexOf(key));
    if (row >= 0)
        ui->dbgrdhjzxm->selectRow(row);
    else
        ui->dbgrdhjzxm->clearSelection();
}

// Copies BuilderRow into both the main fields and the builder's detail fields, so BuilderRow has
// to be set first. An empty row blanks the text fields.
void Tfrmjzxmdj::showBuilder()
{
    ui->edtsgdwnm->setText(named(BuilderRow, "QYNM"));
    ui->edtsgdwmc->setText(named(BuilderRow, "QYMC"));
    ui->edtsgdwmc2->setText(named(BuilderRow, "QYMC"));
    ui->edtczfp->setText(named(BuilderRow, "CZFPBM"));
    ui->edtsgdsbm->setText(named(BuilderRow, "QYID"));
    ui->edtsgnsrsbh->setText(named(BuilderRow, "NSRSBH"));
    ui->edtsgzcdz->setText(named(BuilderRow, "DZ"));
    // The company's own issuer is only a proposal: without one the present choice stays, and
    // showRow replaces it afterwards with the issuer stored in the works.
    QString issuer;
    if (GetNamedValue(QStringLiteral("DWBM_SGXKZ"), BuilderRow, issuer) && !issuer.isEmpty())
        SelectCodeEntry(ui->cbbsgxkzfajg, ui->cbbsgxkzfajgBM, issuer);
}

// Serves both showRow and InvestmentPicked. Besides the investment's details it also replaces the
// construction unit, because the unit is taken from the investment's QYNM_JSDW.
void Tfrmjzxmdj::showInvestment(const TDynamicString &row)
{
    ui->edtjsxmmc->setText(named(row, "JSXMMC"));
    ui->edtjspzwh->setText(named(row, "PZWH"));
    ui->edtjssgdz->setText(named(row, "SGDZ"));
    // The investment's amounts are converted to 万元 for display, whereas showRow puts the works'
    // own XMYS and JGGCJK on screen unconverted.
    ui->edtjszys->setText(AmountToWanYuan(named(row, "ZXMYS")));
    ui->edtjszxmjs->setText(AmountToWanYuan(named(row, "ZXMJS")));
    ui->edtjsjzmj->setText(named(row, "JZMJ"));
    ui->edtjslxr->setText(named(row, "JSDWLXR"));
    ui->edtjslxdh->setText(named(row, "JSDWLXDH"));
    try {
        ui->edtjspzdw->setText(GetFieldValue(QStringLiteral("BDC_SPDW"), QStringLiteral("DWBM"), named(row, "DWBM_PZDW"),
                                             QStringLiteral("DWMC"), QStringLiteral("INTEGER")));
        OwnerRow = rowByKey(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), named(row, "QYNM_JSDW"));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    ui->edtjsdsbm->setText(named(OwnerRow, "QYID"));
    ui->edtjsdwmc2->setText(named(OwnerRow, "QYMC"));
    ui->edtjsnsrsbh->setText(named(OwnerRow, "NSRSBH"));
    SelectCodeEntry(ui->cbbjsxmyt, ui->cbbjsxmytBM, named(row, "XMYTBM"));
    SelectCodeEntry(ui->cbbjsxmzt, ui->cbbjsxmztBM, named(row, "XMZTBM"));
    SelectCodeEntry(ui->cbbjsxmlx, ui->cbbjsxmlxBM, named(row, "XMLXBM"));
    setDate(ui->dtpfjspzrq, named(row, "PZRQ"));
    setDate(ui->dtpfjskgsj, named(row, "KGSJ"));
    setDate(ui->dtpfjsjhjgsj, named(row, "JHJGSJ"));
    // These fields belong to the works itself, not to the investment's details: the save reads the
    // two keys from here as JSXMNM and QYNM_JSDW.
    ui->edtcsjsxm->setText(named(row, "JSXMMC"));
    ui->edtcsjsxmnm->setText(named(row, "JSXMNM"));
    ui->edtjsdwnm->setText(named(OwnerRow, "QYNM"));
    ui->edtjsdwmc->setText(named(OwnerRow, "QYMC"));
}

// Fills the form from CurrentRow and expects emptyRecord to have run first, because several
// fields, such as the parent project and the construction unit, are written only when the row has
// a value for them.
void Tfrmjzxmdj::showRow()
{
    const bool was = filling_;
    filling_ = true;
    const TDynamicString &r = CurrentRow;
    // The key is derived from the row, so CurrentRow must hold a row that was really read; an
    // empty one would blank the key.
    CurrentKey = named(r, "JZXMNM");
    ui->edtxmmc->setText(named(r, "JZXMMC"));
    ui->edtxmdz->setText(named(r, "DZ"));
    ui->edtxmys->setText(named(r, "XMYS"));
    ui->edtjzmj->setText(named(r, "JZMJ"));
    ui->edtxmjs->setText(named(r, "JGGCJK"));
    ui->edtjshzwh->setText(named(r, "GCJSHZWH"));
    SelectCodeEntry(ui->cbbxmzt, ui->cbbxmztBM, named(r, "XMZTBM"));
    SelectCodeEntry(ui->cbbcbfs, ui->cbbcbfsBM, named(r, "CBFSBM"));
    SelectCodeEntry(ui->cbbxmyt, ui->cbbxmytBM, named(r, "XMYTBM"));
    SelectCodeEntry(ui->cbbgclx, ui->cbbgclxBM, named(r, "GCLXBM"));
    SelectCodeEntry(ui->cbbjsfs, ui->cbbjsfsBM, named(r, "JSFSBM"));
    SelectCodeEntry(ui->cbbXMLX, ui->cbbXMLXBM, named(r, "XMLXBM"));
    setDate(ui->dtpfkgsj, named(r, "KGSJ"));
    setDate(ui->dtpfjgsj, named(r, "JGSJ"));
    if (TemplateMode())
        SelectCodeEntry(ui->cbbszmb, ui->cbbszmbBM, named(r, "XMMBBM"));
    // The plain fields above need no database and are already filled. The lookups share this
    // block, so the first failure skips the remaining ones.
    try {
        BuilderRow = rowByKey(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), named(r, "QYNM_SGDW"));
        showBuilder();
        ui->edtwcjjglzbh->setText(named(r, "WJZHM"));
        ui->edtsgxkz->setText(named(r, "SGZBH"));
        ui->edtjyglzffdw->setText(named(r, "WJZFFDW"));
        // Has to follow showBuilder, which may have selected the company's issuer. The value
        // stored in the works wins, and an empty one returns the combo to its first entry.
        const QString issuer = named(r, "DWBM_SGXKZ");
        if (issuer.isEmpty())
            ui->cbbsgxkzfajg->setCurrentIndex(ui->cbbsgxkzfajg->count() > 0 ? 0 : -1);
        else
            SelectCodeEntry(ui->cbbsgxkzfajg, ui->cbbsgxkzfajgBM, issuer);

        // The construction unit has two sources. Without a linked investment it is read directly
        // by its key; with one, showInvestment sets it from the investment row, and the works' own
        // QYNM_JSDW is not used for display.
        const QString owner = named(r, "QYNM_JSDW");
        const QString investment = named(r, "JSXMNM");
        if (!owner.isEmpty() && investment.isEmpty()) {
            OwnerRow = rowByKey(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), owner);
            ui->edtjsdwnm->setText(named(OwnerRow, "QYNM"));
            ui->edtjsdwmc->setText(named(OwnerRow, "QYMC"));
        } else if (!investment.isEmpty()) {
            const TDynamicString row = rowByKey(QStringLiteral("BDC_JSXMDJB"), QStringLiteral("JSXMNM"), investment);
            if (!row.isEmpty())
                showInvestment(row);
        }

        const QString parent = named(r, "JZXMNM_SJ");
        if (!parent.isEmpty()) {
            ui->edtsjjzxmnm->setText(parent);
            ui->edtsjjzxm->setText(
                GetFieldValue(kTable, QStringLiteral("JZXMNM"), parent, QStringLiteral("JZXMMC"), QStringLiteral("VARCHAR")));
        }

        // Three cases, for example with CurrentKey 15: an empty value means no prime contract, 12
        // means a sub-contract of works 12, whose name is looked up, and 15 means the works is
        // itself the prime contract and shows its own name.
        const QString prime = named(r, "JZXMNM_ZBGC");
        if (prime.isEmpty()) {
            ui->edtzjzxm->clear();
            ui->edtzjzxmnm->clear();
        } else if (prime != CurrentKey) {
            const QString name =
                GetFieldValue(kTable, QStringLiteral("JZXMNM"), prime, QStringLiteral("JZXMMC"), QStringLiteral("VARCHAR"));
            if (!name.isEmpty()) {
                ui->edtzjzxm->setText(name);
                ui->edtzjzxmnm->setText(prime);
                ui->btn4->setVisible(true);
            }
        } else {
            ui->edtzjzxm->setText(named(r, "JZXMMC"));
            ui->edtzjzxmnm->setText(CurrentKey);
            // a prime contract that has sub-contracts cannot become a sub-contract itself
            TMySQLQuery query(&DM->mysqlsrvrSelect);
            ui->btn4->setVisible(!HasSubContracts(query, CurrentKey));
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // Stands outside the try block so that the grid follows CurrentKey even when a lookup failed.
    refreshSubContracts();
    filling_ = was;
}

void Tfrmjzxmdj::refreshSubContracts()
{
    QTableWidget *grid = ui->dbgrdhgczbqk;
    const QStringList captions{QStringLiteral("项目名称"), QStringLiteral("地税编码"), QStringLiteral("单位名称"),
                               QStringLiteral("纳税人识别号"), QStringLiteral("工程合同价款"),
                               QStringLiteral("分包标记"), QStringLiteral("项目状态")};
    grid->clear();
    grid->setColumnCount(int(captions.size()));
    grid->setHorizontalHeaderLabels(captions);
    grid->setRowCount(0);
    TMySQLQuery &query = DM->mysqldtstT2;
    try {
        query.Close();
        // A prime contract carries its own key in JZXMNM_ZBGC, so the last condition keeps it out
        // of its own sub-contract list. The joins are inner joins: a sub-contract without a
        // matching type, status or builder row does not appear.
        query.SetSQL(QStringLiteral(
            "select a.*,b.GCLX,c.XMZT,d.QYID,d.QYMC,d.NSRSBH from BDC_JZXMDJB as a,BM_GCLX as b,BM_XMZT as c,"
            "BDC_SWDJZB as d where a.GCLXBM=b.GCLXBM and a.XMZTBM=c.XMZTBM and a.QYNM_SGDW=d.QYNM and "
            "a.JZXMNM_ZBGC=:JZXMNM and a.JZXMNM<>:JZXMNM order by a.JZXMMC"));
        query.SetParam(QStringLiteral("JZXMNM"), CurrentKey);
        query.Open();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    grid->setRowCount(query.RecordCount());
    int row = 0;
    for (query.First(); !query.Eof(); query.Next(), ++row) {
        auto text = [&query](const char *f) { return query.FieldByName(QLatin1String(f)).AsString(); };
        // The contract price is shown if it is above zero, otherwise the budget. With JGGCJK 0 and
        // XMYS 350000 the cell shows 350000.
        const QString price = Money::parseOrZero(text("JGGCJK")).units() > 0 ? text("JGGCJK") : text("XMYS");
        const QStringList cells{text("JZXMMC"), text("QYID"), text("QYMC"), text("NSRSBH"), price, text("GCLX"),
                                text("XMZT")};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (c == 4)
                item->setTextAlignment(Qt::AlignCenter);
            grid->setItem(row, c, item);
        }
    }
}

void Tfrmjzxmdj::btnaddClick()
{
    if (Modified && !ConfirmYesNo(kAbandon))
        return;
    Mode = 1;
    // Must go along with the key: the save checks the transfer mark in CurrentRow, and a row left
    // over from the previous works would be taken for the new one.
    CurrentRow.clear();
    CurrentKey.clear();
    emptyRecord();
    filling_ = true;
    SelectCodeEntry(ui->cbbxmzt, ui->cbbxmztBM, QStringLiteral("1"));
    refreshSubContracts();
    filling_ = false;
    setModified(false);
}

void Tfrmjzxmdj::btncanClick()
{
    if (Modified && !ConfirmYesNo(kAbandon))
        return;
    // Emptying comes first because showRow does not overwrite each field. In mode 2 the record is
    // then restored from CurrentRow as last read; a new record simply ends up empty.
    emptyRecord();
    if (Mode == 2 && !CurrentRow.isEmpty())
        showRow();
    setModified(false);
}

void Tfrmjzxmdj::dbgrdhjzxmCellClick(int row)
{
    if (listKeys_.isEmpty() || row < 0 || row >= listKeys_.size())
        return;
    const QString key = listKeys_.at(row);
    // Clicking the works already on screen does nothing, so edits in progress are neither
    // questioned nor reloaded.
    if (key == CurrentKey)
        return;
    if (Modified && !ConfirmYesNo(QStringLiteral("数据已经被修改,是否放弃修改！"))) {
        // The click has already moved the highlight, so a refusal puts it back on the record that
        // is still shown.
        locateInList(CurrentKey);
        return;
    }
    if (!loadRow(key))
        return;
    const bool frozen = named(CurrentRow, "CSBJ") == QLatin1String("1");
    if (frozen)
        ShowInfo(QStringLiteral("建筑项目已经上传，未能及时确认下载。当前信息不允许修改！"));
    // Set in both directions, so that opening an ordinary works after a frozen one unlocks the
    // panels again.
    ui->pnl7->setEnabled(!frozen);
    ui->grp1->setEnabled(!frozen);
    setModified(false);
    Mode = 2;
}

// Returns false only after a database error, with the fields already emptied. Mode and the
// modified flag are left to the caller.
bool Tfrmjzxmdj::loadRow(const QString &key)
{
    emptyRecord();
    try {
        CurrentRow = rowByKey(kTable, QStringLiteral("JZXMNM"), key);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return false;
    }
    showRow();
    return true;
}

// Reopens the list with the name filter and shows the first hit as if it had been clicked, so the
// question about unsaved edits is asked here too. With no hit the current record stays.
void Tfrmjzxmdj::Button7Click()
{
    openProjectList(true);
    if (!listKeys_.isEmpty())
        dbgrdhjzxmCellClick(0);
}

void Tfrmjzxmdj::btn2Click()
{
    if (PickFromList(QStringLiteral("选择建筑项目"), kTable, QStringLiteral("建筑项目名称"),
                     QStringLiteral("JZXMMC,XMLXBM,XMZTBM,DZ"), WorksPickWhere(sporadic_, MzhbjFilterList), 321))
        WorksPicked(SelectParams.Result);
}

// Only the key is taken from the dialog's result. The row is read again because showRow needs many
// more columns than the pick list names.
void Tfrmjzxmdj::WorksPicked(const QString &result)
{
    if (!loadRow(named(SplitString(result, QStringLiteral("|")), "JZXMNM")))
        return;
    Mode = 2;
}

void Tfrmjzxmdj::SpeedButton5Click()
{
    if (PickFromList(QStringLiteral("选择建设项目"), QStringLiteral("BDC_JSXMDJB"), QStringLiteral("建设项目名称"),
                     QStringLiteral("JSXMMC,XMLXBM,XMZTBM,DZ"), QString(), 322))
        InvestmentPicked(SelectParams.Result);
}

void Tfrmjzxmdj::InvestmentPicked(const QString &result)
{
    const QString key = named(SplitString(result, QStringLiteral("|")), "JSXMNM");
    TDynamicString row;
    try {
        row = rowByKey(QStringLiteral("BDC_JSXMDJB"), QStringLiteral("JSXMNM"), key);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    // The form stays as it was if the picked investment can no longer be read.
    if (row.isEmpty())
        return;
    ui->pgc1->setCurrentIndex(0);
    showInvestment(row);
}

// The key handed to the condition comes from CurrentRow and is therefore empty while a new works
// is being entered.
void Tfrmjzxmdj::btn4Click()
{
    if (PickFromList(QStringLiteral("选择建筑项目"), kTable, QStringLiteral("建筑项目名称"),
                     QStringLiteral("JZXMMC,XMLXBM,XMZTBM,DZ,GCLXBM"),
                     PrimeContractWhere(named(CurrentRow, "JZXMNM")), 324))
        PrimePicked(SelectParams.Result);
}

// Makes the picked works both the prime contract and the parent project, so the save writes the
// same key to JZXMNM_ZBGC and JZXMNM_SJ. Nothing is read again here; the name and key come
// straight from the dialog's result.
void Tfrmjzxmdj::PrimePicked(const QString &result)
{
    const TDynamicString row = SplitString(result, QStringLiteral("|"));
    ui->edtzjzxm->setText(named(row, "JZXMMC"));
    ui->edtzjzxmnm->setText(named(row, "JZXMNM"));
    ui->edtsjjzxm->setText(named(row, "JZXMMC"));
    ui->edtsjjzxmnm->setText(named(row, "JZXMNM"));
}

void Tfrmjzxmdj::btn7Click()
{
    if (PickFromList(QStringLiteral("选择建设单位"), QStringLiteral("BDC_SWDJZB"), QStringLiteral("企业名称,地税编码,纳税人识别号"),
                     QStringLiteral("QYID,QYMC,NSRSBH,DZ,MZHBJ"), QStringLiteral(" (MZHBJ<>1) "), 325))
        OwnerPicked(SelectParams.Result);
}

// Row and fields must change together, since the save takes the key from the field but the name
// and tax number from OwnerRow. After a database error neither has changed.
void Tfrmjzxmdj::OwnerPicked(const QString &result)
{
    try {
        OwnerRow = rowByKey(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"),
                            named(SplitString(result, QStringLiteral("|")), "QYNM"));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    ui->edtjsdwnm->setText(named(OwnerRow, "QYNM"));
    ui->edtjsdwmc->setText(named(OwnerRow, "QYMC"));
}

void Tfrmjzxmdj::SpeedButton1Click()
{
    if (PickFromList(QStringLiteral("选择施工单位"), QStringLiteral("BDC_SWDJZB"), QStringLiteral("企业名称,地税编码,纳税人识别号"),
                     QStringLiteral("QYID,QYMC,NSRSBH,DZ,MZHBJ"),
                     QStringLiteral(" (MZHBJ in (") + MzhbjFilterList + QStringLiteral(")) "), 326))
        BuilderPicked(SelectParams.Result, true);
}

// Unlike SpeedButton1Click, this offers companies without the MZHBJ condition and leaves the
// current page in front.
void Tfrmjzxmdj::SpeedButton3Click()
{
    if (PickFromList(QStringLiteral("选择施工单位"), QStringLiteral("BDC_SWDJZB"), QStringLiteral("企业名称,地税编码,纳税人识别号"),
                     QStringLiteral("QYID,QYMC,NSRSBH,DZ"), QString(), 0))
        BuilderPicked(SelectParams.Result, false);
}

void Tfrmjzxmdj::BuilderPicked(const QString &result, bool showPage)
{
    if (showPage)
        ui->pgc1->setCurrentIndex(2);
    try {
        BuilderRow = rowByKey(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"),
                              named(SplitString(result, QStringLiteral("|")), "QYNM"));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    showBuilder();
}

// The checks run from required fields through dates and transfer mark to the confirmation, and
// none of them changes anything, so leaving early keeps the user's input as it is.
void Tfrmjzxmdj::btnsaveClick()
{
    if (Mode != 1 && Mode != 2)
        return;
    if (!CheckRequiredFields(this, ui->pnl7))
        return;
    // Equal times are accepted; only a completion before the start is refused.
    if (ui->dtpfjgsj->dateTime() < ui->dtpfkgsj->dateTime()) {
        ShowWarning(QStringLiteral("竣工时间不能小于开工时间！"));
        return;
    }
    if (named(CurrentRow, "CSBJ") == QLatin1String("1")) {
        ShowInfo(QStringLiteral("该项目未下载，不允许修改！"));
        return;
    }
    if (!ConfirmYesNo(QStringLiteral("是否确认保存数据?")))
        return;

    WorksInput in;
    in.JZXMMC = ui->edtxmmc->text().trimmed();
    in.XMLXBM = SelectedCode(ui->cbbXMLX, ui->cbbXMLXBM);
    in.XMZTBM = SelectedCode(ui->cbbxmzt, ui->cbbxmztBM);
    in.DZ = ui->edtxmdz->text().trimmed();
    // An empty code is passed as a null variant, not as empty text.
    in.CZFPBM = ui->edtczfp->text().isEmpty() ? QVariant() : QVariant(ui->edtczfp->text());
    in.KGSJ = GetNullDatePicker(ui->dtpfkgsj);
    in.JGSJ = GetNullDatePicker(ui->dtpfjgsj);
    in.XMYTBM = SelectedCode(ui->cbbxmyt, ui->cbbxmytBM);
    in.XMYS = ui->edtxmys->text().trimmed();
    in.JZMJ = ui->edtjzmj->text().trimmed();
    in.GCLXBM = SelectedCode(ui->cbbgclx, ui->cbbgclxBM);
    in.CBFSBM = SelectedCode(ui->cbbcbfs, ui->cbbcbfsBM);
    // Whether a link exists is judged by the visible name, while its value comes from the key
    // field beside it. Emptying the name therefore removes the link even if the key field still
    // holds a value. The parent, both companies and the investment below work the same way.
    if (!ui->edtzjzxm->text().trimmed().isEmpty())
        in.JZXMNM_ZBGC = ui->edtzjzxmnm->text();
    if (!ui->edtsjjzxm->text().trimmed().isEmpty())
        in.JZXMNM_SJ = ui->edtsjjzxmnm->text();
    if (!ui->edtjsdwmc->text().trimmed().isEmpty()) {
        in.QYNM_JSDW = ui->edtjsdwnm->text();
        in.JSDW = named(OwnerRow, "QYMC");
        in.NSRSBH_JSDW = named(OwnerRow, "NSRSBH");
    }
    if (!ui->edtsgdwmc->text().trimmed().isEmpty()) {
        in.QYNM_SGDW = ui->edtsgdwnm->text();
        in.SGDW = named(BuilderRow, "QYMC");
        in.NSRSBH_SGDW = named(BuilderRow, "NSRSBH");
    }
    in.WJZFFDW = ui->edtjyglzffdw->text().trimmed();
    in.WJZHM = ui->edtwcjjglzbh->text().trimmed();
    // Entry 0 is the blank one, so only a later entry counts as a chosen issuer.
    if (ui->cbbsgxkzfajg->currentIndex() > 0)
        in.DWBM_SGXKZ = SelectedCode(ui->cbbsgxkzfajg, ui->cbbsgxkzfajgBM);
    in.SGZBH = ui->edtsgxkz->text().trimmed();
    if (!ui->edtcsjsxm->text().trimmed().isEmpty())
        in.JSXMNM = ui->edtcsjsxmnm->text();
    in.GCJSHZWH = ui->edtjshzwh->text().trimmed();
    in.JGGCJK = ui->edtxmjs->text().trimmed();
    in.JSFSBM = SelectedCode(ui->cbbjsfs, ui->cbbjsfsBM);
    in.XMMBBM = SelectedCode(ui->cbbszmb, ui->cbbszmbBM);

    TMySQLQuery query(&DM->mysqlsrvrSelect);
    try {
        // If InsertWorks throws, CurrentKey is not assigned and Mode stays 1, so the user can
        // correct the input and save again as a new record.
        if (Mode == 1)
            CurrentKey = InsertWorks(query, in, TemplateMode());
        else
            UpdateWorks(query, CurrentKey, in, TemplateMode());
    } catch (const DbError &) {
        ShowWarning(QStringLiteral("保存出错误！"));
        return;
    }
    // Committed: from here on the project exists, whatever the re-read does,
    // so that the next save changes it instead of inserting it again.
    Mode = 2;
    try {
        // Read before the fields are emptied: if this throws, the next two calls are skipped.
        CurrentRow = rowByKey(kTable, QStringLiteral("JZXMNM"), CurrentKey);
        emptyRecord();
        showRow();
    } catch (const DbError &e) {
        // The fields still show what was saved; showing the row not read
        // would also lose the key the next save changes.
        ShowError(SqlErrorText(e));
    }
    ShowInfo(QStringLiteral("保存成功！"));
    // The list is reopened without the name filter, so a saved works does not vanish merely
    // because it misses the last search text.
    openProjectList(false);
    locateInList(CurrentKey);
    setModified(false);
}

void Tfrmjzxmdj::Button2Click()
{
    if (CurrentKey.isEmpty()) {
        ShowInfo(QStringLiteral("请选择项目！"));
        return;
    }
    TMySQLQuery query(&DM->mysqlsrvrUpdate);
    WorksDeletion outcome;
    try {
        outcome = DeleteWorks(query, CurrentKey);
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("保存失败！") + e.Message());
        return;
    }
    // Both refusals, this one and the one for a valid invoice, return before the reset below, so
    // the record stays open.
    if (outcome == WorksDeletion::SubContracts) {
        ShowInfo(QStringLiteral("存在分包工程，不允许删除！"));
        return;
    }
    if (outcome == WorksDeletion::ValidInvoice) {
        ShowInfo(QStringLiteral("存在有效发票，不允许删除！"));
        return;
    }
    if (outcome == WorksDeletion::Uploaded)
        ShowInfo(QStringLiteral("项目已经上传，不允许删除项目！"));
    // With the key and row gone, Mode has to return to 1, or the next save would try to update a
    // record under an empty key.
    CurrentKey.clear();
    CurrentRow.clear();
    emptyRecord();
    Mode = 1;
    openProjectList(false);
    setModified(false);
    if (outcome == WorksDeletion::Deleted)
        ShowInfo(QStringLiteral("保存成功！"));
}

// Hands over only the key, so edits not yet saved are not passed to the report.
void Tfrmjzxmdj::Button1Click()
{
    OpenRegistrationReport(CurrentKey, 3);
}

void Tfrmjzxmdj::closeEvent(QCloseEvent *e)
{
    // The base handler runs first because it may refuse the close; only an accepted event lets go
    // of the pointer.
    RegistrationForm::closeEvent(e);
    // the menu may make the form again right away, before this one is gone
    if (e->isAccepted() && frmjzxmdj == this)
        frmjzxmdj = nullptr;
}

// Returning true swallows the key. The order of the tests matters: the budget field handles its
// keys completely, and the Backspace rule for the investment comes before the general Enter rule,
// which moves the focus to the next field.
bool Tfrmjzxmdj::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == ui->edtxmys) {
        // the budget takes digits, one point and two decimals only
        if (key->key() == Qt::Key_Backspace)
            return false;
        if (enter)
            return true;
        // Keys that produce no text, such as the arrows, pass through so that the cursor can still
        // be moved.
        if (key->text().isEmpty())
            return false;
        const QChar c = key->text().at(0);
        const QString text = ui->edtxmys->text();
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        if (c == QLatin1Char('.'))
            return point >= 0;
        if (!c.isDigit())
            return true;
        // Counts the digits after the point: "12.3" gives 4 - 2 - 1 = 1 and takes another digit,
        // "12.34" gives 2 and refuses it. Without a point there is no limit.
        return point >= 0 && text.size() - point - 1 >= 2;
    }
    // One Backspace removes the whole link, name and key together, since a partly deleted name
    // would still count as a link when saving. The construction unit that came with the investment
    // stays.
    if (watched == ui->edtcsjsxm && key->key() == Qt::Key_Backspace) {
        ui->edtcsjsxm->clear();
        ui->edtcsjsxmnm->clear();
        return true;
    }
    if (enter) {
        focusNextChild();
        return true;
    }
    if ((watched == ui->edtjzmj || watched == ui->edtxmjs) && !key->text().isEmpty()) {
        const QChar c = key->text().at(0);
        if (c == QLatin1Char('-'))
            return true;
        auto *edit = static_cast<QLineEdit *>(watched);
        // A null character from FilterNumberKey means the key is refused. The area is checked with
        // 4 and the contract price with 2.
        if (FilterNumberKey(edit, watched == ui->edtjzmj ? 4 : 2, c).isNull())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
