#include "client/ios/ios_async/ios_fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/log/platform_log.h"

void IosFatal(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    PlatformLogv(fmt, args);
    va_end(args);
    fflush(stderr);
    abort();
}
