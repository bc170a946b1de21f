/*
 * Shows one report template in a preview window of its own. The caller creates the window, fills
 * the public fields and then shows it; the first show event picks the template from PrintKind,
 * sets the report parameters and hands the engine to the viewer control, so fields changed later
 * have no effect. Closing the viewer closes the window, and the closed window deletes itself.
 */
#include "tfrmdjbbcx.h"

#include "ui_tfrmdjbbcx.h"

#include <QCloseEvent>
#include <QScreen>

#include "messages.h"
#include "qbprinter.h"
#include "qbreport.h"
#include "reportviewers.h"

Tfrmdjbbcx *frmdjbbcx = nullptr;

Tfrmdjbbcx::Tfrmdjbbcx(QWidget *parent) : QWidget(parent)
{
    ui = new Ui::Tfrmdjbbcx;
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    QBPrinter1 = ui->QBPrinter1;
    connect(QBPrinter1, &QBPrinterControl::OnClose, this, &Tfrmdjbbcx::QBPrinter1Close);
    if (const QScreen *screen = this->screen()) {
        QRect r = rect();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    FormCreate();
}

Tfrmdjbbcx::~Tfrmdjbbcx()
{
    delete ui;
    if (frmdjbbcx == this)
        frmdjbbcx = nullptr;
}

void Tfrmdjbbcx::FormCreate()
{
    if (!Engine)
        Engine = std::make_unique<QBReportEngine>();
}

void Tfrmdjbbcx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window gets further show events, for instance when it is restored after being minimized;
    // the report is opened on the first one only.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void Tfrmdjbbcx::FormShow()
{
    QString templateName, caption;
    if (!RegistrationPrintTemplate(PrintKind, templateName, caption)) {
        ShowInfo(QStringLiteral("无效的参数！"));
        setWindowTitle(QStringLiteral("无效的参数"));
        close();
        return;
    }
    setWindowTitle(caption);
    Engine->Open(ReportTemplatePath(templateName));
    if (PrintKind == 4) {
        const std::pair<const char *, const QString *> declaration[] = {
            {"SBLX", &DeclKind}, {"CZRQ", &DeclDate}, {"QYNM", &DeclUnit}, {"SBH", &DeclSerial},
            {"DSBM", &TaxRegNo}, {"YYDZ", &BusinessAddress}, {"NSRQC", &TaxpayerFullName},
            {"JJLX", &EconomicType}, {"KHYH", &BankName}, {"ZH", &AccountNo}};
        for (const auto &[name, value] : declaration)
            Engine->SetParameter(QLatin1String(name), *value);
    } else {
        Engine->SetParameter(QStringLiteral("XMNM"), ProjectCode);
    }
    ShowReportOnViewer(*Engine, *QBPrinter1, false);
}

void Tfrmdjbbcx::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // WA_DeleteOnClose frees the window later, from the event loop, so the pointer is cleared here
    // already and does not lead to a closed window in between.
    if (event->isAccepted() && frmdjbbcx == this)
        frmdjbbcx = nullptr;
}

void Tfrmdjbbcx::QBPrinter1Close()
{
    close();
}
