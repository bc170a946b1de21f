#pragma once

#include <atomic>

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "manualresetevent.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenuBar;
class QPainter;
class QRect;
class QStatusBar;
class QThread;
class QTimer;
class StatusClockPanel;

namespace Ui {
class TfrmMain;
}

// The private window messages the lock monitor posts to the main window (as
// PostedMessageEvent, see postedmessage.h); both parameters are 0.
constexpr int WM_USER = 0x0400;
constexpr int WM_UNLOCK_UI = WM_USER + 1001;  // 2025
constexpr int WM_LOCK_UI = WM_USER + 1002;    // 2026

// Text of the pending notice from the tax bureau; empty when there is none.
// Decided once per run when the main window is shown.
extern QString NoticeText;

// The program's main window: an MDI frame with the command menu MainMenu1, the
// status bar (clock or notice, operator, title and version) and the lock banner
// pnl1 that covers the work space while another workstation exchanges data.
//
// Created once after a successful login from the session globals alone:
//     frmMain = new TfrmMain();   // the constructor sets frmMain itself as well
//     frmMain->show();
// Closing it (after the exit question) ends the program; it frees itself once
// closed (Qt::WA_DeleteOnClose) and clears frmMain.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);  // runs FormCreate
    ~TfrmMain() override;

    // ---- controls ----
    QMenuBar *MainMenu1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *pnl1 = nullptr;  // the lock banner, hidden until the monitor shows it
    QTimer *Timer1 = nullptr;
    QMdiArea *MdiArea = nullptr;

    // ---- fields shared with the lock monitor ----
    QThread *monitor = nullptr;
    std::atomic<bool> UiLocked{false};  // written by the lock handlers, read by the monitor
    bool AskOnClose = false;
    QString ClockText;
    ManualResetEvent LockRequestEvent{true};
    ManualResetEvent UnlockRequestEvent{true};
    ManualResetEvent UiDoneEvent{true};
    ManualResetEvent MonitorWakeEvent{true};
    ManualResetEvent MonitorGateEvent{true};

    // The lock monitor's unit installs its starter here; FormShow calls it to
    // create and start the monitor thread. Without one no monitor runs.
    using MonitorStarter = QThread *(*)(TfrmMain *window);
    static MonitorStarter StartMonitor;

    // One open business form at a time: closes the active MDI child. False when
    // it refused to close, or when children are open and none is active.
    bool CloseActiveChild();
    // Enables or disables every top-level item of MainMenu1; the items inside the
    // menus keep their own state.
    void SetMainMenuEnabled(bool enabled);
    // The menu item (or separator) of that objectName; nullptr when none.
    QAction *MenuItem(const QString &name) const;

    // The text a status panel shows (0 clock or notice, 1 operator, 2 title and version).
    QString StatusPanelText(int panel) const;

    // ---- handlers ----
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void Timer1Timer();
    void StatusBar1DrawPanel(QPainter &painter, int panel, const QRect &rect);
    void WMLockUI();
    void WMUnlockUI();

    // Menu commands that open something already.
    void E2Click();
    void miAboutClick();
    void N4Click();

    // The command of a menu item (its objectName), as choosing the item runs
    // it; false when the item has no command. Every item of the menu is
    // wired to it (maincommands.cpp).
    bool RunMenuCommand(const QString &item);

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void connectMenuCommands();
    // How a command opens its form: Once leaves an open instance alone, Reuse
    // shows it again, Modal shows the form (made when needed) modally,
    // ModalIfNew only a form it has just made.
    enum class OpenWay { Once, Reuse, Modal, ModalIfNew };
    struct FormCommand;
    void openForm(const FormCommand &command);
    void runUploadCommand(const QString &caption, int kind, int page);
    void runDownloadCommand(const QString &caption);
    void runInvoiceCommand(const QString &caption, int mode, const QString &formClass, int kind, int selfIssue);
    bool formAvailable(const QString &formClass, const QString &caption);
    bool exchangeAvailable(const QString &formClass, const QString &caption);
    // A business form opens maximised in the work space unless maximised is false.
    void showOpenedForm(QWidget *form, bool modal, bool maximised = true);
    void waitForMonitor();

    Ui::TfrmMain *ui;
    StatusClockPanel *clockPanel_ = nullptr;
    QLabel *operatorPanel_ = nullptr;
    QLabel *titlePanel_ = nullptr;
    bool shown_ = false;
    bool menuLocked_ = false;
    QList<QPointer<QAction>> disabledBeforeLock_;  // top-level items shut before the lock
};

extern TfrmMain *frmMain;
