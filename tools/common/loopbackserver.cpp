/*
 * Gives the simulators their loopback listener, their JSON line log and a common start.
 * StartLoopbackServer() opens the log before it listens, so a bad log path fails before the port
 * is taken.
 */
#include "loopbackserver.h"

#include <cstdio>

#include <QJsonDocument>

bool LoopbackServer::listen(quint16 port)
{
    if (server_.listen(QHostAddress::LocalHost, port))
        return true;
    error_ = server_.errorString();
    return false;
}

bool LoopbackServer::setLogFile(const QString &fileName) { return openAppend(log_, fileName); }

bool LoopbackServer::openAppend(QFile &file, const QString &fileName)
{
    file.setFileName(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        return true;
    error_ = file.errorString();
    return false;
}

void LoopbackServer::appendJsonLine(QFile &file, const QJsonObject &entry)
{
    if (!file.isOpen())
        return;
    file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    // The flush lets a reader follow the log while the simulator runs.
    file.flush();
}

bool StartLoopbackServer(LoopbackServer &server, const char *name, quint16 port, const QString &logFile)
{
    if (!logFile.isEmpty() && !server.setLogFile(logFile)) {
        std::fprintf(stderr, "%s: cannot open the log: %s\n", name, qPrintable(server.errorString()));
        return false;
    }
    if (!server.listen(port)) {
        std::fprintf(stderr, "%s: cannot listen: %s\n", name, qPrintable(server.errorString()));
        return false;
    }
    // Printed after listen(), so a start with port 0 shows the port really taken.
    std::printf("%s listening on 127.0.0.1:%u\n", name, unsigned(server.port()));
    // Output to a pipe is buffered, and without the flush a waiting launcher would not see the
    // line.
    std::fflush(stdout);
    return true;
}
