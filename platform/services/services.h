#pragma once

#include <functional>

#include <QString>

class QWidget;

// Desktop services the forms call: choosing a folder, opening a file or an
// address with the program the desktop associates with it. Each goes through a
// replaceable hook so that tests can answer without a window or a desktop.

using FolderChooser = std::function<QString(QWidget *parent, const QString &prompt, const QString &start)>;
// Installs a chooser (an empty one restores the folder dialog); returns the previous.
FolderChooser SetFolderChooser(FolderChooser chooser);
// The chosen folder, or "" when the choice was cancelled.
QString ChooseFolder(QWidget *parent, const QString &prompt, const QString &start = QString());

using DocumentOpener = std::function<bool(const QString &fileOrUrl)>;
DocumentOpener SetDocumentOpener(DocumentOpener opener);
// Opens a local file (a path) or an address (with a scheme) through the desktop.
bool OpenDocument(const QString &fileOrUrl);
