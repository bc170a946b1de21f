/*
 * Shows one fixed report template in a maximized window. The constructor ties a report engine to
 * the viewer control; ShowReport stores the template path and shows the window, and the show event
 * then makes FormShow open the report. Closing the viewer only hides the window, so form and
 * engine serve the next call.
 */
#include "tfrmtjbb.h"

#include "ui_tfrmtjbb.h"

#include <QFileInfo>

#include "globals.h"
#include "messages.h"
#include "systemsettings.h"

TfrmTJBB *frmTJBB = nullptr;

TfrmTJBB::TfrmTJBB(QWidget *parent) : QWidget(parent)
{
    ui = new Ui::TfrmTJBB;
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    // Must be set before FormCreate, which hands this viewer to the engine.
    QBPrinter1 = ui->QBPrinter1;
    connect(QBPrinter1, &QBPrinterControl::OnClose, this, &TfrmTJBB::QBPrinter1Close);
    FormCreate();
}

TfrmTJBB::~TfrmTJBB()
{
    delete ui;
    if (frmTJBB == this)
        frmTJBB = nullptr;
}

QString TfrmTJBB::TemplatePath()
{
    return ProgramDir + QStringLiteral("qbrs/") + QStringLiteral("01.企业登记.qbr");
}

void TfrmTJBB::FormCreate()
{
    if (!Engine) {
        Engine = std::make_unique<QBReportEngine>();
        // The engine reads the unit database with the program's password setting.
        QBReportEngine::setPasswordSource(&DbPassword);
        Engine->SetViewer(QBPrinter1);
    }
}

void TfrmTJBB::ShowReport(QWidget *)
{
    const QString path = TemplatePath();
    if (!QFileInfo(path).isFile()) {
        ShowInfo(QStringLiteral("没有报表文件！"));
        return;
    }
    // Set before show(), because the show event reads it to open the report.
    ReportFile = path;
    show();
}

void TfrmTJBB::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TfrmTJBB::FormShow()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    // The report reads the unit database through the program's data source.
    Engine->DataConnection().ConnectionString =
        QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=") + DsnName;
    Engine->OpenAndShow(ReportFile);
}

void TfrmTJBB::QBPrinter1Close()
{
    hide();
}
