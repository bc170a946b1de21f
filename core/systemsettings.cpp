#include "systemsettings.h"

#include "globals.h"
#include "inifile.h"

namespace {

QString setting(const char *env, const QString &key, const QString &defaultValue)
{
    const QString fromEnv = qEnvironmentVariable(env);
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (ProgramDir.isEmpty())
        return defaultValue;
    return TIniFile(ProgramDir + QStringLiteral("config.ini")).ReadString(QStringLiteral("Settings"), key, defaultValue);
}

}  // namespace

QString DbPassword()
{
    return setting("TAVIMO_DB_PASSWORD", QStringLiteral("DbPassword"), QStringLiteral("tvn#kqw_ZRT%"));
}

QString AdminDefaultPassword()
{
    return setting("TAVIMO_ADMIN_DEFAULT_PASSWORD", QStringLiteral("AdminDefaultPassword"), QStringLiteral("318204"));
}

QString SystemOperatorCode()
{
    return setting("TAVIMO_SYSTEM_OPERATOR_CODE", QStringLiteral("SystemOperatorCode"), QStringLiteral("4736258"));
}

QString DefaultTaxOfficeName()
{
    return setting("TAVIMO_DEFAULT_TAX_OFFICE", QStringLiteral("DefaultTaxOfficeName"), QStringLiteral("地方税务局"));
}

QString UpgradeKitLibrary()
{
    return setting("TAVIMO_UPGRADE_KIT", QStringLiteral("UpgradeKit"), QString());
}

QString DefaultOfficeCode()
{
    return setting("TAVIMO_DEFAULT_OFFICE_CODE", QStringLiteral("DefaultOfficeCode"), QStringLiteral("000000"));
}

QString TaxServiceAddress()
{
    return setting("TAVIMO_TAX_SERVICE_ADDRESS", QStringLiteral("TaxServiceAddress"), QStringLiteral("https://etax.chinatax.gov.cn/"));
}

QString UnitStyleSourceDatabase()
{
    return setting("TAVIMO_UNIT_STYLE_SOURCE", QStringLiteral("UnitStyleSourceDatabase"), QStringLiteral("bdcjzy"));
}
