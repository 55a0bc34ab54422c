#include "media/rtp/ntp_time.h"

namespace {

// 1900 to 1970: 70 years of which 17 leap.
constexpr u64 kNtpUnixOffset = 2208988800ull;

} // namespace

u64 NtpFromUnixMs(u64 ms)
{
    u64 seconds = ms / 1000 + kNtpUnixOffset;
    u64 fraction = ((ms % 1000) << 32) / 1000;
    return seconds << 32 | fraction;
}

u32 RtpClockAt(u64 ms, u32 rate)
{
    // Seconds and the rest apart, so that the product stays far from 64 bits.
    return (u32)(ms / 1000 * rate + ms % 1000 * rate / 1000);
}
