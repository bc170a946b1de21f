/*
 * Turns the command line into a running simulator: it reads the options, then the optional account
 * fixture, then the fault settings, and hands them to one WebModule before the server starts, so
 * that the first request already meets the full configuration. After that the Qt event loop does
 * the work until the program ends. Exit code 2 stands for wrong usage, 1 for a fixture, store or
 * server that could not be set up.
 */
#include <csignal>
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "webmodule.h"

// web-sim --port N [--log FILE] [--store FILE] [--fixture FILE] [fault switches]
// Port 0 takes a free port; the first line on standard output names the port.
// Without --store, uploads go to "uploads.jsonl" beside the log.
int main(int argc, char *argv[])
{
    // Writing to a connection the client has closed would otherwise end the process through
    // SIGPIPE; ignored, it becomes an ordinary write error.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated report publishing web module and statistics pages on a loopback port."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Loopback port (0: a free one)."),
                                  QStringLiteral("N"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Log every request to FILE."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption storeFile(QStringLiteral("store"), QStringLiteral("Keep every upload in FILE."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption fixture(QStringLiteral("fixture"),
                                     QStringLiteral("Accounts, users and roles from FILE (JSON: accounts {name: "
                                                    "password}, users, roles)."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption status(QStringLiteral("status"), QStringLiteral("Send answers with this HTTP status."),
                                    QStringLiteral("CODE"));
    const QCommandLineOption chunked(QStringLiteral("chunked"), QStringLiteral("Send bodies in chunks of N bytes."),
                                     QStringLiteral("N"));
    const QCommandLineOption extra(QStringLiteral("extra"),
                                   QStringLiteral("Send N bytes beyond the stated Content-Length."), QStringLiteral("N"));
    const QCommandLineOption shortBody(QStringLiteral("short"),
                                       QStringLiteral("State N bytes more than the answer holds."), QStringLiteral("N"));
    const QCommandLineOption drop(QStringLiteral("drop"), QStringLiteral("Close the connection instead of answering."));
    const QCommandLineOption stall(QStringLiteral("stall"), QStringLiteral("Never answer; keep the connection."));
    const QCommandLineOption refuse(QStringLiteral("refuse-report"),
                                    QStringLiteral("Answer the N-th report post (from 1) with ERR."), QStringLiteral("N"));
    const QCommandLineOption answer(QStringLiteral("answer"),
                                    QStringLiteral("Answer every post of ACTION with TEXT (repeatable)."),
                                    QStringLiteral("ACTION=TEXT"));
    parser.addOptions({port, log, storeFile, fixture, status, chunked, extra, shortBody, drop, stall, refuse, answer});
    // For --help and for unknown options process() ends the program itself, so the code below sees
    // only options that parsed.
    parser.process(app);

    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    // The port must be given even when any will do: 0 passes, while a missing value, text or 65536
    // is refused.
    if (!parser.isSet(port) || !ok || portNumber > 65535) {
        std::fprintf(stderr, "web-sim: --port N is required\n");
        return 2;
    }
    WebModule::Fixture accounts;
    if (parser.isSet(fixture)) {
        QFile file(parser.value(fixture));
        // A file that cannot be opened, malformed JSON and an empty object all end up as an empty
        // root and share one error message.
        const QJsonObject root =
            file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
        if (root.isEmpty()) {
            std::fprintf(stderr, "web-sim: cannot read the fixture %s\n", qPrintable(file.fileName()));
            return 1;
        }
        // Each key is an account name and its value the password. A missing "accounts" object adds
        // none, and a value that is no string becomes an empty password.
        const QJsonObject list = root.value(QStringLiteral("accounts")).toObject();
        for (auto it = list.begin(); it != list.end(); ++it)
            accounts.accounts.insert(it.key(), it.value().toString());
        accounts.users = root.value(QStringLiteral("users")).toString();
        accounts.roles = root.value(QStringLiteral("roles")).toString();
    }
    WebModule::Faults faults;
    // toInt() gives 0 for an option that is absent or not a number, without an error message; this
    // holds for all the numeric fault switches.
    faults.status = parser.value(status).toInt();
    faults.chunkBytes = parser.value(chunked).toInt();
    faults.extraBytes = parser.value(extra).toInt();
    faults.shortBytes = parser.value(shortBody).toInt();
    faults.drop = parser.isSet(drop);
    faults.stall = parser.isSet(stall);
    faults.refuseReport = parser.value(refuse).toInt();
    for (const QString &a : parser.values(answer)) {
        const qsizetype eq = a.indexOf(u'=');
        // Refuses both a missing "=" and an empty action. Only the first "=" splits, so "a=b=c"
        // sets the answer "b=c" for action "a", and "a=" sets an empty answer.
        if (eq <= 0) {
            std::fprintf(stderr, "web-sim: --answer ACTION=TEXT\n");
            return 2;
        }
        faults.answers.insert(a.left(eq).toLatin1(), a.mid(eq + 1).toUtf8());
    }

    WebModule module(accounts);
    module.setFaults(faults);
    QString store = parser.value(storeFile);
    // With --log /tmp/run/web.log the uploads go to /tmp/run/uploads.jsonl. With neither --store
    // nor --log, no store file is set.
    if (store.isEmpty() && parser.isSet(log))
        store = QFileInfo(parser.value(log)).dir().filePath(QStringLiteral("uploads.jsonl"));
    if (!store.isEmpty() && !module.setStoreFile(store)) {
        std::fprintf(stderr, "web-sim: cannot open the store: %s\n", qPrintable(module.errorString()));
        return 1;
    }
    // The range check on the port above makes the narrowing to quint16 lossless. Without --log the
    // last argument is an empty string.
    if (!StartLoopbackServer(module, "web-sim", quint16(portNumber), parser.value(log)))
        return 1;
    // module is a local of main, so it stays alive for as long as the event loop delivers its
    // connections.
    return app.exec();
}
