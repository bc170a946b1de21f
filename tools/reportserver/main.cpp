/*
 * Starts the simulated report server from its command line. It checks the port, loads the fixture
 * into a store, collects the fault switches into one Faults value, and passes both to the server
 * before it listens. Requests are served once app.exec() runs the event loop. A bad port ends the
 * program with 2, and an unreadable file or a failed start with 1.
 */
#include <csignal>
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include "reportserver.h"
#include "reportstore.h"

// report-sim --port N [--log FILE] [--fixture FILE] [fault switches]
// Port 0 takes a free port; the first line on standard output names the port.
int main(int argc, char *argv[])
{
    // A write to a connection the client has closed would otherwise end the process through
    // SIGPIPE; ignored, it is an ordinary socket error.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated report server on a loopback port."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Loopback port (0: a free one)."),
                                  QStringLiteral("N"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Log every request to FILE."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption fixture(QStringLiteral("fixture"),
                                     QStringLiteral("Users, volumes and folders from FILE."), QStringLiteral("FILE"));
    const QCommandLineOption serverError(QStringLiteral("server-error"),
                                         QStringLiteral("Answer every operation with this errorType."),
                                         QStringLiteral("TYPE"));
    const QCommandLineOption fault(QStringLiteral("fault"), QStringLiteral("Answer every operation with a Fault."));
    const QCommandLineOption status(QStringLiteral("status"), QStringLiteral("Send answers with this HTTP status."),
                                    QStringLiteral("CODE"));
    const QCommandLineOption reply(QStringLiteral("reply-file"),
                                   QStringLiteral("Answer every SOAP request with the body in FILE, as is."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption drop(QStringLiteral("drop"), QStringLiteral("Close the connection instead of answering."));
    const QCommandLineOption stall(QStringLiteral("stall"), QStringLiteral("Never answer; keep the connection."));
    const QCommandLineOption drip(QStringLiteral("drip"), QStringLiteral("Send answers one byte every MS ms."),
                                  QStringLiteral("MS"));
    const QCommandLineOption chunked(QStringLiteral("chunked"), QStringLiteral("Send bodies in chunks of N bytes."),
                                     QStringLiteral("N"));
    parser.addOptions({port, log, fixture, serverError, fault, status, reply, drop, stall, drip, chunked});
    // process() ends the program itself on --help or an unknown option, so the code below sees
    // parsed options only.
    parser.process(app);

    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    // The range check must come before the cast to quint16 further down, which would turn 70000
    // into port 4464.
    if (!parser.isSet(port) || !ok || portNumber > 65535) {
        std::fprintf(stderr, "report-sim: --port N is required\n");
        return 2;
    }
    // Without --fixture the data comes from the resource built into the program.
    QFile fixtureFile(parser.isSet(fixture) ? parser.value(fixture) : QStringLiteral(":/fixtures/reportserver.json"));
    ReportStore store;
    if (!fixtureFile.open(QIODevice::ReadOnly) || !store.load(fixtureFile.readAll())) {
        std::fprintf(stderr, "report-sim: cannot read the fixture %s\n", qPrintable(fixtureFile.fileName()));
        return 1;
    }
    ReportServer::Faults faults;
    // toInt() gives 0 for a missing or unreadable number. For the status, drip and chunk values
    // below, 0 leaves the fault off.
    faults.service.serverErrorType = parser.value(serverError).toInt();
    faults.service.fault = parser.isSet(fault);
    faults.status = parser.value(status).toInt();
    if (parser.isSet(reply)) {
        QFile file(parser.value(reply));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "report-sim: cannot read %s\n", qPrintable(file.fileName()));
            return 1;
        }
        faults.replyBody = file.readAll();
        // A flag of its own lets an empty file count as a reply body.
        faults.useReplyBody = true;
    }
    faults.drop = parser.isSet(drop);
    faults.stall = parser.isSet(stall);
    faults.dripMs = parser.value(drip).toInt();
    faults.chunkBytes = parser.value(chunked).toInt();

    ReportServer server(store);
    server.setFaults(faults);
    // value(log) is empty when --log is not given, and the server then starts without a log.
    if (!StartLoopbackServer(server, "report-sim", quint16(portNumber), parser.value(log)))
        return 1;
    return app.exec();
}
