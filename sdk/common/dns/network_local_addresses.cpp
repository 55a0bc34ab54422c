// The machine's usable local addresses.
#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/interfaces/interfaces.h"
#include "sdk/common/dns/network.h"
#include "sdk/common/log/debug.h"

namespace {

bool IsIPv4(const ifaddrs* i)
{
    return i->ifa_addr && i->ifa_addr->sa_family == AF_INET;
}

bool IsIPv6(const ifaddrs* i)
{
    return i->ifa_addr && i->ifa_addr->sa_family == AF_INET6;
}

const in_addr& V4(const ifaddrs* i)
{
    return ((const sockaddr_in*)i->ifa_addr)->sin_addr;
}

const byte* V6(const ifaddrs* i)
{
    return ((const sockaddr_in6*)i->ifa_addr)->sin6_addr.s6_addr;
}

// Not loopback 127.0.0.1, not link-local 169.254.0.0/16.
bool AcceptableIPv4(const ifaddrs* i)
{
    if (!IsIPv4(i)) return false;
    u32 a = ntohl(V4(i).s_addr);
    return a != 0x7f000001 && (a >> 16) != 0xa9fe;
}

// 2000::/3 only: no loopback, link-local, unique-local or multicast address.
bool GlobalIPv6(const ifaddrs* i)
{
    return IsIPv6(i) && (V6(i)[0] & 0xe0) == 0x20;
}

// The text of an address of the interface's family, empty when there is none.
void Text(const sockaddr* sa, int family, char* out, size_t size)
{
    out[0] = 0;
    if (!sa || sa->sa_family != family) return;
    const void* src = family == AF_INET ? (const void*)&((const sockaddr_in*)sa)->sin_addr
                                        : (const void*)((const sockaddr_in6*)sa)->sin6_addr.s6_addr;
    if (!inet_ntop(family, src, out, (socklen_t)size)) out[0] = 0;
}

void Log(const ifaddrs* i, const LocalAddr* e)
{
    if (!theDebug) return;
    int family = i->ifa_addr->sa_family;
    char mask[INET6_ADDRSTRLEN], dst[INET6_ADDRSTRLEN];
    Text(i->ifa_netmask, family, mask, sizeof(mask));
    Text(i->ifa_dstaddr, family, dst, sizeof(dst));
    theDebug->Printf("INetwork::GetLocalAddresses %d %s %s %x %s %s %u %u %u", family, e->addr, i->ifa_name,
                     i->ifa_flags, mask, dst, (unsigned)e->ipv6, (unsigned)e->usable, (unsigned)e->vpn);
}

bool SameName(const ifaddrs* a, const ifaddrs* b)
{
    return a->ifa_name && b->ifa_name && !strcmp(a->ifa_name, b->ifa_name);
}

}  // namespace

bool INetwork::InterfaceClass(const char* name, bool* sawPpp0, bool* sawEn0)
{
    if (!strcmp(name, "ppp0")) {
        *sawPpp0 = true;
        return true;
    }
    size_t n = strlen(name);
    if (n >= 3 && (!strcmp(name + n - 3, "en0") || !strcmp(name + n - 3, "EN0"))) *sawEn0 = true;
    return !strncmp(name, "ipsec", 5) || !strncmp(name, "IPSEC", 5);
}

vstd::list<LocalAddr>* INetwork::GetLocalAddresses()
{
    vstd::list<LocalAddr>* list = new vstd::list<LocalAddr>();
    list->push_back(new LocalAddr("127.0.0.1", true, false, false));
    ifaddrs* ifs = nullptr;
    if (PlatformGetInterfaces(&ifs) != 0) return list;
    bool sawPpp0 = false, sawEn0 = false;
    char text[INET6_ADDRSTRLEN];

    for (ifaddrs* i = ifs; i; i = i->ifa_next) {
        if (!AcceptableIPv4(i)) continue;
        // An address that several interfaces share goes with the first of them.
        bool earlier = false;
        for (ifaddrs* e = ifs; e != i && !earlier; e = e->ifa_next)
            earlier = IsIPv4(e) && V4(e).s_addr == V4(i).s_addr;
        if (earlier || !inet_ntop(AF_INET, &V4(i), text, sizeof(text))) continue;
        LocalAddr* a = new LocalAddr(text, true, false, InterfaceClass(i->ifa_name, &sawPpp0, &sawEn0));
        list->push_back(a);
        Log(i, a);
    }

    for (ifaddrs* i = ifs; i; i = i->ifa_next) {
        if (!GlobalIPv6(i)) continue;
        bool hasIPv4 = false, firstOfInterface = true;
        for (ifaddrs* e = ifs; e; e = e->ifa_next)
            if (SameName(e, i) && AcceptableIPv4(e)) hasIPv4 = true;
        for (ifaddrs* e = ifs; e != i; e = e->ifa_next)
            if (SameName(e, i) && GlobalIPv6(e)) firstOfInterface = false;
        bool candidate = hasIPv4 && firstOfInterface;
        if (!inet_ntop(AF_INET6, V6(i), text, sizeof(text))) continue;
        LocalAddr* known = nullptr;
        for (LocalAddr* e = list->first; e && !known; e = e->next)
            if (e->ipv6 && !strcmp(e->addr, text)) known = e;
        if (known) {
            if (candidate) known->usable = true;
            continue;
        }
        LocalAddr* a = new LocalAddr(text, candidate, true, InterfaceClass(i->ifa_name, &sawPpp0, &sawEn0));
        list->push_back(a);
        Log(i, a);
    }

    PlatformFreeInterfaces(ifs);
    // A point-to-point link that is the only uplink is no VPN.
    if (sawPpp0 && !sawEn0)
        for (LocalAddr* e = list->first; e; e = e->next) e->vpn = false;
    return list;
}
