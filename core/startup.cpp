/*
 * Takes the program from its command line to the main window. Connection settings come from the
 * start fields or from config.ini and go into shared globals before the database is connected; the
 * structure check, initialisation and login then follow in that order. A step that fails closes
 * the splash, frees DM and yields Ended. The guarded entry does the same cleanup after an
 * exception.
 */
#include "startup.h"

#include <QGuiApplication>

#include "datamodule.h"
#include "dbstructure.h"
#include "errorguard.h"
#include "globals.h"
#include "menus.h"
#include "messages.h"
#include "sysparams.h"
#include "tfrmlogin.h"
#include "tfrmsplash.h"
#include "tfrmxtwh_sjkcssz.h"
#include "tfrmxzdw.h"

namespace {

InitSystemHandler initSystemHandler;

void closeSplash()
{
    if (frmSplash)
        frmSplash->close();
}

StartupResult endStartup()
{
    closeSplash();
    delete DM;
    return StartupResult::Ended;
}

}  // namespace

TDynamicString SplitStartFields(const QStringList &arguments)
{
    // The join puts together a field that the shell split at a space, though without the space:
    // "My" and "Unit" give "MyUnit".
    return SplitString(arguments.join(QString()), QStringLiteral(","));
}

bool ApplyStartFields(const TDynamicString &fields)
{
    const bool six = fields.size() == 6;
    if (!six)
        ShowInfo(QStringLiteral("启动程序参数异常！"));
    // A short list yields empty texts instead of an index past its end.
    auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    ConfigSection = field(0);
    UnitName = field(1);
    DbHost = field(2);
    bool ok = false;
    const int port = field(3).trimmed().toInt(&ok);
    DbPort = ok ? port : 3306;
    DbName = field(4);
    DsnName = field(5);
    return six;
}

bool InitSystem()
{
    // Calling an empty std::function would throw, so having no handler counts as success.
    return initSystemHandler ? initSystemHandler() : true;
}

void SetInitSystemHandler(InitSystemHandler handler)
{
    initSystemHandler = std::move(handler);
}

StartupResult RunStartup(const QStringList &arguments, const StartupHooks &hooks)
{
    // Between the splash and the main window no window may end the program by
    // being the last one to close.
    const bool quitOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Its destructor puts the setting back on every way out, exceptions included.
    struct Restore {
        bool value;
        ~Restore() { QGuiApplication::setQuitOnLastWindowClosed(value); }
    } restore{quitOnLastWindow};

    App.Title = ProductTitle();  // the unit's role replaces it with its edition
    ReceiptLineCount = 8;
    UnitRoleKind = QStringLiteral("0");
    if (arguments.isEmpty()) {
        // Sets UnitCount, which decides below whether the chooser is shown.
        ReadDbConfig();
        ShowInfo(QStringLiteral("请运行tavimo.exe主程序"));
    }

    if (!DM)
        new TDM(QCoreApplication::instance());

    frmSplash = new TfrmSplash();
    frmSplash->show();
    frmSplash->ShowStatus(QStringLiteral("正在创建DATAMODULE..."));
    frmSplash->ShowStatus(QStringLiteral("正在连接数据库..."));

    if (!arguments.isEmpty()) {
        ApplyStartFields(SplitStartFields(arguments));
    } else if (UnitCount > 1) {
        Frmxzdw = new TFrmxzdw();
        if (Frmxzdw->exec() != QDialog::Accepted)  // frees the chooser
            return endStartup();
    }

    if (!ConnectOrConfigure())
        return endStartup();
    if (!CheckDatabaseStructure()) {
        ShowInfo(QStringLiteral("数据库版本检测失败！"));
        return endStartup();
    }
    if (!InitSystem()) {
        ShowInfo(QStringLiteral("系统初始化失败！"));
        return endStartup();
    }

    auto *login = new TfrmLogin(0);
    const int result = login->ProgramEnded() ? int(QDialog::Rejected) : login->exec();
    // Asked again because exec may have changed it, and before the delete because the form is gone
    // afterwards.
    const bool ended = login->ProgramEnded();
    delete login;
    if (result != QDialog::Accepted || ended)
        return endStartup();

    closeSplash();
    if (hooks.createMainWindow)
        hooks.createMainWindow();
    return StartupResult::MainWindow;
}

StartupResult RunStartupGuarded(const QStringList &arguments, const StartupHooks &hooks)
{
    StartupResult result = StartupResult::Ended;
    // False means an exception left RunStartup, so its own cleanup may not have run.
    if (!RunGuarded([&] { result = RunStartup(arguments, hooks); }, "start-up"))
        return endStartup();
    return result;
}
