#include "tuxedosettings.h"

#include "inifile.h"
#include "publicfunctions.h"
#include "systemsettings.h"

TTuxedo TuxedoSettings;
TMyTuxedo TuxedoDefaults;

void TTuxedo::SetWsnAddr(const QString &address)
{
    if (address.toUpper() != wsnAddr_.toUpper())
        wsnAddr_ = address;
}

void InitTuxedoDefaults(const QString &programFolder)
{
    TuxedoDefaults.ProgramFolder = EnsureTrailingChar(programFolder, QLatin1Char('/'));
    TuxedoDefaults.Version = QStringLiteral("7.1");
    TuxedoDefaults.NlsPath = TuxedoDefaults.ProgramFolder + QStringLiteral("tuxedo/locale");
    TuxedoDefaults.TuxDir = TuxedoDefaults.ProgramFolder + QStringLiteral("tuxedo");
    TuxedoDefaults.WsnAddr = BureauGateway();
}

namespace {
QString gatewayAddress(const QString &host)
{
    return QStringLiteral("//") + host + QStringLiteral(":2048");
}
}  // namespace

QString BureauGateway()
{
    return gatewayAddress(BureauGatewayHost());
}

QString FirstCarrierGateway()
{
    return gatewayAddress(FirstCarrierGatewayHost());
}

QString SecondCarrierGateway()
{
    return gatewayAddress(SecondCarrierGatewayHost());
}

QString TuxedoVersionKey()
{
    return QStringLiteral("\\Software\\BEA systems\\Tuxedo");
}

QString TuxedoEnvironmentKey(const QString &version)
{
    return TuxedoVersionKey() + QLatin1Char('\\') + version + QStringLiteral("\\Environment");
}

QString WsnAddrKey()
{
    return QStringLiteral("\\Software\\NvdsOrlent\\Environment");
}
