#include "video/key_frame_hold_off.h"

void KeyFrameHoldOff::Request(unsigned ms)
{
    holdOffMs = ms;
    if (IsRunning()) {
        pending = true;
        return;
    }
    Start(holdOffMs);
    user->KeyFrameDue();
}

void KeyFrameHoldOff::TimerOnTimeout(ITimer*)
{
    if (!pending) return;
    pending = false;
    Start(holdOffMs);
    user->KeyFrameDue();
}
