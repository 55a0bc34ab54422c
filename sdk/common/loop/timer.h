#pragma once
// One-shot, restartable millisecond timers of an IoMux. The loop keeps its running timers in a
// list ordered by expiry, each storing only the distance to its predecessor, plus a btree index
// holding the first timer of every distinct expiry key. Timers with the same expiry fire in the
// order they were started. All operations run on the loop thread with the lock held, except
// StartLocked.
//
// The index keeps its own nodes (see timer_index.h): the tree links a timer inherits from btree
// are not used by the loop.
#include "sdk/common/base/types.h"
#include "sdk/common/loop/btree.h"

class IoMux;
class ITimer;

class UTimer {
public:
    // The timer is no longer running here and may be started again.
    virtual void TimerOnTimeout(ITimer* timer) = 0;

protected:
    ~UTimer() = default;
};

class ITimer : public btree {
public:
    ITimer(IoMux* loop, UTimer* user);
    // Cancels the timer if it runs.
    ~ITimer() override;

    // Keys are compared as 32-bit wrap-around differences: correct while all running timers
    // expire within 2^31 - 1 ms of each other, which the start caps guarantee.
    static int CompareKeys(u32 mine, u32 other) { return (i32)(other - mine); }
    int compare_key(const void* key) const final { return CompareKeys(this->key, *(const u32*)key); }
    int compare(const btree* other) const final { return CompareKeys(key, static_cast<const ITimer*>(other)->key); }
    // Final and empty, so that the loop's index calls cost nothing.
    void rotated_left() final {}
    void rotated_right() final {}

    // Starts (or restarts) the timer.
    void Start(unsigned ms);
    // The same from a thread other than the loop's.
    void StartLocked(unsigned ms);
    void Cancel();
    bool IsRunning() const { return running; }

private:
    friend class IoMux;
    // The fields a start or cancel looks at come first.
    u32 key;        // expiry on the loop's timer clock
    u32 delta;      // ms after the previous timer's expiry (the first: after the timer base)
    ITimer* next;
    ITimer* prev;
    // The loop's index node of this key while this timer is the first of its key, else null.
    struct TimerIndexNode* indexNode;
    bool running;
    u32 zeroStartGeneration;  // FireTimers call in which a callback started it with 0 ms
    IoMux* loop;
    UTimer* user;
};

// Lets one class own timers of several types T (each derived from ITimer): the expiry of a T
// arrives at TimerOnTimeout(T*).
template <class T> class UTimerSubclass : public UTimer {
public:
    virtual void TimerOnTimeout(T* timer) = 0;

private:
    void TimerOnTimeout(ITimer* timer) final { TimerOnTimeout(static_cast<T*>(timer)); }
};
