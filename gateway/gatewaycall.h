#pragma once

#include <QByteArray>
#include <QString>

#include "deptmsgcall.h"

// The routines behind the gateway library's exports: one request to the bureau's
// service through the workstation client. The connection is opened and ended on
// every request; the configuration and the client's registry values are read
// again whenever their files have changed.
// Messages are GBK texts, as the exports hand them to their callers.

// "perigate.ini" beside the library (section [perigate]); TAVIMO_PERIGATE_INI
// names another file, so tests that run side by side each point the library at
// their own simulator.
QString PerigateIniFile();

// The six-character default area code of the configuration.
QByteArray DefaultAreaCode();

// The gateway address ("//host:port") configured for a line selector: "TC", "CNC",
// or the default one for any other, empty or absent selector. Empty when none.
QString GatewayAddress(const char *line);

// The request: header (see deptmsgheader.h) and the caller's body. An area code
// that is not exactly 6 bytes gives the default one; a null user gives "perigate".
DeptRequest BuildDeptMsgHeader(const char *transCode, const char *areaCode, const char *user, const char *body);

// The folder of the library file itself, ending in exactly one "/".
QString GetLibraryDir();

// Writes the client's registry defaults when the Tuxedo folder is not set up, then
// joins the gateway. False with the message when joining fails.
bool ConnectTuxedo(const QString &libraryDir, const QString &address, QByteArray &message);

// Calls the service with the request, checks the reply header and copies the
// payload into the caller's reply buffer of 2 x capacity + 2 bytes (cut to it;
// replyLength says how much was copied). Both end the connection.
bool CallConsole(const DeptRequest &request, int &returnCode, QByteArray &message, void *reply, qint32 capacity,
                 qint32 &replyLength);
// Like CallConsole for "NETAGENT"; only the bytes after the first "<B>" of the
// payload are handed back.
bool CallNetAgent(const DeptRequest &request, int &returnCode, QByteArray &message, void *reply, qint32 capacity,
                  qint32 &replyLength);

// One sending export's request through ConnectTuxedo: -2 without an address, -3
// when connecting fails, else the call's outcome.
GatewayOutcome SendGatewayRequest(GatewayService service, const DeptRequest &request, const QString &address,
                                  void *reply, qint32 capacity);
