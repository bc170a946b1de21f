#pragma once

#include "uploadheartbeat.h"

// The heartbeat of the vehicle-tax window: the upload window's, with the
// window's own rhythm. The first write comes after the first interval, one
// follows every wake-up, so that the close (which wakes it) writes the lock
// value twice more before it frees it. Like its model it keeps only this
// workstation's lock fresh and frees only that.
class TGXSCZTCC : public TGXSCZT {
    Q_OBJECT
public:
    explicit TGXSCZTCC(ManualResetEvent &stopEvent, TMySQLServer *like = nullptr, QObject *parent = nullptr)
        : TGXSCZT(stopEvent, like, parent)
    {
        BeatOnEveryWake = true;
    }
};
