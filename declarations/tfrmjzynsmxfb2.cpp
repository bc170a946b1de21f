/*
 * Sets up the grid page for the materials supplied to one construction project, with a row count
 * and an amount total in the footer. It is opened like the equipment page, one reused instance per
 * program, but its closing does more: changes not yet saved are written and schedule 2 is loaded
 * again.
 */
#include "tfrmjzynsmxfb2.h"

#include <QCloseEvent>

#include "datamodule.h"
#include "schedulegrid.h"
#include "scheduleloaders.h"
#include "tfrmmainshen.h"
#include "ui_tfrmjzynsmxfb2.h"

Tfrmjzynsmxfb2 *frmjzynsmxfb2 = nullptr;

Tfrmjzynsmxfb2::Tfrmjzynsmxfb2(QWidget *parent)
    : WorkRowsSchedulePage(DM->CxgAqy_ZHSB_DataSet2_2, WorkRows::Materials, parent), ui(new Ui::Tfrmjzynsmxfb2)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmjzynsmxfb2"));
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    using F = ScheduleColumn::Format;
    using S = ScheduleColumn::Footer;
    Bind(ui->dbgrdhWare_BDC, ui->dbgrdhWare_BDCFooter,
         {
             {QStringLiteral("xmnm"), QStringLiteral("项目编号"), F::Plain, S::None, {}, true},
             {QStringLiteral("xmmc"), QStringLiteral("项目名称"), F::Plain, S::Count},
             {QStringLiteral("clmc"), QStringLiteral("材料名称"), F::Plain, S::None, {}, false, true},
             {QStringLiteral("je"), QStringLiteral("金额"), F::Amount, S::Sum, {}, false, true},
             {QString(), QStringLiteral("备注"), F::Plain, S::None, {}, true},
         });
}

Tfrmjzynsmxfb2::~Tfrmjzynsmxfb2()
{
    if (frmjzynsmxfb2 == this)
        frmjzynsmxfb2 = nullptr;
    delete ui;
}

int Tfrmjzynsmxfb2::CheckSchedule() { return CheckWorkRows(Rows(), WorkRows::Materials); }

bool Tfrmjzynsmxfb2::SaveSchedule()
{
    // Success without a write, so that a read-only page can be left.
    if (!Editable())
        return true;
    return SaveRows();
}

void Tfrmjzynsmxfb2::closeEvent(QCloseEvent *event)
{
    // Rows saved by "返回" carry their keys: only changes since then are written.
    if (Editable() && Changed())
        SaveSchedule();
    // Comes after the save, so that the reload can take in the rows just written; it runs on every
    // close, whether or not anything had changed.
    LoadSchedule2Rows();
    event->accept();
}

void OpenMaterialsSchedule(const QString &projectCode, const QString &projectName)
{
    // The page deletes itself on closing and its destructor resets the global, so a non-null
    // pointer means the page can be reused for another project.
    if (!frmjzynsmxfb2)
        frmjzynsmxfb2 = new Tfrmjzynsmxfb2(Frmmainshen);
    frmjzynsmxfb2->ProjectCode = projectCode;
    frmjzynsmxfb2->ProjectName = projectName;
    LoadSchedule22Rows(projectCode);
    if (Frmmainshen)
        Frmmainshen->ShowSchedule(10);
}
