#pragma once

#include <condition_variable>
#include <mutex>

// An event that stays signalled until it is reset, shared between a form and
// its worker thread (the heartbeat and monitor threads wait on these).
class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
    void SetEvent();
    void ResetEvent();
    bool IsSet() const;
    // True when the event was (or became) set within timeoutMs; negative waits forever.
    bool WaitFor(int timeoutMs) const;
    // How many waits have ended with the event still unset: once it grows after a
    // reset, a waiter has met the closed event and will not go on until it is set.
    int TimedOutWaits() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    bool set_;
    mutable int timedOutWaits_ = 0;
};
