#pragma once

#include <QFile>
#include <QHash>
#include <QObject>
#include <QTcpServer>

#include "transaction.h"

class QTcpSocket;

// The simulated bureau: serves "CONSOLE" and "NETAGENT" on a loopback port in the
// frames of the workstation client stand-in (tuxwire.h), answers each request
// through the handler of its transaction code, logs every request, and injects
// the faults it was told to.
class BureauServer : public QObject {
    Q_OBJECT
public:
    // Faults apply to the `times` requests (all when negative) after the first
    // `after` ones.
    struct Faults {
        QByteArray returnCode;  // answer with this ReturnCode and message, no payload
        QString returnMessage;
        int shortReply = -1;    // send only this many bytes of the answer
        bool drop = false;      // close the connection instead of answering
        int delayMs = 0;        // answer this much later
        int after = 0;
        int times = -1;
        QString replyCode;      // uploads answer with this reply code (text: returnMessage)
        bool loseReply = false; // handle the request, then close the connection unanswered
    };

    explicit BureauServer(QObject *parent = nullptr);

    bool listen(quint16 port);
    quint16 port() const { return server_.serverPort(); }
    QString errorString() const { return error_; }

    // Every request is appended to the file as one JSON line: time, service,
    // transCode, header (its named fields, trimmed) and body (decoded text).
    bool setLogFile(const QString &fileName);
    void setFaults(const Faults &faults) { faults_ = faults; }
    void addTransaction(const QByteArray &code, TransactionHandler handler);

private:
    void acceptConnections();
    void readFrames(QTcpSocket *socket);
    void handleCall(QTcpSocket *socket, const QByteArray &service, const QByteArray &message);
    void logRequest(const BureauRequest &request);
    BureauReply answer(const BureauRequest &request) const;
    static void sendReply(QTcpSocket *socket, quint32 status, const QByteArray &data);

    // A frame being read: its length and kind first, then for a call the service
    // name, then the message straight into its own buffer.
    struct Incoming {
        quint32 length = 0;  // of the frame after its length field; 0 until read
        char kind = 0;
        QByteArray service;
        bool haveService = false;
        QByteArray message;
        qsizetype filled = 0;
    };
    bool readFrame(QTcpSocket *socket, Incoming &frame);

    QTcpServer server_;
    QString error_;
    QFile log_;
    Faults faults_;
    int requestCount_ = 0;
    QHash<QByteArray, TransactionHandler> transactions_;
    QHash<QTcpSocket *, Incoming> pending_;
    // The buffer of the last message handled, kept for the next one.
    QByteArray spare_;
    QByteArray messageBuffer(qsizetype size);
};
