/*
 * Runs the declaration page. Showing it rebuilds the tax data in a fixed chain of steps and then
 * fills the main sheet from the shared buffer CxgAqy_ZHSBNS_DataSet. Double-clicking a line
 * replaces the sheet with a schedule form found by its mode number; the return button saves where
 * needed and leads back to the sheet or the parent schedule. mode_ tells which view is current, 9
 * being the main sheet. Staging is refused while a schedule is open and, once done, clears
 * DeclarationEditable until the next preparation.
 */
#include "tfrmmainshen.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QHeaderView>
#include <QShowEvent>
#include <QVBoxLayout>

#include "biffwriter.h"
#include "datamodule.h"
#include "declarationcalc.h"
#include "declarationpage.h"
#include "declarationprep.h"
#include "declarationschedules.h"
#include "declarationservices.h"
#include "declarationupload.h"
#include "globals.h"
#include "latengine.h"
#include "mainsheetmodel.h"
#include "messages.h"
#include "publicfunctions.h"
#include "scheduleloaders.h"
#include "servertime.h"
#include "services.h"
#include "sysparams.h"
#include "ui_tfrmmainshen.h"

bool DeclarationEditable = true;
TFrmmainshen *Frmmainshen = nullptr;

namespace {

const QString kMainTitle = QStringLiteral("Norvask省地方税（费）纳税综合申报 ");

// The empty title for an unlisted mode is what makes SetScheduleMode ignore that mode.
QString scheduleTitle(int mode)
{
    switch (mode) {
    case 1: return QStringLiteral("不动产项目营业税纳税明细表(附表1)");
    case 2: return QStringLiteral("建筑业项目营业税纳税明细表(附表2)");
    case 3: return QStringLiteral("土地增值税分项目纳税申报(附表3)");
    case 4: return QStringLiteral("城镇土地使用税分项目纳税申报(附表4)");
    case 5: return QStringLiteral("资源税分项目纳税申报(附表5)");
    case 7: return QStringLiteral("不动产项目营业税纳税明细表(附表1-1)");
    case 8: return QStringLiteral("建筑企业购入设备使用情况(附表2-1)");
    case 10: return QStringLiteral("建设单位收受建筑发票情况(附表2-2)");
    default: return {};
    }
}

// The schedule a main line opens, 0 for none.
int scheduleOfItem(int zspmbm)
{
    if (zspmbm == 1020900)
        return 1;
    // Integer division compares leading digits only: 1020400 to 1020499 all give 10204. In the
    // same way 1080020 / 10000 gives 108 below and opens schedule 3.
    if (zspmbm / 100 == 10204)
        return 2;
    switch (zspmbm / 10000) {
    case 108: return 3;
    case 115: return 4;
    case 114: return 5;
    default: return 0;
    }
}

// The schedule a sub-schedule returns to.
int parentSchedule(int mode) { return mode == 7 ? 1 : (mode == 8 || mode == 10) ? 2 : 0; }

// The sub-schedules 7, 8 and 10 load nothing here.
void loadScheduleRows(int mode)
{
    switch (mode) {
    case 1: LoadSchedule1Rows(); break;
    case 2: LoadSchedule2Rows(); break;
    case 3: LoadSchedule3Rows(); break;
    case 4: LoadSchedule4Rows(); break;
    case 5: LoadSchedule5Rows(); break;
    default: break;
    }
}

// A null, blank or non-numeric value becomes 0, which compares as earlier than a real yyyymmdd
// date.
int dateOrZero(const QVariant &value)
{
    bool ok = false;
    const int d = value.toString().trimmed().toInt(&ok);
    return ok ? d : 0;
}

// The shown columns of a grid: titles and the texts its rows show.
void gridTable(QAbstractItemView *view, QStringList &titles, QList<QStringList> &rows)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    QList<int> columns;
    for (int c = 0; c < model->columnCount(); ++c) {
        // Hidden columns are left out for table views only; another kind of view gives all its
        // columns.
        if (auto *table = qobject_cast<QTableView *>(view); table && table->isColumnHidden(c))
            continue;
        columns << c;
        titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().replace(QLatin1Char('\n'), QLatin1Char('|'));
    }
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c : columns)
            row << model->index(r, c).data(Qt::DisplayRole).toString();
        rows << row;
    }
}

}  // namespace

TFrmmainshen::TFrmmainshen(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFrmmainshen), cxgaqy_updatedata(DM ? &DM->mysqlsrvrSelect : nullptr)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Frmmainshen"));
    // Closing destroys the page, so other code should reach it through Frmmainshen, which the
    // destructor clears, and not through a kept pointer.
    setAttribute(Qt::WA_DeleteOnClose);

    Model = new MainSheetModel(&CxgAqy_ZHSBNS_DataSet, this);
    Model->DebitDateEditable = [this](int row) {
        // A line stays editable only while its stored debit date lies after Today. A blank date
        // reads as 0 and is therefore locked. Today is set by PrepareDeclaration.
        return dateOrZero(CxgAqy_ZHSBNS_DataSet.RowFieldValue(row + 1, QStringLiteral("YYKKRQ"))) > Today;
    };
    Model->DebitDateEntered = [this](int row, const QString &text) { return dbgrdhWare_BDCDebitDateEntered(row, text); };
    QTableView *grid = ui->dbgrdhWare_BDC;
    grid->setModel(Model);
    grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->setToolTip(QStringLiteral("不动产\n附表1：\n销售收入=正常开具销售款+其他未开票补开的销售款+稽查补开的销售款\n"
                                    "预收款收入= 正常开具预售款+其他未开票补开的预售款+稽查补开的预售款"));
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // On an editable date cell the double click is left to the cell editor; anywhere else it
        // opens the line's schedule.
        if (index.column() != kDebitDateColumn || !(Model->flags(index) & Qt::ItemIsEditable))
            dbgrdhWare_BDCDblClick();
    });

    QTableWidget *footer = ui->dbgrdhWare_BDCFooter;
    footer->setColumnCount(Model->columnCount());
    footer->setRowCount(1);
    footer->horizontalHeader()->hide();
    footer->verticalHeader()->hide();
    // The footer is a separate table, so its columns have to copy each width change to keep the
    // sums under their figures.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, footer,
            [footer](int column, int, int size) { footer->setColumnWidth(column, size); });

    // Host for the schedule forms. showScheduleForm looks for them among its direct children, and
    // the scroll area takes ownership of it.
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("scheduleArea"));
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    ui->scrlbx1->setWidget(area);

    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TFrmmainshen::SpeedButton1Click);
    connect(ui->btnfb5, &QPushButton::clicked, this, &TFrmmainshen::btnfb5Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmmainshen::Button1Click);
}

TFrmmainshen::~TFrmmainshen()
{
    // The check keeps the destruction of another instance from clearing the pointer to the
    // registered page.
    if (Frmmainshen == this)
        Frmmainshen = nullptr;
    delete ui;
}

void TFrmmainshen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window restored by the window system is no new visit of the page.
    if (!event->spontaneous())
        PrepareDeclaration();
}

void TFrmmainshen::closeEvent(QCloseEvent *event)
{
    event->accept();
}

// The first step that fails shows its message and ends the run before the header boxes and the
// sheet are filled. The later steps use what the earlier ones set up, such as Today for the
// cut-off date, so the order matters.
void TFrmmainshen::PrepareDeclaration()
{
    DeclarationEditable = true;
    try {
        LoadUnitInfo();
        Today = GetServerDate().toInt();
        SeedLandAppreciationProjects(DM->mysqlsrvrUpdate);
    } catch (const DbError &e) {
        ShowWarning(SqlErrorText(e));
        return;
    }
    const QDate today = QDate::fromString(QString::number(Today), QStringLiteral("yyyyMMdd"));
    // The cut-off is the last day of the previous month: for 20240315, one day before 20240301
    // gives 20240229.
    const QString cutOff = QDate(today.year(), today.month(), 1).addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    if (!PrepareLatDeductionItems()) {
        ShowWarning(QStringLiteral("准备土地增值税附表出错！"));
        return;
    }
    if (!PrepareLatResults(cutOff)) {
        ShowWarning(QStringLiteral("准备土地增值税附表(2)出错！"));
        return;
    }
    if (!CalcLatDeductions(false)) {
        ShowWarning(QStringLiteral("准备土地增值税附表(3)出错！"));
        return;
    }
    if (!AllocateLatDeductions(false)) {
        ShowWarning(QStringLiteral("更新土地增值税附表(3)出错！"));
        return;
    }
    // The failing step and its reason (a period code that yields no period
    // or deadline names the code) go with the message: the user can tell the
    // bureau which code to mend.
    QString step, reason;
    // Counts the finished steps for the case where the failing one gives no name: after four
    // finished steps the message says step 5.
    int lastDone = 0;
    if (!PrepareDeclarationData(UnitInfo.QYNM, step, &reason, [&lastDone](int done) { lastDone = done; })) {
        ShowWarning(QStringLiteral("数据准备出错！\n准备数据第%1步：%2")
                        .arg(step.isEmpty() ? QString::number(lastDone + 1) : step, reason));
        return;
    }
    step.clear();
    if (!CalcDeclarationSummary(step, &reason)) {
        ShowWarning(QStringLiteral("数据准备出错！\n汇总计算第%1步：%2").arg(step, reason));
        return;
    }
    DeclarationHeader header;
    LoadDeclarationHeader(header);
    ui->edtdsbm->setText(header.localTaxCode);
    ui->edtnsrqc->setText(header.name);
    ui->edtyydz->setText(header.address);
    ui->edtjjlx->setText(header.economicKind);
    ui->edtkhyh->setText(header.banks);
    ui->edtzh->setText(header.accounts);
    LoadMainSheet();
}

// The order matters: the buffer is loaded first, Refresh then takes its row count, and the footer
// sums run over that count. setItem deletes the footer item it replaces.
void TFrmmainshen::refreshMainSheet()
{
    LoadMainSheetRows(CxgAqy_ZHSBNS_DataSet);
    Model->Refresh();
    for (int c = 0; c < Model->columnCount(); ++c) {
        auto *item = new QTableWidgetItem(Model->FooterText(c));
        item->setTextAlignment(c == 0 ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        ui->dbgrdhWare_BDCFooter->setItem(0, c, item);
    }
}

void TFrmmainshen::LoadMainSheet()
{
    refreshMainSheet();
    // The first line's debit date and deadline stand for the whole declaration when
    // SpeedButton1Click changes the date of all lines.
    FirstDebitDate = dateOrZero(CxgAqy_ZHSBNS_DataSet.RowFieldValue(1, QStringLiteral("YYKKRQ")));
    FirstDeadline = dateOrZero(CxgAqy_ZHSBNS_DataSet.RowFieldValue(1, QStringLiteral("SBXJRQ")));
    const QDate date = QDate::fromString(QString::number(FirstDebitDate), QStringLiteral("yyyyMMdd"));
    ui->DateTimePicker1->setDate(date.isValid() ? date : QDate::currentDate());
}

void TFrmmainshen::SpeedButton1Click()
{
    const auto putBack = [this] {
        const QDate date = QDate::fromString(QString::number(FirstDebitDate), QStringLiteral("yyyyMMdd"));
        if (date.isValid())
            ui->DateTimePicker1->setDate(date);
    };
    int today = 0;
    try {
        // Asked from the server again, because Today still holds the date of the last preparation
        // if the page has been left open overnight.
        today = GetServerDate().toInt();
    } catch (const DbError &e) {
        ShowWarning(SqlErrorText(e));
        return;
    }
    const int picked = DateToInt(ui->DateTimePicker1->date());
    const QString refusal = CheckDeclarationDebitDate(FirstDeadline, today, picked);
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        putBack();
        return;
    }
    if (!ConfirmYesNo(QStringLiteral("是否确认修改预约扣款日期！")))
        return;
    try {
        SetDeclarationDebitDate(DM->mysqlsrvrUpdate, picked);
    } catch (const DbError &e) {
        ShowWarning(SqlErrorText(e));
        return;
    }
    // Updated only after the write has succeeded, so putBack returns to a date that was really
    // stored. The sheet is reloaded without LoadMainSheet, which would also reset the picker and
    // the deadline.
    FirstDebitDate = picked;
    refreshMainSheet();
    ShowInfo(QStringLiteral("预约扣款日期修改完成！"));
}

bool TFrmmainshen::dbgrdhWare_BDCDebitDateEntered(int row, const QString &text)
{
    TClientDataSet &d = CxgAqy_ZHSBNS_DataSet;
    const int recNo = row + 1;
    const auto value = [&](const char *name) { return d.RowFieldValue(recNo, QString::fromLatin1(name)); };
    const int present = dateOrZero(value("YYKKRQ"));
    if (!AcceptLineDebitDate(text, present, Today))
        return false;
    const int date = text.toInt();
    // An unchanged date counts as accepted and costs no database write.
    if (date == present)
        return true;
    // The key identifies the line by its values before the change, the old debit date included, so
    // it has to be built before the buffer is edited below.
    const MainSheetLineKey key{value("ROWID"),  value("ZSPMBM"), value("ssqsrq"), value("ssjsrq"), value("SL"),
                               value("SBXJRQ"), value("YSJCBM"), value("DKDJBJ"), value("czfpbm"), value("YYKKRQ")};
    try {
        SetLineDebitDate(DM->mysqlsrvrUpdate, key, ZeroDeclaration, date);
    } catch (const DbError &e) {
        ShowWarning(SqlErrorText(e));
        return false;
    }
    // The buffer follows only after the table was written, so a failed write leaves the old date
    // in the cell. Merging the change log makes the new date part of the base data instead of a
    // pending edit.
    d.SetRecNo(recNo);
    d.SetFieldValue(QStringLiteral("YYKKRQ"), QString::number(date));
    d.Post();
    d.MergeChangeLog();
    return true;
}

void TFrmmainshen::postToWindow(int type)
{
    QWidget *w = window();
    // A page that is its own window has no host to notify. The event must be allocated with new
    // because the queue deletes it, and it is delivered only after the current handler returns to
    // the event loop.
    if (w != this)
        QCoreApplication::postEvent(w, new QEvent(QEvent::Type(type)));
}

// Sets the title, the return button and mode_, and tells the host window whether upload
// preparation is available. Swapping the panels is left to the callers. An unknown mode returns
// before anything changes.
void TFrmmainshen::SetScheduleMode(int mode)
{
    if (mode == 9) {
        ui->btnfb5->hide();
        ui->lbl7->setText(kMainTitle);
        postToWindow(EnableUploadPrepEvent);
    } else {
        const QString title = scheduleTitle(mode);
        if (title.isEmpty())
            return;
        postToWindow(DisableUploadPrepEvent);
        ui->btnfb5->setText(QStringLiteral("返回"));
        ui->btnfb5->show();
        ui->lbl7->setText(title);
    }
    mode_ = mode;
}

void TFrmmainshen::showScheduleForm(int mode, QWidget *form)
{
    QWidget *area = ui->scrlbx1->widget();
    for (QWidget *other : area->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (other != form)
            other->hide();
    // A form is moved into the area and its layout only the first time. Changing the parent hides
    // a widget, which is one reason for the show() at the end.
    if (form->parentWidget() != area) {
        form->setParent(area, Qt::Widget);
        area->layout()->addWidget(form);
    }
    ui->pnlSheet->hide();
    ui->scrlbx1->show();
    SetScheduleMode(mode);
    // Schedule 2 loads its rows here, after the mode is set; ShowSchedule leaves it out of its own
    // load for that reason.
    if (mode == 2)
        LoadSchedule2Rows();
    form->show();
}

void TFrmmainshen::ShowSchedule(int mode)
{
    const DeclarationScheduleForm *f = FindDeclarationSchedule(mode);
    if (!f || !f->Create)
        return;
    if (mode != 2)
        loadScheduleRows(mode);
    // A form that was merely hidden, such as schedule 1 while 7 is open, is used again instead of
    // being created twice.
    QWidget *form = f->Existing ? f->Existing() : nullptr;
    if (!form)
        form = f->Create(this);
    if (!form)
        return;
    // Passed on at every showing, since staging or a new preparation may have changed the flag
    // since the form was created.
    if (f->SetEditable)
        f->SetEditable(form, DeclarationEditable);
    if (mode == 7) {
        ui->Button1->setText(QStringLiteral("导出发票明细"));
        ui->Button1->show();
    }
    showScheduleForm(mode, form);
}

void TFrmmainshen::dbgrdhWare_BDCDblClick()
{
    TClientDataSet &d = CxgAqy_ZHSBNS_DataSet;
    if (d.RecordCount() == 0)
        return;
    const QModelIndex current = ui->dbgrdhWare_BDC->currentIndex();
    // With no current cell the first line is taken.
    const int recNo = current.isValid() ? current.row() + 1 : 1;
    const int mode = scheduleOfItem(d.RowFieldValue(recNo, QStringLiteral("ZSPMBM")).toInt());
    const DeclarationScheduleForm *f = mode ? FindDeclarationSchedule(mode) : nullptr;
    if (!f || !f->Create)
        return;
    if (mode == 3) {
        // The form is created ahead of ShowSchedule so that it carries the line's period before it
        // is shown; ShowSchedule then finds it through Existing.
        QWidget *form = f->Existing ? f->Existing() : nullptr;
        if (!form)
            form = f->Create(this);
        form->setProperty("PeriodStart", d.RowFieldValue(recNo, QStringLiteral("ssqsrq")));
        form->setProperty("PeriodEnd", d.RowFieldValue(recNo, QStringLiteral("ssjsrq")));
    }
    // Button1 serves two exports, this one and the invoice details of schedule 7. Button1Click
    // tells them apart by mode_.
    if (mode == 4) {
        ui->Button1->setText(QStringLiteral("导出已售面积明细"));
        ui->Button1->show();
    }
    ShowSchedule(mode);
}

void TFrmmainshen::closeSchedule(int mode)
{
    const DeclarationScheduleForm *f = FindDeclarationSchedule(mode);
    if (QWidget *form = f && f->Existing ? f->Existing() : nullptr)
        delete form;
}

void TFrmmainshen::CloseScheduleForms()
{
    // Sub-schedules are deleted before the parents 1 and 2 they belong to.
    for (int mode : {10, 8, 7, 1, 2, 3, 4, 5})
        closeSchedule(mode);
}

void TFrmmainshen::btnfb5Click()
{
    ui->Button1->hide();
    const int mode = mode_;
    const DeclarationScheduleForm *f = FindDeclarationSchedule(mode);
    QWidget *form = f && f->Existing ? f->Existing() : nullptr;
    // Having no form or no Save callback counts as success, so a schedule with nothing to save can
    // still be left.
    const auto save = [&] { return !f || !f->Save || !form || f->Save(form); };
    QString step;
    switch (mode) {
    case 1:
    case 2:
    case 3:
    case 5:
        // A refused or failed save keeps the schedule shown with what was typed.
        if (!save())
            return;
        [[fallthrough]];
    case 4:
        // Schedule 4 is left without saving, so there is nothing to recompute or reload.
        if (mode != 4) {
            // A failed computation leaves the sheet as the tables hold it.
            CalcDeclarationSummary(step);
            refreshMainSheet();
        }
        closeSchedule(mode);
        SetScheduleMode(9);
        ui->scrlbx1->hide();
        ui->pnlSheet->show();
        break;
    case 7:
    case 8:
    case 10: {
        const bool saved = save();
        if (!saved)
            return;
        // The parent's rows are loaded after the sub-schedule has been saved and the summary
        // recomputed; the other way round the parent would show the old figures.
        CalcDeclarationSummary(step);
        const int parent = parentSchedule(mode);
        loadScheduleRows(parent);
        closeSchedule(mode);
        const DeclarationScheduleForm *p = FindDeclarationSchedule(parent);
        QWidget *parentForm = p && p->Existing ? p->Existing() : nullptr;
        // The parent form is created anew if it no longer exists. If that yields none, the page
        // falls back to the main sheet.
        if (!parentForm && p && p->Create)
            parentForm = p->Create(this);
        if (parentForm) {
            if (p->SetEditable)
                p->SetEditable(parentForm, DeclarationEditable);
            showScheduleForm(parent, parentForm);
        } else {
            SetScheduleMode(9);
            ui->scrlbx1->hide();
            ui->pnlSheet->show();
        }
        break;
    }
    default:
        break;
    }
}

void TFrmmainshen::Button1Click()
{
    const QString file = ChooseSaveFile(this, QString(), QStringLiteral("*.xls"), QStringLiteral("Excel 文件(*.xls)|*.xls"),
                                        QStringLiteral("xls"));
    if (file.isEmpty())
        return;
    try {
        QStringList titles;
        QList<QStringList> rows;
        // Schedule 4 exports a list queried afresh from the database, while the other case copies
        // the invoice grid as displayed: visible columns and formatted texts. Without that grid no
        // file is written.
        if (mode_ == 4) {
            const SoldAreaList list = LoadSoldAreaList(DM->mysqlsrvrSelect, GetServerDate());
            titles = list.fields;
            rows = list.rows;
        } else {
            const DeclarationScheduleForm *f = FindDeclarationSchedule(7);
            QWidget *form = f && f->Existing ? f->Existing() : nullptr;
            auto *grid = form ? form->findChild<QAbstractItemView *>(QStringLiteral("dbgrdhWare_BDC")) : nullptr;
            if (!grid)
                return;
            gridTable(grid, titles, rows);
        }
        SaveTableToXls(file, titles, rows);
    } catch (const DbError &e) {
        ShowWarning(SqlErrorText(e));
    } catch (const biff::BiffError &e) {
        ShowWarning(e.message());
    }
}

bool TFrmmainshen::stagingRefused()
{
    // isHidden looks at the area's own hide flag and not at whether it is on screen, so the answer
    // holds even while the page's window is not visible.
    if (ui->scrlbx1->isHidden())
        return false;
    ShowInfo(QStringLiteral("请返回申报主界面！"));
    return true;
}

bool TFrmmainshen::StageDeclarationUpload()
{
    if (stagingRefused())
        return false;
    try {
        StageDeclarationRecords(DM->mysqlsrvrSelect, DM->mysqlsrvrscxz, NewDeclarationUploadStamp());
    } catch (const std::exception &) {
        // The upload window reports the failure.
        return false;
    }
    // Reached only when staging succeeded; schedules opened from now on are shown as not editable.
    DeclarationEditable = false;
    return true;
}

bool TFrmmainshen::StageZeroDeclarationUpload()
{
    if (stagingRefused())
        return false;
    // A DbError passes through to the caller here, unlike in StageDeclarationUpload, and
    // DeclarationEditable then keeps its value.
    StageZeroDeclarationRecords(DM->mysqlsrvrSelect, DM->mysqlsrvrscxz, NewDeclarationUploadStamp());
    DeclarationEditable = false;
    return true;
}
