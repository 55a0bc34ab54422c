#include "sdk/common/dns/dns_lookup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sdk/common/dns/dns_cache.h"
#include "sdk/common/text/idna.h"
#include "sdk/common/text/str_dup.h"

static char* AsciiCopy(const char* text)
{
    if (!text) return nullptr;
    size_t size = strlen(text) + 1024;
    char* out = (char*)malloc(size);
    out[0] = 0;
    host_to_ascii(text, out, (unsigned)size);
    return out;
}

std::string DnsNameForLog(const char* name)
{
    std::string text = name ? name : "";
    size_t at = text.rfind('@');
    return at == std::string::npos ? text : text.replace(0, at, "****");
}

DnsLookup::DnsLookup(UDns* u, IInstanceLog* l, const char* hostName, u16 svc, const char* svcName, u32 f, u32 d,
                     int type)
    : user(u), log(l), name(AsciiCopy(hostName)), service(svc), serviceName(AsciiCopy(svcName)),
      status(DNS_STATUS_NOT_CACHED), flags(f), deadline(d), queryType(type)
{
}

DnsLookup::~DnsLookup()
{
    free(name);
    free(serviceName);
    if (results) freeaddrinfo(results);
    while (DnsResultSlot* s = first.next) {
        first.next = s->next;
        delete s;
    }
}

DnsLookup* DnsLookup::TimedOutCopy() const
{
    DnsLookup* copy = new DnsLookup(user, log, nullptr, service, nullptr, flags, deadline, queryType);
    copy->name = strdup(name);
    copy->serviceName = str_dup(serviceName);
    copy->ipv4Errno = ETIMEDOUT;
    copy->ipv6Errno = ETIMEDOUT;
    return copy;
}

DnsResultSlot* DnsLookup::AddSlot()
{
    DnsResultSlot** tail = &first.next;
    while (*tail) tail = &(*tail)->next;
    *tail = new DnsResultSlot();
    return *tail;
}
