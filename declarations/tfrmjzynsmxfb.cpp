/*
 * Sets up the grid page for the equipment bought for one construction project; the base page does
 * the editing and the writing. OpenEquipmentSchedule keeps at most one page: it creates it when
 * the global is null, otherwise points the existing one at the new project, then loads the rows
 * and has the declaration page show them. Closing deletes the page, and the destructor clears the
 * global so that the next opening creates a new one.
 */
#include "tfrmjzynsmxfb.h"

#include "datamodule.h"
#include "schedulegrid.h"
#include "scheduleloaders.h"
#include "tfrmmainshen.h"
#include "ui_tfrmjzynsmxfb.h"

TFrmjzynsmxfb *Frmjzynsmxfb = nullptr;

TFrmjzynsmxfb::TFrmjzynsmxfb(QWidget *parent)
    : WorkRowsSchedulePage(DM->CxgAqy_ZHSB_DataSet2_1, WorkRows::Equipment, parent), ui(new Ui::TFrmjzynsmxfb)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Frmjzynsmxfb"));
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    using F = ScheduleColumn::Format;
    using S = ScheduleColumn::Footer;
    // The remaining amount, shenje, is not typed by the operator: the base page sets it to je
    // minus syje after an amount is entered.
    Bind(ui->dbgrdhWare_BDC, ui->dbgrdhWare_BDCFooter,
         {
             {QStringLiteral("xmnm"), QStringLiteral("项目编号"), F::Plain, S::None, {}, true},
             {QStringLiteral("xmmc"), QStringLiteral("项目名称")},
             {QStringLiteral("grsbmc"), QStringLiteral("购入设备名称"), F::Plain, S::None, {}, false, true},
             {QStringLiteral("fpdm"), QStringLiteral("发票代码"), F::Plain, S::None, {}, false, true},
             {QStringLiteral("fphm"), QStringLiteral("发票号码"), F::Plain, S::None, {}, false, true},
             {QStringLiteral("grrq"), QStringLiteral("购买时间"), F::Plain, S::None, {}, false, true},
             {QStringLiteral("je"), QStringLiteral("金额"), F::Amount, S::Sum, {}, false, true},
             {QStringLiteral("syje"), QStringLiteral("使用金额"), F::Amount, S::Sum, {}, false, true},
             {QStringLiteral("shenje"), QStringLiteral("剩余金额"), F::Amount, S::Sum, {}, true},
             {QString(), QStringLiteral("备注"), F::Plain, S::None, {}, true},
         });
}

TFrmjzynsmxfb::~TFrmjzynsmxfb()
{
    if (Frmjzynsmxfb == this)
        Frmjzynsmxfb = nullptr;
    delete ui;
}

void TFrmjzynsmxfb::showEvent(QShowEvent *event)
{
    WorkRowsSchedulePage::showEvent(event);
    frminit();
}

int TFrmjzynsmxfb::inputcontent() { return CheckWorkRows(Rows(), WorkRows::Equipment); }

bool TFrmjzynsmxfb::SaveSBINFO()
{
    // A read-only page has nothing to write and reports success, since false would keep the
    // operator on it.
    if (!Editable())
        return true;
    return SaveRows();
}

void OpenEquipmentSchedule(const QString &projectCode, const QString &projectName)
{
    if (!Frmjzynsmxfb)
        Frmjzynsmxfb = new TFrmjzynsmxfb(Frmmainshen);
    Frmjzynsmxfb->ProjectCode = projectCode;
    Frmjzynsmxfb->ProjectName = projectName;
    // The rows are loaded before the page is shown, because its show event refreshes the grid and
    // the footer from them.
    LoadSchedule21Rows(projectCode);
    if (Frmmainshen)
        Frmmainshen->ShowSchedule(8);
}
