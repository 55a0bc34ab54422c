#pragma once
// What both rings share: 16384 slots of 8 bytes, indices modulo 16384, and the slot count of a
// signature letter on each ring.
#include <cstring>

#include "sdk/common/base/types.h"

constexpr u32 ringSlots = 16384;
constexpr u32 ringMask = ringSlots - 1;

inline u32 RingNext(u32 index, u32 n)
{
    return (index + n) & ringMask;
}

// Slots in use from 'from' up to (not including) 'to'.
inline u32 RingUsed(u32 from, u32 to)
{
    return (to - from) & ringMask;
}

// One slot stays empty, so that equal indices mean an empty ring.
inline bool RingHasRoom(u32 freeIndex, u32 producer, u32 needed)
{
    return needed <= ringMask - RingUsed(freeIndex, producer);
}

template <typename T>
inline T* SlotPointer(u64 slot)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(slot));
}

inline u64 PointerSlot(const void* p)
{
    return static_cast<u64>(reinterpret_cast<uintptr_t>(p));
}

// A heap copy of len bytes (null for a null source), freed with free().
inline void* RingCopy(const void* src, size_t len)
{
    if (!src) return nullptr;
    void* p = malloc(len ? len : 1);
    if (p && len) memcpy(p, src, len);
    return p;
}
