// Against report-sim on loopback: a 10 MB upload through the proxy next to a
// bare HTTP POST of the same request bytes, and a strict read of 10,000 volume
// names next to the bare POST that fetches the same reply and a QXmlStreamReader
// pass over it. Prints the figures (best of several runs).
//   bench_reportservice [megabytes] [volumes]
// Without a count of volumes, a thousand per megabyte.

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "benchfigures.h"
#include "reportserverlauncher.h"
#include "reportserviceproxy.h"

namespace {

// Runs f the given number of times and returns the shortest time in milliseconds, the one least
// disturbed by other work on the machine. What f returns is dropped, so callers keep success and
// counts in captured variables.
template <typename F>
double bestOf(int runs, F f)
{
    // Larger than a real timing, so the first run always replaces it.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// The request element as the proxy would send it, serialized in its context.
template <typename Message, typename Put>
QByteArray serialize(ReportServiceProxy &proxy, Message &message, const char *tag, Put put)
{
    // gSOAP writes to this stream instead of a socket while os is set, so the envelope comes from
    // the same serializers as a real call. The order of the begin and end calls gives the nesting
    // of envelope, body and message.
    std::ostringstream out;
    proxy.os = &out;
    proxy.encodingStyle = "";
    soap_begin_send(&proxy);
    soap_envelope_begin_out(&proxy);
    soap_body_begin_out(&proxy);
    put(&proxy, &message, tag, "");
    soap_body_end_out(&proxy);
    soap_envelope_end_out(&proxy);
    soap_end_send(&proxy);
    // The stream is local to this function; a pointer left in the proxy would outlive it.
    proxy.os = nullptr;
    const std::string text = out.str();
    // This constructor copies the bytes, so the result does not depend on the local string.
    return QByteArray(text.data(), qsizetype(text.size()));
}

// A plain HTTP/1.1 POST of the body; returns the whole response.
QByteArray barePost(quint16 port, const QByteArray &body)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return QByteArray();
    // Content-Length must be the exact size of the body written next. "Connection: close" makes
    // the server end the connection after its reply, which is what ends the read loop below.
    socket.write("POST /DAVivIreviv/services/QBService HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                 "Content-Type: text/xml; charset=utf-8\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\nSOAPAction: \"\"\r\nConnection: close\r\n\r\n");
    socket.write(body);
    // write() only fills the socket's buffer. With no event loop running, these waits do the
    // sending; a wait that fails or lasts over 30 seconds ends the loop.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(30000)) {
    }
    QByteArray reply;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(30000))
        reply += socket.readAll();
    // Data can still be in the buffer once the socket has left the connected state, so the rest is
    // read after the loop.
    return reply + socket.readAll();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype megabytes = bench::sizeArgument(argc, argv, 10, "MB");
    // By default 10 MB gives 10,000 volumes. A second argument that is not a number becomes 0,
    // which leaves the list empty.
    const int volumes = argc > 2 ? QByteArray(argv[2]).toInt() : int(megabytes) * 1000;

    QTemporaryDir dir;
    QJsonArray names;
    for (int i = 0; i < volumes; ++i)
        names.append(QStringLiteral("卷%1").arg(i));
    QJsonObject fixture;
    fixture.insert("users", QJsonArray{QJsonObject{{"name", "designer"}, {"password", "secret"},
                                                   {"homeFolderId", "F100"}}});
    fixture.insert("volumes", names);
    // F100 is the user's home folder above and the parent of the uploaded file below, so the three
    // must be changed together.
    fixture.insert("folders", QJsonArray{QJsonObject{{"id", "F100"}, {"name", "设计"}, {"parentId", "0"}}});
    QFile file(dir.filePath("fixture.json"));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QJsonDocument(fixture).toJson());
    // Closing writes out what is still buffered, so the simulator finds the whole fixture when it
    // starts.
    file.close();

    ReportServerLauncher sim;
    if (!sim.start({"--fixture", file.fileName()})) {
        std::fprintf(stderr, "%s\n", qPrintable(sim.errorString()));
        return 1;
    }
    const QByteArray url = sim.url();

    ReportServiceProxy proxy;
    // The proxy keeps only the pointer. url is declared before the proxy and so outlives it; a
    // temporary here would leave the pointer dangling.
    proxy.soap_endpoint = url.constData();
    qb__LoginRequest *login = soap_new_qb__LoginRequest(&proxy);
    login->user = soap_strdup(&proxy, "designer");
    login->password = soap_strdup(&proxy, "secret");
    login->clientVersion = 4.0;
    qb__Header *header = soap_new_qb__Header(&proxy);
    qb__loginResponse logged;
    // The pointers are tested in order, because the session id is read through them right after
    // this check.
    if (proxy.login(header, login, logged) != SOAP_OK || !logged.loginReturn || !logged.loginReturn->authId) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    header->authId = logged.loginReturn->authId;

    // 10 MB upload
    QByteArray content(megabytes * 1024 * 1024, '\0');
    // Fills the upload with a pattern that repeats every 251 bytes, for example 9 * 31 % 251 = 28
    // at index 9, so the content is not one repeated byte.
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 31 % 251);
    qb__Attachment *attachment = soap_new_qb__Attachment(&proxy);
    // The attachment points into content without copying it. content must not be resized or
    // destroyed until the request has been serialized below.
    attachment->contentData.__ptr = reinterpret_cast<unsigned char *>(content.data());
    attachment->contentData.__size = int(content.size());
    qb__NewFile *newFile = soap_new_qb__NewFile(&proxy);
    newFile->name = soap_strdup(&proxy, "bench.qbr");
    newFile->parentId = soap_strdup(&proxy, "F100");
    qb__UploadFileRequest *upload = soap_new_qb__UploadFileRequest(&proxy);
    upload->content = attachment;
    upload->newFile = newFile;
    bool uploadsOk = true;
    const double uploadMs = bestOf(3, [&] {
        qb__uploadFileResponse result;
        // The call stands before the &&, so it is made in each run even after a failure, and one
        // failed run keeps the flag false.
        uploadsOk = proxy.uploadFile(header, upload, result) == SOAP_OK && uploadsOk;
    });
    qb__uploadFile uploadMessage;
    uploadMessage.header = header;
    uploadMessage.request = upload;
    // Uses the same header and request objects as the timed calls, and is done before the clock
    // starts, so the bare POST is charged for the transfer only.
    const QByteArray uploadBody = serialize(proxy, uploadMessage, "qb:uploadFile", soap_put_qb__uploadFile);
    const double uploadBareMs = bestOf(3, [&] { barePost(sim.port(), uploadBody); });

    // 10,000 volume names, read strictly on a fresh proxy each time
    bool listOk = true;
    int listed = 0;
    const double listMs = bestOf(5, [&] {
        // Creating and destroying the proxy falls inside the timed run. The result's data belongs
        // to this proxy, so only the count is carried out of the lambda.
        ReportServiceProxy fresh;
        fresh.soap_endpoint = url.constData();
        qb__GetSystemVolumeNamesRequest *request = soap_new_qb__GetSystemVolumeNamesRequest(&fresh);
        request->onlineOnly = true;
        qb__getSystemVolumeNamesResponse result;
        listOk = fresh.getSystemVolumeNames(soap_new_qb__Header(&fresh), request, result) == SOAP_OK && listOk;
        // Both levels are optional in the reply and are tested before the size is read.
        if (result.getSystemVolumeNamesReturn && result.getSystemVolumeNamesReturn->volumeNameList)
            listed = result.getSystemVolumeNamesReturn->volumeNameList->__size;
    });
    qb__GetSystemVolumeNamesRequest *listRequest = soap_new_qb__GetSystemVolumeNamesRequest(&proxy);
    listRequest->onlineOnly = true;
    qb__getSystemVolumeNames listMessage;
    // An empty header, like the one in the timed call, so both requests ask the same thing.
    listMessage.header = soap_new_qb__Header(&proxy);
    listMessage.request = listRequest;
    const QByteArray listBody =
        serialize(proxy, listMessage, "qb:getSystemVolumeNames", soap_put_qb__getSystemVolumeNames);
    QByteArray listReply;
    // Keeps the reply of the last run, which the stream reader then parses.
    const double listBareMs = bestOf(5, [&] { listReply = barePost(sim.port(), listBody); });
    // The body starts after the blank line that ends the HTTP headers, four characters past where
    // the separator was found.
    const QByteArray replyXml = listReply.mid(listReply.indexOf("\r\n\r\n") + 4);
    int streamed = 0;
    const double streamMs = bestOf(5, [&] {
        QXmlStreamReader reader(replyXml);
        int items = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("item")) {
                // Reads the text up to the closing tag, so each name is really decoded and not
                // just its start tag counted.
                reader.readElementText();
                ++items;
            }
        }
        // Malformed or cut-off XML shows up as -1 names in the report and not as a smaller count
        // that looks valid.
        streamed = reader.hasError() ? -1 : items;
    });

    std::printf("upload of %lld MB (request %.1f MB):\n", static_cast<long long>(megabytes),
                uploadBody.size() / 1048576.0);
    std::printf("  ReportServiceProxy::uploadFile      %9.1f ms%s\n", uploadMs, uploadsOk ? "" : "  (FAILED)");
    std::printf("  bare HTTP POST of the same bytes    %9.1f ms\n", uploadBareMs);
    std::printf("volume list of %d names (reply %.2f MB):\n", volumes, replyXml.size() / 1048576.0);
    std::printf("  strict getSystemVolumeNames          %9.1f ms, %d names%s\n", listMs, listed,
                listOk ? "" : "  (FAILED)");
    std::printf("  bare HTTP POST fetching the reply    %9.1f ms\n", listBareMs);
    std::printf("  QXmlStreamReader pass over the reply %9.1f ms, %d names\n", streamMs, streamed);
    bench::printRatio("uploadFile, against a bare POST", uploadMs, uploadBareMs);
    // The proxy call both fetches and parses the reply, so its baseline is the sum of the bare
    // POST and the stream pass.
    bench::printRatio("getSystemVolumeNames, against a bare POST and a stream read", listMs, listBareMs + streamMs);
    // Only the proxy calls decide the exit code; one failed upload or list run is enough for 1.
    return uploadsOk && listOk ? 0 : 1;
}
