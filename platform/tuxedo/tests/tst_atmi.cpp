/*
 * Exercises joining, calling, leaving and the typed buffers over real sockets, with either the
 * simulator or a bare listener at the other end. The connection and the environment belong to the
 * whole process, so cleanup has to reset them between tests. A test reads gettperrno right after
 * the failure it checks, because the next failure overwrites the number.
 */
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtTest>

#include "atmi.h"
#include "bureaulauncher.h"

// The workstation client stand-in against the bureau simulator: joining, typed
// buffers, and what a caller sees when the network or the server fails.
class TestAtmi : public QObject {
    Q_OBJECT
    BureauLauncher sim_;

    // True means only that the connection opened and the greeting was sent; the server's answer to
    // the join is read by the first call.
    bool join(const QStringList &simArgs = {})
    {
        if (!sim_.start(simArgs))
            return false;
        return tuxputenv(("WSNADDR=" + sim_.address()).toLatin1().constData()) == 0 && tpinit(nullptr) == 0;
    }

    // One call of "service" with a request that is too short for a header; the simulator
    // answers it with its 256-byte refusal header.
    int call(const char *service, char **reply, long *length)
    {
        // Six bytes hold "hello" with its terminator, of which five are sent; tpcall rejects a
        // length above the allocated size.
        char *request = tpalloc("CARRAY", nullptr, 6);
        std::memcpy(request, "hello", 6);
        const int r = tpcall(service, request, 5, reply, length, 0);
        // The request can go as soon as tpcall returns, and tpfree leaves the error number alone,
        // so callers can still read it.
        tpfree(request);
        return r;
    }

private slots:
    void cleanup()
    {
        // Leaving comes first, while the simulator can still answer a pending join. A connection
        // left open would make the next tpinit return 0 at once without looking at the new
        // address.
        tpterm();
        sim_.stop();
        qunsetenv("TAVIMO_BLOCKTIME");
    }

    void tuxputenvSetsEnvironment()
    {
        QCOMPARE(tuxputenv("WSNADDR=//host:1"), 0);
        QCOMPARE(QByteArray(std::getenv("WSNADDR")), QByteArray("//host:1"));
        QCOMPARE(tuxputenv("WSNADDR"), -1);
        // An equals sign in first place leaves an empty name, which is refused just like a missing
        // one.
        QCOMPARE(tuxputenv("=//host:1"), -1);
    }

    void tpinitFails_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("error");
        QTest::newRow("no slashes") << QByteArray("127.0.0.1:2048") << int(TPEINVAL);
        QTest::newRow("no port") << QByteArray("//127.0.0.1") << int(TPEINVAL);
        QTest::newRow("port out of range") << QByteArray("//127.0.0.1:70000") << int(TPEINVAL);
        QTest::newRow("nobody listens") << QByteArray("stopped") << int(TPESYSTEM);
    }
    void tpinitFails()
    {
        QFETCH(QByteArray, address);
        QFETCH(int, error);
        // Starting and stopping the simulator yields a well-formed address where nothing listens
        // any more, so the failure comes from connecting and not from parsing.
        if (address == "stopped") {
            QVERIFY2(sim_.start(), qPrintable(sim_.errorString()));
            sim_.stop();
            address = sim_.address().toLatin1();
        }
        QCOMPARE(tuxputenv("WSNADDR=" + address), 0);
        QCOMPARE(tpinit(nullptr), -1);
        QCOMPARE(gettperrno(), error);
    }

    void callWithoutJoinFails()
    {
        char *reply = tpalloc("CARRAY", nullptr, 8);
        long length = 0;
        QCOMPARE(call("CONSOLE", &reply, &length), -1);
        // The missing connection is checked before any argument, and nothing is sent.
        QCOMPARE(gettperrno(), int(TPEPROTO));
        tpfree(reply);
    }

    void replyBufferGrows()
    {
        QVERIFY(join());
        // The 256-byte answer forces the 8-byte buffer to grow. A kept buffer of 256 bytes or more
        // would also satisfy this tpalloc and need no growth, but the test before frees only
        // buffers of 6 and 8 bytes.
        char *reply = tpalloc("CARRAY", nullptr, 8);
        long length = 0;
        QCOMPARE(call("CONSOLE", &reply, &length), 0);
        QCOMPARE(length, 256L);
        QCOMPARE(QByteArray(reply + 86, 4), QByteArray("9998"));
        tpfree(reply);
    }

    void unknownServiceKeepsConnection()
    {
        QVERIFY(join());
        char *reply = tpalloc("CARRAY", nullptr, 512);
        long length = 0;
        // The refusal arrives as the status of a complete reply frame, so the stream stays in step
        // and the next call can use the same connection.
        QCOMPARE(call("NOSUCH", &reply, &length), -1);
        QCOMPARE(gettperrno(), int(TPENOENT));
        QCOMPARE(call("NETAGENT", &reply, &length), 0);
        tpfree(reply);
    }

    void brokenCallEndsConnection_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("error");
        QTest::newRow("dropped") << QStringList{"--fault-drop"} << int(TPESYSTEM);
        QTest::newRow("timeout") << QStringList{"--fault-delay", "3000"} << int(TPETIME);
    }
    void brokenCallEndsConnection()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(int, error);
        // Each call reads the limit afresh from the environment, so setting it here covers the
        // join and both calls. The delayed answer has to take longer than these 0.3 seconds.
        qputenv("TAVIMO_BLOCKTIME", "0.3");
        QVERIFY(join(simArgs));
        char *reply = tpalloc("CARRAY", nullptr, 512);
        long length = -1;
        QCOMPARE(call("CONSOLE", &reply, &length), -1);
        QCOMPARE(gettperrno(), error);
        // The second call fails with TPEPROTO because the first closed the connection; kept open
        // after a timeout, it could deliver the late answer to the wrong call.
        QCOMPARE(call("CONSOLE", &reply, &length), -1);
        QCOMPARE(gettperrno(), int(TPEPROTO));
        tpfree(reply);
    }

    // A listener that takes the connection and closes it without answering the
    // join: joining looks fine, but the first call, or leaving, finds the refusal.
    void unansweredJoinFails_data()
    {
        QTest::addColumn<bool>("callFirst");
        QTest::newRow("call") << true;
        QTest::newRow("leave") << false;
    }
    void unansweredJoinFails()
    {
        QFETCH(bool, callFirst);
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        QCOMPARE(::listen(listener, 4), 0);
        // The port was left at zero, so the system picked a free one at bind; getsockname tells
        // which.
        socklen_t size = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &size);
        QCOMPARE(tuxputenv(("WSNADDR=//127.0.0.1:" + QByteArray::number(ntohs(a.sin_port))).constData()), 0);
        // This succeeds before accept runs, since the system completes the connection from the
        // listen queue and tpinit does not wait for an answer.
        QCOMPARE(tpinit(nullptr), 0);
        ::close(::accept(listener, nullptr, nullptr));
        ::close(listener);
        if (callFirst) {
            char *reply = tpalloc("CARRAY", nullptr, 512);
            long length = -1;
            QCOMPARE(call("CONSOLE", &reply, &length), -1);
            QCOMPARE(gettperrno(), int(TPESYSTEM));
            tpfree(reply);
            // The failed call already dropped the connection and the pending join, so leaving has
            // nothing to confirm and returns 0.
            QCOMPARE(tpterm(), 0);
        } else {
            // With no call made, the join is still pending; tpterm tries to read its answer and
            // finds the connection closed.
            QCOMPARE(tpterm(), -1);
            QCOMPARE(gettperrno(), int(TPESYSTEM));
        }
    }

    void tpallocKnowsItsTypes()
    {
        QVERIFY(!tpalloc("FML32", nullptr, 10));
        QCOMPARE(gettperrno(), int(TPENOENT));
        // The size is checked before the type, and a negative one gives TPEINVAL.
        QVERIFY(!tpalloc("CARRAY", nullptr, -1));
        QCOMPARE(gettperrno(), int(TPEINVAL));
        // Freeing null does nothing.
        tpfree(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestAtmi)
#include "tst_atmi.moc"
