#include "sdk/common/log/instance_log.h"

#include <cstdarg>

#include "sdk/common/log/debug.h"

void InstanceLogPrintf(IInstanceLog* log, u64 flag, const char* fmt, ...)
{
    if (!log || !(log->logFlags & flag) || !theDebug) return;
    va_list args;
    va_start(args, fmt);
    theDebug->InstanceVPrintf(log->GetAppName(), log->GetAppDomain(), fmt, args, 0);
    va_end(args);
}
