#include "sdk/common/dns/dns_backend.h"

#include <arpa/nameser.h>
#include <atomic>
#include <cstring>
#include <resolv.h>
#include <sys/socket.h>

namespace {

class SystemBackend : public IDnsBackend {
public:
    int GetAddrInfo(const char* name, addrinfo** results) override
    {
        addrinfo hints;
        memset(&hints, 0, sizeof(hints));
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        return getaddrinfo(name, nullptr, &hints, results);
    }
    int Query(const char* name, int type, byte* answer, int size) override
    {
        // The thread's own resolver state: safe beside the other resolver threads.
        return res_query(name, ns_c_in, type, answer, size);
    }
};

SystemBackend systemBackend;
std::atomic<IDnsBackend*> current{&systemBackend};

}  // namespace

IDnsBackend* DnsSystemBackend()
{
    return &systemBackend;
}

void DnsSetBackend(IDnsBackend* backend)
{
    current.store(backend ? backend : &systemBackend);
}

IDnsBackend* DnsGetBackend()
{
    return current.load();
}
