#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

// Window messages posted from worker threads become Qt events posted to the
// receiving window; the receiver handles them in its event() override on the
// main thread, in the order they were posted.
class PostedMessageEvent : public QEvent {
public:
    static QEvent::Type eventType()
    {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    PostedMessageEvent(int message, qintptr wParam = 0, qintptr lParam = 0)
        : QEvent(eventType()), message_(message), wParam_(wParam), lParam_(lParam) {}
    int message() const { return message_; }
    qintptr wParam() const { return wParam_; }
    qintptr lParam() const { return lParam_; }

private:
    int message_;
    qintptr wParam_;
    qintptr lParam_;
};

// Thread-safe: QCoreApplication::postEvent may be called from any thread.
inline void PostMessageTo(QObject *receiver, int message, qintptr wParam = 0, qintptr lParam = 0)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new PostedMessageEvent(message, wParam, lParam));
}
