// Local addresses of real interfaces: a private network namespace (unprivileged through a user
// namespace when not root) with pairs of virtual links named like the system's interfaces. The
// addresses come from the documentation ranges; no traffic is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/log/platform_log.h"
#include "sdk/common/dns/network.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

class NamespaceEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        uid_t uid = geteuid();
        gid_t gid = getegid();
        ASSERT_EQ(unshare(CLONE_NEWNET | (uid != 0 ? CLONE_NEWUSER : 0)), 0) << "unshare: " << strerror(errno);
        if (uid != 0) {
            ASSERT_TRUE(WriteFile("/proc/self/setgroups", "deny"));
            ASSERT_TRUE(WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1"));
            ASSERT_TRUE(WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"));
        }
    }
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new NamespaceEnvironment);

void Ip(const std::string& args)
{
    std::string command = "ip " + args + " 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << command;
}

struct Entry {
    std::string addr;
    bool usable, ipv6, vpn;
};

std::vector<Entry> Local()
{
    vstd::list<LocalAddr>* list = INetwork::GetLocalAddresses();
    std::vector<Entry> out;
    for (LocalAddr* a = list->first; a; a = a->next) out.push_back({a->addr, a->usable, a->ipv6, a->vpn});
    LocalAddr::DeleteList(list);
    delete list;
    return out;
}

const Entry* Find(const std::vector<Entry>& v, const std::string& addr)
{
    for (const Entry& e : v)
        if (e.addr == addr) return &e;
    return nullptr;
}

TEST(NetworkNamespaceTest, LocalAddressesOfRealInterfaces)
{
    Ip("link set lo up");
    Ip("link add en0 type veth peer name ipsec0");
    Ip("link add utun0 type veth peer name v6only");
    Ip("addr add 192.0.2.5/24 brd + dev en0");
    Ip("-6 addr add 2001:db8::5/64 dev en0 nodad");
    Ip("-6 addr add 2001:db8::6/64 dev en0 nodad");
    Ip("addr add 198.51.100.7/24 dev ipsec0");
    Ip("addr add 203.0.113.3/24 dev utun0");
    Ip("-6 addr add 2001:db8:1::9/64 dev v6only nodad");
    for (const char* l : {"en0", "ipsec0", "utun0", "v6only"}) Ip(std::string("link set ") + l + " up");

    uint64_t firstLog = PlatformLogNextId();
    std::vector<Entry> got = Local();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].addr, "127.0.0.1");
    EXPECT_EQ(got.size(), 7u);
    struct {
        const char* addr;
        bool ipv6, vpn;
    } expected[] = {
        {"192.0.2.5", false, false}, {"198.51.100.7", false, true}, {"203.0.113.3", false, false},
        {"2001:db8::5", true, false}, {"2001:db8::6", true, false}, {"2001:db8:1::9", true, false},
    };
    for (auto& x : expected) {
        const Entry* e = Find(got, x.addr);
        ASSERT_TRUE(e) << x.addr;
        EXPECT_EQ(e->ipv6, x.ipv6) << x.addr;
        EXPECT_EQ(e->vpn, x.vpn) << x.addr;
        if (!x.ipv6) { EXPECT_TRUE(e->usable) << x.addr; }
    }
    // One of en0's two global IPv6 addresses (the first the system lists) is usable; the one of
    // an interface without IPv4 is not.
    EXPECT_NE(Find(got, "2001:db8::5")->usable, Find(got, "2001:db8::6")->usable);
    EXPECT_FALSE(Find(got, "2001:db8:1::9")->usable);
    // Link-local and loopback IPv6 addresses are not listed.
    for (const Entry& e : got) EXPECT_NE(e.addr.rfind("fe80", 0), 0u) << e.addr;
    EXPECT_FALSE(Find(got, "::1"));

    bool logged = false;
    const std::string head = "INetwork::GetLocalAddresses 2 192.0.2.5 en0 ";
    const std::string tail = " 255.255.255.0 192.0.2.255 0 1 0";
    for (auto& m : PlatformLogRead(firstLog)) {
        size_t p = m.text.find(head);
        if (p == std::string::npos) continue;
        std::string line = m.text.substr(p);
        logged = line.size() > head.size() + tail.size() &&
                 line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    }
    EXPECT_TRUE(logged);

    // ppp0 as the only uplink: nothing is a VPN, ipsec included.
    Ip("link del en0");
    Ip("link add ppp0 type veth peer name ipsec1");
    Ip("addr add 192.0.2.20/32 dev ppp0");
    Ip("addr add 192.0.2.21/32 dev ipsec1");
    Ip("link set ppp0 up");
    Ip("link set ipsec1 up");
    got = Local();
    ASSERT_TRUE(Find(got, "192.0.2.20"));
    ASSERT_TRUE(Find(got, "192.0.2.21"));
    for (const Entry& e : got) EXPECT_FALSE(e.vpn) << e.addr;
}

}  // namespace
