#pragma once
// The process's resolver threads: one per live Dns, kept for reuse when a Dns goes. Created
// with the first Dns together with the cache; both end when the loop shuts down. Used on that
// loop's thread only.
#include "sdk/common/loop/io_handlers.h"
#include "sdk/common/loop/vstd_list.h"

class Dns;
class DnsThread;
class IDnsCache;
class IoMux;

class DnsThreadPool final : public IShutdownHandler {
public:
    explicit DnsThreadPool(IoMux* iomux);
    // An idle thread, or a new one, now working for owner.
    DnsThread* Attach(Dns* owner);
    // The thread goes idle (it finishes what it is doing and waits).
    void Release(DnsThread* thread);

    // Deletes every thread, completes, then deletes itself and the cache.
    void Shutdown() override;
    void ShutdownTimeout() override;

private:
    ~DnsThreadPool() = default;
    IoMux* iomux;
    vstd::list<DnsThread> idle;
    vstd::list<DnsThread> busy;
};

extern DnsThreadPool* dnsThreadPool;
extern IDnsCache* dnsCache;
