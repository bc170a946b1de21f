#include "errorguard.h"

#include <atomic>

#include <QMetaObject>
#include <QThread>

#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"

namespace {

// Set while an error box of this guard is open: a handler that fails on every
// repaint would otherwise stack boxes without end. Later errors are logged only.
std::atomic<bool> boxOpen{false};

void showOnce(const QString &text)
{
    if (boxOpen.exchange(true))
        return;
    struct Reset {
        ~Reset() { boxOpen = false; }
    } reset;
    ShowError(text);
}

}  // namespace

QString UncaughtErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DbError &e) {
        // Raised with showError false, the message is the full box text already.
        if (e.Message().startsWith(QStringLiteral("数据库发生错误")))
            return e.Message();
        return SqlErrorText(e);
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        return text.isEmpty() ? QStringLiteral("程序发生错误！") : text;
    } catch (...) {
        return QStringLiteral("程序发生未知错误！");
    }
}

void ReportUncaughtError(std::exception_ptr error, const char *where)
{
    const QString text = UncaughtErrorText(error);
    qCritical().noquote() << "uncaught error in" << where << ":" << text;
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, [text] { showOnce(text); }, Qt::QueuedConnection);
    else
        showOnce(text);
}

bool RunGuarded(const std::function<void()> &f, const char *where)
{
    try {
        f();
        return true;
    } catch (...) {
        ReportUncaughtError(std::current_exception(), where);
        return false;
    }
}

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportUncaughtError(std::current_exception(), "an event handler");
    }
    return false;
}
