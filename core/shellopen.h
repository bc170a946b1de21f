#pragma once

#include <QString>

class QUrl;

// Opening documents and addresses through the desktop, as the shell's "open"
// verb did.

// Opens the address of the bureau's on-line tax service (the setting
// TaxServiceAddress) when it is an http or https address; false, and nothing
// opened, for anything else.
bool OpenServiceAddress(const QString &address);

// Opens a help document delivered beside the program: it is looked up in the
// program's folder only, never in the current folder. A missing document is
// reported with a warning naming it.
bool OpenHelpDocument(const QString &fileName);

// The desktop call itself; tests replace it to see what would be opened.
using DesktopOpener = bool (*)(const QUrl &url);
DesktopOpener SetDesktopOpener(DesktopOpener opener);
