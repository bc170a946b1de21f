#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

// One running designer per user and program name. The first start holds a lock
// file for its whole run; its main frame, once it exists, listens on a local
// socket of the same name. A second start finds the lock taken, connects to
// that socket, hands over its document path (possibly empty: then the first
// only comes to the front) and waits until the first has handled it.
//
// Both live in the user's runtime folder ($XDG_RUNTIME_DIR, private to the
// user), and the socket accepts only the same user, so no other account can
// make the designer open anything.
class CSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit CSingleInstance(const QString &name, QObject *parent = nullptr);
    ~CSingleInstance() override;

    // Takes the lock; false when another start of the program holds it.
    bool Claim();

    // Second start: hands path to the running instance and waits for its
    // answer. False when no running instance listens (its frame does not exist
    // yet) or it did not answer within timeoutMs.
    bool HandOver(const QString &path, int timeoutMs = 30000) const;

    // First start: listen for hand-overs (the frame calls it once it exists)
    // and stop listening (when it is destroyed).
    bool Listen();
    void StopListening();
    bool IsListening() const;

    QString SocketPath() const;
    QString LockPath() const;

signals:
    // A second start asked to be served; path is as it was handed over.
    void handedOver(const QString &path);

private:
    void serve();

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
};
