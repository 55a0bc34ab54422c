#pragma once
// A loop clock that follows the monotonic clock but stands still while held, so that a
// protocol timer cannot run out while an outside peer, slowed by a loaded machine, has not
// answered yet. A hold ends at Release or, at the latest, after `bound` ms of real time; the
// clock then goes on from where it stood.
#include <ctime>

#include "sdk/common/loop/iomux_clock.h"

class HeldClock : public IIoMuxClock {
public:
    explicit HeldClock(long bound) : bound(bound) {}

    void Sample(long* seconds, long* milliseconds) override
    {
        long t = Effective(Real());
        *seconds = t / 1000;
        *milliseconds = t % 1000;
    }
    void Hold()
    {
        since = Real();
        held = true;
    }
    void Release()
    {
        if (!held) return;
        long real = Real();
        ranOut = real - since >= bound;
        paused += ranOut ? bound : real - since;
        held = false;
    }
    // The last hold ended by its bound instead of Release.
    bool RanOut() const { return ranOut; }

private:
    static long Real()
    {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return (long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
    }
    long Effective(long real) const
    {
        if (!held) return real - paused;
        return real - since < bound ? since - paused : real - paused - bound;
    }

    long bound;
    long since = 0;
    long paused = 0;
    bool held = false;
    bool ranOut = false;
};
