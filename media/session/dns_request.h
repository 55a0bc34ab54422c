#pragma once
// One asynchronous name lookup as a task: the session's host-PBX name, the channels' STUN and
// TURN server names. The user reads name, address and isIPv6 in its completion handler; a
// failed lookup completes the same way with a null address.
#include "sdk/common/base/types.h"
#include "sdk/common/dns/dns.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/task.h"

class IInstanceLog;

// Instance-log flag of the media session's lines (and of its tasks).
constexpr u64 MEDIA_LOG_FLAG = LOG_FLAG_MEDIA;

class DnsRequest : public UDns, public ITask {
public:
    // dns is borrowed and must outlive the lookup.
    DnsRequest(const char* name, IDns* dns, IInstanceLog* log, int timeoutMs, unsigned flags, u16 service);
    ~DnsRequest() override;
    void Start(UTask* taskUser) override;

    char* name;
    char* address = nullptr;
    bool isIPv6 = false;

private:
    void DnsGetHostByNameResult(const char* address, bool isIPv6) override;

    IInstanceLog* log;
    IDns* dns;
    int timeoutMs;
    unsigned flags;
    u16 service;
};
