// Finished lookups on their way back: the pipe, the cache, the deadlines.
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <unistd.h>

#include "sdk/common/dns/dns_cache.h"
#include "sdk/common/dns/dns_db.h"
#include "sdk/common/dns/dns_lookup.h"
#include "sdk/common/dns/dns_resolver.h"
#include "sdk/common/dns/dns_thread.h"
#include "sdk/common/dns/dns_thread_pool.h"
#include "sdk/common/loop/iomux.h"

void Dns::IoContextNotify(bool readable, bool writable)
{
    byte buf[64];
    while (read(fd, buf, sizeof(buf)) > 0) {
    }
    if (!thread) return;
    while (DnsLookup* job = thread->TakeFinished()) Finished(job);
    RestartTimer();
}

void Dns::TimerOnTimeout(DnsExpiryTimer* t)
{
    if (!thread) return;
    bool finished;
    while (DnsLookup* job = thread->TakeDue(DnsNow(), &finished)) {
        // A finished lookup still brings its addresses into the cache.
        if (finished) Finished(job);
        else PostLookup(job);
    }
    RestartTimer();
}

void Dns::Finished(DnsLookup* job)
{
    if (!job->queryType && dnsCache) UpdateCache(job);
    PostLookup(job);
}

// addr: 16 bytes, IPv4 mapped. False for another family.
static bool AddressOf(const addrinfo* ai, byte* addr, bool* ipv6)
{
    memset(addr, 0, 16);
    if (ai->ai_family == AF_INET && ai->ai_addr) {
        addr[10] = addr[11] = 0xff;
        memcpy(addr + 12, &((const sockaddr_in*)ai->ai_addr)->sin_addr, 4);
        *ipv6 = false;
        return true;
    }
    if (ai->ai_family == AF_INET6 && ai->ai_addr) {
        memcpy(addr, &((const sockaddr_in6*)ai->ai_addr)->sin6_addr, 16);
        *ipv6 = true;
        return true;
    }
    return false;
}

void Dns::UpdateCache(DnsLookup* job)
{
    DnsCacheResult* known = nullptr;
    DnsCacheResult** tail = &known;
    u16 a = dnsCache->GetAddressesIPv4(job->name, job->service, tail);
    u16 aaaa = dnsCache->GetAddressesIPv6(job->name, job->service, tail);
    byte addr[16];
    bool ipv6;
    if (a != DNS_STATUS_NOT_CACHED || aaaa != DNS_STATUS_NOT_CACHED) {
        // A new address makes the old ones stale.
        bool fresh = false;
        for (const addrinfo* ai = job->results; ai && !fresh; ai = ai->ai_next) {
            // A null address is never handed out, so it is never among the known ones.
            if (!AddressOf(ai, addr, &ipv6) || DnsNullAddress(addr)) continue;
            bool found = false;
            for (DnsCacheResult* r = known; r && !found; r = r->resultNext)
                found = r->type == (ipv6 ? 28 : 1) && !memcmp(r->address, addr, 16);
            fresh = !found;
        }
        if (fresh) dnsCache->RemoveName(job->name);
    }
    if (job->gaiError == EAI_NONAME) {
        static const byte none[16] = {};
        dnsCache->AddAddressIPv4(job->name, 60, DNS_STATUS_NO_SUCH_NAME, none);
        dnsCache->AddAddressIPv6(job->name, 60, DNS_STATUS_NO_SUCH_NAME, none);
    }
    for (const addrinfo* ai = job->results; ai; ai = ai->ai_next) {
        if (!AddressOf(ai, addr, &ipv6)) continue;
        if (ipv6) dnsCache->AddAddressIPv6(job->name, 0x3fffffff, DNS_STATUS_OK, addr);
        else dnsCache->AddAddressIPv4(job->name, 0x3fffffff, DNS_STATUS_OK, addr);
    }
}
