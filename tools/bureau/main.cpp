/*
 * Turns the command line into one running simulator. The fixture reader is built first, then the
 * server, the state, and the upload and download services that are given both the fixtures and the
 * state; RegisterBureauTransactions joins the services to the server. The fault switches are
 * gathered in one Faults value and handed over before the server listens. A refused port argument
 * ends the process with 2, a log or port that cannot be opened with 1. The objects are locals of
 * main, so they live until app.exec() returns.
 */
#include <cstdio>

#include <malloc.h>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "bureauserver.h"
#include "bureaustate.h"
#include "bureautransactions.h"
#include "downloadservice.h"
#include "fixtures.h"
#include "uploadservice.h"

// bureau-sim --port N [--log FILE] [--fixtures DIR] [--state FILE] [--page-size N] [fault switches]
// Port 0 takes a free port; the first line on standard output names the port.
int main(int argc, char *argv[])
{
    // Requests of megabytes come and go all the time: keep the heap instead of
    // handing it back to the system and faulting it in again for the next one.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    // The limit counts free bytes at the top of the heap. 512 * 1024 * 1024 is 536870912, which
    // still fits the int that mallopt takes; 2048 in place of 512 would overflow it.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    // Qt's own event loop: a connection per request makes its per-event cost count.
    qputenv("QT_NO_GLIB", "1");
    // The event dispatcher is chosen while this object is built, so QT_NO_GLIB has to be in the
    // environment by now.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated tax bureau service on a loopback port."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Loopback port (0: a free one)."),
                                  QStringLiteral("N"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Log every request to FILE."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption fixtures(QStringLiteral("fixtures"), QStringLiteral("Fixture files in DIR."),
                                      QStringLiteral("DIR"));
    const QCommandLineOption code(QStringLiteral("fault-code"),
                                  QStringLiteral("Answer with this ReturnCode and no payload."), QStringLiteral("CODE"));
    const QCommandLineOption message(QStringLiteral("fault-message"),
                                     QStringLiteral("ReturnMsg of --fault-code."), QStringLiteral("TEXT"));
    const QCommandLineOption shortReply(QStringLiteral("fault-short"),
                                        QStringLiteral("Send only the first BYTES of each answer."),
                                        QStringLiteral("BYTES"));
    const QCommandLineOption drop(QStringLiteral("fault-drop"),
                                  QStringLiteral("Close the connection instead of answering."));
    const QCommandLineOption delay(QStringLiteral("fault-delay"), QStringLiteral("Answer MS milliseconds later."),
                                   QStringLiteral("MS"));
    const QCommandLineOption after(QStringLiteral("fault-after"),
                                   QStringLiteral("Answer the first K requests without faults."), QStringLiteral("K"));
    const QCommandLineOption times(QStringLiteral("fault-times"),
                                   QStringLiteral("Fault only C requests after --fault-after."), QStringLiteral("C"));
    const QCommandLineOption replyCode(QStringLiteral("reply-code"),
                                       QStringLiteral("Answer uploads with reply code N (text: --fault-message)."),
                                       QStringLiteral("N"));
    const QCommandLineOption loseReply(QStringLiteral("fault-lose-reply"),
                                       QStringLiteral("Take the request, then close the connection unanswered."));
    const QCommandLineOption state(QStringLiteral("state"),
                                   QStringLiteral("Keep what the enterprises uploaded in FILE (appended, read at start)."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption pageSize(QStringLiteral("page-size"),
                                      QStringLiteral("Records per download page (1000)."), QStringLiteral("N"));
    parser.addOptions({port, log, fixtures, code, message, shortReply, drop, delay, after, times, replyCode, loseReply,
                       state, pageSize});
    // Ends the process itself on --help or an unknown option, so the lines below see only options
    // declared above.
    parser.process(app);

    bool ok = false;
    // An absent or unreadable number leaves ok false, while an explicit 0 passes. The upper limit
    // protects the quint16 cast further down: 65537 would wrap to port 1.
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!parser.isSet(port) || !ok || portNumber > 65535) {
        std::fprintf(stderr, "bureau-sim: --port N is required\n");
        return 2;
    }
    const Fixtures fixtureFiles(parser.value(fixtures));
    BureauServer server;
    BureauState bureauState(fixtureFiles, parser.value(state));
    UploadService uploads(fixtureFiles, bureauState);
    DownloadService downloads(fixtureFiles, bureauState,
                              parser.isSet(pageSize) ? parser.value(pageSize).toInt() : 1000);
    RegisterBureauTransactions(server, fixtureFiles, uploads, downloads);

    BureauServer::Faults faults;
    faults.returnCode = parser.value(code).toLatin1();
    faults.returnMessage = parser.value(message);
    // -1 stands for a switch not given, because 0 is a value of its own here: an answer cut to no
    // bytes at all.
    faults.shortReply = parser.isSet(shortReply) ? parser.value(shortReply).toInt() : -1;
    faults.drop = parser.isSet(drop);
    faults.delayMs = parser.value(delay).toInt();
    // Without the switch the empty text reads as 0, so faults start with the first request. By the
    // option texts, --fault-after 2 with --fault-times 3 faults requests 3, 4 and 5.
    faults.after = parser.value(after).toInt();
    faults.times = parser.isSet(times) ? parser.value(times).toInt() : -1;
    faults.replyCode = parser.value(replyCode);
    faults.loseReply = parser.isSet(loseReply);
    server.setFaults(faults);

    // The log is opened before the port, so a failure ends the run before a client could connect.
    if (parser.isSet(log) && !server.setLogFile(parser.value(log))) {
        std::fprintf(stderr, "bureau-sim: cannot open the log: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    if (!server.listen(quint16(portNumber))) {
        std::fprintf(stderr, "bureau-sim: cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    // Asks the server for the port, as portNumber is still 0 when a free one was requested.
    std::printf("bureau-sim listening on 127.0.0.1:%u\n", unsigned(server.port()));
    // Standard output into a pipe is buffered in blocks, and exec() does not return while the
    // simulator serves. Without the flush a launcher would wait in vain for this line.
    std::fflush(stdout);
    return app.exec();
}
