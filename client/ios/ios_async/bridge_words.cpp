#include "client/ios/ios_async/bridge_words.h"

// One cache line each: the UI's and the core's words are written at full speed from two cores.
alignas(64) std::atomic<u32> MainRequestFlags{0};
alignas(64) std::atomic<u32> MainAckFlags{0};
alignas(64) std::atomic<u32> MainDoneFlags{0};
alignas(64) std::atomic<u32> MainDoneAckFlags{0};

namespace {

template <typename Change>
u32 Update(std::atomic<u32>& word, Change change)
{
    u32 old = word.load(std::memory_order_relaxed);
    u32 next = change(old);
    while (!word.compare_exchange_weak(old, next, std::memory_order_seq_cst, std::memory_order_relaxed))
        next = change(old);
    return next;
}

}  // namespace

u32 MainWordSetRingIndex(std::atomic<u32>& word, u32 index)
{
    return Update(word, [index](u32 w) { return (w & ~mainRingMask) | (index & mainRingMask); });
}

u32 MainWordToggle(std::atomic<u32>& word, u32 bit)
{
    return word.fetch_xor(bit, std::memory_order_seq_cst) ^ bit;
}

u32 MainWordAdvance(std::atomic<u32>& word, u32 shift)
{
    return Update(word, [shift](u32 w) {
        u32 field = ((w >> shift) + 1) & mainCounterMask;
        return (w & ~(mainCounterMask << shift)) | (field << shift);
    });
}

bool MainStopPending()
{
    return ((MainRequestFlags.load(std::memory_order_acquire) ^ MainAckFlags.load(std::memory_order_acquire)) &
            mainStopBit) != 0;
}

bool MainCoreDone()
{
    return ((MainDoneFlags.load(std::memory_order_acquire) ^ MainDoneAckFlags.load(std::memory_order_acquire)) &
            mainStopBit) != 0;
}

void MainWordsReset()
{
    MainRequestFlags.store(0);
    MainAckFlags.store(0);
    MainDoneFlags.store(0);
    MainDoneAckFlags.store(0);
}
