#pragma once

#include <QCryptographicHash>

#include "simulatorlauncher.h"

// Starts report-sim for a test (see SimulatorLauncher).
class ReportServerLauncher : public SimulatorLauncher {
public:
    ReportServerLauncher();
    QByteArray url() const;  // the service endpoint
    // What the simulator's log shows in place of an auth id (its digest, as
    // ReportServer::loggedAuthId writes it).
    static QString loggedAuthId(const QByteArray &authId)
    {
        return QStringLiteral("sha256:")
               + QString::fromLatin1(QCryptographicHash::hash(authId, QCryptographicHash::Sha256).toHex().left(16));
    }
};
