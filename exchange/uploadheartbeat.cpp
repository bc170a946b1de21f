#include "uploadheartbeat.h"

#include <QDeadlineTimer>

#include "datamodule.h"
#include "exchangesettings.h"
#include "manualresetevent.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "publicfunctions.h"

TGXSCZT::TGXSCZT(ManualResetEvent &stopEvent, TMySQLServer *like, QObject *parent)
    : QThread(parent), stopEvent_(stopEvent)
{
    // The address is copied here, on the window's thread: the thread itself
    // reads no connection of the main thread.
    if (!like && DM)
        like = &DM->mysqlsrvrxc;
    address_ = GetLocalIP();
    if (like) {
        host_ = like->Host;
        port_ = like->Port;
        user_ = like->UserName;
        password_ = like->Password;
        database_ = like->DatabaseName;
        options_ = like->Options;
    }
}

TGXSCZT::~TGXSCZT()
{
    if (isRunning())
        StopAndWait();
}

void TGXSCZT::StopAndWait()
{
    requestInterruption();
    stopEvent_.SetEvent();
    wait();
}

bool TGXSCZT::write(TMySQLServer &server, bool release)
{
    try {
        if (!server.Connected())
            server.Connect();
        TMySQLQuery query(&server);
        if (release)
            ReleaseUploadRight(query, address_);
        else
            RefreshUploadRight(query, address_);
        return true;
    } catch (const std::exception &) {
        server.Disconnect();  // the next write connects again
        return false;
    }
}

void TGXSCZT::run()
{
    stopFlag_ = false;
    TMySQLServer server;
    server.Host = host_;
    server.Port = port_;
    server.UserName = user_;
    server.Password = password_;
    server.DatabaseName = database_;
    server.Options = options_;
    // Only the lock row is written: a host that does not answer within
    // seconds is tried again at the next beat.
    for (int *limit : {&server.Options.connectTimeout, &server.Options.netReadTimeout, &server.Options.netWriteTimeout})
        if (*limit <= 0 || *limit > kNetworkBoundSeconds)
            *limit = kNetworkBoundSeconds;
    QDeadlineTimer releaseBound;

    if (!BeatOnEveryWake && write(server, false))  // errors are ignored: the next beat tries again
        ++refreshes_;
    for (;;) {
        stopEvent_.WaitFor(IntervalMs);
        if (BeatOnEveryWake && write(server, false))
            ++refreshes_;
        if (stopFlag_) {
            if (!ReleaseOnStop)
                break;
            if (releaseBound.hasExpired()) {
                qWarning("exchange lock not freed: the database server did not answer within %d ms; "
                         "it is free again once it has gone stale",
                         kReleaseBoundMs);
                break;
            }
            ++releaseAttempts_;
            if (write(server, true)) {
                released_ = true;
                break;
            }
            if (releaseAttempts_ >= kReleaseAttempts)
                break;
            continue;  // the event stays set: the next try comes at once
        }
        if (isInterruptionRequested()) {
            stopFlag_ = true;
            releaseBound.setRemainingTime(kReleaseBoundMs);
            continue;
        }
        if (!BeatOnEveryWake && write(server, false))
            ++refreshes_;
    }
    server.Disconnect();
}
