#pragma once

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QTest>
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

// Runs dialog modally, the way the program shows it, and lets act work it
// through its widgets once it is up. A script that leaves the dialog open
// fails the test and closes it, so a wrong script cannot hang the run.
inline int ExecScripted(QDialog &dialog, std::function<void(QDialog &)> act)
{
    QDialog *shown = &dialog;
    WhenModal([shown] { return shown; }, [shown, act] {
        act(*shown);
        if (shown->isVisible() && QApplication::activeModalWidget() == shown) {
            QTest::qFail("the scripted dialog stayed open", __FILE__, __LINE__);
            shown->reject();
        }
    });
    return dialog.exec();
}
