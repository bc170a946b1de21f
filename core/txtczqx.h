#pragma once

#include <QString>
#include <QThread>

#include "mysqlserver.h"

class TfrmMain;

// The lock monitor of the main window. It runs on every workstation for the
// whole session, on a connection of its own to the unit database, and:
// - keeps the operator's logged-in mark (IP and HDZT of BM_CZY) alive, and
//   clears it on its way out so the operator can log in elsewhere at once;
// - locks the main window (menus and active child, banner over the work space)
//   while another workstation holds the exchange lock 700/sc_qxkz, or while
//   an upload's busy mark stands with nobody holding the lock;
// - when the program starts while a lock is held, frees a lock whose stamp is
//   more than a minute old (its holder is gone).
//
// It never touches a widget or shows a box itself: locking goes through the
// main window's lock messages and events, banners and boxes through queued
// calls on the main thread that it waits for. Once the window asks it to end
// (requestInterruption and MonitorWakeEvent) it skips those calls, so closing
// the window never waits on an answer that cannot come.
class TXTCZQX : public QThread {
    Q_OBJECT
public:
    // The cycle (20 s), the cycle after locking the window (5 s) and the pause
    // after freeing a stale lock (30 s), in milliseconds.
    struct Times {
        int cycleMs = 20000;
        int lockedCycleMs = 5000;
        int staleWaitMs = 30000;
    };
    // The times new monitors take (tests shorten them).
    static Times Intervals;

    // localIp: this workstation's address as GetLocalIP gives it. The
    // connection copies the settings of the data module's mysqlsrvrTotal.
    TXTCZQX(TfrmMain *window, const QString &localIp);
    ~TXTCZQX() override;

    QString BannerText;
    QString HolderIp;
    bool FirstCycle = true;

protected:
    void run() override;

private:
    void cycles();
    bool readOperator(QString &ip, int &hdzt);
    void writeOperator(const QString &ip, int hdzt);
    QString readSetting(const QString &key);
    bool clearLock(const QString &seen);
    QDateTime serverNow();
    void handshake(bool lock);
    void showBanner(bool visible);
    void showInfo(const QString &text);
    bool confirmYesNo(const QString &text);
    bool ending() const;
    void pause(int ms);

    TfrmMain *window_;
    TMySQLServer server_;
    QString localIp_;
    QString operatorId_;
    QString systemOperator_;
    Times times_;
};

// Creates and starts the monitor of a main window (the window's StartMonitor).
QThread *StartLockMonitor(TfrmMain *window);
