#include "sdk/common/loop/iomux_lock.h"

#include <chrono>

namespace {

// How long the loop lets a burst of posts run before it takes the lock first; how long a waiting
// thread spins before it sleeps: the loop only for a poster's few instructions (a poster that has
// not let go by then has lost its processor), a poster about as long as a busy pass takes.
const long long burstNs = 10000;
const long long loopSpinNs = 2000;
const long long posterSpinNs = 50000;
// Looks at a free lock in a row that tell a burst has ended.
const int idleLooks = 3;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

inline long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void IoMuxLock::LetBurstRun()
{
    long long deadline = NowNs() + burstNs;
    int freeLooks = 0;
    for (int i = 1;; i++) {
        for (int k = 0; k < 8; k++) CpuRelax();
        freeLooks = state.load(std::memory_order_relaxed) == free ? freeLooks + 1 : 0;
        if (freeLooks == idleLooks) return;
        if (i % 16 == 0 && NowNs() > deadline) return;
    }
}

void IoMuxLock::LockContended(bool loop)
{
    if (loop) {
        LetBurstRun();
        if (TryLock()) return;
        loopWaiting.store(true, std::memory_order_relaxed);
    }
    long long deadline = NowNs() + (loop ? loopSpinNs : posterSpinNs);
    for (int i = 1;; i++) {
        CpuRelax();
        if (state.load(std::memory_order_relaxed) == free && (loop || !loopWaiting.load(std::memory_order_relaxed)) &&
            TryLock())
            break;
        if (i % 64 == 0 && NowNs() > deadline) {
            // Mark the lock as having sleepers; whoever releases it then wakes one. A thread
            // woken here takes it in the same marked state, since others may still sleep.
            while (state.exchange(heldWithSleepers, std::memory_order_acquire) != free)
                state.wait(heldWithSleepers, std::memory_order_relaxed);
            break;
        }
    }
    if (loop) loopWaiting.store(false, std::memory_order_relaxed);
}
