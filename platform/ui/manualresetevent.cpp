/*
 * Implements a flag that releases all waiting threads when set and stays set until reset, with one
 * mutex guarding both the flag and the count of timed-out waits.
 */
#include "manualresetevent.h"

#include <chrono>

void ManualResetEvent::SetEvent()
{
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    cv_.notify_all();
}

void ManualResetEvent::ResetEvent()
{
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ManualResetEvent::IsSet() const
{
    std::lock_guard lock(mutex_);
    return set_;
}

bool ManualResetEvent::WaitFor(int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    if (timeoutMs < 0) {
        // The predicate ignores spurious wakeups and returns at once if the event is already set.
        cv_.wait(lock, [this] { return set_; });
        return true;
    }
    const bool set = cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; });
    if (!set)
        ++timedOutWaits_;
    return set;
}

int ManualResetEvent::TimedOutWaits() const
{
    std::lock_guard lock(mutex_);
    return timedOutWaits_;
}
