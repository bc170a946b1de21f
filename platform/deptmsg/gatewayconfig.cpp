/*
 * Finds the gateway's ini file and reads its trimmed settings. PerigateIniFile gives the path that
 * callers pass to the other functions; ReadGatewaySettings uses one TIniFile for all its keys,
 * while the single look-ups each construct their own.
 */
#include "gatewayconfig.h"

#include <QDir>

#include "inifile.h"

namespace {

QString readSetting(const QString &iniFile, const QString &key)
{
    return TIniFile(iniFile).ReadString(QStringLiteral("perigate"), key, QString()).trimmed();
}

}  // namespace

QString PerigateIniFile(const QString &folder)
{
    const QString file = qEnvironmentVariable("TAVIMO_PERIGATE_INI");
    return file.isEmpty() ? QDir(folder).filePath(QStringLiteral("perigate.ini")) : file;
}

QString ConfiguredGatewayAddress(const QString &iniFile, const QString &line)
{
    // The match is exact, so "tc" in small letters reads Default. A known line with no address of
    // its own gives an empty text and does not fall back to Default.
    if (line == QLatin1String("TC") || line == QLatin1String("CNC"))
        return readSetting(iniFile, line);
    return readSetting(iniFile, QStringLiteral("Default"));
}

QString ConfiguredAreaCode(const QString &iniFile)
{
    return readSetting(iniFile, QStringLiteral("AreaCode"));
}

GatewaySettings ReadGatewaySettings(const QString &iniFile)
{
    const TIniFile ini(iniFile);
    const auto read = [&ini](const char *key) {
        return ini.ReadString(QStringLiteral("perigate"), QLatin1String(key), QString()).trimmed();
    };
    // The values fill GatewaySettings by position, so this order must follow the order of its
    // members.
    return {read("AreaCode"), read("TC"), read("CNC"), read("Default")};
}
