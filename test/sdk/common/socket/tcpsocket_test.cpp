#include <gtest/gtest.h>

#include <netinet/tcp.h>
#include <sys/resource.h>
#include <thread>

#include "sdk/common/log/debug.h"
#include "sdk/common/socket/tcpsocket.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "test/sdk/common/logged_lines.h"
#include "test/sdk/common/socket/raw_socket_peer.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

class TcpSocketTest : public SocketTestBase<TCPSocketProvider> {
protected:
    static int Fd(ISocket* s) { return static_cast<TCPSocket*>(s)->fd; }
    static std::string Address(bool ipv6, u16 port)
    {
        return (ipv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port);
    }
};

std::string Pattern(size_t len, unsigned seed)
{
    std::string s(len, 0);
    for (size_t i = 0; i < len; i++) s[i] = (char)((i * 131 + seed * 7) >> 3);
    return s;
}

// Client side against a plain listener: connect, both directions, partial receive, close by the
// peer while a receive is half full.
TEST_F(TcpSocketTest, ClientTrafficAndPeerClose)
{
    for (bool ipv6 : {false, true}) {
        SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
        int listener = Keep(RawTcpListen(ipv6));
        ASSERT_GE(listener, 0);
        RecordingUser user;
        ISocket* s = Create(&user, ipv6);
        int peer = -1;
        char whole[10], partial[100], half[100];
        std::string got;
        SocketScript script(mux);
        script.Then([&] {
            user.calls.Call([&] { s->Connect(Address(ipv6, RawLocalPort(listener)).c_str(), "server.example"); });
        });
        script.When([&] { return user.Count("connect") && (peer = accept(listener, nullptr, nullptr)) >= 0; }, [&] {
            Keep(peer);
            s->Send("0123456789abc", 13);
            s->Recv(whole, sizeof(whole), false);
            send(peer, "hello", 5, 0);
        });
        script.When([&] { return user.Count("send") && RawDrain(peer, &got) && got.size() == 13; }, [&] {
            send(peer, "world", 5, 0);  // completes the 10-byte receive
        });
        script.When([&] { return user.Count("recv") == 1; }, [&] {
            s->Recv(partial, sizeof(partial), true);
            send(peer, "12345", 5, 0);
        });
        script.When([&] { return user.Count("recv") == 2; }, [&] {
            s->Recv(half, sizeof(half), false);
            send(peer, std::string(40, 'h').data(), 40, 0);
        });
        int passes = 0;
        script.When([&] { return ++passes > 20; }, [&] {
            close(peer);
            fds.pop_back();
        });
        script.When([&] { return user.Count("shutdown"); }, [] {});
        ASSERT_TRUE(script.Run());
        EXPECT_TRUE(user.calls.NoneInside());
        EXPECT_EQ(got, "0123456789abc");
        EXPECT_EQ(user.Kinds(), (std::vector<std::string>{"connect", "send", "recv", "recv", "canceled", "shutdown"}));
        EXPECT_EQ(std::string(whole, 10), "helloworld");
        EXPECT_EQ(user.events[3].len, 5u);
        EXPECT_EQ(user.events[4].buf, half);
        EXPECT_EQ(user.events[5].reason, SOCKET_SHUTDOWN_CLOSED_BY_PEER);
        bool acceptedFlag = true;
        char* kept = nullptr;
        char* name = nullptr;
        s->SetUser(&user, &acceptedFlag, &kept, &name);
        EXPECT_FALSE(acceptedFlag);
        EXPECT_EQ(std::string(kept), Address(ipv6, RawLocalPort(listener)));
        EXPECT_STREQ(name, "server.example");
        Reset();
    }
}

TEST_F(TcpSocketTest, ConnectFailuresReportReasons)
{
    int closedPort;
    {
        int l = RawTcpListen(false);
        closedPort = RawLocalPort(l);
        close(l);
    }
    std::string longHost(200, '1');
    struct Case {
        bool ipv6;
        std::string address;
        unsigned reason;
    } cases[] = {
        {false, "10.0.0.1", SOCKET_SHUTDOWN_INVALID_ADDRESS},  // no port
        {false, "10.0.0.1:0", SOCKET_SHUTDOWN_INVALID_ADDRESS},
        {false, "10.0.0.1:99999", SOCKET_SHUTDOWN_INVALID_ADDRESS},
        {false, "example.com:80", SOCKET_SHUTDOWN_INVALID_ADDRESS},
        {false, longHost + ":80", SOCKET_SHUTDOWN_INVALID_ADDRESS},
        {true, "::1", SOCKET_SHUTDOWN_INVALID_ADDRESS},  // no closing bracket: port 0
        {true, "[" + longHost + "]:80", SOCKET_SHUTDOWN_INVALID_ADDRESS},
        {false, "127.0.0.1:" + std::to_string(closedPort), SOCKET_SHUTDOWN_CONNECT_FAILED},
        {true, "[::1]:" + std::to_string(closedPort), SOCKET_SHUTDOWN_CONNECT_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        RecordingUser user;
        ExpectConnectEndsWith(mux, Create(&user, c.ipv6), user, c.address, c.reason);
        Reset();
    }
}

// Server side: Listen before the bind result, the chosen port, accept into a new socket inside
// Accept, Accept(null) refusing one connection and the next one announced after it.
TEST_F(TcpSocketTest, ListenAcceptAndReject)
{
    for (bool ipv6 : {false, true}) {
        SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
        RecordingUser server, conn;
        ISocket* listener = Create(&server, ipv6);
        ISocket* accepted = nullptr;
        int first = -1, second = -1;
        char buf[4];
        server.onEvent = [&](const SocketEvent& e) {
            if (e.kind != "listen") return;
            if (server.Count("listen") == 1) {
                listener->Accept(nullptr);
                return;
            }
            conn.calls.Call([&] { listener->Accept(&conn); });
        };
        SocketScript script(mux);
        script.Then([&] {
            listener->Bind(ipv6 ? "::1" : "127.0.0.1", 0);
            listener->Listen();
        });
        script.When([&] { return server.Count("bind"); }, [&] {
            first = Keep(RawTcpConnect(ipv6, server.events[0].port));
            second = Keep(RawTcpConnect(ipv6, server.events[0].port));
        });
        script.When([&] { return conn.Count("accept"); }, [&] {
            accepted = conn.events[0].socket;
            sockets.push_back(accepted);
            accepted->Recv(buf, 4, false);
            send(second, "ping", 4, 0);
        });
        script.When([&] { return conn.Count("recv"); }, [&] {
            accepted->Send("pong", 4);
            accepted->Shutdown();
            listener->Shutdown();
        });
        script.When([&] { return conn.Count("shutdown") && server.Count("shutdown"); }, [] {});
        ASSERT_TRUE(script.Run());
        EXPECT_EQ(server.Kinds(), (std::vector<std::string>{"bind", "listen", "listen", "shutdown"}));
        EXPECT_NE(server.events[0].port, 0);
        EXPECT_EQ(server.events[1].text, ipv6 ? "::1" : "127.0.0.1");
        EXPECT_EQ(server.events[2].port, RawLocalPort(second));
        // SocketAcceptComplete comes inside Accept, and only it.
        EXPECT_STREQ(conn.calls.NoneInside().message(), "reported inside the call that caused it: accept");
        EXPECT_EQ(conn.Kinds(), (std::vector<std::string>{"accept", "recv", "send", "shutdown"}));
        EXPECT_EQ(std::string(buf, 4), "ping");
        char got[8] = {};
        EXPECT_EQ(recv(second, got, sizeof(got), 0), 4);
        EXPECT_EQ(recv(second, got, sizeof(got), 0), 0) << "closed after the data";
        EXPECT_EQ(recv(first, got, sizeof(got), 0), 0) << "the rejected connection is closed";
        bool acceptedFlag = false;
        accepted->SetUser(&conn, &acceptedFlag, nullptr, nullptr);
        EXPECT_TRUE(acceptedFlag);
        Reset();
    }
}

// Restores the descriptor limit however the test ends.
class DescriptorLimit {
public:
    DescriptorLimit() { getrlimit(RLIMIT_NOFILE, &saved); }
    ~DescriptorLimit() { Restore(); }
    // Room for n more descriptors from now on.
    void RoomFor(unsigned n)
    {
        int lowest = dup(0);
        close(lowest);
        rlimit low = saved;
        low.rlim_cur = (rlim_t)lowest + n;
        setrlimit(RLIMIT_NOFILE, &low);
    }
    void Restore() { setrlimit(RLIMIT_NOFILE, &saved); }

private:
    rlimit saved;
};

size_t CountContaining(const std::vector<std::string>& lines, const std::string& part)
{
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(part) != std::string::npos;
    return n;
}

// A flood of connections while the process is out of descriptors: the listener stays, closes
// each connection it cannot take with a log line (its client hears the end instead of waiting),
// and takes every connection once descriptors are back. A first flood with descriptors to spare
// runs the same paths before: the sanitizer's first check of a type needs descriptors too.
TEST_F(TcpSocketTest, ListenerOutOfDescriptorsClosesWhatItCannotTakeAndGoesOn)
{
    constexpr int flood = 12;
    LoggedLines lines;
    std::vector<std::string> logged;
    auto took = [&] {
        for (std::string& l : lines.Take()) logged.push_back(l);
        return logged;
    };
    DescriptorLimit limit;
    RecordingUser server, conn;
    ISocket* listener = Create(&server);
    server.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "listen") listener->Accept(&conn);
    };
    int acceptedWhileShort = -1;
    int accepted = 0;  // before the flood of each round
    SocketScript script(mux);
    script.Then([&] {
        listener->Bind("127.0.0.1", 0);
        listener->Listen();
        // The sanitizer's first check of the logger's type needs a pipe: not under the limit.
        if (theDebug) theDebug->Printf("%s", "descriptors to spare");
    });
    for (bool shortOfDescriptors : {false, true, false}) {
        script.When([&] { return server.Count("bind"); }, [&, shortOfDescriptors] {
            accepted = conn.Count("accept");
            for (int i = 0; i < flood; i++) Keep(RawTcpConnect(false, server.events[0].port));
            if (shortOfDescriptors) limit.RoomFor(3);
        });
        if (shortOfDescriptors) {
            script.When(
                [&] {
                    return conn.Count("accept") - accepted + (int)CountContaining(took(), "connection closed") == flood;
                },
                [&] {
                    acceptedWhileShort = conn.Count("accept") - accepted;
                    limit.Restore();
                });
        }
        script.When([&, shortOfDescriptors] { return shortOfDescriptors || conn.Count("accept") == accepted + flood; }, [&] {
            int n = 0;
            for (const SocketEvent& e : conn.events) {
                if (e.kind != "accept" || n++ < accepted) continue;
                sockets.push_back(e.socket);
                e.socket->Shutdown();
            }
        });
        script.When([&] { return conn.Count("shutdown") == conn.Count("accept"); }, [] {});
    }
    script.Then([&] { listener->Shutdown(); });
    script.When([&] { return server.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    took();
    EXPECT_GE(acceptedWhileShort, 0);
    EXPECT_LT(acceptedWhileShort, flood);
    EXPECT_EQ(CountContaining(logged, "connection closed"), (size_t)(flood - acceptedWhileShort)) << "one line each";
    EXPECT_EQ(conn.Count("accept"), 2 * flood + acceptedWhileShort) << "every connection after the shortage is taken";
    EXPECT_EQ(server.Last("shutdown")->reason, SOCKET_SHUTDOWN_NORMAL) << "closed on request only";
}

TEST_F(TcpSocketTest, BindFailures)
{
    int taken = Keep(RawTcpListen(false));
    struct Case {
        const char* address;
        u16 port;
        bool reuse;
        unsigned reason;
    } cases[] = {
        {"127.0.0.1", RawLocalPort(taken), true, SOCKET_SHUTDOWN_ADDRESS_IN_USE},
        {"127.0.0.1", RawLocalPort(taken), false, SOCKET_SHUTDOWN_ADDRESS_IN_USE},
        {"127.0.0.1:x", 0, true, SOCKET_SHUTDOWN_INVALID_ADDRESS},
        {"no.where", 0, true, SOCKET_SHUTDOWN_INVALID_ADDRESS},
        {"192.0.2.1", 0, true, SOCKET_SHUTDOWN_BIND_FAILED},  // not an address of this host
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        RecordingUser user;
        ISocket* s = Create(&user);
        SocketScript script(mux);
        script.Then([&] { s->Bind(c.address, c.port, c.reuse); });
        script.When([&] { return user.Count("shutdown"); }, [] {});
        ASSERT_TRUE(script.Run());
        EXPECT_EQ(user.Kinds(), std::vector<std::string>{"shutdown"});
        EXPECT_EQ(user.events[0].reason, c.reason);
        Reset();
    }
}

// The kernel takes only part: one SocketSendResult per Send, in order, once the queue drains;
// Shutdown waits for the queue and the peer gets every byte in Send order.
TEST_F(TcpSocketTest, QueuedSendsDrainInOrderBeforeShutdown)
{
    int listener = Keep(RawTcpListen(false));
    RecordingUser user;
    ISocket* s = Create(&user);
    int peer = -1;
    std::string sent, got;
    bool peerClosed = false;
    SocketScript script(mux, 60);
    script.Then([&] { s->Connect(Address(false, RawLocalPort(listener)).c_str(), nullptr); });
    script.When([&] { return user.Count("connect") && (peer = accept(listener, nullptr, nullptr)) >= 0; }, [&] {
        Keep(peer);
        int small = 4096;
        setsockopt(Fd(s), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
        for (unsigned i = 0; i < 3; i++) {
            std::string chunk = Pattern(1000000, i);
            sent += chunk;
            s->Send(chunk.data(), chunk.size());
        }
        s->Shutdown();
        s->Send("dropped", 7);
    });
    int passes = 0;
    script.When([&] { return ++passes > 100; }, [&] {
        EXPECT_EQ(user.Count("send"), 1) << "only the Send after Shutdown, answered without sending, while the peer "
                                            "does not read";
        RawNonBlocking(peer);
    });
    script.When([&] {
        if (!peerClosed) peerClosed = !RawDrain(peer, &got);
        return peerClosed && user.Count("shutdown");
    }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(user.Kinds(), (std::vector<std::string>{"connect", "send", "send", "send", "send", "shutdown"}));
    EXPECT_EQ(user.Last("shutdown")->reason, SOCKET_SHUTDOWN_NORMAL);
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

// The peer resets the connection while Sends wait in the queue: their data will not leave, but
// each Send still has its one result, before SocketShutdown.
TEST_F(TcpSocketTest, QueuedSendsAnsweredWhenThePeerResets)
{
    int listener = Keep(RawTcpListen(false));
    RecordingUser user;
    ISocket* s = Create(&user);
    int peer = -1;
    SocketScript script(mux, 60);
    script.Then([&] { s->Connect(Address(false, RawLocalPort(listener)).c_str(), nullptr); });
    script.When([&] { return user.Count("connect") && (peer = accept(listener, nullptr, nullptr)) >= 0; }, [&] {
        int small = 4096;
        setsockopt(Fd(s), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
        for (unsigned i = 0; i < 3; i++) {
            std::string chunk = Pattern(1000000, i);
            s->Send(chunk.data(), chunk.size());
        }
        linger reset = {1, 0};
        setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
        close(peer);
    });
    script.When([&] { return user.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(user.Kinds(), (std::vector<std::string>{"connect", "send", "send", "send", "shutdown"}));
    EXPECT_NE(user.Last("shutdown")->reason, SOCKET_SHUTDOWN_NORMAL);
}

// A bulk stream with nothing else going on in the loop (the peer reads on its own thread, no
// timer is due): queued data must keep flowing even when the descriptor is reported writable
// many passes in a row.
class Deadline : public UTimer {
public:
    explicit Deadline(IoMux* mux) : timer(mux, this) { timer.Start(30000); }
    void TimerOnTimeout(ITimer*) override
    {
        fprintf(stderr, "the bulk transfer stalled\n");
        abort();
    }
    ITimer timer;
};

TEST_F(TcpSocketTest, BulkSendKeepsFlowingWithoutOtherActivity)
{
    int listener = RawTcpListen(false);
    int port = RawLocalPort(listener);
    std::string chunk = Pattern(1 << 20, 1);
    constexpr int count = 64;
    size_t total = 0;
    std::thread reader([&] {
        int peer = -1;
        while ((peer = accept(listener, nullptr, nullptr)) < 0) usleep(1000);
        char buf[1 << 16];
        ssize_t n;
        fcntl(peer, F_SETFL, fcntl(peer, F_GETFL) & ~O_NONBLOCK);
        while ((n = recv(peer, buf, sizeof(buf), 0)) > 0) {
            total += (size_t)n;
            if ((total & 0xFFFFF) < (size_t)n) usleep(2000);  // slow now and then: the queue fills
        }
        close(peer);
    });
    RecordingUser user;
    ISocket* s = Create(&user);
    int sends = 0;
    user.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "connect") s->Send(chunk.data(), chunk.size());
        if (e.kind == "send" && ++sends < count) s->Send(chunk.data(), chunk.size());
        if (e.kind == "send" && sends == count) s->Shutdown();
        if (e.kind == "shutdown") mux->Shutdown();
    };
    int small = 65536;
    setsockopt(Fd(s), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    Deadline deadline(mux);
    s->Connect(Address(false, (u16)port).c_str(), nullptr);
    mux->Run();
    reader.join();
    close(listener);
    EXPECT_EQ(sends, count);
    EXPECT_EQ(total, chunk.size() * count);
}

TEST_F(TcpSocketTest, ZeroLengthReceiveAndQoS)
{
    int listener = Keep(RawTcpListen(false));
    RecordingUser user;
    ISocket* s = Create(&user);
    char buf[1];
    SocketScript script(mux);
    script.Then([&] { s->Connect(Address(false, RawLocalPort(listener)).c_str(), nullptr); });
    script.When([&] { return user.Count("connect"); }, [&] {
        auto tos = [&] {
            int v = -1;
            socklen_t len = sizeof(v);
            getsockopt(Fd(s), IPPROTO_IP, IP_TOS, &v, &len);
            return v;
        };
        EXPECT_EQ(tos(), 0) << "no traffic class at open";
        s->SetQoS(1);
        EXPECT_EQ(tos(), 136);
        s->SetQoS(2);
        EXPECT_EQ(tos(), 184);
        s->SetQoS(3);
        EXPECT_EQ(tos(), 184) << "other classes are ignored";
        user.calls.Call([&] { s->Recv(buf, 0, false); });
    });
    script.When([&] { return user.Count("recv"); }, [&] { s->Shutdown(); });
    script.When([&] { return user.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(user.calls.NoneInside());
    EXPECT_EQ(user.Last("recv")->len, 0u);
    EXPECT_EQ(user.Last("shutdown")->reason, SOCKET_SHUTDOWN_NORMAL);
}

TEST_F(TcpSocketTest, ShutdownRightAfterCreateAndOpenFailure)
{
    RecordingUser a, b;
    ISocket* s = Create(&a);
    rlimit saved;
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = 3;
    setrlimit(RLIMIT_NOFILE, &low);
    ISocket* failed = Create(&b);
    setrlimit(RLIMIT_NOFILE, &saved);
    SocketScript script(mux);
    script.Then([&] {
        s->Shutdown();
        s->Shutdown();
        failed->Connect("127.0.0.1:1", nullptr);
    });
    script.When([&] { return a.Count("shutdown") && b.Count("shutdown"); }, [] {});
    script.Then([] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(a.Kinds(), std::vector<std::string>{"shutdown"});
    EXPECT_EQ(a.events[0].reason, SOCKET_SHUTDOWN_NORMAL);
    EXPECT_EQ(b.Kinds(), std::vector<std::string>{"shutdown"});
    EXPECT_EQ(b.events[0].reason, SOCKET_SHUTDOWN_OPEN_FAILED);
}

TEST_F(TcpSocketTest, ReceiveOptionsOfOpenedSocket)
{
    RecordingUser user;
    ISocket* s = Create(&user);
    auto get = [&](int level, int name) {
        int v = -1;
        socklen_t len = sizeof(v);
        getsockopt(Fd(s), level, name, &v, &len);
        return v;
    };
    EXPECT_EQ(get(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(get(IPPROTO_TCP, TCP_KEEPCNT), 10);
    EXPECT_EQ(get(IPPROTO_TCP, TCP_KEEPIDLE), 30);
    EXPECT_EQ(get(IPPROTO_TCP, TCP_KEEPINTVL), 1);
    EXPECT_EQ(get(IPPROTO_TCP, TCP_NODELAY), 1);
    SocketScript script(mux);
    script.Then([&] { s->Shutdown(); });
    script.When([&] { return user.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
}

TEST(TcpSocketDeathTest, ProgrammingErrorsAssert)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    auto run = [](std::function<void(ISocket*)> f) {
        IoMux* mux = IoMux::Create(false, 0, false);
        TCPSocketProvider provider;
        RecordingUser user;
        f(provider.CreateSocket(mux, &user, nullptr, false, nullptr));
    };
    EXPECT_DEATH(run([](ISocket* s) { s->Listen(); }), "TCPSocket::Listen socketStatus need to be SST_BIND_DONE!");
    EXPECT_DEATH(run([](ISocket* s) { s->Accept(nullptr); }),
                 "TCPSocket::Accept called, but socket is not initialized as server");
    EXPECT_DEATH(run([](ISocket* s) {
                     s->Bind("127.0.0.1", 0);
                     s->Send("x", 1);
                 }),
                 "TCPSocket::Send called for socket that is initialized as server");
    EXPECT_DEATH(run([](ISocket* s) { s->Recv(nullptr, 1, false); }), "TCPSocket::Recv called with NULL pointer to buffer ");
    EXPECT_DEATH(run([](ISocket* s) { delete s; }), "TCPSocket::~TCPSocket deleted without waiting for SocketShutdown");
}

}  // namespace
