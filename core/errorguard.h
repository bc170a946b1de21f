#pragma once

#include <exception>
#include <functional>

#include <QApplication>
#include <QString>

// The program's last line against errors that no handler caught: database
// errors and others are raised "for the calling form to report", and one that
// leaves an event handler, the start-up or a worker thread's loop ends up
// here. It is shown in the error box with its text, written to the program's
// log (the Qt message log), and the program keeps running.

// The text the error box shows: a database error as the SQL routines show
// it ("数据库发生错误..." with number, text and statement), any other
// exception by its own text.
QString UncaughtErrorText(std::exception_ptr error);

// Logs the error at once and shows it in the error box: directly on the GUI
// thread, posted to it from any other thread. where names the place for the log.
void ReportUncaughtError(std::exception_ptr error, const char *where);

// Runs f and reports any exception leaving it; false when one did. For the
// start-up and for the loops of worker threads (usable from any thread).
bool RunGuarded(const std::function<void()> &f, const char *where);

// The application object of the main program: every event goes through the
// guard, so an exception leaving a handler is reported instead of ending the
// program.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
