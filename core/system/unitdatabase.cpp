/*
 * Creates and registers the database of a new unit. Creation uses two connections: one without a
 * current database, which makes the new database and can drop it again, and one inside it, which
 * runs the scripts and copies the print styles. Registration is a separate call that only writes
 * config.ini, so the caller must run it after creation succeeded.
 */
#include "unitdatabase.h"

#include <QFile>

#include "inifile.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "resources.h"

bool UseDatabase(TMySQLServer &server, const QString &name)
{
    TMySQLQuery q(&server);
    // The name is passed as a parameter and compared as data, so it needs no identifier quoting
    // here.
    q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = :NAME"));
    q.SetParam(QStringLiteral("NAME"), name);
    q.Open();
    return !q.Eof() && q.Fields(0).AsInteger() > 0;
}

QString UnitSettingsScript()
{
    // Resources linked in from a static library need this call before use. The macro must stand
    // outside any namespace, so keep this function out of the unnamed one.
    Q_INIT_RESOURCE(system);
    QFile f(QStringLiteral(":/system/unitsettings.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

namespace {

void connectLike(TMySQLServer &server, const TMySQLServer &like, const QString &database)
{
    server.Host = like.Host;
    server.Port = like.Port;
    server.UserName = like.UserName;
    server.Password = like.Password;
    server.Options = like.Options;
    server.DatabaseName = database;
    server.Connect();
}

}  // namespace

bool CreateUnitDatabase(const TMySQLServer &like, const QString &name, const QString &styleSource, QString &error)
{
    const QString quoted = TMySQLServer::QuoteIdentifier(name);
    TMySQLServer server;
    // Tells a failed CREATE DATABASE from later failures. If the name was already taken, created
    // stays false and the existing database isn't dropped.
    bool created = false;
    try {
        // Connects without a database, since the new one doesn't exist yet.
        connectLike(server, like, QString());
        server.ExecuteDirect(QStringLiteral("CREATE DATABASE %1 DEFAULT CHARACTER SET gbk").arg(quoted));
        created = true;
        TMySQLServer unit;
        // Makes the new database current, so unqualified table names such as bm_dysy below refer
        // to it.
        connectLike(unit, like, name);
        const QString schema = CoreSqlScript(QStringLiteral("schema.sql"));
        const QString settings = UnitSettingsScript();
        if (schema.isEmpty() || settings.isEmpty())
            throw DbError(kClientSideError, QStringLiteral("缺少内置脚本"));
        unit.ExecuteDirect(schema);
        // Line breaks are removed, not replaced by spaces: words parted only by a line break would
        // run together, and a -- comment would swallow the rest of the script.
        unit.ExecuteDirect(QString(settings).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
        // One statement reads the source and writes the new database, so both must be on the same
        // server.
        if (!styleSource.isEmpty())
            // The unit's styles replace the shipped ones of the same code:
            // an edited style is what that unit prints with.
            unit.ExecuteDirect(QStringLiteral("REPLACE INTO bm_dysy (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) "
                                              "SELECT DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ FROM %1.bm_dysy")
                                   .arg(TMySQLServer::QuoteIdentifier(styleSource)));
        return true;
    } catch (const DbError &e) {
        error = e.Message();
    }
    if (created) {
        try {
            server.ExecuteDirect(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoted));
        } catch (const DbError &e) {
            // Appended on a new line, so the original cause stays first in the message.
            error += QLatin1Char('\n') + e.Message();
        }
    }
    return false;
}

int RegisterUnit(const QString &iniFile, const QString &unitName, const QString &dbName, const QString &host,
                 int port, const QString &dataSource, QString &error)
{
    TIniFile ini(iniFile);
    // A missing COUNT is read as 1, so the first unit registered this way becomes number 2 with
    // section DATEBASE_2.
    const int n = ini.ReadString(QStringLiteral("SERVER_COUNT"), QStringLiteral("COUNT"), QStringLiteral("1")).toInt() + 1;
    const QString section = QStringLiteral("DATEBASE_") + QString::number(n);
    const QList<std::tuple<QString, QString, QString>> writes{
        {QStringLiteral("SERVER_COUNT"), QStringLiteral("COUNT"), QString::number(n)},
        {QStringLiteral("DATABASE_DWMC"), section, unitName},
        {section, QStringLiteral("DBName"), dbName},
        {section, QStringLiteral("DBPort"), QString::number(port)},
        {section, QStringLiteral("IPAddress"), host},
        {section, QStringLiteral("datasource"), dataSource},
        {section, QStringLiteral("NewFlag"), QStringLiteral("2")}};
    for (const auto &[s, k, v] : writes) {
        if (!ini.WriteString(s, k, v)) {
            error = ini.LastError();
            return 0;
        }
    }
    return n;
}
