/*
 * Configures the database connections and offers shared lookups, the connect routines, the saving
 * of connection settings and a replaceable way to end the program. The TDM constructor sets
 * timeouts and publishes the object in DM without connecting; ConnectServer later takes host, port
 * and database name from the globals. SaveDbSettings changes those globals, so a new address takes
 * effect at the next ConnectServer call.
 */
#include "datamodule.h"

#include <QCoreApplication>

#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "servertime.h"
#include "systemsettings.h"

TDM *DM = nullptr;

namespace {

DbConnectOptions optionsWith(int timeouts)
{
    DbConnectOptions o;
    o.connectTimeout = 220;
    o.interactiveTimeout = o.netReadTimeout = o.netWriteTimeout = o.waitTimeout = timeouts;
    return o;
}

// A line posted without an operation date is a new one: it gets zero codes and
// a fresh stamp; a line that has its date is posted unchanged.
void stampNewDeclarationLine(TClientDataSet &d)
{
    if (!d.FieldString(QStringLiteral("czrq")).trimmed().isEmpty())
        return;
    d.SetFieldValue(QStringLiteral("CZYBM"), QStringLiteral("0"));
    // This "0" is not empty, so when the line is posted again the test above returns early and SBH
    // keeps its first stamp.
    d.SetFieldValue(QStringLiteral("CZRQ"), QStringLiteral("0"));
    d.SetFieldValue(QStringLiteral("SBH"), GetServerTimeMs());
    d.SetFieldValue(QStringLiteral("XH"), QStringLiteral("0"));
}

void defaultTerminate()
{
    if (QCoreApplication::instance())
        QCoreApplication::exit(0);
    // QCoreApplication::exit only asks the event loop to stop and then returns; this call ends the
    // process at once, without destroying the callers' local objects.
    std::exit(0);
}

TerminateHandler terminateHandler = defaultTerminate;

}  // namespace

void TerminateProgram()
{
    terminateHandler();
}

TerminateHandler SetTerminateHandler(TerminateHandler handler)
{
    TerminateHandler previous = terminateHandler;
    // Null brings back the default. The former handler is returned so that the caller can restore
    // it.
    terminateHandler = handler ? handler : defaultTerminate;
    return previous;
}

TDM::TDM(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    mysqlsrvrSelect.Options = optionsWith(1000);
    mysqlsrvrUpdate.Options = optionsWith(80000);
    mysqlsrvrTotal.Options = optionsWith(1000);
    mysqlsrvrscxz.Options = optionsWith(30000);
    // the heartbeat connection keeps the server's defaults
    CxgAqy_ZHSB_DataSet2_1.BeforePost = stampNewDeclarationLine;
    CxgAqy_ZHSB_DataSet2_2.BeforePost = stampNewDeclarationLine;
    DM = this;
}

TDM::~TDM()
{
    // A later TDM may have taken over DM, which must then stay set.
    if (DM == this)
        DM = nullptr;
}

int TDM::ReopenQuery(TMySQLQuery &query, const QString &sql)
{
    try {
        query.Close();
        query.SetSQL(sql);
        query.Open();
        return query.RecordCount();
    } catch (const DbError &) {
        // -1 marks a database error, while 0 means the query ran and found nothing.
        return -1;
    }
}

void TDM::GetEnterpriseIdName(const QString &QYNM, QString &QYID, QString &QYMC)
{
    // Cleared first, so no match and a database error both give empty strings. QYNM must not be
    // the same object as an output, or it would be emptied before the query uses it.
    QYID.clear();
    QYMC.clear();
    TMySQLQuery q(&mysqlsrvrSelect);
    q.SetSQL(QStringLiteral("select QYID,QYMC from bdc_swdjzb WHERE QYNM=:QYNM"));
    q.SetParam(QStringLiteral("QYNM"), QYNM);
    try {
        q.Open();
        if (!q.IsEmpty()) {
            QYID = q.FieldByName(QStringLiteral("QYID")).AsString();
            QYMC = q.FieldByName(QStringLiteral("QYMC")).AsString();
        }
    } catch (const DbError &) {
    }
}

void TDM::GetProjectDeveloper(const QString &BDCXMNM, int &DTYZBJ, QString &QYNM_KFDW)
{
    DTYZBJ = 0;
    QYNM_KFDW.clear();
    TMySQLQuery q(&mysqlsrvrSelect);
    q.SetSQL(QStringLiteral("select DTYZBJ,QYNM_KFDW from bdc_bdcxmdjb WHERE BDCXMNM=:XMNM"));
    q.SetParam(QStringLiteral("XMNM"), BDCXMNM);
    try {
        q.Open();
        if (!q.IsEmpty()) {
            DTYZBJ = q.FieldByName(QStringLiteral("DTYZBJ")).AsInteger();
            QYNM_KFDW = q.FieldByName(QStringLiteral("QYNM_KFDW")).AsString();
        }
    } catch (const DbError &) {
    }
}

bool ConnectServer(TMySQLServer &server)
{
    server.Disconnect();
    server.DatabaseName = DbName;
    server.UserName = QStringLiteral("root");
    server.Password = DbPassword();
    server.Host = DbHost;
    server.Port = DbPort;
    try {
        server.Connect();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool ConnectAllServers()
{
    // The select connection decides: if it fails the others are not tried, and their own results
    // do not affect the return value.
    if (!DM || !ConnectServer(DM->mysqlsrvrSelect))
        return false;
    ConnectServer(DM->mysqlsrvrUpdate);
    ConnectServer(DM->mysqlsrvrTotal);
    ConnectServer(DM->mysqlsrvrscxz);
    ConnectServer(DM->mysqlsrvrxc);
    return true;
}

bool SaveDbSettings(const QString &host, const QString &port, const QString &database, const QString &name)
{
    bool ok = false;
    // Parsed before any global changes: " 3306 " gives 3306, while "33a" is refused and leaves the
    // settings as they were.
    const int portNumber = port.trimmed().toInt(&ok);
    if (!ok) {
        ShowError(QStringLiteral("'%1' is not a valid integer value").arg(port));
        return false;
    }
    DbHost = host;
    DbPort = portNumber;
    DbName = database;
    DsnName = name;
    if (ConfigSection.isEmpty()) {
        ShowInfo(QStringLiteral("保存出现异常，请重新运行程序！"));
        TerminateProgram();
        // Reached when a handler set through SetTerminateHandler returns; the default one never
        // does.
        return false;
    }
    TIniFile ini(ProgramDir + QStringLiteral("config.ini"));
    // The chain stops at the first failed write and keeps the earlier ones: if DBName fails,
    // IPAddress and DBPort are already written and datasource is not tried.
    return ini.WriteString(ConfigSection, QStringLiteral("IPAddress"), host)
           && ini.WriteInteger(ConfigSection, QStringLiteral("DBPort"), portNumber)
           && ini.WriteString(ConfigSection, QStringLiteral("DBName"), database)
           && ini.WriteString(ConfigSection, QStringLiteral("datasource"), name);
}
