#pragma once
// The clock that an IoMux samples for its timers. Tests put a clock of their own in its
// place to move time by hand.

class IIoMuxClock {
public:
    // The current time as seconds and milliseconds within the second.
    virtual void Sample(long* seconds, long* milliseconds) = 0;

protected:
    ~IIoMuxClock() = default;
};

// The monotonic clock (steps of the wall clock do not move timers).
IIoMuxClock* IoMuxSystemClock();
