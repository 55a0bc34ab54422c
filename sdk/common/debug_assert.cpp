#include "sdk/common/debug_assert.h"

#include <cstdlib>

#include "platform/log/platform_log.h"

void DebugAssert(const char* text, const char* function, unsigned line)
{
    // Straight to the platform sink: this must work before and after the logger exists.
    PlatformLog("ASSERT: %s (%s:%u)", text ? text : "", function ? function : "", line);
    abort();
}
