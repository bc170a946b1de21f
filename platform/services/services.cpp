#include "services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace {

FolderChooser &folderChooser()
{
    static FolderChooser chooser;
    return chooser;
}

DocumentOpener &documentOpener()
{
    static DocumentOpener opener;
    return opener;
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
    const QUrl url = QUrl::fromUserInput(fileOrUrl);
    return QDesktopServices::openUrl(url.isLocalFile() || !url.scheme().isEmpty() ? url
                                                                                 : QUrl::fromLocalFile(fileOrUrl));
}
