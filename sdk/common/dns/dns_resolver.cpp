#include "sdk/common/dns/dns_resolver.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "sdk/common/base/ms_clock.h"
#include "sdk/common/dns/dns_db.h"
#include "sdk/common/dns/dns_lookup.h"
#include "sdk/common/dns/dns_thread.h"
#include "sdk/common/dns/dns_thread_pool.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/text/idna.h"
#include "sdk/common/text/str_ip.h"
#include "sdk/common/text/str_null.h"

IDns* IDns::Create(IoMux* iomux)
{
    return new Dns(iomux);
}

u32 DnsNow()
{
    return (u32)MsClock();
}

bool DnsIsAddressLiteral(const char* text, bool* ipv6)
{
    const char* end;
    u16 prefix;
    str::ip_addr a = str::text_to_ip(text, &end, &prefix);
    if (end == text || *end) return false;
    static const byte mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    *ipv6 = memcmp(a.b, mapped, 12) != 0;
    return true;
}

static bool SetNonBlocking(int fd, const void* self)
{
    int fl = fcntl(fd, F_GETFL);
    if (fl < 0) {
        theDebug->Printf("Dns(%p)::Dns(): cannot fcntl(F_GETFL)", self);
        return false;
    }
    if (fcntl(fd, F_SETFL, fl | O_NONBLOCK) < 0) {
        theDebug->Printf("Dns(%p)::Dns(): cannot fcntl(F_SETFL)", self);
        return false;
    }
    return true;
}

Dns::Dns(IoMux* loop) : iomux(loop), timer(loop, this)
{
    if (!dnsThreadPool) {
        dnsThreadPool = new DnsThreadPool(iomux);
        dnsCache = new DnsDB();
    }
    thread = dnsThreadPool->Attach(this);
    int fds[2];
    if (pipe(fds) != 0) {
        theDebug->Printf("Dns(%p)::Dns(): cannot create pipe", (void*)this);
        return;
    }
    // Without a non-blocking pipe, results are delivered by the deadline timer only.
    if (!SetNonBlocking(fds[0], this) || !SetNonBlocking(fds[1], this)) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    pipeOpen = true;
    pipeWrite = fds[1];
    thread->SetOwner(this, pipeWrite);
    iomux->FDRegister(fds[0], this, false);
}

Dns::~Dns()
{
    if (responseCounter != 0) ASSERT("Dns::~Dns responseCounter not 0, wait for DnsGetHostByNameResult missing?");
    if (thread && dnsThreadPool) dnsThreadPool->Release(thread);
    thread = nullptr;
    if (pipeOpen) {
        iomux->FDClose(this);
        close(pipeWrite);
        pipeOpen = false;
    }
    timer.Cancel();
}

void Dns::GetHostByName(const char* hostName, UDns* user, IInstanceLog* log, int timeoutMs, unsigned flags,
                        u16 service, const char* serviceName)
{
    if (!hostName || !*hostName) ASSERT("Dns::GetHostByName() called without an given hostName");
    if (!user) ASSERT("Dns::GetHostByName() called with user == NULL");
    InstanceLogPrintf(log, DNS_LOG_FLAG, "Dns(%08x)::GetHostByName hostName: %s timeout %d flags %x service:%u,%s",
                      (unsigned)(uintptr_t)user, DnsNameForLog(hostName).c_str(), timeoutMs, flags, (unsigned)service,
                      str_or_null(serviceName));
    if (timeoutMs < 1 || timeoutMs > 0x3fffffff) timeoutMs = 0x3fffffff;
    if (timeoutMs <= 3000) flags |= DNS_PERSISTED_FALLBACK;
    DnsLookup* job = new DnsLookup(user, log, hostName, service, serviceName, flags, DnsNow() + (u32)timeoutMs, 0);
    bool ipv6;
    Start(job, !DnsIsAddressLiteral(hostName, &ipv6) && dnsCache);
}

void Dns::Query(const char* hostName, UDns* user, IInstanceLog* log, unsigned queryType)
{
    if (!hostName || !*hostName) ASSERT("Dns::Query() called without an given hostName");
    if (!user) ASSERT("Dns::Query() called with user == NULL");
    DnsLookup* job = new DnsLookup(user, log, hostName, 0, nullptr, DNS_NONE_IF_UNSUITABLE, DnsNow() + 0x3fffffff,
                                   (int)queryType);
    Start(job, true);
}

void Dns::Start(DnsLookup* job, bool toThread)
{
    responseCounter++;
    if (!toThread || !thread) {
        PostLookup(job);
        return;
    }
    thread->Append(job);
    RestartTimer();
}

void Dns::RestartTimer()
{
    timerMs = thread ? thread->NextTimeout(DnsNow()) : 0x3fffffff;
    timer.Start(timerMs);
}

void Dns::UnsuitableAddress(const char* hostName, IInstanceLog* log, const char* address, u16 service,
                            const char* serviceName)
{
    if (!hostName || !*hostName) ASSERT("Dns::UnsuitableAddress() called without an given hostName");
    theDebug->Printf("Dns::UnsuitableAddress hostName:%s addr:%s service:%u,%s", DnsNameForLog(hostName).c_str(),
                     str_or_null(address), (unsigned)service, str_or_null(serviceName));
    bool ipv6;
    if (DnsIsAddressLiteral(hostName, &ipv6) || !dnsCache || !address) return;
    size_t size = strlen(hostName) + 1024;
    char* name = new char[size];
    name[0] = 0;
    host_to_ascii(hostName, name, (unsigned)size);
    const char* end;
    u16 prefix;
    str::ip_addr a = str::text_to_ip(address, &end, &prefix);
    dnsCache->UnsuitableAddress(name, a.b, service);
    delete[] name;
}

void Dns::PostLookup(DnsLookup* job)
{
    answers.push_back(job);
    posts.Post(0);
}

void Dns::ThreadLost()
{
    thread = nullptr;
    timer.Cancel();
}
