#pragma once
// A byte ring of events from a vendor SDK's threads (the producers) to the core thread (the one
// consumer). An event is a run of items: unsigned integers of 1, 2, 4 or 8 bytes in host order and
// zero-terminated texts, split anywhere across the wrap. The producer publishes a whole event at
// once (the committed end, release); the consumer reads up to the end it took (acquire).
//
// An event that does not fit before the consumer's cursor is dropped whole and counted, so the
// producer never overwrites what the consumer has not read. Producers may run at once on several
// SDK threads: Begin waits (without sleeping) for the event another one is writing.
#include <atomic>
#include <cstddef>

#include "sdk/common/base/types.h"

class HeadsetEventRing {
public:
    static constexpr u32 size = 16384;

    // Producer side.
    void Begin();
    void Put8(u8 v) { Put(&v, 1); }
    void Put16(u16 v) { Put(&v, 2); }
    void Put32(u32 v) { Put(&v, 4); }
    void Put64(u64 v) { Put(&v, 8); }
    // The text and its terminator (null: empty).
    void PutText(const char* text);
    // Publishes the event; false when it did not fit and was dropped.
    bool Commit();
    // Events dropped so far.
    u32 Dropped() const { return dropped.load(std::memory_order_relaxed); }

    // Consumer side: take the end once, then read while Pending(end). A read that would pass the
    // end fails and leaves the ring at the end (the rest of that run is lost).
    u32 CommittedEnd() const { return committed.load(std::memory_order_acquire); }
    bool Pending(u32 end) const { return read.load(std::memory_order_relaxed) != end; }
    bool Get8(u32 end, u8* v) { return Get(end, v, 1); }
    bool Get16(u32 end, u16* v) { return Get(end, v, 2); }
    bool Get32(u32 end, u32* v) { return Get(end, v, 4); }
    bool Get64(u32 end, u64* v) { return Get(end, v, 8); }
    // Copies the text into out (cap bytes), cut as HeadsetCopyText cuts; the whole text is consumed.
    bool GetText(u32 end, char* out, size_t cap);

private:
    void Put(const void* p, u32 n);
    bool Get(u32 end, void* p, u32 n);

    byte data[size] = {};
    u32 write = 0;      // producer only
    bool overflow = false;  // producer only: the event being written does not fit
    std::atomic<u32> committed{0};
    std::atomic<u32> read{0};
    std::atomic<u32> dropped{0};
    std::atomic_flag producing = ATOMIC_FLAG_INIT;
};
