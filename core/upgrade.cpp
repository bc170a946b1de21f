/*
 * Starts the external upgrade kit and decides whether the program may go on. OfferAutoUpgrade asks
 * the user and calls RunAutoUpgrade, which makes one CallUpgradeKit and either terminates the
 * program or shows the reason why nothing started. Failures before or during the call count as "go
 * on", so a missing or broken kit does not keep the user out.
 */
#include "upgrade.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "upgradekit.h"

namespace {

// After the kit's boxes the program's own window comes back to the front.
void bringApplicationToFront()
{
    QWidget *w = QApplication::activeWindow();
    if (!w) {
        // With no active window the loop runs to its end, so the last visible top-level widget is
        // taken.
        const QWidgetList all = QApplication::topLevelWidgets();
        for (QWidget *t : all)
            if (t->isVisible())
                w = t;
    }
    if (w) {
        w->raise();
        w->activateWindow();
    }
}

}  // namespace

QString GetUpgradeOfficeCode()
{
    QString code;
    // An exception while reading the parameter is treated like an empty code and leads to the
    // default. "12345678" gives "123456", and "12345" is too short and is replaced by the default.
    try {
        code = GetSysParam(100, QStringLiteral("swjbm"));
    } catch (...) {
        code.clear();
    }
    if (code.size() > 6)
        return code.left(6);
    if (code.size() < 6)
        return DefaultOfficeCode();
    return code;
}

bool CallUpgradeKit(QString &message)
{
    message.clear();
    QString library = UpgradeKitLibrary();
    if (!library.isEmpty() && QDir::isRelativePath(library))
        library = ProgramDir + library;
    // A relative library path is taken from ProgramDir, but Download.exe is looked for in the
    // current directory.
    UpgradeKit kit(library, QDir::current().filePath(QStringLiteral("Download.exe")));
    if (!kit.Load()) {
        message = QStringLiteral("调用文件UpGrade.dll失败,请检查该文件是否存在！");
        return true;
    }
    if (!kit.DownloadProgramExists()) {
        message = QStringLiteral("找不到文件Download.exe,请检查该文件是否存在！");
        return true;
    }
    if (!kit.Resolve()) {
        message = QStringLiteral("文件UpGrade.dll可能不正确：找不到函数beginupgrade的入口地址！");
        return true;
    }
    const QString office = GetUpgradeOfficeCode();
    // Trimming also catches a code of six blanks, which passes the length test.
    if (office.trimmed().isEmpty()) {
        message = QStringLiteral("请先下载主管税务机关编码！");
        return true;
    }
    // Only the default can fail here, because a code from the parameter leaves
    // GetUpgradeOfficeCode with exactly six characters.
    if (office.size() != 6) {
        message = QStringLiteral("非法的主管税务机关编码：") + office;
        return true;
    }
    bool called = false;
    const int result = kit.BeginUpgrade(QStringLiteral("tavimo.exe"), QStringLiteral("1007"), office,
                                        QStringLiteral("1.0.1"), QStringLiteral("1.00"), &called);
    // called must be tested before result, which says nothing about an upgrade if the kit was not
    // reached.
    if (!called) {
        // The kit could not be called: a failure of the kit, never a reason to end.
        message = kit.ErrorString();
        return true;
    }
    return result == 0;
}

bool RunAutoUpgrade()
{
    QString message;
    if (!CallUpgradeKit(message)) {
        // The kit replaces the program's files now: no clean-up may run.
        TerminateProgram();
        return false;
    }
    if (!message.isEmpty())
        ui::showMessage({QStringLiteral("系统提示:"), QStringLiteral("自动升级失败:\n") + message, ui::Icon::Warning,
                         ui::Buttons::Ok});
    bringApplicationToFront();
    return true;
}

bool OfferAutoUpgrade()
{
    // Stays true when the flag is off or the user declines; only a started upgrade makes it false.
    bool goOn = true;
    if (ReadAutoUpgradeFlag()
        && AskYesNo(QStringLiteral("是否远程连接省地税局服务器，进行自动升级？")) == IDYES)
        goOn = RunAutoUpgrade();
    bringApplicationToFront();
    return goOn;
}
