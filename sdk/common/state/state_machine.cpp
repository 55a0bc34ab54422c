#include "sdk/common/state/state_machine.h"

#include <cstdint>
#include <cstdio>

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/log/instance_log.h"

namespace {

u32 Id(const void* object)
{
    return (u32)(uintptr_t)object;
}

}  // namespace

void StateMoveLogged(const StateLog& where, const char* caller, const char* from, const char* to)
{
    InstanceLogPrintf(where.log, where.flag, "%s(%08x)::%s state %s -> %s", where.kind, Id(where.object), caller,
                      from, to);
}

void StateMoveRefused(const StateLog& where, const char* caller, unsigned line, const char* from, const char* to)
{
    char text[160];
    snprintf(text, sizeof(text), "%s(%08x) has no move %s -> %s", where.kind, Id(where.object), from, to);
    DebugAssert(text, caller, line);
}
