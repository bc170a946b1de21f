#pragma once

#include <QString>

// Settings of the transaction client through which the gateway library reaches
// the bureau. The main program keeps them in config.ini [Tuxedo] and writes them
// to the client's registry keys (see the settings dialog TFrmXTWH_TXCS).

// What the settings dialog loaded last; one instance for the whole run.
class TTuxedo {
public:
    QString Version;
    QString NlsPath;
    QString TuxDir;
    const QString &WsnAddr() const { return wsnAddr_; }
    // Takes the address only when it differs other than in letter case, so a
    // stored address keeps its own spelling.
    void SetWsnAddr(const QString &address);

private:
    QString wsnAddr_;
};
extern TTuxedo TuxedoSettings;

// Defaults of the [Tuxedo] keys, fixed at start-up by InitTuxedoDefaults.
struct TMyTuxedo {
    QString ProgramFolder;  // with a trailing separator
    QString Version;
    QString NlsPath;
    QString TuxDir;
    QString WsnAddr;
};
extern TMyTuxedo TuxedoDefaults;

// Fills TuxedoDefaults for a program folder (called once at start-up).
void InitTuxedoDefaults(const QString &programFolder);

// Gateway addresses ("//" + host + ":2048"): the Default, TC and CNC entries of
// the gateway library's "perigate.ini" beside the program, so the address stored
// for a line is the one the library calls for it.
QString BureauGateway();
QString FirstCarrierGateway();   // line "TC"
QString SecondCarrierGateway();  // line "CNC"

// Registry keys of the client's values.
QString TuxedoVersionKey();                            // HKLM: VERSION
QString TuxedoEnvironmentKey(const QString &version);  // HKLM: NLSPATH, TUXDIR
QString WsnAddrKey();                                  // HKCU: WSNADDR

// Writes the client's values, creating missing keys: VERSION (trimmed), then
// NLSPATH and TUXDIR under the Environment key of that trimmed version, then
// WSNADDR. False with the registry's own error text when a key cannot be
// created or a value written (what was written before stays).
bool WriteTuxedoRegistry(const QString &version, const QString &nlsPath, const QString &tuxDir,
                         const QString &wsnAddr, QString &error);
