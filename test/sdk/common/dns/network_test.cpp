#include "sdk/common/dns/network.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <net/if.h>
#include <string>
#include <vector>

#include "platform/interfaces/interfaces_testing.h"
#include "platform/log/platform_log.h"
#include "platform/proxy/proxy_settings_testing.h"

namespace {

PlatformInterface If(const char* name, const char* address, unsigned flags = IFF_UP, const char* netmask = "",
                     const char* destination = "")
{
    PlatformInterface i;
    i.name = name;
    i.address = address;
    i.flags = flags;
    i.netmask = netmask;
    i.destination = destination;
    return i;
}

// "addr u6v" per element: u usable, 6 IPv6, v VPN (a dash for each mark not set).
std::vector<std::string> Local(const std::vector<PlatformInterface>& interfaces)
{
    PlatformSetInterfaces(interfaces);
    vstd::list<LocalAddr>* list = INetwork::GetLocalAddresses();
    std::vector<std::string> out;
    for (LocalAddr* a = list->first; a; a = a->next)
        out.push_back(std::string(a->addr) + " " + (a->usable ? "u" : "-") + (a->ipv6 ? "6" : "-") + (a->vpn ? "v" : "-"));
    LocalAddr::DeleteList(list);
    delete list;
    return out;
}

class LocalAddressesTest : public testing::Test {
protected:
    void TearDown() override { PlatformUseRealInterfaces(); }
};

TEST_F(LocalAddressesTest, FailingQueryGivesLoopbackOnly)
{
    PlatformFailInterfaces();
    vstd::list<LocalAddr>* list = INetwork::GetLocalAddresses();
    std::vector<std::string> out;
    for (LocalAddr* a = list->first; a; a = a->next) out.push_back(a->addr);
    EXPECT_EQ(out, (std::vector<std::string>{"127.0.0.1"}));
    EXPECT_TRUE(list->first->usable && !list->first->ipv6 && !list->first->vpn);
    LocalAddr::DeleteList(list);
    delete list;
    EXPECT_EQ(Local({}), (std::vector<std::string>{"127.0.0.1 u--"}));
}

TEST_F(LocalAddressesTest, Rules)
{
    struct Case {
        const char* what;
        std::vector<PlatformInterface> interfaces;
        std::vector<std::string> expected;
    } cases[] = {
        {"loopback and link-local skipped",
         {If("lo0", "127.0.0.1"), If("en0", "169.254.10.20"), If("en0", "10.0.0.5")},
         {"127.0.0.1 u--", "10.0.0.5 u--"}},
        {"shared IPv4 listed once with the first interface's mark",
         {If("ipsec0", "10.0.0.7"), If("en1", "10.0.0.7")},
         {"127.0.0.1 u--", "10.0.0.7 u-v"}},
        {"only global unicast IPv6",
         {If("en0", "fe80::1"), If("en0", "fd00::1"), If("en0", "ff02::1"), If("lo0", "::1"), If("en0", "2001:db8::5")},
         {"127.0.0.1 u--", "2001:db8::5 -6-"}},
        {"first global IPv6 of an interface with IPv4 is usable",
         {If("en0", "2001:db8::a"), If("en0", "192.168.1.2"), If("en0", "2001:db8::b"), If("en1", "2001:db8::c")},
         {"127.0.0.1 u--", "192.168.1.2 u--", "2001:db8::a u6-", "2001:db8::b -6-", "2001:db8::c -6-"}},
        {"an IPv6 address on two interfaces: usable when either qualifies",
         {If("en1", "2001:db8::d"), If("en0", "10.0.0.1"), If("en0", "2001:db8::d")},
         {"127.0.0.1 u--", "10.0.0.1 u--", "2001:db8::d u6-"}},
        {"ppp0 beside en0 is a VPN",
         {If("ppp0", "10.8.0.1"), If("en0", "10.0.0.1"), If("ppp0", "2001:db8::8")},
         {"127.0.0.1 u--", "10.8.0.1 u-v", "10.0.0.1 u--", "2001:db8::8 u6v"}},
        {"ppp0 as the only uplink is none",
         {If("ppp0", "10.8.0.1"), If("ipsec0", "10.9.0.1"), If("en1", "10.0.0.1")},
         {"127.0.0.1 u--", "10.8.0.1 u--", "10.9.0.1 u--", "10.0.0.1 u--"}},
        {"ipsec and IPSEC names are VPNs, utun is not",
         {If("ipsec0", "10.1.0.1"), If("IPSEC1", "10.2.0.1"), If("utun0", "10.3.0.1"), If("bridgeEN0", "10.4.0.1")},
         {"127.0.0.1 u--", "10.1.0.1 u-v", "10.2.0.1 u-v", "10.3.0.1 u--", "10.4.0.1 u--"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Local(c.interfaces), c.expected) << c.what;
}

TEST_F(LocalAddressesTest, EachEntryIsLogged)
{
    uint64_t first = PlatformLogNextId();
    Local({If("en0", "192.0.2.5", 0x8863, "255.255.255.0", "192.0.2.255"), If("en0", "2001:db8::5", 0x8863, "ffff:ffff:ffff:ffff::"),
           If("lo0", "127.0.0.1", 0x8049, "255.0.0.0")});
    std::vector<std::string> lines;
    for (auto& m : PlatformLogRead(first))
        if (m.text.find("INetwork::") != std::string::npos) lines.push_back(m.text.substr(m.text.find("INetwork::")));
    // Address families as this platform numbers them: 2 IPv4, 10 IPv6.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "INetwork::GetLocalAddresses 2 192.0.2.5 en0 8863 255.255.255.0 192.0.2.255 0 1 0",
                         "INetwork::GetLocalAddresses 10 2001:db8::5 en0 8863 ffff:ffff:ffff:ffff::  1 1 0",
                     }));
}

// "type host:port user password" per listed proxy.
std::vector<std::string> Proxies(const char* url)
{
    vstd::list<HTTPProxy>* list = INetwork::GetHTTPProxies(url);
    std::vector<std::string> out;
    for (HTTPProxy* p = list->first; p; p = p->next)
        out.push_back(std::to_string(p->type) + " " + p->host + ":" + std::to_string(p->port) + " " +
                      (p->user ? p->user : "-") + " " + (p->password ? p->password : "-"));
    HTTPProxy::DeleteList(list);
    delete list;
    return out;
}

PlatformProxy Proxy(PlatformProxyType type, std::optional<std::string> host, std::optional<long> port = std::nullopt)
{
    PlatformProxy p;
    p.type = type;
    p.host = host;
    p.port = port;
    return p;
}

class ProxiesTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) unsetenv(v);
        PlatformUseEnvironmentProxies();
        PlatformTakeProxyLookups();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(ProxiesTest, WebsocketSchemesAreLookedUpAsHttp)
{
    struct {
        const char* url;
        const char* looked;
    } cases[] = {
        {"wss://media.example:443/path?x=1", "https://media.example:443/path?x=1"},
        {"WS://media.example/", "http://media.example/"},
        {"wSs://a", "https://a"},
        {"ws:/media.example", "ws:/media.example"},
        {"wsx://media.example", "wsx://media.example"},
        {"https://plain.example", "https://plain.example"},
    };
    for (auto& c : cases) {
        Proxies(c.url);
        EXPECT_EQ(PlatformTakeProxyLookups(), std::vector<std::string>{c.looked}) << c.url;
    }
}

// The record of looked-up URLs is for tests; a process that never reads it must not keep every
// URL (with any credentials in it) for its whole life.
TEST_F(ProxiesTest, LookupRecordStaysBounded)
{
    for (int i = 0; i < 1000; i++) Proxies(("http://user:pw@h" + std::to_string(i) + ".example/").c_str());
    std::vector<std::string> kept = PlatformTakeProxyLookups();
    EXPECT_LE(kept.size(), 64u);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), "http://user:pw@h999.example/");
}

TEST_F(ProxiesTest, AutoConfigurationResultsInPlace)
{
    PlatformProxy pac;
    pac.type = PlatformProxyType::autoConfigurationUrl;
    pac.autoConfigurationUrl = "http://wpad.example/proxy.pac";
    PlatformSetProxies({pac, Proxy(PlatformProxyType::http, "p.example", 3128)});
    PlatformSetAutoConfigurationResult({Proxy(PlatformProxyType::none, std::nullopt), Proxy(PlatformProxyType::https, "q.example", 8443)});
    EXPECT_EQ(Proxies("https://x.example/"), (std::vector<std::string>{"3 q.example:8443 - -", "2 p.example:3128 - -"}));
    // Without a URL, the entry gives nothing.
    pac.autoConfigurationUrl.reset();
    PlatformSetProxies({pac, Proxy(PlatformProxyType::socks, "s.example", 1080)});
    EXPECT_EQ(Proxies("https://x.example/"), (std::vector<std::string>{"4 s.example:1080 - -"}));
}

TEST_F(ProxiesTest, EntriesWithoutAUsableHostAndOddFields)
{
    PlatformProxy withUser = Proxy(PlatformProxyType::ftp, "f.example", 70000);  // truncated to 16 bits
    withUser.user = "alice";
    withUser.password = "secret";
    PlatformSetProxies({Proxy(PlatformProxyType::http, ""), Proxy(PlatformProxyType::http, std::nullopt, 80),
                        Proxy(PlatformProxyType::https, std::string(4096, 'h')), Proxy(PlatformProxyType::other, "o.example"),
                        Proxy(PlatformProxyType::none, "d.example"), Proxy(PlatformProxyType::http, "n.example"), withUser});
    EXPECT_EQ(Proxies("http://x/"), (std::vector<std::string>{"2 n.example:0 - -", "1 f.example:4464 alice secret"}));
    PlatformSetProxies({}, true);
    EXPECT_TRUE(Proxies("http://x/").empty());
}

TEST_F(ProxiesTest, EnvironmentSettings)
{
    setenv("http_proxy", "http://bob:p%40ss@proxy.example:3128/", 1);
    setenv("HTTPS_PROXY", "secure.example:8443", 1);
    setenv("no_proxy", "localhost, .internal.example,10.0.0.9", 1);
    EXPECT_EQ(Proxies("http://www.example/"), (std::vector<std::string>{"2 proxy.example:3128 bob p@ss"}));
    EXPECT_EQ(Proxies("wss://www.example/"), (std::vector<std::string>{"3 secure.example:8443 - -"}));
    EXPECT_TRUE(Proxies("http://localhost:8080/").empty());
    EXPECT_TRUE(Proxies("http://a.internal.example/").empty());
    EXPECT_TRUE(Proxies("https://internal.example/").empty());
    EXPECT_TRUE(Proxies("http://10.0.0.9/").empty());
    EXPECT_EQ(Proxies("http://notinternal.example/").size(), 1u);
    EXPECT_TRUE(Proxies("ftp://www.example/").empty());
    setenv("no_proxy", "*", 1);
    EXPECT_TRUE(Proxies("http://www.example/").empty());
    unsetenv("no_proxy");
    setenv("https_proxy", "socks5://[::1]:1080", 1);
    EXPECT_EQ(Proxies("https://www.example/"), (std::vector<std::string>{"4 ::1:1080 - -"}));
}

// User and password are percent-decoded leniently: a broken escape stays as written, "+" is
// no space, any byte goes.
TEST_F(ProxiesTest, EnvironmentUserAndPasswordDecodedLeniently)
{
    struct {
        const char* userinfo;
        const char* proxy;
    } cases[] = {
        {"bob:p%40ss", "2 proxy.example:3128 bob p@ss"},
        {"b%6Fb:100%", "2 proxy.example:3128 bob 100%"},
        {"bob:%zz%4", "2 proxy.example:3128 bob %zz%4"},
        {"a+b:c%2Bd", "2 proxy.example:3128 a+b c+d"},
        {"bob:%FF", "2 proxy.example:3128 bob \xFF"},
    };
    for (const auto& c : cases) {
        setenv("http_proxy", (std::string("http://") + c.userinfo + "@proxy.example:3128/").c_str(), 1);
        EXPECT_EQ(Proxies("http://www.example/"), std::vector<std::string>{c.proxy}) << c.userinfo;
    }
}

// Only a port of 1 to 65535 counts; any other port text counts as none, so that no port is
// wrapped or taken from a sign.
TEST_F(ProxiesTest, EnvironmentPortsOutOfRange)
{
    struct {
        const char* value;
        const char* proxy;
    } cases[] = {
        {"proxy.example:65535", "2 proxy.example:65535 - -"}, {"proxy.example:99999", "2 proxy.example:0 - -"},
        {"proxy.example:65536", "2 proxy.example:0 - -"},     {"proxy.example:-1", "2 proxy.example:0 - -"},
        {"proxy.example:0", "2 proxy.example:0 - -"},         {"proxy.example:+80", "2 proxy.example:0 - -"},
        {"proxy.example: 80", "2 proxy.example:0 - -"},       {"[::1]:4294967376", "2 ::1:0 - -"},
    };
    for (auto& c : cases) {
        setenv("http_proxy", c.value, 1);
        EXPECT_EQ(Proxies("http://www.example/"), std::vector<std::string>{c.proxy}) << c.value;
    }
}

}  // namespace
