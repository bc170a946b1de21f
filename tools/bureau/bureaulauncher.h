#pragma once

#include "simulatorlauncher.h"

// Starts bureau-sim for a test (see SimulatorLauncher).
class BureauLauncher : public SimulatorLauncher {
public:
    BureauLauncher();
    QString address() const;  // "//127.0.0.1:port"
};
