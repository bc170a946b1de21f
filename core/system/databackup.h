#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// Backup and restore of the unit's database server: a cold copy of its data
// folder taken while the server is stopped, and the way back. The server is a
// service known by name whose start and stop commands, data folder and
// process-id file are settings (the private server of the set-up script by
// default). Both end the program; it must be started again.

inline const QString BackupServiceName = QStringLiteral("MYSQL-DRAVA");
inline const QString RestoreServiceName = QStringLiteral("MySql-DRAVA");

// Registers the configured start and stop commands for the service (the two
// names above are one service: names compare without case).
void ConfigureDatabaseService();

// Every wait of the backup and restore goes through this (tests skip them).
using BackupWaiter = std::function<void(int ms)>;
BackupWaiter SetBackupWaiter(BackupWaiter waiter);
void BackupWait(int ms);

// The system operator on the machine that holds the configured data folder may
// back up and restore; anyone else gets the refusal box. False when refused.
bool CheckBackupAllowed();
// "operator (address)" of every other workstation logged in to the unit
// (BM_CZY with HDZT other than 0 and another address).
QStringList OtherLoggedInWorkstations();
// Asks whether to go on when other workstations are logged in, naming them;
// true when none are or the answer is OK.
bool ConfirmNoOtherWorkstations();

// The backup of "确定(&O)" on the typed path. True when the form should close.
bool RunDataBackup(const QString &typedPath);

// The restore of "开始还原" from the chosen folder (its "data" subfolder is
// the backup set); every step is logged through log, and logText gives what
// the log box holds when it is saved beside the kept folder.
void RunDataRecovery(const QString &chosen, const std::function<void(const QString &)> &log,
                     const std::function<QString()> &logText);
