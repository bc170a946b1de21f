/*
 * Holds one client connection: opens it with the gbk character set and the session options,
 * notices when the server has dropped it, and opens it again between statements. The query class
 * calls PrepareStatement before each text and ConnectionLost when a text fails half-way; lost_ and
 * transactionLost_ carry that knowledge to the next text. Connect sends its session settings
 * through ExecuteDirect, and so through the query class, which comes back here for the handle.
 * LoadLocalRows sets up a source of rows that the client library's callbacks read while the
 * statement runs.
 */
#include "mysqlserver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <arpa/inet.h>
#include <errmsg.h>
#include <mysql.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <QRegularExpression>

#include "gbk.h"
#include "mysqlquery.h"

// The base class gets the message as UTF-8 for what(); the QString copy serves callers that show
// it.
DbError::DbError(unsigned number, const QString &message, const QString &sql)
    : std::runtime_error(message.toStdString()), number_(number), message_(message), sql_(sql)
{
}

namespace {

void initLibraryOnce()
{
    // The library's start-up is not thread-safe, and connections may be opened from several
    // threads, so the first one does it while the others wait.
    static std::once_flag flag;
    std::call_once(flag, [] { mysql_library_init(0, nullptr, nullptr); });
}

DbError errorOf(MYSQL *m, const QString &sql = QString())
{
    return DbError(mysql_errno(m), gbk::decode(QByteArray(mysql_error(m))), sql);
}

}  // namespace

// The connection's only source of local rows: the buffer of a running
// LoadLocalRows. A request at any other moment is refused, so a server can
// never make the client send one of its files.
struct LocalRowsHandler {
    static int init(void **state, const char *, void *server)
    {
        *state = server;
        // A nonzero return refuses the request, and the client then fetches its message from error
        // below.
        return static_cast<TMySQLServer *>(server)->localRows_ ? 0 : 1;
    }
    static int read(void *state, char *buffer, unsigned int size)
    {
        auto *server = static_cast<TMySQLServer *>(state);
        // Hands out the piece in hand before asking for the next: with a 4096-byte buffer, a piece
        // of 10000 bytes goes out as 4096, 4096 and 1808, and only then is the source called
        // again. An empty piece ends the rows.
        while (server->localSent_ == server->localPiece_.size()) {
            try {
                server->localPiece_ = (*server->localRows_)();
            } catch (...) {
                // An exception must not pass through the C library's frames, so it is kept here
                // and -1 makes the statement fail; LoadLocalRows throws it again afterwards.
                server->localError_ = std::current_exception();
                return -1;
            }
            server->localSent_ = 0;
            if (server->localPiece_.isEmpty())
                return 0;
        }
        const qsizetype n = std::min<qsizetype>(size, server->localPiece_.size() - server->localSent_);
        std::memcpy(buffer, server->localPiece_.constData() + server->localSent_, size_t(n));
        server->localSent_ += n;
        return int(n);
    }
    static void end(void *) {}
    static int error(void *, char *message, unsigned int size)
    {
        std::snprintf(message, size, "%s", "local files are not sent by this program");
        return int(kClientSideError);
    }
};

TMySQLServer::~TMySQLServer()
{
    Disconnect();
}

void TMySQLServer::Connect()
{
    // Only the handle is closed; the lost flags stay, so if the server cannot be reached the next
    // text tries again.
    closeHandle();
    initLibraryOnce();
    MYSQL *m = mysql_init(nullptr);
    if (!m)
        throw DbError(kClientSideError, QStringLiteral("out of memory"));
    unsigned connectTimeout = unsigned(Options.connectTimeout > 0 ? Options.connectTimeout : 220);
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    // The client-side read and write limits follow the session's network
    // timeouts, so a dead server shows up as quickly on both sides.
    if (Options.netReadTimeout > 0) {
        unsigned t = unsigned(Options.netReadTimeout);
        mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &t);
    }
    if (Options.netWriteTimeout > 0) {
        unsigned t = unsigned(Options.netWriteTimeout);
        mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &t);
    }
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "gbk");
    // Local rows go through our own handler, which serves memory only.
    unsigned localRows = 1;
    mysql_options(m, MYSQL_OPT_LOCAL_INFILE, &localRows);
    mysql_set_local_infile_handler(m, &LocalRowsHandler::init, &LocalRowsHandler::read, &LocalRowsHandler::end,
                                   &LocalRowsHandler::error, this);
    // For the host name "localhost" the client library would choose a Unix socket by itself;
    // asking for TCP prevents that. A host that begins with "/" is taken as a socket path instead.
    unsigned protocol = MYSQL_PROTOCOL_TCP;
    if (!Host.startsWith(QLatin1Char('/')))
        mysql_options(m, MYSQL_OPT_PROTOCOL, &protocol);

    const auto host = gbk::encodeLossy(Host);
    const auto user = gbk::encodeLossy(UserName);
    const auto password = gbk::encode(Password);
    const auto database = gbk::encode(DatabaseName);
    // The handle is not yet in mysql_, so each early exit up to that point has to close it itself.
    if (!password || !database) {
        mysql_close(m);
        throw DbError(kClientSideError, QStringLiteral("连接参数含有GBK字符集以外的字符"));
    }
    const bool socket = Host.startsWith(QLatin1Char('/'));
    // Without the multi-statement flags the server would reject a text such as "set ...;begin",
    // and the query's loop over several results relies on them too.
    if (!mysql_real_connect(m, socket ? nullptr : host.constData(), user.constData(), password->constData(),
                            database->isEmpty() ? nullptr : database->constData(), unsigned(Port),
                            socket ? host.constData() : nullptr,
                            CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS)) {
        // The error text lives in the handle, so it is copied before the handle is closed.
        DbError error = errorOf(m);
        mysql_close(m);
        throw error;
    }
    // This also sets the character set that mysql_real_escape_string goes by. In GBK the second
    // byte of a character can equal a backslash, so escaping must know where characters begin.
    if (mysql_set_character_set(m, "gbk") != 0) {
        DbError error = errorOf(m);
        mysql_close(m);
        throw error;
    }
    // The handle must be in place before the session text is sent: that text passes through
    // PrepareStatement, which would otherwise find no connection.
    mysql_ = m;
    lost_ = transactionLost_ = false;

    // The mode comes first and is always present, so each later option can simply add a comma
    // before itself; a read timeout of 30 appends ", SESSION net_read_timeout=30".
    QString session = QStringLiteral("SET SESSION sql_mode='NO_ENGINE_SUBSTITUTION'");
    auto add = [&session](const char *name, int value) {
        if (value > 0)
            session += QStringLiteral(", SESSION %1=%2").arg(QLatin1String(name)).arg(value);
    };
    add("interactive_timeout", Options.interactiveTimeout);
    add("net_read_timeout", Options.netReadTimeout);
    add("net_write_timeout", Options.netWriteTimeout);
    add("wait_timeout", Options.waitTimeout);
    try {
        ExecuteDirect(session);
    } catch (...) {
        // A connection without its session settings is not kept, as later texts would run under
        // other rules than the caller asked for.
        Disconnect();
        throw;
    }
}

void TMySQLServer::Disconnect()
{
    closeHandle();
    // Clearing the flags marks the closing as intended, so PrepareStatement does not open the
    // connection again.
    lost_ = transactionLost_ = false;
}

void TMySQLServer::closeHandle()
{
    if (mysql_) {
        mysql_close(mysql_);
        mysql_ = nullptr;
    }
}

// Needs an open handle, and makes sense only when all results of the previous text have been read,
// as leftover data would look like a closed connection.
bool TMySQLServer::socketAlive() const
{
    const my_socket fd = mysql_get_socket(mysql_);
    if (int(fd) < 0)
        return false;
    pollfd p{int(fd), POLLIN, 0};
    // Between two texts the server sends nothing: whatever waits on the
    // socket is the end of the stream (or the server's farewell).
    return ::poll(&p, 1, 0) == 0;
}

void TMySQLServer::PrepareStatement(const QString &sql)
{
    if (mysql_ && !socketAlive()) {
        // The state is read before the handle is closed, since InTransaction answers false without
        // one.
        const bool inTransaction = InTransaction();
        closeHandle();
        lost_ = true;
        transactionLost_ = inTransaction;
    }
    // Returns also when the connection was never opened or was closed by Disconnect; the query
    // then finds no connection and raises the error itself.
    if (mysql_ || !lost_)
        return;
    if (transactionLost_) {
        // Only the caller's own end of the lost transaction, or a new one,
        // may go on; anything else would run outside the transaction it belongs to.
        static const QRegularExpression ends(QStringLiteral("^\\s*(set\\s+(names\\s+\\w+|transaction\\s+isolation\\s+level\\s+[a-z ]+?)\\s*;\\s*)*(rollback|begin|start\\s+transaction)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        // The text "set transaction isolation level read committed;begin" passes, while "commit"
        // or an update is refused, and the flags stay set for the next text.
        if (!ends.match(sql).hasMatch())
            throw DbError(CR_SERVER_LOST, QStringLiteral("与数据库服务器的连接已中断，未提交的数据已撤销，请重新操作！"), sql);
    }
    // Connect clears both flags once the connection stands, so the rollback or begin that led here
    // runs on the new session and ordinary texts are accepted again.
    Connect();
}

void TMySQLServer::ConnectionLost(bool inTransaction)
{
    closeHandle();
    // Opening again is left to the next PrepareStatement, so the text that failed is reported to
    // its caller and not repeated.
    lost_ = true;
    transactionLost_ = inTransaction;
}

QString TMySQLServer::EscapeString(const QString &text) const
{
    if (!mysql_)
        throw DbError(kClientSideError, QStringLiteral("数据库未连接"));
    // Only these characters are escaped (GBK's trailing bytes never stand
    // alone), so other text escapes to itself; it is encoded once, with the
    // statement, which refuses characters outside GBK as this would. Large
    // multi-row inserts quote hundreds of thousands of values.
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0 || u == u'\n' || u == u'\r' || u == u'\\' || u == u'\'' || u == u'"' || u == 0x1a;
    });
    if (plain)
        return text;
    QString bad;
    const auto bytes = gbk::encode(text, &bad);
    if (!bytes)
        throw DbError(kClientSideError, gbk::outsideGbkMessage(bad));
    QByteArray out;
    // In the worst case each byte gets a backslash, and the library adds a closing zero: 5 bytes
    // need room for 11.
    out.resize(bytes->size() * 2 + 1);
    const unsigned long n = mysql_real_escape_string(mysql_, out.data(), bytes->constData(),
                                                     static_cast<unsigned long>(bytes->size()));
    // Back to QString, because the value becomes part of a statement that is encoded as a whole
    // just before it is sent.
    return gbk::decode(out.constData(), qsizetype(n));
}

QString TMySQLServer::QuoteString(const QString &text) const
{
    return QLatin1Char('\'') + EscapeString(text) + QLatin1Char('\'');
}

QString TMySQLServer::QuoteIdentifier(const QString &name)
{
    // The name a`b becomes `a``b`, so an inner backquote cannot end the identifier.
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QLatin1String("``")) + QLatin1Char('`');
}

quint64 TMySQLServer::LoadLocalRows(const QString &statement, const std::function<QByteArray()> &nextRows)
{
    TMySQLQuery q(this);
    // The statement is sent as written, so a colon in a file name or separator is not taken for a
    // parameter.
    q.ParamCheck = false;
    q.SetSQL(statement);
    // Only the address is kept, which is enough because the statement ends before this call
    // returns and the caller's function outlives it.
    localRows_ = &nextRows;
    localPiece_.clear();
    localSent_ = 0;
    localError_ = nullptr;
    // Both the normal and the failing path run this, so the handler refuses requests again
    // afterwards. The swap empties the stored exception, leaving nothing for a later load.
    auto done = [this] {
        localRows_ = nullptr;
        localPiece_.clear();
        std::exception_ptr error;
        std::swap(error, localError_);
        return error;
    };
    try {
        q.ExecSQL();
    } catch (...) {
        // An exception of the source is the real cause; the DbError that arrives here is only its
        // consequence in the client, so the former is thrown.
        if (const std::exception_ptr error = done())
            std::rethrow_exception(error);
        throw;
    }
    done();
    return q.RowsAffected();
}

QString TMySQLServer::LocalAddress() const
{
    if (!mysql_)
        return {};
    const my_socket fd = mysql_get_socket(mysql_);
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(int(fd), reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return {};
    // Starts out zeroed, so a family other than the two below, such as a Unix socket, gives an
    // empty text.
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&addr)->sin_addr, text, sizeof text);
    } else if (addr.ss_family == AF_INET6) {
        const auto *a6 = reinterpret_cast<sockaddr_in6 *>(&addr);
        // An IPv4 address carried in IPv6 form sits in the last 4 of the 16 bytes and is shown in
        // its usual dotted form.
        if (IN6_IS_ADDR_V4MAPPED(&a6->sin6_addr))
            inet_ntop(AF_INET, &a6->sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &a6->sin6_addr, text, sizeof text);
    }
    return QString::fromLatin1(text);
}

bool TMySQLServer::InTransaction() const
{
    if (!mysql_)
        return false;
    unsigned int status = 0;
    // Reads the status the client has stored, without asking the server, so it still answers after
    // the server has closed the socket, which PrepareStatement depends on.
    if (mariadb_get_infov(mysql_, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0)
        return false;
    return (status & SERVER_STATUS_IN_TRANS) != 0;
}

void TMySQLServer::ExecuteDirect(const QString &sql)
{
    // The query lives only for this call, so any rows and counts are dropped, while errors reach
    // the caller as DbError.
    TMySQLQuery query(this);
    query.SetSQL(sql);
    query.ExecSQL();
}
