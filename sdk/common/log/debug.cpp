#include "sdk/common/log/debug.h"

#include "platform/log/platform_log.h"
#include "sdk/common/text/str_format.h"

Debug* theDebug = nullptr;

namespace {
// Mode-1 lines are cut at this size less one.
const int lineBufferSize = 10000;

// The logger exists before the application starts.
Debug* const created = Debug::Instance();
}

Debug* Debug::Instance()
{
    static Debug debug;
    return &debug;
}

Debug::Debug()
{
    theDebug = this;
}

Debug::~Debug()
{
    theDebug = nullptr;
}

void Debug::Printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    InstanceVPrintf(nullptr, nullptr, fmt, args, 0);
    va_end(args);
}

void Debug::PrintfEx(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    InstanceVPrintf(nullptr, nullptr, fmt, args, 1);
    va_end(args);
}

void Debug::InstancePrintf(const char* appName, const char* appDomain, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    InstanceVPrintf(appName, appDomain, fmt, args, 0);
    va_end(args);
}

void Debug::InstanceVPrintf(const char* appName, const char* appDomain, const char* fmt, va_list args, int mode)
{
    if (!logging) return;
    if (mode == 0) {
        PlatformLogv(fmt, args);
        return;
    }
    char line[lineBufferSize];
    int n = str_vsnprintf(line, lineBufferSize, fmt, args);
    PlatformLogLine(line, n > 0 ? (size_t)n : 0);
}

void Debug::HexDump(const void* data, size_t len)
{
    InstanceHexDump(nullptr, nullptr, data, len);
}
