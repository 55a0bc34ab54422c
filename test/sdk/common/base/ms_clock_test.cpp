#include "sdk/common/base/ms_clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>

// Read against the precise wall clock: time() may read a coarse one that lags it by a tick at a
// second's turn.
static u64 WallMs()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (u64)t.tv_sec * 1000 + (u64)t.tv_nsec / 1000000;
}

TEST(MsClock, FollowsTheWallClock)
{
    u64 before = WallMs();
    u64 now = MsClock();
    u64 after = WallMs();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(MsFromLocalTime, ConvertsWithoutChangingTheArgument)
{
    setenv("TZ", "UTC", 1);
    tzset();
    struct tm t;
    memset(&t, 0, sizeof(t));
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 63; // out of range: mktime would normalise it in place
    t.tm_isdst = -1;
    struct tm copy = t;
    // 2024-03-05 09:08:03 UTC
    EXPECT_EQ(MsFromLocalTime(&t), (i64)1709629683 * 1000);
    EXPECT_EQ(memcmp(&t, &copy, sizeof(t)), 0);
}

TEST(MsFromLocalTime, ImpossibleDateGivesZero)
{
    struct tm t;
    memset(&t, 0, sizeof(t));
    t.tm_year = INT_MAX;
    t.tm_mon = INT_MAX;
    t.tm_mday = 1;
    EXPECT_EQ(MsFromLocalTime(&t), 0);
}
