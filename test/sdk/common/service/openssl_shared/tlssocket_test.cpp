// TLS sockets against each other on loopback, on a real event loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/service/openssl_shared/tlssocket.h"
#include "sdk/common/service/openssl_shared/tlssocket_provider.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "test/sdk/common/service/openssl_shared/test_certs.h"
#include "test/sdk/common/service/openssl_shared/trust_file.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

class AlpnUser : public RecordingUser {
public:
    bool SocketCheckALPNProtocol(ISocket* s, const char* protocol) override
    {
        checked.push_back(protocol);
        return accept;
    }
    void SocketUpgradeToTLSComplete(ISocket* s) override
    {
        SocketEvent e{"upgraded", s};
        events.push_back(e);
    }
    bool accept = true;
    std::vector<std::string> checked;
};

class TlsSocketTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        std::string pem = chain.ServerPem();
        serverCtx.reset(tls.CreateSocketContext(&log));
        serverCtx->SetServerCertificate((const byte*)pem.data(), pem.size(), "localhost");
        clientCtx.reset(tls.CreateSocketContext(&log));
        clientCtx->DisableDefaultCertificate();
    }
    void TearDown() override
    {
        ExpectLoopIdle();
        for (ISocket* s : sockets) delete s;
        LoopTest::TearDown();
    }
    ISocket* Keep(ISocket* s)
    {
        if (std::find(sockets.begin(), sockets.end(), s) == sockets.end()) sockets.push_back(s);
        return s;
    }
    // A TLS listener on 127.0.0.1 whose connections go to serverUser.
    ISocket* Listen(RecordingUser* listenUser, RecordingUser* serverUser)
    {
        ISocket* l = Keep(tls.CreateSocket(mux, listenUser, &log, false, serverCtx.get()));
        listenUser->onEvent = [this, l, serverUser](const SocketEvent& e) {
            if (e.kind == "listen") l->Accept(serverUser);
            if (e.kind == "accept") Keep(e.socket);
        };
        // A connection whose handshake fails reaches its user only as SocketShutdown, which
        // hands it over for deletion as well.
        serverUser->onEvent = [this](const SocketEvent& e) {
            if (e.kind == "accept" || e.kind == "shutdown") Keep(e.socket);
        };
        l->Bind("127.0.0.1", 0);
        l->Listen();
        return l;
    }
    u16 Port(RecordingUser& listenUser) { return listenUser.Last("bind")->port; }

    TestLog log{getenv("TLS_LOG") ? 0xc00ull : 0};
    TCPSocketProvider tcp;
    TLSSocketProvider tls{&tcp};
    TestChain chain;
    TrustFile trust{chain.ca.Pem()};
    std::unique_ptr<ISocketContext> serverCtx, clientCtx;
    std::vector<ISocket*> sockets;
};

TEST_F(TlsSocketTest, TrafficBothWaysAndOrderlyClose)
{
    RecordingUser listenUser, serverUser;
    AlpnUser client;
    ISocket* l = Listen(&listenUser, &serverUser);
    ISocket* c = Keep(tls.CreateSocket(mux, &client, &log, false, clientCtx.get()));
    char serverBuf[64] = {}, clientBuf[64] = {};
    std::string atServer, sent;
    ISocket* accepted = nullptr;
    serverUser.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "shutdown") Keep(e.socket);
        if (e.kind == "accept") {
            accepted = Keep(e.socket);
            accepted->Recv(serverBuf, sizeof(serverBuf), true);
        }
        if (e.kind == "recv") {
            atServer.append(serverBuf, e.len);
            accepted->Recv(serverBuf, sizeof(serverBuf), true);
        }
    };
    int chunk = 0;
    SocketScript script(mux);
    script.When([&] { return listenUser.Count("bind"); }, [&] {
        client.calls.Call([&] {
            c->Connect(("127.0.0.1:" + std::to_string(Port(listenUser))).c_str(), "localhost");
            // Dropped, but answered: the TCP connection is not up yet.
            c->Send("early", 5);
        });
    });
    // One chunk per pass until connected: those sent during the handshake are queued.
    script.When([&] {
        if (client.Count("connect")) return true;
        std::string text = "<" + std::to_string(chunk++) + ">";
        sent += text;
        c->Send(text.data(), text.size());
        return false;
    }, [&] { c->Send("END", 3); });
    script.When([&] { return atServer.size() >= 3 && atServer.compare(atServer.size() - 3, 3, "END") == 0; }, [&] {
        accepted->Send("pong", 4);
        c->Recv(clientBuf, sizeof(clientBuf), true);
    });
    script.When([&] { return client.Count("recv"); }, [&] {
        c->Shutdown();
        c->Send("late", 4);  // not sent, but answered
    });
    script.When([&] { return client.Count("shutdown") && serverUser.Count("shutdown"); }, [&] { l->Shutdown(); });
    script.When([&] { return listenUser.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(client.calls.NoneInside());
    // The queued chunks arrive whole and in order: a tail of what was sent, one result each.
    std::string queued = atServer.substr(0, atServer.size() - 3);
    EXPECT_GE(sent.size(), queued.size());
    EXPECT_EQ(sent.compare(sent.size() - queued.size(), queued.size(), queued), 0);
    EXPECT_EQ(queued.find("early"), std::string::npos);
    // Every Send has its one result: "early", each chunk, "END" and "late".
    EXPECT_EQ(client.Count("send"), chunk + 3);
    EXPECT_EQ(std::string(clientBuf, client.Last("recv")->len), "pong");
    EXPECT_EQ(client.checked, std::vector<std::string>{""});
    EXPECT_EQ(client.Kinds().front(), "send");
    EXPECT_EQ(client.Count("connect"), 1);
    EXPECT_EQ(client.Last("shutdown")->reason, 0u);
    EXPECT_EQ(client.Kinds().back(), "shutdown");
    EXPECT_EQ(serverUser.Count("send"), 1);
    // The listener reports the peer with its port.
    const SocketEvent* heard = listenUser.Last("listen");
    EXPECT_EQ(heard->text, "127.0.0.1:" + std::to_string(heard->port));
}

TEST_F(TlsSocketTest, FailuresReportTheirReasons)
{
    struct Case {
        const char* name;
        const char* serverName;
        bool trusted;
        bool acceptAlpn;
        unsigned reason;
    } cases[] = {
        {"wrong host name", "other.example", true, true, SOCKET_SHUTDOWN_TLS_FAILED},
        {"untrusted", "localhost", false, true, SOCKET_SHUTDOWN_TLS_FAILED},
        {"ALPN rejected", "localhost", true, false, SOCKET_SHUTDOWN_ALPN_REJECTED},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<TrustFile> other;
        std::unique_ptr<ISocketContext> ctx(tls.CreateSocketContext(&log));
        TestChain unrelated;
        if (!k.trusted) other.reset(new TrustFile(unrelated.ca.Pem()));
        ctx->DisableDefaultCertificate();
        RecordingUser listenUser, serverUser;
        AlpnUser client;
        client.accept = k.acceptAlpn;
        ISocket* l = Listen(&listenUser, &serverUser);
        ISocket* c = Keep(tls.CreateSocket(mux, &client, &log, false, ctx.get()));
        SocketScript script(mux);
        script.When([&] { return listenUser.Count("bind"); },
                    [&] { c->Connect(("127.0.0.1:" + std::to_string(Port(listenUser))).c_str(), k.serverName); });
        script.When([&] { return client.Count("shutdown"); }, [&] { l->Shutdown(); });
        script.When([&] { return listenUser.Count("shutdown"); }, [] {});
        ASSERT_TRUE(script.Run());
        EXPECT_EQ(client.Count("connect"), 0);
        EXPECT_EQ(client.Last("shutdown")->reason, k.reason);
        for (ISocket* s : sockets) delete s;
        sockets.clear();
        delete mux;
        mux = IoMux::Create(false, 0, false);
    }
}

TEST_F(TlsSocketTest, ZeroLengthReceiveAndRejectedConnection)
{
    RecordingUser listenUser, serverUser;
    AlpnUser client, rejected;
    ISocket* l = Keep(tls.CreateSocket(mux, &listenUser, &log, false, serverCtx.get()));
    int listens = 0;
    listenUser.onEvent = [&](const SocketEvent& e) {
        // The first connection is refused, the second taken.
        if (e.kind == "listen") l->Accept(++listens == 1 ? nullptr : &serverUser);
    };
    serverUser.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "accept" || e.kind == "shutdown") Keep(e.socket);
    };
    l->Bind("127.0.0.1", 0);
    l->Listen();
    ISocket* r = Keep(tls.CreateSocket(mux, &rejected, &log, false, clientCtx.get()));
    ISocket* c = Keep(tls.CreateSocket(mux, &client, &log, false, clientCtx.get()));
    char buf[4];
    SocketScript script(mux);
    script.When([&] { return listenUser.Count("bind"); },
                [&] { r->Connect(("127.0.0.1:" + std::to_string(Port(listenUser))).c_str(), "localhost"); });
    script.When([&] { return rejected.Count("shutdown"); },
                [&] { c->Connect(("127.0.0.1:" + std::to_string(Port(listenUser))).c_str(), "localhost"); });
    script.When([&] { return client.Count("connect"); }, [&] {
        client.calls.Call([&] { c->Recv(buf, 0, false); });
    });
    script.When([&] { return client.Count("recv"); }, [&] { c->Shutdown(); });
    script.When([&] { return client.Count("shutdown") && serverUser.Count("shutdown"); }, [&] { l->Shutdown(); });
    script.When([&] { return listenUser.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(client.calls.NoneInside());
    EXPECT_EQ(rejected.Count("connect"), 0);
    EXPECT_EQ(client.Last("recv")->len, 0u);
    EXPECT_EQ(client.Last("recv")->buf, buf);
    EXPECT_EQ(listens, 2);
}

TEST_F(TlsSocketTest, DataReadBeforeThePeersCloseIsStillDelivered)
{
    RecordingUser listenUser, serverUser;
    AlpnUser client;
    ISocket* l = Listen(&listenUser, &serverUser);
    std::string payload;
    for (int i = 0; payload.size() < 10000; i++) payload += std::to_string(i) + ",";
    serverUser.onEvent = [&](const SocketEvent& e) {
        Keep(e.socket);
        if (e.kind == "accept") {
            e.socket->Send(payload.data(), payload.size());
            e.socket->Shutdown();
        }
    };
    ISocket* c = Keep(tls.CreateSocket(mux, &client, &log, false, clientCtx.get()));
    char buf[1000];
    std::string got;
    client.onEvent = [&](const SocketEvent& e) {
        if (e.kind != "recv") return;
        got.append(buf, e.len);
        c->Recv(buf, sizeof(buf), true);
    };
    int waited = 0;
    SocketScript script(mux);
    script.When([&] { return listenUser.Count("bind"); },
                [&] { c->Connect(("127.0.0.1:" + std::to_string(Port(listenUser))).c_str(), "localhost"); });
    // The user lends its buffer only well after the server has sent everything and closed.
    script.When([&] { return client.Count("shutdown") || (serverUser.Count("shutdown") && ++waited > 200); }, [&] {
        if (!client.Count("shutdown")) c->Recv(buf, sizeof(buf), true);
    });
    script.When([&] { return client.Count("shutdown"); }, [&] { l->Shutdown(); });
    script.When([&] { return listenUser.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(got.size(), payload.size());
    EXPECT_TRUE(got == payload);
    EXPECT_EQ(client.Kinds().back(), "shutdown");
}

TEST_F(TlsSocketTest, ShutdownWhileZeroLengthReceiveIsPostedStillCloses)
{
    RecordingUser listenUser, serverUser;
    AlpnUser client;
    ISocket* l = Listen(&listenUser, &serverUser);
    ISocket* c = Keep(tls.CreateSocket(mux, &client, &log, false, clientCtx.get()));
    char buf[4];
    SocketScript script(mux);
    script.When([&] { return listenUser.Count("bind"); },
                [&] { c->Connect(("127.0.0.1:" + std::to_string(Port(listenUser))).c_str(), "localhost"); });
    script.When([&] { return client.Count("connect"); }, [&] {
        c->Recv(buf, 0, false);
        c->Shutdown();
    });
    script.When([&] { return client.Count("shutdown") && serverUser.Count("shutdown"); }, [&] { l->Shutdown(); });
    script.When([&] { return listenUser.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(client.Kinds(), (std::vector<std::string>{"connect", "recv", "shutdown"}));
    EXPECT_EQ(client.Last("shutdown")->reason, 0u);
}

TEST_F(TlsSocketTest, UpgradeOfAcceptedAndConnectedTcpSockets)
{
    RecordingUser tcpListenUser, tcpServerUser, tcpClientUser;
    AlpnUser tlsServer, tlsClient;
    ISocket* l = Keep(tcp.CreateSocket(mux, &tcpListenUser, &log, false, nullptr));
    ISocket* serverTcp = nullptr;
    tcpListenUser.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "listen") l->Accept(&tcpServerUser);
    };
    tcpServerUser.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "accept") serverTcp = e.socket;
    };
    l->Bind("127.0.0.1", 0);
    l->Listen();
    ISocket* clientTcp = tcp.CreateSocket(mux, &tcpClientUser, &log, false, nullptr);
    ISocket* serverTls = nullptr;
    ISocket* clientTls = nullptr;
    char buf[5] = {};
    SocketScript script(mux);
    script.When([&] { return tcpListenUser.Count("bind"); },
                [&] { clientTcp->Connect(("127.0.0.1:" + std::to_string(Port(tcpListenUser))).c_str(), "localhost"); });
    script.When([&] { return tcpClientUser.Count("connect") && serverTcp; }, [&] {
        serverTls = Keep(tls.UpgradeToTLSSocket(serverTcp, mux, &tlsServer, &log, serverCtx.get()));
        clientTls = Keep(tls.UpgradeToTLSSocket(clientTcp, mux, &tlsClient, &log, clientCtx.get()));
    });
    script.When([&] { return tlsServer.Count("upgraded") && tlsClient.Count("upgraded"); }, [&] {
        clientTls->Send("hello", 5);
        serverTls->Recv(buf, 5, false);
    });
    script.When([&] { return tlsServer.Count("recv"); }, [&] { clientTls->Shutdown(); });
    script.When([&] { return tlsClient.Count("shutdown") && tlsServer.Count("shutdown"); }, [&] { l->Shutdown(); });
    script.When([&] { return tcpListenUser.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(std::string(buf, 5), "hello");
    // The client side ran with the address and name of the earlier Connect.
    bool accepted = true;
    char* address = nullptr;
    char* name = nullptr;
    clientTls->SetUser(&tlsClient, &accepted, &address, &name);
    EXPECT_FALSE(accepted);
    EXPECT_STREQ(name, "localhost");
    serverTls->SetUser(&tlsServer, &accepted, nullptr, nullptr);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(tlsClient.Count("connect"), 0);
    EXPECT_EQ(tlsServer.Count("accept"), 0);
}

TEST(TlsSocketDeathTest, UpgradeOfTlsSocketAsserts)
{
    IoMux* mux = IoMux::Create(false, 0, false);
    TCPSocketProvider tcp;
    TLSSocketProvider tls(&tcp);
    RecordingUser user;
    std::unique_ptr<ISocket> s(tls.NewSocket(mux, &user, nullptr, nullptr, nullptr));
    EXPECT_DEATH(tls.UpgradeToTLSSocket(s.get(), mux, &user, nullptr, nullptr), "must not be called with a TLS socket");
    EXPECT_DEATH(s->Accept(&user), "TLSSocket::Accept called, but socket is not initialized as server");
    s.reset();
    delete mux;
}

}  // namespace
