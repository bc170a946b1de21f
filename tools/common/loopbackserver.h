#pragma once

#include <QFile>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTcpServer>

// What a simulator does the same way as the others: it listens on a loopback
// port only, and it keeps a request log of one JSON line per request. The
// simulator connects to server_'s new connections itself.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackServer(QObject *parent = nullptr) : QObject(parent) {}

    bool listen(quint16 port);
    quint16 port() const { return server_.serverPort(); }
    QString errorString() const { return error_; }
    // Appends to the log from now on; false with errorString() when it
    // cannot be opened.
    bool setLogFile(const QString &fileName);

protected:
    bool logging() const { return log_.isOpen(); }
    void logEntry(const QJsonObject &entry) { appendJsonLine(log_, entry); }
    // Opens a file for appending, or keeps its error for errorString().
    bool openAppend(QFile &file, const QString &fileName);
    // entry as one compact JSON line, flushed; nothing when file is not open.
    static void appendJsonLine(QFile &file, const QJsonObject &entry);

    QTcpServer server_;
    QString error_;

private:
    QFile log_;
};

// A simulator's start in its main(): opens the log when one is named, listens,
// and prints "<name> listening on 127.0.0.1:<port>" as the first line of its
// output (the test launcher waits for it), or the failure on standard error.
bool StartLoopbackServer(LoopbackServer &server, const char *name, quint16 port, const QString &logFile);
