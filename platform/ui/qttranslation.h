#pragma once

class QCoreApplication;

// The program speaks Chinese whatever the machine's locale: Qt's own texts
// (the standard buttons 确定/是/否/取消, the file and print dialogs) come from
// Qt's Simplified Chinese translation installed with Qt. Installs it on the
// application and returns true; false (English texts stay) when the
// translation is not installed.
bool InstallQtChineseTranslation(QCoreApplication *app);
