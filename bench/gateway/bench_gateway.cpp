// Time of 1,000 requests of 100 KB through SendDeptMsg to bureau-sim, next to
// plain loopback TCP round trips of the same bytes (with a connection per
// request, as every gateway call opens its own, and over one connection).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "deptmsgheader.h"
#include "perigate.h"

namespace {

constexpr int kRequests = 1000;
constexpr int kBodySize = 100 * 1024;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool readAll(int fd, char *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::recv(fd, data, length, 0);
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

// A loopback server that reads length-prefixed requests and answers each with
// replySize bytes, until the listening socket is shut down.
class EchoServer {
public:
    explicit EchoServer(size_t replySize) : reply_(replySize + 4, 'r')
    {
        const uint32_t n = htonl(uint32_t(replySize));
        std::memcpy(reply_.data(), &n, 4);
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(listener_, 64);
        socklen_t size = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &size);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~EchoServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    uint16_t port() const { return port_; }

private:
    void run()
    {
        std::vector<char> request;
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            char head[4];
            while (readAll(fd, head, 4)) {
                uint32_t n;
                std::memcpy(&n, head, 4);
                request.resize(ntohl(n));
                if (!readAll(fd, request.data(), request.size()) || !writeAll(fd, reply_.data(), reply_.size()))
                    break;
            }
            ::close(fd);
        }
    }
    std::vector<char> reply_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

int connectTo(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

bool roundTrip(int fd, const std::vector<char> &frame, std::vector<char> &reply)
{
    char head[4];
    if (!writeAll(fd, frame.data(), frame.size()) || !readAll(fd, head, 4))
        return false;
    uint32_t n;
    std::memcpy(&n, head, 4);
    reply.resize(ntohl(n));
    return readAll(fd, reply.data(), reply.size());
}

void report(const char *what, double ms)
{
    std::printf("%-48s %9.1f ms  %7.3f ms/request  %7.1f MB/s\n", what, ms, ms / kRequests,
                double(kRequests) * kBodySize / (1024.0 * 1024.0) / (ms / 1000.0));
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("TAVIMO_REGISTRY_DIR", dir.filePath("registry").toLocal8Bit());

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(BUREAU_SIM_PATH), {QStringLiteral("--port"), QStringLiteral("0")});
    QByteArray line;
    while (!line.endsWith('\n') && sim.waitForReadyRead(10000))
        line += sim.readLine();
    const int colon = line.lastIndexOf(':');
    if (!line.startsWith("bureau-sim listening") || colon < 0) {
        std::fprintf(stderr, "bureau-sim did not start\n");
        return 1;
    }
    const QByteArray address = "//127.0.0.1:" + line.mid(colon + 1).trimmed();
    QFile ini(dir.filePath(QStringLiteral("perigate.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[perigate]\r\nAreaCode=330100\r\nDefault=" + address + "\r\n");
    ini.close();
    qputenv("TAVIMO_PERIGATE_INI", ini.fileName().toLocal8Bit());

    // A connection test request padded to 100 KB with one long last field.
    QByteArray body = "3301000001~|~330100000001~|~9~|~19000101~|~0~|~0~|~20240101~|~";
    body += QByteArray(kBodySize - body.size() - 6, 'x') + "~|~~@~";

    const int32_t capacity = 5242879;
    std::vector<char> replyBuffer(size_t(2 * capacity + 2));
    std::vector<char> messageBuffer(10240);
    char *message = messageBuffer.data();
    int32_t code = 0, length = 0;
    auto send = [&] {
        return SendDeptMsg("1336411", "", "u", body.constData(), "", &code, &message, replyBuffer.data(), capacity,
                           &length) == -1;
    };
    for (int i = 0; i < 10; ++i) {
        if (!send()) {
            std::fprintf(stderr, "SendDeptMsg failed: %d %s\n", code, message);
            return 1;
        }
    }
    Clock::time_point start = Clock::now();
    for (int i = 0; i < kRequests; ++i)
        if (!send())
            return 1;
    const double gatewayMs = msSince(start);
    sim.terminate();
    sim.waitForFinished();

    // The same bytes as the client stand-in puts on the wire, answered with as many
    // bytes as the simulator's reply frame carries.
    const size_t requestSize = 2 + 7 + DeptMsgHeader::Size + size_t(body.size());
    const size_t replySize = 5 + DeptMsgHeader::Size + size_t(length);
    std::vector<char> frame(4 + requestSize, 'q');
    const uint32_t n = htonl(uint32_t(requestSize));
    std::memcpy(frame.data(), &n, 4);
    std::vector<char> reply;
    EchoServer echo(replySize);

    start = Clock::now();
    for (int i = 0; i < kRequests; ++i) {
        const int fd = connectTo(echo.port());
        const bool ok = roundTrip(fd, frame, reply);
        ::close(fd);
        if (!ok)
            return 1;
    }
    const double perConnectionMs = msSince(start);

    const int fd = connectTo(echo.port());
    start = Clock::now();
    for (int i = 0; i < kRequests; ++i)
        if (!roundTrip(fd, frame, reply))
            return 1;
    const double oneConnectionMs = msSince(start);
    ::close(fd);

    std::printf("%d requests of %d bytes, reply payload %d bytes\n", kRequests, kBodySize, length);
    report("SendDeptMsg to bureau-sim", gatewayMs);
    report("plain loopback TCP, a connection per request", perConnectionMs);
    report("plain loopback TCP, one connection", oneConnectionMs);
    return 0;
}
