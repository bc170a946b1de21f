#pragma once

#include <QByteArray>
#include <QString>

// The routines behind the gateway library's exports: one request to the bureau's
// service through the workstation client. Nothing is kept between calls: the
// configuration is read and the connection opened and ended on every request.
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

// The request: header (see deptmsgheader.h) followed by the body. An area code that
// is not exactly 6 bytes gives the default one; a null user gives "perigate".
QByteArray BuildDeptMsgHeader(const char *transCode, const char *areaCode, const char *user, const char *body);

// This machine's IPv4 address in dotted form: the last address its host name
// resolves to; empty when the look-up fails.
QByteArray GetHostIp();

// The folder of the library file itself, ending in exactly one "/".
QString GetLibraryDir();

// Writes the client's registry defaults when the Tuxedo folder is not set up, then
// joins the gateway. False with the message when joining fails.
bool ConnectTuxedo(const QString &libraryDir, const QString &address, QByteArray &message);

// Joins the gateway at address ("//" is put in front when missing).
bool JoinTuxedo(const QString &address, QByteArray &message);

// Calls the service with the request, checks the reply header and copies the
// payload into the caller's reply buffer of 2 x capacity + 2 bytes (cut to it;
// replyLength says how much was copied). Both end the connection.
bool CallConsole(const QByteArray &request, int &returnCode, QByteArray &message, void *reply, qint32 capacity,
                 qint32 &replyLength);
// Like CallConsole for "NETAGENT"; only the bytes after the first "<B>" of the
// payload are handed back.
bool CallNetAgent(const QByteArray &request, int &returnCode, QByteArray &message, void *reply, qint32 capacity,
                  qint32 &replyLength);

enum class GatewayService { Console, NetAgent };

struct GatewayOutcome {
    bool ok = false;
    int returnCode = 0;
    QByteArray message;
    qint32 replyLength = 0;
};

// Whether a request first writes the client's registry defaults (the gateway
// library does; the relay library only joins).
enum class ClientSetup { WriteDefaults, JoinOnly };

// One sending export's request: -2 without an address, -3 when connecting fails,
// else the call's outcome.
GatewayOutcome SendDeptRequest(GatewayService service, const QByteArray &request, const QString &address, void *reply,
                               qint32 capacity, ClientSetup setup = ClientSetup::WriteDefaults);

// Messages of the library, GBK.
QByteArray GatewayMessage(const char *utf8);

// Copies a message into a caller's buffer as a zero-terminated text of at most
// MessageCapacity bytes (cut at a character boundary). Nothing when the buffer is null.
inline constexpr int MessageCapacity = 1024;
void CopyMessage(char *buffer, const QByteArray &message);
