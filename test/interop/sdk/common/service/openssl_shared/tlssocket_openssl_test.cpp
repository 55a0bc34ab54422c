// The TLS socket on a real event loop against openssl s_server and s_client on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/service/openssl_shared/tlssocket_provider.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "test/interop/sdk/common/crypto/openssl_cli.h"
#include "test/interop/sdk/common/service/openssl_shared/peer_process.h"
#include "test/sdk/common/service/openssl_shared/test_certs.h"
#include "test/sdk/common/service/openssl_shared/trust_file.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

std::vector<byte> Vec(const std::string& s)
{
    return std::vector<byte>(s.begin(), s.end());
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

class AlpnUser : public RecordingUser {
public:
    bool SocketCheckALPNProtocol(ISocket* s, const char* protocol) override
    {
        selected = protocol;
        return protocol != rejected;
    }
    std::string rejected = "-";
    std::string selected;
};

struct Result {
    std::vector<std::string> kinds;
    unsigned reason = 99;
    std::string page;
    std::string alpn;
};

class TlsSocketPeers : public testing::Test {
protected:
    void SetUp() override
    {
        cli.Write("leaf.pem", Vec(chain.leaf.Pem()));
        cli.Write("key.pem", Vec(chain.leafKey.Pem()));
        cli.Write("ca.pem", Vec(chain.ca.Pem()));
        ctx.reset(tls.CreateSocketContext(nullptr));
        ctx->DisableDefaultCertificate();
        const char* protocols[] = {"h2", "http/1.1", nullptr};
        ctx->SetALPNProcotols(protocols);
    }

    std::unique_ptr<PeerProcess> StartServer(const std::vector<std::string>& extra, u16* port)
    {
        *port = FreePort(SOCK_STREAM);
        std::vector<std::string> args = {"s_server", "-accept", "127.0.0.1:" + std::to_string(*port), "-cert",
                                         cli.Path("leaf.pem"), "-key", cli.Path("key.pem"), "-www", "-trace"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::unique_ptr<PeerProcess> p(new PeerProcess(args, cli.Path("server.out"), false));
        EXPECT_TRUE(p->WaitFor("ACCEPT"));
        return p;
    }

    // One GET through a TLS socket; the socket is deleted at the end, which stores its session.
    Result Fetch(u16 port, const char* name, const std::string& rejectAlpn = "-")
    {
        IoMux* mux = IoMux::Create(false, 0, false);
        AlpnUser user;
        user.rejected = rejectAlpn;
        ISocket* s = tls.CreateSocket(mux, &user, nullptr, false, ctx.get());
        char buf[256];
        Result r;
        user.onEvent = [&](const SocketEvent& e) {
            if (e.kind == "connect") {
                s->Send("GET / HTTP/1.0\r\n\r\n", 18);
                s->Recv(buf, sizeof(buf), true);
            }
            if (e.kind == "recv") {
                r.page.append(buf, e.len);
                s->Recv(buf, sizeof(buf), true);
            }
        };
        SocketScript script(mux);
        script.Then([&] { s->Connect(("127.0.0.1:" + std::to_string(port)).c_str(), name); });
        script.When([&] { return user.Count("shutdown"); }, [] {});
        EXPECT_TRUE(script.Run());
        r.kinds = user.Kinds();
        r.reason = user.Count("shutdown") ? user.Last("shutdown")->reason : 99;
        r.alpn = user.selected;
        delete s;
        delete mux;
        return r;
    }

    OpensslCli cli;
    TestChain chain;
    TCPSocketProvider tcp;
    TLSSocketProvider tls{&tcp};
    std::unique_ptr<ISocketContext> ctx;
};

TEST_F(TlsSocketPeers, ClientAgainstSServer)
{
    TrustFile trust(chain.ca.Pem());
    u16 port = 0;
    std::unique_ptr<PeerProcess> server = StartServer({"-alpn", "h2"}, &port);
    Result r = Fetch(port, "localhost");
    EXPECT_EQ(r.kinds.front(), "connect");
    EXPECT_NE(r.page.find("New, TLSv1.3"), std::string::npos) << r.page;
    EXPECT_EQ(r.alpn, "h2");
    EXPECT_EQ(r.reason, 0u);
    EXPECT_EQ(Count(server->Output(), "extension_type=server_name"), 1);
    EXPECT_NE(server->Output().find(".localhost"), std::string::npos);
    // The session of the first connection is resumed by the second, as the server reports.
    r = Fetch(port, "localhost");
    EXPECT_NE(r.page.find("Reused, TLSv1.3"), std::string::npos) << r.page;
    // Same address, another name: the session is not offered; an address as name sends no SNI
    // and is checked against the certificate's IP entry.
    r = Fetch(port, "127.0.0.1");
    EXPECT_NE(r.page.find("New, TLSv1.3"), std::string::npos) << r.page;
    EXPECT_EQ(Count(server->Output(), "extension_type=server_name"), 2);
    // The user turns the server's protocol down.
    r = Fetch(port, "localhost", "h2");
    EXPECT_EQ(r.kinds, std::vector<std::string>{"shutdown"});
    EXPECT_EQ(r.reason, (unsigned)SOCKET_SHUTDOWN_ALPN_REJECTED);
    // A name the certificate does not carry.
    r = Fetch(port, "other.example");
    EXPECT_EQ(r.kinds, std::vector<std::string>{"shutdown"});
    EXPECT_EQ(r.reason, (unsigned)SOCKET_SHUTDOWN_TLS_FAILED);
}

TEST_F(TlsSocketPeers, ClientRejectsUntrustedSServer)
{
    TestChain other;
    TrustFile trust(other.ca.Pem());
    u16 port = 0;
    std::unique_ptr<PeerProcess> server = StartServer({}, &port);
    Result r = Fetch(port, "localhost");
    EXPECT_EQ(r.kinds, std::vector<std::string>{"shutdown"});
    EXPECT_EQ(r.reason, (unsigned)SOCKET_SHUTDOWN_TLS_FAILED);
}

TEST_F(TlsSocketPeers, ServerAgainstSClient)
{
    std::unique_ptr<ISocketContext> serverCtx(tls.CreateSocketContext(nullptr));
    std::string pem = chain.ServerPem();
    serverCtx->SetServerCertificate((const byte*)pem.data(), pem.size(), "localhost");
    IoMux* mux = IoMux::Create(false, 0, false);
    RecordingUser listenUser, serverUser;
    ISocket* l = tls.CreateSocket(mux, &listenUser, nullptr, false, serverCtx.get());
    ISocket* accepted = nullptr;
    char buf[64];
    std::string got;
    listenUser.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "listen") l->Accept(&serverUser);
    };
    serverUser.onEvent = [&](const SocketEvent& e) {
        if (e.kind == "accept") {
            accepted = e.socket;
            accepted->Recv(buf, sizeof(buf), true);
        }
        if (e.kind == "recv") {
            got.append(buf, e.len);
            if (got.find('\n') == std::string::npos) accepted->Recv(buf, sizeof(buf), true);
            else accepted->Send("hello from the TLS socket\n", 26);
        }
    };
    l->Bind("127.0.0.1", 0);
    l->Listen();
    std::unique_ptr<PeerProcess> client;
    SocketScript script(mux);
    script.When([&] { return listenUser.Count("bind"); }, [&] {
        client.reset(new PeerProcess({"s_client", "-connect", "127.0.0.1:" + std::to_string(listenUser.Last("bind")->port),
                                      "-servername", "localhost", "-CAfile", cli.Path("ca.pem"), "-verify_return_error",
                                      "-verify_hostname", "localhost"},
                                     cli.Path("client.out"), true));
    });
    script.When([&] { return serverUser.Count("accept"); }, [&] { client->Write("hello from s_client\n"); });
    script.When([&] { return serverUser.Count("send") && client->Output().find("hello from the TLS socket") != std::string::npos; },
                [&] { client->Stop(); });
    script.When([&] { return serverUser.Count("shutdown"); }, [&] { l->Shutdown(); });
    script.When([&] { return listenUser.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(got, "hello from s_client\n");
    EXPECT_NE(client->Output().find("Verify return code: 0 (ok)"), std::string::npos) << client->Output();
    EXPECT_EQ(serverUser.Last("shutdown")->reason, (unsigned)SOCKET_SHUTDOWN_CLOSED_BY_PEER);
    delete accepted;
    delete l;
    delete mux;
}

}  // namespace
