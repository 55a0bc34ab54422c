// Which address of a name a caller gets: per-service marks, ordering and round robin.
#include <algorithm>
#include <cstring>
#include <vector>

#include "sdk/common/dns/dns_db.h"

bool DnsNullAddress(const byte* a)
{
    static const byte zero[16] = {};
    static const byte mappedZero[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0};
    return !memcmp(a, zero, 16) || !memcmp(a, mappedZero, 16);
}

u32 DnsDB::ServiceBit(DnsBucket* bucket, u16 service)
{
    for (int i = 0; i < bucket->serviceCount; i++)
        if (bucket->services[i] == service) return 1u << i;
    if (bucket->serviceCount < 32) {
        bucket->services[bucket->serviceCount] = service;
        return 1u << bucket->serviceCount++;
    }
    // Full: the oldest service and its marks go.
    memmove(bucket->services, bucket->services + 1, 31 * sizeof(u16));
    bucket->services[31] = service;
    ForEachEntry(bucket, [](DnsEntry* e) {
        e->usedMask >>= 1;
        e->unsuitableMask >>= 1;
    });
    return 1u << 31;
}

u16 DnsDB::GetAddresses(const char* name, u16 service, DnsCacheResult**& tail, bool ipv6)
{
    DnsBucket* bucket = Find(name);
    if (!bucket) return DNS_STATUS_NOT_CACHED;
    u32 bit = ServiceBit(bucket, service);
    u16 status = DNS_STATUS_NOT_CACHED;
    bool ok = false;
    for (DnsEntry* e = (ipv6 ? bucket->aaaa : bucket->a).first; e; e = e->next) {
        if (!DnsNullAddress(e->address)) {
            e->resultFlags = (u16)(((e->unsuitableMask & bit) ? DNS_RESULT_UNSUITABLE : 0) |
                                   ((e->usedMask & bit) ? DNS_RESULT_USED : 0) | (e->isStatic ? DNS_RESULT_STATIC : 0));
            e->resultNext = nullptr;
            *tail = e;
            tail = &e->resultNext;
        }
        if (e->status == DNS_STATUS_OK) ok = true;
        status = e->status;
    }
    return ok ? u16(DNS_STATUS_OK) : status;
}

u16 DnsDB::GetAddressesIPv4(const char* name, u16 service, DnsCacheResult**& tail)
{
    return GetAddresses(name, service, tail, false);
}

u16 DnsDB::GetAddressesIPv6(const char* name, u16 service, DnsCacheResult**& tail)
{
    return GetAddresses(name, service, tail, true);
}

u16 DnsDB::GetHostByName(const char* name, unsigned flags, u16 service, const char* serviceName,
                         DnsCacheResult** list)
{
    *list = nullptr;
    Expire();
    if (!Find(name)) return DNS_STATUS_NOT_CACHED;
    DnsCacheResult** tail = list;
    u16 statusA = DNS_STATUS_NOT_CACHED, statusAAAA = DNS_STATUS_NOT_CACHED;
    if (!(flags & DNS_CACHE_NO_A)) statusA = GetAddressesIPv4(name, service, tail);
    if (!(flags & DNS_CACHE_NO_AAAA)) statusAAAA = GetAddressesIPv6(name, service, tail);
    if (*list) {
        SortAddresses(list);
        DnsCacheResult* first = *list;
        bool unsuitable = first->resultFlags & DNS_RESULT_UNSUITABLE;
        if ((flags & DNS_CACHE_MARK_UNSUITABLE_USED) || !(flags & DNS_CACHE_NONE_IF_UNSUITABLE) || !unsuitable)
            SetAddressUsed(name, first->address, service);
        if (unsuitable) {
            // Every address is unsuitable: start over with all of them next time.
            ResetUnsuitable(name, service);
            if (flags & DNS_CACHE_NONE_IF_UNSUITABLE) {
                *list = nullptr;
                return DNS_STATUS_ONLY_UNSUITABLE;
            }
        }
    }
    if (statusA == DNS_STATUS_OK || statusAAAA == DNS_STATUS_OK) return DNS_STATUS_OK;
    return statusA != DNS_STATUS_NOT_CACHED ? statusA : statusAAAA;
}

void DnsDB::SortAddresses(DnsCacheResult** list)
{
    std::vector<DnsCacheResult*> v;
    for (DnsCacheResult* r = *list; r; r = r->resultNext) {
        int precedence = (r->resultFlags & DNS_RESULT_STATIC) ? 63 : DnsAddressPrecedence(r->address);
        r->sortKey = (u8)((!(r->resultFlags & DNS_RESULT_UNSUITABLE) ? 0x80 : 0) | (precedence << 1) |
                          (!(r->resultFlags & DNS_RESULT_USED) ? 1 : 0));
        v.push_back(r);
    }
    std::stable_sort(v.begin(), v.end(), [](DnsCacheResult* a, DnsCacheResult* b) { return a->sortKey > b->sortKey; });
    DnsCacheResult** tail = list;
    for (DnsCacheResult* r : v) {
        *tail = r;
        tail = &r->resultNext;
    }
    *tail = nullptr;
}

void DnsDB::SetAddressUsed(const char* name, const byte* address, u16 service)
{
    DnsBucket* bucket = Find(name);
    if (!bucket) return;
    u32 bit = ServiceBit(bucket, service);
    bool again = false;
    ForEachEntry(bucket, [&](DnsEntry* e) {
        if (!memcmp(e->address, address, 16) && (e->usedMask & bit)) again = true;
    });
    // Handing out an address a second time starts a new round.
    if (again) ForEachEntry(bucket, [&](DnsEntry* e) { e->usedMask &= ~bit; });
    ForEachEntry(bucket, [&](DnsEntry* e) {
        if (!memcmp(e->address, address, 16)) e->usedMask |= bit;
    });
}

bool DnsDB::UnsuitableAddress(const char* name, const byte* address, u16 service)
{
    DnsBucket* bucket = Find(name);
    if (!bucket) return true;
    u32 bit = ServiceBit(bucket, service);
    bool all = true;
    ForEachEntry(bucket, [&](DnsEntry* e) {
        if (!memcmp(e->address, address, 16)) e->unsuitableMask |= bit;
        if (!(e->unsuitableMask & bit)) all = false;
    });
    return all;
}

void DnsDB::ResetUnsuitable(const char* name, u16 service)
{
    DnsBucket* bucket = Find(name);
    if (!bucket) return;
    u32 bit = ServiceBit(bucket, service);
    ForEachEntry(bucket, [&](DnsEntry* e) { e->unsuitableMask &= ~bit; });
}
