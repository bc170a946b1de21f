#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

// Runs act once the window that get returns is the active modal window: how
// a test answers a dialog that a handler shows with exec().
template <class Get>
void WhenModal(Get get, std::function<void()> act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, get, act] {
        QWidget *w = get();
        if (!w || !w->isVisible() || QApplication::activeModalWidget() != w)
            return;
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}
