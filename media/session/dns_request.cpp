#include "media/session/dns_request.h"

#include <cstdlib>

#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_dup.h"

DnsRequest::DnsRequest(const char* name, IDns* dns, IInstanceLog* log, int timeoutMs, unsigned flags, u16 service)
    : name(str_dup(name)), log(log), dns(dns), timeoutMs(timeoutMs), flags(flags), service(service)
{
    InstanceLogPrintf(log, MEDIA_LOG_FLAG, "DnsRequest(%p)::DnsRequest", this);
}

DnsRequest::~DnsRequest()
{
    InstanceLogPrintf(log, MEDIA_LOG_FLAG, "DnsRequest(%p)::~DnsRequest", this);
    free(name);
    free(address);
}

void DnsRequest::Start(UTask* taskUser)
{
    user = taskUser;
    dns->GetHostByName(name, this, log, timeoutMs, flags, service, nullptr);
}

void DnsRequest::DnsGetHostByNameResult(const char* result, bool ipv6)
{
    free(address);
    address = str_dup(result);
    isIPv6 = ipv6;
    TaskComplete();
}
