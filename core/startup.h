#pragma once

#include <functional>

#include <QStringList>

#include "texthelpers.h"

// The main program's road from its start to the main window: start fields or
// the unit chooser, splash, connections, structure check, system
// initialisation, login. app/main.cpp runs it; tests drive it offscreen.

// The start fields: every argument joined without separator, split at ",".
TDynamicString SplitStartFields(const QStringList &arguments);

// Sets ConfigSection, UnitName, DbHost, DbPort, DbName and DsnName from the
// fields in this order. Not six fields: "启动程序参数异常！" is shown and the
// first six are used; missing ones leave their globals empty (the port 3306,
// also for a port that is not a whole number). False when the count was wrong.
bool ApplyStartFields(const TDynamicString &fields);

// The start-up initialisation of the exchange with the bureau (first-use
// download, edition migration). True: start-up goes on. Until the exchange
// installs its own, start-up always goes on.
bool InitSystem();
using InitSystemHandler = std::function<bool()>;
void SetInitSystemHandler(InitSystemHandler handler);

struct StartupHooks {
    // Creates and shows the main window once an operator has logged in.
    std::function<void()> createMainWindow;
};

enum class StartupResult {
    MainWindow,  // logged in; the main window runs (enter the event loop)
    Ended,       // start-up stopped; the program ends
};

// arguments: the command line without the program name.
StartupResult RunStartup(const QStringList &arguments, const StartupHooks &hooks);

// RunStartup behind the error guard: an exception that leaves it is shown in
// the error box and logged, and start-up ends as after any failed step
// (splash closed, data module freed) instead of aborting the program.
StartupResult RunStartupGuarded(const QStringList &arguments, const StartupHooks &hooks);
