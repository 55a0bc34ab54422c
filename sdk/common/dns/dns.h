#pragma once
// Asynchronous name resolution for code on an event loop. Each IDns has a resolver thread that
// makes the blocking system calls; every answer arrives later on the loop's thread through UDns,
// never within the call that started it. Address results go through the process-wide cache,
// which chooses the address to hand out.
#include "sdk/common/base/types.h"
#include "sdk/common/log/log_flags.h"

class IInstanceLog;
class IoMux;

// Flags of IDns::GetHostByName.
enum : unsigned {
    DNS_IPV4_ONLY = 0x2,
    DNS_NONE_IF_UNSUITABLE = 0x8,
    DNS_IPV6_ONLY = 0x10,
    DNS_PERSISTED_FALLBACK = 0x40000000,  // set by the resolver for timeouts up to 3000 ms
    DNS_ALL_ADDRESSES = 0x80000000,       // one answer per address; the first marked used anyway
};

// Instance-log flag of the resolver's lines.
constexpr u64 DNS_LOG_FLAG = LOG_FLAG_DNS;

class UDns {
public:
    // The chosen address as text, or null when the lookup failed or ran out of time.
    virtual void DnsGetHostByNameResult(const char* address, bool isIPv6) {}
    // The raw answer message; null and 0 on failure.
    virtual void DnsQueryResult(const byte* answer, int length) {}
};

class IDns {
public:
    // A resolver bound to iomux; the owner deletes it once every lookup it started is answered.
    static IDns* Create(IoMux* iomux);
    virtual ~IDns() {}
    // timeoutMs 0 (or out of range) means the longest, 0x3fffffff ms. service is the port the
    // address is for: the cache keeps its round robin and unsuitable marks per service.
    virtual void GetHostByName(const char* hostName, UDns* user, IInstanceLog* log, int timeoutMs, unsigned flags,
                               u16 service, const char* serviceName) = 0;
    // This address of the name did not work for the service; no answer.
    virtual void UnsuitableAddress(const char* hostName, IInstanceLog* log, const char* address, u16 service,
                                   const char* serviceName) = 0;
    // A raw query of one record type, class IN, answered by DnsQueryResult.
    virtual void Query(const char* hostName, UDns* user, IInstanceLog* log, unsigned queryType) = 0;
};
