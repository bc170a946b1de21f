/*
 * Runs a viewer control inside a dialog, either to show the given reports or to print them as a
 * batch. The work starts at the first show: the dialog passes the help URL and first report to the
 * viewer, and LoadReports then adds a paper and attaches the reports. The public members must
 * therefore be filled before the dialog is shown.
 */
#include "creportquerydlg.h"

#include "cdesignerapp.h"
#include "designerstrings.h"
#include "messages.h"
#include "qbprinter.h"
#include "ui_creportquerydlg.h"

CReportQueryDlg::CReportQueryDlg(QWidget *parent) : QDialog(parent), ui(new Ui::CReportQueryDlg)
{
    ui->setupUi(this);
    connect(ui->IDC_1035, &QBPrinterControl::OnClose, this, [this] { done(QDialog::Accepted); });
}

CReportQueryDlg::~CReportQueryDlg() { delete ui; }

void CReportQueryDlg::showEvent(QShowEvent *event)
{
    // A dialog gets a show event each time it is shown again; without this check another "demo"
    // paper would be added and a batch would print again.
    if (!m_bInitialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CReportQueryDlg::OnInitDialog()
{
    m_bInitialised = true;
    if (m_bPrint)
        setWindowTitle(LoadResString(60038));
    CDesignerApp *app = theApp();
    ui->IDC_1035->SetHelpURL(app ? app->m_strProductSite : QString());
    try {
        ui->IDC_1035->SetBookFile(m_strFirstReport);
    } catch (const ReportError &) {
        // The first report is a design, not a book: the viewer keeps no book.
    }
    LoadReports(m_strReports, m_bPrint);
}

void CReportQueryDlg::LoadReports(const QString &reports, bool print)
{
    QBPrinterControl *viewer = ui->IDC_1035;
    if (CDesignerApp *app = theApp()) {
        const CDesignerOptions &o = app->m_options;
        viewer->SetOption_BokBackGround(o.BokBackGround);
        viewer->SetOption_RptBackGround(o.RptBackGround);
        viewer->SetOption_RptGridLine(o.RptGridLine);
        viewer->SetOption_RptGridLine3D(o.RptGridLine3D);
    }
    try {
        viewer->AddPaper(QStringLiteral("demo"), false);
        QBPaperPtr paper = viewer->PaperList().Item(0);
        viewer->SetProjectPath(m_strProjectFolder);
        // A batch goes to the viewer as the whole "|"-joined list, while viewing sets the string
        // as the source of the one paper.
        if (print)
            viewer->SetBatchPrintFileList(reports);
        else
            paper->SetSourceFile(reports);
        viewer->SetPaper(paper);
        if (print)
            viewer->PrintOut(1, 1, 1, 0, 0);
    } catch (const ReportError &e) {
        // An error in any step above skips the remaining ones, so nothing is printed after a
        // failed load.
        ui::showMessage({DesignerTitle(), e.Message(), ui::Icon::Error, ui::Buttons::Ok});
    }
}

void CReportQueryDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    ui->IDC_1035->setGeometry(rect());
}
