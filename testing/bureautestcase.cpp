/*
 * Builds the private surroundings of a test: environment variables and folders under dir_, a test
 * database with the program connected to it, and the simulated bureau. openProgram comes first,
 * since the settings helpers work through db_ and the system parameters; state and fixtures are
 * written next, and startSim then hands their paths to the simulator. Failures are recorded by Qt
 * Test's macros, which leave only the function they stand in, so a caller has to check whether the
 * test has failed.
 */
#include "bureautestcase.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "exchangesettings.h"
#include "globals.h"
#include "sysparams.h"

// The variables hold for the whole process and have to be set before the program looks up the
// paths, so this runs ahead of the connecting.
void BureauTestCase::pointProgramHere()
{
    qputenv("TAVIMO_PERIGATE_INI", dir_.filePath("perigate.ini").toLocal8Bit());
    qputenv("TAVIMO_UPLOAD_TRACE_DIR", dir_.filePath("trace").toLocal8Bit());
    qputenv("TAVIMO_UPLOAD_PAUSE_MS", "0");
    qputenv("TAVIMO_REGISTRY_DIR", dir_.filePath("registry").toLocal8Bit());
}

bool BureauTestCase::openProgram()
{
    // QVERIFY returns without a value and cannot stand in a function returning bool. The steps
    // therefore sit in a void function and the outcome is read from the test's state.
    connectProgram();
    return !QTest::currentTestFailed();
}

void BureauTestCase::connectProgram()
{
    pointProgramHere();
    QVERIFY(QDir().mkpath(dir_.filePath("fixtures")));
    QVERIFY(QDir().mkpath(dir_.filePath("program")));
    InitProgramDir(dir_.filePath("program"));
    ConfigSection = "DATEBASE_1";
    db_ = std::make_unique<TestDatabase>();
    TAVIMO_REQUIRE_DB(*db_);
    // The connection globals and the data module must be filled before ConnectAllServers, which
    // connects with them.
    db_->exportToProgram(DbHost, DbPort, DbName);
    dm_ = std::make_unique<TDM>();
    QVERIFY(ConnectAllServers());
    RegisterExchangeServices();
}

void BureauTestCase::setUnitCodes(const QString &own, const QString &enterprise, const QString &office)
{
    QVERIFY(SetSysParam("100", "bdwdsbm", own));
    QVERIFY(SetSysParam("100", "dyqynm", enterprise));
    QVERIFY(SetSysParam("100", "swjbm", office));
}

void BureauTestCase::insertExchangeSettings(bool withLock)
{
    QString sql = "insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ) values (700,'dbz_czrq','c','CODE-1'),"
                  "(700,'sb_czrq','d','DECL-1'),(700,'dbz_sbh','s','7'),(700,'sb_sbh','s','8')";
    // The extra rows continue the same values list, so one statement inserts either four or six
    // settings.
    if (withLock)
        sql += ",(700,'sc_bj','b','0'),(700,'sc_qxkz','lock','0')";
    db_->exec(sql);
}

QString BureauTestCase::setting(int module, const QString &key)
{
    return db_->value(QStringLiteral("select BLZ from bm_xtqxkz where MKBM=%1 and BLBM='%2'").arg(module).arg(key));
}

void BureauTestCase::setSetting(int module, const QString &key, const QString &value)
{
    // Deleting first leaves exactly one row for the key, whether or not there was one. The module
    // number fills both %1 places; key and value are then put in together, so a "%3" inside the
    // key is not taken for a placeholder.
    db_->exec(QStringLiteral("delete from bm_xtqxkz where MKBM=%1 and BLBM='%2';"
                             "insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ) values (%1,'%2','t','%3')")
                  .arg(module)
                  .arg(key, value));
}

void BureauTestCase::writeState(const QString &enterprise, const QString &code, const QString &declare)
{
    QFile state(stateFile());
    QVERIFY(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The state is one compact JSON object on one line, and truncating drops whatever an earlier
    // run left there.
    state.write(QJsonDocument(QJsonObject{{"enterprise", enterprise}, {"code", code}, {"previous", ""},
                                          {"declare", declare}})
                    .toJson(QJsonDocument::Compact)
                + '\n');
}

void BureauTestCase::writeFixture(const QString &name, const QString &text)
{
    QFile f(dir_.filePath("fixtures/" + name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

void BureauTestCase::writeFixtureLines(const QString &name, const QStringList &lines)
{
    writeFixture(name, lines.join('\n') + '\n');
}

void BureauTestCase::clearFixtures()
{
    // removeRecursively deletes the folder itself as well, so it has to be made again for later
    // fixtures.
    QDir(dir_.filePath("fixtures")).removeRecursively();
    QVERIFY(QDir().mkpath(dir_.filePath("fixtures")));
}

void BureauTestCase::startSim(const QStringList &switches)
{
    // A failed start leaves the function here, so the clients' ini is touched only once the
    // simulator is running.
    QVERIFY2(sim_.start(QStringList{"--state", stateFile(), "--fixtures", dir_.filePath("fixtures")} + switches),
             qPrintable(sim_.errorString()));
    QVERIFY(sim_.PointClientsHere(dir_.filePath("perigate.ini")));
}
