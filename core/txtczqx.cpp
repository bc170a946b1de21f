/*
 * Polls the database in a background thread and turns what it reads into the locked or unlocked
 * state of the main window. The constructor copies operator, times and connection settings from
 * the globals; run connects and stays in cycles until an interruption or an exception. A pass
 * waits for the gate, refreshes the operator's row, reads busy mark and lock value, then works the
 * window through handshake and showBanner. window_->UiLocked carries the state between passes, and
 * BannerText and HolderIp must be set before showBanner, which builds its text from both.
 */
#include "txtczqx.h"

#include <exception>

#include <QLabel>
#include <QMetaObject>

#include "datamodule.h"
#include "exchangelock.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "postedmessage.h"
#include "publicfunctions.h"
#include "systemsettings.h"
#include "tfrmmain.h"

TXTCZQX::Times TXTCZQX::Intervals;

namespace {

const QString kBusyBanner = QStringLiteral("正在进行上下传操作,界面被锁定。请稍候...");
const QString kIllegalBanner =
    QStringLiteral("检测到有非法上传操作！系统已经被锁定。请用ADMIN用户登录服务器后，进行增量下载。");

}  // namespace

TXTCZQX::TXTCZQX(TfrmMain *window, const QString &localIp)
    : window_(window), localIp_(localIp), operatorId_(OperatorId), systemOperator_(SystemOperatorCode()),
      times_(Intervals)
{
    if (DM) {
        const TMySQLServer &total = DM->mysqlsrvrTotal;
        server_.Host = total.Host;
        server_.Port = total.Port;
        server_.UserName = total.UserName;
        server_.Password = total.Password;
        server_.DatabaseName = total.DatabaseName;
        server_.Options = total.Options;
    }
}

TXTCZQX::~TXTCZQX()
{
    // The thread uses this object's members, so they may only go once run has returned. A pause in
    // progress ends early only when MonitorWakeEvent is set.
    requestInterruption();
    wait();
}

bool TXTCZQX::ending() const { return isInterruptionRequested(); }

void TXTCZQX::run()
{
    try {
        server_.Connect();
        cycles();
    } catch (const std::exception &e) {
        // DbError brings its own QString, while other exceptions give bytes in the local 8-bit
        // encoding. In both cases the monitor ends after the message and does not connect again.
        const QString text = dynamic_cast<const DbError *>(&e) ? static_cast<const DbError &>(e).Message()
                                                                : QString::fromLocal8Bit(e.what());
        // the window stays as it is for the rest of the run
        showInfo(QStringLiteral("刷新登陆用户信息失败！\r") + text);
    } catch (...) {
        showInfo(QStringLiteral("刷新登陆用户信息失败！\r"));
    }
    server_.Disconnect();
}

void TXTCZQX::cycles()
{
    FirstCycle = true;
    BannerText = kBusyBanner;
    bool stopping = false;
    // A closed gate is polled in steps of 200 ms so that an interruption is noticed. Returning
    // from that wait leaves the operator's row untouched, as the database cannot be written then.
    for (;;) {
        // The restore closes the gate while the database service is down.
        while (!window_->MonitorGateEvent.WaitFor(200))
            if (ending() && !stopping)
                return;
        int interval = times_.cycleMs;

        QString ip;
        int hdzt = 0;
        // A row that already has this address and a non-zero HDZT is left alone. Otherwise the row
        // is claimed: HDZT 0 becomes 1, while a 2 stays 2 and just gets this address.
        if (readOperator(ip, hdzt) && !(ip == localIp_ && hdzt != 0))
            writeOperator(localIp_, hdzt == 2 ? 2 : 1);

        // The final pass comes after the end was requested. It has gone through the gate once
        // more, so the mark is cleared as the last write.
        if (stopping) {
            writeOperator(QString(), 0);
            return;
        }
        if (ending()) {
            stopping = true;
            continue;
        }

        const QString busy = readSetting(UploadBusyKey());
        const QString lock = readSetting(ExchangeLockKey());
        const QStringList parts = SplitLockValue(lock);

        // A busy mark with no holder in the lock value. The system operator gets a message and
        // keeps a usable window; other operators are locked out.
        if (busy == QLatin1String("1") && parts.isEmpty()) {
            if (operatorId_ != systemOperator_) {
                interval = times_.lockedCycleMs;
                BannerText = kIllegalBanner;
                handshake(true);
                showBanner(true);
                pause(interval);
                // Going on from here skips the end of the loop, so FirstCycle keeps its value and
                // the stale check remains for a later pass.
                continue;
            }
            showInfo(QStringLiteral("检测到有非法上传操作！系统已经被锁定。请进行增量下载。"));
        }

        if (!parts.isEmpty()) {
            HolderIp = parts.value(1);
            // Operator and address must both match for the lock to count as one's own; the same
            // operator at another workstation is locked too. UiLocked keeps later passes from
            // repeating the work.
            if ((parts.at(0) != operatorId_ || HolderIp != localIp_) && !window_->UiLocked) {
                interval = times_.lockedCycleMs;
                BannerText = kBusyBanner;
                handshake(true);
                // The read only tells whether the operator has a row; HDZT 2 marks it as locked
                // until the unlocking below writes 1.
                if (readOperator(ip, hdzt))
                    writeOperator(localIp_, 2);
                showBanner(true);
                if (FirstCycle) {
                    // The age is measured with the database's clock, so a wrong clock on this
                    // workstation does not matter.
                    const QDateTime now = serverNow();
                    QDateTime stamp;
                    if (!ReadLockStamp(parts, stamp))
                        stamp = now.addSecs(-600);  // unreadable: taken as stale
                    // A stamp of 12:00:00 read at 12:00:45 gives 45 and the lock stands; at
                    // 12:01:01 it gives 61 and counts as stale. Ages from -299 to 60 change
                    // nothing, and -300 or less, a stamp at least five minutes ahead, leads to the
                    // question.
                    const qint64 ageSeconds = stamp.secsTo(now);
                    if (ageSeconds > 60) {
                        if (clearLock(lock)) {
                            BannerText = QStringLiteral("超过一分种没有响应！清除锁定状态。等待激活...");
                            handshake(true);
                            showBanner(true);
                            pause(times_.staleWaitMs);
                            // Another workstation may have taken the lock during the pause, so it
                            // is read again. The variable lock still holds the old value, which
                            // leaves the unlocking to the next pass.
                            if (readSetting(ExchangeLockKey()) == QLatin1String("0")) {
                                BannerText = QStringLiteral("没有响应！自动清除锁定状态。正在进入程序...");
                                handshake(true);
                                showBanner(true);
                            }
                        }
                    } else if (ageSeconds <= -300) {
                        if (confirmYesNo(QStringLiteral("锁定状态已经长时间没有响应！是否强制解锁！"))) {
                            clearLock(lock);
                            handshake(false);
                            showBanner(false);
                        }
                    }
                }
            }
        }

        // Only the exact text "0" unlocks; a missing setting reads as a null string and keeps the
        // window locked.
        if (lock == QLatin1String("0") && window_->UiLocked) {
            handshake(false);
            if (readOperator(ip, hdzt))
                writeOperator(localIp_, 1);
            showBanner(false);
        }

        if (ending()) {
            stopping = true;
            continue;
        }
        pause(interval);
        FirstCycle = false;
    }
}

// Returns false when the operator has no row, and then leaves ip and hdzt as the caller passed
// them.
bool TXTCZQX::readOperator(QString &ip, int &hdzt)
{
    TMySQLQuery q(&server_);
    q.SetSQL(QStringLiteral("select CZYID,CZYNAME,CZYDLM,SXBJ,IP,HDZT from bm_czy where CZYID=:CZYID"));
    q.SetParam(QStringLiteral("CZYID"), operatorId_);
    q.Open();
    if (q.IsEmpty())
        return false;
    ip = q.FieldByName(QStringLiteral("IP")).AsString();
    hdzt = q.FieldByName(QStringLiteral("HDZT")).AsInteger();
    return true;
}

void TXTCZQX::writeOperator(const QString &ip, int hdzt)
{
    TMySQLQuery q(&server_);
    q.SetSQL(QStringLiteral("update bm_czy set IP=:IP, HDZT=:HDZT where CZYID=:CZYID"));
    q.SetParam(QStringLiteral("IP"), ip);
    q.SetParam(QStringLiteral("HDZT"), hdzt);
    q.SetParam(QStringLiteral("CZYID"), operatorId_);
    q.ExecSQL();
}

QString TXTCZQX::readSetting(const QString &key)
{
    TMySQLQuery q(&server_);
    q.SetSQL(QStringLiteral("select MKBM,BLBM,BLZ from bm_xtqxkz where MKBM=%1 and BLBM=:BLBM ").arg(kExchangeLockModule));
    q.SetParam(QStringLiteral("BLBM"), key);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("BLZ")).AsString();
}

bool TXTCZQX::clearLock(const QString &seen)
{
    // Only the value judged stale is cleared: a workstation that has claimed
    // the lock meanwhile keeps it.
    TMySQLQuery q(&server_);
    q.SetSQL(QStringLiteral("update bm_xtqxkz set BLZ='0' where MKBM=%1 and BLBM=:BLBM and BLZ=:SEEN")
                 .arg(kExchangeLockModule));
    q.SetParam(QStringLiteral("BLBM"), ExchangeLockKey());
    q.SetParam(QStringLiteral("SEEN"), seen);
    q.ExecSQL();
    // No affected row means the value had changed since it was read, so this call did not free the
    // lock.
    return q.RowsAffected() == 1;
}

QDateTime TXTCZQX::serverNow()
{
    TMySQLQuery q(&server_);
    q.SetSQL(QStringLiteral("select now() as utime"));
    q.Open();
    return q.FieldByName(QStringLiteral("utime")).AsDateTime();
}

void TXTCZQX::handshake(bool lock)
{
    if (ending())
        return;
    (lock ? window_->LockRequestEvent : window_->UnlockRequestEvent).SetEvent();
    // The reset has to precede the post: it drops an earlier answer, and done afterwards it could
    // wipe the answer to this request and leave the endless wait below hanging.
    window_->UiDoneEvent.ResetEvent();
    PostMessageTo(window_, lock ? WM_LOCK_UI : WM_UNLOCK_UI);
    window_->UiDoneEvent.WaitFor(-1);
}

void TXTCZQX::showBanner(bool visible)
{
    if (ending())
        return;
    const QString text = QStringLiteral("IP [ ") + HolderIp + QStringLiteral(" ] ") + BannerText;
    TfrmMain *window = window_;
    // The text is built on the monitor's thread and captured by value, so the window's thread does
    // not touch the monitor's members. A blocking queued call deadlocks when made on the window's
    // own thread, so this is for the monitor's thread only.
    QMetaObject::invokeMethod(
        window,
        [window, visible, text] {
            if (visible) {
                window->pnl1->setText(text);
                window->pnl1->show();
                window->pnl1->raise();
                window->pnl1->repaint();
            } else {
                window->pnl1->hide();
            }
        },
        Qt::BlockingQueuedConnection);
}

void TXTCZQX::showInfo(const QString &text)
{
    if (ending())
        return;
    QMetaObject::invokeMethod(window_, [text] { ShowInfo(text); }, Qt::BlockingQueuedConnection);
}

bool TXTCZQX::confirmYesNo(const QString &text)
{
    if (ending())
        return false;
    bool yes = false;
    // Capturing yes by reference works because the call blocks until the lambda has run. While
    // ending, the answer is no and nothing gets unlocked.
    QMetaObject::invokeMethod(window_, [text, &yes] { yes = ConfirmYesNo(text); }, Qt::BlockingQueuedConnection);
    return yes;
}

void TXTCZQX::pause(int ms)
{
    window_->MonitorWakeEvent.WaitFor(ms);
}

QThread *StartLockMonitor(TfrmMain *window)
{
    // The constructor reads the globals on the calling thread, before the monitor starts. The
    // monitor has no parent, so the caller has to keep and delete it.
    auto *monitor = new TXTCZQX(window, GetLocalIP());
    monitor->start();
    return monitor;
}
