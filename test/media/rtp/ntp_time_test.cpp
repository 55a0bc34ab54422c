#include "media/rtp/ntp_time.h"

#include <gtest/gtest.h>

namespace {

TEST(NtpTime, WallClockInNtpFormat)
{
    const struct {
        u64 ms;
        u64 ntp;
    } cases[] = {
        {0, 2208988800ull << 32},                               // 1970 in NTP seconds
        {1500, (2208988801ull << 32) | 0x80000000u},            // half a second
        {1797562800250, (4006551600ull << 32) | 0x40000000u},   // 2026-12-18 03:00:00.250 UTC
        {2085978496000, 0},                                     // 2036-02-07 06:28:16: era 1 begins
        {1797562800001, (4006551600ull << 32) | 4294967u},      // 1 ms: 2^32 / 1000, truncated
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(NtpFromUnixMs(c.ms), c.ntp);
    }
    EXPECT_EQ(NtpMiddle((4006551600ull << 32) | 0x40000000u), (4006551600u & 0xFFFF) << 16 | 0x4000);
}

TEST(NtpTime, RtpClockFollowsTheWallClock)
{
    const struct {
        u64 ms;
        u32 rate;
        u32 timestamp;
    } cases[] = {
        {1000, 90000, 90000},
        {1797562800250, 90000, (u32)(1797562800250ull * 90)},
        {1797562800250, 48000, (u32)(1797562800250ull * 48)},
        {1797562800251, 8000, (u32)(1797562800251ull * 8)},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(RtpClockAt(c.ms, c.rate), c.timestamp);
    }
}

} // namespace
