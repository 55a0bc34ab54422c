#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sdk/common/socket/udpsocket.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

class UdpSocketTest : public SocketTestBase<UDPSocketProvider> {
protected:
    static int Fd(ISocket* s) { return static_cast<UDPSocket*>(s)->fd; }
};

// A raw datagram socket of the test, bound to loopback.
struct RawUdp {
    explicit RawUdp(bool ipv6 = false) : ipv6(ipv6)
    {
        fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
        sockaddr_storage sa{};
        socklen_t len;
        if (ipv6) {
            auto* a = (sockaddr_in6*)&sa;
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            len = sizeof(*a);
        }
        else {
            auto* a = (sockaddr_in*)&sa;
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            len = sizeof(*a);
        }
        bind(fd, (sockaddr*)&sa, len);
        getsockname(fd, (sockaddr*)&sa, &len);
        port = ipv6 ? ntohs(((sockaddr_in6*)&sa)->sin6_port) : ntohs(((sockaddr_in*)&sa)->sin_port);
    }
    ~RawUdp() { close(fd); }
    void SendTo(u16 toPort, size_t len, char fill = 'x')
    {
        std::string data(len, fill);
        sockaddr_storage sa{};
        socklen_t slen;
        if (ipv6) {
            auto* a = (sockaddr_in6*)&sa;
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            a->sin6_port = htons(toPort);
            slen = sizeof(*a);
        }
        else {
            auto* a = (sockaddr_in*)&sa;
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a->sin_port = htons(toPort);
            slen = sizeof(*a);
        }
        sendto(fd, data.data(), data.size(), 0, (sockaddr*)&sa, slen);
    }
    bool ipv6;
    int fd;
    u16 port;
};

const byte mappedLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
const byte ipv6Loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

TEST_F(UdpSocketTest, ShutdownRightAfterCreateReportsOnceFromPostedEvent)
{
    RecordingUser user;
    ISocket* s = Create(&user);
    SocketScript script(mux);
    script.Then([&] {
        user.calls.Call([&] {
            s->Shutdown();
            s->Shutdown();
        });
    });
    script.When([&] { return user.Count("shutdown") > 0; }, [] {});
    script.Then([] {});  // one more pass: a second SocketShutdown would show up
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(user.calls.NoneInside());
    EXPECT_EQ(user.Kinds(), std::vector<std::string>{"shutdown"});
    EXPECT_EQ(user.events[0].reason, SOCKET_SHUTDOWN_NORMAL);
}

// Port 0 gets the system's choice; a port in use gives the any address and port 0, and the same
// object binds again afterwards.
TEST_F(UdpSocketTest, BindPortZeroThenPortInUseThenRebind)
{
    for (bool ipv6 : {false, true}) {
        SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
        RecordingUser a, b;
        ISocket* first = Create(&a, ipv6);
        ISocket* second = Create(&b, ipv6);
        const char* loop = ipv6 ? "[::1]" : "127.0.0.1";
        SocketScript script(mux);
        script.Then([&] {
            a.calls.Call([&] { first->Bind(loop, 0); });
        });
        script.When([&] { return a.Count("bind") == 1; }, [&] { second->Bind(loop, a.events[0].port); });
        script.When([&] { return b.Count("bind") == 1; }, [&] { second->Bind(loop, 0); });
        script.When([&] { return b.Count("bind") == 2; }, [&] {
            first->Shutdown();
            second->Shutdown();
        });
        script.When([&] { return a.Count("shutdown") && b.Count("shutdown"); }, [] {});
        ASSERT_TRUE(script.Run());
        EXPECT_TRUE(a.calls.NoneInside());
        EXPECT_EQ(a.events[0].text, ipv6 ? "::1" : "127.0.0.1");
        EXPECT_NE(a.events[0].port, 0);
        EXPECT_EQ(b.events[0].text, ipv6 ? "::" : "0.0.0.0");
        EXPECT_EQ(b.events[0].port, 0);
        EXPECT_NE(b.events[1].port, 0);
        EXPECT_NE(b.events[1].port, a.events[0].port);
        Reset();
    }
}

// Datagrams both ways between two of our sockets and a raw peer; a datagram longer than the
// buffer is cut to the buffer.
TEST_F(UdpSocketTest, TrafficBothWaysAndLongDatagramCut)
{
    for (bool ipv6 : {false, true}) {
        SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
        RecordingUser user;
        ISocket* s = Create(&user, ipv6);
        RawUdp peer(ipv6);
        char buf[1000];
        SocketScript script(mux);
        script.Then([&] { s->Bind(ipv6 ? "::1" : "127.0.0.1", 0); });
        script.When([&] { return user.Count("bind"); }, [&] {
            user.calls.Call([&] { s->Recv(buf, sizeof(buf), false); });
            peer.SendTo(user.events[0].port, 1500);
        });
        script.When([&] { return user.Count("recvfrom"); }, [&] {
            s->SendTo("pong", 4, ipv6 ? ipv6Loopback : mappedLoopback, peer.port);
        });
        script.When([&] { return user.Count("send"); }, [&] { s->Shutdown(); });
        script.When([&] { return user.Count("shutdown"); }, [] {});
        ASSERT_TRUE(script.Run());
        EXPECT_TRUE(user.calls.NoneInside());
        const SocketEvent* r = user.Last("recvfrom");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->len, 1000u);
        EXPECT_EQ(r->buf, buf);
        EXPECT_EQ(r->port, peer.port);
        EXPECT_EQ(0, memcmp(r->addr, ipv6 ? ipv6Loopback : mappedLoopback, 16));
        char got[8] = {};
        EXPECT_EQ(recv(peer.fd, got, sizeof(got), MSG_DONTWAIT), 4);
        EXPECT_STREQ(got, "pong");
        Reset();
    }
}

TEST_F(UdpSocketTest, TrafficClassesReadBack)
{
    for (bool ipv6 : {false, true}) {
        RecordingUser user;
        ISocket* s = Create(&user, ipv6);
        auto read = [&] {
            int v = -1;
            socklen_t len = sizeof(v);
            if (ipv6) getsockopt(Fd(s), IPPROTO_IPV6, IPV6_TCLASS, &v, &len);
            else getsockopt(Fd(s), IPPROTO_IP, IP_TOS, &v, &len);
            return v;
        };
        EXPECT_EQ(read(), 184) << "at open";
        struct {
            int cls, tc;
        } cases[] = {{1, 136}, {2, 184}, {3, 104}, {0, 104}};
        for (auto c : cases) {
            s->SetQoS(c.cls);
            EXPECT_EQ(read(), c.tc) << "class " << c.cls << (ipv6 ? " IPv6" : " IPv4");
        }
        SocketScript script(mux);
        script.Then([&] { s->Shutdown(); });
        script.When([&] { return user.Count("shutdown"); }, [] {});
        ASSERT_TRUE(script.Run());
        Reset();
    }
}

// Connect fixes the peer: the bound port stays, datagrams arrive without sender, Send needs no
// address.
TEST_F(UdpSocketTest, ConnectOnBoundSocketKeepsPort)
{
    RecordingUser user;
    ISocket* s = Create(&user);
    RawUdp peer;
    char buf[100];
    u16 boundPort = 0;
    SocketScript script(mux);
    script.Then([&] { s->Bind("127.0.0.1", 0); });
    script.When([&] { return user.Count("bind"); }, [&] {
        boundPort = user.events[0].port;
        s->Connect(("127.0.0.1:" + std::to_string(peer.port)).c_str(), "name");
    });
    script.When([&] { return user.Count("connect"); }, [&] {
        char text[64];
        u16 port = 0;
        s->GetLocalAddress(text, sizeof(text), &port);
        EXPECT_EQ(port, boundPort);
        EXPECT_STREQ(text, "127.0.0.1");
        s->Send("hello", 5);
        s->Recv(buf, sizeof(buf), false);
        peer.SendTo(boundPort, 7);
    });
    script.When([&] { return user.Count("recv") && user.Count("send"); }, [&] { s->Shutdown(); });
    script.When([&] { return user.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(user.Count("recvfrom"), 0);
    EXPECT_EQ(user.Last("recv")->len, 7u);
    sockaddr_in from{};
    socklen_t len = sizeof(from);
    char got[8] = {};
    EXPECT_EQ(recvfrom(peer.fd, got, sizeof(got), MSG_DONTWAIT, (sockaddr*)&from, &len), 5);
    EXPECT_EQ(ntohs(from.sin_port), boundPort);
}

// Every way a Connect ends in SocketShutdown, each from a posted event.
TEST_F(UdpSocketTest, ConnectFailuresReportReasons)
{
    std::string longHost(200, '1');
    struct Case {
        bool ipv6;
        std::string address;
        unsigned reason;
    } cases[] = {
        {false, "10.0.0.300:5", SOCKET_SHUTDOWN_INVALID_ADDRESS},
        {false, "host.example:5", SOCKET_SHUTDOWN_INVALID_ADDRESS},
        {false, longHost + ":5", SOCKET_SHUTDOWN_INVALID_ADDRESS},
        {false, "127.0.0.1:70000", SOCKET_SHUTDOWN_INVALID_ADDRESS},
        {true, "127.0.0.1:5", SOCKET_SHUTDOWN_INVALID_ADDRESS},  // the family is the socket's
        {true, "[" + longHost + "]:5", SOCKET_SHUTDOWN_INVALID_ADDRESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        RecordingUser user;
        ExpectConnectEndsWith(mux, Create(&user, c.ipv6), user, c.address, c.reason);
        Reset();
    }
}

// A lent buffer comes back through SocketRecvCanceled before SocketShutdown; sends after
// Shutdown are not sent, but each still has its one result before SocketShutdown.
TEST_F(UdpSocketTest, ShutdownReturnsBufferAndAnswersLaterSends)
{
    RecordingUser user;
    ISocket* s = Create(&user);
    char buf[64];
    SocketScript script(mux);
    script.Then([&] { s->Bind("127.0.0.1", 0); });
    script.When([&] { return user.Count("bind"); }, [&] {
        s->Recv(buf, sizeof(buf), false);
        s->Shutdown();
        s->SendTo("x", 1, mappedLoopback, 9);
        s->Send("x", 1);
    });
    script.When([&] { return user.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(user.Kinds(), (std::vector<std::string>{"bind", "send", "send", "canceled", "shutdown"}));
    EXPECT_EQ(user.events[3].buf, buf);
}

// Recv with nothing waiting keeps the buffer lent; a send failure still yields its result.
TEST_F(UdpSocketTest, RecvWaitsAndFailedSendStillAnswers)
{
    RecordingUser user;
    ISocket* s = Create(&user);
    char buf[64];
    int passes = 0;
    SocketScript script(mux);
    script.Then([&] { s->Bind("127.0.0.1", 0); });
    script.When([&] { return user.Count("bind"); }, [&] {
        s->Recv(buf, sizeof(buf), false);
        static const byte broadcastish[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
        s->SendTo("x", 1, broadcastish, 0);  // port 0: sendto fails
    });
    script.When([&] { return ++passes > 50; }, [&] { s->Shutdown(); });
    script.When([&] { return user.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(user.Kinds(), (std::vector<std::string>{"bind", "send", "canceled", "shutdown"}));
}

TEST_F(UdpSocketTest, GetLocalAddressThatDoesNotFitCopiesNothing)
{
    RecordingUser user;
    ISocket* s = Create(&user);
    SocketScript script(mux);
    script.Then([&] { s->Bind("127.0.0.1", 0); });
    script.When([&] { return user.Count("bind"); }, [&] {
        char text[8];
        memset(text, 'q', sizeof(text));
        u16 port = 1;
        s->GetLocalAddress(text, sizeof(text), &port);
        EXPECT_EQ(port, 0);
        EXPECT_EQ(text[0], 'q');
        char big[10];
        s->GetLocalAddress(big, sizeof(big), &port);
        EXPECT_STREQ(big, "127.0.0.1");
        EXPECT_EQ(port, user.events[0].port);
        s->Bind("127.0.0.1", 0, true);  // the reuse form does nothing on UDP
        s->Shutdown();
    });
    script.When([&] { return user.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(user.Kinds(), (std::vector<std::string>{"bind", "shutdown"}));
}

// A group address binds the any address with the group's port and joins the group with loopback
// off.
TEST_F(UdpSocketTest, MulticastBindJoinsGroup)
{
    RecordingUser user;
    ISocket* s = Create(&user);
    SocketScript script(mux);
    script.Then([&] { s->Bind("239.1.2.3:0", 0); });
    script.When([&] { return user.Count("bind"); }, [&] {
        int loop = -1;
        socklen_t len = sizeof(loop);
        getsockopt(Fd(s), IPPROTO_IP, IP_MULTICAST_LOOP, &loop, &len);
        if (user.events[0].port) { EXPECT_EQ(loop, 0); }
        s->Shutdown();
    });
    script.When([&] { return user.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(user.events[0].text, "0.0.0.0");
    if (user.events[0].port == 0) GTEST_SKIP() << "this host has no multicast route: the join failed";
}

// A socket whose open failed reports that on its first Bind, and also when its user closes it
// without ever starting it (a media channel whose other socket failed).
class UdpOpenFailureTest : public UdpSocketTest, public testing::WithParamInterface<bool> {};

TEST_P(UdpOpenFailureTest, ReportedOnFirstBindOrShutdown)
{
    bool bind = GetParam();
    RecordingUser user;
    // UBSan's first check of a call on this fixture opens a pipe: not under the low limit.
    Clear();
    rlimit saved;
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = 3;
    setrlimit(RLIMIT_NOFILE, &low);
    ISocket* s = Create(&user);
    setrlimit(RLIMIT_NOFILE, &saved);
    SocketScript script(mux);
    script.Then([&] {
        if (bind) s->Bind(nullptr, 0);
        else s->Shutdown();
    });
    script.When([&] { return user.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(user.Kinds(), std::vector<std::string>{"shutdown"});
    EXPECT_EQ(user.events[0].reason, SOCKET_SHUTDOWN_OPEN_FAILED);
}

INSTANTIATE_TEST_SUITE_P(BindOrShutdown, UdpOpenFailureTest, testing::Bool());

TEST(UdpSocketDeathTest, ProgrammingErrorsAssert)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    auto bindTwice = [] {
        IoMux* mux = IoMux::Create(false, 0, false);
        UDPSocketProvider provider;
        RecordingUser user;
        ISocket* s = provider.CreateSocket(mux, &user, nullptr, false, nullptr);
        s->Bind("127.0.0.1", 0);
        s->Bind("127.0.0.1", 0);
    };
    EXPECT_DEATH(bindTwice(), "UDPSocket::Bind called but socketState != SST_OPENED");
    auto deleteOpen = [] {
        IoMux* mux = IoMux::Create(false, 0, false);
        UDPSocketProvider provider;
        RecordingUser user;
        delete provider.CreateSocket(mux, &user, nullptr, false, nullptr);
    };
    EXPECT_DEATH(deleteOpen(), "UDPSocket::~UDPSocket deleted without waiting for SocketShutdown");
    auto recvTwice = [] {
        IoMux* mux = IoMux::Create(false, 0, false);
        UDPSocketProvider provider;
        RecordingUser user;
        char buf[4];
        ISocket* s = provider.CreateSocket(mux, &user, nullptr, false, nullptr);
        s->Recv(buf, 4, false);
        s->Recv(buf, 4, false);
    };
    EXPECT_DEATH(recvTwice(), "UDPSocket::Recv called with an already set receive buffer");
}

}  // namespace
