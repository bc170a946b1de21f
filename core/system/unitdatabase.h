#pragma once

#include <QString>

class TMySQLServer;

// Unit databases: one installation serves several units, each with a database
// of its own on the same server, registered in config.ini.

// True when a database of that name exists on the server. Only probes: the
// server's current database and every other connection stay as they were.
bool UseDatabase(TMySQLServer &server, const QString &name);

// The first settings of a new unit (one INSERT into bm_xtqxkz).
QString UnitSettingsScript();

// Creates the database name (character set gbk) on the server of like, with the
// full table set and base data, the first settings and the print styles of the
// database styleSource (none for an empty styleSource: the first unit of a
// fresh server has no other to copy from). A failure after the database was made drops it again,
// so a name is either a complete unit database or free. False with the
// server's message in error.
bool CreateUnitDatabase(const TMySQLServer &like, const QString &name, const QString &styleSource, QString &error);

// Registers a unit in config.ini as unit COUNT + 1 and returns that number
// (0 with error set when the file cannot be written).
int RegisterUnit(const QString &iniFile, const QString &unitName, const QString &dbName, const QString &host,
                 int port, const QString &dataSource, QString &error);
