/*
 * Supplies the program's adjustable settings, each through a function of its own. They share one
 * lookup: environment variable, then [Settings] in config.ini, then a built-in default. Nothing is
 * cached, so each call sees the present state, and some defaults are built from other settings, so
 * changing one can move several. Numeric settings are checked after the lookup, and unusable text
 * gives a fallback.
 */
#include "systemsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "globals.h"
#include "inifile.h"

namespace {

QString setting(const char *env, const QString &key, const QString &defaultValue)
{
    const QString fromEnv = qEnvironmentVariable(env);
    // A variable set to an empty text counts as unset, so the environment can't be used to blank a
    // setting.
    if (!fromEnv.isEmpty())
        return fromEnv;
    // Without a program folder the path would shrink to config.ini and be sought in the current
    // working directory.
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
    // Button3Click hands this to CreateUnitDatabase as the database whose print styles a new unit
    // receives.
    return setting("TAVIMO_UNIT_STYLE_SOURCE", QStringLiteral("UnitStyleSourceDatabase"), QStringLiteral("bdcjzy"));
}

namespace {

// The set-up script beside the build's program folder, else one on the PATH.
QString dbScript()
{
    // ProgramDir must end with a separator. From /opt/app/build/bin/ this gives
    // /opt/app/scripts/db.sh.
    const QString beside = QDir::cleanPath(ProgramDir + QStringLiteral("../../scripts/db.sh"));
    return !ProgramDir.isEmpty() && QFileInfo::exists(beside) ? beside : QStringLiteral("db.sh");
}

QString quoted(const QString &argument)
{
    QString q = argument;
    // Inside a quoted argument, QProcess's command splitting reads three double quotes as one
    // literal quote, so a"b becomes "a"""b". The outer quotes keep a path with spaces in one
    // piece.
    q.replace(u'"', QStringLiteral("\"\"\""));
    return u'"' + q + u'"';
}

}  // namespace

QString DatabaseServerFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    // The data folder, the pid file and both server commands take their defaults from this folder,
    // so changing it moves them together unless they are set themselves.
    return setting("TAVIMO_DB_SERVER_DIR", QStringLiteral("DatabaseServerFolder"), data + QStringLiteral("/tavimo/db"));
}

QString DatabaseDataFolder()
{
    return setting("TAVIMO_DB_DATA_DIR", QStringLiteral("DatabaseDataFolder"), DatabaseServerFolder() + QStringLiteral("/data"));
}

QString DatabasePidFile()
{
    return setting("TAVIMO_DB_PID_FILE", QStringLiteral("DatabasePidFile"), DatabaseServerFolder() + QStringLiteral("/pid"));
}

QString DatabaseStartCommand()
{
    // The default reads like "db.sh" start "/srv/db" 3307. A configured command replaces the whole
    // line, so it has to bring its own folder and port.
    return setting("TAVIMO_DB_START_COMMAND", QStringLiteral("DatabaseStartCommand"),
                   QStringList{quoted(dbScript()), QStringLiteral("start"), quoted(DatabaseServerFolder()),
                               QString::number(DbPort)}
                       .join(u' '));
}

QString DatabaseStopCommand()
{
    return setting("TAVIMO_DB_STOP_COMMAND", QStringLiteral("DatabaseStopCommand"),
                   QStringList{quoted(dbScript()), QStringLiteral("stop"), quoted(DatabaseServerFolder())}.join(u' '));
}

QString UploadTraceSetting()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return setting("TAVIMO_UPLOAD_TRACE_DIR", QStringLiteral("UploadTraceFolder"), data + QStringLiteral("/tavimo/upload-trace"));
}

int UploadPacketPauseMs()
{
    bool ok = false;
    const int ms = setting("TAVIMO_UPLOAD_PAUSE_MS", QStringLiteral("UploadPacketPauseMs"), QStringLiteral("100")).toInt(&ok);
    // 0 is valid and means no pause; -5 or abc gives 100.
    return ok && ms >= 0 ? ms : 100;
}

QString EditionQueryOfficeCode()
{
    return setting("TAVIMO_EDITION_QUERY_OFFICE", QStringLiteral("EditionQueryOfficeCode"), QStringLiteral("000000"));
}

QString PreviousEditionHost()
{
    const QString host = setting("TAVIMO_PREVIOUS_EDITION_HOST", QStringLiteral("PreviousEditionHost"), QString());
    // An empty result means the host of the present database, so only a previous edition on
    // another machine needs an entry.
    return host.isEmpty() ? DbHost : host;
}

int PreviousEditionPort()
{
    // The previous edition served on 3306 beside this one. A unit that is
    // itself served on 3306 has no previous server by default: the default
    // must never name the unit's own database.
    const QString byDefault = DbPort == 3306 ? QString() : QStringLiteral("3306");
    bool ok = false;
    const int port = setting("TAVIMO_PREVIOUS_EDITION_PORT", QStringLiteral("PreviousEditionPort"), byDefault).toInt(&ok);
    // 0 tells the caller that no previous server is known; text that isn't a number and negative
    // values end here too.
    return ok && port > 0 ? port : 0;
}

QString MigrationPassword()
{
    // The default is itself looked up, so a configured AdminDefaultPassword applies here until
    // MigrationPassword is set.
    return setting("TAVIMO_MIGRATION_PASSWORD", QStringLiteral("MigrationPassword"), AdminDefaultPassword());
}
