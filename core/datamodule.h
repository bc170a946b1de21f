#pragma once

#include <QObject>
#include <QString>

#include "clientdataset.h"
#include "mysqlquery.h"
#include "mysqlserver.h"

// The data module: the program's five connections to the unit database and the
// query objects that several forms share. Created once at start-up into DM.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    TMySQLServer mysqlsrvrSelect;  // most reads and writes
    TMySQLServer mysqlsrvrUpdate;  // long statements: migration, import, unit databases
    TMySQLServer mysqlsrvrTotal;   // server time, the lock monitor, reports
    TMySQLServer mysqlsrvrscxz;    // upload and download work, declaration upload
    TMySQLServer mysqlsrvrxc;      // heartbeat threads

    TMySQLQuery mysqlqryh1{&mysqlsrvrSelect};
    TMySQLQuery mysqlqryh2{&mysqlsrvrSelect};
    TMySQLQuery mysqlqryh3{&mysqlsrvrUpdate};
    TMySQLQuery mysqlqryscxz{&mysqlsrvrscxz};
    TMySQLQuery mysqldtsth2{&mysqlsrvrSelect};
    TMySQLQuery mysqldtstT1{&mysqlsrvrSelect};
    TMySQLQuery mysqldtstT2{&mysqlsrvrSelect};
    TMySQLQuery mysqldtstT3{&mysqlsrvrSelect};
    TMySQLQuery mysqldtstT4{&mysqlsrvrSelect};
    TMySQLQuery mysqldtstfc{&mysqlsrvrSelect};
    TMySQLQuery Cxg_qrycommon{&mysqlsrvrSelect};

    // Edit buffers of the declaration sheets whose lines get the stamp of a
    // new row when they are posted without one.
    TClientDataSet CxgAqy_ZHSB_DataSet2_1;
    TClientDataSet CxgAqy_ZHSB_DataSet2_2;
    // The other declaration schedules (filled by their loaders).
    TClientDataSet CxgAqy_ZHSB_DataSet1;
    TClientDataSet CxgAqy_ZHSB_DataSet1_1;
    TClientDataSet CxgAqy_ZHSB_DataSet2;
    TClientDataSet CxgAqy_ZHSB_DataSet3;
    TClientDataSet CxgAqy_ZHSB_DataSet4;
    TClientDataSet CxgAqy_ZHSB_DataSet5;

    // Closes the query, sets its text, opens it: the record count, -1 on an error.
    int ReopenQuery(TMySQLQuery &query, const QString &sql);
    // Enterprise code and name of a key; both empty when no row matches.
    void GetEnterpriseIdName(const QString &QYNM, QString &QYID, QString &QYMC);
    // Whether a project is a whole-house one and its developer; empty developer when no row.
    void GetProjectDeveloper(const QString &BDCXMNM, int &DTYZBJ, QString &QYNM_KFDW);
};

extern TDM *DM;

// Disconnects, sets the connection globals and the password setting, connects.
// False when the attempt failed; the error never escapes.
bool ConnectServer(TMySQLServer &server);
// mysqlsrvrSelect first; only when it connects, the other four (their results
// are not checked). True when the first connected.
bool ConnectAllServers();
// Sets the connection globals and writes them into the unit's config.ini
// section. False (after a box, and ending the program) without a section; false
// for a port that is not a whole number, before anything is written.
bool SaveDbSettings(const QString &host, const QString &port, const QString &database, const QString &name);

// Ends the program the way a failed start-up or a "save and exit" does. Tests
// replace it to observe the request instead of exiting.
void TerminateProgram();
using TerminateHandler = void (*)();
TerminateHandler SetTerminateHandler(TerminateHandler handler);
