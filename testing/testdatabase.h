#pragma once

#include <QString>
#include <QStringList>

#include "mysqlserver.h"

// A private test database: a uniquely named database made from
// core/sql/schema.sql on the server that scripts/test.sh started (its address in
// TAVIMO_TEST_DB_HOST / _PORT / _PASSWORD), dropped again when the object dies.
// Tests never touch "bdcjzy".
class TestDatabase {
public:
    // withSchema false makes an empty database (character set gbk).
    explicit TestDatabase(bool withSchema = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool ok() const { return error_.isEmpty(); }
    const QString &error() const { return error_; }

    const QString &name() const { return name_; }
    static QString host();
    static int port();
    static QString password();

    // Points a connection at the test database (not yet connected).
    void configure(TMySQLServer &server) const;
    // A connected server for the test's own statements.
    TMySQLServer &admin() { return admin_; }
    // Runs a script (several statements; no parameters) on the test database.
    void exec(const QString &sql);
    // The first column of the first row of a query on the test database
    // ("" when there is no row), and the same as a whole number.
    QString value(const QString &sql);
    int count(const QString &sql) { return value(sql).toInt(); }
    // Every row of a query on the test database, its columns joined by ":".
    QStringList rows(const QString &sql);

    // Sets the connection globals of the program (DbHost, DbPort, DbName) and
    // the password setting, so ConnectAllServers reaches this database.
    void exportToProgram(QString &dbHost, int &dbPort, QString &dbName) const;

    // The schema script text.
    static QString schemaScript();

private:
    QString name_;
    QString error_;
    TMySQLServer admin_;
};

// Test-main helper: fails the whole program clearly when no server is configured.
#define TAVIMO_REQUIRE_DB(db)                                                                    \
    do {                                                                                        \
        if (!(db).ok())                                                                         \
            QFAIL(qPrintable(QStringLiteral("test database unavailable: ") + (db).error()));    \
    } while (0)
