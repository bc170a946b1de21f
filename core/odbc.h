#pragma once

#include <QString>

// The ODBC data source through which the report engine reads the unit database,
// in the registry (machine hive) as the MySQL ODBC 3.51 driver keeps it. The
// entry holds no password: the report engine takes it from the program's
// settings (DbPassword), so none is ever written to the registry.
//
// True only when the data source's own key could be opened and every value was
// written; false when a key cannot be opened, a write fails or the name is blank.
bool CreateOdbcDataSource(const QString &server, const QString &port, const QString &database, const QString &name);
