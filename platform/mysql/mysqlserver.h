#pragma once

#include <exception>
#include <functional>
#include <stdexcept>

#include <QByteArray>
#include <QString>

struct st_mysql;
typedef struct st_mysql MYSQL;

// A database error: the server's error number and text, and the statement that
// failed. Raised by the connection and query classes; the SQL helpers turn it
// into the program's error box.
class DbError : public std::runtime_error {
public:
    DbError(unsigned number, const QString &message, const QString &sql = QString());
    unsigned Number() const { return number_; }
    const QString &Message() const { return message_; }
    const QString &Sql() const { return sql_; }

private:
    unsigned number_;
    QString message_;
    QString sql_;
};

// Error number used for errors raised by this layer itself (never by the server).
constexpr unsigned kClientSideError = 2000;

// The statement text that begins a transaction in which every plain read sees
// what was committed before that read started (READ COMMITTED). A save that
// takes a row lock and then checks a sum or a count of other rows needs it:
// under the server's default (REPEATABLE READ) that check reads the snapshot
// of the transaction's first read, taken before the lock was granted, and
// misses what another workstation committed while this one waited for it.
// Locking reads and writes see the latest rows either way.
inline const QString kBeginReadCommitted = QStringLiteral("set transaction isolation level read committed;begin");

// Session options of one connection, in seconds; 0 keeps the server's default.
struct DbConnectOptions {
    int connectTimeout = 220;
    int interactiveTimeout = 0;
    int netReadTimeout = 0;
    int netWriteTimeout = 0;
    int waitTimeout = 0;
};

// One connection to the MariaDB/MySQL server. The client character set is gbk,
// so the server and the client's escaping agree; texts are converted from and to
// UTF-8 at this boundary only. A connection belongs to one thread at a time.
class TMySQLServer {
public:
    TMySQLServer() = default;
    ~TMySQLServer();
    TMySQLServer(const TMySQLServer &) = delete;
    TMySQLServer &operator=(const TMySQLServer &) = delete;

    QString Host = QStringLiteral("127.0.0.1");
    int Port = 3306;
    QString UserName = QStringLiteral("root");
    QString Password;
    QString DatabaseName;
    DbConnectOptions Options;

    // Throws DbError when the connection cannot be made.
    void Connect();
    void Disconnect();
    bool Connected() const { return mysql_ != nullptr; }

    // Called by the query class before it sends a text. A connection that the
    // server closed (it was stopped and started again, or it ended an idle
    // session) is made again quietly, here at a statement boundary, when no
    // transaction was open on it: nothing was half-done, so nothing is lost or
    // sent twice. When a transaction was open it is gone with the old session:
    // this raises DbError, and so does every later text until one that
    // begins with "rollback" or "begin" (or "start transaction", also after
    // the isolation level of kBeginReadCommitted), which is
    // sent on a new connection; a "commit" of the lost work always fails.
    // A connection closed by Disconnect stays closed. Throws DbError when the
    // connection cannot be made again (the server is still away).
    void PrepareStatement(const QString &sql);
    // The query class reports that a text failed with the connection lost
    // half-way (the server went away while it ran); inTransaction tells
    // whether a transaction was open, or begun by the text, at the time.
    void ConnectionLost(bool inTransaction);

    // The raw handle for the query class; null while disconnected.
    MYSQL *Handle() const { return mysql_; }

    // The text escaped for use inside single quotes, charset-aware. Throws
    // DbError when the text holds a character outside GBK or no connection is open.
    QString EscapeString(const QString &text) const;
    // 'text' with the escaping above.
    QString QuoteString(const QString &text) const;
    // `name` with inner backquotes doubled.
    static QString QuoteIdentifier(const QString &name);

    // Whether a transaction is open on the connection, as the server's status
    // flag of the last reply says; false while disconnected.
    bool InTransaction() const;

    // The local address of the connection's socket ("" when not connected over TCP).
    QString LocalAddress() const;

    // Runs statements that return nothing (session settings, scripts).
    void ExecuteDirect(const QString &sql);

    // Runs one LOAD DATA LOCAL statement whose rows come from nextRows: each
    // call gives the next bytes in the statement's format and character set,
    // empty at the end; they are sent while the caller makes the next ones.
    // Returns the rows written. The connection sends rows from memory only,
    // and only during this call: whatever file name the server asks for, at
    // any time, no file of this machine is read. Throws DbError, also when
    // the server does not take local rows (its local_infile is off); an
    // exception of nextRows ends the statement and is thrown as it is (the
    // rows sent before it may stay written).
    quint64 LoadLocalRows(const QString &statement, const std::function<QByteArray()> &nextRows);

private:
    friend struct LocalRowsHandler;
    void closeHandle();
    bool socketAlive() const;
    MYSQL *mysql_ = nullptr;
    // Closed by the server rather than by Disconnect: made again before the
    // next text; with a transaction lost, only by a rollback or a begin.
    bool lost_ = false;
    bool transactionLost_ = false;
    // The rows being sent by LoadLocalRows: their source (null otherwise),
    // the piece in hand and how far it went, an exception of the source.
    const std::function<QByteArray()> *localRows_ = nullptr;
    QByteArray localPiece_;
    qsizetype localSent_ = 0;
    std::exception_ptr localError_;
};
