#pragma once

#include <QString>

// Built-in values that are settings of the system. Each is read from the
// environment (TAVIMO_<NAME>), else from config.ini [Settings] <Name>, else it
// takes its default; the default literal appears only in systemsettings.cpp.
QString DbPassword();
QString AdminDefaultPassword();
QString SystemOperatorCode();
// The name shown for the managing tax office when BM_SWBM has no row for it.
QString DefaultTaxOfficeName();
// The upgrade kit library (empty: the built-in stand-in that starts nothing; a
// relative path is taken from the program folder).
QString UpgradeKitLibrary();
// The office code used for the upgrade while 100/swjbm is unknown.
QString DefaultOfficeCode();
// The address of the bureau's on-line tax service, opened by "网上办税服务".
QString TaxServiceAddress();
// The database whose print styles a new unit database copies.
QString UnitStyleSourceDatabase();
// The local database server that backup and restore stop and start: its data
// folder, its process-id file (gone once the server has let go of its files)
// and the commands that start and stop it. By default the private server the
// set-up script runs in the user's data folder (scripts/db.sh).
QString DatabaseServerFolder();
QString DatabaseDataFolder();
QString DatabasePidFile();
QString DatabaseStartCommand();
QString DatabaseStopCommand();
// The folder of the upload's packet trace files (a folder of the user's own by
// default); "off" writes none.
QString UploadTraceSetting();
// The pause after every packet the bureau accepted, in milliseconds (100).
int UploadPacketPauseMs();
// The six-digit tax office code the edition query goes to (000000).
QString EditionQueryOfficeCode();
// The database server of the previous edition, whose operators and import
// mark the edition migration settles (host empty: the unit's own host; port
// 3306 unless the unit itself is served there). Port 0: none is known.
QString PreviousEditionHost();
int PreviousEditionPort();
// The password every operator of the previous edition gets once the edition
// migration has completed, so that support can still open the old edition
// (the administrator's default password unless set).
QString MigrationPassword();
