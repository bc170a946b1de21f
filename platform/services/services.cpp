/*
 * Routes folder picking, save dialogs, document opening and service control through hooks held in
 * process-wide state. Each call first checks whether its hook is set and, if so, returns the
 * hook's answer; otherwise it uses the Qt dialog, the desktop or a registered command. Setters
 * hand back the previous hook, so a caller can put it back afterwards. Without a runner, a service
 * must have its commands registered before it can be started or stopped.
 */
#include "services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QUrl>

namespace {

// The function-local static is built on first use, so a setter may run even during another file's
// static initialization.
FolderChooser &folderChooser()
{
    static FolderChooser chooser;
    return chooser;
}

SaveFileChooser &saveFileChooser()
{
    static SaveFileChooser chooser;
    return chooser;
}

// "描述(*.x)|*.x|…" as the file dialog writes filters: "描述(*.x);;…".
QString dialogFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Steps through description and pattern pairs; a last part without a partner is dropped.
    // "Text|*.txt" becomes "Text (*.txt)", while a description that already holds "(" is kept as
    // it is.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << (parts[i].contains(u'(') ? parts[i] : parts[i] + QStringLiteral(" (") + parts[i + 1] + u')');
    return filters.join(QStringLiteral(";;"));
}

DocumentOpener &documentOpener()
{
    static DocumentOpener opener;
    return opener;
}

QHash<QString, ServiceCommands> &serviceCommands()
{
    static QHash<QString, ServiceCommands> commands;
    return commands;
}

ServiceRunner &serviceRunner()
{
    static ServiceRunner runner;
    return runner;
}

bool runServiceCommand(const QString &service, bool start)
{
    // The runner gets the name as the caller wrote it; only the table lookup below uses upper
    // case.
    if (serviceRunner())
        return serviceRunner()(service, start);
    const auto it = serviceCommands().constFind(service.toUpper());
    if (it == serviceCommands().constEnd())
        return false;
    const QStringList command = start ? it->start : it->stop;
    if (command.isEmpty())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(command.first(), command.mid(1));
    // A database server may take a while to come up or to write its buffers.
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

FolderChooser SetFolderChooser(FolderChooser chooser)
{
    FolderChooser previous = std::move(folderChooser());
    folderChooser() = std::move(chooser);
    return previous;
}

QString ChooseFolder(QWidget *parent, const QString &prompt, const QString &start)
{
    if (folderChooser())
        return folderChooser()(parent, prompt, start);
    return QFileDialog::getExistingDirectory(parent, prompt, start);
}

SaveFileChooser SetSaveFileChooser(SaveFileChooser chooser)
{
    SaveFileChooser previous = std::move(saveFileChooser());
    saveFileChooser() = std::move(chooser);
    return previous;
}

QString ChooseSaveFile(QWidget *parent, const QString &title, const QString &start, const QString &filter,
                       const QString &defaultSuffix)
{
    QString name = saveFileChooser() ? saveFileChooser()(parent, title, start, filter)
                                     : QFileDialog::getSaveFileName(parent, title, start, dialogFilter(filter));
    // "report" with "xlsx" becomes "report.xlsx"; "report.v2" already has the suffix "v2" and
    // stays unchanged. A cancelled choice must stay empty, so it gets no suffix.
    if (!name.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += u'.' + defaultSuffix;
    return name;
}

DocumentOpener SetDocumentOpener(DocumentOpener opener)
{
    DocumentOpener previous = std::move(documentOpener());
    documentOpener() = std::move(opener);
    return previous;
}

bool OpenDocument(const QString &fileOrUrl)
{
    if (documentOpener())
        return documentOpener()(fileOrUrl);
    // An address or absolute path is used as parsed; input that yields no scheme is retried as a
    // local path.
    const QUrl url = QUrl::fromUserInput(fileOrUrl);
    return QDesktopServices::openUrl(url.isLocalFile() || !url.scheme().isEmpty() ? url
                                                                                 : QUrl::fromLocalFile(fileOrUrl));
}

void SetServiceCommands(const QString &service, const ServiceCommands &commands)
{
    // Registering a name again, in whatever case, replaces both of its commands.
    serviceCommands().insert(service.toUpper(), commands);
}

ServiceRunner SetServiceRunner(ServiceRunner runner)
{
    ServiceRunner previous = std::move(serviceRunner());
    serviceRunner() = std::move(runner);
    return previous;
}

bool StartServiceByName(const QString &service)
{
    return runServiceCommand(service, true);
}

bool StopServiceByName(const QString &service)
{
    return runServiceCommand(service, false);
}
