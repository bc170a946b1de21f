/*
 * Hands the simulator's path and name to the base launcher and builds the service address from
 * port().
 */
#include "reportserverlauncher.h"

ReportServerLauncher::ReportServerLauncher()
    : SimulatorLauncher(QStringLiteral(REPORT_SIM_PATH), QStringLiteral("report-sim"))
{
}

QByteArray ReportServerLauncher::url() const
{
    return "http://127.0.0.1:" + QByteArray::number(port()) + "/DAVivIreviv/services/QBService";
}
