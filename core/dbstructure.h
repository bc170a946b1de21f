#pragma once

#include <QString>

// Keeping the unit database in the shape the program expects.
//
// CheckDatabaseStructure runs at every start: it keeps the version row of
// xt_sj, the SQL functions iif and MyDecode, and runs the structure script
// "2.0.1". UpgradeDatabaseSteps runs the stepwise scripts 1.0.1 .. 1.0.8 during
// an edition migration. Both guard their changes with probes of the current
// structure, so that running them again changes nothing already in place.

// 1 when version a is newer than b, -1 when older, 0 when equal. An empty text
// or "0" counts as "0.0.0"; the three dotted parts compare as integers.
int CompareVersion(const QString &a, const QString &b);

// Probes over a new query on mysqlsrvrSelect; an error counts as not found.
// The names are fixed names of the program, never user input.
bool TableExists(const QString &table);
bool IndexExists(const QString &table, const QString &index);
bool ColumnExists(const QString &table, const QString &column);

// False only when the version row cannot be read or written or the second
// connection (for the SQL functions) cannot be opened; true otherwise, also
// after a failed script, which has told the operator and is tried again at the
// next start.
bool CheckDatabaseStructure();

// False only when the version row cannot be read; true otherwise, also after a
// failed step (the later steps then do not run).
bool UpgradeDatabaseSteps();

class TMySQLServer;

// Operator passwords are stored as salted hashes, longer than the 50
// characters bm_czy.PWD was made for: the column of the database server
// reaches is widened to hold one (nothing when it does already). Throws DbError.
void WidenPasswordColumn(TMySQLServer &server);

// The plain menu list of a unit role that the upgrade keeps ("bdkzkqx",
// "jzyzkqx", "dzqx", "bdcjzyzkqx"); empty for any other key.
QString BuiltInMenuList(const QString &key);

// What the last run of either routine spent on looking at the structure (the
// probes and the catalogue reads that decide whether a change is needed),
// for the start-up benchmark.
struct DbStructureProbeStats {
    int probes = 0;
    qint64 probeNanoseconds = 0;
};
DbStructureProbeStats LastDbStructureProbeStats();
