#include "sdk/common/log/debug_assert.h"

#include <cstdlib>

#include "platform/log/platform_log.h"
#include "sdk/common/log/debug.h"

void DebugAssert(const char* text, const char* function, unsigned line)
{
    text = text ? text : "";
    function = function ? function : "";
    // The logger may not exist yet, or any more, when this runs; and an abort must never go
    // unexplained because logging happens to be switched off.
    if (theDebug && theDebug->Logging()) theDebug->Printf("ASSERT: %s (%s:%u)", text, function, line);
    else PlatformLog("ASSERT: %s (%s:%u)", text, function, line);
    abort();
}
