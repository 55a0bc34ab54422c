#include "sdk/common/dns/dns_thread_pool.h"

#include "sdk/common/dns/dns_cache.h"
#include "sdk/common/dns/dns_thread.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/loop/iomux.h"

DnsThreadPool* dnsThreadPool = nullptr;
IDnsCache* dnsCache = nullptr;

DnsThreadPool::DnsThreadPool(IoMux* loop) : iomux(loop)
{
    iomux->AddShutdownHandler(this);
}

DnsThread* DnsThreadPool::Attach(Dns* owner)
{
    DnsThread* thread = idle.first ? idle.first : new DnsThread(iomux);
    thread->SetOwner(owner, -1);
    busy.push_back(thread);
    return thread;
}

void DnsThreadPool::Release(DnsThread* thread)
{
    thread->SetOwner(nullptr, -1);
    idle.push_back(thread);
}

void DnsThreadPool::Shutdown()
{
    while (DnsThread* t = idle.first) delete t;
    while (DnsThread* t = busy.first) delete t;
    iomux->ShutdownComplete(this);
    delete dnsCache;
    dnsCache = nullptr;
    dnsThreadPool = nullptr;
    delete this;
}

void DnsThreadPool::ShutdownTimeout()
{
    if (theDebug) theDebug->Printf("DnsThreadPool::ShutdownTimeout");
}
