#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QWidget;

// Desktop services the forms call: choosing a folder, opening a file or an
// address with the program the desktop associates with it. Each goes through a
// replaceable hook so that tests can answer without a window or a desktop.

using FolderChooser = std::function<QString(QWidget *parent, const QString &prompt, const QString &start)>;
// Installs a chooser (an empty one restores the folder dialog); returns the previous.
FolderChooser SetFolderChooser(FolderChooser chooser);
// The chosen folder, or "" when the choice was cancelled.
QString ChooseFolder(QWidget *parent, const QString &prompt, const QString &start = QString());

// A save dialog. The filter is written as the forms give it: description and
// pattern pairs separated by "|" ("Excel 文件(*.xlsx)|*.xlsx"); a name chosen
// without a suffix gets defaultSuffix ("xlsx").
using SaveFileChooser = std::function<QString(QWidget *parent, const QString &title, const QString &start,
                                              const QString &filter)>;
SaveFileChooser SetSaveFileChooser(SaveFileChooser chooser);
// The chosen file name, or "" when the choice was cancelled.
QString ChooseSaveFile(QWidget *parent, const QString &title, const QString &start, const QString &filter,
                       const QString &defaultSuffix);

using DocumentOpener = std::function<bool(const QString &fileOrUrl)>;
DocumentOpener SetDocumentOpener(DocumentOpener opener);
// Opens a local file (a path) or an address (with a scheme) through the desktop.
bool OpenDocument(const QString &fileOrUrl);

// Service control. A service is known by its name (compared without case); its
// start and stop are commands (a program and its arguments, run without a
// shell) registered for it. A start or stop is accepted when its command ends
// with exit code 0. Tests install a runner in place of the commands.
struct ServiceCommands {
    QStringList start;
    QStringList stop;
};
void SetServiceCommands(const QString &service, const ServiceCommands &commands);
using ServiceRunner = std::function<bool(const QString &service, bool start)>;
ServiceRunner SetServiceRunner(ServiceRunner runner);
// False when no command is registered for the service or it was refused.
bool StartServiceByName(const QString &service);
bool StopServiceByName(const QString &service);
