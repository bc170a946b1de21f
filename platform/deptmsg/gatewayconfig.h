#pragma once

#include <QString>

// The gateway library's configuration, "perigate.ini" (section [perigate]):
// the default area code and one gateway address ("//host:port") per carrier
// line. The main program reads the same file for the addresses it offers and
// stores, so the line chosen in the program and the host the library calls for
// that line are always the same.

// TAVIMO_PERIGATE_INI when set (tests that run side by side point the library at
// their own simulators), else "perigate.ini" in folder.
QString PerigateIniFile(const QString &folder);

// The address configured for a line selector: key "TC", "CNC", or "Default" for
// any other or empty selector. Empty when the file has none.
QString ConfiguredGatewayAddress(const QString &iniFile, const QString &line);

// The six-character default area code (empty when none).
QString ConfiguredAreaCode(const QString &iniFile);

// All four settings from one reading of the file.
struct GatewaySettings {
    QString areaCode;
    QString tc;
    QString cnc;
    QString fallback;  // "Default"
};
GatewaySettings ReadGatewaySettings(const QString &iniFile);
