#include "client/ios/ios_async/ring_full_log.h"

#include "platform/log/platform_log.h"

void RingFullLog::Refused(const char* what)
{
    if (refused++ == 0) PlatformLog("%s ring full: %s refused", ring, what);
}

void RingFullLog::Taken()
{
    if (!refused) return;
    PlatformLog("%s ring takes posts again, %llu refused", ring, static_cast<unsigned long long>(refused));
    refused = 0;
}
