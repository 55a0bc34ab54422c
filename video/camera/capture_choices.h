#pragma once
// The choices a camera's capture makes: the width it wants, the closest preset or device format,
// the frame duration nearest to 10 pictures a second, the size of the pictures it hands on, and
// their 90 kHz timestamps.
#include <vector>

#include "platform/video_toolbox/video_toolbox.h"
#include "sdk/common/base/types.h"

bool CameraSideways(unsigned rotation);

// The width asked for: the preference, else 640 (1280 for HD), 480 (720) when turned sideways.
int CameraWantedWidth(int preferredWidth, bool hdVideo, unsigned rotation);

// The index of the dimension closest to wanted; ties keep the earlier. -1 for none.
int CameraClosest(const std::vector<int>& dimensions, int wanted);

struct CameraRateRange {
    CMTime minFrameDuration, maxFrameDuration;
};
struct CameraDurationChoice {
    bool chosen = false;
    CMTime duration = kCMTimeInvalid;
    int slowIndex = -1;  // the range of the slow-side candidate (or the one holding 1/10 s)
    int fastIndex = -1;
};
// 1/10 s when a range holds it, else the fastest rate at or below 10/s, else the slowest above.
CameraDurationChoice CameraChooseFrameDuration(const std::vector<CameraRateRange>& ranges);

// The size of the pictures for a camera picture of cameraWidth x cameraHeight: the camera's
// (sides swapped when turned), cropped to 16:9 or 4:3 when the preference has that aspect (width
// a multiple of 64), never larger than the camera picture.
void CameraTargetSize(int cameraWidth, int cameraHeight, int preferredWidth, int preferredHeight, unsigned rotation,
                      int* width, int* height);

// 90 kHz ticks from the previous presentation time to value (both in timescale units), snapped
// to the 1/240 s grid when within 10 ticks of it; modulo 2^32.
u32 CameraTimestampTicks(i64 previous, i64 value, i32 timescale);
