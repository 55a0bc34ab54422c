#pragma once
// The process-wide cache of resolved addresses behind the resolver. Besides remembering
// addresses it decides which address of a name a caller gets: ordered by precedence, handed out
// in turn per service, stepping over addresses a caller found unsuitable. Names are the ASCII
// form; addresses are 16 bytes (IPv4 IPv4-mapped). Used on one loop thread only; no lock.
#include "sdk/common/base/types.h"

// Lookup results of the cache.
enum : u16 {
    DNS_STATUS_OK = 0,
    DNS_STATUS_NO_SUCH_NAME = 3,
    DNS_STATUS_ONLY_UNSUITABLE = 18,
    DNS_STATUS_NOT_CACHED = 19,
};

// Flags of IDnsCache::GetHostByName.
enum : unsigned {
    DNS_CACHE_MARK_UNSUITABLE_USED = 1,  // mark the first address used even when unsuitable
    DNS_CACHE_NO_AAAA = 2,
    DNS_CACHE_NONE_IF_UNSUITABLE = 4,
    DNS_CACHE_NO_A = 8,
};

// Result flags of a listed entry, for the service that was asked.
enum : u16 {
    DNS_RESULT_UNSUITABLE = 1,
    DNS_RESULT_USED = 2,
    DNS_RESULT_STATIC = 4,
};

// Time to live that makes an entry static (never expires, not counted).
constexpr u32 DNS_TTL_STATIC = 0xffffffff;

// "ANY", "A", ... for the record types the system knows, "?" for any other.
const char* DnsTypeName(int type);

// A cache entry as result lists show it. Result lists are chained through resultNext; an entry
// is in at most one result list at a time, and the list is valid until the cache changes.
class DnsCacheResult {
public:
    virtual ~DnsCacheResult() {}
    virtual const char* Name() const = 0;
    // Seconds left, at least 1; -1 for a static entry.
    virtual int Ttl() const = 0;
    // <rr rr-type=".." rr-name=".." name=".." ttl=".." address=".."/> (ip6address for AAAA), for
    // the log: the name as DnsNameForLog gives it.
    // Returns the length written; the text is cut to fit size.
    int ToXml(char* buf, unsigned size) const;

    i32 type = 1;             // 1 A, 28 AAAA
    u16 status = 0;           // as added: 0 resolved, 3 the name does not exist
    byte address[16] = {};    // all zero for a negative entry
    DnsCacheResult* resultNext = nullptr;
    u16 resultFlags = 0;
    u8 sortKey = 0;
};

class IDnsCache {
public:
    virtual ~IDnsCache() {}
    virtual void AddAddressIPv4(const char* name, u32 ttlSeconds, u16 status, const byte* address) = 0;
    virtual void AddAddressIPv6(const char* name, u32 ttlSeconds, u16 status, const byte* address) = 0;
    virtual void SetAddressUsed(const char* name, const byte* address, u16 service) = 0;
    // True when afterwards every entry of the name is unsuitable for the service (or the name
    // is not cached).
    virtual bool UnsuitableAddress(const char* name, const byte* address, u16 service) = 0;
    virtual void ResetUnsuitable(const char* name, u16 service) = 0;
    // Append the name's entries that carry an address at *tail (which then points at the
    // new end). Returns a status.
    virtual u16 GetAddressesIPv4(const char* name, u16 service, DnsCacheResult**& tail) = 0;
    virtual u16 GetAddressesIPv6(const char* name, u16 service, DnsCacheResult**& tail) = 0;
    // The addresses of the name in the order to use them, the first one chosen. Returns a status.
    virtual u16 GetHostByName(const char* name, unsigned flags, u16 service, const char* serviceName,
                              DnsCacheResult** list) = 0;
    virtual void SortAddresses(DnsCacheResult** list) = 0;
    virtual void ListEntries(DnsCacheResult** list) = 0;
    virtual void ListStatic(DnsCacheResult** list) = 0;
    virtual void Clear() = 0;
    virtual void RemoveStatic() = 0;
    // Drops the expiring entries of the name.
    virtual void RemoveName(const char* name) = 0;
    virtual void RemoveAll() = 0;
    virtual void Expire() = 0;
};
