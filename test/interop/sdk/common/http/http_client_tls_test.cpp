// The HTTP client over TLS against openssl s_server -WWW, directly and through a CONNECT tunnel
// of tinyproxy (taken from the system proxy settings) that demands Basic credentials.
#include <gtest/gtest.h>

#include "platform/proxy/proxy_settings_testing.h"
#include "sdk/common/service/openssl_shared/tlssocket_provider.h"
#include "test/interop/sdk/common/http/http_client_driver.h"
#include "test/interop/sdk/common/http/http_peers.h"
#include "test/interop/process_trust.h"

namespace {

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// A text of n numbered lines.
std::string Lines(int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += "line " + std::to_string(i) + " of the page served by s_server\n";
    return s;
}

class HttpClientTls : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformSetProxies({});
        ASSERT_TRUE(server.up);
        server.folder.Write("page.txt", page);
    }
    void TearDown() override { PlatformUseEnvironmentProxies(); }

    std::string Url(u16 port) const { return "https://localhost:" + std::to_string(port) + "/page.txt"; }

    WwwServer server{ProcessChain().leaf.Pem() + ProcessChain().leafKey.Pem()};
    std::string page = Lines(400);
    TCPSocketProvider tcp;
    TLSSocketProvider tls{&tcp};
};

// s_server -WWW answers HTTP/1.0 and closes: the body ends with the connection.
TEST_F(HttpClientTls, GetOverTls)
{
    HttpRequest get;
    get.resource = "/page.txt";
    get.recvSize = 4096;
    HttpDriver d(&tls);
    ASSERT_TRUE(d.Run(Url(server.port), {get}));
    EXPECT_EQ(d.responses[0].code, 200);
    EXPECT_TRUE(d.responses[0].body == page) << d.responses[0].body.size() << " bytes";
    EXPECT_TRUE(d.responses[0].transferComplete);
    EXPECT_EQ(d.reason, HTTP_SHUTDOWN_NORMAL);
}

TEST_F(HttpClientTls, UntrustedServerRefused)
{
    ProcessChain();
    TestChain other;
    WwwServer untrusted(other.leaf.Pem() + other.leafKey.Pem());
    ASSERT_TRUE(untrusted.up);
    HttpDriver d(&tls);
    ASSERT_TRUE(d.Run(Url(untrusted.port), {HttpRequest()}));
    EXPECT_EQ(d.events, std::vector<std::string>{"shutdown " + std::to_string(d.reason)});
    EXPECT_NE(d.reason, HTTP_SHUTDOWN_NORMAL);
}

// The system's proxy list holds a SOCKS proxy, then tinyproxy. tinyproxy answers the first
// CONNECT with 407; the client asks again with Basic credentials, then speaks TLS to s_server
// inside the tunnel. The proxy's credentials never reach the log.
TEST_F(HttpClientTls, ConnectTunnelThroughTinyproxy)
{
    TinyProxy proxy(server.port, "proxyuser", "proxy-Pa55");
    ASSERT_TRUE(proxy.up) << proxy.Log();
    PlatformProxy entry;
    entry.type = PlatformProxyType::http;
    entry.host = "127.0.0.1";
    entry.port = proxy.port;
    entry.user = "proxyuser";
    entry.password = "proxy-Pa55";
    PlatformProxy socks;  // not a proxy the client speaks to: skipped
    socks.type = PlatformProxyType::socks;
    socks.host = "127.0.0.1";
    socks.port = 9;
    PlatformSetProxies({socks, entry});

    HttpRequest get;
    get.resource = "/page.txt";
    HttpDriver d(&tls, nullptr, ~0ull);
    std::string text;
    {
        StderrCapture capture;
        EXPECT_TRUE(d.Run(Url(server.port), {get}));
        text = capture.Text();
    }
    EXPECT_EQ(d.responses[0].code, 200);
    EXPECT_TRUE(d.responses[0].body == page) << d.responses[0].body.size() << " bytes";
    EXPECT_EQ(d.reason, HTTP_SHUTDOWN_NORMAL);

    // Two CONNECT requests, the second one let through to s_server.
    std::string log = proxy.Log();
    EXPECT_EQ(Count(log, "CONNECT localhost:" + std::to_string(server.port)), 2) << log;
    EXPECT_EQ(Count(log, "opening connection to localhost:" + std::to_string(server.port)), 1) << log;

    std::string token = "cHJveHl1c2VyOnByb3h5LVBhNTU=";  // proxyuser:proxy-Pa55
    std::string all = text + DumpedBytes(text);
    EXPECT_NE(DumpedBytes(text).find("Proxy-Authenticate: Basic"), std::string::npos);  // socket traffic was dumped
    EXPECT_EQ(all.find(token), std::string::npos);
    EXPECT_EQ(all.find("proxy-Pa55"), std::string::npos);
}

}  // namespace
