#include "sdk/common/base/ms_clock.h"

#include <sys/time.h>

u64 MsClock()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (u64)tv.tv_sec * 1000 + (u64)tv.tv_usec / 1000;
}

i64 MsFromLocalTime(const struct tm* t)
{
    // mktime normalises its argument; work on a copy so the caller's record stays as given.
    struct tm copy = *t;
    time_t seconds = mktime(&copy);
    if (seconds == (time_t)-1) return 0;
    return (i64)seconds * 1000;
}
