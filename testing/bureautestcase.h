#pragma once

#include <memory>

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include "bureaulauncher.h"
#include "datamodule.h"
#include "testdatabase.h"

// The ground of the tests that run the program against the simulated bureau.
// Each test works in a folder of its own (dir_): the gateway's perigate.ini,
// the test registry, the upload traces ("trace"), the program folder
// ("program"), and the simulator's state file and fixtures ("fixtures").
class BureauTestCase : public QObject {
protected:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir dir_;
    BureauLauncher sim_;

    // Sends the program's outside files into the folder: the gateway's ini,
    // the upload traces (packets sent without a pause) and the test registry.
    void pointProgramHere();
    // pointProgramHere(), the fixtures and program folders, and the program
    // connected to a test database of its own with the exchange's services
    // registered. False when a step failed (the test is failed then).
    bool openProgram();

    // The own unit's code, its enterprise code and its tax office (system
    // parameters of module 100).
    void setUnitCodes(const QString &own, const QString &enterprise, const QString &office);
    // The upload's control settings (bm_xtqxkz, module 700) as the state
    // writeState(enterprise, "CODE-1", "DECL-1") gives the bureau: control
    // code CODE-1, declaration code DECL-1, sequence numbers 7 and 8; with
    // `withLock` also the upload mark and the exchange lock, both free.
    void insertExchangeSettings(bool withLock);
    // One setting of bm_xtqxkz ("" when there is none); setSetting replaces it.
    QString setting(int module, const QString &key);
    void setSetting(int module, const QString &key, const QString &value);

    QString stateFile() const { return dir_.filePath(QStringLiteral("bureau-state.jsonl")); }
    // The bureau holds the enterprise at the control and declaration codes.
    void writeState(const QString &enterprise, const QString &code, const QString &declare);
    void writeFixture(const QString &name, const QString &text);
    void writeFixtureLines(const QString &name, const QStringList &lines);  // each line ended
    void clearFixtures();  // the fixtures folder emptied
    // Starts the simulator on the folder's state file and fixtures, further
    // switches passed on, and points both clients at it.
    void startSim(const QStringList &switches = {});

private:
    void connectProgram();
};
