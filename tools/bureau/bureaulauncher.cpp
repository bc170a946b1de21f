/*
 * Builds the simulator's address from the current port() at each call and stores it in the
 * settings the clients read.
 */
#include "bureaulauncher.h"

#include "inifile.h"
#include "registry.h"

BureauLauncher::BureauLauncher() : SimulatorLauncher(QStringLiteral(BUREAU_SIM_PATH), QStringLiteral("bureau-sim")) {}

QString BureauLauncher::address() const
{
    return QStringLiteral("//127.0.0.1:%1").arg(port());
}

bool BureauLauncher::PointClientsHere(const QString &perigateIni) const
{
    TIniFile ini(perigateIni);
    // A failed write returns at once and leaves the lines already written in place.
    for (const char *line : {"TC", "CNC", "Default"})
        if (!ini.WriteString(QStringLiteral("perigate"), QLatin1String(line), address()))
            return false;
    TRegistry reg(RegistryHive::CurrentUser);
    if (!reg.OpenKey(QStringLiteral("\\Software\\NvdsOrlent\\Environment"), true))
        return false;
    reg.WriteString(QStringLiteral("WSNADDR"), address());
    return true;
}
