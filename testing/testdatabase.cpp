/*
 * Creates a throwaway database on the test server, loads the schema into it on request and drops
 * it at the end. The constructor keeps the message of a DbError for ok() and error() instead of
 * passing it on, so a test has to ask before using the object. exec(), value() and rows() share
 * the admin_ connection, while configure() and exportToProgram() hand the same address and name to
 * other connections.
 */
#include "testdatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "mysqlquery.h"

QString TestDatabase::host()
{
    const QString h = qEnvironmentVariable("TAVIMO_TEST_DB_HOST");
    return h.isEmpty() ? QStringLiteral("127.0.0.1") : h;
}

int TestDatabase::port()
{
    // Unset or not a number gives 0, which the constructor takes as no server configured.
    return qEnvironmentVariableIntValue("TAVIMO_TEST_DB_PORT");
}

QString TestDatabase::password()
{
    return qEnvironmentVariable("TAVIMO_TEST_DB_PASSWORD");
}

QString TestDatabase::schemaScript()
{
    QString dir = qEnvironmentVariable("TAVIMO_SOURCE_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(TAVIMO_SOURCE_DIR_FALLBACK);
    QFile f(dir + QStringLiteral("/core/sql/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

TestDatabase::TestDatabase(bool withSchema)
{
    // Returning before name_ is set also tells the destructor that there is nothing to drop.
    if (port() <= 0) {
        error_ = QStringLiteral("TAVIMO_TEST_DB_PORT is not set; run the tests through scripts/test.sh");
        return;
    }
    QString app = QCoreApplication::applicationName().toLower();
    app.remove(QRegularExpression(QStringLiteral("[^a-z0-9_]")));
    // The process id and a random number keep parallel runs apart, and the cut to 24 characters
    // keeps the name within MySQL's limit of 64: process 4321 of "My-Test" may get
    // t_mytest_4321_777.
    name_ = QStringLiteral("t_%1_%2_%3")
                .arg(app.left(24))
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->bounded(100000));
    admin_.Host = host();
    admin_.Port = port();
    admin_.UserName = QStringLiteral("root");
    admin_.Password = password();
    admin_.Options.netReadTimeout = admin_.Options.netWriteTimeout = 600;
    try {
        admin_.Connect();
        admin_.ExecuteDirect(QStringLiteral("CREATE DATABASE %1 DEFAULT CHARACTER SET gbk")
                                 .arg(TMySQLServer::QuoteIdentifier(name_)));
        // The first connection could not name the database because it did not exist yet; the
        // second one opens with it for the script and later statements.
        admin_.Disconnect();
        admin_.DatabaseName = name_;
        admin_.Connect();
        if (withSchema) {
            const QString script = schemaScript();
            if (script.isEmpty())
                throw DbError(kClientSideError, QStringLiteral("core/sql/schema.sql not found"));
            exec(script);
        }
    } catch (const DbError &e) {
        error_ = e.Message();
    }
}

TestDatabase::~TestDatabase()
{
    if (name_.isEmpty())
        return;
    try {
        if (!admin_.Connected())
            admin_.Connect();
        // name_ is set before CREATE DATABASE runs, so the database may be absent here. Errors are
        // swallowed because an exception must not leave a destructor.
        admin_.ExecuteDirect(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(TMySQLServer::QuoteIdentifier(name_)));
    } catch (const DbError &) {
    }
}

void TestDatabase::configure(TMySQLServer &server) const
{
    server.Host = host();
    server.Port = port();
    server.UserName = QStringLiteral("root");
    server.Password = password();
    server.DatabaseName = name_;
}

void TestDatabase::exec(const QString &sql)
{
    TMySQLQuery q(&admin_);
    q.ParamCheck = false;
    q.SetSQL(sql);
    q.ExecSQL();
}

QString TestDatabase::value(const QString &sql)
{
    TMySQLQuery q(&admin_);
    q.ParamCheck = false;
    q.SetSQL(sql);
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields(0).AsString();
}

QStringList TestDatabase::rows(const QString &sql)
{
    TMySQLQuery q(&admin_);
    q.ParamCheck = false;
    // The character set applies to the admin_ session, so it outlasts this query.
    q.SetSQL(QStringLiteral("set names gbk;") + sql);
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList cells;
        for (int c = 0; c < q.FieldCount(); ++c)
            cells << q.Fields(c).AsString();
        out << cells.join(QLatin1Char(':'));
    }
    return out;
}

void TestDatabase::exportToProgram(QString &dbHost, int &dbPort, QString &dbName) const
{
    dbHost = host();
    dbPort = port();
    dbName = name_;
    // The environment belongs to the whole process, so the password stays set after this object is
    // gone.
    qputenv("TAVIMO_DB_PASSWORD", password().toUtf8());
}
