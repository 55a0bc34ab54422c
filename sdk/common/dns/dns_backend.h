#pragma once
// The blocking resolver calls that the resolver threads make. The system's: getaddrinfo and
// res_query of libresolv. Tests put a backend of their own in its place.
//
// Error numbers: the system this code comes from reports a deadline as errno 60 and a name that
// does not exist as lookup error 8; here they are ETIMEDOUT (110) and EAI_NONAME (-2), and the
// log texts carry these.
#include <netdb.h>

#include "sdk/common/base/types.h"

class IDnsBackend {
public:
    // getaddrinfo(name, no service, any family, stream sockets): its return code, and on success
    // a list that the caller frees with freeaddrinfo.
    virtual int GetAddrInfo(const char* name, addrinfo** results) = 0;
    // One query of class IN: the answer's length (at most size), negative on failure.
    virtual int Query(const char* name, int type, byte* answer, int size) = 0;

protected:
    ~IDnsBackend() = default;
};

IDnsBackend* DnsSystemBackend();
// From any thread; calls already running finish on the old backend. Null: the system's.
void DnsSetBackend(IDnsBackend* backend);
IDnsBackend* DnsGetBackend();
