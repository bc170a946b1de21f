/*
 * Holds the Tuxedo client's current and default settings, and writes given values to the registry.
 * The defaults combine paths under the program folder with a gateway address looked up through
 * perigate.ini. Registry writing goes from the machine-wide keys to the user's key and stops at
 * the first failure.
 */
#include "tuxedosettings.h"

#include "gatewayconfig.h"
#include "globals.h"
#include "publicfunctions.h"
#include "registry.h"

TTuxedo TuxedoSettings;
TMyTuxedo TuxedoDefaults;

void TTuxedo::SetWsnAddr(const QString &address)
{
    if (address.toUpper() != wsnAddr_.toUpper())
        wsnAddr_ = address;
}

void InitTuxedoDefaults(const QString &programFolder)
{
    // The separator is ensured once here, because the paths below are joined by plain
    // concatenation.
    TuxedoDefaults.ProgramFolder = EnsureTrailingChar(programFolder, QLatin1Char('/'));
    TuxedoDefaults.Version = QStringLiteral("7.1");
    TuxedoDefaults.NlsPath = TuxedoDefaults.ProgramFolder + QStringLiteral("tuxedo/locale");
    TuxedoDefaults.TuxDir = TuxedoDefaults.ProgramFolder + QStringLiteral("tuxedo");
    // This lookup uses the global ProgramDir, not the programFolder argument, so ProgramDir must
    // be set before the call.
    TuxedoDefaults.WsnAddr = BureauGateway();
}

namespace {
QString gatewayAddress(const QString &line)
{
    return ConfiguredGatewayAddress(PerigateIniFile(ProgramDir), line);
}
}  // namespace

QString BureauGateway()
{
    return gatewayAddress(QString());
}

QString FirstCarrierGateway()
{
    return gatewayAddress(QStringLiteral("TC"));
}

QString SecondCarrierGateway()
{
    return gatewayAddress(QStringLiteral("CNC"));
}

QString TuxedoVersionKey()
{
    return QStringLiteral("\\Software\\BEA systems\\Tuxedo");
}

QString TuxedoEnvironmentKey(const QString &version)
{
    // Version 7.1 gives \Software\BEA systems\Tuxedo\7.1\Environment.
    return TuxedoVersionKey() + QLatin1Char('\\') + version + QStringLiteral("\\Environment");
}

QString WsnAddrKey()
{
    return QStringLiteral("\\Software\\NvdsOrlent\\Environment");
}

bool WriteTuxedoRegistry(const QString &version, const QString &nlsPath, const QString &tuxDir,
                         const QString &wsnAddr, QString &error)
{
    // The same trimmed text becomes the VERSION value and part of the key name, so the stored
    // version leads to its Environment key.
    const QString trimmed = version.trimmed();
    TRegistry machine(RegistryHive::LocalMachine);
    bool ok = machine.OpenKey(TuxedoVersionKey(), true) && machine.WriteString(QStringLiteral("VERSION"), trimmed);
    // The leading ok skips this group after an earlier failure, so LastError still tells of the
    // first one.
    ok = ok && machine.OpenKey(TuxedoEnvironmentKey(trimmed), true) &&
         machine.WriteString(QStringLiteral("NLSPATH"), nlsPath) && machine.WriteString(QStringLiteral("TUXDIR"), tuxDir);
    if (!ok) {
        error = machine.LastError();
        return false;
    }
    TRegistry user(RegistryHive::CurrentUser);
    if (!user.OpenKey(WsnAddrKey(), true) || !user.WriteString(QStringLiteral("WSNADDR"), wsnAddr)) {
        error = user.LastError();
        return false;
    }
    return true;
}
