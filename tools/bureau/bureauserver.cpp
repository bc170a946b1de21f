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
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrames(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void BureauServer::readFrames(QTcpSocket *socket)
{
    QByteArray &buffer = pending_[socket];
    buffer += socket->readAll();
    while (buffer.size() >= 4) {
        const quint32 length = tuxwire::getU32(buffer.constData());
        if (length < 1 || length > tuxwire::kMaxFrame) {
            pending_.remove(socket);
            socket->abort();
            return;
        }
        if (quint32(buffer.size()) < 4 + length)
            return;
        const QByteArray content = buffer.mid(5, length - 1);
        const char kind = buffer.at(4);
        buffer.remove(0, 4 + length);
        if (kind == tuxwire::kJoin) {
            socket->write(frame(tuxwire::kJoin, {}));
        } else if (kind == tuxwire::kCall && !content.isEmpty()) {
            const int nameLength = static_cast<unsigned char>(content.at(0));
            handleCall(socket, content.mid(1, nameLength), content.mid(1 + nameLength));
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
    if (service != kConsole && service != kNetAgent) {
        sendReply(socket, TPENOENT, {});
        return;
    }
    const BureauRequest request{service, message};
    logRequest(request);

    const bool faulty = ++requestCount_ > faults_.after;
    if (faulty && faults_.drop) {
        pending_.remove(socket);
        socket->abort();
        return;
    }
    BureauReply reply = faulty && !faults_.returnCode.isEmpty()
        ? BureauReply::refuse(faults_.returnCode, faults_.returnMessage)
        : answer(request);
    QByteArray data = replyMessage(request, reply);
    if (faulty && faults_.shortReply >= 0)
        data.truncate(faults_.shortReply);
    if (faulty && faults_.delayMs > 0)
        QTimer::singleShot(faults_.delayMs, socket, [socket, data] { sendReply(socket, 0, data); });
    else
        sendReply(socket, 0, data);
}

BureauReply BureauServer::answer(const BureauRequest &request) const
{
    if (request.message.size() < DeptMsgHeader::Size)
        return BureauReply::refuse("9998", QStringLiteral("报文头不完整"));
    const auto handler = transactions_.constFind(request.transCode());
    if (handler == transactions_.constEnd())
        return BureauReply::refuse("9999", QStringLiteral("不支持的交易：") + QString::fromLatin1(request.transCode()));
    return (*handler)(request);
}

void BureauServer::sendReply(QTcpSocket *socket, quint32 status, const QByteArray &data)
{
    QByteArray content(4, '\0');
    tuxwire::putU32(content.data(), status);
    socket->write(frame(tuxwire::kReply, content + data));
}

void BureauServer::logRequest(const BureauRequest &request)
{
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
