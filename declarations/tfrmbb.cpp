#include "tfrmbb.h"

#include "ui_tfrmbb.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

#include "formopeners.h"
#include "globals.h"
#include "qbprinter.h"
#include "qbreport.h"
#include "reportviewers.h"

TFrmBB *FrmBB = nullptr;

TFrmBB::TFrmBB(QWidget *parent) : QWidget(parent)
{
    ui = new Ui::TFrmBB;
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    QBPrinter1 = ui->QBPrinter1;
    connect(QBPrinter1, &QBPrinterControl::OnClose, this, &TFrmBB::QBPrinter1Close);
    FormCreate();
}

TFrmBB::~TFrmBB()
{
    delete ui;
    if (FrmBB == this)
        FrmBB = nullptr;
}

void TFrmBB::FormCreate()
{
    if (!Engine)
        Engine = std::make_unique<QBReportEngine>();
}

void TFrmBB::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The report is loaded once per window: a new report needs a new window.
    if (shown_)
        return;
    shown_ = true;
    // Maximized in the work space, without border icons; changing the frame's
    // flags shows it again, which the guard above lets pass.
    if (!ShowMaximizedChild(this))
        setWindowState(windowState() | Qt::WindowMaximized);
    FormShow();
}

void TFrmBB::FormShow()
{
    Engine->Open(ReportTemplatePath(ReportTemplateName(ReportNo, UnitRoleKind)));
    ShowReportOnViewer(*Engine, *QBPrinter1, true);
}

void TFrmBB::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && FrmBB == this)
        FrmBB = nullptr;
}

void TFrmBB::QBPrinter1Close()
{
    CloseFormWindow(this);
}
