// Connecting: URL forms and their refusal, name lookups (a resolver double), the retry at another
// address, proxies with CONNECT tunnels and 407, timeouts.
#include <deque>

#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/dns/dns.h"
#include "sdk/common/socket/client/client_tcp_socket_provider.h"
#include "test/sdk/common/http/http_client_test_util.h"
#include "test/sdk/common/http/http_fake_socket.h"
#include "test/sdk/common/logged_lines.h"
#include "test/sdk/common/loop/no_result_inside_call.h"

namespace {

using Events = std::vector<std::string>;

// A resolver whose answers the test gives.
class FakeDns : public IDns {
public:
    void GetHostByName(const char* host, UDns* u, IInstanceLog*, int, unsigned, u16 service, const char*) override
    {
        lookups.push_back(std::string(host) + ":" + std::to_string(service));
        user = u;
    }
    void UnsuitableAddress(const char* host, IInstanceLog*, const char* address, u16 service, const char*) override
    {
        unsuitable.push_back(std::string(host) + " " + address + ":" + std::to_string(service));
    }
    void Query(const char*, UDns*, IInstanceLog*, unsigned) override {}
    // Answers the open lookup from the loop.
    void Answer(IoMux* mux, const char* address)
    {
        answers.push_back(address ? address : "");
        answerCalls.push_back(std::make_unique<Call>([this, address](void*) {
            UDns* u = user;
            user = nullptr;
            u->DnsGetHostByNameResult(address, false);
        }));
        mux->PostExec(answerCalls.back().get(), nullptr);
    }
    std::vector<std::string> lookups, unsuitable, answers;
    UDns* user = nullptr;
    std::vector<std::unique_ptr<Call>> answerCalls;
};

// URLs that cannot be connected (also those of another scheme) end from the next pass, and the client is offline again;
// a host with blanks or control characters, which would end up in the Host field, is not
// looked up. No user name or password reaches the log.
TEST_F(HttpClientFixture, RefusedUrls)
{
    const char* urls[] = {
        "http:///path",
        "http://1111111111111111111111111111111111111111111111111111/",
        "http://[1111:2222:3333:4444:5555:6666:7777:8888:9999:aaaa:bbbb:cccc]/",
        "http://127.0.0.1:70000/",
        "http://a\r\nAuthorization: x/",
        "http://server example/",
        "http://server\texample/",
        "http://user:pw@server\x7f/",
        "http://user:S3cret@",
        "http://user:S3cret@/x",
        // Schemes other than http and https are not taken for plain HTTP.
        "htp://127.0.0.1/",
        "ftp://127.0.0.1/",
        "httpss://127.0.0.1/",
        "ws://127.0.0.1/",
    };
    FakeDns dns;
    LoggedLines lines;
    log.logFlags = ~(u64)0;
    Make(&dns);
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        user.events.clear();
        client->Connect(url, nullptr, nullptr, 0);
        EXPECT_TRUE(user.events.empty());
        mux->RunExecs();
        EXPECT_EQ(user.events, (Events{"shutdown HTTP_ADDRESS_INVALID"}));
        EXPECT_FALSE(client->IsConnected());
    }
    // Credentials given apart from the URL stay out of the log as well.
    user.events.clear();
    client->Connect("http:///path", "N4me", "S3cret", 0);
    mux->RunExecs();
    EXPECT_EQ(user.events, (Events{"shutdown HTTP_ADDRESS_INVALID"}));
    EXPECT_TRUE(dns.lookups.empty());
    bool connectLogged = false;
    for (const std::string& l : lines.Take()) {
        EXPECT_EQ(l.find("S3cret"), std::string::npos) << l;
        EXPECT_EQ(l.find("N4me"), std::string::npos) << l;
        connectLogged |= l.find("Connect address:http://****@/x") != std::string::npos;
    }
    EXPECT_TRUE(connectLogged);
}

// The scheme selects the provider and the default port; a literal IPv6 host is connected in
// brackets and named without them.
TEST_F(HttpClientFixture, SchemeAndPortSelectSocket)
{
    FakeSocketProvider plain, secure;
    plain.refuse = secure.refuse = true;
    client = IHTTPClient::Create(mux, &plain, &secure, &user, &log, nullptr, nullptr);
    user.onShutdown = [&](IHTTPClient* c) {
        if (user.events.size() == 1) c->Connect("http://127.0.0.1:8080/x", nullptr, nullptr, 0);
        else if (user.events.size() == 2) c->Connect("HTTP://[::1]/x", nullptr, nullptr, 0);
        else mux->Shutdown();
    };
    Watchdog dog(mux, 10);
    client->Connect("https://127.0.0.1/x", nullptr, nullptr, 0);
    mux->Run();
    EXPECT_EQ(secure.connects, (Events{"127.0.0.1:443 127.0.0.1"}));
    EXPECT_EQ(plain.connects, (Events{"127.0.0.1:8080 127.0.0.1", "[::1]:80 ::1"}));
    EXPECT_TRUE(plain.lastIPv6);
    EXPECT_EQ(user.events, (Events{"shutdown HTTP_CONNECTION_REFUSED", "shutdown HTTP_CONNECTION_REFUSED",
                                   "shutdown HTTP_CONNECTION_REFUSED"}));
}

// A connect or shutdown that ends at once reports from a later pass, never inside the call: the
// owner deletes the client in the report (an IPv6 literal on a host without IPv6 interfaces
// once made the client arm its timer on itself after that).
TEST_F(HttpClientFixture, EndAtOnceIsReportedFromLaterPass)
{
    struct Case {
        const char* name;
        std::vector<PlatformInterface> interfaces;
        bool clientProvider;  // the program's provider, which checks the interfaces
        std::string url;  // empty: Shutdown without Connect
        int reason;
    };
    ScriptedServer server([](ServerConn&, int) { return false; }, true);
    std::string v6 = "http://[::1]:" + std::to_string(server.port) + "/r";
    const Case cases[] = {
        {"IPv6 literal, no IPv6 interface", {{"lo", "127.0.0.1"}}, true, v6, HTTP_CONNECT_FAILED},
        {"IPv4 literal, no IPv4 interface", {{"lo", "::1"}}, true, "http://127.0.0.1:9/r", HTTP_CONNECT_FAILED},
        {"URL refused", {}, false, "http:///r", HTTP_ADDRESS_INVALID},
        {"https without TLS provider", {}, false, "https://127.0.0.1:9/r", HTTP_CONNECT_FAILED},
        {"shutdown while offline", {}, false, "", HTTP_SHUTDOWN_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        PlatformSetInterfaces(c.interfaces);
        ClientTCPSocketProvider clientTcp;
        NoResultInsideCall calls;
        client = IHTTPClient::Create(mux, c.clientProvider ? (ISocketProvider*)&clientTcp : &tcp, nullptr, &user, &log,
                                     nullptr, nullptr);
        user.onShutdown = [&](IHTTPClient* reported) {
            calls.Result("HTTPClientShutdown");
            EXPECT_EQ(reported, client);
            delete client;
            client = nullptr;
            mux->Shutdown();
        };
        Watchdog dog(mux, 10);
        calls.Call([&] {
            if (c.url.empty()) client->Shutdown();
            else client->Connect(c.url.c_str(), nullptr, nullptr, 0);
        });
        mux->Run();
        EXPECT_TRUE(calls.NoneInside());
        EXPECT_EQ(user.shutdownReason, c.reason);
        EXPECT_EQ(client, nullptr);
    }
    PlatformUseRealInterfaces();
}

// A shutdown while the name is looked up is reported once the resolver has answered.
TEST_F(HttpClientFixture, ShutdownWhileResolving)
{
    FakeDns dns;
    Make(&dns);
    client->Connect("http://files.example:81/", nullptr, nullptr, 0);
    EXPECT_EQ(dns.lookups, (Events{"files.example:81"}));
    client->Shutdown();
    EXPECT_TRUE(user.events.empty());
    user.onShutdown = [this](IHTTPClient*) { mux->Shutdown(); };
    dns.Answer(mux, "127.0.0.1");
    Watchdog dog(mux, 10);
    mux->Run();
    EXPECT_EQ(user.events, (Events{"shutdown HTTP_SHUTDOWN_NORMAL"}));
}

// The first address of a name refuses: it is reported unsuitable and the name is resolved once
// more; a second refusal ends the connect.
TEST_F(HttpClientFixture, RefusedAddressIsRetriedOnce)
{
    ScriptedServer server([&](ServerConn& conn, int) {
        conn.ReadHead();
        conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        conn.WaitClosed();
        return false;
    });
    for (bool secondWorks : {true, false}) {
        SCOPED_TRACE(secondWorks ? "second address works" : "second address refuses too");
        Fresh();
        FakeDns dns;
        Make(&dns);
        GetAndRead(8);
        std::string port = std::to_string(server.port);
        user.onShutdown = [this](IHTTPClient*) { mux->Shutdown(); };
        client->Connect(("http://files.example:" + port + "/").c_str(), nullptr, nullptr, 0);
        dns.Answer(mux, "127.0.0.2");  // nothing listens there
        Call second([&](void*) {
            if (dns.user) dns.Answer(mux, secondWorks ? "127.0.0.1" : "127.0.0.3");
            else mux->PostExec(&second, nullptr);
        });
        mux->PostExec(&second, nullptr);
        Watchdog dog(mux, 10);
        mux->Run();
        EXPECT_EQ(dns.lookups, (Events{"files.example:" + port, "files.example:" + port}));
        if (secondWorks) {
            EXPECT_EQ(dns.unsuitable, (Events{"files.example 127.0.0.2:" + port}));
            EXPECT_EQ(user.shutdownReason, HTTP_SHUTDOWN_NORMAL);
            EXPECT_TRUE(user.Has("complete 200 class 0"));
        }
        else {
            EXPECT_EQ(dns.unsuitable, (Events{"files.example 127.0.0.2:" + port, "files.example 127.0.0.3:" + port}));
            ASSERT_EQ(user.events.size(), 1u);
            EXPECT_TRUE(user.shutdownReason == HTTP_CONNECTION_REFUSED || user.shutdownReason == HTTP_CONNECT_FAILED);
        }
    }
}

// A SOCKS entry is skipped; the HTTP proxy answers the first CONNECT with 407 and closes, the
// client comes back with Basic proxy credentials and talks to the server through the tunnel.
TEST_F(HttpClientFixture, ProxyTunnelWith407)
{
    std::vector<std::string> heads;
    ScriptedServer proxy([&](ServerConn& conn, int index) {
        heads.push_back(conn.ReadHead());
        if (index == 0) {
            conn.Write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
                       "Connection: close\r\nContent-Length: 6\r\n\r\ndenied");
            return true;
        }
        conn.Write("HTTP/1.1 200 Connection established\r\n\r\n");
        heads.push_back(conn.ReadHead());
        conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\ntunnel!");
        conn.WaitClosed();
        return false;
    });
    PlatformProxy socks;
    socks.type = PlatformProxyType::socks;
    socks.host = "127.0.0.1";
    socks.port = 1;
    PlatformProxy http;
    http.type = PlatformProxyType::http;
    http.host = "127.0.0.1";
    http.port = proxy.port;
    http.user = "pu";
    http.password = "pp";
    PlatformSetProxies({socks, http});
    GetAndRead(16, false, "/via");
    Run("http://origin.example:8080/via");
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[0], "CONNECT origin.example:8080 HTTP/1.1\r\nHost: origin.example:8080\r\n\r\n");
    EXPECT_EQ(heads[1], "CONNECT origin.example:8080 HTTP/1.1\r\nHost: origin.example:8080\r\n"
                        "Proxy-Authorization: Basic cHU6cHA=\r\n\r\n");
    EXPECT_EQ(heads[2].substr(0, 41), "GET /via HTTP/1.1\r\nHost: origin.example\r\n");
    EXPECT_EQ(user.body, "tunnel!");
    EXPECT_EQ(user.shutdownReason, HTTP_SHUTDOWN_NORMAL);
}

// A second 407 ends that proxy; after the last proxy the client connects directly.
TEST_F(HttpClientFixture, ProxyRefusingCredentialsIsLeft)
{
    int connects = 0;
    ScriptedServer proxy([&](ServerConn& conn, int) {
        connects++;
        conn.ReadHead();
        conn.Write("HTTP/1.1 407 No\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        return true;
    });
    PlatformProxy http;
    http.type = PlatformProxyType::https;
    http.host = "127.0.0.1";
    http.port = proxy.port;
    http.user = "pu";
    http.password = "pp";
    PlatformSetProxies({http});
    FakeDns dns;
    Make(&dns);
    user.onShutdown = [this](IHTTPClient*) { mux->Shutdown(); };
    Call answer([&](void*) {
        if (dns.user) dns.Answer(mux, nullptr);
        else mux->PostExec(&answer, nullptr);
    });
    mux->PostExec(&answer, nullptr);
    Watchdog dog(mux, 10);
    client->Connect("http://origin.example/", nullptr, nullptr, 0);
    mux->Run();
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(dns.lookups, (Events{"origin.example:80"}));
    EXPECT_EQ(user.events, (Events{"shutdown HTTP_ADDRESS_INVALID"}));
}

// No answer within the timeout ends the connection; a timeout of 0 waits as long as it takes,
// here until the server closes without an answer.
TEST_F(HttpClientFixture, Timeout)
{
    for (unsigned timeout : {150u, 0u}) {
        SCOPED_TRACE(timeout);
        Fresh();
        ScriptedServer server([&](ServerConn& conn, int) {
            conn.ReadHead();
            if (!timeout) {
                usleep(400000);
                conn.Close();
            }
            else {
                conn.WaitClosed();
            }
            return false;
        });
        Make()->SetTimeout(100);
        client->SetTimeout(timeout);
        GetAndRead(8);
        Run(Url(server.port));
        EXPECT_EQ(user.shutdownReason, timeout ? HTTP_SHUTDOWN_TIMEOUT : HTTP_SOCKET_LOST);
    }
}

}  // namespace

namespace {

// A name through the client's own resolver (made on the first lookup, deleted with the client).
TEST_F(HttpClientFixture, NameThroughOwnResolver)
{
    ScriptedServer server([&](ServerConn& conn, int) {
        std::string head = conn.ReadHead();
        if (head.empty()) return true;
        conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        conn.WaitClosed();
        return false;
    });
    GetAndRead(8);
    Run("http://localhost:" + std::to_string(server.port) + "/");
    EXPECT_EQ(user.body, "ok");
    EXPECT_EQ(user.shutdownReason, HTTP_SHUTDOWN_NORMAL);
}

}  // namespace

namespace {

// Reconnect closes the connection and connects again to the same address; a HEAD answer has no
// body whatever its Content-Length says.
TEST_F(HttpClientFixture, ReconnectAndHead)
{
    std::vector<std::string> heads;
    ScriptedServer server([&](ServerConn& conn, int index) {
        heads.push_back(conn.ReadHead());
        conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
        conn.WaitClosed();
        return index == 0;
    });
    int connects = 0;
    user.onConnect = [&](IHTTPClient* c) {
        connects++;
        c->SetRequestType(4, "/h", 0, nullptr);
        c->Send(nullptr, 0, true);
    };
    ReadOnComplete(8);
    user.onRecv = [&](IHTTPClient* c, byte*, bool) {
        if (connects == 1) c->Reconnect();
        else c->Shutdown();
    };
    Run(Url(server.port));
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(server.Accepted(), 2);
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[1].substr(0, 16), "HEAD /h HTTP/1.1");
    EXPECT_EQ(user.events, (Events{"connect", "send", "complete 200 class 0", "recv 0 complete", "connect", "send",
                                   "complete 200 class 0", "recv 0 complete", "shutdown HTTP_SHUTDOWN_NORMAL"}));
}

}  // namespace
