/*
 * Lets one process per name hold a lock file and receive paths from later starts over a local
 * socket. HandOver and serve are the two ends of one exchange: a UTF-8 path and a newline go out,
 * "1" and a newline come back. Claim must have succeeded before Listen, which removes any socket
 * file at its path. serve is driven by signals, so the first process answers only while its event
 * loop runs.
 */
#include "singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

namespace {

// A hand-over is one path; anything longer is not one.
constexpr qint64 kMaxMessage = 64 * 1024;

// Lock and socket paths both come from here, so two starts meet only if they resolve the same
// folder.
QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

CSingleInstance::CSingleInstance(const QString &name, QObject *parent) : QObject(parent), name_(name) {}

CSingleInstance::~CSingleInstance() { StopListening(); }

QString CSingleInstance::SocketPath() const { return runtimeFolder() + u'/' + name_ + QStringLiteral(".sock"); }

QString CSingleInstance::LockPath() const { return runtimeFolder() + u'/' + name_ + QStringLiteral(".lock"); }

bool CSingleInstance::Claim()
{
    // Replacing lock_ while it is held would destroy the old object and so release the lock.
    if (lock_ && lock_->isLocked())
        return true;
    lock_ = std::make_unique<QLockFile>(LockPath());
    // A lock left by a program that died is found stale (its process is gone)
    // and taken over; a live holder keeps it however long it runs.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return true;
    lock_.reset();
    return false;
}

bool CSingleInstance::HandOver(const QString &path, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    // The timeout applies to each wait separately, not to the exchange as a whole.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The newline marks the end of the message, so an empty path still arrives as a complete line.
    socket.write(path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine().startsWith('1');
}

bool CSingleInstance::Listen()
{
    if (server_)
        return true;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left behind is a dead run's.
    QLocalServer::removeServer(SocketPath());
    if (!server_->listen(SocketPath())) {
        // Reset to null so that a later call can try again instead of returning true at the top.
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &CSingleInstance::serve);
    return true;
}

void CSingleInstance::StopListening()
{
    if (!server_)
        return;
    server_->close();
    delete server_;
    server_ = nullptr;
}

bool CSingleInstance::IsListening() const { return server_ && server_->isListening(); }

void CSingleInstance::serve()
{
    while (QLocalSocket *socket = server_ ? server_->nextPendingConnection() : nullptr) {
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            // A path can arrive in pieces; until the newline is there, wait for the next
            // readyRead, but drop a sender that exceeds the limit without one.
            if (!guard->canReadLine()) {
                if (guard->bytesAvailable() > kMaxMessage)
                    guard->abort();
                return;
            }
            const QString path = QString::fromUtf8(guard->readLine(kMaxMessage)).chopped(1);
            // One connection delivers one path: with the signal cut off, later data cannot start a
            // second hand-over, even if a handler runs its own event loop.
            guard->disconnect(this);
            emit handedOver(path);
            // A handler may have called StopListening, which deletes the server and the sockets it
            // owns; the guard is then null. Answering only after the signal keeps the second start
            // waiting until directly connected handlers have returned.
            if (guard) {
                guard->write("1\n");
                guard->flush();
                guard->disconnectFromServer();
            }
        });
    }
}
