#include "platform/interfaces/interfaces.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <net/route.h>
#include <netinet/in.h>

#include "platform/interfaces/interfaces_testing.h"

namespace {

enum class Mode { real, simulated, failing };

struct State {
    std::mutex lock;
    Mode mode = Mode::real;
    std::vector<PlatformInterface> simulated;
};

bool Parse(const std::string& text, unsigned scopeId, sockaddr_storage* sa);

// HUBLIO_LOCAL_ADDRESSES ("en0=127.0.0.2,en1=::1"): the machine's interfaces as a test or a
// user of the program wants them seen, in place of the real ones. Entries without a name and a
// numeric address are left out, each named on standard error: the user set this on purpose.
State* FromEnvironment()
{
    State* s = new State;
    const char* text = getenv("HUBLIO_LOCAL_ADDRESSES");
    if (!text) return s;
    s->mode = Mode::simulated;
    std::istringstream entries(text);
    for (std::string entry; std::getline(entries, entry, ',');) {
        size_t eq = entry.find('=');
        sockaddr_storage sa;
        if (eq == 0 || eq == std::string::npos || !Parse(entry.substr(eq + 1), 0, &sa)) {
            fprintf(stderr,
                    "HUBLIO_LOCAL_ADDRESSES: entry \"%s\" left out: name=address expected, with a numeric IPv4 or "
                    "IPv6 address\n",
                    entry.c_str());
            continue;
        }
        PlatformInterface i;
        i.name = entry.substr(0, eq);
        i.address = entry.substr(eq + 1);
        s->simulated.push_back(i);
    }
    if (s->simulated.empty())
        fprintf(stderr, "HUBLIO_LOCAL_ADDRESSES: no usable entry in \"%s\": the media sees no interface\n", text);
    return s;
}

State& TheState()
{
    static State* s = FromEnvironment();  // never destroyed: threads may still ask at exit
    return *s;
}

// One record with its addresses and name in one allocation; the record comes first.
struct Node {
    ifaddrs ifa;
    sockaddr_storage addr, netmask, destination;
    char name[IF_NAMESIZE + 1];
};

const sockaddr* Copy(const sockaddr* from, sockaddr_storage* to)
{
    if (!from) return nullptr;
    size_t len = from->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : from->sa_family == AF_INET ? sizeof(sockaddr_in) : 0;
    if (!len) return nullptr;
    memcpy(to, from, len);
    return (const sockaddr*)to;
}

Node* NewNode(const char* name, unsigned flags, const sockaddr* addr, const sockaddr* netmask, const sockaddr* dst)
{
    Node* n = new Node();
    snprintf(n->name, sizeof(n->name), "%s", name ? name : "");
    n->ifa.ifa_name = n->name;
    n->ifa.ifa_flags = flags;
    n->ifa.ifa_addr = (sockaddr*)Copy(addr, &n->addr);
    n->ifa.ifa_netmask = (sockaddr*)Copy(netmask, &n->netmask);
    n->ifa.ifa_dstaddr = (sockaddr*)Copy(dst, &n->destination);
    return n;
}

// Numeric text to an address; false (and no family) for empty or unreadable text.
bool Parse(const std::string& text, unsigned scopeId, sockaddr_storage* sa)
{
    memset(sa, 0, sizeof(*sa));
    if (inet_pton(AF_INET, text.c_str(), &((sockaddr_in*)sa)->sin_addr) == 1) {
        sa->ss_family = AF_INET;
        return true;
    }
    if (inet_pton(AF_INET6, text.c_str(), &((sockaddr_in6*)sa)->sin6_addr) == 1) {
        sa->ss_family = AF_INET6;
        ((sockaddr_in6*)sa)->sin6_scope_id = scopeId;
        return true;
    }
    return false;
}

}  // namespace

int PlatformGetInterfaces(ifaddrs** list)
{
    *list = nullptr;
    ifaddrs** tail = list;
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.mode == Mode::failing) {
        errno = ENOMEM;
        return -1;
    }
    if (s.mode == Mode::simulated) {
        for (const PlatformInterface& i : s.simulated) {
            sockaddr_storage a, m, d;
            bool hasA = Parse(i.address, i.scopeId, &a), hasM = Parse(i.netmask, 0, &m), hasD = Parse(i.destination, 0, &d);
            Node* n = NewNode(i.name.c_str(), i.flags, hasA ? (sockaddr*)&a : nullptr, hasM ? (sockaddr*)&m : nullptr,
                              hasD ? (sockaddr*)&d : nullptr);
            *tail = &n->ifa;
            tail = &n->ifa.ifa_next;
        }
        return 0;
    }
    ifaddrs* real = nullptr;
    if (getifaddrs(&real) != 0) return -1;
    for (ifaddrs* i = real; i; i = i->ifa_next) {
        Node* n = NewNode(i->ifa_name, i->ifa_flags, i->ifa_addr, i->ifa_netmask, i->ifa_dstaddr);
        *tail = &n->ifa;
        tail = &n->ifa.ifa_next;
    }
    freeifaddrs(real);
    return 0;
}

namespace {

// /proc/net/route: a header line, then "Iface Destination Gateway Flags RefCnt Use Metric ...",
// addresses in hexadecimal. The default route has destination and mask 0; the lowest metric wins.
bool RealDefaultRoute(std::string* name)
{
    FILE* f = fopen("/proc/net/route", "re");
    if (!f) return false;
    char line[512];
    bool found = false;
    unsigned long best = 0;
    if (fgets(line, sizeof(line), f)) {
        while (fgets(line, sizeof(line), f)) {
            char iface[IF_NAMESIZE + 1];
            unsigned long destination, gateway, flags, refs, use, metric, mask;
            if (sscanf(line, "%16s %lx %lx %lx %lu %lu %lu %lx", iface, &destination, &gateway, &flags, &refs, &use,
                       &metric, &mask) != 8)
                continue;
            if (destination != 0 || mask != 0 || !(flags & RTF_UP)) continue;
            if (found && metric >= best) continue;
            found = true;
            best = metric;
            *name = iface;
        }
    }
    fclose(f);
    return found;
}

}  // namespace

bool PlatformDefaultRouteInterface(std::string* name)
{
    State& s = TheState();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (s.mode == Mode::failing) return false;
        if (s.mode == Mode::simulated) {
            in_addr a;
            for (const PlatformInterface& i : s.simulated) {
                if (inet_pton(AF_INET, i.address.c_str(), &a) == 1 && a.s_addr != 0) {
                    *name = i.name;
                    return true;
                }
            }
            return false;
        }
    }
    return RealDefaultRoute(name);
}

void PlatformFreeInterfaces(ifaddrs* list)
{
    while (list) {
        ifaddrs* next = list->ifa_next;
        delete (Node*)list;
        list = next;
    }
}

void PlatformSetInterfaces(const std::vector<PlatformInterface>& interfaces)
{
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    s.mode = Mode::simulated;
    s.simulated = interfaces;
}

void PlatformFailInterfaces()
{
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    s.mode = Mode::failing;
}

void PlatformUseRealInterfaces()
{
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    s.mode = Mode::real;
    s.simulated.clear();
}
