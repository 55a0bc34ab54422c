#include "video/io/capture_clock.h"

#include "media/codec_facts.h"

void CaptureClock::Taken(u32 cameraTimestamp, u64 wallMs)
{
    latestTimestamp = cameraTimestamp;
    latestMs = wallMs;
    noted = true;
}

u64 CaptureClock::TakenAt(u32 cameraTimestamp, u64 now) const
{
    if (!noted) return now;
    const i64 before = (i32)(latestTimestamp - cameraTimestamp);
    if (before < 0 || before > (i64)kVideoRtpClock) return now;
    const u64 ms = latestMs - (u64)(before * 1000 / kVideoRtpClock);
    return ms < now ? ms : now;
}
