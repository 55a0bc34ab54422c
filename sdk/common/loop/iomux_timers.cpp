#include <dlfcn.h>
#include <time.h>

#include "sdk/common/log/debug.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/iomux_clock.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/loop/timer_index.h"

namespace {

class SystemClock : public IIoMuxClock {
public:
    // Monotonic, not the wall clock: a step of the wall clock would fire every timer at once
    // (periods catching up thousands of times) or hold them all back for the size of the step.
    void Sample(long* seconds, long* milliseconds) override
    {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        *seconds = (long)ts.tv_sec;
        *milliseconds = (long)(ts.tv_nsec / 1000000);
    }
};

// The caller's code address relative to the load address of its module, for the log.
unsigned RelativeAddress(void* address)
{
    Dl_info info;
    if (dladdr(address, &info) && info.dli_fbase) return (unsigned)((char*)address - (char*)info.dli_fbase);
    return (unsigned)(uintptr_t)address;
}

const u32 maxTimerValue = 0x7FFFFFFF;

}  // namespace

IIoMuxClock* IoMuxSystemClock()
{
    static SystemClock clock;
    return &clock;
}

void IoMux::SetClock(IIoMuxClock* c)
{
    clock = c ? c : IoMuxSystemClock();
    clock->Sample(&lastSeconds, &lastMilliseconds);
}

void IoMux::RefreshClock()
{
    long s, ms;
    clock->Sample(&s, &ms);
    elapsed = (i32)((u32)elapsed + (u32)(ms - lastMilliseconds) + (u32)(s - lastSeconds) * 1000u);
    lastSeconds = s;
    lastMilliseconds = ms;
}

void IoMux::TimerStart(ITimer* timer, unsigned ms)
{
    TimerStartSampled(timer, ms, ms < 500, __builtin_return_address(0));
}

void IoMux::TimerStartLocked(ITimer* timer, unsigned ms)
{
    lock.Lock();
    // The loop's last sample may be as old as its current poll(): start from a fresh one, and
    // wake the loop so that it recomputes its timeout.
    TimerStartSampled(timer, ms, true, __builtin_return_address(0));
    UnlockAndWake();
}

void IoMux::TimerStartSampled(ITimer* timer, unsigned ms, bool refresh, void* caller)
{
    if (timer->running) TimerCancel(timer);
    u32 v;
    if (!inTimerCallbacks) {
        if (refresh) RefreshClock();
        i32 e = elapsed;
        u32 largest = e > 0 ? maxTimerValue - (u32)e : maxTimerValue;
        if (ms > largest) {
            theDebug->Printf("IoMux::TimerStart timer:%p started with a very high value:%u, lowering value to:%u (caller:%x)",
                             (void*)timer, ms, largest, RelativeAddress(caller));
            ms = largest;
        }
        // Count from the last clock sample, not from the timer base.
        v = ms + (e > 0 ? (u32)e : 0);
        timer->zeroStartGeneration = 0;
    }
    else {
        // Counts from the expiry of the timer being fired: periods restarted here do not drift.
        if ((i32)ms < 0) {
            theDebug->Printf("IoMux::TimerStart timer:%p started with a very high value:%u, lowering value to:%u (caller:%x)",
                             (void*)timer, ms, maxTimerValue, RelativeAddress(caller));
            ms = maxTimerValue;
        }
        v = ms;
        // A 0 ms start from a callback waits for the next pass; firing it again in this one
        // could spin forever.
        timer->zeroStartGeneration = v == 0 ? fireGeneration : 0;
    }
    u32 k = timerBase + v;
    timer->key = k;
    // Only the first timer of each expiry key is indexed; later ones queue behind it.
    ITimer* s = nullptr;
    ITimer* p;
    u32 delta;
    if (lastTimer && (i32)(k - lastTimer->key) < 0) {
        // One descent finds the place and, for a new key, inserts the timer.
        TimerIndexNode* node = timerNodes.Take(timer, k);
        TimerIndexTree::btree_place place;
        timerIndex = TimerIndexTree::btree_put(timerIndex, node, &place);
        if (place.equal) timerNodes.Give(node);
        else timer->indexNode = node;
        s = place.next->timer;
        // P is s->prev: usually the one timer of the key before, whose line is fetched meanwhile
        // rather than after s has arrived. P's key is in the index already: the timers of a
        // large loop are mostly not in the cache, and nothing waits for p.
        if (place.prev) __builtin_prefetch(place.prev->timer);
        p = s->prev;
        delta = place.equal ? 0 : place.prev ? k - place.prev->key : v;
    }
    else {
        // Most starts land at the end (timers of one period started in time order): no search.
        p = lastTimer;
        if (!p || p->key != k) {
            timer->indexNode = timerNodes.Take(timer, k);
            timerIndex = TimerIndexTree::btree_put(timerIndex, timer->indexNode);
        }
        delta = p ? k - p->key : v;
    }
    timer->delta = delta;
    timer->prev = p;
    timer->next = s;
    if (p) p->next = timer;
    else firstTimer = timer;
    if (s) {
        s->prev = timer;
        s->delta -= delta;
    }
    else lastTimer = timer;
    timer->running = true;
}

void IoMux::TimerCancel(ITimer* timer)
{
    if (!timer->running) return;
    ITimer* p = timer->prev;
    ITimer* n = timer->next;
    if (timer->indexNode) TimerUnindex(timer, n);
    if (n) {
        n->delta += timer->delta;
        n->prev = p;
    }
    else lastTimer = p;
    if (p) p->next = n;
    else firstTimer = n;
    timer->next = timer->prev = nullptr;
    timer->running = false;
}

void IoMux::TimerUnindex(ITimer* timer, ITimer* next)
{
    TimerIndexNode* node = timer->indexNode;
    timer->indexNode = nullptr;
    // The next timer of the same key takes over the index entry: the tree stays as it is.
    if (next && next->key == timer->key) {
        node->timer = next;
        next->indexNode = node;
    }
    else {
        timerIndex = TimerIndexTree::btree_get(timerIndex, node);
        timerNodes.Give(node);
    }
}

void IoMux::FireTimers()
{
    inTimerCallbacks = true;
    fireGeneration++;
    if (fireGeneration == 0) fireGeneration = 1;  // 0 marks "not deferred"
    i32 e = elapsed;
    while (e > 0) {
        if (!firstTimer) {
            timerBase += (u32)e;
            elapsed = 0;
            break;
        }
        u32 t = (u32)e < firstTimer->delta ? (u32)e : firstTimer->delta;
        elapsed = e - (i32)t;
        timerBase += t;
        firstTimer->delta -= t;
        while (firstTimer && firstTimer->delta == 0) {
            ITimer* timer = firstTimer;
            if (timer->zeroStartGeneration == fireGeneration) {
                // Started with 0 ms by a callback of this call: the next pass fires it, and the
                // pending elapsed time keeps that pass from sleeping.
                inTimerCallbacks = false;
                return;
            }
            ITimer* n = timer->next;
            firstTimer = n;
            if (n) n->prev = nullptr;
            else lastTimer = nullptr;
            timer->next = nullptr;
            timer->running = false;
            TimerUnindex(timer, n);
            timer->user->TimerOnTimeout(timer);
        }
        e = elapsed;
    }
    inTimerCallbacks = false;
}
