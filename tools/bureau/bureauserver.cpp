/*
 * Turns socket input into answered requests, driven by Qt signals. readyRead leads to readFrames,
 * which takes complete frames off the socket, while a half-arrived one waits in pending_ for more
 * bytes. A call goes to handleCall, which logs it, works out the faults and lets answer() run the
 * transaction's handler; replyMessage and sendReply then wrap the result. Connections share the
 * request counter and the faults. An entry in pending_ also marks a connection as alive, so code
 * that drops one removes its entry.
 */
#include "bureauserver.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#include "atmi.h"
#include "gbk.h"
#include "tuxwire.h"

namespace {

const QByteArray kConsole = QByteArrayLiteral("CONSOLE");
const QByteArray kNetAgent = QByteArrayLiteral("NETAGENT");

QByteArray frame(char kind, const QByteArray &content)
{
    QByteArray f(5, '\0');
    // The length counts the kind byte but not its own four bytes: empty content gives length 1 and
    // five bytes on the wire.
    tuxwire::putU32(f.data(), quint32(content.size() + 1));
    f[4] = kind;
    return f + content;
}

// The reply message: the request's header with the answer's length, code and text.
QByteArray replyMessage(const BureauRequest &request, const BureauReply &reply)
{
    QByteArray header = request.message.left(DeptMsgHeader::Size);
    if (header.size() < DeptMsgHeader::Size) {
        DeptMsgHeaderValues values;
        values.sent = QDateTime::currentDateTime();
        header = ComposeDeptMsgHeader(values);
    }
    const QDateTime now = QDateTime::currentDateTime();
    SetHeaderField(header, DeptMsgHeader::SendDate, now.toString(QStringLiteral("yyyyMMdd")).toLatin1());
    SetHeaderField(header, DeptMsgHeader::SendTime, now.toString(QStringLiteral("HHmmss")).toLatin1());
    // Counts payload bytes. handleCall cuts a shortReply answer only after this, so the cut answer
    // still announces its full length.
    SetHeaderField(header, DeptMsgHeader::BodyLength, QByteArray::number(reply.payload.size()));
    SetHeaderField(header, DeptMsgHeader::ReturnCode, reply.returnCode);
    SetHeaderField(header, DeptMsgHeader::ReturnMsg, gbk::encodeLossy(reply.message));
    return header + reply.payload;
}

}  // namespace

BureauServer::BureauServer(QObject *parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &BureauServer::acceptConnections);
}

bool BureauServer::listen(quint16 port)
{
    // Port 0 lets the system choose a free port, which port() then reports.
    if (server_.listen(QHostAddress::LocalHost, port))
        return true;
    error_ = server_.errorString();
    return false;
}

bool BureauServer::setLogFile(const QString &fileName)
{
    log_.setFileName(fileName);
    if (log_.open(QIODevice::WriteOnly | QIODevice::Append))
        return true;
    error_ = log_.errorString();
    return false;
}

void BureauServer::addTransaction(const QByteArray &code, TransactionHandler handler)
{
    transactions_.insert(code, std::move(handler));
}

void BureauServer::acceptConnections()
{
    // One newConnection signal can stand for several waiting connections, so the queue is emptied
    // here.
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        pending_.insert(socket, Incoming{});
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrames(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

// Reads as much of the frame as has arrived; true once it is complete. A frame
// that breaks the framing aborts the connection (the frame's length is then 0).
bool BureauServer::readFrame(QTcpSocket *socket, Incoming &f)
{
    // Length 0 means the five leading bytes are still unread. They are taken together or not at
    // all, so a later call can resume here.
    if (f.length == 0) {
        if (socket->bytesAvailable() < 5)
            return false;
        char head[5];
        socket->read(head, 5);
        f.length = tuxwire::getU32(head);
        f.kind = head[4];
        if (f.length < 1 || f.length > tuxwire::kMaxFrame || (f.kind == tuxwire::kCall && f.length < 2)) {
            // abort() emits disconnected, whose handler removes this entry from pending_, so f
            // must not be touched after it.
            f.length = 0;
            socket->abort();
            return false;
        }
        f.haveService = f.kind != tuxwire::kCall;
        f.message = messageBuffer(qsizetype(f.length - 1));
        f.filled = 0;
    }
    if (!f.haveService) {
        // The length byte is only peeked until the whole name has arrived, so an early return
        // loses nothing.
        char nameLength = 0;
        if (!socket->peek(&nameLength, 1))
            return false;
        const qsizetype n = static_cast<unsigned char>(nameLength);
        // The frame must cover kind, length byte and name, at least 9 for a seven-byte name. This
        // keeps the message size below, length - 2 - n, from going negative.
        if (qsizetype(f.length) < 2 + n) {
            f.length = 0;
            socket->abort();
            return false;
        }
        if (socket->bytesAvailable() < 1 + n)
            return false;
        socket->read(&nameLength, 1);
        f.service = socket->read(n);
        f.haveService = true;
        f.message = messageBuffer(qsizetype(f.length) - 2 - n);
    }
    while (f.filled < f.message.size()) {
        const qint64 n = socket->read(f.message.data() + f.filled, f.message.size() - f.filled);
        if (n <= 0)
            return false;
        f.filled += n;
    }
    return true;
}

QByteArray BureauServer::messageBuffer(qsizetype size)
{
    QByteArray buffer = std::move(spare_);
    spare_ = QByteArray();
    // Resizing a buffer that another QByteArray still shares would copy it first, so a shared one
    // is passed over like one that is too small.
    if (buffer.isDetached() && buffer.capacity() >= size) {
        buffer.resize(size);
        return buffer;
    }
    return QByteArray(size, Qt::Uninitialized);
}

void BureauServer::readFrames(QTcpSocket *socket)
{
    for (;;) {
        auto pending = pending_.find(socket);
        if (pending == pending_.end())
            return;
        if (!readFrame(socket, *pending))
            return;
        const char kind = pending->kind;
        // The parts are moved out and the entry reset before handling, because handleCall may
        // remove the entry and the next frame must start from a blank one.
        const QByteArray service = std::move(pending->service);
        QByteArray message = std::move(pending->message);
        *pending = Incoming{};
        if (kind == tuxwire::kJoin) {
            socket->write(frame(tuxwire::kJoin, {}));
        } else if (kind == tuxwire::kCall) {
            handleCall(socket, service, message);
            spare_ = std::move(message);
            if (!pending_.contains(socket))
                return;  // the connection was dropped on purpose
        } else {
            pending_.remove(socket);
            socket->abort();
            return;
        }
    }
}

void BureauServer::handleCall(QTcpSocket *socket, const QByteArray &service, const QByteArray &message)
{
    // This returns before logging and counting, so a call to an unknown service leaves no log line
    // and uses up no fault.
    if (service != kConsole && service != kNetAgent) {
        sendReply(socket, TPENOENT, {});
        return;
    }
    BureauRequest request{service, message, QString(), QString()};
    logRequest(request);

    ++requestCount_;
    // The count already includes this request: with after 2 and times 3, requests 3, 4 and 5 are
    // faulty. setFaults does not reset it.
    const bool faulty =
        requestCount_ > faults_.after && (faults_.times < 0 || requestCount_ <= faults_.after + faults_.times);
    if (faulty && !faults_.replyCode.isEmpty()) {
        request.replyCode = faults_.replyCode;
        request.replyMessage = faults_.returnMessage;
    }
    // The handler runs and its changes stay, though the client sees only a closed connection;
    // drop, below, closes without running it.
    if (faulty && faults_.loseReply) {
        answer(request);
        pending_.remove(socket);
        socket->abort();
        return;
    }
    if (faulty && faults_.drop) {
        pending_.remove(socket);
        socket->abort();
        return;
    }
    BureauReply reply = faulty && !faults_.returnCode.isEmpty()
        ? BureauReply::refuse(faults_.returnCode, faults_.returnMessage)
        : answer(request);
    QByteArray data = replyMessage(request, reply);
    // sendReply computes the frame length from what is left, so the framing stays valid. A limit
    // beyond the answer's size changes nothing.
    if (faulty && faults_.shortReply >= 0)
        data.truncate(faults_.shortReply);
    // The socket is the timer's context, so deleting the connection in the meantime cancels the
    // reply.
    if (faulty && faults_.delayMs > 0)
        QTimer::singleShot(faults_.delayMs, socket, [socket, data] { sendReply(socket, 0, data); });
    else
        sendReply(socket, 0, data);
}

BureauReply BureauServer::answer(const BureauRequest &request) const
{
    // Both refusals travel in the message header under status 0, unlike an unknown service, which
    // gets an error status and no message.
    if (request.message.size() < DeptMsgHeader::Size)
        return BureauReply::refuse("9998", QStringLiteral("报文头不完整"));
    const auto handler = transactions_.constFind(request.transCode());
    if (handler == transactions_.constEnd())
        return BureauReply::refuse("9999", QStringLiteral("不支持的交易：") + QString::fromLatin1(request.transCode()));
    return (*handler)(request);
}

void BureauServer::sendReply(QTcpSocket *socket, quint32 status, const QByteArray &data)
{
    char head[9];
    // Kind and status make up the 5: ten bytes of data give length 15 and 19 bytes on the wire.
    tuxwire::putU32(head, quint32(data.size() + 5));
    head[4] = tuxwire::kReply;
    tuxwire::putU32(head + 5, status);
    socket->write(head, sizeof head);
    socket->write(data);
}

void BureauServer::logRequest(const BureauRequest &request)
{
    // handleCall logs before it applies faults, so dropped requests are recorded too.
    if (!log_.isOpen())
        return;
    QJsonObject header;
    for (const DeptMsgField &f : DeptMsgHeader::NamedFields)
        header.insert(QLatin1String(f.name), gbk::decode(request.field(f)));
    const QJsonObject entry{
        {"time", QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
        {"service", QString::fromLatin1(request.service)},
        {"transCode", QString::fromLatin1(request.transCode())},
        {"header", header},
        {"body", request.bodyText()},
    };
    log_.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    log_.flush();
}
