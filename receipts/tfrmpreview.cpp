/*
 * Prints one style on paper with the given items filled in. PrintStyleDirect creates or reuses the
 * form and calls PrintDirect, whose show() triggers showEvent; that runs FormShow, which loads and
 * fills the style and then prints. An error on this path is held in showError_ and rethrown once
 * show() has returned. The style, the items and the offsets must therefore be set before the form
 * is shown.
 */
#include "tfrmpreview.h"

#include "ui_tfrmpreview.h"

#include <QLayout>

#include "printitems.h"

TfrmPreview *frmPreview = nullptr;

namespace {

// Objects named T1 to T5 are the style's fixed texts and keep what was designed.
bool isFixedText(const QString &name)
{
    static const QStringList fixed{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"),
                                   QStringLiteral("T4"), QStringLiteral("T5")};
    return fixed.contains(name, Qt::CaseSensitive);
}

}  // namespace

TfrmPreview::TfrmPreview(QWidget *parent) : QWidget(parent)
{
    ui = new Ui::TfrmPreview;
    ui->setupUi(this);
    QBPrinter1 = ui->QBPrinter1;
    setAttribute(Qt::WA_DeleteOnClose);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmPreview::Timer1Timer);
    Timer1->start();
    connect(QBPrinter1, &QBPrinterControl::OnClose, this, &TfrmPreview::QBPrinter1Close);
}

TfrmPreview::~TfrmPreview()
{
    delete ui;
    if (frmPreview == this)
        frmPreview = nullptr;
}

void TfrmPreview::PrintDirect(int offsetA, int offsetB)
{
    DirectPrint = 1;
    OffsetA = offsetA;
    OffsetB = offsetB;
    showError_ = nullptr;
    // Qt delivers the show event of a hidden widget inside show(), so printing is over and
    // showError_ is settled when the call returns.
    show();
    if (showError_) {
        const std::exception_ptr e = showError_;
        showError_ = nullptr;
        std::rethrow_exception(e);
    }
}

void TfrmPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An exception must not cross Qt's event dispatch: it is carried back to
    // the caller of PrintDirect.
    try {
        FormShow();
    } catch (...) {
        showError_ = std::current_exception();
    }
}

void TfrmPreview::FormShow()
{
    // The layout's constraint and the minimum size are lifted first, as either would keep resize
    // from shrinking the form to nothing.
    if (DirectPrint == 1) {
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
        setMinimumSize(0, 0);
        resize(0, 0);
    }
    // While this is false, a timer tick during the print cannot close the form.
    PrintDone = false;
    LoadStyle();
    if (DirectPrint == 1)
        QBPrinter1->PrintOut(false, false, false, false, true);
    PrintDone = true;
}

bool TfrmPreview::LoadStyle()
{
    QBPrinter1->PaperList().RemoveAll();
    QBPrinter1->SetPaperText(StyleText);
    // Only the first paper of a style is filled and printed.
    QBPaperPtr first = QBPrinter1->PaperList().Item(0);
    QBObjectList objects = first->Objects();
    const int count = objects.Count();
    for (int i = 0; i < count; ++i) {
        QBTextObject o = objects.Item(i);
        if (o.isNull())
            continue;
        if (!KeepSampleTexts) {
            // Blanking the designed texts first keeps a field without a print item empty instead
            // of printing its sample.
            if (!isFixedText(o.Name()))
                o.SetText(QString());
            o.SetFlag(0);
        }
        // OffsetB moves objects sideways and OffsetA moves them vertically: PrintDirect(5, -3)
        // adds 5 to each Top and takes 3 from each Left.
        if (OffsetB != 0)
            o.SetLeft(o.Left() + OffsetB);
        if (OffsetA != 0)
            o.SetTop(o.Top() + OffsetA);
    }
    for (const QString &line : std::as_const(Items)) {
        const QString key = PrintItemKey(line);
        QBTextObject o = objects.ItemByName(key);
        // The receipt's own-address key is written "ZBADDR =": its blank is no
        // part of the object's name.
        if (o.isNull() && key.trimmed() != key)
            o = objects.ItemByName(key.trimmed());
        // Items without a matching object are skipped. The value is looked up under the key as
        // written, blank included, and a key such as T1 would overwrite a fixed text.
        if (!o.isNull())
            o.SetText(PrintItemValue(Items, key));
    }
    QBPrinter1->SetPaper(first);
    return true;
}

void TfrmPreview::Timer1Timer()
{
    if (PrintDone && DirectPrint == 1)
        close();
}

void TfrmPreview::QBPrinter1Close()
{
    close();
}

void PrintStyleDirect(const QString &styleText, const QStringList &items, bool keepSampleTexts)
{
    if (!frmPreview)
        frmPreview = new TfrmPreview;
    frmPreview->setWindowFlag(Qt::FramelessWindowHint);
    frmPreview->StyleText = styleText;
    frmPreview->KeepSampleTexts = keepSampleTexts;
    frmPreview->Items.clear();
    frmPreview->Items.append(items);
    // The destructor runs on a normal return and when PrintDirect throws, so the form is freed
    // either way.
    struct FreeForm {
        ~FreeForm()
        {
            delete frmPreview;
            frmPreview = nullptr;
        }
    } freeForm;
    frmPreview->PrintDirect(0, 0);
}

bool StyleCanPrint(const QString &styleText)
{
    try {
        QBDocument document;
        document.Load(styleText);
        return !document.papers().isEmpty();
    } catch (const ReportError &) {
        return false;
    }
}
