#pragma once
// The DNS cache: a tree of names, each with its A and AAAA entries and a table of up to 32
// services whose positions are the bits of the entries' used and unsuitable marks, and a tree
// of the expiring entries by expiry second. At most 100 entries can expire; past that the
// names that expire first go.
#include "sdk/common/dns/dns_cache.h"
#include "sdk/common/loop/btree.h"
#include "sdk/common/loop/vstd_list.h"

class DnsBucket;
class DnsDB;

class DnsBtreeName : public btree {
public:
    // key: a name.
    int compare_key(const void* key) const override;
    int compare(const btree* other) const override;
    char* name = nullptr;
};

class DnsBtreeTTL : public btree {
public:
    int compare(const btree* other) const override;
    i64 expiry = 0;   // seconds; 64 bits, as now + the longest time to live is past 2^31
};

class DnsEntry : public DnsCacheResult, public DnsBtreeTTL, public vstd::listElement<DnsEntry> {
public:
    const char* Name() const override;
    int Ttl() const override;

    DnsBucket* bucket = nullptr;
    bool isStatic = false;
    bool inTtlTree = false;
    u32 usedMask = 0;
    u32 unsuitableMask = 0;
};

class DnsBucket : public DnsBtreeName {
public:
    explicit DnsBucket(DnsDB* db, const char* name);
    ~DnsBucket() override;
    bool Empty() const { return !a.first && !aaaa.first; }

    DnsDB* db;
    vstd::list<DnsEntry> a;
    vstd::list<DnsEntry> aaaa;
    u16 services[32];
    int serviceCount = 0;
};

class DnsDB : public IDnsCache {
public:
    // clock: milliseconds (MsClock unless a test gives its own).
    explicit DnsDB(u64 (*clock)() = nullptr);
    ~DnsDB() override;

    void AddAddressIPv4(const char* name, u32 ttlSeconds, u16 status, const byte* address) override;
    void AddAddressIPv6(const char* name, u32 ttlSeconds, u16 status, const byte* address) override;
    void SetAddressUsed(const char* name, const byte* address, u16 service) override;
    bool UnsuitableAddress(const char* name, const byte* address, u16 service) override;
    void ResetUnsuitable(const char* name, u16 service) override;
    u16 GetAddressesIPv4(const char* name, u16 service, DnsCacheResult**& tail) override;
    u16 GetAddressesIPv6(const char* name, u16 service, DnsCacheResult**& tail) override;
    u16 GetHostByName(const char* name, unsigned flags, u16 service, const char* serviceName,
                      DnsCacheResult** list) override;
    void SortAddresses(DnsCacheResult** list) override;
    void ListEntries(DnsCacheResult** list) override;
    void ListStatic(DnsCacheResult** list) override;
    void Clear() override;
    void RemoveStatic() override;
    void RemoveName(const char* name) override;
    void RemoveAll() override;
    void Expire() override;

    i64 NowSeconds() const;
    int ExpiringCount() const { return expiringCount; }

    static constexpr int maxExpiring = 100;
    static constexpr u32 maxTtl = 0x3fffffff;

private:
    DnsBucket* Find(const char* name) const;
    void Add(const char* name, u32 ttlSeconds, u16 status, const byte* address, bool ipv6);
    // The bit of service in the bucket's marks; a 33rd service pushes out the oldest.
    u32 ServiceBit(DnsBucket* bucket, u16 service);
    u16 GetAddresses(const char* name, u16 service, DnsCacheResult**& tail, bool ipv6);
    // Removes every expiring entry of the entry's name, then the name when it is empty.
    void RemoveExpiring(DnsEntry* entry);
    void DeleteEntry(DnsEntry* entry);
    void DeleteBucketIfEmpty(DnsBucket* bucket);
    void DeleteBucket(DnsBucket* bucket);
    void List(DnsCacheResult** list, bool staticOnly);
    template <class F> void ForEachEntry(DnsBucket* bucket, F f);

    u64 (*clock)();
    btree* names = nullptr;
    btree* expiring = nullptr;
    int expiringCount = 0;
};

template <class F> void DnsDB::ForEachEntry(DnsBucket* bucket, F f)
{
    // The next entry is taken first, so that f may delete the current one.
    for (DnsEntry* e = bucket->a.first; e;) {
        DnsEntry* next = e->next;
        f(e);
        e = next;
    }
    for (DnsEntry* e = bucket->aaaa.first; e;) {
        DnsEntry* next = e->next;
        f(e);
        e = next;
    }
}

// Precedence of an address for the cache's ordering (IPv4-mapped 60, global IPv6 40, ...).
int DnsAddressPrecedence(const byte* address);
// :: or ::ffff:0.0.0.0, which the cache keeps (a name without addresses) but never hands out.
bool DnsNullAddress(const byte* address);
