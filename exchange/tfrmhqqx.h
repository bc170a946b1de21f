#pragma once

#include <QDialog>
#include <QString>

#include "mysqlquery.h"

class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace Ui {
class TFrmhqqx;
}

// "获取权限": takes the exchange lock before an upload or download and waits
// until the other running workstations have locked themselves. Shown modally
// by AcquireOperatingRight; OK means the lock is held and the others have
// locked, any other result that it is not held. It frees itself when it
// closes and clears Frmhqqx.
class TFrmhqqx : public QDialog {
    Q_OBJECT
public:
    // The pause before the claim (1 s), the wait timer (3 s), the pause in
    // each wait and before closing when nobody else is active (1 s) and the
    // pause on closing (0.5 s), in milliseconds. Tests shorten them.
    struct Times {
        int startMs = 1000;
        int tickMs = 3000;
        int pauseMs = 1000;
        int closeMs = 500;
    };
    static Times Intervals;

    explicit TFrmhqqx(QWidget *parent = nullptr);  // runs FormCreate
    ~TFrmhqqx() override;

    QListWidget *lstmsg = nullptr;
    QTreeWidget *lvyhlb = nullptr;
    QPushButton *btnquit = nullptr;
    QTimer *tmr1 = nullptr;
    QTimer *tmr2 = nullptr;

    int ActiveAtStart = 0;
    int TickCount = 0;

    void FormCreate();
    void FormShow();
    void FormClose();
    void tmr1Timer();
    void tmr2Timer();
    void btnquitClick();
    // Claims the lock, clears the other operators' logged-in marks so their
    // monitors re-mark and lock, and starts waiting for them.
    void TakeRightAndLockOthers();

    // The state text of an HDZT value.
    static QString StateText(int hdzt);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addMessage(const QString &text);
    void waitForOthers();
    bool pause(int ms);  // false when the dialog went away meanwhile

    Ui::TFrmhqqx *ui;
    TMySQLQuery query_;
    Times times_;
    bool closing_ = false;
};

extern TFrmhqqx *Frmhqqx;
