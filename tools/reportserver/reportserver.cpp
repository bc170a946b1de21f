/*
 * Serves one HTTP request per connection, with optional faults in the answer. acceptConnections()
 * wires up each socket, and readRequest() gathers its bytes in pending_ until the head and the
 * stated body length are there. handle() then logs the request, applies the drop and stall faults,
 * gets a complete HTTP reply from answer(), reshapes it for the status and chunk faults, and
 * passes it to send(). Passwords, auth ids and login headers are masked on the way into the log.
 */
#include "reportserver.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

const QByteArray kServicePath = "/DAVivIreviv/services/QBService";
const QByteArray kDocumentPath = "/DAVivIreviv/qb.jsp";
// 512 MiB, the largest body length readRequest() accepts.
const qsizetype kMaxRequest = qsizetype(512) << 20;
const qsizetype kLoggedBody = 64 * 1024;

QByteArray httpReply(int status, const QByteArray &contentType, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Simulated\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray withStatus(const QByteArray &reply, int status)
{
    // Just the status line is replaced; the headers and body stay as they were.
    const qsizetype lineEnd = reply.indexOf("\r\n");
    if (lineEnd < 0)
        return reply;
    return "HTTP/1.1 " + QByteArray::number(status) + " Simulated" + reply.mid(lineEnd);
}

// The reply with its body in HTTP chunks of the given size instead of one
// body of a stated length.
QByteArray chunked(const QByteArray &reply, int chunkBytes)
{
    const qsizetype headEnd = reply.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return reply;
    QByteArray head;
    for (const QByteArray &line : reply.left(headEnd).split('\n')) {
        // Content-Length must go, because a chunked body is measured by its chunks. trimmed() also
        // takes off the "\r" that the split at "\n" leaves.
        if (!line.toLower().startsWith("content-length:"))
            head += line.trimmed() + "\r\n";
    }
    head += "Transfer-Encoding: chunked\r\n\r\n";
    const QByteArray body = reply.mid(headEnd + 4);
    // chunkBytes must be above 0 or the loop would not advance; handle() checks this. A body of 10
    // bytes with chunkBytes 4 goes out as pieces of 4, 4 and 2, then the closing zero chunk.
    for (qsizetype at = 0; at < body.size(); at += chunkBytes) {
        const QByteArray piece = body.mid(at, chunkBytes);
        // Chunk sizes are hexadecimal in HTTP, so a piece of 16 bytes is announced as "10".
        head += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return head + "0\r\n\r\n";
}

qsizetype contentLength(const QByteArray &head)
{
    // The first matching header counts, in any letter case. Without one the length is 0, so a
    // plain GET is complete at its blank line.
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            return line.mid(colon + 1).trimmed().toLongLong();
    }
    return 0;
}

}  // namespace

ReportServer::ReportServer(ReportStore &store, QObject *parent) : LoopbackServer(parent), store_(store)
{
    connect(&server_, &QTcpServer::newConnection, this, &ReportServer::acceptConnections);
}

QByteArray ReportServer::loggedAuthId(const QByteArray &authId)
{
    // Keeps 16 hex digits, the first 8 bytes of the digest. The same id gives the same text, so
    // requests of one login can be matched in the log.
    return "sha256:" + QCryptographicHash::hash(authId, QCryptographicHash::Sha256).toHex().left(16);
}

QByteArray ReportServer::maskPasswords(const QByteArray &body)
{
    // Elements (any namespace prefix) and "name=value" fields of a form or an
    // address. A password becomes "***"; an auth id, which stands for a
    // login, becomes a digest of itself, so that a log still shows which
    // login a request carried without the id that would open it.
    static const QRegularExpression element(
        QStringLiteral("(<((?:[\\w.-]+:)?(\\w*password|pwd|authId))(?:\\s[^>]*)?>)([^<]*)(</\\2>)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression field(QStringLiteral("((?:^|[?&;\\s])(\\w*password|pwd|authId)=)([^&;\\s#]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression header(QStringLiteral("^((?:authorization|cookie|set-cookie)\\s*:).*$"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    const auto secret = [](const QString &name, const QString &value) {
        if (name.compare(QStringLiteral("authId"), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(loggedAuthId(value.toUtf8()));
        return QStringLiteral("***");
    };
    const auto replaceAll = [&secret](const QString &text, const QRegularExpression &re, int nameGroup, int valueGroup) {
        QString out;
        qsizetype at = 0;
        // Copies the text between matches unchanged and swaps just the value group, so tags, names
        // and separators stay readable: "?a=1&pwd=x" becomes "?a=1&pwd=***".
        for (QRegularExpressionMatchIterator it = re.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += text.mid(at, m.capturedStart(valueGroup) - at);
            out += secret(m.captured(nameGroup), m.captured(valueGroup));
            at = m.capturedEnd(valueGroup);
        }
        return out + text.mid(at);
    };
    QString text = QString::fromUtf8(body);
    // The numbers are the name and value groups of each expression, and must be changed along with
    // its brackets.
    text = replaceAll(text, element, 3, 4);
    text = replaceAll(text, field, 2, 3);
    text.replace(header, QStringLiteral("\\1 ***"));
    return text.toUtf8();
}

void ReportServer::acceptConnections()
{
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            // The socket is still emitting this signal, so it is deleted later, from the event
            // loop.
            socket->deleteLater();
        });
    }
}

void ReportServer::readRequest(QTcpSocket *socket)
{
    // Bytes that arrive after the request was taken are read and thrown away, so they do not start
    // a second request.
    if (!pending_.contains(socket) && socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray &buffer = pending_[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // A head that has not ended within 64 KiB closes the connection. abort() can run the
        // disconnected handler at once, which removes this buffer from pending_, so nothing may
        // use buffer after it.
        if (buffer.size() > 64 * 1024)
            socket->abort();
        return;
    }
    const QByteArray head = buffer.left(headEnd);
    const qsizetype length = contentLength(head);
    // Checked before the sum below, so that a huge length cannot overflow it.
    if (length < 0 || length > kMaxRequest) {
        socket->abort();
        return;
    }
    if (buffer.size() < headEnd + 4 + length)
        return;
    // head and body are copies, because remove() on the next line destroys the entry that buffer
    // refers to.
    const QByteArray body = buffer.mid(headEnd + 4, length);
    pending_.remove(socket);
    socket->setProperty("answered", true);
    handle(socket, head, body);
}

void ReportServer::handle(QTcpSocket *socket, const QByteArray &head, const QByteArray &body)
{
    // Logged before the faults, so dropped and stalled requests also appear in the log.
    logRequest(head, body);
    if (faults_.drop) {
        socket->abort();
        return;
    }
    if (faults_.stall)
        return;
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    // serveRequest() takes the whole request, so the head and body are joined again with the blank
    // line between them.
    QByteArray reply = answer(method, target, head + "\r\n\r\n" + body);
    if (faults_.status)
        reply = withStatus(reply, faults_.status);
    if (faults_.chunkBytes > 0)
        reply = chunked(reply, faults_.chunkBytes);
    send(socket, reply);
}

QByteArray ReportServer::answer(const QByteArray &method, const QByteArray &target, const QByteArray &request)
{
    const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    if (method == "GET" && path == kDocumentPath)
        return document(target);
    if (method != "POST" || path != kServicePath)
        return httpReply(404, "text/plain", "not found\n");
    // The fixed body replaces just the service's answers; document downloads and the 404 replies
    // above do not use it.
    if (faults_.useReplyBody)
        return httpReply(200, "text/xml; charset=utf-8", faults_.replyBody);
    SimReportService service(store_, faults_.service);
    return service.serveRequest(request);
}

// GET /DAVivIreviv/qb.jsp?itemType=qbr&itemId=ID&targetVolume=V&authId=A:
// the latest version of the file, for a known auth id.
QByteArray ReportServer::document(const QByteArray &target)
{
    const QUrlQuery query(QString::fromUtf8(target.mid(target.indexOf('?') + 1)));
    if (!store_.isAuthorized(query.queryItemValue(QStringLiteral("authId"), QUrl::FullyDecoded)))
        return httpReply(403, "text/plain", "not logged in\n");
    const ReportStore::File *file = store_.file(query.queryItemValue(QStringLiteral("itemId"), QUrl::FullyDecoded));
    if (!file)
        return httpReply(404, "text/plain", "no such file\n");
    // The last entry of versions is the one sent as the latest.
    return httpReply(200, "application/octet-stream", file->versions.last());
}

void ReportServer::send(QTcpSocket *socket, const QByteArray &reply)
{
    if (faults_.dripMs <= 0) {
        socket->write(reply);
        // disconnectFromHost() waits until the written bytes have been sent, unlike the abort()
        // used for a drop.
        socket->disconnectFromHost();
        return;
    }
    // The timer belongs to the socket and is deleted with it. The shared offset keeps its count
    // from one tick to the next.
    auto *timer = new QTimer(socket);
    auto offset = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, reply, offset] {
        // The tick after the last byte closes the connection: a reply of 3 bytes at 50 ms is
        // written at about 50, 100 and 150 ms and closed at 200.
        if (*offset >= reply.size() || socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(reply.mid((*offset)++, 1));
    });
    timer->start(faults_.dripMs);
}

void ReportServer::logRequest(const QByteArray &head, const QByteArray &body)
{
    if (!logging())
        return;
    const QList<QByteArray> lines = head.split('\n');
    QJsonArray headers;
    // Starts at 1 because the request line is logged apart, as method and target. Each header is
    // masked by itself, so "Cookie: a=b" is logged as "Cookie: ***".
    for (qsizetype i = 1; i < lines.size(); ++i)
        headers.append(QString::fromUtf8(maskPasswords(lines.at(i).trimmed())));
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QJsonObject entry;
    entry.insert(QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    entry.insert(QStringLiteral("method"), QString::fromLatin1(requestLine.value(0)));
    entry.insert(QStringLiteral("target"), QString::fromUtf8(maskPasswords(requestLine.value(1))));
    entry.insert(QStringLiteral("headers"), headers);
    // Masking comes before the cut. An element cut off before its closing tag would no longer
    // match, and its value would reach the log.
    entry.insert(QStringLiteral("body"), QString::fromUtf8(maskPasswords(body).left(kLoggedBody)));
    // The full size is kept, since the logged body may be cut.
    entry.insert(QStringLiteral("bodyLength"), double(body.size()));
    logEntry(entry);
}
