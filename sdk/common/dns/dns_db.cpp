#include "sdk/common/dns/dns_db.h"

#include <cstdlib>
#include <cstring>

#include "sdk/common/base/ms_clock.h"
#include "sdk/common/text/str_compare.h"
#include "sdk/common/text/str_dup.h"

int DnsBtreeName::compare_key(const void* key) const
{
    return str::casecmp((const char*)key, name);
}

int DnsBtreeName::compare(const btree* other) const
{
    return str::casecmp(static_cast<const DnsBtreeName*>(other)->name, name);
}

int DnsBtreeTTL::compare(const btree* other) const
{
    const DnsBtreeTTL* o = static_cast<const DnsBtreeTTL*>(other);
    if (o->expiry != expiry) return o->expiry < expiry ? -1 : 1;
    return o < this ? -1 : o > this ? 1 : 0;
}

static DnsEntry* EntryOf(btree* node)
{
    return static_cast<DnsEntry*>(static_cast<DnsBtreeTTL*>(node));
}

static DnsBucket* BucketOf(btree* node)
{
    return static_cast<DnsBucket*>(static_cast<DnsBtreeName*>(node));
}

const char* DnsEntry::Name() const
{
    return bucket->name;
}

int DnsEntry::Ttl() const
{
    if (isStatic) return -1;
    i64 left = expiry - bucket->db->NowSeconds();
    return left < 1 ? 1 : left > 0x7fffffff ? 0x7fffffff : (int)left;
}

DnsBucket::DnsBucket(DnsDB* owner, const char* n) : db(owner)
{
    name = str_dup(n);
}

DnsBucket::~DnsBucket()
{
    free(name);
}

DnsDB::DnsDB(u64 (*c)()) : clock(c ? c : MsClock) {}

DnsDB::~DnsDB()
{
    Clear();
}

i64 DnsDB::NowSeconds() const
{
    return (i64)(clock() / 1000);
}

DnsBucket* DnsDB::Find(const char* name) const
{
    btree* n = btree::btree_find(names, name);
    return n ? BucketOf(n) : nullptr;
}

void DnsDB::AddAddressIPv4(const char* name, u32 ttlSeconds, u16 status, const byte* address)
{
    Add(name, ttlSeconds, status, address, false);
}

void DnsDB::AddAddressIPv6(const char* name, u32 ttlSeconds, u16 status, const byte* address)
{
    Add(name, ttlSeconds, status, address, true);
}

void DnsDB::Add(const char* name, u32 ttlSeconds, u16 status, const byte* address, bool ipv6)
{
    DnsBucket* bucket = Find(name);
    if (!bucket) {
        bucket = new DnsBucket(this, name);
        names = btree::btree_put(names, bucket);
    }
    vstd::list<DnsEntry>& l = ipv6 ? bucket->aaaa : bucket->a;
    DnsEntry* entry = l.first;
    while (entry && memcmp(entry->address, address, 16) != 0) entry = entry->next;
    if (entry) {
        entry->status = status;
    }
    else {
        entry = new DnsEntry();
        entry->type = ipv6 ? 28 : 1;
        entry->status = status;
        memcpy(entry->address, address, 16);
        entry->bucket = bucket;
        l.push_back(entry);
        expiringCount++;
    }
    if (entry->inTtlTree) {
        expiring = btree::btree_get(expiring, entry);
        entry->inTtlTree = false;
    }
    if (ttlSeconds == DNS_TTL_STATIC) {
        if (!entry->isStatic) expiringCount--;
        entry->isStatic = true;
    }
    else {
        if (entry->isStatic) expiringCount++;
        entry->isStatic = false;
        entry->expiry = NowSeconds() + (i64)(ttlSeconds < maxTtl ? ttlSeconds : maxTtl);
        expiring = btree::btree_put(expiring, entry);
        entry->inTtlTree = true;
    }
    while (expiringCount > maxExpiring && expiring) RemoveExpiring(EntryOf(btree::btree_first(expiring)));
}

void DnsDB::DeleteEntry(DnsEntry* entry)
{
    if (entry->inTtlTree) expiring = btree::btree_get(expiring, entry);
    if (!entry->isStatic) expiringCount--;
    delete entry;  // leaves its bucket's list
}

void DnsDB::DeleteBucket(DnsBucket* bucket)
{
    ForEachEntry(bucket, [&](DnsEntry* e) { DeleteEntry(e); });
    names = btree::btree_get(names, bucket);
    delete bucket;
}

void DnsDB::DeleteBucketIfEmpty(DnsBucket* bucket)
{
    if (bucket->Empty()) DeleteBucket(bucket);
}

void DnsDB::RemoveExpiring(DnsEntry* entry)
{
    DnsBucket* bucket = entry->bucket;
    ForEachEntry(bucket, [&](DnsEntry* e) {
        if (!e->isStatic) DeleteEntry(e);
    });
    DeleteBucketIfEmpty(bucket);
}

void DnsDB::Expire()
{
    i64 now = NowSeconds();
    while (expiring) {
        DnsEntry* first = EntryOf(btree::btree_first(expiring));
        if (first->expiry - now > 0) break;
        RemoveExpiring(first);
    }
}

void DnsDB::List(DnsCacheResult** list, bool staticOnly)
{
    DnsCacheResult** tail = list;
    *tail = nullptr;
    for (btree* n = btree::btree_first(names); n; n = btree::btree_find_next(names, BucketOf(n)->name)) {
        ForEachEntry(BucketOf(n), [&](DnsEntry* e) {
            if (staticOnly && !e->isStatic) return;
            e->resultNext = nullptr;
            *tail = e;
            tail = &e->resultNext;
        });
    }
}

void DnsDB::ListEntries(DnsCacheResult** list)
{
    List(list, false);
}

void DnsDB::ListStatic(DnsCacheResult** list)
{
    List(list, true);
}

void DnsDB::Clear()
{
    while (names) DeleteBucket(BucketOf(names));
}

void DnsDB::RemoveStatic()
{
    for (btree* n = btree::btree_first(names); n;) {
        DnsBucket* bucket = BucketOf(n);
        n = btree::btree_find_next(names, bucket->name);
        ForEachEntry(bucket, [&](DnsEntry* e) {
            if (e->isStatic) DeleteEntry(e);
        });
        DeleteBucketIfEmpty(bucket);
    }
}

void DnsDB::RemoveName(const char* name)
{
    DnsBucket* bucket = Find(name);
    if (!bucket) return;
    ForEachEntry(bucket, [&](DnsEntry* e) {
        if (!e->isStatic) DeleteEntry(e);
    });
    DeleteBucketIfEmpty(bucket);
}

void DnsDB::RemoveAll()
{
    for (btree* n = btree::btree_first(names); n;) {
        DnsBucket* bucket = BucketOf(n);
        n = btree::btree_find_next(names, bucket->name);
        RemoveName(bucket->name);
    }
}
