/*
 * Keeps the openers of forms by class name and puts the forms on screen, as modal dialogs or in
 * frames of the MDI work space. RegisteredForm prefers an open instance to a new one.
 * ShowInWorkSpace wraps a form in a subwindow and ties the two together with a FrameOfForm.
 */
#include "formopeners.h"

#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include "editnames.h"

int InvoiceFormMode = 0;
int ReceiptFormMode = 0;
int FormStockOpKind = 0;
int UploadKind = 0;
int SporadicWorksMode = 0;
int ReportNo = 0;
int DictionaryKind = 0;
QString RegistrationReportProjectCode;
int RegistrationReportPrintKind = 0;

namespace {

QHash<QString, FormOpener> &openers()
{
    // Built on first use, so registering from a static initialiser in another source file works
    // whatever order those run in.
    static QHash<QString, FormOpener> registry;
    return registry;
}

}  // namespace

void RegisterFormOpener(const QString &formClass, FormOpener opener)
{
    if (!opener.instance || !opener.create)
        openers().remove(formClass);
    else
        openers().insert(formClass, std::move(opener));
}

const FormOpener *FindFormOpener(const QString &formClass)
{
    const auto it = openers().constFind(formClass);
    // The pointer leads into the hash itself. A later RegisterFormOpener can invalidate it, so use
    // it at once and do not keep it.
    return it == openers().constEnd() ? nullptr : &it.value();
}

QWidget *RegisteredForm(const QString &formClass, QWidget *owner)
{
    const FormOpener *opener = FindFormOpener(formClass);
    if (!opener)
        return nullptr;
    QWidget *form = opener->instance();
    return form ? form : opener->create(owner);
}

void OpenRegisteredDialog(const QString &formClass, const QList<std::pair<const char *, QVariant>> &properties)
{
    QWidget *form = RegisteredForm(formClass);
    if (!form)
        return;
    // Set before exec, which returns only when the dialog is closed. An instance that was already
    // open gets the properties too.
    for (const auto &[name, value] : properties)
        form->setProperty(name, value);
    if (auto *dialog = qobject_cast<QDialog *>(form)) {
        NameEditsAfterLabels(dialog);
        dialog->exec();
    }
}

namespace {

// Closes the frame once its form has closed itself (hidden and not shown
// again by the time the event loop comes back) or has been freed. The check
// waits for the event loop so that a frame closing its own form, which hides
// the form first, is not closed a second time.
class FrameOfForm : public QObject {
public:
    // The frame is the parent, so this object is deleted together with it.
    FrameOfForm(QMdiSubWindow *frame, QWidget *form) : QObject(frame), frame_(frame), form_(form)
    {
        form->installEventFilter(this);
        connect(form, &QObject::destroyed, this, &FrameOfForm::closeLater);
    }

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == form_ && e->type() == QEvent::Hide)
            closeLater();
        return false;
    }

private:
    void closeLater()
    {
        // With this as context, the call is dropped if the frame is deleted before the event loop
        // gets to it.
        QTimer::singleShot(0, this, [this] {
            // a minimised frame hides its form on purpose
            if (frame_ && frame_->isVisible() && !frame_->isMinimized() && (!form_ || form_->isHidden()))
                frame_->close();
        });
    }

    // Both pointers become null when their widget is deleted, which the delayed check relies on.
    QPointer<QMdiSubWindow> frame_;
    QPointer<QWidget> form_;
};

}  // namespace

QMdiSubWindow *ShowInWorkSpace(QMdiArea *workSpace, QWidget *form, bool maximised)
{
    auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (!frame) {
        // Read before the form is put into its frame and shown, which can change its size.
        const QSize designSize = form->size();
        frame = workSpace->addSubWindow(form);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        new FrameOfForm(frame, form);
        NameEditsAfterLabels(form);
        form->show();
        if (maximised) {
            ShowMaximizedChild(form);
        } else {
            // the frame around the design size, within the work space
            const QMargins m = frame->contentsMargins();
            const QSize wanted = designSize.expandedTo(form->minimumSize()) + QSize(m.left() + m.right(), m.top() + m.bottom());
            // A wanted size of 1200 by 900 in a work space of 1000 by 700 gives 1000 by 700. The
            // frame's minimum is applied last and wins over the work space.
            frame->resize(wanted.boundedTo(workSpace->viewport()->size()).expandedTo(frame->minimumSize()));
            frame->move(0, 0);
            frame->show();
        }
    } else {
        form->show();
        frame->show();
    }
    workSpace->setActiveSubWindow(frame);
    return frame;
}

void CloseFormWindow(QWidget *form)
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        frame->close();
    else
        form->close();
}

bool ShowMaximizedChild(QWidget *form)
{
    auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (!frame)
        return false;
    // CustomizeWindowHint switches off the default title bar hints, so only the title asked for
    // here remains.
    frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    frame->showMaximized();
    return true;
}

QString FormNotAvailableText(const QString &formClass, const QString &caption)
{
    // the caption as the user reads it: without its accelerator
    QString shown = caption;
    // The bracketed form goes first: "打开(&O)" becomes "打开", while removing "&" alone would leave
    // "(O)" behind. "&Open" becomes "Open".
    shown.remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(QLatin1Char('&'));
    shown = shown.trimmed();
    return QStringLiteral("“%1”的窗口（%2）在本版本中尚未提供。").arg(shown, formClass);
}

ExchangeServices &RegisteredExchangeServices()
{
    // One shared record, returned by reference so that what the exchange registers is seen by
    // later callers.
    static ExchangeServices services;
    return services;
}
