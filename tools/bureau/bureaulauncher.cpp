#include "bureaulauncher.h"

BureauLauncher::BureauLauncher() : SimulatorLauncher(QStringLiteral(BUREAU_SIM_PATH), QStringLiteral("bureau-sim")) {}

QString BureauLauncher::address() const
{
    return QStringLiteral("//127.0.0.1:%1").arg(port());
}
