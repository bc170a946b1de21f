/*
 * Runs the dialog that edits a design's paper settings in an embedded viewer. On the first show
 * the design's paper text is loaded into the viewer; from then on each change the viewer reports
 * sets the modified flag and lays the report out again on the changed paper. OK writes the
 * viewer's paper text back to the designer control, Clear writes an empty text, and Cancel asks
 * first when something was modified.
 */
#include "cpapersetupdlg.h"

#include <QKeyEvent>
#include <QShortcut>

#include "cdesignerapp.h"
#include "cmainframe.h"
#include "cqbrdesignerview.h"
#include "designerstrings.h"
#include "messages.h"
#include "qbdesigner.h"
#include "qbprinter.h"
#include "qbreport.h"
#include "ui_cpapersetupdlg.h"
#include "viewcommands.h"

namespace {

// Null when the application, the main frame or an active view of the design kind is missing, so
// the dialog's methods have to cope without a designer.
QBRDesignerControl *activeDesigner()
{
    CDesignerApp *app = theApp();
    CMainFrame *frame = app ? app->MainFrame() : nullptr;
    auto *view = frame ? qobject_cast<CQBRDesignerView *>(frame->ActiveView()) : nullptr;
    return view ? view->m_wndDesigner : nullptr;
}

}  // namespace

CPaperSetupDlg::CPaperSetupDlg(QWidget *parent, QBRDesignerControl *designer)
    : QDialog(parent), ui(new Ui::CPaperSetupDlg), m_pDesigner(designer ? designer : activeDesigner())
{
    ui->setupUi(this);
    connect(ui->IDOK, &QPushButton::clicked, this, &CPaperSetupDlg::OnOK);
    connect(ui->IDCANCEL, &QPushButton::clicked, this, &CPaperSetupDlg::OnCancel);
    connect(ui->IDC_1036, &QPushButton::clicked, this, &CPaperSetupDlg::OnClear);
    connect(ui->IDC_1038, &QPushButton::clicked, this, &CPaperSetupDlg::OnHelp);
    // Qt calls slots in connection order: the modified flag is set before the sheets are laid out
    // again.
    connect(ui->IDC_1035, &QBPrinterControl::OnChange, this, &CPaperSetupDlg::OnChange);
    connect(ui->IDC_1035, &QBPrinterControl::OnChange, this, &CPaperSetupDlg::ShowSheetsOnPaper);
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CPaperSetupDlg::OnHelp);
}

CPaperSetupDlg::~CPaperSetupDlg() { delete ui; }

void CPaperSetupDlg::showEvent(QShowEvent *event)
{
    // A dialog can be shown more than once; a second load would overwrite the edits in the viewer.
    if (!m_bInitialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CPaperSetupDlg::OnInitDialog()
{
    m_bInitialised = true;
    LoadPaper(m_pDesigner ? m_pDesigner->PaperText() : QString());
    ui->IDC_1035->SetDesignable(true);
}

void CPaperSetupDlg::LoadPaper(const QString &text)
{
    std::unique_ptr<QBReportEngine> engine = NewReportEngine();
    if (!engine)
        return;
    QBPrinterControl *viewer = ui->IDC_1035;
    try {
        // The export comes first, because the data object given to the paper below is taken from
        // this engine.
        if (m_pDesigner)
            m_pDesigner->ExportToEngine(engine.get());
        if (!text.isEmpty())
            viewer->SetPaperText(text);
        else
            viewer->AddPaper(QStringLiteral("demo"), false);
        QBPaperPtr paper = viewer->PaperList().Item(0);
        // The paper shows the sheet the design prints on, whatever the
        // settings were saved with: saving unchanged keeps the page.
        if (m_pDesigner)
            m_pDesigner->ShowPageOnPaper(*paper->element());
        paper->SetDataObject(engine->GetDataObject());
        viewer->SetPaper(paper);
    } catch (const ReportError &e) {
        ui::showMessage({DesignerTitle(), e.Message(), ui::Icon::Error, ui::Buttons::Ok});
    }
}

void CPaperSetupDlg::ShowSheetsOnPaper()
{
    QBPrinterControl *viewer = ui->IDC_1035;
    const QBPaperPtr paper = viewer->Paper();
    // A paper without a data object has not been through LoadPaper yet, so there is no report to
    // lay out again.
    if (!m_pDesigner || !paper || !paper->DataObject())
        return;
    std::unique_ptr<QBReportEngine> engine = NewReportEngine();
    if (!engine)
        return;
    m_pDesigner->ExportToEngine(engine.get());  // its data connection
    // The design text is made for the paper as it now is, and the data object is fetched only
    // after the engine has opened it.
    engine->OpenText(m_pDesigner->DesignTextOnPaper(*paper->element()));
    paper->SetDataObject(engine->GetDataObject());
    viewer->SetPaper(paper);
}

void CPaperSetupDlg::OnOK()
{
    if (m_pDesigner) {
        try {
            m_pDesigner->SetPaperText(ui->IDC_1035->GetPaperText());
        } catch (const ReportError &e) {
            ui::showMessage({DesignerTitle(), e.Message(), ui::Icon::Error, ui::Buttons::Ok});
            // The dialog stays open, so the edits are not lost when the design refuses them.
            return;
        }
    }
    done(QDialog::Accepted);
}

void CPaperSetupDlg::OnCancel()
{
    if (!m_bModified) {
        // done() and not reject(), which is overridden to call this method and would recurse.
        done(QDialog::Rejected);
        return;
    }
    switch (ui::showMessage({LoadResString(57344), LoadResString(61446) + LoadResString(60139), ui::Icon::Question,
                             ui::Buttons::YesNoCancel})) {
    // OnOK can still leave the dialog open when storing fails.
    case ui::Answer::Yes: OnOK(); break;
    case ui::Answer::No: done(QDialog::Rejected); break;
    default: break;
    }
}

void CPaperSetupDlg::OnClear()
{
    if (ui::showMessage({LoadResString(57344), LoadResString(61447), ui::Icon::Question, ui::Buttons::YesNo})
        == ui::Answer::No)
        return;
    ui->IDC_1035->PaperList().RemoveAll();
    if (m_pDesigner)
        m_pDesigner->SetPaperText(QString());
    // Closes without OnOK, which would write the viewer's paper text over the cleared one.
    done(QDialog::Accepted);
}

void CPaperSetupDlg::OnHelp()
{
    if (CDesignerApp *app = theApp(); app && app->m_helpOpener)
        app->m_helpOpener(2200);
}

void CPaperSetupDlg::keyPressEvent(QKeyEvent *event)
{
    // Keys belong to the viewer: Enter and Esc never reach the default and
    // cancel buttons.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CPaperSetupDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const QRect r = rect();
    const int w = ui->IDOK->width();
    const int h = ui->IDOK->height();
    // With r.right() at 599 and buttons 80 wide, the viewer ends at 489 and the button column
    // starts at 504.
    ui->IDC_1035->setGeometry(QRect(QPoint(r.left() + 15, r.top()), QPoint(r.right() - w - 30, r.bottom())));
    const int x = r.right() - w - 15;
    // Each button starts h + 5 below the one above: with h = 25 the tops are at 20, 50, 80 and
    // 110.
    ui->IDOK->move(x, r.top() + 20);
    ui->IDCANCEL->move(x, r.top() + h + 25);
    ui->IDC_1036->move(x, r.top() + 2 * h + 30);
    ui->IDC_1038->move(x, r.top() + 3 * h + 35);
}
