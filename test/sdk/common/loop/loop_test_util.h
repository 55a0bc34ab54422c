#pragma once
// Doubles shared by the event-loop, timer and task tests.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/iomux_clock.h"
#include "sdk/common/loop/timer.h"

// A clock that moves only when the test says so.
class FakeClock : public IIoMuxClock {
public:
    void Sample(long* seconds, long* milliseconds) override
    {
        u64 t = now.load();
        *seconds = (long)(t / 1000);
        *milliseconds = (long)(t % 1000);
    }
    void Advance(u64 ms) { now += ms; }
    std::atomic<u64> now{1000000};
};

// A posted call running a function.
class Call : public UIoExec {
public:
    explicit Call(std::function<void(void*)> f) : fn(std::move(f)) {}
    void IoExec(void* data) override { fn(data); }
    std::function<void(void*)> fn;
};

// A timer running a function on expiry.
class FnTimer : public ITimer, public UTimer {
public:
    FnTimer(IoMux* iomux, std::function<void(FnTimer*)> f) : ITimer(iomux, this), fn(std::move(f)) {}
    void TimerOnTimeout(ITimer*) override { fn(this); }
    std::function<void(FnTimer*)> fn;
};

// Counts loop passes and records each pass's poll() timeout; may run a function per pass.
class PassRecorder : public IIoMainLoopExtension {
public:
    void BeforePoll(int timeoutMs) override
    {
        timeouts.push_back(timeoutMs);
        if (onPass) onPass((int)timeouts.size());
    }
    std::vector<int> timeouts;
    std::function<void(int pass)> onPass;
};

// Aborts a test whose loop has not finished within the given time: a failure, never a hang.
class Watchdog : public ITimer, public UTimer {
public:
    Watchdog(IoMux* iomux, unsigned seconds) : ITimer(iomux, this) { Start(seconds * 1000); }
    void TimerOnTimeout(ITimer*) override
    {
        fprintf(stderr, "watchdog: the loop did not finish\n");
        abort();
    }
};
