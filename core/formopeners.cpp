#include "formopeners.h"

#include <QDialog>
#include <QHash>
#include <QMdiSubWindow>
#include <QRegularExpression>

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
    for (const auto &[name, value] : properties)
        form->setProperty(name, value);
    if (auto *dialog = qobject_cast<QDialog *>(form))
        dialog->exec();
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
    frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    frame->showMaximized();
    return true;
}

QString FormNotAvailableText(const QString &formClass, const QString &caption)
{
    // the caption as the user reads it: without its accelerator
    QString shown = caption;
    shown.remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(QLatin1Char('&'));
    shown = shown.trimmed();
    return QStringLiteral("“%1”的窗口（%2）在本版本中尚未提供。").arg(shown, formClass);
}

ExchangeServices &RegisteredExchangeServices()
{
    static ExchangeServices services;
    return services;
}
