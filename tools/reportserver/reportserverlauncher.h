#pragma once

#include "simulatorlauncher.h"

// Starts report-sim for a test (see SimulatorLauncher).
class ReportServerLauncher : public SimulatorLauncher {
public:
    ReportServerLauncher();
    QByteArray url() const;  // the service endpoint
};
