#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>

#include "platform/app_bridge/app_delegate_testing.h"
#include "platform/interfaces/interfaces_testing.h"
#include "platform/main_queue/main_queue.h"
#include "sdk/common/socket/client/client_socket_providers.h"
#include "sdk/common/socket/client/client_sockets.h"
#include "sdk/common/socket/client/client_tcp_socket.h"
#include "sdk/common/socket/client/client_tcp_socket_provider.h"
#include "sdk/common/socket/client/client_ud_socket_provider.h"
#include "sdk/common/socket/client/client_udp_socket.h"
#include "sdk/common/socket/client/client_udp_socket_provider.h"
#include "test/sdk/common/logged_lines.h"
#include "test/sdk/common/socket/raw_socket_peer.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

using Lines = std::vector<std::string>;

class ClientProvidersTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        PlatformMainQueueDrain();
        PlatformAppDelegateTakeCalls();
    }
    void TearDown() override
    {
        ExpectLoopIdle();
        for (ISocket* s : sockets) delete s;
        LoopTest::TearDown();
        for (int fd : fds) close(fd);
        PlatformUseRealInterfaces();
        EXPECT_EQ(theClientSockets.providers, 0);
        EXPECT_EQ(theClientSockets.receivers, 0);
    }
    ISocket* Create(ISocketProvider* p, RecordingUser* user, bool ipv6 = false)
    {
        ISocket* s = p->CreateSocket(mux, user, nullptr, ipv6, nullptr);
        sockets.push_back(s);
        return s;
    }
    int Keep(int fd)
    {
        fds.push_back(fd);
        return fd;
    }
    // What reached the application delegate through the main queue.
    static Lines DelegateCalls()
    {
        PlatformMainQueueDrain();
        return PlatformAppDelegateTakeCalls();
    }
    // The listener accepts into acceptUser whenever it reports that it listens.
    static void AcceptOnListen(RecordingUser& listenUser, ISocket* listener, RecordingUser* acceptUser)
    {
        listenUser.onEvent = [=](const SocketEvent& e) {
            if (e.kind == "listen") listener->Accept(acceptUser);
        };
    }
    static void SendDatagram(int raw, u16 port)
    {
        sockaddr_storage sa;
        socklen_t len = RawLoopback(false, port, &sa);
        sendto(raw, "again", 5, 0, (sockaddr*)&sa, len);
    }
    // After a network change: a datagram to the UDP socket and a connection to the listener show
    // that both still work; once both arrived everything shuts down.
    void PokeUdpAndListener(ISocket* udp, char* buf, size_t size, int raw, u16 udpPort, u16 listenPort)
    {
        udp->Recv(buf, size, false);
        SendDatagram(raw, udpPort);
        Keep(RawTcpConnect(false, listenPort));
    }
    void EndWhenPoked(SocketScript& script, RecordingUser& udpUser, RecordingUser& listenUser, RecordingUser& acceptUser)
    {
        script.When([&] { return udpUser.Count("recvfrom") && acceptUser.Count("accept"); }, [&] {
            sockets.push_back(acceptUser.events[0].socket);
            for (ISocket* s : sockets) s->Shutdown();
        });
        script.When([&] { return udpUser.Count("shutdown") && listenUser.Count("shutdown") && acceptUser.Count("shutdown"); },
                    [] {});
    }
    void DeleteSockets()
    {
        for (ISocket* s : sockets) delete s;
        sockets.clear();
    }
    static Lines Matching(const Lines& lines, const std::string& part)
    {
        Lines m;
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) m.push_back(l);
        return m;
    }

    std::vector<ISocket*> sockets;
    std::vector<int> fds;
};

// The first bound UDP receiver starts communication, a failed bind is not counted, the last one
// to shut down ends it; the reporter's lines and the delegate's calls show it.
TEST_F(ClientProvidersTest, UdpReceiversReportCommunication)
{
    LoggedLines lines;
    auto* provider = new ClientUDPSocketProvider();
    RecordingUser a, b, c;
    ISocket* first = Create(provider, &a);
    ISocket* second = Create(provider, &b);
    ISocket* failing = Create(provider, &c);
    Lines afterFirst, afterSecond;
    SocketScript script(mux);
    script.Then([&] { first->Bind("127.0.0.1", 0); });
    script.When([&] { return a.Count("bind"); }, [&] {
        afterFirst = DelegateCalls();
        second->Bind("127.0.0.1", 0);
        failing->Bind("127.0.0.1", a.events[0].port);
    });
    script.When([&] { return b.Count("bind") && c.Count("bind"); }, [&] {
        afterSecond = DelegateCalls();
        failing->Shutdown();
        first->Shutdown();
    });
    script.When([&] { return a.Count("shutdown") && c.Count("shutdown"); }, [&] {
        EXPECT_EQ(DelegateCalls(), Lines{}) << "a receiver is still bound";
        second->Shutdown();
    });
    script.When([&] { return b.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(c.events[0].port, 0);
    EXPECT_EQ(afterFirst, Lines{"onCommunicationStart_:"});
    EXPECT_EQ(afterSecond, Lines{});
    EXPECT_EQ(DelegateCalls(), Lines{"onCommunicationEnd_:"});
    EXPECT_EQ(Matching(lines.Take(), "Sockets active"), (Lines{"Sockets active 1", "Sockets active 0"}));
    DeleteSockets();
    delete provider;
}

// Network down and up: a bound UDP socket gets a new descriptor on the same port, its user sees
// nothing, and datagrams flow again; a connected TCP socket is left alone; a listening TCP
// socket listens again on the same address and port.
TEST_F(ClientProvidersTest, NetworkDownAndUpKeepsAddressesAndPorts)
{
    auto* udpProvider = new ClientUDPSocketProvider();
    auto* tcpProvider = new ClientTCPSocketProvider();
    RecordingUser udpUser, listenUser, clientUser, acceptUser;
    ISocket* udp = Create(udpProvider, &udpUser);
    ISocket* listener = Create(tcpProvider, &listenUser);
    ISocket* client = Create(tcpProvider, &clientUser);
    int raw = socket(AF_INET, SOCK_DGRAM, 0);
    Keep(raw);
    char buf[64], tcpBuf[4];
    int udpFd = -1, listenFd = -1, clientFd = -1;
    u16 udpPort = 0, listenPort = 0;
    AcceptOnListen(listenUser, listener, &acceptUser);
    SocketScript script(mux);
    script.Then([&] {
        udp->Bind("127.0.0.1", 0);
        listener->Bind("127.0.0.1", 0);
        listener->Listen();
    });
    script.When([&] { return udpUser.Count("bind") && listenUser.Count("bind"); }, [&] {
        udpPort = udpUser.events[0].port;
        listenPort = listenUser.events[0].port;
        client->Connect(("127.0.0.1:" + std::to_string(listenPort)).c_str(), nullptr);
    });
    script.When([&] { return clientUser.Count("connect") && acceptUser.Count("accept"); }, [&] {
        sockets.push_back(acceptUser.events[0].socket);
        udpFd = static_cast<UDPSocket*>(udp)->fd;
        listenFd = static_cast<TCPSocket*>(listener)->fd;
        clientFd = static_cast<TCPSocket*>(client)->fd;
        udpProvider->ShutdownSockets();
        tcpProvider->ShutdownSockets();
        EXPECT_EQ(static_cast<UDPSocket*>(udp)->fd, -1);
        EXPECT_EQ(static_cast<TCPSocket*>(listener)->fd, -1);
        EXPECT_EQ(static_cast<TCPSocket*>(client)->fd, clientFd) << "connected sockets stay";
        udpProvider->RebindSockets();
        tcpProvider->RebindSockets();
        udp->Recv(buf, sizeof(buf), false);
        SendDatagram(raw, udpPort);
        client->Recv(tcpBuf, 4, false);
        acceptUser.events[0].socket->Send("tcp!", 4);
    });
    script.When([&] { return udpUser.Count("recvfrom") && clientUser.Count("recv"); }, [&] {
        Keep(RawTcpConnect(false, listenPort));  // the listener accepts again
    });
    script.When([&] { return acceptUser.Count("accept") == 2; }, [&] {
        sockets.push_back(acceptUser.events.back().socket);
        for (ISocket* s : sockets) s->Shutdown();
    });
    script.When([&] {
        return udpUser.Count("shutdown") && listenUser.Count("shutdown") && clientUser.Count("shutdown") &&
               acceptUser.Count("shutdown") == 2;
    }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(udpUser.Kinds(), (Lines{"bind", "recvfrom", "shutdown"}));
    EXPECT_EQ(listenUser.Kinds(), (Lines{"bind", "listen", "listen", "shutdown"}));
    EXPECT_EQ(clientUser.Kinds(), (Lines{"connect", "recv", "shutdown"}));
    char text[64];
    EXPECT_EQ(std::string(buf, 5), "again");
    (void)text;
    DeleteSockets();
    delete udpProvider;
    delete tcpProvider;
    DelegateCalls();
}

// The program's set: network down and up reach the UDP provider's sockets, which come back on
// their ports.
TEST_F(ClientProvidersTest, ProgramProvidersFollowNetworkChanges)
{
    auto* set = new ClientSocketProviders();
    RecordingUser udpUser;
    ISocket* udp = Create(set->udp, &udpUser);
    SocketScript script(mux);
    script.Then([&] { udp->Bind("127.0.0.1", 0); });
    script.When([&] { return udpUser.Count("bind") != 0; }, [&] {
        set->NetworkDown();
        EXPECT_EQ(static_cast<UDPSocket*>(udp)->fd, -1);
        set->NetworkUp();
        EXPECT_NE(static_cast<UDPSocket*>(udp)->fd, -1);
        char address[64];
        u16 port = 0;
        udp->GetLocalAddress(address, sizeof(address), &port);
        EXPECT_EQ(port, udpUser.events[0].port);
        udp->Shutdown();
    });
    script.When([&] { return udpUser.Count("shutdown") != 0; }, [] {});
    ASSERT_TRUE(script.Run());
    DeleteSockets();
    delete set;
    DelegateCalls();
}

// The descriptors this process holds open.
int OpenDescriptors()
{
    int n = 0;
    for (int fd = 0; fd < 4096; fd++) n += fcntl(fd, F_GETFD) != -1;
    return n;
}

// Network back for sockets that kept their descriptor (made while the network was gone, or a
// second "back" without "gone" between): each still ends up with one descriptor on its address
// and port, and keeps receiving and accepting.
TEST_F(ClientProvidersTest, RebindOfSocketsThatKeptTheirDescriptor)
{
    auto* udpProvider = new ClientUDPSocketProvider();
    auto* tcpProvider = new ClientTCPSocketProvider();
    RecordingUser udpUser, listenUser, acceptUser;
    ISocket* udp = Create(udpProvider, &udpUser);
    ISocket* listener = Create(tcpProvider, &listenUser);
    int raw = Keep(socket(AF_INET, SOCK_DGRAM, 0));
    char buf[64];
    u16 udpPort = 0, listenPort = 0;
    int open = 0;
    AcceptOnListen(listenUser, listener, &acceptUser);
    SocketScript script(mux, 5);
    script.Then([&] {
        udp->Bind("127.0.0.1", 0);
        listener->Bind("127.0.0.1", 0);
        listener->Listen();
    });
    script.When([&] { return udpUser.Count("bind") && listenUser.Count("bind"); }, [&] {
        udpPort = udpUser.events[0].port;
        listenPort = listenUser.events[0].port;
        open = OpenDescriptors();
        udpProvider->RebindSockets();
        tcpProvider->RebindSockets();
        EXPECT_EQ(OpenDescriptors(), open) << "the old descriptors are closed";
        u16 port = 0;
        char text[64];
        udp->GetLocalAddress(text, sizeof(text), &port);
        EXPECT_EQ(port, udpPort);
        PokeUdpAndListener(udp, buf, sizeof(buf), raw, udpPort, listenPort);
    });
    EndWhenPoked(script, udpUser, listenUser, acceptUser);
    EXPECT_TRUE(script.Run());
    EXPECT_EQ(std::string(buf, 5), "again");
    EXPECT_EQ(listenUser.Last("shutdown") ? listenUser.Last("shutdown")->reason : 99, 0u);
    DeleteSockets();
    delete udpProvider;
    delete tcpProvider;
    DelegateCalls();
}

// Network gone right after a connection was accepted, while the accept of the next one is still
// posted: the listener keeps its state and listens again once the network is back.
TEST_F(ClientProvidersTest, NetworkDownWithAcceptPostedKeepsListener)
{
    auto* tcpProvider = new ClientTCPSocketProvider();
    RecordingUser listenUser, acceptUser;
    ISocket* listener = Create(tcpProvider, &listenUser);
    u16 listenPort = 0;
    int passes = 0;
    AcceptOnListen(listenUser, listener, &acceptUser);
    acceptUser.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "accept" && acceptUser.Count("accept") == 1) tcpProvider->ShutdownSockets();
    };
    SocketScript script(mux, 5);
    script.Then([&] {
        listener->Bind("127.0.0.1", 0);
        listener->Listen();
    });
    script.When([&] { return listenUser.Count("bind"); }, [&] {
        listenPort = listenUser.events[0].port;
        Keep(RawTcpConnect(false, listenPort));
    });
    script.When([&] { return acceptUser.Count("accept"); }, [&] { sockets.push_back(acceptUser.events[0].socket); });
    script.When([&] { return ++passes > 20; }, [&] {
        EXPECT_EQ(listenUser.Count("shutdown"), 0) << "the network change ended the listener";
        tcpProvider->RebindSockets();
        Keep(RawTcpConnect(false, listenPort));
    });
    script.When([&] { return acceptUser.Count("accept") == 2 || listenUser.Count("shutdown"); }, [&] {
        if (acceptUser.Count("accept") == 2) sockets.push_back(acceptUser.events.back().socket);
        for (ISocket* s : sockets) s->Shutdown();
    });
    script.When([&] { return listenUser.Count("shutdown") && acceptUser.Count("shutdown") == acceptUser.Count("accept"); },
                [] {});
    EXPECT_TRUE(script.Run());
    EXPECT_EQ(acceptUser.Count("accept"), 2);
    EXPECT_EQ(listenUser.Last("shutdown") ? listenUser.Last("shutdown")->reason : 99, 0u);
    DeleteSockets();
    delete tcpProvider;
    DelegateCalls();
}

// Network gone between Bind and its posted result: the result still reports the bound address
// and port (not the port 0 of a failed bind), and the network's return binds that port again.
TEST_F(ClientProvidersTest, NetworkDownBeforeBindResult)
{
    auto* udpProvider = new ClientUDPSocketProvider();
    auto* tcpProvider = new ClientTCPSocketProvider();
    RecordingUser udpUser, listenUser, acceptUser;
    ISocket* udp = Create(udpProvider, &udpUser);
    ISocket* listener = Create(tcpProvider, &listenUser);
    int raw = Keep(socket(AF_INET, SOCK_DGRAM, 0));
    char buf[64];
    AcceptOnListen(listenUser, listener, &acceptUser);
    SocketScript script(mux, 5);
    script.Then([&] {
        udp->Bind("127.0.0.1", 0);
        listener->Bind("127.0.0.1", 0);
        listener->Listen();
        udpProvider->ShutdownSockets();
        tcpProvider->ShutdownSockets();
    });
    script.When([&] { return udpUser.Count("bind") && listenUser.Count("bind"); }, [&] {
        EXPECT_EQ(udpUser.events[0].text, "127.0.0.1");
        EXPECT_EQ(listenUser.events[0].text, "127.0.0.1");
        ASSERT_NE(udpUser.events[0].port, 0);
        ASSERT_NE(listenUser.events[0].port, 0);
        udpProvider->RebindSockets();
        tcpProvider->RebindSockets();
        PokeUdpAndListener(udp, buf, sizeof(buf), raw, udpUser.events[0].port, listenUser.events[0].port);
    });
    EndWhenPoked(script, udpUser, listenUser, acceptUser);
    EXPECT_TRUE(script.Run());
    EXPECT_EQ(std::string(buf, 5), "again");
    DeleteSockets();
    delete udpProvider;
    delete tcpProvider;
    DelegateCalls();
}

// On a host with only IPv6 interfaces an IPv4 connect ends with reason 5 and the "no interface"
// line, reported from a later pass (the user may delete the socket in it); IPv6 connects go ahead.
TEST_F(ClientProvidersTest, ConnectWithoutInterfaceOfFamily)
{
    PlatformSetInterfaces({{"lo", "::1"}});
    LoggedLines lines;
    auto* provider = new ClientTCPSocketProvider();
    EXPECT_FALSE(provider->hasIPv4);
    EXPECT_TRUE(provider->hasIPv6);
    RecordingUser v4, v6;
    ISocket* s4 = Create(provider, &v4);
    ISocket* s6 = Create(provider, &v6, true);
    int listener = Keep(RawTcpListen(true));
    int v4Listener = Keep(RawTcpListen(false));
    // A listener on the address: only the missing interface can end the connect.
    std::string v4Address = "127.0.0.1:" + std::to_string(RawLocalPort(v4Listener));
    SocketScript script(mux);
    script.Then([&] {
        v4.calls.Call([&] { s4->Connect(v4Address.c_str(), nullptr); });
        s6->Connect(("[::1]:" + std::to_string(RawLocalPort(listener))).c_str(), nullptr);
    });
    script.When([&] { return v4.Count("shutdown") && v6.Count("connect"); }, [&] { s6->Shutdown(); });
    script.When([&] { return v6.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(v4.calls.NoneInside());
    ASSERT_EQ(v4.Kinds(), Lines{"shutdown"});
    EXPECT_EQ(v4.events[0].reason, SOCKET_SHUTDOWN_CONNECT_FAILED);
    Lines logged = lines.Take();
    ASSERT_EQ(Matching(logged, "CheckInterface").size(), 1u);
    EXPECT_NE(Matching(logged, "CheckInterface")[0].find("::CheckInterface \"" + v4Address + "\" no interface, so shutdown"),
              std::string::npos);
    DeleteSockets();
    delete provider;

    struct Case {
        std::vector<PlatformInterface> interfaces;
        bool fail, v4, v6;
    } cases[] = {
        {{{"lo", "127.0.0.1"}}, false, true, false},
        {{{"lo", "127.0.0.1"}, {"lo", "::1"}}, false, true, true},
        {{{"eth0", "not an address"}}, false, true, true},  // neither family: both assumed
        {{}, true, true, true},                              // the list cannot be read
    };
    for (const Case& c : cases) {
        if (c.fail) PlatformFailInterfaces();
        else PlatformSetInterfaces(c.interfaces);
        ClientTCPSocketProvider p;
        EXPECT_EQ(p.hasIPv4, c.v4);
        EXPECT_EQ(p.hasIPv6, c.v6);
    }
}

// TCP receive activity with no UDP receiver: sockets active, then inactive after three ticks of
// a second; destroying the last provider while the countdown runs stops it.
TEST_F(ClientProvidersTest, TcpActivityCountdownOnTheLoop)
{
    LoggedLines lines;
    auto* provider = new ClientTCPSocketProvider();
    int listener = Keep(RawTcpListen(false));
    RecordingUser user;
    ISocket* s = Create(provider, &user);
    int peer = -1;
    char buf[8];
    u64 inactiveAfter = 0;
    u64 start = 0;
    auto nowMs = [] {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return (u64)ts.tv_sec * 1000 + (u64)ts.tv_nsec / 1000000;
    };
    SocketScript script(mux, 30);
    script.Then([&] { s->Connect(("127.0.0.1:" + std::to_string(RawLocalPort(listener))).c_str(), nullptr); });
    script.When([&] { return user.Count("connect") && (peer = accept(listener, nullptr, nullptr)) >= 0; }, [&] {
        Keep(peer);
        s->Recv(buf, 4, false);
        send(peer, "data", 4, 0);
    });
    script.When([&] { return user.Count("recv"); }, [&] { start = nowMs(); });
    script.When([&] { return !Matching(lines.Take(), "Sockets active 0").empty(); }, [&] {
        inactiveAfter = nowMs() - start;
        s->Recv(buf, 4, false);
        send(peer, "more", 4, 0);
    });
    script.When([&] { return user.Count("recv") == 2; }, [&] {
        EXPECT_EQ(theClientSockets.countdown, 3);
        s->Shutdown();
    });
    script.When([&] { return user.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_GE(inactiveAfter, 1900u);
    EXPECT_LE(inactiveAfter, 3500u);
    for (ISocket* x : sockets) delete x;
    sockets.clear();
    lines.Take();
    delete provider;
    EXPECT_EQ(Matching(lines.Take(), "Sockets active"), Lines{"Sockets active 0"});
    EXPECT_EQ(theClientSockets.countdown, 0);
}

// One-shot readiness: many small exchanges and a bulk transfer over the application's TCP and
// Unix-domain sockets, which re-arm their descriptor after every receive and send.
TEST_F(ClientProvidersTest, OneShotSocketsKeepTalking)
{
    char tmpl[] = "/tmp/udsXXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/s";
    for (int kind = 0; kind < 2; kind++) {
        SCOPED_TRACE(kind ? "Unix-domain" : "TCP");
        auto* tcp = new ClientTCPSocketProvider();  // its reporter lives on this loop
        auto* uds = new ClientUDSocketProvider();
        ISocketProvider* p = kind ? (ISocketProvider*)uds : (ISocketProvider*)tcp;
        RecordingUser server, conn, client;
        ISocket* listener = Create(p, &server);
        ISocket* c = Create(p, &client);
        ISocket* a = nullptr;
        constexpr int rounds = 200;
        std::string big(300000, 'b');
        std::vector<char> sbuf(big.size());
        char cbuf[16], abuf[16];
        int round = 0;
        server.onEvent = [&](const SocketEvent& e) {
            if (e.kind == "listen") listener->Accept(&conn);
            if (e.kind == "bind") c->Connect(kind ? path.c_str() : ("127.0.0.1:" + std::to_string(e.port)).c_str(), nullptr);
        };
        conn.onEvent = [&](const SocketEvent& e) {
            if (e.kind == "accept") {
                a = e.socket;
                sockets.push_back(a);
                a->Recv(abuf, 5, false);
            }
            if (e.kind == "recv" && e.buf == abuf) {
                a->Send(abuf, 5);
                if (++round < rounds) a->Recv(abuf, 5, false);
                else a->Recv(sbuf.data(), sbuf.size(), false);
            }
            if (e.kind == "recv" && e.buf == sbuf.data()) a->Shutdown();
        };
        client.onEvent = [&](const SocketEvent& e) {
            if (e.kind == "connect") {
                c->Recv(cbuf, 5, false);
                c->Send("round", 5);
            }
            if (e.kind == "recv") {
                if (round < rounds) {
                    c->Recv(cbuf, 5, false);
                    c->Send("round", 5);
                }
                else {
                    c->Send(big.data(), big.size());
                    c->Recv(cbuf, 1, false);  // ends with the peer's close
                }
            }
            if (e.kind == "shutdown") listener->Shutdown();
        };
        SocketScript script(mux, 60);
        script.Then([&] {
            listener->Bind(kind ? path.c_str() : "127.0.0.1", 0);
            listener->Listen();
        });
        script.When([&] { return server.Count("shutdown"); }, [] {});
        ASSERT_TRUE(script.Run());
        EXPECT_EQ(round, rounds);
        EXPECT_EQ(conn.Count("recv"), rounds + 1);
        EXPECT_TRUE(std::string(sbuf.data(), sbuf.size()) == big);
        EXPECT_EQ(client.Last("shutdown")->reason, SOCKET_SHUTDOWN_CLOSED_BY_PEER);
        for (ISocket* s : sockets) delete s;
        sockets.clear();
        delete tcp;
        delete uds;
        delete mux;
        mux = IoMux::Create(false, 0, false);
    }
    rmdir(dir.c_str());
}

}  // namespace
