#pragma once
// The loop lock. Not recursive, and it may be released by another thread than the one that took
// it (a loop can be built on one thread and run on another), which a mutex does not allow: this
// lock has no owner, only a state word.
//
// A poster holds it for a few instructions, the loop for a whole pass. A thread that finds it
// taken therefore waits actively for a while first (the other side is usually about to let go)
// and only then sleeps; a release makes a system call only when someone sleeps.
//
// The loop thread, back from poll(), takes it with LockForPass. When a poster is in the middle of
// a burst of posts, the loop lets it go on for a little while, so that one pass runs a batch
// instead of one call per wake-up; then it takes precedence: waiting posters step back until the
// loop has the lock.
#include <atomic>

class IoMuxLock {
public:
    IoMuxLock() : state(free), loopWaiting(false) {}
    IoMuxLock(const IoMuxLock&) = delete;
    IoMuxLock& operator=(const IoMuxLock&) = delete;

    void Lock()
    {
        if (!loopWaiting.load(std::memory_order_relaxed) && TryLock()) return;
        LockContended(false);
    }
    void LockForPass()
    {
        if (TryLock()) return;
        LockContended(true);
    }
    void Unlock()
    {
        if (state.exchange(free, std::memory_order_release) == heldWithSleepers) state.notify_one();
    }

private:
    static const int free = 0;
    static const int held = 1;
    static const int heldWithSleepers = 2;

    bool TryLock()
    {
        int expected = free;
        return state.compare_exchange_strong(expected, held, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void LockContended(bool loop);
    // Waits while posters keep the lock busy, at most for the batching time.
    void LetBurstRun();

    std::atomic<int> state;
    std::atomic<bool> loopWaiting;
};
