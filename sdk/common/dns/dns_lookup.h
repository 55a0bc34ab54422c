#pragma once
// One lookup of a Dns: built on the loop thread, run by the resolver thread, answered on the
// loop thread. The resolver thread reads only the name and type while it runs the call, and
// stores its results under the thread's mutex.
#include <netdb.h>

#include <string>

#include "sdk/common/base/types.h"

class IInstanceLog;
class UDns;

// A host name for a log line: anything up to its last "@" (user information of a URL that
// reached the resolver as a name) becomes "****".
std::string DnsNameForLog(const char* name);

// One address to answer with.
struct DnsResultSlot {
    char address[46] = {};
    bool isIPv6 = false;
    DnsResultSlot* next = nullptr;
};

class DnsLookup {
public:
    DnsLookup(UDns* user, IInstanceLog* log, const char* hostName, u16 service, const char* serviceName, u32 flags,
              u32 deadline, int queryType);
    ~DnsLookup();
    // The stand-in answered at the deadline: the same request, both families timed out.
    DnsLookup* TimedOutCopy() const;
    // Appends a further result slot and returns it.
    DnsResultSlot* AddSlot();

    UDns* user;
    IInstanceLog* log;
    char* name;           // ASCII form
    u16 service;
    char* serviceName;    // ASCII form or null
    addrinfo* results = nullptr;
    int gaiError = 0;
    int ipv4Errno = 0;
    int ipv6Errno = 0;
    int ipv4GaiError = 0;
    int ipv6GaiError = 0;
    u16 status;
    DnsLookup* next = nullptr;
    DnsResultSlot first;
    byte answer[4096];
    int answerLength = -1;
    u32 flags;
    u32 deadline;         // low 32 bits of MsClock
    int queryType;        // 0 for an address lookup

private:
    DnsLookup(const DnsLookup&) = delete;
    DnsLookup& operator=(const DnsLookup&) = delete;
};
