#pragma once
// When the camera's pictures were taken, on the wall clock (MsClock) that video RTP timestamps
// follow: each picture is noted with its camera timestamp (90 kHz, kept through the coders) as it
// arrives; a coded picture finds its capture time from the latest picture noted.
#include "sdk/common/base/types.h"

class CaptureClock {
public:
    void Taken(u32 cameraTimestamp, u64 wallMs);
    // The wall clock ms the picture of this camera timestamp was taken; now for a timestamp
    // that is not the camera's (later than the latest picture or over a second before it).
    u64 TakenAt(u32 cameraTimestamp, u64 now) const;

private:
    u32 latestTimestamp = 0;
    u64 latestMs = 0;
    bool noted = false;
};
