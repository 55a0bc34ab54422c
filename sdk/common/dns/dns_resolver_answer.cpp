// Answering a lookup on the loop thread.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>

#include "sdk/common/base/settings.h"
#include "sdk/common/dns/dns_cache.h"
#include "sdk/common/dns/dns_lookup.h"
#include "sdk/common/dns/dns_resolver.h"
#include "sdk/common/dns/dns_thread_pool.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_compare.h"
#include "sdk/common/text/str_ip.h"
#include "sdk/common/text/str_null.h"

// "errno (text)" of one family, or the lookup error when there is no errno.
static int ErrorCode(int sysErrno, int gaiError)
{
    return sysErrno ? sysErrno : gaiError;
}

static const char* ErrorText(int sysErrno, int gaiError)
{
    return sysErrno ? strerror(sysErrno) : gai_strerror(gaiError);
}

void Dns::PersistedFallback(DnsLookup* job)
{
    static const char* const keys[2] = {"DNS_A_%s", "DNS_AAAA_%s"};
    if (!job->results) {
        for (int family = 0; family < 2; family++) {
            std::string key(strlen(keys[family]) + strlen(job->name), 0);
            snprintf(key.data(), key.size() + 1, keys[family], job->name);
            char* stored = SettingsRead(key.c_str());
            if (!stored) continue;
            if (job->gaiError != EAI_NONAME) {
                char* parts[64];
                unsigned n = str::split(stored, parts, 64, ",");
                for (unsigned i = 0; i < n; i++) {
                    const char* end;
                    u16 prefix;
                    str::ip_addr a = str::text_to_ip(parts[i], &end, &prefix);
                    if (end == parts[i]) continue;
                    bool v4 = a.b[10] == 0xff && a.b[11] == 0xff && !memcmp(a.b, "\0\0\0\0\0\0\0\0\0\0", 10);
                    if (family == 0 && v4) dnsCache->AddAddressIPv4(job->name, 0x3fffffff, DNS_STATUS_OK, a.b);
                    if (family == 1 && !v4) dnsCache->AddAddressIPv6(job->name, 0x3fffffff, DNS_STATUS_OK, a.b);
                }
            }
            free(stored);
        }
        return;
    }
    std::string lists[2];
    for (const addrinfo* ai = job->results; ai; ai = ai->ai_next) {
        char text[INET6_ADDRSTRLEN];
        int family = ai->ai_family == AF_INET ? 0 : ai->ai_family == AF_INET6 ? 1 : -1;
        if (family < 0 || !ai->ai_addr) continue;
        const void* src = family == 0 ? (const void*)&((const sockaddr_in*)ai->ai_addr)->sin_addr
                                      : (const void*)&((const sockaddr_in6*)ai->ai_addr)->sin6_addr;
        if (!inet_ntop(ai->ai_family, src, text, sizeof(text))) continue;
        std::string& l = lists[family];
        if (l.size() + strlen(text) + 1 > 16383) continue;
        if (!l.empty()) l += ",";
        l += text;
    }
    for (int family = 0; family < 2; family++) {
        if (lists[family].empty()) continue;
        std::string key(strlen(keys[family]) + strlen(job->name), 0);
        snprintf(key.data(), key.size() + 1, keys[family], job->name);
        SettingsWrite(key.c_str(), lists[family].c_str());
    }
}

// The address of a cache entry into a result slot; false when it cannot be written.
static bool WriteSlot(DnsResultSlot* slot, const DnsCacheResult* r)
{
    slot->isIPv6 = r->type == 28;
    const void* src = slot->isIPv6 ? (const void*)r->address : (const void*)(r->address + 12);
    if (!inet_ntop(slot->isIPv6 ? AF_INET6 : AF_INET, src, slot->address, sizeof(slot->address))) {
        slot->address[0] = 0;
        return false;
    }
    return true;
}

void Dns::ChooseAddresses(DnsLookup* job)
{
    if (job->flags & DNS_PERSISTED_FALLBACK) PersistedFallback(job);
    DnsCacheResult* list = nullptr;
    if (job->status == DNS_STATUS_NOT_CACHED) {
        unsigned cacheFlags = ((job->flags & DNS_ALL_ADDRESSES) ? unsigned(DNS_CACHE_MARK_UNSUITABLE_USED) : 0u) |
                              ((job->flags & DNS_IPV4_ONLY) ? unsigned(DNS_CACHE_NO_AAAA) : 0u) |
                              ((job->flags & DNS_NONE_IF_UNSUITABLE) ? unsigned(DNS_CACHE_NONE_IF_UNSUITABLE) : 0u) |
                              ((job->flags & DNS_IPV6_ONLY) ? unsigned(DNS_CACHE_NO_A) : 0u);
        job->status = dnsCache->GetHostByName(job->name, cacheFlags, job->service, job->serviceName, &list);
    }
    if (job->status != DNS_STATUS_OK) return;
    job->ipv4Errno = 0;
    if (!list || (!(job->flags & DNS_ALL_ADDRESSES) && (job->flags & DNS_NONE_IF_UNSUITABLE) &&
                  (list->resultFlags & DNS_RESULT_UNSUITABLE)))
        return;
    if (WriteSlot(&job->first, list)) {
        job->ipv4Errno = 0;
        job->ipv4GaiError = 0;
    }
    else {
        job->ipv4Errno = errno;
    }
    if (job->flags & DNS_ALL_ADDRESSES)
        for (DnsCacheResult* r = list->resultNext; r; r = r->resultNext) WriteSlot(job->AddSlot(), r);
}

void Dns::PostedCall(unsigned)
{
    DnsLookup* job = answers.front();
    answers.pop_front();
    Answer(job);
}

void Dns::Answer(DnsLookup* job)
{
    responseCounter--;
    // From here on only the job is used: a callback may delete this Dns.
    UDns* user = job->user;
    unsigned userId = (unsigned)(uintptr_t)user;
    if (job->queryType) {
        InstanceLogPrintf(job->log, DNS_LOG_FLAG, "Dns(%08x)::QueryResult answer:%08x length:%i", userId,
                          (unsigned)(uintptr_t)job->answer, job->answerLength);
        if (job->answerLength < 0) user->DnsQueryResult(nullptr, 0);
        else user->DnsQueryResult(job->answer, job->answerLength);
        delete job;
        return;
    }
    bool ipv6 = false;
    bool literal = DnsIsAddressLiteral(job->name, &ipv6);
    if (literal) {
        str::copy(job->name, job->first.address, sizeof(job->first.address));
        job->first.isIPv6 = ipv6;
    }
    else if (dnsCache) {
        ChooseAddresses(job);
    }
    if (job->log && (job->log->logFlags & DNS_LOG_FLAG) && dnsCache && theDebug) {
        theDebug->Printf("DNS result %s %u %s %u", DnsNameForLog(job->name).c_str(), (unsigned)job->status,
                         job->first.address, (unsigned)job->first.isIPv6);
        DnsCacheResult* all;
        dnsCache->ListEntries(&all);
        char xml[1024];
        for (DnsCacheResult* r = all; r; r = r->resultNext) {
            r->ToXml(xml, sizeof(xml));
            theDebug->Printf("dnsCache: %s", xml);
        }
    }
    bool v4Error = job->ipv4Errno || job->ipv4GaiError;
    bool v6Error = job->ipv6Errno || job->ipv6GaiError;
    bool failed = !literal && (job->status != DNS_STATUS_OK || (v4Error && v6Error));
    for (DnsResultSlot* slot = &job->first; slot; slot = slot->next) {
        if (failed) {
            if (theDebug)
                theDebug->Printf("Dns(%08x)::IoExec DNS request for %s flags %x service:%u,%s failed %u IPv4(%i : %s) "
                                 "IPv6(%i : %s)",
                                 userId, DnsNameForLog(job->name).c_str(), job->flags, (unsigned)job->service,
                                 str_or_null(job->serviceName),
                                 (unsigned)job->status, ErrorCode(job->ipv4Errno, job->ipv4GaiError),
                                 ErrorText(job->ipv4Errno, job->ipv4GaiError),
                                 ErrorCode(job->ipv6Errno, job->ipv6GaiError),
                                 ErrorText(job->ipv6Errno, job->ipv6GaiError));
            InstanceLogPrintf(job->log, DNS_LOG_FLAG, "Dns(%08x)::GetHostByNameResult addr:%s isIPv6:%i", userId,
                              "(null)", 0);
            user->DnsGetHostByNameResult(nullptr, false);
        }
        else {
            const char* address = slot->address[0] ? slot->address : nullptr;
            InstanceLogPrintf(job->log, DNS_LOG_FLAG, "Dns(%08x)::GetHostByNameResult addr:%s isIPv6:%i", userId,
                              str_or_null(address), (int)slot->isIPv6);
            user->DnsGetHostByNameResult(address, slot->isIPv6);
        }
    }
    delete job;
}
