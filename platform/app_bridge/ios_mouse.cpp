#include <sys/time.h>

#include <cmath>

#include "platform/app_bridge/ios_bridge.h"
#include "platform/application/application.h"

namespace {

// The idle tracker: -1, -1 differs from any real position, so the first call counts as a move.
IosPoint last = {-1.0, -1.0};
long long lastMoveMs = 0;

}  // namespace

IosPoint ios_mouse_position_at(long long nowMs, long long* idle)
{
    IosPoint p;
    PlatformMouseLocation(&p.x, &p.y);
    if (!idle) return p;
    if (std::fabs(p.x - last.x) > 1.0 || std::fabs(p.y - last.y) > 1.0) {
        last = p;
        lastMoveMs = nowMs;
        *idle = 0;
    }
    else {
        *idle = nowMs - lastMoveMs;
    }
    return p;
}

IosPoint ios_mouse_position(long long* idle)
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return ios_mouse_position_at((long long)tv.tv_sec * 1000 + tv.tv_usec / 1000, idle);
}
