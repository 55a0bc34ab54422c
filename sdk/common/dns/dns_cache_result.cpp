#include <cstdio>

#include "sdk/common/dns/dns_cache.h"
#include "sdk/common/dns/dns_lookup.h"
#include "sdk/common/text/str_ip.h"

const char* DnsTypeName(int type)
{
    switch (type) {
    case 0: return "ANY";
    case 1: return "A";
    case 2: return "NS";
    case 5: return "CNAME";
    case 6: return "SOA";
    case 12: return "PTR";
    case 15: return "MX";
    case 16: return "TXT";
    case 28: return "AAAA";
    case 33: return "SRV";
    case 35: return "NAPTR";
    default: return "?";
    }
}

int DnsCacheResult::ToXml(char* buf, unsigned size) const
{
    char addr[64];
    str::ip_to_text(addr, sizeof(addr), address, false);
    int n = snprintf(buf, size, "<rr rr-type=\"%i\" rr-name=\"%s\" name=\"%s\" ttl=\"%u\" %s=\"%s\"/>", (int)type,
                     DnsTypeName(type), DnsNameForLog(Name()).c_str(), (unsigned)Ttl(),
                     type == 28 ? "ip6address" : "address", addr);
    if (n < 0) return 0;
    return size == 0 ? 0 : (unsigned)n < size ? n : (int)size - 1;
}
