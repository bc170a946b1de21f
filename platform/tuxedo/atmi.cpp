#include "atmi.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "tuxwire.h"

namespace {

using Clock = std::chrono::steady_clock;

thread_local int lastError = 0;

int fail(int error)
{
    lastError = error;
    return -1;
}

// The joined connection of this process; calls are made one at a time.
std::mutex connectionMutex;
int connectionFd = -1;
// The join greeting went out and the server's answer to it is still unread: it is
// read just before the answer of the first call (or by tpterm), so joining costs
// no round trip of its own.
bool joinPending = false;

void disconnect()
{
    if (connectionFd >= 0)
        ::close(connectionFd);
    connectionFd = -1;
    joinPending = false;
}

// A typed buffer carries its size and type in front of the bytes the caller sees,
// so tpcall can tell whether an answer fits and grow the buffer when it does not.
constexpr std::uint32_t kBufferMagic = 0x54555842u;
struct alignas(16) BufferHeader {
    std::uint32_t magic;
    char type[12];
    long size;      // what the caller asked for
    long capacity;  // what the memory holds
};

BufferHeader *headerOf(char *data)
{
    if (!data)
        return nullptr;
    BufferHeader *header = reinterpret_cast<BufferHeader *>(data) - 1;
    return header->magic == kBufferMagic ? header : nullptr;
}

char *dataOf(BufferHeader *header)
{
    return reinterpret_cast<char *>(header + 1);
}

// Freed buffers are kept for the next calls, as every call allocates its request
// and reply buffers anew: handing the heap back and taking it again would fault
// in fresh pages for every request.
constexpr int kKeptBuffers = 2;
constexpr long kLargestKept = 64L * 1024 * 1024;
std::mutex keptMutex;
// Handed back when the library is unloaded or the program ends.
struct KeptBuffers {
    BufferHeader *slots[kKeptBuffers] = {};
    ~KeptBuffers()
    {
        for (BufferHeader *kept : slots)
            std::free(kept);
    }
    BufferHeader **begin() { return slots; }
    BufferHeader **end() { return slots + kKeptBuffers; }
    BufferHeader *&operator[](int i) { return slots[i]; }
} keptBuffers;

// The smallest kept buffer that holds size bytes, taken out of the cache.
BufferHeader *takeKept(long size)
{
    std::lock_guard lock(keptMutex);
    BufferHeader **best = nullptr;
    for (BufferHeader *&kept : keptBuffers)
        if (kept && kept->capacity >= size && (!best || kept->capacity < (*best)->capacity))
            best = &kept;
    if (!best)
        return nullptr;
    BufferHeader *header = *best;
    *best = nullptr;
    return header;
}

void keepOrFree(BufferHeader *header)
{
    header->magic = 0;
    if (header->capacity <= kLargestKept) {
        std::lock_guard lock(keptMutex);
        // An empty place, else the place of the smallest kept buffer when this one is larger.
        BufferHeader **place = &keptBuffers[0];
        for (BufferHeader *&kept : keptBuffers) {
            if (!kept) {
                place = &kept;
                break;
            }
            if (kept->capacity < (*place)->capacity)
                place = &kept;
        }
        if (!*place || (*place)->capacity < header->capacity)
            std::swap(*place, header);
    }
    std::free(header);
}

// Grows a typed buffer to hold size bytes; the buffer may move. Null when memory runs out
// (the old buffer then stays valid).
char *growBuffer(char *data, long size)
{
    BufferHeader *header = headerOf(data);
    if (header->capacity >= size) {
        header->size = std::max(header->size, size);
        return data;
    }
    auto *grown = static_cast<BufferHeader *>(std::realloc(header, sizeof(BufferHeader) + std::size_t(size)));
    if (!grown)
        return nullptr;
    grown->size = size;
    grown->capacity = size;
    return dataOf(grown);
}

// How long a call may wait for the server before it gives up with TPETIME, so that a
// server that never answers cannot hang the program.
Clock::time_point deadline()
{
    double seconds = 60;
    if (const char *text = std::getenv("TAVIMO_BLOCKTIME")) {
        char *end = nullptr;
        const double value = std::strtod(text, &end);
        if (end != text && *end == '\0' && value > 0)
            seconds = value;
    }
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

enum class Io { Ok, Closed, Timeout, Error };

Io waitFor(int fd, short events, Clock::time_point until)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return Io::Timeout;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, int(std::min<long long>(left + 1, 1000 * 60 * 60)));
        if (r > 0)
            return Io::Ok;
        if (r < 0 && errno != EINTR)
            return Io::Error;
    }
}

Io sendAll(int fd, const char *data, std::size_t length, Clock::time_point until)
{
    while (length > 0) {
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            length -= std::size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (const Io r = waitFor(fd, POLLOUT, until); r != Io::Ok)
                return r;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return Io::Error;
        }
    }
    return Io::Ok;
}

// Sends the pieces in order without joining them first, so a large request is
// never copied on its way to the socket.
Io sendAll(int fd, iovec *pieces, int count, Clock::time_point until)
{
    while (count > 0) {
        if (pieces->iov_len == 0) {
            ++pieces;
            --count;
            continue;
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = std::size_t(count);
        const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n > 0) {
            std::size_t sent = std::size_t(n);
            while (count > 0 && sent >= pieces->iov_len) {
                sent -= pieces->iov_len;
                ++pieces;
                --count;
            }
            if (count > 0) {
                pieces->iov_base = static_cast<char *>(pieces->iov_base) + sent;
                pieces->iov_len -= sent;
            }
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (const Io r = waitFor(fd, POLLOUT, until); r != Io::Ok)
                return r;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return Io::Error;
        }
    }
    return Io::Ok;
}

// An answer just asked for has not arrived yet: waiting first spares a read
// that would only say so.
Io receiveAll(int fd, char *data, std::size_t length, Clock::time_point until, bool waitFirst = false)
{
    if (waitFirst)
        if (const Io r = waitFor(fd, POLLIN, until); r != Io::Ok)
            return r;
    while (length > 0) {
        const ssize_t n = ::recv(fd, data, length, 0);
        if (n > 0) {
            data += n;
            length -= std::size_t(n);
        } else if (n == 0) {
            return Io::Closed;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (const Io r = waitFor(fd, POLLIN, until); r != Io::Ok)
                return r;
        } else if (errno != EINTR) {
            return Io::Error;
        }
    }
    return Io::Ok;
}

int ioError(Io r)
{
    return r == Io::Timeout ? TPETIME : TPESYSTEM;
}

// "//host:port" split into its parts; false when the text is not of that form.
bool parseAddress(const char *text, std::string &host, std::string &port)
{
    if (!text || std::strncmp(text, "//", 2) != 0)
        return false;
    const std::string rest(text + 2);
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size())
        return false;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    char *end = nullptr;
    const long number = std::strtol(port.c_str(), &end, 10);
    return *end == '\0' && number > 0 && number < 65536;
}

int connectTo(const std::string &host, const std::string &port, Clock::time_point until)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = list; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        bool connected = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS && waitFor(fd, POLLOUT, until) == Io::Ok) {
            int error = 0;
            socklen_t size = sizeof error;
            connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        if (!connected) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(list);
    if (fd >= 0) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

bool sendGreeting(int fd, Clock::time_point until)
{
    const std::size_t greeting = sizeof tuxwire::kJoinGreeting - 1;
    char frame[4 + 1 + sizeof tuxwire::kJoinGreeting];
    tuxwire::putU32(frame, std::uint32_t(1 + greeting));
    frame[4] = tuxwire::kJoin;
    std::memcpy(frame + 5, tuxwire::kJoinGreeting, greeting);
    return sendAll(fd, frame, 5 + greeting, until) == Io::Ok;
}

// Reads the server's answer to the join greeting.
Io receiveJoinAnswer(int fd, Clock::time_point until)
{
    char answer[5];
    const Io r = receiveAll(fd, answer, sizeof answer, until, true);
    if (r != Io::Ok)
        return r;
    return tuxwire::getU32(answer) == 1 && answer[4] == tuxwire::kJoin ? Io::Ok : Io::Error;
}

}  // namespace

extern "C" {

int tuxputenv(const char *entry)
{
    const char *equals = entry ? std::strchr(entry, '=') : nullptr;
    if (!equals || equals == entry)
        return -1;
    const std::string name(entry, equals);
    return ::setenv(name.c_str(), equals + 1, 1) == 0 ? 0 : -1;
}

int tpinit(TPINIT *)
{
    std::lock_guard lock(connectionMutex);
    if (connectionFd >= 0)
        return 0;
    std::string host, port;
    if (!parseAddress(std::getenv("WSNADDR"), host, port))
        return fail(TPEINVAL);
    const Clock::time_point until = deadline();
    const int fd = connectTo(host, port, until);
    if (fd < 0)
        return fail(TPESYSTEM);
    if (!sendGreeting(fd, until)) {
        ::close(fd);
        return fail(TPESYSTEM);
    }
    connectionFd = fd;
    joinPending = true;
    return 0;
}

int tpterm(void)
{
    std::lock_guard lock(connectionMutex);
    // A join no call has confirmed yet is confirmed now, so that joining and
    // leaving at once still tells whether the server took the join.
    const bool confirmed = !joinPending || receiveJoinAnswer(connectionFd, deadline()) == Io::Ok;
    disconnect();
    return confirmed ? 0 : fail(TPESYSTEM);
}

char *tpalloc(const char *type, const char *, long size)
{
    if (!type || size < 0) {
        fail(TPEINVAL);
        return nullptr;
    }
    if (std::strcmp(type, "CARRAY") != 0 && std::strcmp(type, "STRING") != 0) {
        fail(TPENOENT);
        return nullptr;
    }
    BufferHeader *header = takeKept(size);
    if (!header) {
        const long capacity = size > 0 ? size : 1;
        header = static_cast<BufferHeader *>(std::malloc(sizeof(BufferHeader) + std::size_t(capacity)));
        if (!header) {
            fail(TPEOS);
            return nullptr;
        }
        header->capacity = capacity;
    }
    header->magic = kBufferMagic;
    std::memset(header->type, 0, sizeof header->type);
    std::strncpy(header->type, type, sizeof header->type - 1);
    header->size = size;
    return dataOf(header);
}

void tpfree(char *buffer)
{
    if (BufferHeader *header = headerOf(buffer))
        keepOrFree(header);
}

int tpcall(const char *service, char *idata, long ilen, char **odata, long *olen, long)
{
    std::lock_guard lock(connectionMutex);
    if (connectionFd < 0)
        return fail(TPEPROTO);
    const std::size_t serviceLength = service ? std::strlen(service) : 0;
    if (serviceLength == 0 || serviceLength > 255 || !odata || !olen || !headerOf(*odata))
        return fail(TPEINVAL);
    if (idata) {
        const BufferHeader *in = headerOf(idata);
        if (!in || ilen < 0 || ilen > in->size)
            return fail(TPEINVAL);
    } else {
        ilen = 0;
    }
    if (std::size_t(ilen) + serviceLength + 2 > tuxwire::kMaxFrame)
        return fail(TPELIMIT);

    const Clock::time_point until = deadline();
    char head[4 + 2 + 255];
    tuxwire::putU32(head, std::uint32_t(2 + serviceLength + std::size_t(ilen)));
    head[4] = tuxwire::kCall;
    head[5] = char(serviceLength);
    std::memcpy(head + 6, service, serviceLength);
    iovec pieces[2] = {{head, 6 + serviceLength}, {idata, std::size_t(ilen)}};
    if (const Io r = sendAll(connectionFd, pieces, 2, until); r != Io::Ok) {
        disconnect();
        return fail(ioError(r));
    }

    if (joinPending) {
        if (const Io r = receiveJoinAnswer(connectionFd, until); r != Io::Ok) {
            disconnect();
            return fail(ioError(r));
        }
        joinPending = false;
    }
    char replyHead[9];
    if (const Io r = receiveAll(connectionFd, replyHead, sizeof replyHead, until, true); r != Io::Ok) {
        disconnect();
        return fail(ioError(r));
    }
    const std::uint32_t length = tuxwire::getU32(replyHead);
    if (length < 5 || length > tuxwire::kMaxFrame || replyHead[4] != tuxwire::kReply) {
        disconnect();
        return fail(TPESYSTEM);
    }
    const std::uint32_t status = tuxwire::getU32(replyHead + 5);
    const long answerLength = long(length - 5);
    char *grown = growBuffer(*odata, answerLength);
    if (!grown) {
        disconnect();
        return fail(TPEOS);
    }
    *odata = grown;
    if (const Io r = receiveAll(connectionFd, grown, std::size_t(answerLength), until); r != Io::Ok) {
        disconnect();
        return fail(ioError(r));
    }
    *olen = answerLength;
    if (status != 0)
        return fail(int(status));
    return 0;
}

int gettperrno(void)
{
    return lastError;
}

}  // extern "C"
