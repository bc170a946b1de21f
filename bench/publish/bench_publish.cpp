// Against web-sim on loopback: publishing 100 reports of 1 MB and one of
// 20 MB (reading, re-serialising, GBK, cutting into parts, escaping, posting
// and judging each answer) next to bare QTcpSocket posts of the same request
// bodies. Prints the figures (best of several runs).
//   bench_publish [reports] [megabytes-each] [megabytes-big]

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "benchfigures.h"
#include "cdesignerapp.h"
#include "cprojectdoc.h"
#include "cpublishcommands.h"
#include "gbk.h"
#include "messages.h"
#include "posthttpform.h"
#include "publishxml.h"
#include "websimlauncher.h"

namespace {

// Times f the given number of times and returns the shortest run in milliseconds. The lambdas
// passed in work on main's variables by reference, so their effects add up over the runs; runs
// must be at least 1.
template <typename F>
double bestOf(int runs, F f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// A report of about the given size: rows of text objects with entities,
// Chinese text and CR LF line breaks, as designs hold them.
QByteArray makeReport(qsizetype bytes)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<QBReport>\r\n";
    const QByteArray row = "  <O Kind=\"Text\" Left=\"120\" Top=\"360\" Text=\"A &amp; B &lt;"
        + gbk::encode(QStringLiteral("纳税人名称")).value() + "&gt;\" Font=\"宋体\"/>\r\n";
    // Adds whole rows until the size is reached, so the text ends up over the requested size by
    // less than one row plus the closing tag.
    while (text.size() < bytes)
        text += row;
    return text + "</QBReport>\r\n";
}

// The body the publish command sends for a report file.
QByteArray reportBody(const QByteArray &file, const QString &name)
{
    QByteArray bytes = gbk::encode(SerializeReportXml(file).value()).value();
    // The line breaks are replaced before the text is cut, so the parts are measured with the
    // six-byte marker in place of the two bytes of CR LF.
    bytes.replace("\r\n", "<Crlf>");
    const QList<QByteArray> parts = SplitReportText(bytes);
    // FieldCount tells how many Content fields follow, numbered from 0: three parts give
    // FieldCount 3 and Content0 to Content2.
    QList<FormField> fields{{"FieldCount", QByteArray::number(parts.size())}};
    for (qsizetype j = 0; j < parts.size(); ++j)
        fields.append({"Content" + QByteArray::number(j), parts[j]});
    fields.append({"ReportName", name.toUtf8()});
    fields.append({QByteArray("ProjectName"), QByteArray("bench")});
    fields.append({QByteArray("CategoryId"), QByteArray("1")});
    return BuildFormBody(fields);
}

// Posts one body over a connection of its own, blocking until the answer is complete, and returns
// true only if the reply body is exactly OK.
bool barePost(quint16 port, const QByteArray &body)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return false;
    // Content-Length counts the bytes of the finished body. Connection: close asks the server to
    // hang up after answering, which is what ends the read loop below.
    socket.write("POST /CreateReportFile.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                 "application/x-www-form-urlencoded\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
    socket.write(body);
    // No event loop runs during this function, so the waiting calls are what moves the buffered
    // bytes into the socket.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(60000))
            return false;
    QByteArray reply;
    // Returns false once the server has closed the connection, or after 60 seconds without new
    // data; the readAll after the loop picks up what is still buffered.
    while (socket.waitForReadyRead(60000))
        reply += socket.readAll();
    reply += socket.readAll();
    return reply.endsWith("\r\n\r\nOK");
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int reports = bench::sizeArgument(argc, argv, 100, "reports");
    const int eachMb = argc > 2 ? std::max(1, atoi(argv[2])) : 1;
    const int bigMb = argc > 3 ? std::max(1, atoi(argv[3])) : 20;

    QTemporaryDir dir;
    qputenv("TAVIMO_REGISTRY_DIR", dir.filePath(QStringLiteral("registry")).toUtf8());
    ui::ScriptedMessages messages;
    CDesignerApp designer;
    CProjectDoc project;
    project.SetName(QStringLiteral("bench"));
    QList<QByteArray> files;
    qint64 total = 0;
    // The bound is inclusive: index reports is the big file, so 100 reports make 101 files.
    for (int i = 0; i <= reports; ++i) {
        // The shift turns megabytes into bytes. Converting to qsizetype first matters from 2,048
        // MB on, where a 32-bit int would overflow.
        const QByteArray text = makeReport(qsizetype(i == reports ? bigMb : eachMb) << 20);
        const QString path = dir.filePath(QStringLiteral("r%1.qbr").arg(i));
        QFile f(path);
        // The file object ends with each pass of the loop, which flushes and closes the report
        // before anything is published.
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return 1;
        auto *r = new CReportItem;
        r->m_strName = QStringLiteral("r%1").arg(i);
        r->m_strCategoryId = QStringLiteral("1");
        r->m_strPath = path;
        project.GetReports().append(r);
        files << text;
        total += text.size();
    }
    QList<QByteArray> bodies;
    // One run only, because the lambda appends to bodies: a second run would hold each body twice
    // and double the work of the bare posts.
    const double prepare = bestOf(1, [&] {
        for (int i = 0; i < files.size(); ++i)
            bodies << reportBody(files[i], QStringLiteral("r%1").arg(i));
    });

    WebSimLauncher sim;
    if (!sim.start({QStringLiteral("--store"), QStringLiteral("/dev/null")})) {
        std::fprintf(stderr, "web-sim: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    CPublishCommands commands(&designer, &project);
    bool ok = true;
    // The call stands to the left of && so that it runs even after a failure, and one failed run
    // keeps ok false for good. The bare posts below follow the same pattern.
    const double ours = bestOf(3, [&] { ok = commands.PublishReportFiles(QStringLiteral("127.0.0.1"), sim.port(), nullptr) && ok; });
    const double bare = bestOf(3, [&] {
        for (const QByteArray &body : bodies)
            ok = barePost(sim.port(), body) && ok;
    });
    // A failed post or any message raised voids the figures, since a run cut short would look
    // fast.
    if (!ok || !messages.texts().isEmpty()) {
        std::fprintf(stderr, "a post failed: %s\n", qPrintable(messages.texts().join(QStringLiteral("; "))));
        return 1;
    }
    // Both rates are taken over the size of the report files, not of the escaped bodies, which
    // keeps them comparable: 120 MB in 3,000 ms is 40 MB/s.
    const double mb = total / 1048576.0;
    std::printf("%d reports of %d MB and one of %d MB (%.1f MB of files)\n", reports, eachMb, bigMb, mb);
    std::printf("PublishReportFiles      %9.1f ms  %7.1f MB/s\n", ours, mb / (ours / 1000));
    std::printf("bare QTcpSocket posts   %9.1f ms  %7.1f MB/s  (same bodies, prepared beforehand)\n", bare,
                mb / (bare / 1000));
    // Printed apart because the bare posts start from finished bodies, while PublishReportFiles
    // starts from the files.
    bench::printTime("  preparing the bodies (parse, serialise, GBK, parts, escaping; one thread)", prepare);
    bench::printRatio("PublishReportFiles", ours, bare);
    return 0;
}
