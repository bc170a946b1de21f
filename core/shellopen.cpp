/*
 * Checks addresses and help documents before handing them to the desktop through one replaceable
 * opener that both functions share; a refused one shows a warning and returns false.
 */
#include "shellopen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "globals.h"
#include "messages.h"

namespace {

bool openThroughDesktop(const QUrl &url) { return QDesktopServices::openUrl(url); }

DesktopOpener desktopOpener = openThroughDesktop;

}  // namespace

DesktopOpener SetDesktopOpener(DesktopOpener opener)
{
    const DesktopOpener previous = desktopOpener;
    // A null opener puts the real desktop call back, so desktopOpener is never null when called.
    desktopOpener = opener ? opener : openThroughDesktop;
    return previous;
}

bool OpenServiceAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        ShowWarning(QStringLiteral("网上办税服务地址无效：") + address);
        return false;
    }
    return desktopOpener(url);
}

bool OpenHelpDocument(const QString &fileName)
{
    // Only the last path part is kept: "docs/a.chm" looks up "a.chm" in ProgramDir.
    const QFileInfo file(ProgramDir + QFileInfo(fileName).fileName());
    if (!file.isFile()) {
        ShowWarning(QStringLiteral("找不到文件“") + file.fileName() + QStringLiteral("”。"));
        return false;
    }
    return desktopOpener(QUrl::fromLocalFile(file.absoluteFilePath()));
}
