/*
 * Tests the reply guard on its own and the SOAP proxy against a simulated report server. The
 * helpers build request objects in the proxy's gSOAP memory and wrap reply fragments in an
 * envelope; each proxy test then starts its own ReportServerLauncher, points a proxy at its
 * address and makes real calls over a local socket. Command-line arguments choose how the
 * simulator answers, and a reply file makes it send prepared XML. The tests judge the returned
 * gSOAP code, the deserialized objects, the requests the simulator recorded and, for the time
 * bounds, the clock.
 */
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "replyguard.h"
#include "reportserverlauncher.h"
#include "reportserviceproxy.h"

namespace {

const char *const kUser = "designer";
const char *const kPassword = "secret";

// Declares the prefixes qb, xsi, xsd and SOAP-ENC once on the outer element, so the fragments
// passed in can use them without declaring them again.
QByteArray envelope(const QByteArray &body)
{
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:qb=\"urn:tavimo:qbservice\">"
           "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

QByteArray loginReply(const QByteArray &fields)
{
    return envelope("<qb:loginResponse><loginReturn xsi:type=\"qb:LoginResponse\">" + fields
                    + "</loginReturn></qb:loginResponse>");
}

// A complete, successful login. Rows for refused replies build on these fields and spoil one
// thing, so the code they expect points at that one cause.
const QByteArray kGoodFields = "<error><errorType>0</errorType><errorId>0</errorId></error>"
                               "<homeFolderId>F100</homeFolderId><authId>A-1</authId>";

// A null argument leaves its element out of the message, which is how a first login goes out
// without an auth id. The strings are copied into the proxy's memory, so the header can be reused
// for later calls on the same proxy, but not on another one.
qb__Header *makeHeader(ReportServiceProxy &proxy, const char *authId, const char *volume)
{
    qb__Header *header = soap_new_qb__Header(&proxy);
    header->authId = authId ? soap_strdup(&proxy, authId) : nullptr;
    header->targetVolume = volume ? soap_strdup(&proxy, volume) : nullptr;
    return header;
}

// Returns the gSOAP code, which tells only whether a response was read. Whether the server
// accepted the login has to be seen from the result, where a wrong password leaves authId null.
int login(ReportServiceProxy &proxy, const char *authId, const char *password, qb__loginResponse &result)
{
    qb__LoginRequest *request = soap_new_qb__LoginRequest(&proxy);
    request->user = soap_strdup(&proxy, kUser);
    request->password = soap_strdup(&proxy, password);
    request->clientName = soap_strdup(&proxy, "RiraduRevidore");
    request->clientVersion = 4.0;
    // An empty string sends an empty element, whereas a null pointer would send none; the wire
    // test looks for the empty one.
    request->extraInfo = soap_strdup(&proxy, "");
    return proxy.login(makeHeader(proxy, authId, "应用"), request, result);
}

xsd__base64Binary bytesIn(ReportServiceProxy &proxy, const QByteArray &bytes)
{
    xsd__base64Binary data;
    data.__size = int(bytes.size());
    // The extra byte keeps the allocation from being zero-sized when the content is empty. It is
    // not counted in __size, so it is never sent.
    data.__ptr = static_cast<unsigned char *>(soap_malloc(&proxy, size_t(bytes.size()) + 1));
    memcpy(data.__ptr, bytes.constData(), size_t(bytes.size()));
    return data;
}

// Uploads into folder F100, the home folder that the login returns. With shared false, accessType
// stays null and its element is left out.
int upload(ReportServiceProxy &proxy, qb__Header *header, const char *name, bool replace, bool shared,
           const QByteArray &content, qb__uploadFileResponse &result)
{
    qb__NewFile *file = soap_new_qb__NewFile(&proxy);
    file->name = soap_strdup(&proxy, name);
    file->description = soap_strdup(&proxy, "");
    file->parentId = soap_strdup(&proxy, "F100");
    file->replaceExisting = replace;
    file->accessType = shared ? soap_strdup(&proxy, "Shared") : nullptr;
    qb__Attachment *attachment = soap_new_qb__Attachment(&proxy);
    attachment->contentData = bytesIn(proxy, content);
    qb__UploadFileRequest *request = soap_new_qb__UploadFileRequest(&proxy);
    request->content = attachment;
    request->newFile = file;
    return proxy.uploadFile(header, request, result);
}

// The first item of a download, as the designer reads it.
qb__FileProperty *download(ReportServiceProxy &proxy, qb__Header *header, const char *id)
{
    qb__SelectQBObjectsRequest *request = soap_new_qb__SelectQBObjectsRequest(&proxy);
    request->qbObjectType = 21;
    request->id = soap_strdup(&proxy, id);
    // This wrapper may go out of scope on return: the objects it points to belong to the proxy and
    // live as long as it does, so the returned file stays usable.
    qb__downloadFileResponse result;
    if (proxy.downloadFile(header, request, result) != SOAP_OK || !result.downloadFileReturn)
        return nullptr;
    const ArrayOf_qb_QBObject *items = result.downloadFileReturn->items;
    if (!items || items->__size < 1)
        return nullptr;
    // The array holds base-class pointers. The cast gives null when the server sent some other
    // kind of object, so the caller sees the same result as for a failed call.
    return dynamic_cast<qb__FileProperty *>(items->__ptr[0]);
}

// Any missing link, including a null file from a failed download, gives an empty array, so a test
// fails on the comparison instead of crashing. The size is passed explicitly because the content
// may hold zero bytes.
QByteArray contentOf(const qb__FileProperty *file)
{
    if (!file || !file->content || !file->content->contentData.__ptr)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(file->content->contentData.__ptr),
                      file->content->contentData.__size);
}

}  // namespace

class TestReportService : public QObject {
    Q_OBJECT
private slots:
    void replyGuard_data();
    void replyGuard();
    void loginOnTheWire();
    void operationsAgainstSimulator();
    void serverErrorArrivesAsSuccess();
    void loginReplyForms_data();
    void loginReplyForms();
    void refusedReplies_data();
    void refusedReplies();
    void copyAndResetKeepChecks();
    void boundsInTime();
    void passwordStaysOffDisk();

private:
    // Holds the prepared replies that the simulator is told to send. The tests use different file
    // names here, and a test that runs once per data row truncates its file each time.
    QTemporaryDir files_;
};

void TestReportService::replyGuard_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");
    // The header itself holds an ampersand and a DOCTYPE opening, so the accepted rows also prove
    // that header bytes are never scanned as XML.
    const QByteArray head = "HTTP/1.1 200 OK\r\nX-Note: a&b<!DOCTYPE\r\n\r\n";
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    QTest::newRow("predefined and numeric")
        << head + "<a b=\"&amp;\">&lt;&gt;&amp;&quot;&apos;&#65;&#x41;</a>" << true;
    QTest::newRow("comment and CDATA") << head + "<a><!-- <!DOCTYPE &zz; --><![CDATA[ & <!ENTITY ]]></a>" << true;
    QTest::newRow("doctype") << head + "<!DOCTYPE a><a/>" << false;
    QTest::newRow("unknown entity") << head + "<a>&zz;</a>" << false;
    // After "<a" the guard is back in its text state, so a reference between quotes is checked
    // just as it is between tags.
    QTest::newRow("unknown entity in an attribute") << head + "<a b=\"&zz;\"/>" << false;
    // No semicolon follows soon enough: after the ampersand the guard collects " chips and m", 12
    // characters, and the next one exceeds the limit and refuses the reply.
    QTest::newRow("bare ampersand") << head + "<a>fish & chips and more</a>" << false;
    // The chunks carry "<a>", "&am" and "p;</a>", of 3, 3 and 6 bytes. The reference has to be put
    // together across the framing between the last two; were the framing bytes taken as text, it
    // would not read as "amp".
    QTest::newRow("chunks split a reference") << chunked + "3\r\n<a>\r\n3\r\n&am\r\n6\r\np;</a>\r\n0\r\n\r\n" << true;
    QTest::newRow("chunks split an unknown one") << chunked + "3\r\n<a>\r\n3\r\n&zz\r\n5\r\n;</a>\r\n0\r\n\r\n" << false;
    QTest::newRow("after 100 Continue") << "HTTP/1.1 100 Continue\r\n\r\n" + head + "<!DOCTYPE a>" << false;
}

// The reply comes whole and byte by byte: the verdict must not depend on how
// it was cut.
void TestReportService::replyGuard()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    ReplyGuard whole;
    whole.feed(reply.constData(), size_t(reply.size()));
    QCOMPARE(!whole.failed(), accepted);
    ReplyGuard bytes;
    // Feeding goes on after a refusal on purpose: failed() has to stay true whatever follows.
    for (char c : reply)
        bytes.feed(&c, 1);
    QCOMPARE(!bytes.failed(), accepted);
}

void TestReportService::loginOnTheWire()
{
    ReportServerLauncher sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // The proxy keeps only the raw pointer to the address. This array therefore has to outlive
    // every call, and being declared before the proxy it is also destroyed after it.
    const QByteArray url = sim.url();
    ReportServiceProxy proxy;
    proxy.soap_endpoint = url.constData();

    qb__loginResponse first;
    QCOMPARE(login(proxy, nullptr, kPassword, first), SOAP_OK);
    QVERIFY(first.loginReturn && first.loginReturn->authId && *first.loginReturn->authId);
    QCOMPARE(QByteArray(first.loginReturn->homeFolderId), QByteArray("F100"));

    const QList<QJsonObject> requests = sim.requests();
    QCOMPARE(requests.size(), 1);
    const QJsonObject wire = requests.first();
    QCOMPARE(wire.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(wire.value("target").toString(), QStringLiteral("/DAVivIreviv/services/QBService"));
    QStringList headers;
    for (const QJsonValue &h : wire.value("headers").toArray())
        headers << h.toString();
    QVERIFY2(headers.contains("Content-Type: text/xml; charset=utf-8"), qPrintable(headers.join('|')));
    QVERIFY2(headers.contains("SOAPAction: \"\""), qPrintable(headers.join('|')));
    QVERIFY2(headers.contains("Connection: close"), qPrintable(headers.join('|')));

    const QString body = wire.value("body").toString();
    QVERIFY2(body.startsWith("<SOAP-ENV:Envelope"), qPrintable(body));
    // The auth id and the volume travel in a plain header element inside the operation, not in the
    // SOAP header block, which must be absent.
    QVERIFY(!body.contains("SOAP-ENV:Header"));
    // The header holds nothing but the volume, because the null auth id of a first login must not
    // appear even as an empty element.
    QVERIFY2(body.contains(QString::fromUtf8("<qb:login xmlns:qb=\"urn:tavimo:qbservice\">"
                                             "<header><targetVolume>应用</targetVolume></header>")),
             qPrintable(body));
    // The simulator's log masks the password, so asterisks stand here instead of the real value.
    // Version 4.0 goes out as "4", and sourceType, which login never sets, as 0.
    QVERIFY2(body.contains(QRegularExpression("<request [^>]*xsi:type=\"qb:LoginRequest\">"
                                              "<password>\\*\\*\\*</password><clientVersion>4</clientVersion>"
                                              "<user>designer</user><extraInfo></extraInfo>"
                                              "<clientName>RiraduRevidore</clientName><sourceType>0</sourceType>"
                                              "</request></qb:login>")),
             qPrintable(body));

    // A second login carries the first one's auth id; a wrong password gets none.
    const QByteArray authId = first.loginReturn->authId;
    qb__loginResponse second;
    // A rejected login is still a readable response, so the code is SOAP_OK; only the missing auth
    // id tells the caller that it failed.
    QCOMPARE(login(proxy, authId.constData(), "wrong", second), SOAP_OK);
    QVERIFY(second.loginReturn && !second.loginReturn->authId);
    // The log keeps a digest of the auth id, never the id itself.
    const QString logged = sim.requests().last().value("body").toString();
    QVERIFY(logged.contains("<header><authId>" + ReportServerLauncher::loggedAuthId(authId)
                            + QString::fromUtf8("</authId><targetVolume>应用</targetVolume></header>")));
    QVERIFY(!logged.contains(QString::fromUtf8(authId)));
}

// Runs one file through upload, new version, replacement, update and download on a single proxy.
// The steps build on each other's server state, so their order matters: the expected versions and
// contents hold only in this sequence.
void TestReportService::operationsAgainstSimulator()
{
    ReportServerLauncher sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const QByteArray url = sim.url();

    {   // the volume list, on a proxy of its own and without a login
        ReportServiceProxy fresh;
        fresh.soap_endpoint = url.constData();
        qb__GetSystemVolumeNamesRequest *request = soap_new_qb__GetSystemVolumeNamesRequest(&fresh);
        request->onlineOnly = true;
        qb__getSystemVolumeNamesResponse result;
        // Both header fields are null, so this call names neither a session nor a volume, and it
        // must still succeed.
        QCOMPARE(fresh.getSystemVolumeNames(makeHeader(fresh, nullptr, nullptr), request, result), SOAP_OK);
        QVERIFY(result.getSystemVolumeNamesReturn && result.getSystemVolumeNamesReturn->volumeNameList);
        const ArrayOf_xsd_string *names = result.getSystemVolumeNamesReturn->volumeNameList;
        QStringList list;
        for (int i = 0; i < names->__size; ++i)
            list << QString::fromUtf8(names->__ptr[i]);
        QCOMPARE(list, QStringList({"应用", "报表", "归档"}));
    }

    ReportServiceProxy proxy;
    proxy.soap_endpoint = url.constData();
    qb__loginResponse logged;
    QCOMPARE(login(proxy, nullptr, kPassword, logged), SOAP_OK);
    qb__Header *header = makeHeader(proxy, logged.loginReturn->authId, "应用");

    qb__uploadFileResponse created;
    QCOMPARE(upload(proxy, header, "月报.qbr", false, true, "v1", created), SOAP_OK);
    QVERIFY(created.uploadFileReturn && created.uploadFileReturn->returnId);
    const QByteArray id = created.uploadFileReturn->returnId;
    const QString sent = sim.requests().last().value("body").toString();
    // The empty description must arrive as an empty element, and the attachment and the new file
    // must each name their type.
    QVERIFY2(sent.contains("<accessType>Shared</accessType>") && sent.contains("<description></description>")
                 && sent.contains("<content xsi:type=\"qb:Attachment\">")
                 && sent.contains("<newFile xsi:type=\"qb:NewFile\">"),
             qPrintable(sent));

    qb__uploadFileResponse again;
    // The same name without replaceExisting keeps the id but adds a version, so the download below
    // reports version 2.
    QCOMPARE(upload(proxy, header, "月报.qbr", false, false, "v2", again), SOAP_OK);
    QCOMPARE(QByteArray(again.uploadFileReturn->returnId), id);
    qb__FileProperty *file = download(proxy, header, id);
    QVERIFY(file);
    QCOMPARE(file->version, 2);
    QCOMPARE(contentOf(file), QByteArray("v2"));
    qb__uploadFileResponse replaced;   // replaceExisting: the latest version gets the new content
    QCOMPARE(upload(proxy, header, "月报.qbr", true, false, "v2b", replaced), SOAP_OK);
    QVERIFY(sim.requests().last().value("body").toString().contains("<replaceExisting>true</replaceExisting>"));
    file = download(proxy, header, id);
    // Replacing changes the content from v2 to v2b while the version stays at 2; a plain upload
    // would have made it 3.
    QVERIFY(file && file->version == 2 && contentOf(file) == "v2b");

    // 5 MB holding every byte value comes back byte for byte.
    QByteArray big(5 * 1024 * 1024, '\0');
    // 7 and 256 share no factor, so any 256 bytes in a row take each value once: 0, 7, 14 and so
    // on, with index 37 giving 259 - 256 = 3. Base64 makes the 5 MB about a third larger, still
    // far below the default reply bound of 256 MB.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 % 256);
    qb__uploadFileResponse bigFile;
    QCOMPARE(upload(proxy, header, "big.qbr", false, false, big, bigFile), SOAP_OK);
    QVERIFY(contentOf(download(proxy, header, bigFile.uploadFileReturn->returnId)) == big);

    qb__UpdateFileRequest *update = soap_new_qb__UpdateFileRequest(&proxy);
    update->name = soap_strdup(&proxy, "月报.qbr");
    update->qbObjectType = 21;
    update->updateContent = true;
    update->content = soap_new_qb__Attachment(&proxy);
    update->content->contentData = bytesIn(proxy, "v3");
    qb__updateQBObjectResponse updated;
    QCOMPARE(proxy.updateQBObject(header, update, updated), SOAP_OK);
    QVERIFY(updated.updateQBObjectReturn && updated.updateQBObjectReturn->operateCount == 1);
    // The file-specific request type must be named on the wire, so that the server can tell which
    // kind of update it received.
    QVERIFY(sim.requests().last().value("body").toString().contains("xsi:type=\"qb:UpdateFileRequest\""));

    // Operations the designer does not call are answered with a Fault.
    qb__copyFileResponse copied;
    // Here the failure is a Fault and not an error field in a response, so the call returns a
    // nonzero code and GetFault has something to show. The download after it proves that the same
    // proxy remains usable.
    QVERIFY(proxy.copyFile(header, soap_new_qb__FileOperationRequest(&proxy), copied) != SOAP_OK);
    QVERIFY(proxy.GetFault());
    QCOMPARE(contentOf(download(proxy, header, id)), QByteArray("v3"));

    // The document address serves the same file to a logged-in caller only.
    const auto fetch = [&](const QByteArray &authId) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, sim.port());
        if (!socket.waitForConnected(5000))
            return QByteArray();
        // The volume is the percent-encoded UTF-8 form of the name that the SOAP calls send as
        // plain text.
        socket.write("GET /DAVivIreviv/qb.jsp?itemType=qbr&itemId=" + id + "&targetVolume=%E5%BA%94%E7%94%A8&authId="
                     + authId + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray reply;
        // Waiting ends when the server closes the connection, or after 5 seconds without data, so
        // the reply is gathered whole however it is split. If no connection came about, the empty
        // array makes the checks below fail.
        while (socket.waitForReadyRead(5000))
            reply += socket.readAll();
        return reply;
    };
    QVERIFY(fetch(logged.loginReturn->authId).startsWith("HTTP/1.1 200"));
    // Nothing may stand between the blank line and the end but v3, so the body is exactly the
    // content written by the last update.
    QVERIFY(fetch(logged.loginReturn->authId).endsWith("\r\n\r\nv3"));
    QVERIFY(fetch("nobody").startsWith("HTTP/1.1 403"));
}

// An error reported by the service comes inside a normal response, not as a Fault: the call
// returns SOAP_OK and the details sit in the error object. Callers have to look at errorType even
// after a successful call.
void TestReportService::serverErrorArrivesAsSuccess()
{
    ReportServerLauncher sim;
    QVERIFY2(sim.start({"--server-error", "3"}), qPrintable(sim.errorString()));
    const QByteArray url = sim.url();
    ReportServiceProxy proxy;
    proxy.soap_endpoint = url.constData();
    qb__loginResponse result;
    QCOMPARE(login(proxy, nullptr, kPassword, result), SOAP_OK);
    QVERIFY(result.loginReturn && result.loginReturn->error);
    const qb__ServerError *error = result.loginReturn->error;
    QCOMPARE(error->errorType, 3);
    QCOMPARE(error->errorId, 7003);
    QCOMPARE(QString::fromUtf8(error->errorInfo), QStringLiteral("模拟的服务器错误"));
    QCOMPARE(QByteArray(error->errorFile), QByteArray("/var/log/qbservice/error-3.log"));
}

void TestReportService::loginReplyForms_data()
{
    // Every row spells the same login result in another way. In the chunked row "F&#49;00" decodes
    // to F100 and "A&#x2D;1" to A-1, so one set of checks fits all of them.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("inline") << loginReply(kGoodFields) << QStringList();
    // Chunks of 5 bytes split the character references between chunks.
    QTest::newRow("chunked, with character references")
        << loginReply("<error><errorType>0</errorType><errorId>0</errorId></error>"
                      "<homeFolderId>F&#49;00</homeFolderId><authId>A&#x2D;1</authId><!-- & <!DOCTYPE -->")
        << QStringList{"--chunked", "5"};
    // The return value and its error object are only links here; their contents follow later in
    // the body under id0 and id1. The reader has to connect both before the call returns.
    QTest::newRow("multi-reference")
        << envelope("<qb:loginResponse><loginReturn href=\"#id0\"/></qb:loginResponse>"
                    "<multiRef id=\"id0\" SOAP-ENC:root=\"0\" xsi:type=\"qb:LoginResponse\">"
                    "<error href=\"#id1\"/><homeFolderId xsi:type=\"xsd:string\">F100</homeFolderId>"
                    "<authId xsi:type=\"xsd:string\">A-1</authId></multiRef>"
                    "<multiRef id=\"id1\" SOAP-ENC:root=\"0\" xsi:type=\"qb:ServerError\">"
                    "<errorType xsi:type=\"xsd:int\">0</errorType><errorId xsi:type=\"xsd:int\">0</errorId>"
                    "</multiRef>")
        << QStringList();
}

void TestReportService::loginReplyForms()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, arguments);
    const QString file = files_.filePath(QStringLiteral("reply.xml"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(reply);
    // Closing flushes the reply to disk before the simulator is started and can read it.
    out.close();
    ReportServerLauncher sim;
    QVERIFY2(sim.start(arguments + QStringList{"--reply-file", file}), qPrintable(sim.errorString()));
    const QByteArray url = sim.url();
    ReportServiceProxy proxy;
    proxy.soap_endpoint = url.constData();
    qb__loginResponse result;
    QCOMPARE(login(proxy, nullptr, kPassword, result), SOAP_OK);
    QVERIFY(result.loginReturn);
    QCOMPARE(QByteArray(result.loginReturn->authId), QByteArray("A-1"));
    QCOMPARE(QByteArray(result.loginReturn->homeFolderId), QByteArray("F100"));
    QVERIFY(result.loginReturn->error && result.loginReturn->error->errorType == 0);
}

void TestReportService::refusedReplies_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("reply");   // sent as is when not empty
    QTest::addColumn<QByteArray>("bound");   // a tighter limit: "bytes:N" or "items:N"
    QTest::addColumn<int>("expected");       // the call's code, which names the cause

    // Each pass opens two elements, so the 10,000 passes reach a depth of 20,000, a hundred times
    // the default nesting bound of 200. The second loop closes them in reverse order, which keeps
    // the document well formed.
    QByteArray nested;
    for (int i = 0; i < 10000; ++i)
        nested += "<item><objectParams>";
    for (int i = 0; i < 10000; ++i)
        nested += "</objectParams></item>";
    const QByteArray good = loginReply(kGoodFields);

    QTest::newRow("unknown element") << QStringList() << loginReply(kGoodFields + "<bogus>1</bogus>") << QByteArray() << SOAP_TAG_MISMATCH;
    QTest::newRow("missing errorType")
        << QStringList() << loginReply("<error><errorId>0</errorId></error><authId>A-1</authId>") << QByteArray() << SOAP_OCCURS;
    // An empty reply leaves the answer to the simulator, which here sends a Fault of its own.
    QTest::newRow("fault") << QStringList{"--fault"} << QByteArray() << QByteArray() << SOAP_SVR_FAULT;
    // A 500 is read to its end because it might hold a Fault. This one holds a normal login, so
    // the call fails with the HTTP status as its code. The next row shows that even another
    // success status, 203, is refused.
    QTest::newRow("500 with a normal body") << QStringList{"--status", "500"} << QByteArray() << QByteArray() << 500;
    QTest::newRow("203 with a normal body") << QStringList{"--status", "203"} << QByteArray() << QByteArray() << 203;
    QTest::newRow("404") << QStringList{"--status", "404"} << QByteArray() << QByteArray() << 404;
    QTest::newRow("dropped") << QStringList{"--drop"} << QByteArray() << QByteArray() << SOAP_EOF;
    QTest::newRow("truncated") << QStringList() << good.left(good.size() / 2) << QByteArray() << SOAP_SYNTAX_ERROR;
    // The envelope and the namespace are right, so the operation's element name alone gives the
    // mismatch away.
    QTest::newRow("another operation's response")
        << QStringList()
        << envelope("<qb:getSystemVolumeNamesResponse><getSystemVolumeNamesReturn "
                    "xsi:type=\"qb:GetSystemVolumeNamesResponse\"><systemName>x</systemName>"
                    "</getSystemVolumeNamesReturn></qb:getSystemVolumeNamesResponse>")
        << QByteArray() << SOAP_TAG_MISMATCH;
    QTest::newRow("doctype with entities")
        << QStringList() << "<!DOCTYPE x [<!ENTITY id \"A-1\">]>" + loginReply("<authId>&id;</authId>") << QByteArray() << SOAP_SYNTAX_ERROR;
    QTest::newRow("unknown entity") << QStringList() << loginReply("<authId>A&zz;1</authId>") << QByteArray() << SOAP_SYNTAX_ERROR;
    // Parameters hold parameters: 10,000 levels of item/objectParams, each a
    // known element, so only the nesting bound stops the reader's recursion.
    QTest::newRow("20000 nested elements")
        << QStringList()
        << loginReply("<extraParas>" + nested + "</extraParas>" + kGoodFields)
        << QByteArray() << SOAP_LEVEL;
    // One item of 200,000 characters against a bound of 100,000 bytes: receiving stops before the
    // document is complete, which shows up as an early end of input.
    QTest::newRow("over the size bound")
        << QStringList()
        << envelope("<qb:loginResponse><loginReturn xsi:type=\"qb:LoginResponse\"><groupIdList "
                    "xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[1]\"><item>"
                    + QByteArray(200000, 'x') + "</item></groupIdList></loginReturn></qb:loginResponse>")
        << QByteArray("bytes:100000") << SOAP_EOF;
    // One entry more than the bound of 100 set in this row. The array also declares its size as
    // 101, so the declared and the actual count agree.
    QByteArray groups;
    for (int i = 0; i < 101; ++i)
        groups += "<item>g</item>";
    QTest::newRow("over the item bound")
        << QStringList()
        << loginReply(kGoodFields + "<groupIdList xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[101]\">"
                      + groups + "</groupIdList>")
        << QByteArray("items:100") << SOAP_OCCURS;
    // The link points to an id that occurs nowhere in the reply, and this must fail the call
    // instead of leaving a null return value behind.
    QTest::newRow("href to no id")
        << QStringList() << envelope("<qb:loginResponse><loginReturn href=\"#nowhere\"/></qb:loginResponse>") << QByteArray() << SOAP_MISSING_ID;
}

void TestReportService::refusedReplies()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, bound);
    QFETCH(int, expected);
    if (!reply.isEmpty()) {
        const QString file = files_.filePath(QStringLiteral("refused.xml"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(reply);
        out.close();
        arguments << "--reply-file" << file;
    }
    ReportServerLauncher sim;
    QVERIFY2(sim.start(arguments), qPrintable(sim.errorString()));
    const QByteArray url = sim.url();
    ReportServiceProxy proxy;
    proxy.soap_endpoint = url.constData();
    if (!bound.isEmpty()) {
        ReportServiceLimits limits;
        // Takes the number after the colon: in "bytes:100000" the colon is at index 5, so the text
        // from index 6 on gives 100000. The other limits keep their defaults, so a row tightens
        // one bound only.
        const qulonglong n = bound.mid(bound.indexOf(':') + 1).toULongLong();
        if (bound.startsWith("bytes:"))
            limits.maxReplyBytes = n;
        else
            limits.maxItems = size_t(n);
        proxy.setLimits(limits);
    }
    qb__loginResponse result;
    const int code = login(proxy, nullptr, kPassword, result);
    QCOMPARE(code, expected);
    // The other rows fail without a Fault from the server, so its text is asked for in this case
    // alone.
    if (expected == SOAP_SVR_FAULT)
        QVERIFY(proxy.GetFault() && proxy.GetFaultString());
}

// Uses a reply with a document type declaration as the probe: if copying or resetting lost the
// guard callbacks, the call would not end with this syntax error.
void TestReportService::copyAndResetKeepChecks()
{
    const QString file = files_.filePath(QStringLiteral("doctype.xml"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write("<!DOCTYPE x [<!ENTITY id \"A-1\">]>" + loginReply("<authId>&id;</authId>"));
    out.close();
    ReportServerLauncher sim;
    QVERIFY2(sim.start({"--reply-file", file}), qPrintable(sim.errorString()));
    const QByteArray url = sim.url();
    ReportServiceProxy proxy;
    proxy.soap_endpoint = url.constData();

    // copy() hands over a new object that the caller must delete. It takes the endpoint pointer
    // along, so the copy needs no address of its own but depends on the same array.
    std::unique_ptr<ReportServiceProxy> copy(proxy.copy());
    qb__loginResponse result;
    QCOMPARE(login(*copy, nullptr, kPassword, result), SOAP_SYNTAX_ERROR);
    proxy.reset();
    // reset() clears the endpoint, and without this line the call would go to the built-in default
    // address instead of the simulator.
    proxy.soap_endpoint = url.constData();
    QCOMPARE(login(proxy, nullptr, kPassword, result), SOAP_SYNTAX_ERROR);
}

void TestReportService::boundsInTime()
{
    ReportServiceLimits limits;
    // The two bounds lie far enough apart for the elapsed time to show which one ended a call. The
    // transfer bound is passed to gSOAP in whole seconds, here exactly 4.
    limits.receiveTimeoutMs = 2000;
    limits.transferTimeoutMs = 4000;
    QElapsedTimer clock;

    {   // nobody listens: at once
        ReportServerLauncher sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // Starting and then stopping the simulator yields an address where nothing listens any
        // more. The connection is refused immediately, so the call must not wait for the connect
        // bound of 10 seconds.
        sim.stop();
        const QByteArray url = sim.url();
        ReportServiceProxy proxy;
        proxy.soap_endpoint = url.constData();
        qb__loginResponse result;
        clock.start();
        QVERIFY(login(proxy, nullptr, kPassword, result) != SOAP_OK);
        QVERIFY(clock.elapsed() < 1000);
    }
    {   // a stalled server: the receive bound
        ReportServerLauncher sim;
        QVERIFY2(sim.start({"--stall"}), qPrintable(sim.errorString()));
        const QByteArray url = sim.url();
        ReportServiceProxy proxy;
        proxy.setLimits(limits);
        proxy.soap_endpoint = url.constData();
        qb__loginResponse result;
        clock.start();
        QVERIFY(login(proxy, nullptr, kPassword, result) != SOAP_OK);
        // The upper limit stays below the 4 second transfer bound, so a pass means that the 2
        // second receive bound ended the call.
        QVERIFY2(clock.elapsed() >= 1800 && clock.elapsed() < 3900, qPrintable(QString::number(clock.elapsed())));
    }
    {   // a byte every 100 ms never trips the receive bound, but the transfer bound ends it
        ReportServerLauncher sim;
        QVERIFY2(sim.start({"--drip", "100"}), qPrintable(sim.errorString()));
        const QByteArray url = sim.url();
        ReportServiceProxy proxy;
        proxy.setLimits(limits);
        proxy.soap_endpoint = url.constData();
        qb__loginResponse result;
        clock.start();
        QVERIFY(login(proxy, nullptr, kPassword, result) != SOAP_OK);
        // Each byte restarts the 2 second wait, so lasting at least 3.8 seconds shows that the
        // receive bound did not end the call. About 40 bytes arrive in 4 seconds.
        QVERIFY2(clock.elapsed() >= 3800 && clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    }
}

void TestReportService::passwordStaysOffDisk()
{
    const QByteArray password = QStringLiteral("pw-秘密").toUtf8();
    // The fixture has to contain the password, so it lives in a directory of its own that is not
    // searched below.
    QTemporaryDir fixtureDir;
    const QString fixture = fixtureDir.filePath("fixture.json");
    QFile out(fixture);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("{\"users\":[{\"name\":\"designer\",\"password\":\"" + password
              + "\",\"homeFolderId\":\"F1\"}],\"volumes\":[],\"folders\":[]}");
    out.close();

    // Taken before anything runs, so that only files that appear during the test are searched. The
    // working directory matters because gSOAP writes its message logs there when built with
    // debugging on.
    const QStringList before = QDir::current().entryList(QDir::Files);
    ReportServerLauncher sim;
    QVERIFY2(sim.start({"--fixture", fixture}), qPrintable(sim.errorString()));
    const QByteArray url = sim.url();
    {
        // The inner scope destroys the proxy before the search, so whatever it might write is
        // finished by then.
        ReportServiceProxy proxy;
        proxy.soap_endpoint = url.constData();
        qb__loginResponse result;
        QCOMPARE(login(proxy, nullptr, password.constData(), result), SOAP_OK);
        QVERIFY(result.loginReturn && result.loginReturn->authId);
    }
    sim.stop();
    // Without a recorded request the search would prove nothing, since the password would never
    // have reached the simulator.
    QVERIFY(!sim.requests().isEmpty());

    QStringList written;
    QDirIterator simFiles(sim.folder(), QDir::Files, QDirIterator::Subdirectories);
    while (simFiles.hasNext())
        written << simFiles.next();
    for (const QString &name : QDir::current().entryList(QDir::Files))
        if (!before.contains(name))
            written << QDir::current().filePath(name);
    for (const QString &name : written) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Searches for the non-ASCII part of the password, which is unlikely to turn up in a file
        // by chance. On failure the message names the file that holds it.
        QVERIFY2(!file.readAll().contains("秘密"), qPrintable(name));
    }
}

// Runs the tests with a core application only, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReportService)
#include "tst_reportservice.moc"
