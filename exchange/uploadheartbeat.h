#pragma once

#include <atomic>

#include <QString>
#include <QThread>

#include "mysqlserver.h"

class ManualResetEvent;

// The heartbeat of an open exchange window: while the window is open it keeps
// this workstation's exchange lock (700/sc_qxkz) fresh, and when the window
// closes it frees the lock. It works on a connection of its own, made inside
// the thread from the address of a template connection (the data module's
// heartbeat connection by default), and touches nothing but the lock row.
//
// The first write comes at once, then one every IntervalMs. Stopping
// (Terminate plus the window's stop event) makes it write "0", tried at most
// five times and for kReleaseBoundMs at most in all (every connect, read and
// write is bounded, so a host that no longer answers cannot hold a window's
// close for minutes; a lock left held goes stale after five minutes); a write
// that fails drops the connection so that the next one connects again. Both writes are conditional on the lock naming this
// operator on this machine: another workstation's lock is never touched.
// The upload, download and vehicle-tax windows each hold one.
class TGXSCZT : public QThread {
    Q_OBJECT
public:
    // stopEvent belongs to the window and must outlive the thread.
    explicit TGXSCZT(ManualResetEvent &stopEvent, TMySQLServer *like = nullptr, QObject *parent = nullptr);
    ~TGXSCZT() override;

    int IntervalMs = 20000;  // set before start()
    // False when the window found the lock already held by this workstation
    // (another window of it claimed it): the heartbeat keeps it fresh and
    // leaves it to its claimer. Set before start().
    bool ReleaseOnStop = true;
    static constexpr int kReleaseAttempts = 5;
    static constexpr int kReleaseBoundMs = 5000;
    // Each connect, read and write of the heartbeat's own connection, in seconds.
    static constexpr int kNetworkBoundSeconds = 2;

    // Terminate, set the stop event, wait until the thread has ended.
    void StopAndWait();

    int ReleaseAttempts() const { return releaseAttempts_.load(); }
    int Refreshes() const { return refreshes_.load(); }
    // After the stop: whether the lock was written free.
    bool Released() const { return released_.load(); }

protected:
    void run() override;

    // Set by a variant before start(): no write at once, and one after every
    // wake-up (also the one that stops it), before the release.
    bool BeatOnEveryWake = false;

private:
    bool write(TMySQLServer &server, bool release);

    ManualResetEvent &stopEvent_;
    QString address_;  // this machine's, read on the window's thread
    QString host_, user_, password_, database_;
    int port_ = 0;
    DbConnectOptions options_;
    std::atomic<bool> stopFlag_{false};
    std::atomic<int> releaseAttempts_{0};
    std::atomic<int> refreshes_{0};
    std::atomic<bool> released_{false};
};
