/*
 * Registers a data source in the machine hive through one registry object, in three steps: find
 * the driver's library path, enter the name in the list of sources, then fill the key of that
 * name. Each step closes its key before the next one opens another. A failure in the two writing
 * steps returns false and leaves what was already written in place.
 */
#include "odbc.h"

#include "registry.h"

namespace {

const QString kDriverName = QStringLiteral("MySQL ODBC 3.51 Driver");

}  // namespace

bool CreateOdbcDataSource(const QString &server, const QString &port, const QString &database, const QString &name)
{
    // A blank name would write the values into the data source list's parent key.
    if (name.trimmed().isEmpty())
        return false;

    TRegistry reg(RegistryHive::LocalMachine);
    QString driver;
    if (reg.OpenKey(QStringLiteral("Software\\ODBC\\ODBCINST.INI\\") + kDriverName, false))
        driver = reg.ReadString(QStringLiteral("Driver"));
    reg.CloseKey();
    // The lookup may fail without ending the function: the text is then still empty and this fixed
    // path is written instead.
    if (driver.isEmpty())
        driver = QStringLiteral("C:\\WINDOWS\\system32\\myodbc3.dll");

    if (!reg.OpenKey(QStringLiteral("Software\\ODBC\\ODBC.INI\\ODBC Data Sources"), true)
        || !reg.WriteString(name, kDriverName))
        return false;
    reg.CloseKey();

    if (!reg.OpenKey(QStringLiteral("Software\\ODBC\\ODBC.INI\\") + name, true))
        return false;
    // The chain stops at the first failed write, so the values after it are not attempted.
    bool ok = reg.WriteString(QStringLiteral("CHARSET"), QStringLiteral("gbk"))
              && reg.WriteString(QStringLiteral("DATABASE"), database.trimmed())
              && reg.WriteString(QStringLiteral("Driver"), driver)
              && reg.WriteString(QStringLiteral("SERVER"), server.trimmed())
              && reg.WriteString(QStringLiteral("UID"), QStringLiteral("root"))
              && reg.WriteString(QStringLiteral("PORT"), port.trimmed());
    // An entry written by an older installation may still carry the password.
    if (ok && reg.ValueExists(QStringLiteral("PWD")))
        ok = reg.DeleteValue(QStringLiteral("PWD"));
    reg.CloseKey();
    return ok;
}
