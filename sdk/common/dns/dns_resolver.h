#pragma once
// The resolver behind IDns. Lookups go to its resolver thread (address literals are answered
// without it); finished ones come back by a byte on its pipe, pass through the cache and are
// answered by a posted call. A deadline timer answers late lookups from the cache or as failed.
#include <deque>

#include "sdk/common/dns/dns.h"
#include "sdk/common/loop/io_context.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/timer.h"

class DnsLookup;
class DnsThread;

class DnsExpiryTimer : public ITimer {
public:
    using ITimer::ITimer;
};

class Dns : public IDns, private UPostedCalls, public UIoContext, public UTimerSubclass<DnsExpiryTimer> {
public:
    explicit Dns(IoMux* iomux);
    ~Dns() override;

    void GetHostByName(const char* hostName, UDns* user, IInstanceLog* log, int timeoutMs, unsigned flags, u16 service,
                       const char* serviceName) override;
    void UnsuitableAddress(const char* hostName, IInstanceLog* log, const char* address, u16 service,
                           const char* serviceName) override;
    void Query(const char* hostName, UDns* user, IInstanceLog* log, unsigned queryType) override;

    // The pipe: finished lookups are waiting.
    void IoContextNotify(bool readable, bool writable) override;
    void TimerOnTimeout(DnsExpiryTimer* timer) override;

    // Answered from a later pass (also the lookups of a thread whose pool shuts down).
    void PostLookup(DnsLookup* job);
    // The thread is gone.
    void ThreadLost();

private:
    // The oldest lookup posted.
    void PostedCall(unsigned call) override;
    // Never closed through the posts: nothing to report.
    void FinalClose() override {}
    void Answer(DnsLookup* job);
    void Start(DnsLookup* job, bool toThread);
    // A lookup the thread has finished: into the cache, then answered.
    void Finished(DnsLookup* job);
    void UpdateCache(DnsLookup* job);
    void PersistedFallback(DnsLookup* job);
    void ChooseAddresses(DnsLookup* job);
    void RestartTimer();

    IoMux* iomux;
    int responseCounter = 0;
    DnsThread* thread = nullptr;
    unsigned timerMs = 0x3fffffff;
    int pipeWrite = -1;
    bool pipeOpen = false;
    DnsExpiryTimer timer;
    std::deque<DnsLookup*> answers;  // one posted call each, in their order
    PostedCalls posts{iomux, this, {"Dns", this, nullptr, DNS_LOG_FLAG}};
};

// Whether the text is an IP address (IPv4, IPv6, in brackets or not). *ipv6: not IPv4.
bool DnsIsAddressLiteral(const char* text, bool* ipv6);
// The low 32 bits of MsClock: the time base of deadlines.
u32 DnsNow();
