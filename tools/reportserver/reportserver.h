#pragma once

#include <QByteArray>
#include <QHash>

#include "loopbackserver.h"
#include "reportstore.h"
#include "simreportservice.h"

class QTcpSocket;

// The simulated report server: the SOAP service at /DAVivIreviv/services/QBService
// and the document address /DAVivIreviv/qb.jsp on a loopback port, one request
// per connection. Every request is logged; the faults it was told to are
// injected into every answer.
class ReportServer : public LoopbackServer {
    Q_OBJECT
public:
    struct Faults {
        SimReportService::Options service;  // server error, SOAP Fault
        int status = 0;           // send the answer with this HTTP status
        QByteArray replyBody;     // send this body as is in place of the answer
        bool useReplyBody = false;
        bool drop = false;        // close the connection instead of answering
        bool stall = false;       // keep the connection open and never answer
        int dripMs = 0;           // send the answer one byte every dripMs
        int chunkBytes = 0;       // send the body chunked, in chunks of this size
    };

    explicit ReportServer(ReportStore &store, QObject *parent = nullptr);

    void setFaults(const Faults &faults) { faults_ = faults; }

    // Every request goes to the log (setLogFile) as one JSON line: time,
    // method, target, headers (the raw header lines) and body (its first
    // 64 KiB, secrets masked; the target and headers too) with bodyLength.

    // The text with every secret masked: password and auth id elements,
    // "password=", "pwd=" and "authId=" fields of forms and addresses, and
    // Authorization and Cookie header values. A password or header value
    // becomes "***", an auth id its loggedAuthId.
    static QByteArray maskPasswords(const QByteArray &body);
    // What the log shows in place of an auth id: "sha256:" and the first 16
    // hex digits of its digest.
    static QByteArray loggedAuthId(const QByteArray &authId);

private:
    void acceptConnections();
    void readRequest(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const QByteArray &head, const QByteArray &body);
    QByteArray answer(const QByteArray &method, const QByteArray &target, const QByteArray &request);
    QByteArray document(const QByteArray &target);
    void send(QTcpSocket *socket, const QByteArray &reply);
    void logRequest(const QByteArray &head, const QByteArray &body);

    ReportStore &store_;
    Faults faults_;
    QHash<QTcpSocket *, QByteArray> pending_;
};
