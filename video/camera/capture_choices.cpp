#include "video/camera/capture_choices.h"

#include <algorithm>
#include <cstdlib>

bool CameraSideways(unsigned rotation)
{
    return rotation == 90 || rotation == 270;
}

int CameraWantedWidth(int preferredWidth, bool hdVideo, unsigned rotation)
{
    if (preferredWidth) return preferredWidth;
    if (CameraSideways(rotation)) return hdVideo ? 720 : 480;
    return hdVideo ? 1280 : 640;
}

int CameraClosest(const std::vector<int>& dimensions, int wanted)
{
    int best = -1;
    for (int i = 0; i < (int)dimensions.size(); i++)
        if (best < 0 || std::abs((long)dimensions[i] - wanted) < std::abs((long)dimensions[best] - wanted)) best = i;
    return best;
}

CameraDurationChoice CameraChooseFrameDuration(const std::vector<CameraRateRange>& ranges)
{
    const CMTime target = CMTimeMake(1, 10);
    CameraDurationChoice c;
    bool slow = false, fast = false;
    CMTime slowDuration = kCMTimeInvalid, fastDuration = kCMTimeInvalid;
    for (int i = 0; i < (int)ranges.size(); i++) {
        if (slow && CMTimeCompare(slowDuration, target) == 0) break;
        const CameraRateRange& r = ranges[i];
        if (CMTimeCompare(r.minFrameDuration, target) <= 0 && CMTimeCompare(target, r.maxFrameDuration) <= 0) {
            slow = fast = true;
            slowDuration = fastDuration = target;
            c.slowIndex = c.fastIndex = i;
            break;
        }
        if (CMTimeCompare(r.minFrameDuration, target) >= 0) {
            if (!slow || CMTimeCompare(r.minFrameDuration, slowDuration) < 0) {
                slow = true;
                slowDuration = r.minFrameDuration;
                c.slowIndex = i;
            }
        } else if (!fast || CMTimeCompare(r.maxFrameDuration, fastDuration) > 0) {
            fast = true;
            fastDuration = r.maxFrameDuration;
            c.fastIndex = i;
        }
    }
    if (slow || fast) {
        c.chosen = true;
        c.duration = slow ? slowDuration : fastDuration;
    }
    return c;
}

void CameraTargetSize(int cameraWidth, int cameraHeight, int preferredWidth, int preferredHeight, unsigned rotation,
                      int* width, int* height)
{
    int maxW = CameraSideways(rotation) ? cameraHeight : cameraWidth;
    int maxH = CameraSideways(rotation) ? cameraWidth : cameraHeight;
    int w = maxW, h = maxH;
    int ax = 0, ay = 0;
    // No preference (0 x 0) keeps the camera's size.
    if (preferredWidth > 0 && preferredHeight > 0) {
        if ((long)preferredWidth * 9 == (long)preferredHeight * 16) ax = 16, ay = 9;
        else if ((long)preferredWidth * 3 == (long)preferredHeight * 4) ax = 4, ay = 3;
    }
    if (ax) {
        w = w / 64 * 64;
        h = w / ax * ay;
        // A wide camera under a 4:3 preference (or a tall one under 16:9): the aspect within the
        // camera's height instead.
        if (h > maxH) {
            h = maxH / ay * ay;
            w = h / ay * ax;
        }
        if (w < 2 || h < 2) w = maxW, h = maxH;
    } else if (CameraSideways(rotation)) {
        h /= 2;
    }
    *width = std::min(w, maxW);
    *height = std::min(h, maxH);
}

u32 CameraTimestampTicks(i64 previous, i64 value, i32 timescale)
{
    if (timescale <= 0) return 0;
    // The step in whole units and the rest apart, so that nanosecond clocks do not overflow the
    // product with 90000.
    i64 delta = (i64)((u64)value - (u64)previous);
    i64 ticks = delta / timescale * 90000 + delta % timescale * 90000 / timescale;
    u32 t = (u32)ticks;
    u32 r = t % 375;
    if (r >= 1 && r <= 10) t -= r;
    else if (r >= 365) t += 375 - r;
    return t;
}
