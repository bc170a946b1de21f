// Time of requests of 100 KB through SendDeptMsg, next to plain loopback TCP
// round trips of the same bytes (with a connection per request, as every gateway
// call opens its own, and over one connection). The library's own share is
// measured against a bare peer that speaks the client's frames and answers at
// once; the simulator's share is what bureau-sim adds to that.
//
// The four ways take turns in short rounds, so that a busy machine slows them
// alike, and each figure is the median of its rounds, so that a round slowed by
// another program does not move it.
#include <algorithm>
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

#include "benchfigures.h"
#include "deptmsgheader.h"
#include "perigate.h"
#include "tuxwire.h"

namespace {

constexpr int kRounds = 200;
constexpr int kPerRound = 10;
int kBodySize = 100 * 1024;  // the size

using bench::Clock;
using bench::median;
using bench::msSince;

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

// A loopback peer that speaks the client stand-in's frames: it answers a join
// and answers every call with the same reply bytes, without looking at them.
class WirePeer {
public:
    explicit WirePeer(const std::vector<char> &answer) : reply_(9 + answer.size())
    {
        tuxwire::putU32(reply_.data(), uint32_t(5 + answer.size()));
        reply_[4] = tuxwire::kReply;
        tuxwire::putU32(reply_.data() + 5, 0);
        std::memcpy(reply_.data() + 9, answer.data(), answer.size());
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
    ~WirePeer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    uint16_t port() const { return port_; }

private:
    void run()
    {
        std::vector<char> frame;
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            char head[4];
            while (readAll(fd, head, 4)) {
                const size_t length = tuxwire::getU32(head);
                if (frame.size() < length)
                    frame.resize(length);
                if (length == 0 || !readAll(fd, frame.data(), length))
                    break;
                const bool ok = frame[0] == tuxwire::kJoin ? writeAll(fd, "\0\0\0\1I", 5)
                                                           : writeAll(fd, reply_.data(), reply_.size());
                if (!ok)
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

void report(const char *what, double ms, double baselineMs)
{
    std::printf("%-52s %8.3f ms/request  %7.1f MB/s  %5.2fx\n", what, ms,
                kBodySize / (1024.0 * 1024.0) / (ms / 1000.0), ms / baselineMs);
}

// The simulator on the "TC" line, the bare peer on the "CNC" line.
bool writeIni(const QString &fileName, uint16_t simPort, uint16_t peerPort)
{
    QFile ini(fileName);
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("[perigate]\r\nAreaCode=330100\r\nTC=//127.0.0.1:" + QByteArray::number(simPort)
              + "\r\nCNC=//127.0.0.1:" + QByteArray::number(peerPort) + "\r\n");
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    kBodySize = bench::sizeArgument(argc, argv, kBodySize / 1024, "KB per request", 1) * 1024;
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
    const uint16_t simPort = uint16_t(line.mid(colon + 1).trimmed().toUInt());
    const QString iniFile = dir.filePath(QStringLiteral("perigate.ini"));
    if (!writeIni(iniFile, simPort, 0))
        return 1;
    qputenv("TAVIMO_PERIGATE_INI", iniFile.toLocal8Bit());

    // A connection test request padded to 100 KB with one long last field.
    QByteArray body = "3301000001~|~330100000001~|~9~|~19000101~|~0~|~0~|~20240101~|~";
    body += QByteArray(kBodySize - body.size() - 6, 'x') + "~|~~@~";

    const int32_t capacity = 5242879;
    std::vector<char> replyBuffer(size_t(2 * capacity + 2));
    std::vector<char> messageBuffer(10240);
    char *message = messageBuffer.data();
    int32_t code = 0, length = 0;
    auto send = [&](const char *line) {
        return SendDeptMsg("1336411", "", "u", body.constData(), line, &code, &message, replyBuffer.data(), capacity,
                           &length) == -1;
    };
    if (!send("TC")) {
        std::fprintf(stderr, "SendDeptMsg failed: %d %s\n", code, message);
        return 1;
    }

    // The library alone: the same call to a peer that answers the simulator's reply
    // bytes at once.
    std::vector<char> answer(size_t(DeptMsgHeader::Size), ' ');
    std::memcpy(answer.data() + DeptMsgHeader::ReturnCode.offset, "0000", 4);
    answer.insert(answer.end(), replyBuffer.data(), replyBuffer.data() + length);
    WirePeer peer(answer);
    if (!writeIni(iniFile, simPort, peer.port()))
        return 1;

    // The same bytes as the client stand-in puts on the wire, answered with as many
    // bytes as the simulator's reply frame carries.
    const size_t requestSize = 2 + 7 + DeptMsgHeader::Size + size_t(body.size());
    const size_t replySize = 5 + DeptMsgHeader::Size + size_t(length);
    std::vector<char> frame(4 + requestSize, 'q');
    const uint32_t n = htonl(uint32_t(requestSize));
    std::memcpy(frame.data(), &n, 4);
    std::vector<char> reply;
    EchoServer echo(replySize);

    std::vector<double> gatewayMs, libraryMs, perConnectionMs, oneConnectionMs;
    auto timeRound = [](std::vector<double> &times, auto &&one) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kPerRound; ++i)
            if (!one())
                return false;
        times.push_back(msSince(start) / kPerRound);
        return true;
    };
    auto perConnection = [&] {
        const int own = connectTo(echo.port());
        const bool ok = roundTrip(own, frame, reply);
        ::close(own);
        return ok;
    };
    // The first round of each way warms it up and is not counted.
    for (int round = 0; round <= kRounds; ++round) {
        bool ok = timeRound(gatewayMs, [&] { return send("TC"); })
            && timeRound(libraryMs, [&] { return send("CNC"); }) && timeRound(perConnectionMs, perConnection);
        // The echo server serves one connection at a time: this one is opened last.
        const int fd = connectTo(echo.port());
        ok = ok && timeRound(oneConnectionMs, [&] { return roundTrip(fd, frame, reply); });
        ::close(fd);
        if (!ok) {
            std::fprintf(stderr, "a request failed: %d %s\n", code, message);
            return 1;
        }
        if (round == 0) {
            gatewayMs.clear();
            libraryMs.clear();
            perConnectionMs.clear();
            oneConnectionMs.clear();
        }
    }
    sim.terminate();
    sim.waitForFinished();

    const double gateway = median(gatewayMs), library = median(libraryMs);
    const double tcp = median(perConnectionMs), oneConnection = median(oneConnectionMs);
    std::printf("%d rounds of %d requests of %d bytes each way, reply payload %d bytes; median of the rounds; last "
                "column: times plain TCP with a connection per request\n",
                kRounds, kPerRound, kBodySize, length);
    report("SendDeptMsg to bureau-sim (whole round trip)", gateway, tcp);
    report("SendDeptMsg to a bare peer (the library's own share)", library, tcp);
    bench::printRatio("SendDeptMsg to bureau-sim, against plain TCP", gateway, tcp);
    bench::printRatio("SendDeptMsg to a bare peer, against plain TCP", library, tcp);
    report("  the simulator's share (difference)", gateway - library, tcp);
    report("plain loopback TCP, a connection per request", tcp, tcp);
    report("plain loopback TCP, one connection", oneConnection, tcp);
    return 0;
}
