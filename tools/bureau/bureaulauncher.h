#pragma once

#include "simulatorlauncher.h"

// Starts bureau-sim for a test (see SimulatorLauncher).
class BureauLauncher : public SimulatorLauncher {
public:
    BureauLauncher();
    QString address() const;  // "//127.0.0.1:port"
    // Points both clients of the program at the running simulator: the
    // gateway's lines TC, CNC and Default in the given perigate.ini, and the
    // relay library's WSNADDR in the (test) registry. False when a write fails.
    bool PointClientsHere(const QString &perigateIni) const;
};
