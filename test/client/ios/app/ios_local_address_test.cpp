// The machine's own IPv4 address: that of the default route's interface, whatever its name.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <string>

#include "client/ios/app/ios_local_address.h"
#include "platform/interfaces/interfaces_testing.h"

namespace {

std::string Text(uint32_t address)
{
    char text[INET_ADDRSTRLEN];
    in_addr a;
    a.s_addr = address;
    return inet_ntop(AF_INET, &a, text, sizeof(text));
}

std::string Command(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buffer[256];
    while (p && fgets(buffer, sizeof(buffer), p)) out += buffer;
    if (p) pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

struct Case {
    const char* what;
    std::vector<PlatformInterface> interfaces;
    const char* address;
};

}  // namespace

TEST(IosLocalAddress, DefaultRouteInterfacesLastIpv4Address)
{
    const Case cases[] = {
        {"IPv6 only on en0: the route leaves through pdp_ip0", {{"en0", "fe80::1"}, {"pdp_ip0", "10.1.2.3"}}, "10.1.2.3"},
        {"no IPv4 anywhere", {{"en0", "fe80::1"}, {"pdp_ip0", "::1"}}, "0.0.0.0"},
        {"none at all", {}, "0.0.0.0"},
        {"the last of the route interface's addresses",
         {{"wlan0", "192.168.1.5"}, {"en0", "127.0.0.2"}, {"wlan0", "192.168.1.6"}, {"wlan0", "fe80::2"}},
         "192.168.1.6"},
        {"a null address is no address", {{"eth1", "0.0.0.0"}, {"eth1", "10.0.0.1"}, {"eth1", "0.0.0.0"}}, "10.0.0.1"},
    };
    for (const Case& c : cases) {
        PlatformSetInterfaces(c.interfaces);
        EXPECT_EQ(Text(ios_local_ipv4_address()), c.address) << c.what;
    }
    PlatformFailInterfaces();
    EXPECT_EQ(ios_local_ipv4_address(), 0u);
    PlatformUseRealInterfaces();
}

TEST(IosLocalAddress, RealInterfacesAgreeWithIproute)
{
    PlatformUseRealInterfaces();
    std::string dev = Command("ip -4 route show default | awk '{for (i = 1; i < NF; i++) if ($i == \"dev\") print $(i + 1)}' | head -1");
    std::string want = "0.0.0.0";
    if (!dev.empty()) {
        std::string last = Command("ip -4 -o addr show dev " + dev + " | awk '{print $4}' | cut -d/ -f1 | tail -1");
        if (!last.empty()) want = last;
    }
    EXPECT_EQ(Text(ios_local_ipv4_address()), want) << "default route device '" << dev << "'";
}
