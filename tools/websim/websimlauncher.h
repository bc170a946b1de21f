#pragma once

#include <QJsonObject>
#include <QList>

#include "simulatorlauncher.h"

// Starts web-sim for a test (see SimulatorLauncher).
class WebSimLauncher : public SimulatorLauncher {
public:
    WebSimLauncher();
    // What the module took in, oldest first: one object per accepted
    // CreateProjectFile or CreateReportFile post (see WebModule).
    QList<QJsonObject> uploads() const;
};
